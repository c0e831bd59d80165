/*
 * Builds a list of diagnostic lines about the connection, reading only what the session, its link,
 * its protocol counters and the log ring already hold. Lines() runs the USB, adapter and
 * controller steps in that order, each appending to one vector, so the result reads from the USB
 * search down to the controller's answers; the later steps add nothing while no adapter is found.
 * Sample() has to be called again and again for the telemetry rate, feeding a deque of (time,
 * frame count) pairs whose two ends FramesPerSecond compares. The static Text and Json turn any
 * list of lines plus events into a report, and Worst takes the highest mark, relying on the order
 * Good < Warning < Fault.
 */
#include "check/TConnectionCheck.h"

#include "link/TAdapterProtocol.h"
#include "link/TKorvelComm.h"
#include "protocol/TControllerProtocol.h"
#include "protocol/TFixedTexts.h"
#include "session/TAccessNotice.h"
#include "session/TControllerSession.h"
#include "settings/TLogRing.h"

#include <QJsonArray>

#include "settings/Gettext.h"

namespace {

using TLine = TConnectionCheck::TLine;
using TMark = TConnectionCheck::TMark;

TLine Line(const char* topic, TMark mark, const QString& text, const QString& todo = {})
{
    return { QLatin1String(topic), mark, text, todo };
}

// "1-2.3" (the bus, then the ports from the root), or the bus alone when the stack knows no
// ports.
QString Where(const TUsbDeviceSeen& device)
{
    // Only a port string holding a dash names a port path. For example "1-2.3" is shown as it is,
    // while "1" or an empty string falls back to "bus N" built from the bus number.
    if (device.port.find('-') == std::string::npos)
        return _("bus %1").arg(device.bus);
    return QString::fromStdString(device.port);
}

QString BackendName(TUsbBackend backend)
{
    switch (backend) {
    case beWinUsb: return QStringLiteral("WinUSB");
    case beLibusb: return QStringLiteral("libusb");
    case beSimulated: return _("simulated adapter");
    case beNone: break;
    }
    // beNone, or any value outside the enum, gives an empty name, so the sentence around it shows
    // a blank.
    return QString();
}

} // namespace

TConnectionCheck::TConnectionCheck(const TControllerSession& session) : FSession(session) {}

void TConnectionCheck::Sample()
{
    // The last sample is overwritten, not appended to, only while at least two are kept, so the
    // oldest point of the window never moves forward. For example, samples at 0 and 1000 ms
    // followed by a call at 1050 ms replace the 1000 ms entry.
    const int64_t now = FSession.NowMs();
    const uint32_t frames = FSession.Protocol().Telemetry().FramesHandled();
    // Samples closer than a tenth of a second add nothing but length.
    if (!FSamples.empty() && now - FSamples.back().first < 100 && FSamples.size() > 1)
        FSamples.back() = { now, frames };
    else
        FSamples.emplace_back(now, frames);
    // Drops the front while the second sample is already a full window old, so the front stays the
    // newest sample at or before now minus 3000 ms, and two samples always remain. Example:
    // samples at 0, 1000 and 4100 ms with now 4100 pops 0 (4100 - 1000 = 3100 ≥ 3000) and then
    // stops at 1000, because 4100 - 3500 would be needed and the next gap is under 3000.
    while (FSamples.size() > 2 && now - FSamples[1].first >= kRateWindowMs)
        FSamples.pop_front();
}

double TConnectionCheck::FramesPerSecond() const
{
    // -1 means no rate yet; ControllerLines leaves out the telemetry line for any negative value.
    if (FSamples.size() < 2)
        return -1;
    const auto& [t0, f0] = FSamples.front();
    const auto& [t1, f1] = FSamples.back();
    // Example: 60 frames between 0 and 3000 ms give 60 * 1000 / 3000 = 20.0. Equal times return -1
    // instead of dividing by zero, and the unsigned subtraction still gives the true count if the
    // counter wrapped once in between.
    return t1 > t0 ? double(f1 - f0) * 1000.0 / double(t1 - t0) : -1;
}

