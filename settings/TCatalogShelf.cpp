/*
 * Loads, for each bound domain, the .mo catalog of the first language LANGUAGE lists that has one,
 * and answers lookups from it. Bind records a domain's folder and loads it at once; TextDomain
 * with a name reloads every bound domain; Translate falls back to the msgid.
 */
#include "settings/TCatalogShelf.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// The catalog folders to try for LANGUAGE, in order: each entry without its charset, then its
// language alone. "C" and "POSIX" ask for no translation.
QStringList Candidates(const QByteArray& languages)
{
    QStringList codes;
    for (const QByteArray& entry : languages.split(':')) {
        QString code = QString::fromUtf8(entry);
        // Cuts the charset up to any "@": "sr_RS.UTF-8@latin" becomes "sr_RS@latin", "es_AR.UTF-8"
        // becomes "es_AR".
        const qsizetype dot = code.indexOf(u'.');
        if (dot >= 0) {
            const qsizetype at = code.indexOf(u'@', dot);
            code.remove(dot, (at < 0 ? code.size() : at) - dot);
        }
        if (code.isEmpty() || code == u"C" || code == u"POSIX")
            continue;
        codes << code;
        // "es_AR" also adds "es" after it; a leading underscore adds nothing.
        const qsizetype underscore = code.indexOf(u'_');
        if (underscore > 0)
            codes << code.left(underscore);
    }
    return codes;
}

} // namespace

TCatalogShelf& TCatalogShelf::Instance()
{
    static TCatalogShelf shelf;
    return shelf;
}

const char* TCatalogShelf::TextDomain(const char* domain)
{
    if (domain != nullptr) {
        FCurrent = domain;
        for (auto it = FDirs.cbegin(); it != FDirs.cend(); ++it)
            Load(it.key());
    }
    return FCurrent.constData();
}

void TCatalogShelf::Bind(const char* domain, const QString& localeDir)
{
    FDirs.insert(domain, localeDir);
    Load(domain);
}

void TCatalogShelf::Load(const QByteArray& domain)
{
    TMoCatalog catalog;
    const QDir dir(FDirs.value(domain));
    const QString file = QStringLiteral("/LC_MESSAGES/%1.mo").arg(QString::fromUtf8(domain));
    for (const QString& code : Candidates(qgetenv("LANGUAGE"))) {
        const QString path = dir.filePath(code + file);
        // A failed Load moves on to the next candidate.
        if (QFileInfo(path).isFile() && catalog.Load(path))
            break;
    }
    // Replaces the domain's earlier catalog, so a reload drops the old language's translations.
    FCatalogs.insert(domain, std::move(catalog));
}

const char* TCatalogShelf::Translate(const char* domain, const char* msgid) const
{
    // Every text shown goes through here: the keys are looked up without copying them.
    const auto catalog = FCatalogs.constFind(QByteArray::fromRawData(domain, qstrlen(domain)));
    if (catalog == FCatalogs.constEnd())
        return msgid;
    const QByteArray* translated = catalog->Find(QByteArray::fromRawData(msgid, qstrlen(msgid)));
    // The returned text lives in the stored catalog until a later Load replaces it.
    return translated != nullptr ? translated->constData() : msgid;
}
