#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

struct TProcessRun {
    int code = -1;
    QByteArray out;
};

// With `dataHome`, the program keeps its data (the history) there, not in the user's folder.
TProcessRun RunProgram(const QString& program, const QStringList& args,
                       const QString& dataHome = {})
{
    QProcess process;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        process.setProcessEnvironment(env);
    }
    process.start(program, args);
    TProcessRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    return run;
}

} // namespace

// The program the user runs links the core, Qt Core and Qt SQL (the history), and neither Qt
// Widgets nor Qt Gui.
TEST(CtlProgram, LinksNoWidgetsNorGui)
{
    const TProcessRun run = RunProgram(QStringLiteral("readelf"),
                                       { QStringLiteral("-d"), QStringLiteral(BREVONCTL_PATH) });
    ASSERT_EQ(run.code, 0);
    const QString dynamic = QString::fromUtf8(run.out);
    EXPECT_TRUE(dynamic.contains(QStringLiteral("libQt6Core.so"))) << dynamic.toStdString();
    const QRegularExpression qtLibs(QStringLiteral(R"(\[(libQt6\w+)\.so)"));
    for (const QRegularExpressionMatch& m : qtLibs.globalMatch(dynamic))
        EXPECT_TRUE(m.captured(1) == QLatin1String("libQt6Core")
                    || m.captured(1) == QLatin1String("libQt6Sql"))
            << "links " << m.captured(1).toStdString();
}

// The real program on the simulated rig, moved by real time: its first answer within a second.
TEST(CtlProgram, DemoInfoAndRead)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    TProcessRun run = RunProgram(QStringLiteral(BREVONCTL_PATH),
                                 { QStringLiteral("--demo"), QStringLiteral("info") }, data.path());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, QByteArray("KorvelConnect V-1.71\nOrbel V-1.04\n"));

    run = RunProgram(QStringLiteral(BREVONCTL_PATH),
                     { QStringLiteral("--demo"), QStringLiteral("--json"), QStringLiteral("read") },
                     data.path());
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains("\"bytes\"")) << run.out.toStdString();
}

namespace {

// What the real program does with output that fails, run by sh with $B the program and $D a
// folder of the test. A small full disk is a tmpfs mounted in a user and mount namespace. The
// monitors run under `timeout`, so that one that never ends fails its row (124) and is gone.
struct TOutputRow {
    const char* name;
    const char* script;
    bool needsTmpfs;
    int code;
    int error;              // errno whose text standard error names; 0: none
    int fileSize = -1;      // when set: the size of $D/size's number, what reached the disk
};

void PrintTo(const TOutputRow& row, std::ostream* os)
{
    *os << row.name;
}

// The tmpfs of 64 KiB, mounted on $D/disk; what follows runs in the namespace.
#define BREVON_TMPFS "mkdir -p \"$D/disk\" && unshare -rm sh -c '" \
    "mount -t tmpfs -o size=64k tmpfs \"$D/disk\" || exit 99; "

const TOutputRow kOutputRows[] = {
    { "json_read_into_dev_full", "\"$B\" --demo --json read > /dev/full", false, 1, ENOSPC },
    { "help_into_dev_full", "\"$B\" --help > /dev/full", false, 1, ENOSPC },
    // The disk is full before the monitor starts: today exit 0 and an empty file.
    { "csv_monitor_onto_a_full_disk",
      BREVON_TMPFS "head -c 65536 /dev/zero > \"$D/disk/fill\"; "
                   "timeout 30 \"$B\" --demo monitor --csv --duration 2 > \"$D/disk/drive.csv\"; c=$?; "
                   "wc -c < \"$D/disk/drive.csv\" > \"$D/size\"; exit $c'",
      true, 1, ENOSPC, 0 },
    // Room for the header and a few rows, then the disk is full: without --duration the
    // monitor ends there, the disk filled to its last byte.
    { "csv_monitor_that_fills_the_disk",
      BREVON_TMPFS "head -c 64936 /dev/zero > \"$D/disk/drive.csv\"; "
                   "timeout 30 \"$B\" --demo monitor --csv >> \"$D/disk/drive.csv\"; c=$?; "
                   "wc -c < \"$D/disk/drive.csv\" > \"$D/size\"; exit $c'",
      true, 1, ENOSPC, 65536 },
    // The reader has gone and SIGPIPE is ignored, as under a service manager: today the
    // monitor never ends.
    { "monitor_into_a_closed_pipe_sigpipe_ignored",
      "trap '' PIPE; { timeout 30 \"$B\" --demo monitor; echo $? > \"$D/code\"; } | true; "
      "exit $(cat \"$D/code\")",
      false, 1, EPIPE },
    // With SIGPIPE as it comes, `brevonctl monitor | head` ends quietly by the signal.
    { "monitor_into_a_closed_pipe",
      "{ timeout 30 \"$B\" --demo monitor; echo $? > \"$D/code\"; } | true; exit $(cat \"$D/code\")",
      false, 128 + 13, 0 },
};

#undef BREVON_TMPFS

class CtlProgramOutput : public ::testing::TestWithParam<TOutputRow> {};

TEST_P(CtlProgramOutput, Row)
{
    const TOutputRow& row = GetParam();
    if (row.needsTmpfs
        && RunProgram(QStringLiteral("unshare"), { QStringLiteral("-rm"), QStringLiteral("true") })
               .code != 0)
        GTEST_SKIP() << "no user and mount namespaces here for a small full disk";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("B"), QStringLiteral(BREVONCTL_PATH));
    env.insert(QStringLiteral("D"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("sh"), { QStringLiteral("-c"), QString::fromUtf8(row.script) });
    ASSERT_TRUE(process.waitForFinished(60000)) << "never ended";
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), row.code) << err.toStdString();
    if (row.error != 0) {
        EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(row.error))))
            << err.toStdString();
        EXPECT_EQ(err.count(QStringLiteral("brevonctl: ")), 1) << err.toStdString();
    } else {
        EXPECT_FALSE(err.contains(QStringLiteral("brevonctl: "))) << err.toStdString();
    }
    if (row.fileSize >= 0) {
        QFile size(dir.filePath(QStringLiteral("size")));
        ASSERT_TRUE(size.open(QIODevice::ReadOnly));
        EXPECT_EQ(size.readAll().trimmed().toInt(), row.fileSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CtlProgramOutput, ::testing::ValuesIn(kOutputRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
