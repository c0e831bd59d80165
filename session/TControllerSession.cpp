/*
 * Runs user operations on the controller through one protocol object and an owned link, each as a
 * request exchange whose answer type (fbAck or another) decides the result and whether the
 * control-set copies change. Reads, and acknowledged writes, restores and loads, report each whole
 * set seen through SetSeen; the last confirmed set is taken with KnownSet before the request so it
 * can be reported as BeforeWrite. Opening and saving files keep a current file and a flag for
 * unsent edits it holds, which a discard clears. Telemetry comes in through the TTelemetryView
 * overrides and goes out as TelemetryArrived.
 */
#include "session/TControllerSession.h"

#include "link/TKorvelComm.h"
#include "protocol/TCommandCodes.h"
#include "protocol/TControllerProtocol.h"
#include "protocol/TCtrlSetCompare.h"
#include "protocol/TWaitClock.h"
#include "session/TControlSetFile.h"
#include "session/TLoadMemory.h"
#include "session/TPasswordField.h"

#include <algorithm>

namespace {

// How often Connect looks at the link while it waits for the adapter.
constexpr int kConnectPollMs = 25;

} // namespace

// The protocol is made here and never replaced. With a wait clock, FStartMs anchors NowMs so that
// session time starts near zero, as the started timer does for the wall clock.
TControllerSession::TControllerSession(std::unique_ptr<TKorvelComm> link, TWaitClock* clock,
                                       QObject* parent)
    : QObject(parent)
    , FClock(clock)
    , FProtocol(std::make_unique<TControllerProtocol>(nullptr))
{
    FElapsed.start();
    if (FClock) {
        FStartMs = FClock->NowMs();
        FProtocol->SetWaitClock(FClock);
    }
    FProtocol->SetTelemetryView(this);
    if (link)
        AttachLink(std::move(link));
}

TControllerSession::TControllerSession() : TControllerSession(nullptr) {}

TControllerSession::~TControllerSession()
{
    // CloseLink aborts any waiting exchange and clears the link's callbacks before the link is
    // destroyed, so nothing calls back into a session being torn down.
    CloseLink();
    FProtocol->SetTelemetryView(nullptr);
}

void TControllerSession::AttachLink(std::unique_ptr<TKorvelComm> link)
{
    // Closing first ends any exchange on the old link; an empty pointer leaves the session with no
    // link.
    CloseLink();
    FLink = std::move(link);
    if (!FLink)
        return;
    // The protocol reads incoming frames as soon as the link signals data. The callback captures
    // this, which is why CloseLink clears it before resetting the link.
    FLink->OnLinkData = [this] { FProtocol->ReceiveFrames(); };
    FProtocol->SetLink(FLink.get());
}

void TControllerSession::CloseLink()
{
    // A request waiting below the caller ends with -1 and touches the link no more; a
    // hand-over the link has posted and nobody has served dies with the link.
    FProtocol->SetLink(nullptr);
    FProtocol->Abort();
    if (!FLink)
        return;
    FLink->OnLinkData = nullptr;
    FLink->OnFault = nullptr;
    FLink.reset();
}

int64_t TControllerSession::NowMs() const
{
    // Example: a wait clock reading 5000 at construction and 5250 now gives 250.
    return FClock ? FClock->NowMs() - FStartMs : FElapsed.elapsed();
}

void TControllerSession::Pause(int ms)
{
    FProtocol->Pause(ms);
}

TControllerSession::TResult TControllerSession::Connect(int timeoutMs)
{
    // Each pass asks for the version only while the link receives and no version is known yet;
    // between passes a 25 ms pause lets events run.
    const int64_t deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        if (Receiving()) {
            if (FProtocol->ControllerVersion() == 0) {
                // The last request waits no longer than the time left.
                const int limit = FProtocol->ReplyTimeoutMs();
                // Example: a 500 ms reply timeout with 120 ms left to the deadline waits 120 ms.
                // The floor of 1 keeps the timeout positive when the deadline has just passed, and
                // the old limit is put back after the request.
                FProtocol->SetReplyTimeoutMs(
                    int(std::max<int64_t>(1, std::min<int64_t>(limit, deadline - NowMs()))));
                FProtocol->GetTargetVersion();
                FProtocol->SetReplyTimeoutMs(limit);
            }
            if (FProtocol->ControllerVersion() != 0)
                return TResult::Ok;
        }
        Pause(kConnectPollMs);
    }
    return TResult::NoAnswer;
}

