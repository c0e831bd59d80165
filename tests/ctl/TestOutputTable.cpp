// What brevonctl does with its options and its output: a value that means nothing is a usage
// error before the adapter is touched, and output that cannot be written ends the run with
// exit 1 and the system's reason, at the first failed write.
#include "CtlFixture.h"

#include "protocol/TCommandCodes.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

enum class TOutput {
    Text,       // a string, which never fails
    DiskFull,   // /dev/full: every write fails with ENOSPC
    ClosedPipe, // a pipe whose reader has gone, SIGPIPE ignored as a service runs it
};

struct TOutputRow {
    const char* name;
    QStringList args; // "{dir}", "{default}" and "{tuned}" stand for paths of the test
    TOutput output;
    int code;
    const char* errContains;
    int maxSimulatedMs = 0; // when set: the run ends within this on the rig's clock
};

void PrintTo(const TOutputRow& row, std::ostream* os)
{
    *os << row.name;
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const TOutputRow kRows[] = {
#ifndef _WIN32 // /dev/full and pipes whose reader has gone are Unix's
    // Every command's output into a full disk.
    { "help_full", { "--help" }, TOutput::DiskFull, 1, "No space left on device" },
    { "info_full", { "info" }, TOutput::DiskFull, 1, "No space left on device" },
    { "info_json_full", { "--json", "info" }, TOutput::DiskFull, 1, "No space left on device" },
    { "read_full", { "read" }, TOutput::DiskFull, 1, "No space left on device" },
    { "read_json_full", { "--json", "read" }, TOutput::DiskFull, 1, "No space left on device" },
    { "diff_full", { "diff", "{default}", "{tuned}" }, TOutput::DiskFull, 1,
      "No space left on device" },
    { "diff_json_full", { "--json", "diff", "{default}", "{tuned}" }, TOutput::DiskFull, 1,
      "No space left on device" },
    { "monitor_full", { "monitor", "--duration", "600" }, TOutput::DiskFull, 1,
      "No space left on device", 2000 },
    { "monitor_csv_full", { "monitor", "--csv", "--duration", "2" }, TOutput::DiskFull, 1,
      "No space left on device", 1000 },
    // A closed pipe: the reader of `brevonctl monitor | head` has gone.
    { "json_read_closed_pipe", { "--json", "read" }, TOutput::ClosedPipe, 1, "Broken pipe" },
    { "monitor_closed_pipe", { "monitor" }, TOutput::ClosedPipe, 1, "Broken pipe", 2000 },
    { "monitor_csv_closed_pipe", { "monitor", "--csv", "--duration", "600" },
      TOutput::ClosedPipe, 1, "Broken pipe", 1000 },
#endif
    // Options whose value means nothing.
    { "output_empty", { "read", "-o", "" }, TOutput::Text, 2, "output file name is empty" },
    { "output_empty_long", { "read", "--output=" }, TOutput::Text, 2,
      "output file name is empty" },
    { "json_with_output", { "read", "--json", "-o", "{dir}/set.mem" }, TOutput::Text, 2,
      "--json and --output" },
    { "timeout_rounds_to_0ms", { "--timeout", "0.0004", "info" }, TOutput::Text, 2,
      "from 0.001" },
    { "timeout_negative_tiny", { "--timeout", "-0.0001", "info" }, TOutput::Text, 2,
      "from 0.001" },
    // 1 ms is a time-out: too short to find the adapter, but not a usage error.
    { "timeout_1ms", { "--timeout", "0.001", "info" }, TOutput::Text, 3,
      "within 0.001 s" },
    { "duration_rounds_to_0ms", { "monitor", "--duration", "0.0004" }, TOutput::Text, 2,
      "from 0.001" },
    { "duration_1ms", { "monitor", "--duration", "0.001" }, TOutput::Text, 0, "" },
    // Passwords the controller cannot hold.
    { "password_11_chars", { "load", "--password", "abcdefghijk" }, TOutput::Text, 2,
      "at most 10 characters; this one has 11" },
    { "password_cyrillic", { "load", "--password", "пароль" }, TOutput::Text, 2, "U+043F" },
    { "password_astral", { "load", "--password", "clave\U0001F511" }, TOutput::Text, 2,
      "U+1F511" },
    { "password_c1_control", { "load", "--password", "a\u0080" }, TOutput::Text, 2, "U+0080" },
    { "password_10_western", { "load", "--password", "contraseña" }, TOutput::Text, 0, "" },
    { "password_euro", { "load", "--password", "€uro" }, TOutput::Text, 0, "" },
    { "password_empty", { "load", "--password", "" }, TOutput::Text, 0, "" },
#ifndef _WIN32
    // A FIFO named as a control-set file: opening it would wait for a writer for good.
    { "write_from_fifo", { "write", "{fifo}" }, TOutput::Text, 1, "not a regular file" },
    { "diff_first_fifo", { "diff", "{fifo}", "{tuned}" }, TOutput::Text, 1,
      "not a regular file" },
    { "diff_second_fifo", { "diff", "{default}", "{fifo}" }, TOutput::Text, 1,
      "not a regular file" },
    { "read_into_fifo", { "read", "-o", "{fifo}" }, TOutput::Text, 1, "not a regular file" },
#endif
};

class CtlOutputTable : public CtlFixture, public ::testing::WithParamInterface<TOutputRow> {
protected:
#ifndef _WIN32
    static void SetUpTestSuite() { FOldPipe = std::signal(SIGPIPE, SIG_IGN); }
    static void TearDownTestSuite() { std::signal(SIGPIPE, FOldPipe); }
#endif

    // The device the row's output goes to; null for a string.
    std::unique_ptr<QFile> OpenOutput(TOutput output)
    {
        auto file = std::make_unique<QFile>();
        switch (output) {
        case TOutput::Text:
            return nullptr;
        case TOutput::DiskFull:
            file->setFileName(QStringLiteral("/dev/full"));
            EXPECT_TRUE(file->open(QIODevice::WriteOnly));
            break;
        case TOutput::ClosedPipe: {
#ifndef _WIN32
            int fds[2];
            EXPECT_EQ(::pipe(fds), 0);
            ::close(fds[0]);
            EXPECT_TRUE(file->open(fds[1], QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
#endif
            break;
        }
        }
        return file;
    }

    QStringList Args(const QStringList& args) const
    {
        QStringList out;
        for (QString a : args) {
            a.replace(QStringLiteral("{dir}"), dir.path());
            a.replace(QStringLiteral("{default}"), Path(QStringLiteral("default.mem")));
            a.replace(QStringLiteral("{tuned}"), Path(QStringLiteral("tuned.mem")));
            a.replace(QStringLiteral("{fifo}"), Path(QStringLiteral("pipe")));
            out << a;
        }
        return out;
    }

private:
#ifndef _WIN32
    static inline void (*FOldPipe)(int) = SIG_DFL;
#endif
};

TEST_P(CtlOutputTable, Row)
{
    const TOutputRow& row = GetParam();
    CtrlSet tuned = Default();
    tuned.AperturaPos = 321;
    WriteSetFile(QStringLiteral("default.mem"), Default());
    WriteSetFile(QStringLiteral("tuned.mem"), tuned);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("pipe"))).constData(), 0600), 0);
