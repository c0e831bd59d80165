#include "ui/datalog/TPlotExport.h"

#include "files/TUserFile.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <qcustomplot.h>

#include <cerrno>
#include <cstring>

#include "settings/Gettext.h"

namespace {

// The format QImageWriter knows a suffix by.
QByteArray ImageFormat(const QString& suffix)
{
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp"))
        return suffix.toLatin1();
    return {};
}

// Why a write to `file` failed: its own error when it has one, else the system's, else
// `fallback` (what the writer on top of it said).
QString WriteError(const QSaveFile& file, int cause, const QString& fallback)
{
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (cause != 0)
        return QString::fromLocal8Bit(std::strerror(cause));
    return fallback;
}

bool WriteImage(QCustomPlot& plot, QSaveFile& file, const QByteArray& format, QString& error)
{
    const QImage image = plot.toPixmap().toImage();
    QImageWriter writer(&file, format);
    errno = 0;
    if (!writer.write(image)) {
        error = WriteError(file, errno, writer.errorString());
        return false;
    }
    return true;
}

bool WritePdf(QCustomPlot& plot, QSaveFile& file, QString& error)
{
    const QSize size = plot.viewport().size();
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Brevon"));
    writer.setResolution(96);
    writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QCPPainter painter;
    if (!painter.begin(&writer)) {
        error = WriteError(file, 0, _("The PDF document could not be started."));
        return false;
    }
    painter.setMode(QCPPainter::pmVectorized);
    painter.setWindow(QRect(QPoint(0, 0), size));
    plot.toPainter(&painter, size.width(), size.height());
    errno = 0;
    // The document's end is written here: a failed write shows in the file's error.
    painter.end();
    if (file.error() != QFileDevice::NoError) {
        error = WriteError(file, errno, QString());
        return false;
    }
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
    error = TUserFile::Refusal(path);
    if (!error.isEmpty())
        return false;
    // Unbuffered, so that a write that fails fails at once and shows in the file's error,
    // which makes the commit fail: a buffered write left for the commit's flush could pass a
    // short file for a whole one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    const bool written = suffix == QLatin1String("pdf")
        ? WritePdf(plot, file, error)
        : WriteImage(plot, file, ImageFormat(suffix), error);
    if (!written) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
