/*
 * Runs the command-line tool. Run parses and checks the options, refusing any option given to a
 * command that does not own it and any bad time value, then dispatches to one method per command.
 * The session comes from the rig factory on first use through Session(), which also sets its reply
 * time-out. The commands that change the controller open the history with OpenHistory, start a
 * recorder with Record and then connect. Errors and warnings go to the error stream through Fail
 * and Warn, which return or keep exit codes. Normal output goes to FOut, and OutputWritten flushes
 * it and reports a failed write only once.
 */
#include "ctl/TCtlCommand.h"

#include "ctl/TCtlBundle.h"
#include "settings/TOpcionesAvanzadas.h"
#include "ctl/TCtlDoctor.h"
#include "ctl/TCtlHistory.h"
#include "ctl/TCtlSetOutput.h"
#include "datalog/TDatalogFormat.h"
#include "datalog/TDatalogRow.h"
#include "history/THistoryRecorder.h"
#include "history/THistoryStore.h"
#include "link/TKorvelComm.h"
#include "protocol/TControllerProtocol.h"
#include "protocol/TControllerRules.h"
#include "protocol/TCtrlSetCompare.h"
#include "protocol/TCtrlSetItem.h"
#include "protocol/TFixedTexts.h"
#include "protocol/TTelemetryMonitor.h"
#include "session/TControlSetFile.h"
#include "session/TPasswordField.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "settings/Gettext.h"

namespace {

// The longest the monitor lets the session run before it looks at the clock again; frames come
// in as events during the pause.
constexpr int kMonitorPassMs = 250;

// Matches the translator signature that item captions and values take.
QString Translate(const char* text)
{
    return TGettext::Translate(text);
}

// The label is trimmed before a space and the version are added; the disconnected text is appended
// to it directly.
QString AdapterPanel(const TControllerSession& session)
{
    const QString label = QString::fromLatin1(TFixedTexts::AdapterLabel).trimmed();
    return session.AdapterFound()
        ? label + QLatin1Char(' ') + TFixedTexts::VersionText(session.AdapterVersion())
        : label + QString::fromLatin1(TFixedTexts::DisconnectedText);
}

// A nonzero controller version is shown as such; otherwise the text says only whether the adapter
// was found.
QString ControllerPanel(const TControllerSession& session)
{
    const QString label = QString::fromLatin1(TFixedTexts::ControllerLabel);
    if (session.ControllerVersion() != 0)
        return label + QLatin1Char(' ') + TFixedTexts::VersionText(session.ControllerVersion());
    return label + QString::fromLatin1(session.AdapterFound() ? TFixedTexts::DetectedText
                                                               : TFixedTexts::NotDetectedText);
}

// A number of seconds given on the command line, as whole milliseconds within [1, max]: what
// would round to 0 ms is refused, not taken as "no wait at all".
bool ParseMs(const QString& text, double maxSeconds, int64_t& ms)
{
    // Examples: "2.5" gives 2500 ms; "0.0004" rounds to 0 and is refused; negative values, NaN and
    // infinity are refused too. ms is written before the final check, so a refused value can still
    // be left in it.
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds > maxSeconds)
        return false;
    ms = std::llround(seconds * 1000);
    return ms >= 1;
}

} // namespace

// FDefaultHistory is called later with the demo flag to choose the default history path.
TCtlCommand::TCtlCommand(TCtlRigFactory rigs, QTextStream& out, QTextStream& err)
    : FRigs(std::move(rigs)), FOut(out), FErr(err), FDefaultHistory(&THistoryStore::DefaultPath)
{
}

TCtlCommand::~TCtlCommand() = default;