bool TControllerSession::AdapterFound() const
{
    // No link and lkNoAdapter both count as no adapter.
    return FLink && FLink->GetLinkStatus() != lkNoAdapter;
}

bool TControllerSession::Receiving() const
{
    return FLink && FLink->GetLinkStatus() == lkReceiving;
}

uint16_t TControllerSession::AdapterVersion() const
{
    return FLink ? FLink->GetAdapterVersion() : 0;
}

uint16_t TControllerSession::ControllerVersion() const
{
    return FProtocol->ControllerVersion();
}

int32_t TControllerSession::Request(const uint8_t* payload, int count, uint8_t* answer,
                                    uint8_t& type)
{
    type = 0;
    return FProtocol->SendRequest(payload, count, answer, &type);
}

TControllerSession::TResult TControllerSession::ReadSetAs(TSeen seen)
{
    // ReadSet labels its snapshot with FReadSeen; it is set back to Read so that plain reads are
    // reported as such.
    FReadSeen = seen;
    const TResult result = ReadSet();
    FReadSeen = TSeen::Read;
    return result;
}

TControllerSession::TResult TControllerSession::ReadSet()
{
    const uint8_t request = cmdReadSet;
    uint8_t answer[kMaxFramePayload];
    uint8_t type = 0;
    // The answer time is stored only for answered requests: a negative n returns before
    // FLastReadAnswerMs changes.
    const int64_t asked = NowMs();
    const int32_t n = Request(&request, 1, answer, type);
    if (n < 0)
        return TResult::NoAnswer;
    FLastReadAnswerMs = NowMs() - asked;
    if (type != fbAck)
        return TResult::Refused;
    // An acknowledged answer of the wrong length is not a control set: Failed, and the copies stay
    // untouched.
    if (n != kCtrlSetSize)
        return TResult::Failed;
    const CtrlSet read = CtrlSet::FromBytes(answer);
    Seen(FReadSeen, read);
    // TakeRead lays the read set into the copies and returns the edits the controller does not
    // hold.
    const std::vector<TUnsentEdit> kept = FControlSet.TakeRead(read);
    emit ControlSetRefreshed();
    // Events run while the question is open, so another read can arrive meanwhile; FAsking keeps
    // it from asking a second question.
    if (!kept.empty() && !FAsking && AskUnsentEdits) {
        FAsking = true;
        const TUnsentChoice choice = AskUnsentEdits(kept);
        FAsking = false;
        if (choice == TUnsentChoice::SendAgain) {
            FControlSet.CommitWorkingCopy(); // the supervision's next write sends them
        } else {
            FControlSet.LoadWorkingCopy();
            // The current file holds what was just discarded (opened or saved at the desk):
            // naming it the current file would let the next save overwrite it with the
            // controller's values.
            if (FCurrentFileUnsent)
                SetCurrentFile(QString());
            emit ControlSetRefreshed();
        }
    } else if (kept.empty()) {
        // The controller holds what the window shows, the file's values included.
        FCurrentFileUnsent = false;
    }
    return TResult::Ok;
}

int TControllerSession::SendSet(const CtrlSet& set)
{
    // The payload is the write command byte followed by the set's kCtrlSetSize bytes.
    uint8_t payload[1 + kCtrlSetSize];
    payload[0] = cmdWriteSet;
    set.ToBytes(payload + 1);
    // The set known before the request is reported as BeforeWrite, ahead of AfterWrite, and only
    // when the write is acknowledged.
    const std::optional<CtrlSet> before = KnownSet();
    uint8_t type = 0;
    const int64_t asked = NowMs();
    if (Request(payload, sizeof payload, nullptr, type) < 0)
        return -1;
    FLastWriteAnswerMs = NowMs() - asked;
    if (type == fbAck) {
        SeenBeforeWrite(before);
        Seen(TSeen::AfterWrite, set);
    }
    // The raw answer type lets callers tell fbAck from a refusal; -1 means no answer came.
    return type;
}

TControllerSession::TResult TControllerSession::WriteAndReadBack(const CtrlSet& set,
                                                                 bool& accepted)
{
    const int answer = SendSet(set);
    // A negative answer means no exchange completed; any other type that is not fbAck is a
    // refusal.
    accepted = answer == fbAck;
    if (!accepted)
        return answer < 0 ? TResult::NoAnswer : TResult::Refused;
    // After the acknowledgement the written set becomes the device copy and the working copy, its
    // pending send is cleared and it is confirmed; the read-back then replaces these with what the
    // controller reports.
    FControlSet.Device() = set;
    FControlSet.LoadWorkingCopy();
    FControlSet.ClearPendingSend();
    FControlSet.ConfirmWrite(set);
    const TResult read = ReadSet();
    if (read != TResult::Ok)
        emit ControlSetRefreshed(); // the copies hold what was written
    return read;
}

