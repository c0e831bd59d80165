#include "protocol/TControllerProtocol.h"

#include "link/TKorvelComm.h"
#include "protocol/ProtocolLog.h"
#include "protocol/TFrameEncoder.h"
#include "protocol/TWaitClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstring>

TControllerProtocol::TControllerProtocol(TKorvelComm* link, QObject* parent)
    : QObject(parent), FLink(link), FRxDecoder(this)
{
    FTimerRxFt.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the limit is a promise to the caller.
    FTimerRxFt.setTimerType(Qt::PreciseTimer);
    FTimerRxFt.setInterval(FReplyTimeoutMs);
    FMonotonic.start();
    connect(&FTimerRxFt, &QTimer::timeout, this, &TControllerProtocol::TimerRxFtTimer);
}

TControllerProtocol::~TControllerProtocol() = default;

void TControllerProtocol::SetLink(TKorvelComm* link)
{
    if (!link)
        Abort();
    FLink = link;
}

void TControllerProtocol::Abort()
{
    if (FExchangeBusy)
        FAbortRequested = true;
}

namespace {

uint8_t CommandOf(const uint8_t* payload, int count)
{
    return count > 0 ? payload[0] : 0;
}

} // namespace

bool TControllerProtocol::SendFrame(const uint8_t* payload, int count)
{
    return QueueFrame(payload, count, false);
}

bool TControllerProtocol::QueueFrame(const uint8_t* payload, int count, bool awaited)
{
    const uint8_t command = CommandOf(payload, count);
    // A nested SendFrame (a timer run while EnqueueTx lets events through) must not slip its
    // record between the parts of a frame that is being queued.
    if (!FLink || FQueuing || FLink->GetLinkStatus() != lkReceiving) {
        qCDebug(lcProtocol, "command 0x%02x (%s) not sent: %s", command, CommandName(command),
                !FLink ? "no link" : FQueuing ? "another frame is being queued"
                                              : "the link is not receiving");
        return false;
    }

    uint8_t encoded[TFrameEncoder::kMaxEncodedSize];
    const int length = TFrameEncoder::EncodeCommand(payload, count, encoded, int(sizeof encoded));
    TLinkMsg records[TFrameEncoder::kMaxRecords];
    const int parts = length < 0
        ? -1
        : TFrameEncoder::Split(encoded, length, records, TFrameEncoder::kMaxRecords);
    if (parts < 0) {
        qCWarning(lcProtocol, "command 0x%02x (%s) not sent: %d bytes do not fit a frame",
                  command, CommandName(command), count);
        return false;
    }

    // All parts or none: a frame cut short would leave the controller holding a half frame.
    if (FLink->TxFreeSlots() < parts) {
        qCDebug(lcProtocol, "command 0x%02x (%s) not sent: the send ring is full", command,
                CommandName(command));
        return false;
    }
    FQueuing = true;
    bool queued = true;
    for (int i = 0; i < parts && queued; ++i) {
        // FLink is read again each time: EnqueueTx may run the event loop while it posts, and
        // the window may detach the link meanwhile.
        queued = FLink && FLink->EnqueueTx(records[i], awaited);
    }
    FQueuing = false;
    if (queued)
        qCDebug(lcProtocol, "command 0x%02x (%s) sent: %d bytes in %d records", command,
                CommandName(command), length, parts);
    else
        qCDebug(lcProtocol, "command 0x%02x (%s) not sent: the link refused a record", command,
                CommandName(command));
    return queued;
}

void TControllerProtocol::DiscardReceived()
{
    TLinkMsg discarded;
    while (FLink && FLink->DequeueRx(discarded)) {
    }
}

bool TControllerProtocol::WaitAborted() const
{
    return FAbortRequested || !FLink;
}

int32_t TControllerProtocol::SendRequest(const uint8_t* payload, int count, uint8_t* answer,
                                         uint8_t* answerType)
{
    const uint8_t command = CommandOf(payload, count);
    if (FExchangeBusy) {
        qCDebug(lcProtocol, "command 0x%02x (%s) busy: another request waits", command,
                CommandName(command));
        return -1;
    }
    FExchangeBusy = true;
    FAbortRequested = false;
    FResponse.RespReady = false;
    FTimerRxFt.stop();

    // The event loop runs below (and may run inside EnqueueTx); if it destroys this object the
    // exchange can only leave without touching a member.
    QPointer<TControllerProtocol> self(this);
    if (!DrainLateAnswers(self)) {
        if (self)
            FExchangeBusy = false;
        return -1;
    }

    // The records waiting now belong to no request of ours and are not decoded.
    DiscardReceived();

    FAwaited = command;
    const bool sent = QueueFrame(payload, count, true);
    if (!self)
        return -1;
    if (!sent || WaitAborted()) {
        FAwaited = -1;
        FExchangeBusy = false;
        FTimerRxFt.stop();
        return -1;
    }

    // On a wait clock the limit is a deadline on that clock; TimerRxFt would run on real time.
    int64_t deadline = 0;
    if (FWaitClock)
        deadline = FWaitClock->NowMs() + FReplyTimeoutMs;
    else
        FTimerRxFt.start(FReplyTimeoutMs);
    while (!FResponse.RespReady) {
        WaitPass();
        if (!self)
            return -1;
        // An answer decoded in the same pass in which the timer fired still ends with -1.
        if (ReplyTimeUp(deadline) || WaitAborted()) {
            const bool aborted = WaitAborted();
            qCDebug(lcProtocol, "command 0x%02x (%s) %s", command, CommandName(command),
                    aborted ? "aborted" : "timed out");
            // A frame still queued (the adapter went away before taking it) would otherwise go
            // out after the next open, unasked for by then.
            if (FLink)
                FLink->WithdrawTx();
            FAwaited = -1;
            // The controller may still answer the request given up on: the next request waits
            // for that answer to come and be dropped, rather than take it for its own.
            if (!aborted)
                FDrainUntilMs = NowMs() + kLateAnswerDrainMs;
            FExchangeBusy = false;
            return -1;
        }
    }
    FAwaited = -1;
    qCDebug(lcProtocol, "command 0x%02x (%s) answered: %s, %d bytes", command,
            CommandName(command), FResponse.RespType == fbAck ? "ACK" : "NAK",
            int(FResponse.RespLen));

    if (answerType)
        *answerType = FResponse.RespType;
    if (answer)
        std::memcpy(answer, FResponse.RespData, size_t(FResponse.RespLen));
    FExchangeBusy = false;
    return FResponse.RespLen;
}

