#pragma once

#include <QString>

class QCustomPlot;

// Exports a plot as it shows, as an image (PNG, JPEG, BMP) or a PDF document, in the format
// the file's suffix names. The file is written beside its target and takes its place only once
// complete, so a failure (a full disk, a folder that is not there) leaves the old file as it
// was, and every failure is reported.
class TPlotExport {
public:
    // Whether `suffix` (lower case, without the dot) names a format Write knows.
    static bool Knows(const QString& suffix);
    // Writes `plot` to `path`. False with `error` saying why.
    static bool Write(QCustomPlot& plot, const QString& path, QString& error);
};
