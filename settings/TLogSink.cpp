#include "settings/TLogSink.h"

#include "settings/TLogRing.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The sink's state outlives any object: a thread that is inside the handler when the sink
// goes still finds a valid lock.
std::mutex gLock;
FILE* gFile = nullptr; // guarded by gLock
QtMessageHandler gPrevious = nullptr;
// Whether standard error and the file take the information lines of the brevon.* categories.
std::atomic<bool> gShowInfo { false };

constexpr const char* kPattern =
    "%{time yyyy-MM-dd hh:mm:ss.zzz} %{type} %{if-category}%{category}: %{endif}%{message}";

bool IsBrevonCategory(const char* category)
{
    return category && std::strncmp(category, "brevon.", 7) == 0;
}

void WriteMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString text = qFormatLogMessage(type, context, message);
    if (IsBrevonCategory(context.category)) {
        TLogRing::Instance().Add(context.category, text);
        // The categories' information is on for the ring's sake; the output shows it only
        // when asked to.
        if (type == QtInfoMsg && !gShowInfo.load(std::memory_order_relaxed))
            return;
    }
    const QByteArray line = text.toUtf8() + '\n';
    std::lock_guard lock(gLock);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (gFile) {
        std::fwrite(line.constData(), 1, size_t(line.size()), gFile);
        std::fflush(gFile);
    }
}

// Whether the user's own logging rules (QT_LOGGING_RULES, or the file QT_LOGGING_CONF names)
// turn on more than warnings for Brevon's categories: only then do information lines reach
// standard error without --verbose. Rules that turn things off ("*.debug=false") do not.
bool UserRulesShowMore()
{
    QString rules = qEnvironmentVariable("QT_LOGGING_RULES");
    rules.replace(QLatin1Char(';'), QLatin1Char('\n'));
    if (const QString conf = qEnvironmentVariable("QT_LOGGING_CONF"); !conf.isEmpty()) {
        QFile file(conf);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            rules += QLatin1Char('\n') + QString::fromUtf8(file.readAll());
    }
    static const QRegularExpression enables(
        QStringLiteral(R"(^\s*(brevon|\*)[\w.*]*\s*=\s*true\s*$)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : rules.split(QLatin1Char('\n'))) {
        const QString rule = line.trimmed();
        if (enables.match(rule).hasMatch() && !rule.contains(QLatin1String(".warning"))
            && !rule.contains(QLatin1String(".critical")))
            return true;
    }
    return false;
}

} // namespace

void TLogSink::SetVerbose(bool verbose)
{
    gShowInfo.store(verbose || UserRulesShowMore());
    // Information is cheap to keep on: the link and the protocol log it when something changes
    // or goes wrong (an adapter opened, a frame dropped), never along the path of a request
    // answered or a frame shown, which still formats nothing.
    QLoggingCategory::setFilterRules(verbose
                                         ? QStringLiteral("brevon.*.debug=true\nbrevon.*.info=true")
                                         : QStringLiteral("brevon.*.info=true"));
}

TLogSink::TLogSink()
{
    qSetMessagePattern(QString::fromLatin1(kPattern));
    gPrevious = qInstallMessageHandler(&WriteMessage);
}

TLogSink::~TLogSink()
{
    qInstallMessageHandler(gPrevious);
    std::lock_guard lock(gLock);
    if (gFile) {
        std::fclose(gFile);
        gFile = nullptr;
    }
}

bool TLogSink::OpenFile(const QString& path, QString& error)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "ae");
    if (!file) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    std::lock_guard lock(gLock);
    if (gFile)
        std::fclose(gFile);
    gFile = file;
    return true;
}
