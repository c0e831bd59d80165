/*
 * Runs brevonctl through CtlFixture::Run against the simulated adapter and controller, then checks
 * the exit code, the text on standard output and error, and the set the controller holds
 * afterwards. The exit codes checked are 0 for success, 1 for a file problem or a diff that finds
 * differences, 2 for a usage error, 3 when nothing answers within the time-out and 4 when the
 * controller refuses. Every Run builds a fresh rig, but the fixture's controller lives for the
 * whole test. A row that changes the controller therefore affects every later row and Run in the
 * same test.
 */
#include "CtlFixture.h"

#include "datalog/TDatalogFormat.h"
#include "datalog/TDatalogRow.h"
#include "protocol/TCommandCodes.h"
#include "protocol/TCtrlSetItem.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QFileInfo>

namespace {

// Skipping empty parts means a trailing newline adds no line. A blank line in the middle is
// dropped too, so counts are of non-empty lines only.
QStringList Lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Every command on the simulated adapter and controller: its exit code, what it prints and what
// the controller holds afterwards.
TEST_F(CtlFixture, CommandTable)
{
    // Both set files are written once into the temporary folder and shared by every row below.
    const QString tuned = WriteSetFile(QStringLiteral("tuned.mem"), Tuned());
    const QString same = WriteSetFile(QStringLiteral("default.mem"), Default());
    struct TRow {
        const char* name;
        CtrlSet start; // what the controller holds before the command
        QStringList args;
        int code;
        QStringList outContains;
        CtrlSet held; // and after it
    };
    // diff follows the usual diff convention: exit 1 when the sets differ and 0 when they match.
    // The "write what it holds" row checks that writing an identical set still succeeds.
    const TRow rows[] = {
        { "info", Default(), { "info" }, 0, { "KorvelConnect V-1.71\nOrbel V-1.04\n" },
          Default() },
        { "info json", Default(), { "--json", "info" }, 0,
          { "\"adapterVersion\": \"V-1.71\"", "\"controllerVersion\": \"V-1.04\"" },
          Default() },
        { "read", Tuned(), { "read" }, 0, { "\t321\n" }, Tuned() },
        { "read json", Tuned(), { "read", "--json" }, 0,
          { "\"name\": \"SET_AperturaPos\"", "\"raw\": 321" }, Tuned() },
        { "write", Default(), { "write", tuned }, 0, {}, Tuned() },
        { "write what it holds", Tuned(), { "write", tuned }, 0, {}, Tuned() },
        { "diff two files", Default(), { "diff", same, tuned }, 1, { "\t321" }, Default() },
        { "diff equal files", Default(), { "diff", tuned, tuned }, 0, {}, Default() },
        { "diff file and controller, equal", Default(), { "diff", same }, 0, {}, Default() },
        { "diff json", Default(), { "--json", "diff", tuned }, 1, { "\"rawA\": 321" },
          Default() },
        { "load unprotected", Default(), { "load" }, 0, {}, Default() },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The controller outlives each Run, so every row sets its own start. Without this, the
        // write row would leave Tuned in place for the rows after it.
        controller->SetControlSet(row.start.ToBytes());
        const TCtlRun run = Run(row.args);
        EXPECT_EQ(run.code, row.code) << run.err.toStdString();
        for (const QString& text : row.outContains)
            EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " not in\n"
                                                << run.out.toStdString();
        // Held decodes the controller's current bytes, so this compares whole sets, not single
        // settings.
        EXPECT_EQ(Held(), row.held);
    }
}

// The support bundle: every part an unzip finds, with the controller's set read for it; without
// a file to write, or one that cannot be written, nothing is left.
TEST_F(CtlFixture, BundleHoldsItsPartsAndTheControllersSet)
{
    // The bundle is inspected with the external unzip tool, so the test is skipped when none is on
    // the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "no unzip to open the bundle with";
    const QString zip = Path(QStringLiteral("support.zip"));
    TCtlRun run = Run({ "bundle", "-o", zip });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QProcess list;
    // -Z1 prints the archive's member names, one per line.
    list.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), zip });
    ASSERT_TRUE(list.waitForFinished());
    const QString members = QString::fromLocal8Bit(list.readAllStandardOutput());
    for (const char* member : { "summary.txt", "log.txt", "controller.mem", "working.mem" })
        EXPECT_TRUE(members.contains(QLatin1String(member))) << member << "\n" << members.toStdString();
    QProcess held;
    // -p sends one member's bytes to standard output, so the bundled controller.mem can be
    // compared byte for byte with what the controller holds.
    held.start(QStringLiteral("unzip"), { QStringLiteral("-p"), zip, QStringLiteral("controller.mem") });
    ASSERT_TRUE(held.waitForFinished());
    const CtrlSet::TBytes bytes = controller->ControlSet();
    EXPECT_EQ(held.readAllStandardOutput(),
              QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));

    // bundle without -o is a usage error, exit 2, and the message names the missing option.
    run = Run({ "bundle" });
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("-o FILE"))) << run.err.toStdString();
    // The parent folders do not exist, so the write fails with exit 1 and no partial zip may
    // remain.
    run = Run({ "bundle", "-o", Path(QStringLiteral("missing/folder/s.zip")) });
    EXPECT_EQ(run.code, 1);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing/folder/s.zip"))));
}

