#pragma once

#include "settings/TMoCatalog.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// The part of gettext the program uses, over its own catalog reader, where there is no libintl
// (Windows): domains bound to a locale folder, the current text domain, and for each domain
// the catalog of the language LANGUAGE names ("es_AR:es", the first that has one; "es_AR" also
// finds "es"). As with gettext, the catalogs are looked up again when the text domain is set,
// even to the same name.
class TCatalogShelf {
public:
    static TCatalogShelf& Instance();

    // The current text domain; with a domain, it becomes current and every bound domain's
    // catalog is looked up again.
    const char* TextDomain(const char* domain);
    void Bind(const char* domain, const QString& localeDir);
    // The translation of `msgid` through `domain`, or `msgid` itself.
    const char* Translate(const char* domain, const char* msgid) const;

private:
    void Load(const QByteArray& domain);

    QByteArray FCurrent = "messages";
    QHash<QByteArray, QString> FDirs;
    QHash<QByteArray, TMoCatalog> FCatalogs;
};
