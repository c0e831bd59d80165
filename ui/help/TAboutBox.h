#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// "About Brevon": the version, the licence, the libraries with their versions and the
// languages of the catalogs.
class TAboutBox {
public:
    // The box's text, as HTML.
    static QString Text(const QStringList& languageNames);
    static void Show(QWidget* parent, const QStringList& languageNames);
};