TControllerSession::TResult TControllerSession::WriteSet(const CtrlSet& set,
                                                         std::vector<const TCtrlSetItem*>* differing)
{
    bool accepted = false;
    if (const TResult result = WriteAndReadBack(set, accepted); result != TResult::Ok)
        return result;
    // The read-back updated Device(); byte equality with the written set means the controller
    // holds exactly that set.
    if (FControlSet.Device().ToBytes() == set.ToBytes())
        return TResult::Ok;
    // Only items whose rows differ are added, and differing is appended to, never cleared.
    if (differing) {
        const TCtrlSetCompare compare(set, FControlSet.Device());
        for (const TCtrlSetCompare::TRow& row : compare.Rows())
            if (row.Differs())
                differing->push_back(row.item);
    }
    return TResult::Failed;
}

TControllerSession::TResult TControllerSession::Restore()
{
    const uint8_t request = cmdRestore;
    const std::optional<CtrlSet> before = KnownSet();
    uint8_t type = 0;
    if (Request(&request, 1, nullptr, type) < 0)
        return TResult::NoAnswer;
    // A refusal changed nothing in the controller: there is nothing to read back.
    if (type != fbAck)
        return TResult::Refused;
    // The set confirmed before the restore is reported first; the read that follows is labelled
    // Restored.
    SeenBeforeWrite(before);
    return ReadSetAs(TSeen::Restored);
}

TControllerSession::TResult TControllerSession::LoadMemory(const TPasswordPrompt& askPassword,
                                                           TLoadMemory::TOutcome* outcome)
{
    const std::optional<CtrlSet> before = KnownSet();
    // Run performs the unlock loop with the stored passwords and the prompt; its outcome is then
    // mapped to a session result.
    const TLoadMemory::TOutcome result = TLoadMemory::Run(*FProtocol, FPasswords, askPassword);
    if (outcome)
        *outcome = result;
    switch (result) {
    case TLoadMemory::TOutcome::Loaded:
        // What the controller holds after its load is read, so that it is known and kept.
        SeenBeforeWrite(before);
        // The read-back's own result is not used: the acknowledged load returns Ok even when the
        // read gets no answer.
        ReadSetAs(TSeen::Loaded);
        return TResult::Ok;
    case TLoadMemory::TOutcome::NoAnswer:
        return TResult::NoAnswer;
    // Both ways of giving up fall through to Refused.
    case TLoadMemory::TOutcome::KeptRefusing:
    case TLoadMemory::TOutcome::NoPassword:
        break;
    }
    return TResult::Refused;
}

TControllerSession::TResult TControllerSession::LoadAttempt(int settleMs, int stepMs,
                                                            const std::function<bool()>& cancelled)
{
    // With no cancel function, stop is always false.
    const auto stop = [&] { return cancelled && cancelled(); };
    Pause(settleMs);
    if (stop())
        return TResult::NoAnswer;
    // The load command goes out once, before the loop, which only paces the progress. Example:
    // stepMs 10 gives 100 Progress signals, 0 to 99, each followed by four 10 ms pauses, about 4 s
    // in all.
    const int answer = TLoadMemory::SendLoad(*FProtocol);
    for (int percent = 0; percent < 100 && !stop(); ++percent) {
        emit Progress(percent);
        for (int i = 0; i < 4 && !stop(); ++i)
            Pause(stepMs);
    }
    if (answer < 0)
        return TResult::NoAnswer;
    return answer == fbAck ? TResult::Ok : TResult::Refused;
}

bool TControllerSession::SendControlMode(int mode)
{
    // The mode is cut to one byte, and SendFrame queues the frame without waiting for an answer.
    const uint8_t frame[] = { cmdSetMode, uint8_t(mode) };
    return FProtocol->SendFrame(frame, int(sizeof frame));
}

TControllerSession::TResult TControllerSession::Unlock(const QByteArray& password)
{
    const int answer = TLoadMemory::SendUnlock(*FProtocol, password);
    if (answer < 0)
        return TResult::NoAnswer;
    return answer == fbAck ? TResult::Ok : TResult::Refused;
}

