#include "settings/TLogRing.h"
#include "settings/TLogSink.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The log ring alone, and as the programs' log sink feeds it: the brevon.* categories at the
// levels they have on, whatever standard error and the file show.
namespace {

// Off by default below warnings, as the program's own categories are.
Q_LOGGING_CATEGORY(lcRingTest, "brevon.ringtest", QtWarningMsg)

const QRegularExpression kLineShape(QStringLiteral(
    R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (debug|info|warning|critical) brevon\.\S+: )"));

QStringList FileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
}

QStringList Matching(const QStringList& lines, const QString& text)
{
    return lines.filter(text);
}

class LogRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")
            || !qEnvironmentVariableIsEmpty("QT_LOGGING_CONF"))
            GTEST_SKIP() << "QT_LOGGING_RULES or QT_LOGGING_CONF decides what is logged";
        TLogRing::Instance().Clear();
    }
    void TearDown() override
    {
        QLoggingCategory::setFilterRules(QString());
        TLogRing::Instance().Clear();
    }
};

TEST_F(LogRing, KeepsTheNewestLinesUpToItsBound)
{
    TLogRing& ring = TLogRing::Instance();
    const int extra = 500;
    for (int i = 0; i < TLogRing::kCapacity + extra; ++i)
        ring.Add("brevon.link", QStringLiteral("line %1").arg(i));
    const QStringList lines = ring.Lines();
    ASSERT_EQ(lines.size(), TLogRing::kCapacity);
    EXPECT_EQ(lines.first(), QStringLiteral("line %1").arg(extra));
    EXPECT_EQ(lines.last(), QStringLiteral("line %1").arg(TLogRing::kCapacity + extra - 1));
    EXPECT_EQ(ring.Added(), quint64(TLogRing::kCapacity + extra));
    ring.Clear();
    EXPECT_TRUE(ring.Lines().isEmpty());
}

TEST_F(LogRing, LastLinesOfCategories)
{
    TLogRing& ring = TLogRing::Instance();
    const char* const categories[] = { "brevon.link", "brevon.usb", "brevon.linker",
                                       "brevon.protocol", "brevon.link.open" };
    for (int i = 0; i < 10; ++i)
        for (const char* category : categories)
            ring.Add(category, QStringLiteral("%1 %2").arg(QLatin1String(category)).arg(i));

    struct Case {
        QStringList prefixes;
        int last;
        QStringList expected;
    };
    const Case cases[] = {
        { { "brevon.usb" }, 2, { "brevon.usb 8", "brevon.usb 9" } },
        // brevon.linker is another category, brevon.link.open one of brevon.link's.
        { { "brevon.link" }, 3, { "brevon.link.open 8", "brevon.link 9", "brevon.link.open 9" } },
        { { "brevon.link", "brevon.usb" }, 4,
          { "brevon.link.open 8", "brevon.link 9", "brevon.usb 9", "brevon.link.open 9" } },
        { { "brevon.usb" }, -1, {} }, // every one: checked by its size below
        { { "brevon.ui" }, 50, {} },
    };
    for (const Case& c : cases) {
        const QStringList lines = ring.Lines(c.prefixes, c.last);
        const std::string name = c.prefixes.join(u',').toStdString() + " last "
            + std::to_string(c.last);
        if (c.last < 0)
            EXPECT_EQ(lines.size(), 10) << name;
        else
            EXPECT_EQ(lines, c.expected) << name << ": " << lines.join(u'|').toStdString();
    }
    EXPECT_EQ(ring.Lines(QStringLiteral("brevon.protocol"), 1),
              QStringList { QStringLiteral("brevon.protocol 9") });
}

// What the sink passes to the ring, to standard error and to the file, with --verbose and
// without. Standard error and the file show the same lines.
struct SinkCase {
    const char* name;
    bool verbose;
    bool debugInRing;
    bool infoInOutput;
};

