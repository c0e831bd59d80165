/*
 * Runs the program's start-up on made-up command lines and checks three things: what it prints,
 * the exit code it sets, and whether it finishes there or lets the program go on to run. Start
 * builds a TProgramStart with LANGUAGE set and captures both streams in strings. It also records
 * Finished, ExitCode and whether lcLink's debug messages were on, and then turns verbosity off
 * again. The ProgramOptions table feeds Start one row per option, in the C locale and in Spanish,
 * and two further tests cover --verbose and --log on their own. CatalogBase checks, on temporary
 * folder layouts, which folder TGettext::ProgramCatalogBase returns for a given program folder.
 */
#include "settings/TProgramStart.h"

#include "link/LinkLog.h"
#include "settings/TGettext.h"
#include "tests/settings/TEnvironmentGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The programs' command line, as the program itself starts it, with the catalogs built from
// po/ beside it.
namespace {

// A compile definition names the folder, and every start below is handed it as the program's own
// folder.
const QString kProgramDir = QStringLiteral(BREVON_PROGRAM_DIR);

// Name, version and description as the start prints them: the version rows expect exactly the
// name, a space, the version and a newline, and the help rows look for the start of this
// description.
const TProgramStart::TProgram kProgram { QStringLiteral("brevon"), QStringLiteral("1.4.3.0"),
                                         "Sets up and watches the Orbel controller of a "
                                         "natural-gas conversion kit through the KORVEL-CONNECT "
                                         "USB adapter." };

// What one start left behind: finished is true when the start answered by itself (help, version or
// an error), so the program would not go on; verbose is read while the start object still lives,
// because Start turns verbosity off after it.
struct TStartRun {
    bool finished;
    int code;
    QString out;
    QString err;
    bool verbose;
};

// Starts the program with `arguments` (after its name) in the environment's language `language`.
TStartRun Start(const QStringList& arguments, const QByteArray& language = "C")
{
    // Made before LANGUAGE is set and destroyed only when Start returns, so it outlives the start
    // object built below.
    TEnvironmentGuard guard;
    TEnvironmentGuard::Start({ { "LANGUAGE", language } });
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    TStartRun run;
    {
        // The list begins with the program's name, as a real argv does, so the rows list only what
        // follows it; the inner block ends the start object's life before the streams are flushed
        // and read.
        const TProgramStart start(kProgram, QStringList { kProgram.name } + arguments,
                                  kProgramDir, outStream, errStream);
        run.finished = start.Finished();
        run.code = start.ExitCode();
        run.verbose = lcLink().isDebugEnabled();
    }
    // Verbosity is reset here rather than by the start, so the next case begins with lcLink's
    // debug messages off; the verbose test checks exactly this.
    TLogSink::SetVerbose(false);
    // Flushing moves what each QTextStream buffered into its string; without it the texts checked
    // below could be cut short.
    outStream.flush();
    errStream.flush();
    run.out = out;
    run.err = err;
    return run;
}

// One row: name becomes the test's name, finished and code are compared exactly, and out and err
// list fragments each stream must contain.
struct OptionCase {
    const char* name;
    QStringList arguments;
    QByteArray language;
    bool finished;
    int code;
    std::vector<const char*> out; // texts the standard output holds
    std::vector<const char*> err; // texts standard error holds
};

class ProgramOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ProgramOptions, AnswerOrRun)
{
    const OptionCase& c = GetParam();
    const TStartRun run = Start(c.arguments, c.language);
    EXPECT_EQ(run.finished, c.finished);
    EXPECT_EQ(run.code, c.code);
    for (const char* text : c.out)
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(text)))
            << "'" << text << "' not in: " << run.out.toStdString();
    for (const char* text : c.err)
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(text)))
            << "'" << text << "' not in: " << run.err.toStdString();
    // An empty list means nothing at all may be written there: for example, --version must leave
    // standard error empty and an error must leave standard output empty.
    if (c.out.empty())
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    if (c.err.empty())
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

// The first line of the usage text: errors print it on standard error, help prints it on standard
// output.
const char* const kUsage = "Usage: brevon [options]";

// Each row runs as its own named test; NothingRuns is the only row with finished false, because an
// empty command line lets the program go on, and every bad command line, the unwritable log file
// included, ends with kUsageError.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ProgramOptions,
    ::testing::Values(
        OptionCase { "Version", { "--version" }, "C", true, 0, { "brevon 1.4.3.0\n" }, {} },
        OptionCase { "ShortVersion", { "-v" }, "C", true, 0, { "brevon 1.4.3.0\n" }, {} },
        OptionCase { "Help",
                     { "--help" },
                     "C",
                     true,
                     0,
                     { kUsage, "Sets up and watches", "-h, --help", "-v, --version",
                       "--verbose", "--log <FILE>", "Also append the log to FILE.",
                       "--list-languages" },
                     {} },
        OptionCase { "HelpInSpanish",
                     { "-h" },
                     "es",
                     true,
                     0,
                     { "Uso: brevon [opciones]", "Configura y vigila", "Opciones:",
                       "--log <ARCHIVO>" },
                     {} },
        OptionCase { "UnknownOption",
                     { "--frobnicate" },
                     "C",
                     true,
                     TProgramStart::kUsageError,
                     {},
                     { "brevon: Unknown option: frobnicate", kUsage } },
        OptionCase { "UnknownOptionInSpanish",
                     { "--frobnicate" },
                     "es",
                     true,
                     TProgramStart::kUsageError,
                     {},
                     { "Opción desconocida: frobnicate", "Uso: brevon" } },
        OptionCase { "Argument",
                     { "file.mem" },
                     "C",
                     true,
                     TProgramStart::kUsageError,
                     {},
                     { "Unexpected argument: file.mem", kUsage } },
        OptionCase { "LogWithoutFile", { "--log" }, "C", true, TProgramStart::kUsageError, {},
                     { "--log", kUsage } },
        OptionCase { "LogInAMissingFolder",
                     { "--log", "/nonexistent-folder/brevon.log" },
                     "C",
                     true,
                     TProgramStart::kUsageError,
                     {},
                     { "brevon: cannot write the log file /nonexistent-folder/brevon.log: No "
                       "such file or directory" } },
#ifndef _WIN32 // the system's words for a folder opened as a file
        OptionCase { "LogIntoAFolder",
                     { "--log", "/" },
                     "C",
                     true,
                     TProgramStart::kUsageError,
                     {},
                     { "cannot write the log file /: Is a directory" } },
#endif
        OptionCase { "ListLanguages", { "--list-languages" }, "C", true, 0,
                     { "en\tEnglish\nes\tEspañol\n" }, {} },
        OptionCase { "NothingRuns", {}, "C", false, 0, {}, {} }),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// An empty command line leaves lcLink's debug messages off; --verbose turns them on without