TLine TConnectionCheck::DeviceLine(const TUsbDeviceSeen& device)
{
    using R = TUsbDeviceSeen::TResult;
    const QString where = Where(device);
    // Every case gives a "usb" line naming where the device sits. Only Opened is good; each
    // failure is a fault with the step to take.
    switch (device.result) {
    case R::Opened:
        return Line("usb", TMark::Good, _("Adapter at %1: opened.").arg(where));
    // On Windows a denied open is reported as a missing driver; elsewhere it is reported as a
    // permission problem, naming the udev rule file.
    case R::AccessDenied:
#ifdef _WIN32
        return Line("usb", TMark::Fault, _("Adapter at %1: its driver is not installed.").arg(where),
                    _("Bind WinUSB to the adapter with its maker's driver package, then plug it "
                      "in again."));
#else
        return Line("usb", TMark::Fault,
                    _("Adapter at %1: this user may not open it.").arg(where),
                    _("Install the adapter's udev rule (%1), then unplug the adapter and plug it "
                      "in again.")
                        .arg(QLatin1String(TAccessNotice::kRuleName)));
#endif
    case R::Busy:
        return Line("usb", TMark::Fault,
                    _("Adapter at %1: another program holds it.").arg(where),
                    _("Close the other program that uses the adapter (another Brevon, "
                      "brevonctl, a tuning tool), then plug it in again."));
    case R::NoDriver:
        return Line("usb", TMark::Fault,
                    _("Adapter at %1: no driver this program can use is bound to it.").arg(where),
                    _("Install the adapter's WinUSB driver, then plug it in again."));
    case R::Failed:
        return Line("usb", TMark::Fault,
                    _("Adapter at %1: opening it failed (%2).")
                        .arg(where, QString::fromStdString(device.error)),
                    _("Plug the adapter into another USB port, without a hub; if it goes on, "
                      "save a support bundle and send it to your supplier."));
    // A device that was seen but not opened leaves the switch, as does any value outside the enum,
    // and gets the warning about extra adapters below.
    case R::NotTried:
        break;
    }
    return Line("usb", TMark::Warning,
                _("Another adapter at %1: not used, one adapter is opened at a time.").arg(where),
                _("Unplug the adapters you do not use."));
}

// Without a link, the single fault line is all this step adds.
void TConnectionCheck::UsbLines(std::vector<TLine>& lines) const
{
    const TKorvelComm* link = FSession.Link();
    if (!link) {
        lines.push_back(Line("usb", TMark::Fault, _("The link to the adapter is closed.")));
        return;
    }
    int found = 0;
    bool searched = false;
    // searched becomes true if any stack searched. A stack's listing error gets its own fault
    // line, and each device it saw gets one line from DeviceLine.
    for (const auto& [backend, report] : link->UsbReports()) {
        searched = searched || report.searched;
        if (!report.listError.empty())
            lines.push_back(Line("search", TMark::Fault,
                                 _("%1 could not list the USB devices (%2).")
                                     .arg(BackendName(backend),
                                          QString::fromStdString(report.listError)),
                                 _("Check that the USB system of this computer works.")));
        for (const TUsbDeviceSeen& device : report.devices) {
            ++found;
            lines.push_back(DeviceLine(device));
        }
    }
    // found counts devices across all stacks. Zero devices with an adapter still found means a
    // stack opened it without reporting its search.
    if (found == 0 && FSession.AdapterFound()) {
        // A stack that tells nothing of its search (WinUSB) opened it.
        lines.push_back(Line("search", TMark::Good,
                             _("Adapter opened through %1.").arg(BackendName(link->Backend()))));
        return;
    }
    if (found == 0)
        lines.push_back(Line("search", searched ? TMark::Fault : TMark::Warning,
                             searched ? _("No KORVEL-CONNECT adapter is plugged in.")
                                      : _("The adapter has not been looked for yet."),
                             searched ? _("Check the cable and the adapter; plug it straight "
                                          "into the computer, without a hub.")
                                      : QString()));
    else
        lines.insert(lines.end() - found,
                     Line("search", TMark::Good,
                          _("%1 adapter(s) with the KORVEL-CONNECT ids.").arg(found)));
}

// Nothing is added without a link or before an adapter is found.
void TConnectionCheck::AdapterLines(std::vector<TLine>& lines) const
{
    const TKorvelComm* link = FSession.Link();
    if (!link || !FSession.AdapterFound())
        return;
    const uint16_t version = FSession.AdapterVersion();
    // The firmware is refused when the link reports old firmware, or when a nonzero version is
    // below the minimum. A version of 0 is not judged by its number.
    if (link->GetLinkStatus() == lkOldFirmware || (version != 0 && version < kMinAdapterVersion)) {
        lines.push_back(Line("adapter", TMark::Fault,
                             _("Adapter firmware %1: older than 1.03, not accepted.")
                                 .arg(TFixedTexts::VersionText(version)),
                             _("Have the adapter's firmware updated by your supplier.")));
        return;
    }
    lines.push_back(Line("adapter", TMark::Good,
                         _("Adapter firmware %1: accepted; open through %2.")
                             .arg(TFixedTexts::VersionText(version), BackendName(link->Backend()))));
}

