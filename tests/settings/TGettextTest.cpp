/*
 * Tests TGettext against catalogs under a base folder: which language codes it lists, the code and
 * name lists it gives at start-up, how choosing a language switches the translated texts at once,
 * and which language it takes from the environment when none is chosen. Every fixture holds a
 * TEnvironmentGuard, built before the test body and destroyed after it. Each test therefore calls
 * TEnvironmentGuard::Start first and only then constructs TGettext, because the environment the
 * object finds when made is the one an empty code later returns to. Texts are checked through
 * TGettext::Translate and through the _ and N_ macros.
 */
#include "settings/TGettext.h"

#include "tests/settings/TEnvironmentGuard.h"

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#ifndef _WIN32
#include <libintl.h>
#endif
#include <ostream>
#include <string>

// Last, as its `_` macro asks.
#include "settings/Gettext.h"

namespace {

// The test catalogs: locale/{en,es,xx}/LC_MESSAGES/default.mo and locale/languagecodes.mo
// naming en and es. es translates "Load Memory" and "Volt's"; en only "Volt's", to "Volts".
const QString kCatalogs = QStringLiteral(BREVON_TEST_CATALOGS);

// Routes the checks through the const char* overload of TGettext::Translate, so each expectation
// reads as msgid against translation; the QString overload is checked separately in
// ChoosingALanguageTakesEffectAtOnce.
QString Tr(const char* msgid)
{
    return TGettext::Translate(msgid);
}

// Makes the file `path` (a folder when it ends with "/"), empty or as a copy of `copyOf`.
void MakeFile(const QString& path, const QString& copyOf = {})
{
    // The parent folders are made first; for a path such as "locale/de/LC_MESSAGES/",
    // QFileInfo::path() is that folder itself, so the folder is created and the early return below
    // makes no file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    if (path.endsWith(u'/'))
        return;
    // QFile::copy does not overwrite an existing file, so each catalog path is copied into a fresh
    // temporary folder only once.
    if (!copyOf.isEmpty()) {
        ASSERT_TRUE(QFile::copy(copyOf, path));
        return;
    }
    // Opening for writing creates an empty file, which is closed when file goes out of scope; the
    // SortedCodes row expects such empty default.mo files to be listed.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// For example, a base of "/b" and a code of "es" give "/b/locale/es/LC_MESSAGES/default.mo".
QString DefaultCatalog(const QString& baseDir, const QString& code)
{
    return baseDir + QStringLiteral("/locale/") + code + QStringLiteral("/LC_MESSAGES/default.mo");
}

class TGettextTest : public testing::Test {
protected:
    TEnvironmentGuard environment_;
};

TEST_F(TGettextTest, ListsTheLanguagesThatHaveADefaultCatalog)
{
    TEnvironmentGuard::Start({{"LANG", "C.UTF-8"}});
    const TGettext gettext(kCatalogs);
    EXPECT_EQ(gettext.LocaleDir(), kCatalogs + QStringLiteral("/locale"));
    // The codes are the folder names under locale that hold LC_MESSAGES/default.mo, in sorted
    // order; languagecodes.mo lies directly under locale and adds no code.
    EXPECT_EQ(gettext.GetListOfLanguages(), QStringList({"en", "es", "xx"}));
    // With a domain name the same search looks for <code>/LC_MESSAGES/languagecodes.mo, which no
    // language folder holds, so the list is empty.
    EXPECT_EQ(gettext.GetListOfLanguages(QStringLiteral("languagecodes")), QStringList());
}

// One folder layout: name labels the test instance, files are created empty below a fresh
// temporary base, and expected is the list GetListOfLanguages must return.
struct TFolderRow {
    const char* name;
    QStringList files; // below the base folder; empty files
    QStringList expected;
};

// Lets gtest show a failing row by its name instead of dumping its bytes.
void PrintTo(const TFolderRow& row, std::ostream* os)
{
    *os << row.name;
}

class TGettextFolders : public testing::TestWithParam<TFolderRow> {
protected:
    TEnvironmentGuard environment_;
};

TEST_P(TGettextFolders, ListsOnlyFoldersWithADefaultCatalog)
{
    QTemporaryDir base;
    for (const QString& file : GetParam().files)
        MakeFile(base.filePath(file));
    const TGettext gettext(base.path());
    EXPECT_EQ(gettext.GetListOfLanguages(), GetParam().expected);
}

// NoLocaleFolder has no locale folder at all and EmptyLocaleFolder one holding only a file. The
// third row has a catalog of another domain, a bare LC_MESSAGES folder and a default.mo outside
// LC_MESSAGES, none of which counts. SortedCodes creates pt, de and es in that order and expects
// them sorted, leaving out it, whose catalog has another name.
INSTANTIATE_TEST_SUITE_P(
    Rows, TGettextFolders,
    testing::Values(
        TFolderRow{"NoLocaleFolder", {}, {}},
        TFolderRow{"EmptyLocaleFolder", {"locale/languagecodes.mo"}, {}},
        TFolderRow{"FoldersWithoutADefaultCatalog",
                   {"locale/fr/LC_MESSAGES/other.mo", "locale/de/LC_MESSAGES/",
                    "locale/pt/default.mo"},
                   {}},
        TFolderRow{"SortedCodes",
                   {"locale/pt/LC_MESSAGES/default.mo", "locale/de/LC_MESSAGES/default.mo",
                    "locale/es/LC_MESSAGES/default.mo", "locale/it/LC_MESSAGES/other.mo"},
                   {"de", "es", "pt"}}),
    [](const testing::TestParamInfo<TFolderRow>& info) { return info.param.name; });

TEST_F(TGettextTest, StartUpNamesTheLanguagesAndSwitchesToTheStoredOne)
{
    TEnvironmentGuard::Start({{"LANG", "C.UTF-8"}});
    TGettext gettext(kCatalogs);

    // The stored code "es" both fills the lists and is switched to, as the checks of the current
    // language and of the Spanish text below show.
    const TLanguageLists lists = gettext.LanguageStartUp(QStringLiteral("es"));

    // LangCodes and LangNames run in parallel, so each index pairs a code with its display name.
    EXPECT_EQ(lists.LangCodes, QStringList({"en", "es", "xx"}));
    // A code without a name in languagecodes.mo stays as the code.
    EXPECT_EQ(lists.LangNames, QStringList({"English", "Español", "xx"}));
    EXPECT_EQ(gettext.GetCurrentLanguage(), QStringLiteral("es"));
    EXPECT_EQ(Tr("Load Memory"), QStringLiteral("Cargar memoria"));
}

TEST_F(TGettextTest, StartUpWithoutLanguageNamesShowsTheCodes)
{
    TEnvironmentGuard::Start({{"LANG", "C.UTF-8"}});
    QTemporaryDir base;
    // Only the es and en catalogs are copied, so no languagecodes.mo exists and every name falls
    // back to its code.
    for (const char* code : {"es", "en"})
        MakeFile(DefaultCatalog(base.path(), code), DefaultCatalog(kCatalogs, code));
    TGettext gettext(base.path());

    const TLanguageLists lists = gettext.LanguageStartUp(QStringLiteral("es"));

    EXPECT_EQ(lists.LangCodes, QStringList({"en", "es"}));
    EXPECT_EQ(lists.LangNames, QStringList({"en", "es"}));
    // Without the names catalog the switch to the stored language still takes place.
    EXPECT_EQ(Tr("Load Memory"), QStringLiteral("Cargar memoria"));
}

TEST_F(TGettextTest, StartUpWithoutCatalogsGivesEmptyLists)
{
    TEnvironmentGuard::Start({{"LANG", "C.UTF-8"}});
    QTemporaryDir base;
    TGettext gettext(base.path());

    const TLanguageLists lists = gettext.LanguageStartUp(QStringLiteral("es"));

    EXPECT_TRUE(lists.LangCodes.isEmpty());
    EXPECT_TRUE(lists.LangNames.isEmpty());
    // A stored code without a catalog leaves the texts untranslated.
    EXPECT_EQ(gettext.GetCurrentLanguage(), QStringLiteral("es"));
    EXPECT_EQ(Tr("Load Memory"), QStringLiteral("Load Memory"));
}

// Whatever language the process starts in, choosing one switches the texts at once, and back.
struct TStartRow {
    const char* name;
    // The language variables handed to TEnvironmentGuard::Start before the TGettext object is
    // made.
    TEnvironmentGuard::TVariables variables;
};

void PrintTo(const TStartRow& row, std::ostream* os)
{
    *os << row.name;
}

class TGettextSwitch : public testing::TestWithParam<TStartRow> {
protected:
    TEnvironmentGuard environment_;
};

TEST_P(TGettextSwitch, ChoosingALanguageTakesEffectAtOnce)
{
    TEnvironmentGuard::Start(GetParam().variables);
    TGettext gettext(kCatalogs);

    gettext.UseLanguage(QStringLiteral("es"));
    EXPECT_EQ(Tr("Load Memory"), QStringLiteral("Cargar memoria"));
    EXPECT_EQ(Tr("Volt's"), QStringLiteral("Voltios"));

    // The en catalog holds only "Volt's", so after this switch "Load Memory" stays as written
    // while "Volt's" becomes "Volts".
    gettext.UseLanguage(QStringLiteral("en"));
    EXPECT_EQ(gettext.GetCurrentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(Tr("Load Memory"), QStringLiteral("Load Memory"));
    EXPECT_EQ(Tr("Volt's"), QStringLiteral("Volts"));

    // Returning to es after en shows that each switch replaces the previous catalog instead of
    // keeping the first one.
    gettext.UseLanguage(QStringLiteral("es"));
    EXPECT_EQ(Tr("Volt's"), QStringLiteral("Voltios"));
    EXPECT_EQ(TGettext::Translate(QStringLiteral("Load Memory")), QStringLiteral("Cargar memoria"));
#ifndef _WIN32
    // A plain gettext() call uses the domain "default" too.
    EXPECT_STREQ(::gettext("Load Memory"), "Cargar memoria");
#endif

    // A language without a catalog shows the texts as written.
    gettext.UseLanguage(QStringLiteral("pt"));
    EXPECT_EQ(gettext.GetCurrentLanguage(), QStringLiteral("pt"));
    EXPECT_EQ(Tr("Volt's"), QStringLiteral("Volt's"));
}

// The rows start the process with no language, in the C or POSIX locale, under a locale that may
// be missing, with LC_ALL=C hiding a Spanish LANG, and with C.UTF-8; each row expects the same
// results from UseLanguage.
INSTANTIATE_TEST_SUITE_P(
    Rows, TGettextSwitch,
    testing::Values(TStartRow{"LangUnset", {}},
                    TStartRow{"LangC", {{"LANG", "C"}}},
                    TStartRow{"LangPosix", {{"LANG", "POSIX"}}},
                    TStartRow{"LangNotInstalled", {{"LANG", "de_DE.UTF-8"}}},
                    TStartRow{"LcAllC", {{"LC_ALL", "C"}, {"LANG", "es_AR.UTF-8"}}},
                    TStartRow{"LangCUtf8", {{"LANG", "C.UTF-8"}}}),
    [](const testing::TestParamInfo<TStartRow>& info) { return info.param.name; });

// Without a chosen language the environment's applies.
struct TEnvironmentRow {
    const char* name;
    TEnvironmentGuard::TVariables variables;
    // The code GetCurrentLanguage must report, empty when the environment names no language.
    const char* currentLanguage;
    const char* volts; // "Volt's" translated
};

void PrintTo(const TEnvironmentRow& row, std::ostream* os)
{
    *os << row.name;
}

class TGettextEnvironment : public testing::TestWithParam<TEnvironmentRow> {
protected:
    TEnvironmentGuard environment_;
};

TEST_P(TGettextEnvironment, AnEmptyCodeGivesTheEnvironmentsLanguage)
{
    const TEnvironmentRow& row = GetParam();
    TEnvironmentGuard::Start(row.variables);
    TGettext gettext(kCatalogs);
#ifdef _WIN32
    if (row.variables.empty()) {
        // Windows sets none of the variables: its user's display language is the language.
        EXPECT_EQ(gettext.GetCurrentLanguage(),
                  QLocale::system().uiLanguages().value(0).replace(u'-', u'_'));
        return;
    }
#endif

    // As made, and at start-up with an empty stored code.
    EXPECT_EQ(gettext.GetCurrentLanguage(), QString::fromUtf8(row.currentLanguage));
    EXPECT_EQ(Tr("Volt's"), QString::fromUtf8(row.volts));
    // An empty stored code at start-up keeps the language the environment gave.
    gettext.LanguageStartUp({});
    EXPECT_EQ(gettext.GetCurrentLanguage(), QString::fromUtf8(row.currentLanguage));
    EXPECT_EQ(Tr("Volt's"), QString::fromUtf8(row.volts));

    // Back to it after another language: the environment is the one found at the start.
    gettext.UseLanguage(QStringLiteral("xx"));
    gettext.UseLanguage({});
    EXPECT_EQ(gettext.GetCurrentLanguage(), QString::fromUtf8(row.currentLanguage));
    EXPECT_EQ(Tr("Volt's"), QString::fromUtf8(row.volts));
}

// currentLanguage follows LANGUAGE, then LC_ALL, then LC_MESSAGES, then LANG, taking LANGUAGE's
// first entry; the encoding is dropped and the modifier kept, so "sr_RS.UTF-8@latin" gives
// "sr_RS@latin". C, C.UTF-8, or LC_ALL=C ahead of LANG give an empty code. Translations fall back
// from es_AR to es and from fr to the next entry, es, while de_DE and sr_RS have no catalog and
// keep "Volt's".
INSTANTIATE_TEST_SUITE_P(
    Rows, TGettextEnvironment,
    testing::Values(
        TEnvironmentRow{"Unset", {}, "", "Volt's"},
        TEnvironmentRow{"LangC", {{"LANG", "C"}}, "", "Volt's"},
        TEnvironmentRow{"LangCUtf8", {{"LANG", "C.UTF-8"}}, "", "Volt's"},
        TEnvironmentRow{"LangWithoutCatalog", {{"LANG", "de_DE.UTF-8"}}, "de_DE", "Volt's"},
        TEnvironmentRow{"CountryFallsBackToLanguage", {{"LANG", "es_AR.UTF-8"}}, "es_AR",
                        "Voltios"},
        TEnvironmentRow{"LanguageComesFirst",
                        {{"LANGUAGE", "fr:es"}, {"LANG", "en_US.UTF-8"}}, "fr", "Voltios"},
        TEnvironmentRow{"LcAllBeforeLang",
                        {{"LC_ALL", "es_ES.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "es_ES", "Voltios"},
        TEnvironmentRow{"LcMessagesBeforeLang",
                        {{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "es_AR.UTF-8"}}, "en_GB",
                        "Volts"},
        TEnvironmentRow{"LcAllCMeansNoLanguage", {{"LC_ALL", "C"}, {"LANG", "es_AR.UTF-8"}}, "",
                        "Volt's"},
        TEnvironmentRow{"ModifierIsKept", {{"LANG", "sr_RS.UTF-8@latin"}}, "sr_RS@latin",
                        "Volt's"}),
    [](const testing::TestParamInfo<TEnvironmentRow>& info) { return info.param.name; });

#ifndef _WIN32 // libintl's text domain and the LC_MESSAGES locale
TEST_F(TGettextTest, PutsTheTextDomainLanguageAndLocaleBackWhenDestroyed)
{
    // Two passes, with LANGUAGE set to xx and unset, so the restore covers both putting a value
    // back and leaving the variable absent.
    for (const bool languageSet : {true, false}) {
        TEnvironmentGuard::Start(languageSet ? TEnvironmentGuard::TVariables{{"LANGUAGE", "xx"}}
                                             : TEnvironmentGuard::TVariables{});
        // Neither pass sets LC_ALL, LC_MESSAGES or LANG, so Start leaves LC_MESSAGES at "C", the
        // value checked again after destruction.
        ASSERT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
        // Copied into a std::string so the check after destruction compares text, not the buffer
        // that textdomain returns.
        const std::string textDomain = textdomain(nullptr);
        {
            // The inner block ends the TGettext object's life before the checks of what it
            // restored.
            TGettext gettext(kCatalogs);
            gettext.UseLanguage(QStringLiteral("es"));
            EXPECT_EQ(Tr("Load Memory"), QStringLiteral("Cargar memoria"));
        }
        EXPECT_EQ(qEnvironmentVariableIsSet("LANGUAGE"), languageSet);
        EXPECT_EQ(qgetenv("LANGUAGE"), languageSet ? QByteArray("xx") : QByteArray());
        EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
        EXPECT_EQ(textdomain(nullptr), textDomain);
        EXPECT_EQ(Tr("Load Memory"), QStringLiteral("Load Memory"));
    }
}
#endif

TEST_F(TGettextTest, TranslatesListsThroughADomain)
{
    TEnvironmentGuard::Start({{"LANG", "C.UTF-8"}});
    TGettext gettext(kCatalogs);
    gettext.UseLanguage(QStringLiteral("es"));

    // Each entry goes through the default domain under es; an unknown msgid and the empty one come
    // back unchanged.
    EXPECT_EQ(gettext.TranslateProperties({"Load Memory", "Unknown", ""}, "default"),
              QStringList({"Cargar memoria", "Unknown", ""}));

    // A domain bound to one file is the same in every language.
    gettext.bindtextdomainToFile(QStringLiteral("names"),
                                 kCatalogs + QStringLiteral("/locale/languagecodes.mo"));
    // Looping over en, es and xx shows that the translation of a domain bound to one file does not
    // depend on the current language.
    for (const char* language : {"en", "es", "xx"}) {
        gettext.UseLanguage(QString::fromUtf8(language));
        EXPECT_EQ(gettext.TranslateProperties({"es", "en", "pt"}, "names"),
                  QStringList({"Español", "English", "pt"}))
            << language;
    }

    // Rebinding to a file that does not exist replaces the earlier binding, so "es" comes back as
    // written.
    gettext.bindtextdomainToFile(QStringLiteral("names"), kCatalogs + QStringLiteral("/none.mo"));
    EXPECT_EQ(gettext.TranslateProperties({"es"}, "names"), QStringList({"es"}));
}

TEST_F(TGettextTest, TheEmptyTextStaysEmpty)
{
    TEnvironmentGuard::Start({{"LANG", "C.UTF-8"}});
    TGettext gettext(kCatalogs);
    gettext.UseLanguage(QStringLiteral("es"));
    // gettext itself would answer with the catalog's header.
    EXPECT_EQ(Tr(""), QString());
    // The QString overload gives an empty result for a null text as well.
    EXPECT_EQ(TGettext::Translate(QString()), QString());
}

TEST_F(TGettextTest, TheMarkingMacros)
{
    TEnvironmentGuard::Start({{"LANG", "C.UTF-8"}});
    TGettext gettext(kCatalogs);
    gettext.UseLanguage(QStringLiteral("es"));

    // N_ only marks: the window keeps the English text and translates it later.
    EXPECT_STREQ(N_("Load Memory"), "Load Memory");
    // _ translates at the moment of the call, under the language chosen just above.
    EXPECT_EQ(_("Load Memory"), QStringLiteral("Cargar memoria"));
}

} // namespace