void PrintTo(const SinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogSinkLevels : public LogRing, public ::testing::WithParamInterface<SinkCase> {
};

TEST_P(LogSinkLevels, RingKeepsInformationWhateverTheOutputShows)
{
    const SinkCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("brevon.log"));
    QStringList ring;
    std::string err;
    {
        TLogSink::SetVerbose(c.verbose);
        TLogSink sink;
        QString error;
        ASSERT_TRUE(sink.OpenFile(file, error)) << error.toStdString();
        ::testing::internal::CaptureStderr();
        qCDebug(lcRingTest, "a debug line");
        qCInfo(lcRingTest, "an information line");
        qCWarning(lcRingTest, "a warning line");
        qInfo("a line of no brevon category");
        err = ::testing::internal::GetCapturedStderr();
        ring = TLogRing::Instance().Lines();
    }
    TLogSink::SetVerbose(false);
    const QStringList errLines =
        QString::fromStdString(err).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);

    // The ring: the brevon.* lines the categories let pass, each as the file writes it.
    EXPECT_EQ(Matching(ring, QStringLiteral("a debug line")).size(), c.debugInRing ? 1 : 0);
    EXPECT_EQ(Matching(ring, QStringLiteral("an information line")).size(), 1);
    EXPECT_EQ(Matching(ring, QStringLiteral("a warning line")).size(), 1);
    EXPECT_TRUE(Matching(ring, QStringLiteral("no brevon category")).isEmpty());
    for (const QString& line : ring)
        EXPECT_TRUE(kLineShape.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(Matching(ring, QStringLiteral(" info brevon.ringtest: an information line"))
                    .size() == 1)
        << ring.join(u'\n').toStdString();

    // Standard error and the file: warnings, and the rest only when verbose.
    for (const QStringList& output : { errLines, FileLines(file) }) {
        const std::string shown = output.join(u'\n').toStdString();
        EXPECT_EQ(Matching(output, QStringLiteral("a debug line")).size(), c.verbose ? 1 : 0)
            << shown;
        EXPECT_EQ(Matching(output, QStringLiteral("an information line")).size(),
                  c.infoInOutput ? 1 : 0)
            << shown;
        EXPECT_EQ(Matching(output, QStringLiteral(" warning brevon.ringtest: a warning line"))
                      .size(),
                  1)
            << shown;
        EXPECT_EQ(Matching(output, QStringLiteral("a line of no brevon category")).size(), 1)
            << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Verbosity, LogSinkLevels,
    ::testing::Values(SinkCase { "Quiet", false, false, false },
                      SinkCase { "Verbose", true, true, true }),
    [](const ::testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

// A user's QT_LOGGING_RULES that says nothing of the brevon.* information lines (here the
// usual one that quiets every debug line) leaves standard error as it was without the ring:
// warnings and worse only. The ring still keeps the information.
TEST_F(LogRing, UnrelatedLoggingRulesShowNoMoreOnStandardError)
{
    const QByteArray before = qgetenv("QT_LOGGING_RULES");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    std::string err;
    QStringList ring;
    {
        TLogSink::SetVerbose(false);
        TLogSink sink;
        ::testing::internal::CaptureStderr();
        qCInfo(lcRingTest, "an information line");
        qCWarning(lcRingTest, "a warning line");
        err = ::testing::internal::GetCapturedStderr();
        ring = TLogRing::Instance().Lines();
    }
    if (before.isNull())
        qunsetenv("QT_LOGGING_RULES");
    else
        qputenv("QT_LOGGING_RULES", before);
    TLogSink::SetVerbose(false);
    EXPECT_EQ(QString::fromStdString(err).count(QStringLiteral("an information line")), 0) << err;
    EXPECT_EQ(QString::fromStdString(err).count(QStringLiteral("a warning line")), 1) << err;
    EXPECT_EQ(Matching(ring, QStringLiteral("an information line")).size(), 1);
}

// Threads log at once (as the link thread does beside the windows) while another reads the
// ring: nothing is lost but the oldest lines beyond the bound, and every thread's lines that
// are kept are its newest ones, in order and whole.
TEST_F(LogRing, ManyThreadsLogAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 1000;
    TLogSink::SetVerbose(false);
    TLogSink sink;

    std::atomic<bool> writing { true };
    std::thread reader([&writing] {
        while (writing.load()) {
            const QStringList lines = TLogRing::Instance().Lines(QStringLiteral("brevon"), 50);
            EXPECT_LE(lines.size(), 50);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                qCInfo(lcRingTest, "thread %d line %d", t, i);
        });
    for (std::thread& writer : writers)
        writer.join();
    writing.store(false);
    reader.join();

    const QStringList lines = TLogRing::Instance().Lines();
    EXPECT_EQ(TLogRing::Instance().Added(), quint64(kThreads * kPerThread));
    ASSERT_EQ(lines.size(), TLogRing::kCapacity);
    const QRegularExpression text(QStringLiteral(R"(: thread (\d+) line (\d+)$)"));
    std::vector<std::vector<int>> kept(kThreads);
    for (const QString& line : lines) {
        ASSERT_TRUE(kLineShape.match(line).hasMatch()) << line.toStdString();
        const QRegularExpressionMatch m = text.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        kept[size_t(m.captured(1).toInt())].push_back(m.captured(2).toInt());
    }
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<int>& mine = kept[size_t(t)];
        for (size_t i = 0; i < mine.size(); ++i)
            ASSERT_EQ(mine[i], kPerThread - int(mine.size()) + int(i))
                << "thread " << t << " kept " << mine.size() << " lines";
    }
}

} // namespace