bool TControllerProtocol::DrainLateAnswers(const QPointer<TControllerProtocol>& self)
{
    if (NowMs() >= FDrainUntilMs)
        return true;
    qCDebug(lcProtocol, "waiting %d ms for a late answer to the request given up on",
            int(FDrainUntilMs - NowMs()));
    while (NowMs() < FDrainUntilMs) {
        WaitPass();
        if (!self || WaitAborted())
            return false;
    }
    return true;
}

void TControllerProtocol::WaitPass()
{
    if (FWaitClock) {
        FWaitClock->Pause(kWaitPassMs);
        return;
    }
    QPointer<TControllerProtocol> self(this);
    // Timers, the link's hand-over and repaints run; clicks and keys wait for the exchange to
    // end, so that nothing the user starts runs under it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (self)
        QThread::msleep(kWaitPassMs);
}

int64_t TControllerProtocol::NowMs() const
{
    return FWaitClock ? FWaitClock->NowMs() : FMonotonic.elapsed();
}

bool TControllerProtocol::ReplyTimeUp(int64_t deadlineMs) const
{
    return FWaitClock ? FWaitClock->NowMs() >= deadlineMs : !FTimerRxFt.isActive();
}

void TControllerProtocol::Pause(int ms)
{
    if (FWaitClock) {
        FWaitClock->Pause(ms);
        return;
    }
    QCoreApplication::processEvents();
    if (ms <= 0)
        return;
#ifdef Q_OS_WIN
    // On Windows' event dispatcher a wait for more events inside a timer's handler was seen
    // never to wake for the timer started here (under Wine), which would hang the pause: it
    // looks at the clock between short sleeps instead.
    QDeadlineTimer end(ms, Qt::PreciseTimer);
    QPointer<TControllerProtocol> self(this);
    while (!end.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(end.remainingTime()));
        if (!self)
            return;
        QThread::msleep(1);
    }
#else
    // The thread sleeps until an event comes or the time is up, rather than waking every few
    // milliseconds to look: the timer's own event ends the last wait.
    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    end.start(ms);
    while (end.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
#endif
}

void TControllerProtocol::TimerRxFtTimer()
{
    FTimerRxFt.stop();
}

void TControllerProtocol::ReceiveFrames()
{
    TLinkMsg msg;
    while (FLink && FLink->DequeueRx(msg))
        HandleRecord(msg);
}

void TControllerProtocol::HandleRecord(const TLinkMsg& msg)
{
    if (msg.Type != mtFrame)
        return;
    // A Len byte above 64 came from the wire; Data holds no more than 64.
    const size_t count = msg.Len < kLinkMsgDataSize ? msg.Len : size_t(kLinkMsgDataSize);
    FRxDecoder.Feed(msg.Data, count);
}

void TControllerProtocol::GetTargetVersion()
{
    const uint8_t request[] = { cmdVersion };
    uint8_t answer[kMaxFramePayload];
    uint8_t type = 0;
    // A refusal is no version, whatever it carries.
    if (SendRequest(request, int(sizeof request), answer, &type) == 2 && type == fbAck)
        FControllerVersion = uint16_t(answer[0] | answer[1] << 8);
}

void TControllerProtocol::OnTelemetryFrame(const uint8_t* rxBuf, uint32_t rxCount)
{
    // A frame cut short would be shown and recorded with what earlier frames left in the
    // buffer: it is dropped.
    if (rxCount < 1 + kTelemetrySize) {
        ++FShortFrames;
        qCInfo(lcProtocol, "telemetry frame of %u bytes dropped: a record needs %d",
               unsigned(rxCount), 1 + kTelemetrySize);
        return;
    }
    FHandlingTelemetry = true;
    FTelemetry.HandleFrame(rxBuf, FControllerVersion, FView);
    FHandlingTelemetry = false;
}

void TControllerProtocol::OnAnswerFrame(uint8_t type, const uint8_t* payload, uint32_t count)
{
    // Frames carry no request number: an answer that no request waits for, or that does not
    // have the shape of the waiting request's answer, belongs to a request given up on (or to
    // none) and must not complete another.
    if (FAwaited < 0 || FResponse.RespReady || !AnswerFits(uint8_t(FAwaited), type, count)) {
        ++FStrayAnswers;
        if (FAwaited < 0)
            qCInfo(lcProtocol, "stray answer dropped: %s, %u bytes, with no request waiting",
                   type == fbAck ? "ACK" : "NAK", unsigned(count));
        else
            qCInfo(lcProtocol, "stray answer dropped: %s, %u bytes, is not an answer to command "
                   "0x%02x (%s)", type == fbAck ? "ACK" : "NAK", unsigned(count),
                   unsigned(FAwaited), CommandName(uint8_t(FAwaited)));
        return;
    }
    FResponse.RespType = type;
    std::memcpy(FResponse.RespData, payload, count);
    FResponse.RespLen = int32_t(count);
    FResponse.RespReady = true;
}
