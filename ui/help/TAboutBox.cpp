/*
 * Builds the HTML of the About box: the title and version, a description, the licence, the
 * versions of the libraries in use, the catalog languages passed in and the name of the operating
 * system. Show puts that text into a modal information box.
 */
#include "ui/help/TAboutBox.h"

#include "history/THistoryStore.h"
#include "link/TLibusbTransport.h"
#include "protocol/TFixedTexts.h"

#include <QMessageBox>
#include <QSysInfo>
#include <QtGlobal>

#include <qcustomplot.h>

#include "settings/Gettext.h"

QString TAboutBox::Text(const QStringList& languageNames)
{
    // Qt's version comes from qVersion at run time, and QCustomPlot's from its header macro at
    // build time.
    const QString libraries = QStringList {
        QStringLiteral("Qt %1").arg(QLatin1String(qVersion())),
        QStringLiteral("QCustomPlot %1").arg(QLatin1String(QCUSTOMPLOT_VERSION_STR)),
        QStringLiteral("libusb %1").arg(QString::fromStdString(TLibusbTransport::Version())),
        QStringLiteral("SQLite %1").arg(THistoryStore::SqliteVersion()),
    }.join(QStringLiteral(", "));
    // Each translated or outside text is HTML-escaped before it is placed inside the tags, because
    // the box shows rich text. A "&" or "<" in a language name or an OS name would otherwise be
    // read as markup.
    return QStringLiteral("<h3>%1 %2</h3>").arg(QLatin1String(TFixedTexts::AppTitle),
                                                 QLatin1String(TFixedTexts::AppVersion))
        + QStringLiteral("<p>%1</p>").arg(
            _("Sets up and watches the Orbel controller of a natural-gas conversion kit "
              "through the KORVEL-CONNECT USB adapter.")
                .toHtmlEscaped())
        + QStringLiteral("<p>%1</p>").arg(
            _("Licence: GNU General Public License, version 3 or later. It comes with no "
              "warranty.")
                .toHtmlEscaped())
        + QStringLiteral("<p>%1</p>").arg(_("Libraries: %1.").arg(libraries).toHtmlEscaped())
        + QStringLiteral("<p>%1</p>").arg(
            _("Languages: %1.").arg(languageNames.join(QStringLiteral(", "))).toHtmlEscaped())
        + QStringLiteral("<p>%1</p>").arg(QSysInfo::prettyProductName().toHtmlEscaped());
}

void TAboutBox::Show(QWidget* parent, const QStringList& languageNames)
{
    QMessageBox box(QMessageBox::Information, _("About Brevon"), Text(languageNames),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("AboutBox"));
    // Rich text is set outright so that the h3 and p tags are rendered rather than left to
    // auto-detection.
    box.setTextFormat(Qt::RichText);
    box.exec();
}
