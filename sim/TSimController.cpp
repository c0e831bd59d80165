/*
 * Simulates the controller on a serial line: bytes from the PC are decoded one at a time into
 * escaped command frames, and each complete frame is carried out against a 48-byte control set and
 * answered with an ACK or NAK frame. Advance moves a private clock. It delivers queued late
 * answers, steps the engine model and the valve control in fixed steps, and appends telemetry
 * frames. Every entry point works on the shared state under FLock and collects outgoing bytes in a
 * local buffer. Send then passes that buffer on once the lock is released. Faults, set globally or
 * per command byte, change how and when answers go out.
 */
#include "sim/TSimController.h"

#include "sim/TSimAdapter.h"

#include <algorithm>
#include <cstring>

namespace {

// The controller's own view of the serial protocol and of its memory: kept apart from
// protocol/ on purpose, so the tests run two independent readings of the same frames.
constexpr uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kDle = 0x10, kNak = 0x15;
// A decoded payload may hold at most this many bytes; the next byte abandons the frame. FRx
// reserves this size so pushing bytes does not reallocate.
constexpr int kMaxPayload = 256;

// The command byte is the first payload byte of a frame from the PC.
constexpr uint8_t kCmdSetMode = 0x18, kCmdRead = 0x20, kCmdWrite = 0x21, kCmdRestore = 0x22,
                  kCmdLoad = 0x23, kCmdUnlock = 0x30, kCmdSetPassword = 0x31, kCmdVersion = 0xFF;
// A load command is acknowledged only when its second byte equals this key.
constexpr uint8_t kLoadKey = 0x55;
// Telemetry carries FLambdaSim only from this firmware version on; older versions send 0 there.
constexpr uint16_t kLambdaSimVersion = 0x0104;

// Control-set offsets.
enum : int {
    // These are byte offsets into the 48-byte set. Two-byte fields are little-endian and read by
    // Field, and the last one at 46 ends exactly at the set's size.
    oFlags = 0, oPulsoVuelta = 1, oTimArrSonda = 2, oPosInteg = 3, oRpmReacL = 4, oRpmReacH = 6,
    oSondaIdeal = 8, oSondaPobre = 10, oSondaRica = 12, oAperturaPos = 14, oAperturaPosMin = 16,
    oAperturaPosMax = 18, oCutOffLTps = 20, oCutOffLRpm = 22, oCutOffLPos = 24, oCutOffHTps = 26,
    oCutOffHRpm = 28, oCutOffHPos = 30, oSimLTim = 32, oSimLLev = 34, oSimHTim = 36,
    oSimHLev = 38, oSimCutOffLevel = 40, oSim2RPM = 42, oSim2LTim = 44, oSim2HTim = 46,
};
// These are bits of the byte at oFlags.
enum : uint8_t {
    fManual = 0x01, fActSim = 0x02, fCutOffLAct = 0x04, fCutOffHAct = 0x08, fActSim2 = 0x10,
    fSimCutOff = 0x20,
};
// These are bits of the telemetry status byte; kRequestReload goes into the byte after it.
enum : uint8_t { sLedLit = 0x02, sOnGas = 0x08, sLedSteady = 0x10 };
constexpr uint8_t kRequestReload = 0x80;

// For example, 450 mV * 0.2046 = 92.07, which ToCounts truncates to 92 counts. Going back, 92 *
// kMvPerCount is about 449.7 mV.
constexpr double kCountsPerMv = 0.2046;
constexpr double kMvPerCount = 4.887585532747;
// For example, 0.5 V * 204.6 = 102.3, which truncates to 102, the default oCutOffLTps.
constexpr double kCountsPerVolt = 204.6;
constexpr uint16_t kDefaultIdealCounts = 92; // 450 mV when the set leaves it at 0

// These bytes are framing markers, or DLE itself, so a payload byte equal to one of them must go
// out escaped.
bool Escaped(uint8_t b)
{
    return b == kSoh || b == kStx || b == kEot || b == kAck || b == kDle || b == kNak;
}

// Stores the low byte first, the order Field reads back; 1000 becomes 0xE8, 0x03.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Truncates toward zero and clamps to 0..1023. For example, 1.6 V * 204.6 = 327.36 gives 327, a
// negative value gives 0, and 6 V gives 1227.6, clamped to 1023.
uint16_t ToCounts(double v, double scale)
{
    const double c = v * scale;
    return uint16_t(c < 0 ? 0 : (c > 1023 ? 1023 : c));
}

} // namespace