TControllerSession::TResult TControllerSession::StorePassword(const QByteArray& current,
                                                              const QByteArray& newPassword,
                                                              const QByteArray& confirmation)
{
    // The request is the command byte and three 11-byte fields, 34 bytes in all; Field cuts each
    // password to 10 bytes and zero-pads it.
    QByteArray request(1, char(cmdSetPassword));
    request += TPasswordField::Field(current);
    request += TPasswordField::Field(newPassword);
    request += TPasswordField::Field(confirmation);
    uint8_t type = 0;
    if (Request(reinterpret_cast<const uint8_t*>(request.constData()), int(request.size()),
                nullptr, type)
        < 0)
        return TResult::NoAnswer;
    if (type != fbAck)
        return TResult::Refused;
    // Only an acknowledged store changes the accepted password.
    FPasswords.AcceptedPassword = newPassword;
    return TResult::Ok;
}

TControllerSession::TFileResult TControllerSession::OpenFile(const QString& path, QString& error)
{
    CtrlSet set;
    // Each read status maps to a file result; on WrongSize or Error nothing in the session
    // changes.
    switch (TControlSetFile::Read(path, set, error)) {
    case TControlSetFile::TStatus::WrongSize:
        return TFileResult::WrongSize;
    case TControlSetFile::TStatus::Error:
        return TFileResult::Unreadable;
    case TControlSetFile::TStatus::Ok:
        break;
    }
    // FLastFile and the FileOpened snapshot are set even when the controller later refuses the
    // set.
    FLastFile = path;
    Seen(TSeen::FileOpened, set, path);
    if (Receiving()) {
        bool accepted = false;
        // The result of WriteAndReadBack is not used: only whether the controller acknowledged
        // decides.
        WriteAndReadBack(set, accepted);
        if (!accepted) {
            // The file is not what the controller holds: naming it the current file would let
            // the next save overwrite it with the controller's values.
            ReadSet();
            return TFileResult::NotAccepted;
        }
        SetCurrentFile(path);
    } else {
        // SetCurrentFile clears FCurrentFileUnsent, so the flag is set to true only after it.
        SetCurrentFile(path);
        TakeUnsent(set);
        FCurrentFileUnsent = true;
    }
    return TFileResult::Opened;
}

void TControllerSession::TakeUnsent(const CtrlSet& set)
{
    FControlSet.LoadUnsent(set);
    emit ControlSetRefreshed();
}

bool TControllerSession::SaveFile(const QString& path, TSaveChoice choice, QString& error)
{
    // Setting the current file first also clears FCurrentFileUnsent; it stays false when the write
    // fails and is worked out again only after a successful write.
    SetCurrentFile(path);
    const CtrlSet& block = FControlSet.BlockToSave(choice);
    if (!TControlSetFile::Write(path, block, error))
        return false;
    FLastFile = path;
    Seen(TSeen::FileSaved, block, path);
    // A file that holds edits the controller has not confirmed is theirs: discarding them
    // leaves it alone, as for a file opened at the desk.
    FCurrentFileUnsent = choice == TSaveChoice::OnScreen && FControlSet.HasUnsentEdits();
    return true;
}

void TControllerSession::SetCurrentFile(const QString& path)
{
    // Every call clears FCurrentFileUnsent, even for the same path; the signal fires only when the
    // path really changes.
    FCurrentFileUnsent = false;
    if (path == FCurrentFile)
        return;
    FCurrentFile = path;
    emit CurrentFileChanged();
}

void TControllerSession::Seen(TSeen seen, const CtrlSet& set, const QString& file)
{
    // The set goes out as raw bytes; file is empty except for FileOpened and FileSaved.
    const CtrlSet::TBytes bytes = set.ToBytes();
    emit SetSeen(seen, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())),
                 file);
}

void TControllerSession::SeenBeforeWrite(const std::optional<CtrlSet>& before)
{
    // When no confirmed set is known, no BeforeWrite snapshot is sent.
    if (before)
        Seen(TSeen::BeforeWrite, *before);
}

std::optional<CtrlSet> TControllerSession::KnownSet() const
{
    if (!FControlSet.ConfirmedKnown())
        return std::nullopt;
    return FControlSet.Confirmed();
}

void TControllerSession::FrameShown()
{
    // Called from AddLambdaSimPoint and ClearLambdaSim, so the protocol's latest record goes out
    // once per frame, stamped with session time.
    emit TelemetryArrived(FProtocol->Telemetry().Record(), NowMs());
}
