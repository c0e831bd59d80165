#pragma once

#include "link/TLinkMsg.h"
#include "protocol/TCommandCodes.h"
#include "protocol/TFrameDecoder.h"
#include "protocol/TFrameSink.h"
#include "protocol/TResponse.h"
#include "protocol/TTelemetryMonitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class TKorvelComm;
class TTelemetryView;
class TWaitClock;

// The controller protocol on top of the link: sending frames, the receive routine
// behind the link's OnLinkData, the request exchange with its 1600 ms limit and the firmware
// version. The main window owns the one instance; everything runs on the user-interface
// thread, so ExchangeBusy, the decoder and Response take no lock.
class TControllerProtocol : public QObject, private TFrameSink {
    Q_OBJECT
public:
    explicit TControllerProtocol(TKorvelComm* link = nullptr, QObject* parent = nullptr);
    ~TControllerProtocol() override;

    // The link to send through and drain. Null detaches it: a waiting SendRequest then ends
    // with -1 and nothing touches the old link again. The owner detaches before it destroys
    // the link (the main window's close can happen inside a waiting exchange).
    void SetLink(TKorvelComm* link);
    TKorvelComm* Link() const { return FLink; }
    // Where telemetry frames are shown; may be null.
    void SetTelemetryView(TTelemetryView* view) { FView = view; }

    // The limit of a request exchange (TimerRxFt's interval), 1600 ms; a seam for tests.
    void SetReplyTimeoutMs(int ms) { FReplyTimeoutMs = ms; }
    int ReplyTimeoutMs() const { return FReplyTimeoutMs; }
    // The clock the waits run on; null (the default) is the wall clock with TimerRxFt. A seam
    // for tests that step time themselves.
    void SetWaitClock(TWaitClock* clock) { FWaitClock = clock; }
    TWaitClock* WaitClock() const { return FWaitClock; }
    // Lets `ms` pass while events run: on the wait clock when there is one, otherwise by
    // running events as they come until a timer of `ms` fires. 0 processes pending events once.
    void Pause(int ms);

    // Encodes the payload as a command frame and queues it; true when queued. False when the
    // link status is not 3, the payload is longer than 256 bytes, the send ring refused a
    // record or another SendFrame is in the middle of queuing. A frame longer than one
    // record's 64 bytes (0x21 with many escaped bytes, up to 99) goes out as consecutive
    // records; the controller reads them as one byte stream.
    bool SendFrame(const uint8_t* payload, int count);

    // The request exchange: sends the payload and waits for its answer frame, running the event
    // loop every 5 ms without user input (a click waits until the exchange is over, so it cannot
    // start another operation under this one). Only an answer of the command's shape
    // (AnswerFits) ends it: an acknowledgement of the payload size the command is answered
    // with, or an empty refusal. Returns -1 when another exchange waits, the frame could not be
    // queued, no such answer came within the limit or the exchange was aborted; otherwise the
    // answer's payload length (a NAK is an answer). `answer`, when given, must hold 256 bytes.
    //
    // After an exchange that ran out of time, the next one first waits out the rest of a short
    // drain (kLateAnswerDrainMs from the time-out): an answer that comes then is the late
    // answer of the request given up on, and is dropped like every answer nobody waits for.
    int32_t SendRequest(const uint8_t* payload, int count, uint8_t* answer = nullptr,
                        uint8_t* answerType = nullptr);

    // Ends a waiting exchange with -1 at its next look (the window is closing).
    void Abort();

    // The OnLinkData handler: drains the receive ring and decodes the type-3 records.
    void ReceiveFrames();
    // What ReceiveFrames does with one record: feeds a type-3 record's bytes to the decoder
    // and skips the others. A seam for tests and benchmarks that have no link.
    void HandleRecord(const TLinkMsg& msg);

    // Asks for the firmware version; an answer of exactly 2 bytes sets ControllerVersion.
    void GetTargetVersion();
    uint16_t ControllerVersion() const { return FControllerVersion; }
    void SetControllerVersion(uint16_t version) { FControllerVersion = version; }

    // How long after a time-out the late answer of the request given up on is still looked for
    // before another request goes out.
    static constexpr int kLateAnswerDrainMs = 250;

    bool ExchangeBusy() const { return FExchangeBusy; }
    // Answer frames dropped because no request waited for them or they did not fit the request
    // that waited, since the start.
    uint32_t StrayAnswers() const { return FStrayAnswers; }
    // Telemetry frames too short to hold a record, dropped, since the start.
    uint32_t ShortFrames() const { return FShortFrames; }
    // A telemetry frame is being handed to the view: what runs now runs inside the link's
    // hand-over, where nothing may wait for the user.
    bool HandlingTelemetry() const { return FHandlingTelemetry; }
    const TResponse& Response() const { return FResponse; }
    const TFrameDecoder& RxDecoder() const { return FRxDecoder; }
    TTelemetryMonitor& Telemetry() { return FTelemetry; }
    const TTelemetryMonitor& Telemetry() const { return FTelemetry; }

    // TimerRxFt's handler: only disables the timer, which a waiting exchange reads as time up.
    void TimerRxFtTimer();

private:
    static constexpr int kWaitPassMs = 5; // a waiting exchange looks for its answer this often

    // SendFrame; `awaited`: a request exchange waits for the answer to this frame.
    bool QueueFrame(const uint8_t* payload, int count, bool awaited);
    void OnTelemetryFrame(const uint8_t* rxBuf, uint32_t rxCount) override;
    void OnAnswerFrame(uint8_t type, const uint8_t* payload, uint32_t count) override;
    void DiscardReceived();
    bool WaitAborted() const;
    bool ReplyTimeUp(int64_t deadlineMs) const;
    int64_t NowMs() const;
    // One pass of a waiting exchange: events run, user input excepted.
    void WaitPass();
    // Waits until the drain after the last time-out is over; false when the wait was aborted.
    bool DrainLateAnswers(const QPointer<TControllerProtocol>& self);

    TKorvelComm* FLink = nullptr;          // the link; null once detached
    TTelemetryView* FView = nullptr;       // where telemetry is shown; may be null
    TFrameDecoder FRxDecoder;              // RxDecoder, kept across records
    TResponse FResponse;                   // the last answer
    TTelemetryMonitor FTelemetry;          // the current record and its bookkeeping
    QTimer FTimerRxFt;                     // one-shot limit of a waiting exchange
    int FReplyTimeoutMs = kDefaultReplyTimeoutMs;
    TWaitClock* FWaitClock = nullptr;      // null: the wall clock
    QElapsedTimer FMonotonic;              // the wall clock's reading, for the drain
    uint16_t FControllerVersion = 0;       // 0 = not known, to be asked for
    int FAwaited = -1;                     // the command whose answer is waited for; -1: none
    int64_t FDrainUntilMs = 0;             // late answers are drained until then (NowMs)
    uint32_t FStrayAnswers = 0;            // answers dropped as nobody's
    uint32_t FShortFrames = 0;             // telemetry frames dropped as too short
    bool FHandlingTelemetry = false;
    bool FExchangeBusy = false;            // a SendRequest is waiting
    bool FQueuing = false;                 // SendFrame is queuing the records of one frame
    bool FAbortRequested = false;          // the waiting exchange is to end with -1
};