// Members are initialised in declaration order, FOut before FAdapter, so the lambda takes
// adapter.get() from the parameter before it is moved into FAdapter. The shared_ptr in FAdapter
// keeps that raw pointer alive.
TSimController::TSimController(std::shared_ptr<TSimAdapter> adapter)
    : FOut([a = adapter.get()](const uint8_t* bytes, size_t count) { a->FeedSerial(bytes, count); }),
      FAdapter(std::move(adapter))
{
    // Both start equal so a restore before any write brings the defaults back.
    FSet = FPreviousSet = DefaultControlSet();
    FRx.reserve(kMaxPayload);
    // Registers itself with the adapter only after the decoder and control set are initialised.
    FAdapter->AttachPeer(this);
}

// Without an adapter, FAdapter stays null and the destructor detaches nothing.
TSimController::TSimController(TSerialOut out) : FOut(std::move(out))
{
    FSet = FPreviousSet = DefaultControlSet();
    FRx.reserve(kMaxPayload);
}

TSimController::~TSimController()
{
    if (FAdapter)
        FAdapter->AttachPeer(nullptr);
}

TSimController::TBytes TSimController::DefaultControlSet()
{
    TBytes s {};
    s[oFlags] = fCutOffLAct;
    s[oPulsoVuelta] = 4;  // 4 cylinders, 1 coil
    s[oTimArrSonda] = 5;  // seconds on gasoline before gas
    s[oPosInteg] = 30;    // control value 20
    PutU16(&s[oRpmReacL], 1000);
    PutU16(&s[oRpmReacH], 2500);
    PutU16(&s[oSondaIdeal], 92); // 450 mV
    PutU16(&s[oSondaPobre], 41); // 200 mV
    PutU16(&s[oSondaRica], 143); // 700 mV
    PutU16(&s[oAperturaPos], 200);
    PutU16(&s[oAperturaPosMin], 100);
    PutU16(&s[oAperturaPosMax], 400);
    PutU16(&s[oCutOffLTps], 102); // 0.5 V
    PutU16(&s[oCutOffLRpm], 1500);
    PutU16(&s[oCutOffLPos], 0);
    PutU16(&s[oCutOffHTps], 900);
    PutU16(&s[oCutOffHRpm], 6000);
    PutU16(&s[oCutOffHPos], 450);
    PutU16(&s[oSimLTim], 50);
    PutU16(&s[oSimLLev], 20);
    PutU16(&s[oSimHTim], 50);
    PutU16(&s[oSimHLev], 164);
    PutU16(&s[oSimCutOffLevel], 20);
    PutU16(&s[oSim2RPM], 3000);
    PutU16(&s[oSim2LTim], 20);
    PutU16(&s[oSim2HTim], 20);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Serial side

void TSimController::Send(const TOut& out)
{
    // Outside FLock: the adapter takes its own lock, and a test's line may call back.
    if (!out.empty())
        FOut(out.data(), out.size());
}

// For example, start kAck with payload {0x04, 0x30} gives 06 10 FB 30 04: the 0x04 is escaped as
// DLE followed by its inverse.
void TSimController::AppendFrame(uint8_t start, const uint8_t* payload, size_t count, TOut& out)
{
    out.push_back(start);
    for (size_t i = 0; i < count; ++i) {
        if (Escaped(payload[i])) {
            out.push_back(kDle);
            out.push_back(uint8_t(payload[i] ^ 0xFF));
        } else {
            out.push_back(payload[i]);
        }
    }
    out.push_back(kEot);
}

// A silent fault discards the bytes without touching the decoder state.
void TSimController::OnSerialFromPc(const uint8_t* bytes, size_t count)
{
    TOut out;
    {
        std::lock_guard lock(FLock);
        if (FFault == fmSilent)
            return;
        for (size_t i = 0; i < count; ++i)
            FeedByte(bytes[i], out);
    }
    Send(out);
}

// SOH always restarts a frame, discarding any partial one. EOT outside a frame is ignored. DLE
// only marks the next byte for inversion.
void TSimController::FeedByte(uint8_t b, TOut& out)
{
    switch (b) {
    case kSoh:
        FInFrame = true;
        FDlePending = false;
        FRx.clear();
        return;
    case kEot:
        if (!FInFrame)
            return;
        FInFrame = false;
        HandleCommand(FRx.data(), int(FRx.size()), out);
        return;
    case kDle:
        FDlePending = true;
        return;
    default:
        if (!FInFrame)
            return;
        // The check comes before the push, so 256 payload bytes are accepted and the 257th
        // abandons the frame. The rest is then ignored until the next SOH.
        if (FRx.size() >= size_t(kMaxPayload)) {
            FInFrame = false;
            ++FAbandoned;
            return;
        }
        // Undoes the escape, for example 0xFB ^ 0xFF = 0x04.
        if (FDlePending) {
            FDlePending = false;
            b ^= 0xFF;
        }
        FRx.push_back(b);
        return;
    }
}

// An empty frame (SOH then EOT) is neither counted nor answered.
void TSimController::HandleCommand(const uint8_t* payload, int count, TOut& out)
{
    if (count == 0)
        return;
    // Counted before any fault applies, so tests see every decoded command.
    ++FCommands[payload[0]];
    FLastCommand.assign(payload, payload + count);

    // The control mode has no answer, so no answer fault touches it.
    const bool answered = payload[0] != kCmdSetMode;
    // SetMode neither sees nor uses up an answer fault. With a count of 2, the second answered
    // command brings the count to 0 and clears FFault, yet `fault` still applies to that command.
    // A count of -1 never reaches 0.
    const TFaultMode fault = answered ? FFault : fmNone;
    if (answered && fault != fmNone && FFaultCount > 0 && --FFaultCount == 0)
        FFault = fmNone;
    // A per-command fault is looked up only when no global answer fault applies.
    const TCommandFault own = answered && fault == fmNone ? FCommandFaults[payload[0]] : cmfNone;

    bool ack = false;
    std::vector<uint8_t> answer;
    // The NAK path skips Execute, so nothing changes and the answer is empty.
    if (fault == fmNakAll || own == cmfNak) {
        ack = false;
    } else if (!Execute(payload, count, ack, answer)) {
        return;
    }
    if (own == cmfDropAnswer)
        return;

    // cmfAnswerLate can only be set when `fault` is fmNone. It then takes the late path with the
    // command's own delay instead of FAnswerDelayMs.
    const int delayMs = own == cmfAnswerLate ? FCommandDelaysMs[payload[0]] : FAnswerDelayMs;
    switch (own == cmfAnswerLate ? fmAnswerLate : fault) {
    case fmDropAnswer:
        return;
    case fmCorruptAnswer:
        // An empty answer, such as a write's ACK, goes out unchanged.
        if (!answer.empty())
            answer[0] ^= 0xFF;
        break;
    case fmAnswerLate: {
        // The framed answer waits in FLate. FAnswers counts it only when Advance sends it, and
        // FAcks never does.
        TLateAnswer late { FNowMs + uint64_t(delayMs), {} };
        AppendFrame(ack ? kAck : kNak, answer.data(), answer.size(), late.bytes);
        FLate.push_back(std::move(late));
        return;
    }
    default:
        break;
    }
    AppendFrame(ack ? kAck : kNak, answer.data(), answer.size(), out);
    ++FAnswers;
    if (ack)
        ++FAcks[payload[0]];
}

// `ack` starts false, so any wrong length or refused request falls through to a NAK.
bool TSimController::Execute(const uint8_t* p, int n, bool& ack, std::vector<uint8_t>& answer)
{
    ack = false;
    switch (p[0]) {
    case kCmdSetMode:
        // Only 0 or 1 clears or sets the manual bit; other frames change nothing, and no answer
        // goes out either way.
        if (n == 2 && p[1] <= 1)
            FSet[oFlags] = uint8_t((FSet[oFlags] & ~fManual) | (p[1] ? fManual : 0));
        return false;
    case kCmdRead:
        if (n != 1)
            return true;
        ack = true;
        // A read returns all 48 bytes and clears the reload request that telemetry reports.
        answer.assign(FSet.begin(), FSet.end());
        FReloadRequest = false;
        return true;
    case kCmdWrite:
        if (n != 1 + kCtrlSetSize)
            return true;
        // Only one write can be undone: after two writes, a restore brings back the set as it
        // stood before the second one.
        FPreviousSet = FSet;
        std::memcpy(FSet.data(), p + 1, kCtrlSetSize);
        ack = true;
        return true;
    case kCmdRestore:
        if (n != 1)
            return true;
        FSet = FPreviousSet;
        // The reload request stays set in telemetry until the next read.
        FReloadRequest = true;
        ack = true;
        return true;
    case kCmdLoad:
        if (n != 2 || p[1] != kLoadKey)
            return true;
        // A locked memory refuses loads. After a load, a protected memory locks again.
        if (FLocked)
            return true;
        // A protected memory locks itself again after each load.
        FLocked = IsProtected();
        ack = true;
        return true;
    case kCmdUnlock:
        if (n != 1 + kPasswordSize)
            return true;
        // All 11 bytes are compared, including the zero padding that SetPassword leaves.
        if (std::memcmp(p + 1, FPassword.data(), kPasswordSize) == 0) {
            FLocked = false;
            ack = true;
        }
        return true;
    case kCmdSetPassword: {
        // The frame holds the current, new and confirmation passwords, 11 bytes each: 34 bytes
        // with the command byte.
        if (n != 1 + 3 * kPasswordSize)
            return true;
        const uint8_t* current = p + 1;
        const uint8_t* fresh = current + kPasswordSize;
        const uint8_t* confirm = fresh + kPasswordSize;
        if (std::memcmp(current, FPassword.data(), kPasswordSize) != 0
            || std::memcmp(fresh, confirm, kPasswordSize) != 0)
            return true;
        std::memcpy(FPassword.data(), fresh, kPasswordSize);
        // A new password whose first byte is 0 leaves the memory unprotected and unlocked.
        FLocked = IsProtected();
        ack = true;
        return true;
    }
    case kCmdVersion:
        if (n != 1)
            return true;
        // Low byte first: 0x0104 goes out as 0x04, 0x01.
        answer = { uint8_t(FVersion), uint8_t(FVersion >> 8) };
        ack = true;
        return true;
    default:
        return true; // unknown command: NAK
    }
}

// ---------------------------------------------------------------------------------------------
// Clock, engine and valve control

void TSimController::Advance(int ms)
{
    // A non-positive step moves nothing and sends nothing.
    if (ms <= 0)
        return;
    TOut out;
    {
        std::lock_guard lock(FLock);
        FNowMs += uint64_t(ms);

        // Late answers go first, so they precede this call's telemetry in `out`. While silent,
        // they stay queued until a later Advance.
        for (auto it = FLate.begin(); it != FLate.end();) {
            if (it->dueMs <= FNowMs && FFault != fmSilent) {
                out.insert(out.end(), it->bytes.begin(), it->bytes.end());
                ++FAnswers;
                it = FLate.erase(it);
            } else {
                ++it;
            }
        }

        int frames = 0;
        // FModelMs lags FNowMs by less than a step, and the remainder carries over. With 10 ms
        // steps, Advance(25) runs two steps and a following Advance(5) runs the third.
        while (FModelMs + TEngineModel::kStepMs <= FNowMs) {
            FModelMs += TEngineModel::kStepMs;
            StepFirmware();
            if (FTelemetryPeriodMs <= 0)
                continue;
            // Frames follow the clock: however Advance is sliced, one per period.
            while (FNextFrameMs <= FModelMs) {
                // The schedule moves on for every period, even when frames are capped or silent,
                // so skipped frames never queue up. For example, with a 50 ms period,
                // Advance(2000) has 40 frames due but sends 20.
                FNextFrameMs += uint64_t(FTelemetryPeriodMs);
                if (FFault != fmSilent && frames < kMaxCatchUpFrames) {
                    AppendTelemetry(out);
                    ++frames;
                }
            }
        }
    }
    Send(out);
}

uint16_t TSimController::Field(int offset) const
{
    // Reads the two bytes at `offset` as a little-endian value.
    return uint16_t(FSet[size_t(offset)] | FSet[size_t(offset) + 1] << 8);
}

bool TSimController::FlagSet(uint8_t mask) const
{
    return (FSet[oFlags] & mask) != 0;
}

void TSimController::StepFirmware()
{
    const double rpm = FEngine.Rpm();
    const uint16_t tps = ToCounts(FEngine.TpsVolts(), kCountsPerVolt);
    const uint16_t probe = ToCounts(FEngine.ProbeMillivolts(), kCountsPerMv);
    // An ideal level of 0 in the set falls back to 92 counts.
    const uint16_t ideal = Field(oSondaIdeal) ? Field(oSondaIdeal) : kDefaultIdealCounts;

    // The engine starts with the clock at 0 and runs on gasoline until the probe is warm.
    FOnGas = FModelMs >= uint64_t(FSet[oTimArrSonda]) * 1000u;
    // The low cut needs the throttle under its threshold and the rpm above its own. The high cut
    // needs both above. FCutOff is reported only on gas.
    const bool cutLow = FlagSet(fCutOffLAct) && tps < Field(oCutOffLTps) && rpm > Field(oCutOffLRpm);
    const bool cutHigh = FlagSet(fCutOffHAct) && tps > Field(oCutOffHTps) && rpm > Field(oCutOffHRpm);
    FCutOff = FOnGas && (cutLow || cutHigh);

    TEngineModel::TFuel fuel = TEngineModel::fuGas;
    // The branches are checked in order: gasoline, then low cut, then high cut, then manual, then
    // automatic. A high cut keeps fuel as gas, while a low cut uses fuCut.
    if (!FOnGas) {
        FValve = 0;
        FClosedLoop = false;
        fuel = TEngineModel::fuGasoline;
    } else if (cutLow) {
        FValve = Field(oCutOffLPos);
        fuel = TEngineModel::fuCut;
    } else if (cutHigh) {
        FValve = Field(oCutOffHPos);
    } else if (FlagSet(fManual)) {
        FValve = Field(oAperturaPos);
        FClosedLoop = false;
    } else {
        // Automatic: integrate towards the ideal level between the two limits; the speed comes
        // from PosInteg. The probe's delay makes the valve hunt, and the signal switch.
        if (!FClosedLoop) {
            FValve = Field(oAperturaPos);
            FClosedLoop = true;
        }
        // With the default PosInteg of 30, the rate is 20 + 8 * 20 = 180 per second, 1.8 per 10 ms
        // step. Values of 10 or less give 20 per second.
        const double perSecond = 20.0 + 8.0 * std::max(0, int(FSet[oPosInteg]) - 10);
        const double step = perSecond * TEngineModel::kStepMs / 1000.0;
        FValve += probe > ideal ? -step : step;
        // Taking min and max keeps a valid range even when the two limits are stored swapped.
        const double lo = std::min(Field(oAperturaPosMin), Field(oAperturaPosMax));
        const double hi = std::max(Field(oAperturaPosMin), Field(oAperturaPosMax));
        FValve = std::clamp(FValve, lo, hi);
    }
    FValve = std::clamp(FValve, 0.0, 500.0);

    // The centre is given in millivolts, so 92 counts gives about 449.7 mV.
    FEngine.SetProbeCentre(ideal * kMvPerCount);
    FEngine.Step(FValve, fuel);

    // The emulated probe signal the controller hands the car's computer.
    const uint16_t lambda = ToCounts(FEngine.ProbeMillivolts(), kCountsPerMv);
    // Without fActSim, the emulated signal follows the probe. During a cut with fSimCutOff, it
    // holds a fixed level. Otherwise it is a square wave whose times are in 10 ms units.
    if (!FlagSet(fActSim)) {
        FLambdaSim = lambda;
    } else if (FCutOff && FlagSet(fSimCutOff)) {
        FLambdaSim = Field(oSimCutOffLevel);
    } else {
        const bool high = FlagSet(fActSim2) && FEngine.Rpm() > Field(oSim2RPM);
        const uint64_t lowMs = uint64_t(Field(high ? oSim2LTim : oSimLTim)) * 10;
        const uint64_t highMs = uint64_t(Field(high ? oSim2HTim : oSimHTim)) * 10;
        const uint64_t period = lowMs + highMs;
        // With the defaults, the low and high times are 500 ms each and the period is 1000 ms.
        // Model times 0..499 give the low level, 20 counts, and 500..999 give the high level, 164.
        // A period of 0 stays at the low level.
        const bool low = period == 0 || FModelMs % period < lowMs;
        FLambdaSim = Field(low ? oSimLLev : oSimHLev);
    }
}

void TSimController::AppendTelemetry(TOut& out)
{
    const uint16_t lambda = ToCounts(FEngine.ProbeMillivolts(), kCountsPerMv);
    const uint16_t ideal = Field(oSondaIdeal) ? Field(oSondaIdeal) : kDefaultIdealCounts;

    uint8_t status = 0;
    if (FOnGas) {
        // On gas the LED is steady red and lit while the probe reads rich; on gasoline it
        // blinks yellow while the probe warms up.
        status |= sOnGas | sLedSteady;
        // In manual mode the LED stays lit whenever the engine runs on gas.
        if (FlagSet(fManual) || lambda > ideal)
            status |= sLedLit;
    }

    // The 17-byte payload is a sequence byte followed by a 16-byte record; FSequence wraps from
    // 255 to 0.
    uint8_t payload[17] {};
    payload[0] = FSequence++;
    uint8_t* r = payload + 1;
    r[0] = status;
    r[1] = FReloadRequest ? kRequestReload : 0;
    PutU16(r + 2, lambda);
    PutU16(r + 4, uint16_t(FEngine.NeededPosition())); // not interpreted by the PC
    // Rounds to the nearest step: a valve at 180.5 reports 181.
    PutU16(r + 6, uint16_t(FValve + 0.5));
    PutU16(r + 8, 0);
    PutU16(r + 10, ToCounts(FEngine.TpsVolts(), kCountsPerVolt));
    PutU16(r + 12, uint16_t(std::max(0.0, FEngine.Rpm())));
    // A version below 0x0104 sends 0 in place of the emulated signal.
    PutU16(r + 14, FVersion >= kLambdaSimVersion ? FLambdaSim : 0);
    AppendFrame(kStx, payload, sizeof payload, out);
    ++FTelemetry;
}

// ---------------------------------------------------------------------------------------------
// Settings and observations

uint64_t TSimController::NowMs() const
{
    std::lock_guard lock(FLock);
    return FNowMs;
}

void TSimController::SetVersion(uint16_t version)
{
    std::lock_guard lock(FLock);
    FVersion = version;
}

uint16_t TSimController::Version() const
{
    std::lock_guard lock(FLock);
    return FVersion;
}

void TSimController::SetPassword(std::string_view password)
{
    std::lock_guard lock(FLock);
    FPassword.fill(0);
    // At most 10 bytes are copied, so the last byte stays 0. An empty password leaves the first
    // byte 0, which means unprotected.
    std::memcpy(FPassword.data(), password.data(), std::min<size_t>(password.size(), kPasswordSize - 1));
    FLocked = IsProtected();
}

bool TSimController::Protected() const
{
    std::lock_guard lock(FLock);
    return IsProtected();
}

bool TSimController::Locked() const
{
    std::lock_guard lock(FLock);
    return FLocked;
}

void TSimController::SetTelemetryPeriodMs(int ms)
{
    std::lock_guard lock(FLock);
    FTelemetryPeriodMs = ms;
    // The schedule restarts from model time, so the first frame comes one period later. A period
    // of 0 or less stops frames, because Advance skips them.
    FNextFrameMs = FModelMs + uint64_t(ms > 0 ? ms : 0);
}

void TSimController::SetFault(TFaultMode mode, int count)
{
    std::lock_guard lock(FLock);
    FFault = mode;
    // A count of -1 never reaches 0 in HandleCommand, so the fault lasts until changed.
    FFaultCount = count;
}

void TSimController::SetCommandFault(uint8_t code, TCommandFault fault, int delayMs)
{
    std::lock_guard lock(FLock);
    FCommandFaults[code] = fault;
    FCommandDelaysMs[code] = delayMs;
}

TSimController::TCommandFault TSimController::CommandFault(uint8_t code) const
{
    std::lock_guard lock(FLock);
    return FCommandFaults[code];
}

TSimController::TFaultMode TSimController::Fault() const
{
    std::lock_guard lock(FLock);
    return FFault;
}

void TSimController::SetAnswerDelayMs(int ms)
{
    std::lock_guard lock(FLock);
    // A delay of 0 makes a late answer due at once, so the next Advance with ms > 0 sends it.
    FAnswerDelayMs = ms < 0 ? 0 : ms;
}

void TSimController::SetControlSet(const TBytes& bytes)
{
    std::lock_guard lock(FLock);
    // Setting both means a restore cannot bring back what was there before.
    FSet = bytes;
    FPreviousSet = bytes;
}

TSimController::TBytes TSimController::ControlSet() const
{
    std::lock_guard lock(FLock);
    return FSet;
}

TSimController::TState TSimController::State() const
{
    std::lock_guard lock(FLock);
    TState s;
    s.nowMs = FNowMs;
    s.rpm = FEngine.Rpm();
    s.tpsVolts = FEngine.TpsVolts();
    s.probeMv = FEngine.ProbeMillivolts();
    s.valve = FValve;
    // Converts counts back to millivolts for the observer.
    s.lambdaSimMv = FLambdaSim * kMvPerCount;
    s.onGas = FOnGas;
    s.cutOff = FCutOff;
    s.manual = FlagSet(fManual);
    s.reloadRequest = FReloadRequest;
    return s;
}

int TSimController::CommandsReceived(uint8_t code) const
{
    std::lock_guard lock(FLock);
    return FCommands[code];
}

std::vector<uint8_t> TSimController::LastCommand() const
{
    std::lock_guard lock(FLock);
    return FLastCommand;
}

int TSimController::AnswersSent() const
{
    std::lock_guard lock(FLock);
    return FAnswers;
}

int TSimController::Acknowledged(uint8_t code) const
{
    std::lock_guard lock(FLock);
    return FAcks[code];
}

int TSimController::TelemetrySent() const
{
    std::lock_guard lock(FLock);
    return FTelemetry;
}

int TSimController::FramesAbandoned() const
{
    std::lock_guard lock(FLock);
    return FAbandoned;
}