#endif
    const std::unique_ptr<QFile> output = OpenOutput(row.output);

    const TCtlRun run = Run(Args(row.args), true, output.get());

    EXPECT_EQ(run.code, row.code) << run.err.toStdString();
    QString expected = QString::fromUtf8(row.errContains);
    expected.replace(QStringLiteral("No space left on device"), Reason(ENOSPC));
    expected.replace(QStringLiteral("Broken pipe"), Reason(EPIPE));
    EXPECT_TRUE(run.err.contains(expected)) << run.err.toStdString();
    if (row.output != TOutput::Text) {
        // One report of the failure, not one for each write that followed it.
        EXPECT_EQ(run.err.count(QStringLiteral("Cannot write the output")), 1)
            << run.err.toStdString();
    }
    if (row.maxSimulatedMs > 0) {
        EXPECT_LT(run.simulatedMs, row.maxSimulatedMs) << "went on after the failed write";
    }
    if (row.code == 2) {
        // Refused before the adapter was opened: nothing reached the controller.
        EXPECT_FALSE(run.rigMade);
        EXPECT_EQ(controller->CommandsReceived(cmdLoadMemory), 0);
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("set.mem"))));
    }
    EXPECT_EQ(Held(), Default());
}

INSTANTIATE_TEST_SUITE_P(Cases, CtlOutputTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
