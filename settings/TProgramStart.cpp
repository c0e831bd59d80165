/*
 * Reads a program's command line before any window exists and records in FFinished and FExitCode
 * whether, and with which code, the program ends there. Run loads the catalogs for the
 * environment's language, builds the translated options, then deals with them in a fixed order:
 * parse problems, help, version, the log sink, and the language list. Each ending case writes its
 * text to `out` or `err` and calls Finish, after which Run returns. When none of them ends the
 * program, FFinished stays false and FSink keeps the log open for as long as this object lives.
 */
#include "settings/TProgramStart.h"

#include "settings/TGettext.h"

#include "settings/Gettext.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// The options with their translated descriptions, in the order the usage lists them.
struct TOptions {
    // The descriptions go through _() when a TOptions is built, so one must be built after the
    // catalogs are loaded.
    QCommandLineOption help { { QStringLiteral("h"), QStringLiteral("help") },
                              _("Show this help and exit.") };
    QCommandLineOption version { { QStringLiteral("v"), QStringLiteral("version") },
                                 _("Show the program's version and exit.") };
    QCommandLineOption verbose { QStringLiteral("verbose"),
                                 _("Log everything, not only warnings: the adapter, the link, "
                                   "the commands sent to the controller and the windows.") };
    QCommandLineOption log { QStringLiteral("log"),
                             _("Also append the log to FILE."), _("FILE") };
    QCommandLineOption listLanguages { QStringLiteral("list-languages"),
                                       _("List the languages that have a catalog and exit.") };
    QCommandLineOption history { QStringLiteral("history"),
                                 _("Keep the controller's history in FILE instead of the user's "
                                   "data folder."),
                                 _("FILE") };

    QList<QCommandLineOption> All() const
    {
        return { help, version, verbose, log, listLanguages, history };
    }
};

// "-h, --help" or "--log <FILE>".
QString OptionNames(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += QStringLiteral(" <") + option.valueName() + u'>';
    return text;
}

QString Usage(const TProgramStart::TProgram& program, const TOptions& options)
{
    QString text = _("Usage: %1 [options]").arg(program.name) + u'\n'
        + TGettext::Translate(program.description) + QStringLiteral("\n\n") + _("Options:")
        + u'\n';
    // The widest name column here is 16 characters ("--list-languages" and "--history <FILE>");
    // padded to 18 after a two-space indent, every description starts at column 20.
    qsizetype width = 0;
    for (const QCommandLineOption& option : options.All())
        width = qMax(width, OptionNames(option).size());
    for (const QCommandLineOption& option : options.All())
        text += QStringLiteral("  ") + OptionNames(option).leftJustified(width + 2)
            + option.description() + u'\n';
    return text;
}

// The folder of the running executable, without a QCoreApplication.
QString ExecutableDir(const char* argv0)
{
    // Resolves only where /proc exists; elsewhere the result is empty and argv[0] is taken
    // relative to the current folder.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!self.isEmpty())
        return QFileInfo(self).path();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

} // namespace

TProgramStart::TProgramStart(const TProgram& program, const QStringList& arguments,
                             const QString& programDir, QTextStream& out, QTextStream& err)
{
    Run(program, arguments, programDir, out, err);
}

TProgramStart::TProgramStart(const TProgram& program, int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // With no arguments at all the folder comes from an empty path.
    Run(program, arguments, ExecutableDir(argc > 0 ? argv[0] : ""), out, err);
}

TProgramStart::~TProgramStart() = default;

void TProgramStart::Finish(int code)
{
    FFinished = true;
    FExitCode = code;
}

void TProgramStart::Run(const TProgram& program, const QStringList& arguments,
                        const QString& programDir, QTextStream& out, QTextStream& err)
{
    // The catalogs in the environment's language, for the texts below and nothing else: the
    // windows choose their language later from the stored options.
    TGettext gettext(TGettext::ProgramCatalogBase(programDir));
    // Built after `gettext` so that the option descriptions are translated.
    const TOptions options;
    QCommandLineParser parser;
    parser.addOptions(options.All());

    QString problem;
    // The parser expects the program name first and leaves it out of the positional arguments. An
    // unknown option is reported by its first name; any other failure, such as --log without its
    // value, takes the parser's own text.
    if (!parser.parse(arguments))
        problem = parser.unknownOptionNames().isEmpty()
            ? parser.errorText()
            : _("Unknown option: %1").arg(parser.unknownOptionNames().constFirst());
    else if (!parser.positionalArguments().isEmpty())
        problem = _("Unexpected argument: %1").arg(parser.positionalArguments().constFirst());
    if (!problem.isEmpty()) {
        err << program.name << ": " << problem << "\n\n" << Usage(program, options);
        err.flush();
        // Finish returns nothing, so this ends Run with the usage code 2.
        return Finish(kUsageError);
    }
    if (parser.isSet(options.help)) {
        out << Usage(program, options);
        return Finish(0);
    }
    if (parser.isSet(options.version)) {
        out << program.name << ' ' << program.version << '\n';
        return Finish(0);
    }

    // The sink is created only on the paths that go on past help and version, so those two and any
    // usage error leave FSink null.
    FVerbose = parser.isSet(options.verbose);
    FHistoryFile = parser.value(options.history);
    TLogSink::SetVerbose(FVerbose);
    FSink = std::make_unique<TLogSink>();
    if (parser.isSet(options.log)) {
        const QString file = parser.value(options.log);
        QString reason;
        // A log file that cannot be opened ends the program with the same code as a usage error,
        // after the reason.
        if (!FSink->OpenFile(file, reason)) {
            err << program.name << ": "
                << _("cannot write the log file %1: %2").arg(file, reason) << '\n';
            err.flush();
            return Finish(kUsageError);
        }
    }

    if (parser.isSet(options.listLanguages)) {
        // A missing name gives an empty string through value(), so each code is still printed.
        const TLanguageLists languages = gettext.LanguageStartUp({});
        for (qsizetype i = 0; i < languages.LangCodes.size(); ++i)
            out << languages.LangCodes[i] << '\t' << languages.LangNames.value(i) << '\n';
        return Finish(0);
    }
}