int TCtlCommand::Run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        _("Sets up and checks an Orbel controller through the KORVEL-CONNECT adapter."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  _("Shows this help."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  _("Uses the simulated adapter and controller."));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     _("Waits at most SECONDS for the adapter, for each "
                                       "answer of the controller and, in monitor, between two "
                                       "frames (default 5)."),
                                     QStringLiteral("SECONDS"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  _("Machine-readable output for info, doctor, read, diff "
                                    "and history."));
    const QCommandLineOption verbose(QStringLiteral("verbose"), _("Logs the exchanges."));
    const QCommandLineOption output({ QStringLiteral("o"), QStringLiteral("output") },
                                    _("read, history export: writes the 48-byte control-set "
                                      "file FILE; bundle: the support bundle's .zip."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      _("load: the password to unlock a protected memory."),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption csv(QStringLiteral("csv"), _("monitor: writes a datalog."));
    const QCommandLineOption duration(QStringLiteral("duration"),
                                      _("monitor: stops after SECONDS."),
                                      QStringLiteral("SECONDS"));
    const QCommandLineOption history(QStringLiteral("history"),
                                     _("Keeps the controller's history in FILE instead of the "
                                       "user's data folder."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption vehicle(QStringLiteral("vehicle"),
                                     _("read, write, restore, history: the snapshots belong to "
                                       "the vehicle with plate PLATE."),
                                     QStringLiteral("PLATE"));
    parser.addOptions({ help, demo, timeout, json, verbose, output, password, csv, duration,
                        history, vehicle });
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("info | doctor | bundle -o FILE | read | write FILE | restore | load | "
                                                "monitor | diff FILE [FILE2] | history | "
                                                "history show|restore|export ID"));

    // Prints the problem and then the full help to the error stream, and gives the usage exit
    // code.
    const auto usage = [&](const QString& problem) {
        FErr << "brevonctl: " << problem << "\n\n" << parser.helpText();
        FErr.flush();
        return int(exUsage);
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    // Help is handled before a command is required, so it works on its own; the exit code depends
    // only on whether stdout took the text.
    if (parser.isSet(help)) {
        FOut << parser.helpText();
        return OutputWritten() ? exOk : exFailed;
    }
    FDemo = parser.isSet(demo);
    FJson = parser.isSet(json);
    FVerbose = parser.isSet(verbose);
    FCsv = parser.isSet(csv);

    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usage(_("No command given."));
    const QString command = args.takeFirst();

    const QStringList known = { QStringLiteral("info"), QStringLiteral("doctor"),
                                QStringLiteral("bundle"), QStringLiteral("read"),
                                QStringLiteral("write"), QStringLiteral("restore"),
                                QStringLiteral("load"), QStringLiteral("monitor"),
                                QStringLiteral("diff"), QStringLiteral("history") };
    if (!known.contains(command))
        return usage(_("Unknown command: %1").arg(command));
    // The history's own commands own options apart: `history export` takes -o, `history
    // show` --json.
    QString what = command;
    // For history with a following word, that word must be a known subcommand, and it becomes part
    // of what, for example "history show". Plain "history" stays as it is.
    if (command == QLatin1String("history") && !args.isEmpty()) {
        const QStringList ofHistory = { QStringLiteral("show"), QStringLiteral("restore"),
                                        QStringLiteral("export") };
        if (!ofHistory.contains(args.constFirst()))
            return usage(_("Unknown command: %1").arg(command + QLatin1Char(' ') + args.constFirst()));
        what += QLatin1Char(' ') + args.constFirst();
    }

    // Each option belongs to its commands: one given to another is a mistake, not a no-op.
    const struct {
        // Holds a reference to an option declared above, so the table does not copy any option.
        const QCommandLineOption& option;
        QStringList commands;
    } owners[] = {
        { output, { QStringLiteral("read"), QStringLiteral("history export"),
                    QStringLiteral("bundle") } },
        { password, { QStringLiteral("load") } },
        { csv, { QStringLiteral("monitor") } },
        { duration, { QStringLiteral("monitor") } },
        { json, { QStringLiteral("info"), QStringLiteral("doctor"), QStringLiteral("read"), QStringLiteral("diff"),
                  QStringLiteral("history"), QStringLiteral("history show") } },
        { vehicle, { QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("restore"),
                     QStringLiteral("history"), QStringLiteral("history restore"),
                     QStringLiteral("bundle") } },
    };
    // Each option that is set must list what among its commands. The error names the option's last
    // name, so "read --csv" is reported as "--csv" not applying to read, and -o is reported as
    // --output.
    for (const auto& owner : owners)
        if (parser.isSet(owner.option) && !owner.commands.contains(what))
            return usage(_("Option --%1 does not apply to %2.")
                             .arg(owner.option.names().constLast(), what));

    // The value is checked against the maximum before it is narrowed to int.
    if (parser.isSet(timeout)) {
        int64_t ms = 0;
        if (!ParseMs(parser.value(timeout), kMaxTimeoutS, ms))
            return usage(_("The time-out must be a number of seconds from 0.001 to %1.")
                             .arg(kMaxTimeoutS));
        FTimeoutMs = int(ms);
    }
    // Parses straight into FDurationMs; Monitor treats only a positive value as a limit.
    if (parser.isSet(duration) && !ParseMs(parser.value(duration), kMaxDurationS, FDurationMs))
        return usage(_("The duration must be a number of seconds from 0.001 to %1.")
                         .arg(kMaxDurationS));
    // An empty name is a mistake in a script (an unset variable), not a wish for no file.
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return usage(_("The output file name is empty."));
    // An unset option gives an empty string here, which Read and Bundle take to mean "no file".
    FOutput = parser.value(output);
    // -o names the control-set file that write, diff and the window read back: JSON under that
    // name would be a file they refuse, and the shell already puts the JSON in any file.
    if (parser.isSet(output) && FJson)
        return usage(_("Options --json and --output do not go together: --output writes the "
                       "48-byte control-set file; redirect the JSON output instead."));
    // The password must be convertible to single bytes; otherwise TPasswordField's reason is shown
    // as a usage error.
    if (parser.isSet(password)) {
        QString problem;
        const std::optional<QByteArray> bytes =
            TPasswordField::ToSingleBytes(parser.value(password), problem);
        if (!bytes)
            return usage(problem);
        FPassword = *bytes;
        FPasswordSet = true;
    }
    if (parser.isSet(history) && parser.value(history).isEmpty())
        return usage(_("The history file name is empty."));
    // Without --history, the default path depends on whether the demo rig is used.
    FHistoryPath = parser.isSet(history) ? parser.value(history) : FDefaultHistory(FDemo);
    FPlateSet = parser.isSet(vehicle);
    FPlate = parser.value(vehicle);

    const auto arity = [&](int min, int max) { return args.size() >= min && args.size() <= max; };
    // A history command takes no arguments or exactly two (subcommand and id); "history show" with
    // no id is refused here.
    if (command == QLatin1String("history")) {
        if (args.size() != 0 && args.size() != 2)
            return usage(_("Wrong number of arguments for %1.").arg(what));
        if (what == QLatin1String("history export") && !parser.isSet(output))
            return usage(_("history export needs the file to write: -o FILE."));
        return History(args);
    }
    // A known command with the wrong number of arguments falls through to the final usage error.
    if (command == QLatin1String("info") && arity(0, 0))
        return Info();
    // This check catches a missing -o; an empty -o was already refused above.
    if (command == QLatin1String("bundle") && arity(0, 0)) {
        if (FOutput.isEmpty())
            return usage(_("bundle needs the file to write: -o FILE."));
        return Bundle();
    }
    // The doctor's own exit code is kept unless the output could not be written.
    if (command == QLatin1String("doctor") && arity(0, 0))
    {
        const int code = TCtlDoctor::Run(Session(), FTimeoutMs, FJson, FOut);
        return OutputWritten() ? code : int(exFailed);
    }
    if (command == QLatin1String("read") && arity(0, 0))
        return Read();
    if (command == QLatin1String("write") && arity(1, 1))
        return Write(args.constFirst());
    if (command == QLatin1String("restore") && arity(0, 0))
        return Restore();
    if (command == QLatin1String("load") && arity(0, 0))
        return Load();
    if (command == QLatin1String("monitor") && arity(0, 0))
        return Monitor();
    if (command == QLatin1String("diff") && arity(1, 2))
        return Diff(args);
    return usage(_("Wrong number of arguments for %1.").arg(command));
}

// The rig is made only once, so the demo flag and time-out in force at the first call hold for the
// rest of the run.
TControllerSession& TCtlCommand::Session()
{
    if (!FRig) {
        FRig = FRigs(FDemo);
        // Every exchange waits as long as the user allows, not only the search for the
        // adapter: a controller on a slow line answers after the window's 1600 ms.
        FRig->Session().Protocol().SetReplyTimeoutMs(FTimeoutMs);
    }
    return FRig->Session();
}

// Returns the code, so callers can write "return Fail(...)".
int TCtlCommand::Fail(TExit code, const QString& message)
{
    FErr << "brevonctl: " << message << '\n';
    FErr.flush();
    return code;
}

// A warning leaves the exit code as it is.
void TCtlCommand::Warn(const QString& message)
{
    FErr << "brevonctl: " << _("warning: %1").arg(message) << '\n';
    FErr.flush();
}

// listing is true only for the history command, the one command that cannot run without a store;
// the others go on with a warning.
int TCtlCommand::OpenHistory(bool listing)
{
    FHistory = std::make_unique<THistoryStore>();
    const THistoryStore::TState state = FHistory->Open(FHistoryPath);
    // Nothing to list without a store; any other command runs on without one.
    if (listing && state == THistoryStore::TState::Off)
        return Fail(exFailed, FHistory->Notice());
    if (!FHistory->Notice().isEmpty())
        Warn(FHistory->Notice());
    if (!FPlateSet)
        return exOk;
    // A named plate with no store is only a warning, but a plate the open store does not know is a
    // usage error. Without a plate, FVehicleId is left untouched.
    if (state == THistoryStore::TState::Off) {
        Warn(_("The snapshots are not kept for vehicle %1: there is no history.").arg(FPlate));
        return exOk;
    }
    const std::optional<THistoryStore::TVehicle> found = FHistory->VehicleByPlate(FPlate);
    if (!found)
        return Fail(exUsage, _("No vehicle with plate \"%1\" in the history.").arg(FPlate));
    FVehicleId = found->id;
    return exOk;
}

// Does nothing unless the store is open. Each call replaces the previous recorder, and store
// failures come back as warnings, not failures.
void TCtlCommand::Record(bool knowBefore)
{
    if (!FHistory || FHistory->State() != THistoryStore::TState::Open)
        return;
    TControllerSession& session = Session();
    FRecorder = std::make_unique<THistoryRecorder>(*FHistory, session);
    FRecorder->SetCommandLine(true);
    FRecorder->SetVehicle(FVehicleId);
    QObject::connect(FRecorder.get(), &THistoryRecorder::StoreFailed,
                     [this](const QString& notice) { Warn(notice); });
    // Kept even when the change is then refused: it may be a set no one has seen before.
    if (knowBefore)
        session.ReadSet();
}

// The first failed write prints its reason and sets FOutputFailed; later calls return false
// without printing again. Monitor stops on that flag.
bool TCtlCommand::OutputWritten()
{
    FOut.flush();
    if (FOut.status() == QTextStream::Ok)
        return true;
    if (!FOutputFailed) {
        FOutputFailed = true;
        const QIODevice* device = FOut.device();
        Fail(exFailed, _("Cannot write the output: %1")
                           .arg(device ? device->errorString() : QString()));
    }
    return false;
}

// The message names the step that failed. For example, a time-out of 2500 ms is shown as "2.5 s".
int TCtlCommand::Connect()
{
    TControllerSession& session = Session();
    if (session.Connect(FTimeoutMs) == TControllerSession::TResult::Ok)
        return exOk;
    return Fail(exNoAnswer, session.AdapterFound()
                                ? _("No controller answered within %1 s.").arg(FTimeoutMs / 1000.0)
                                : _("No adapter found within %1 s.").arg(FTimeoutMs / 1000.0));
}

// Failed, and any value outside the enum, both give exFailed with the "not expected" message.
int TCtlCommand::ResultExit(TControllerSession::TResult result, const QString& what)
{
    switch (result) {
    case TControllerSession::TResult::Ok:
        return exOk;
    case TControllerSession::TResult::NoAnswer:
        return Fail(exNoAnswer, _("%1: the controller did not answer.").arg(what));
    case TControllerSession::TResult::Refused:
        return Fail(exRefused, _("%1: the controller refused.").arg(what));
    case TControllerSession::TResult::Failed:
        break;
    }
    return Fail(exFailed, _("%1: the controller's answer was not what was expected.").arg(what));
}

// A folder is refused before reading, so it gets its own message instead of a generic open error.
// Each failure prints its reason and returns false; callers then return exFailed.
bool TCtlCommand::ReadFile(const QString& path, CtrlSet& set)
{
    if (QFileInfo(path).isDir()) {
        Fail(exFailed, _("%1 is a folder, not a control-set file.").arg(path));
        return false;
    }
    QString error;
    switch (TControlSetFile::Read(path, set, error)) {
    case TControlSetFile::TStatus::Ok:
        return true;
    case TControlSetFile::TStatus::WrongSize:
        Fail(exFailed, _("%1 is not a control-set file: it does not hold exactly %2 bytes.")
                           .arg(path).arg(kCtrlSetSize));
        return false;
    case TControlSetFile::TStatus::Error:
        break;
    }
    Fail(exFailed, _("Cannot open file %1:\n%2").arg(path, error));
    return false;
}

// The panels are printed even when connecting failed, with Connect's code kept as the exit code,
// so info shows the state of the connection without an adapter or a controller.
int TCtlCommand::Info()
{
    TControllerSession& session = Session();
    const int connected = Connect();
    if (FJson) {
        const QJsonObject info {
            { QStringLiteral("adapter"), AdapterPanel(session) },
            { QStringLiteral("controller"), ControllerPanel(session) },
            { QStringLiteral("adapterFound"), session.AdapterFound() },
            { QStringLiteral("adapterVersion"), session.AdapterFound()
                  ? TFixedTexts::VersionText(session.AdapterVersion()) : QString() },
            { QStringLiteral("controllerVersion"), session.ControllerVersion() != 0
                  ? TFixedTexts::VersionText(session.ControllerVersion()) : QString() },
        };
        FOut << QJsonDocument(info).toJson(QJsonDocument::Indented);
    } else {
        FOut << AdapterPanel(session) << '\n' << ControllerPanel(session) << '\n';
    }
    return OutputWritten() ? connected : int(exFailed);
}

// The history opens first, so an unknown plate fails before the adapter is touched. Record(false)
// is used because the read below is itself the set that gets recorded.
int TCtlCommand::Read()
{
    if (const int opened = OpenHistory(false); opened != exOk)
        return opened;
    if (const int connected = Connect(); connected != exOk)
        return connected;
    TControllerSession& session = Session();
    Record(false);
    if (const int read = ResultExit(session.ReadSet(), _("read")); read != exOk)
        return read;
    const CtrlSet& set = session.ControlSet().Device();
    // With -o, the set goes only to the file and nothing is printed.
    if (!FOutput.isEmpty()) {
        QString error;
        if (!TControlSetFile::Write(FOutput, set, error))
            return Fail(exFailed, _("Cannot write file %1:\n%2").arg(FOutput, error));
        return exOk;
    }
    if (FJson)
        FOut << QJsonDocument(TCtlSetOutput::Json(set)).toJson(QJsonDocument::Indented);
    else
        TCtlSetOutput::Text(FOut, set);
    return OutputWritten() ? exOk : exFailed;
}

// The file is checked before the history and the adapter, so a bad file fails without any exchange
// with the controller.
int TCtlCommand::Write(const QString& path)
{
    CtrlSet set;
    if (!ReadFile(path, set))
        return exFailed;
    if (const int opened = OpenHistory(false); opened != exOk)
        return opened;
    return WriteSet(set);
}

// Shared by write and history restore. Items are listed only when the write failed with values
// that differ; every other result goes through ResultExit.
int TCtlCommand::WriteSet(const CtrlSet& set)
{
    if (const int connected = Connect(); connected != exOk)
        return connected;
    Record(true);
    std::vector<const TCtrlSetItem*> differing;
    const TControllerSession::TResult result = Session().WriteSet(set, &differing);
    if (result != TControllerSession::TResult::Failed || differing.empty())
        return ResultExit(result, _("write"));
    FErr << "brevonctl: " << _("The controller holds other values than were written:") << '\n';
    for (const TCtrlSetItem* item : differing)
        FErr << "  " << item->CaptionText(Translate) << '\n';
    FErr.flush();
    return exFailed;
}

// As with write, the set is read before the change so the recorder knows what was there.
int TCtlCommand::Restore()
{
    if (const int opened = OpenHistory(false); opened != exOk)
        return opened;
    if (const int connected = Connect(); connected != exOk)
        return connected;
    Record(true);
    return ResultExit(Session().Restore(), _("restore"));
}

int TCtlCommand::Load()
{
    if (const int opened = OpenHistory(false); opened != exOk)
        return opened;
    if (const int connected = Connect(); connected != exOk)
        return connected;
    Record(true);
    TControllerSession& session = Session();
    // The password is set only when one was given; otherwise the session keeps whatever it holds.
    if (FPasswordSet)
        session.Passwords().EnteredPassword = FPassword;
    // Nobody to ask on the command line: a refused password ends the load.
    return ResultExit(session.LoadMemory({}), _("load"));
}

// Monitor neither opens the history nor records anything.
int TCtlCommand::Monitor()
{
    if (const int connected = Connect(); connected != exOk)
        return connected;
    TControllerSession& session = Session();
    // The control position of each row, and the set the log names; the monitor runs without.
    const bool haveSet = session.ReadSet() == TControllerSession::TResult::Ok;
    // Decides, from the controller's version, how the rows compute their lambda field.
    const bool hasLambdaSim = TControllerRules::HasHighRegime(session.ControllerVersion());
    const int64_t start = session.NowMs();
    // The datalog starts with the magic line and the start comment, then the control set when it
    // was read, then the column header.
    if (FCsv) {
        FOut << TDatalogFormat::kMagic.data() << '\n'
             << TDatalogFormat::StartedComment(QDateTime::currentDateTimeUtc()).c_str();
        if (haveSet)
            FOut << TDatalogFormat::ControlSetComment({}, session.ControlSet().Device()).c_str();
        FOut << TDatalogFormat::kHeader.data() << '\n';
    }
    // A header that cannot be written ends the run before any frame is handled.
    if (!OutputWritten())
        return exFailed;
    // The frame gap is measured from the start until the first frame arrives.
    int64_t lastFrameMs = start;
    // The handler captures locals by reference, so it is disconnected before this method returns.
    const QMetaObject::Connection rows = QObject::connect(
        &session, &TControllerSession::TelemetryArrived,
        [&](const TTelemetry& record, int64_t timeMs) {
            if (FOutputFailed)
                return; // the frames of the last pass, after the first failed write
            lastFrameMs = timeMs;
            // Row times are counted from the start of the monitor, not from the session clock.
            const TDatalogRow row = TDatalogRow::FromTelemetry(
                record, timeMs - start, session.ControlSet().Device().AperturaPos, hasLambdaSim);
            if (FCsv) {
                // FormatRow fills the buffer and returns the length, which is used as the length
                // of the string.
                char line[TDatalogFormat::kMaxRowLength];
                FOut << QLatin1String(line, qsizetype(TDatalogFormat::FormatRow(row, line)));
            } else {
                char volts[16], millivolts[16];
                TTelemetryMonitor::FormatVolts(volts, sizeof volts, record.Tps);
                TTelemetryMonitor::FormatMillivolts(millivolts, sizeof millivolts, record.Lambda);
                FOut << row.timeMs << " ms  " << row.rpm << " rpm  TPS " << volts << " V  "
                     << _("lambda") << ' ' << millivolts << " mV  " << _("valve") << ' '
                     << row.valveActual << '/' << row.valveControl << "  "
                     << (row.gas ? _("gas") : _("gasoline")) << "  LED " << int(row.led) << '\n';
            }
            // This sets FOutputFailed on the first failed write, which stops the loop on its next
            // pass.
            OutputWritten();
        });
    // Without --duration there is no end, and only a frame gap or a failed write stops the
    // monitor.
    const int64_t end = FDurationMs > 0 ? start + FDurationMs
                                        : std::numeric_limits<int64_t>::max();
    int result = exOk;
    for (int64_t now = session.NowMs(); now < end; now = session.NowMs()) {
        if (FOutputFailed) {
            result = exFailed;
            break;
        }
        // A monitor that goes on printing nothing would hide a lost controller from a script.
        if (now - lastFrameMs > FTimeoutMs) {
            // The time-out is shown in seconds; for example 5000 ms is shown as "5".
            const QString seconds = QString::number(FTimeoutMs / 1000.0);
            result = Fail(exNoAnswer,
                          session.AdapterFound()
                              ? _("The controller sent no telemetry for more than %1 s.")
                                    .arg(seconds)
                              : _("The adapter is gone: no telemetry for more than %1 s.")
                                    .arg(seconds));
            break;
        }
        // Wakes at the earliest of the end, the first moment the gap exceeds the time-out (the +1
        // makes the > test true), or one pass. Example: time-out 5000, last frame at 1000 and now
        // 5900 give min(end, 6001, 6150) = 6001, so the pause lasts 101 ms. A frame arriving
        // during the pause moves lastFrameMs forward for the next pass.
        const int64_t next = std::min({ end, lastFrameMs + FTimeoutMs + 1, now + kMonitorPassMs });
        session.Pause(int(next - now));
    }
    QObject::disconnect(rows);
    // A failed write takes precedence over any other result.
    return FOutputFailed ? int(exFailed) : result;
}

// With one file, b is the set read from the controller; diff never records to the history.
int TCtlCommand::Diff(const QStringList& files)
{
    CtrlSet a;
    if (!ReadFile(files.constFirst(), a))
        return exFailed;
    CtrlSet b;
    QString nameB;
    if (files.size() == 2) {
        if (!ReadFile(files.constLast(), b))
            return exFailed;
        nameB = files.constLast();
    } else {
        if (const int connected = Connect(); connected != exOk)
            return connected;
        if (const int read = ResultExit(Session().ReadSet(), _("read")); read != exOk)
            return read;
        b = Session().ControlSet().Device();
        nameB = _("controller");
    }
    const TCtrlSetCompare compare(a, b);
    // The JSON lists only the differing items, each with both the raw values and the text values,
    // and it is printed even when nothing differs.
    if (FJson) {
        QJsonArray rows;
        for (const TCtrlSetCompare::TRow& row : compare.Rows()) {
            if (!row.Differs())
                continue;
            rows.append(QJsonObject {
                { QStringLiteral("name"), QString::fromLatin1(row.item->name) },
                { QStringLiteral("caption"), row.item->CaptionText(Translate) },
                { QStringLiteral("a"), row.item->ValueText(row.a, Translate) },
                { QStringLiteral("b"), row.item->ValueText(row.b, Translate) },
                { QStringLiteral("rawA"), row.a },
                { QStringLiteral("rawB"), row.b },
                { QStringLiteral("difference"),
                  TCtrlSetCompare::DifferenceText(*row.item, row.a, row.b) },
            });
        }
        const QJsonObject diff {
            { QStringLiteral("a"), files.constFirst() },
            { QStringLiteral("b"), nameB },
            { QStringLiteral("differences"), rows },
        };
        FOut << QJsonDocument(diff).toJson(QJsonDocument::Indented);
    } else if (compare.Differences() > 0) {
        FOut << compare.Text(files.constFirst(), nameB, true, Translate);
    }
    // Example: two sets differing in 3 items print their rows, then report "3 items differ." and
    // exit with exFailed.
    if (!OutputWritten())
        return exFailed;
    // As diff does: a script tells equal sets by the exit code.
    if (compare.Differences() == 0)
        return exOk;
    return Fail(exFailed, _("%1 items differ.").arg(compare.Differences()));
}

// The history opens first, so an unknown plate fails before the adapter is touched.
int TCtlCommand::Bundle()
{
    if (const int opened = OpenHistory(false); opened != exOk)
        return opened;
    // The options the window keeps, read as the window reads them.
    const auto options = FSettingsFile.isEmpty() ? std::make_unique<TOpcionesAvanzadas>()
                                                 : std::make_unique<TOpcionesAvanzadas>(FSettingsFile);
    QString error;
    // The bundle's error is printed as it is, with exFailed.
    if (TCtlBundle::Run(Session(), FTimeoutMs, *options, FHistory.get(), FVehicleId, FOutput,
                        error)
        != exOk)
        return Fail(exFailed, error);
    return exOk;
}

// Opened with listing, so a missing store ends every history command.
int TCtlCommand::History(const QStringList& args)
{
    if (const int opened = OpenHistory(true); opened != exOk)
        return opened;
    TCtlHistory history(*FHistory, FOut);
    // Without arguments, the snapshots are listed with the vehicle filter taken from --vehicle.
    if (args.isEmpty()) {
        THistoryStore::TFilter filter;
        filter.vehicleId = FVehicleId;
        history.List(filter, FJson);
        return OutputWritten() ? exOk : exFailed;
    }
    const QString& command = args.constFirst();
    // The id is checked before the store is searched: text that is not a number is a usage error,
    // while a number that is not found is a failure.
    const std::optional<int64_t> id = TCtlHistory::ParseId(args.constLast());
    if (!id)
        return Fail(exUsage, _("%1 is not the number of a snapshot.").arg(args.constLast()));
    const std::optional<THistoryStore::TSnapshot> snapshot = FHistory->Snapshot(*id);
    if (!snapshot)
        return Fail(exFailed, _("No snapshot %1 in the history.").arg(*id));
    if (command == QLatin1String("show")) {
        history.Show(*snapshot, FJson);
        return OutputWritten() ? exOk : exFailed;
    }
    // Export and restore both need a control set that can be taken from the snapshot.
    const std::optional<CtrlSet> set = TCtlHistory::Set(*snapshot);
    if (!set)
        return Fail(exFailed, _("Snapshot %1 does not hold a control set.").arg(*id));
    if (command == QLatin1String("export")) {
        QString error;
        if (!TControlSetFile::Write(FOutput, *set, error))
            return Fail(exFailed, _("Cannot write file %1:\n%2").arg(FOutput, error));
        // The save is kept as any other: the file's name, the set, its vehicle.
        THistoryStore::TSnapshot saved;
        // The new snapshot keeps the exported bytes and the absolute file path. It belongs to the
        // named vehicle, or else to the vehicle of the snapshot it came from.
        saved.bytes = snapshot->bytes;
        saved.cause = QStringLiteral("file saved");
        saved.file = QFileInfo(FOutput).absoluteFilePath();
        saved.vehicleId = FPlateSet ? FVehicleId : snapshot->vehicleId;
        FHistory->Add(saved);
        return exOk;
    }
    // restore: the snapshots of the write belong to the restored set's vehicle unless another
    // is named.
    if (!FPlateSet)
        FVehicleId = snapshot->vehicleId;
    // Writes through the same path as write, so it connects, records the set held before the
    // change, and lists any values that differ.
    return WriteSet(*set);
}
