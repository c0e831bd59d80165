/*
 * Writes a QCustomPlot to a file in the format its suffix names. Knows accepts "pdf" and any
 * suffix ImageFormat maps to a QImageWriter format. Write lowercases the suffix, turns down
 * unknown ones with a message, and hands TUserFile::Replace a callback that gets the open device
 * and fills its error text. Images are rendered through toPixmap and QImageWriter. PDFs are drawn
 * as vectors on one page sized to the plot's viewport.
 */
#include "ui/datalog/TPlotExport.h"

#include "files/TUserFile.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <qcustomplot.h>

#include "settings/Gettext.h"

namespace {

// The format QImageWriter knows a suffix by.
QByteArray ImageFormat(const QString& suffix)
{
    // Both spellings share one format name: "Plot.JPG", lowercased by Write to "jpg", gives
    // "jpeg".
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    // For these two the suffix is itself the format name.
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp"))
        return suffix.toLatin1();
    // Empty means an unknown suffix, and Knows depends on that.
    return {};
}

bool WriteImage(QCustomPlot& plot, QIODevice& file, const QByteArray& format, QString& error)
{
    QImageWriter writer(&file, format);
    // toPixmap renders the plot at its current size, so the picture matches what is on screen.
    if (!writer.write(plot.toPixmap().toImage())) {
        error = writer.errorString();
        return false;
    }
    return true;
}

// A failed write of the document shows in the file's error, which Replace reads.
bool WritePdf(QCustomPlot& plot, QIODevice& file, QString& error)
{
    // The page measures as many points as the viewport has pixels and has no margins. setWindow
    // below maps the plot's pixels onto it, so an 800x400 viewport fills an 800x400-point page,
    // and ExactMatch keeps Qt from snapping the size to a standard paper size.
    const QSize size = plot.viewport().size();
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Brevon"));
    writer.setResolution(96);
    writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QCPPainter painter;
    if (!painter.begin(&writer)) {
        error = _("The PDF document could not be started.");
        return false;
    }
    // Vectorized mode draws lines and text as PDF vectors rather than into a pixmap.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setWindow(QRect(QPoint(0, 0), size));
    plot.toPainter(&painter, size.width(), size.height());
    // The document's end is written here.
    painter.end();
    return true;
}

} // namespace

bool TPlotExport::Knows(const QString& suffix)
{
    return suffix == QLatin1String("pdf") || !ImageFormat(suffix).isEmpty();
}

bool TPlotExport::Write(QCustomPlot& plot, const QString& path, QString& error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!Knows(suffix)) {
        error = _("Brevon exports the view as .png, .jpg, .bmp or .pdf, not as \"%1\".")
                    .arg(suffix);
        return false;
    }
    return TUserFile::Replace(
        path,
        [&plot, &suffix](QIODevice& file, QString& why) {
            // Knows has already passed the suffix, so any suffix other than pdf has an image
            // format here.
            return suffix == QLatin1String("pdf") ? WritePdf(plot, file, why)
                                                  : WriteImage(plot, file, ImageFormat(suffix), why);
        },
        error);
}