TEST_F(CtlFixture, ReadListsEveryItemAndWritesTheFile)
{
    TCtlRun run = Run({ "read" });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // read prints one line per item in TCtrlSetItem::All.
    EXPECT_EQ(Lines(run.out).size(), qsizetype(TCtrlSetItem::All().size()));

    const QString file = Path(QStringLiteral("out.mem"));
    // With -o the raw set also goes to a file, which must equal the controller's bytes exactly.
    run = Run({ "read", "-o", file });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const CtrlSet::TBytes held = controller->ControlSet();
    EXPECT_EQ(written.readAll(),
              QByteArray(reinterpret_cast<const char*>(held.data()), int(held.size())));
}

TEST_F(CtlFixture, RestoreBringsBackTheSetBeforeTheWrite)
{
    // The history lives in the temporary folder (see Run), so the set from before this write is
    // the only one restore can find there.
    ASSERT_EQ(Run({ "write", WriteSetFile(QStringLiteral("t.mem"), Tuned()) }).code, 0);
    ASSERT_EQ(Held(), Tuned());
    const TCtlRun run = Run({ "restore" });
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(Held(), Default());
}

// A restore the controller refuses or leaves unanswered is a failure, with its exit code.
TEST_F(CtlFixture, RestoreRefusedOrUnansweredFails)
{
    const struct {
        const char* name;
        TSimController::TCommandFault fault;
        int code;
        const char* says;
    } rows[] = {
        { "refused", TSimController::cmfNak, 4, "restore: the controller refused." },
        { "unanswered", TSimController::cmfDropAnswer, 3,
          "restore: the controller did not answer." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The fault applies to the restore command only. The second row replaces the first row's
        // fault for the same command.
        controller->SetCommandFault(cmdRestore, row.fault);
        // Reads are counted relative to this point, because reads from earlier rows stay in the
        // controller's tally.
        const int reads = controller->CommandsReceived(cmdReadSet);
        // A 0.5 s time-out keeps the unanswered case short in simulated time.
        const TCtlRun run = Run({ "--timeout", "0.5", "restore" });
        EXPECT_EQ(run.code, row.code);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.says))) << run.err.toStdString();
        // One read before, the set the history keeps as the one before the restore; none after.
        EXPECT_EQ(controller->CommandsReceived(cmdReadSet), reads + 1);
    }
}