// finishing the start, and after Start's reset they are off again.
TEST(ProgramStart, VerboseTurnsOnTheDebugMessagesOfTheCategories)
{
    EXPECT_FALSE(Start({}).verbose);
    const TStartRun run = Start({ "--verbose" });
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(run.verbose);
    EXPECT_FALSE(lcLink().isDebugEnabled()) << "SetVerbose(false) puts the default back";
}

// Writes an earlier line first, then starts with --log on that file and sends one warning and one
// debug message through lcLink while the start object lives.
TEST(ProgramStart, LogIsAppendedToTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("brevon.log"));
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier run\n");
    }
    {
        TEnvironmentGuard guard;
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const TProgramStart start(kProgram, { kProgram.name, QStringLiteral("--log"), file },
                                  kProgramDir, outStream, errStream);
        ASSERT_FALSE(start.Finished());
        // Sent inside the block, while the start object lives, so the log set up by --log receives
        // it; the debug line after it should not appear because --verbose was not given.
        qCWarning(lcLink, "a warning for the log");
        qCDebug(lcLink, "a debug line that is off");
    }
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Lines end as the system's text files do (CRLF on Windows).
    const QStringList lines = QString::fromUtf8(log.readAll())
                                  .remove(u'\r')
                                  .split(u'\n', Qt::SkipEmptyParts);
    // Exactly two lines: the earlier one, kept because the log is appended rather than
    // overwritten, and the warning; a third line would mean the debug message got through.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("earlier run"));
    // Only the end is compared, because this test does not fix the text before the level.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" warning brevon.link: a warning for the log")))
        << lines[1].toStdString();
}

// A folder layout under a temporary root: what is made, the program's folder handed to
// ProgramCatalogBase, and the folder expected back.
struct CatalogPlace {
    const char* name;
    const char* made;     // the folder made below a temporary folder; empty: none
    const char* file;     // a file made there; empty: none
    const char* program;  // the program's folder, below the temporary folder
    const char* expected; // the catalog base, below the temporary folder
};

class CatalogBase : public ::testing::TestWithParam<CatalogPlace> {};

TEST_P(CatalogBase, BelowTheProgramFirstThenShare)
{
    const CatalogPlace& c = GetParam();
    QTemporaryDir root;
    const QDir dir(root.path());
    if (*c.made)
        ASSERT_TRUE(dir.mkpath(QString::fromLatin1(c.made)));
    if (*c.file) {
        // The file's parent folder is made first, so a plain file can sit exactly where a catalog
        // folder named locale would be looked for.
        ASSERT_TRUE(dir.mkpath(QFileInfo(dir.filePath(QString::fromLatin1(c.file))).path()));
        QFile file(dir.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(dir.mkpath(QString::fromLatin1(c.program)));
    // Both sides go through dir.filePath, so the root and the separators match.
    EXPECT_EQ(TGettext::ProgramCatalogBase(dir.filePath(QString::fromLatin1(c.program))),
              dir.filePath(QString::fromLatin1(c.expected)));
}

// Traced through the rows: with the program in usr/bin, a folder usr/bin/locale gives usr/bin.
// Only usr/share/.../locale, or a usr/bin/locale that is a plain file, gives the share folder.
// With no catalog folder at all, the share path is still returned, so opt/bin gives opt/share
// followed by the program's name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CatalogBase,
    ::testing::Values(
        CatalogPlace { "BuildTree", "build/locale", "", "build", "build" },
        CatalogPlace { "Installed", "usr/share/brevon/locale", "", "usr/bin", "usr/share/brevon" },
        // /usr/bin holds the C library's program named locale: a file is no catalog folder.
        CatalogPlace { "InstalledBesideTheLocaleProgram", "usr/share/brevon/locale",
                       "usr/bin/locale", "usr/bin", "usr/share/brevon" },
        CatalogPlace { "BothBelowTheProgramWins", "usr/bin/locale", "", "usr/bin", "usr/bin" },
        CatalogPlace { "NoneStillNamesShare", "", "", "opt/bin", "opt/share/brevon" }),
    [](const ::testing::TestParamInfo<CatalogPlace>& info) {
        return std::string(info.param.name);
    });

} // namespace