void TConnectionCheck::ControllerLines(std::vector<TLine>& lines) const
{
    if (!FSession.AdapterFound())
        return;
    const TControllerProtocol& protocol = FSession.Protocol();
    // The telemetry, frames and answers lines appear only once the controller is receiving and has
    // given a nonzero version.
    if (!FSession.Receiving() || FSession.ControllerVersion() == 0) {
        lines.push_back(Line("controller", TMark::Fault, _("No controller answers."),
                             _("Check the cable from the adapter to the controller and that the "
                               "controller has power (ignition on).")));
        return;
    }
    lines.push_back(Line("controller", TMark::Good,
                         _("Controller %1 answers.")
                             .arg(TFixedTexts::VersionText(FSession.ControllerVersion()))));
    // This line appears only after Sample has stored two samples at different times.
    const double rate = FramesPerSecond();
    if (rate >= 0) {
        // The controller sends a frame every 50 ms: 20 a second.
        const bool slow = rate < 15;
        // The threshold of 15 leaves slack under the expected 20: a rate of 14.9 warns, while 15.0
        // is good.
        lines.push_back(Line("telemetry", slow ? TMark::Warning : TMark::Good,
                             _("Telemetry: %1 frames a second.").arg(rate, 0, 'f', 1),
                             slow ? _("Fewer frames than the controller sends: check the cable "
                                      "and plug the adapter in without a hub.")
                                  : QString()));
    }
    const uint32_t cut = protocol.RxDecoder().DroppedFrames();
    // Example: 2 short frames, 1 stray answer and 0 cut frames give bad = 3, which marks the line
    // as a warning.
    const uint32_t bad = protocol.ShortFrames() + protocol.StrayAnswers() + cut;
    lines.push_back(Line("frames", bad > 0 ? TMark::Warning : TMark::Good,
                         _("Frames dropped or malformed: %1 (%2 too short, %3 cut short or too "
                           "long, %4 answers nobody waited for).")
                             .arg(bad)
                             .arg(protocol.ShortFrames())
                             .arg(cut)
                             .arg(protocol.StrayAnswers()),
                         bad > 0 ? _("A few are harmless; many mean a poor connection to the "
                                     "controller.")
                                 : QString()));
    // A negative time means that no answer of that kind has arrived yet.
    const auto ms = [](int64_t v) { return v < 0 ? _("none yet") : _("%1 ms").arg(v); };
    lines.push_back(Line("answers", TMark::Good,
                         _("Last answers: read %1, write %2.")
                             .arg(ms(FSession.LastReadAnswerMs()), ms(FSession.LastWriteAnswerMs()))));
}

// The order of the three steps is the order both Text and Json show.
std::vector<TLine> TConnectionCheck::Lines() const
{
    std::vector<TLine> lines;
    UsbLines(lines);
    AdapterLines(lines);
    ControllerLines(lines);
    return lines;
}

// Gives at most kEventLines lines from the two named categories.
QStringList TConnectionCheck::Events() const
{
    // The link's own lines and its USB stacks'.
    return TLogRing::Instance().Lines(QStringList { QStringLiteral("brevon.link"),
                                                    QStringLiteral("brevon.usb") },
                                      kEventLines);
}

// Uses std::max on the enum values, so the order of the enumerators decides the result; an empty
// list gives Good.
TConnectionCheck::TMark TConnectionCheck::Worst(const std::vector<TLine>& lines)
{
    TMark worst = TMark::Good;
    for (const TLine& line : lines)
        worst = std::max(worst, line.mark);
    return worst;
}

// These are the translated words for people. MarkKey gives fixed keys for JSON.
QString TConnectionCheck::MarkText(TMark mark)
{
    switch (mark) {
    case TMark::Good: return _("good");
    case TMark::Warning: return _("warning");
    case TMark::Fault: return _("fault");
    }
    return QString();
}

const char* TConnectionCheck::MarkKey(TMark mark)
{
    switch (mark) {
    case TMark::Good: return "good";
    case TMark::Warning: return "warning";
    case TMark::Fault: return "fault";
    }
    return "";
}

QString TConnectionCheck::Text(const std::vector<TLine>& lines, const QStringList& events)
{
    QString text;
    for (const TLine& line : lines) {
        text += QStringLiteral("[%1] %2\n").arg(MarkText(line.mark), line.text);
        if (!line.todo.isEmpty())
            text += QStringLiteral("    → %1\n").arg(line.todo);
    }
    if (!events.isEmpty()) {
        text += QLatin1Char('\n') + _("Last link events:") + QLatin1Char('\n');
        for (const QString& e : events)
            text += QStringLiteral("  ") + e + QLatin1Char('\n');
    }
    return text;
}

QJsonObject TConnectionCheck::Json(const std::vector<TLine>& lines, const QStringList& events)
{
    QJsonArray checks;
    for (const TLine& line : lines)
        checks.append(QJsonObject { { QStringLiteral("topic"), line.topic },
                                    { QStringLiteral("mark"), QLatin1String(MarkKey(line.mark)) },
                                    { QStringLiteral("text"), line.text },
                                    { QStringLiteral("todo"), line.todo } });
    return { { QStringLiteral("worst"), QLatin1String(MarkKey(Worst(lines))) },
             { QStringLiteral("checks"), checks },
             { QStringLiteral("events"), QJsonArray::fromStringList(events) } };
}