// About 40 rows for 2 s of the controller's 50 ms telemetry, in the datalog format.
TEST_F(CtlFixture, MonitorCsvWritesTheDatalog)
{
    // 2 s of 50 ms frames is 40 rows; the range 38 to 42 allows for frames at either edge of the
    // window.
    const TCtlRun run = Run({ "monitor", "--csv", "--duration", "2" });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    // Four header lines: the magic, the start line, the control set line and the column header.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QString::fromLatin1(TDatalogFormat::kMagic.data()));
    EXPECT_TRUE(lines[1].startsWith("# started "));
    EXPECT_TRUE(lines[2].startsWith("# control set file= sha256="));
    EXPECT_EQ(lines[3], QString::fromLatin1(TDatalogFormat::kHeader.data()));
    const qsizetype rows = lines.size() - 4;
    EXPECT_GE(rows, 38);
    EXPECT_LE(rows, 42);
    int64_t last = -1;
    for (qsizetype i = 4; i < lines.size(); ++i) {
        TDatalogRow row;
        const std::string line = lines[i].toStdString();
        ASSERT_EQ(TDatalogFormat::ParseRow(line, row), TDatalogFormat::erNone) << line;
        // Times must never go backwards and must stay inside the 2000 ms run.
        EXPECT_GE(row.timeMs, last);
        EXPECT_LE(row.timeMs, 2000);
        // The controller holds the default set here, so the logged valve control is its
        // AperturaPos.
        EXPECT_EQ(row.valveControl, Default().AperturaPos);
        EXPECT_TRUE(row.lambdaSim.has_value()); // firmware 1.04 reports the emulated signal
        last = row.timeMs;
    }
}

TEST_F(CtlFixture, MonitorPrintsOneLineAFrame)
{
    const TCtlRun run = Run({ "monitor", "--duration", "1" });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    // 1 s of 50 ms frames is about 20 lines; at least 18 are required.
    EXPECT_GE(lines.size(), 18);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(" rpm ") && line.contains(" mV ")) << line.toStdString();
}

// A protected memory: Load Memory needs the password; a wrong or missing one is a refusal. A
// password the controller cannot hold is a usage error, and no unlock is sent with it.
TEST_F(CtlFixture, ProtectedMemoryAndPasswords)
{
    const struct {
        const char* name;
        const char* held; // the controller's password, Windows-1252 bytes
        QStringList args;
        int code;
        const char* errContains;
    } rows[] = {
        { "no password", "secret", { "load" }, 4, "refused" },
        { "wrong password", "secret", { "load", "--password", "wrong" }, 4, "refused" },
        { "right password", "secret", { "load", "--password", "secret" }, 0, "" },
        { "Western password", "contrase\xF1" "a", { "load", "--password", "contraseña" }, 0,
          "" },
        { "Cyrillic password", "??????", { "load", "--password", "пароль" }, 2, "U+043F" },
        { "eleven characters", "abcdefghij", { "load", "--password", "abcdefghijk" }, 2,
          "at most 10" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        controller->SetPassword(row.held);
        // Unlocks are counted before the run so that the usage-error rows can prove none was sent.
        const int unlocks = controller->CommandsReceived(cmdUnlock);
        const TCtlRun run = Run(row.args);
        EXPECT_EQ(run.code, row.code) << run.err.toStdString();
        // An empty errContains always matches, so the success rows do not constrain standard
        // error.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.errContains)))
            << run.err.toStdString();
        if (row.code == 2) {
            EXPECT_EQ(controller->CommandsReceived(cmdUnlock), unlocks);
        }
    }
}

TEST_F(CtlFixture, RefusedWriteIsExitFourAndChangesNothing)
{
    // The controller NAKs the write, so it keeps the default set it started with.
    controller->SetCommandFault(cmdWriteSet, TSimController::cmfNak);
    const TCtlRun run = Run({ "write", WriteSetFile(QStringLiteral("t.mem"), Tuned()) });
    EXPECT_EQ(run.code, 4);
    EXPECT_EQ(Held(), Default());
}

// No adapter, or an adapter whose controller is silent: exit 3 once the time-out has passed
// on the rig's clock.
TEST_F(CtlFixture, NothingAnswersWithinTheTimeout)
{
    // plugged is false, so the rig has no adapter. The 2000 to 2200 ms window shows the run ends
    // within 200 ms of the time-out on the stepped clock.
    TCtlRun run = Run({ "--timeout", "2", "info" }, false);
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains("No adapter")) << run.err.toStdString();
    // info still prints a disconnected line on standard output before failing.
    EXPECT_TRUE(run.out.contains("KorvelConnect Desconectado")) << run.out.toStdString();
    EXPECT_GE(run.simulatedMs, 2000);
    EXPECT_LT(run.simulatedMs, 2000 + 200);

    run = Run({ "read" }, false);
    EXPECT_EQ(run.code, 3);
    // With no --timeout, the wait lasts the default 5000 ms.
    EXPECT_GE(run.simulatedMs, 5000); // the default time-out

    // The adapter is present but the controller stays silent, which gives a different message from
    // the missing adapter above.
    controller->SetFault(TSimController::fmSilent);
    run = Run({ "--timeout", "3", "read" });
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains("No controller")) << run.err.toStdString();
}

// Bad input: a clear message and the right exit code, before any controller is touched.
TEST_F(CtlFixture, BadInputTable)
{
    // 47 and 49 bytes sit on either side of the 48 bytes a set file must have.
    const QString shortFile = WriteFile(QStringLiteral("short.mem"), QByteArray(47, '\0'));
    const QString longFile = WriteFile(QStringLiteral("long.mem"), QByteArray(49, '\0'));
    const QString missing = Path(QStringLiteral("missing.mem"));
    // A folder named like a set file checks that write rejects a folder given as its file.
    QDir(dir.path()).mkdir(QStringLiteral("folder.mem"));
    const QString folder = Path(QStringLiteral("folder.mem"));
    const QString unwritable = Path(QStringLiteral("no/such/folder/out.mem"));
    const struct {
        const char* name;
        QStringList args;
        int code;
        const char* errContains;
    } rows[] = {
        { "file of 47 bytes", { "write", shortFile }, 1, "exactly 48 bytes" },
        { "file of 49 bytes", { "diff", longFile, shortFile }, 1, "exactly 48 bytes" },
        { "missing file", { "write", missing }, 1, "Cannot open" },
        { "folder as file", { "write", folder }, 1, "folder" },
        { "unknown command", { "erase" }, 2, "Unknown command" },
        { "no command", {}, 2, "No command" },
        { "unknown option", { "--force", "info" }, 2, "force" },
        { "option of another command", { "info", "--csv" }, 2, "--csv" },
        { "too many arguments", { "write", shortFile, longFile }, 2, "Wrong number" },
        { "negative timeout", { "--timeout", "-1", "info" }, 2, "time-out" },
        { "zero timeout", { "--timeout", "0", "info" }, 2, "time-out" },
        { "absurd timeout", { "--timeout", "1e9", "info" }, 2, "time-out" },
        { "timeout not a number", { "--timeout", "soon", "info" }, 2, "time-out" },
        { "infinite timeout", { "--timeout", "inf", "info" }, 2, "time-out" },
        { "negative duration", { "monitor", "--duration", "-2" }, 2, "duration" },
        { "unwritable output", { "read", "-o", unwritable }, 1, "Cannot write" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TCtlRun run = Run(row.args);
        EXPECT_EQ(run.code, row.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.errContains)))
            << run.err.toStdString();
        // No row sets a start, so the controller must still hold the default after every bad
        // input.
        EXPECT_EQ(Held(), Default());
    }
    EXPECT_FALSE(QFileInfo::exists(unwritable));
    // QDir::Files lists only regular files at the top level, so short.mem and long.mem should be
    // the only two. The folder and subfolders are not counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2)
        << "a half-written file was left behind";
}
