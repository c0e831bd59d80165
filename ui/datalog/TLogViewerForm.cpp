/*
 * Shows a datalog file in a window with a plot, a channel panel and a summary line. Open checks
 * the file with a new TDatalogReader and then returns at once. A zero-interval timer then calls
 * LoadSlice, which reads rows into a fresh TDatalogColumns for up to 40 ms at a time and advances
 * the progress bar from the reader's position. Loaded moves the finished columns into FLog,
 * gathers the skipped-row details and the control-set comments, drops the reader and gives the log
 * to the plot. Cursor moves from the plot refresh the per-channel readouts and the control-set
 * label. Export goes through a dialog seam and then TPlotExport.
 */
#include "ui/datalog/TLogViewerForm.h"

#include "datalog/TDatalogColumns.h"
#include "datalog/TDatalogReader.h"
#include "ui/datalog/TPlotExport.h"
#include "settings/TComponentTranslator.h"
#include "ui/datalog/TLogPlot.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "settings/Gettext.h"

namespace {

// Rows read between two looks at the clock, and how long one slice of the loading runs before
// the event loop has its turn.
constexpr std::size_t kRowsPerStep = 8192;
// The loop reads at least one step per slice, so a slice can run past 40 ms by up to one step of
// 8192 rows.
constexpr qint64 kSliceMs = 40;
// The progress bar runs from 0 to 1000, that is, in thousandths of the file.
constexpr int kProgressSteps = 1000;
constexpr int kPanelWidth = 250;
// Comments that begin with this prefix name a control set; other comments are ignored.
constexpr std::string_view kControlSetComment = "control set ";
constexpr int kShownHashDigits = 12;

QString TimeText(int64_t ms)
{
    // For example, 3725042 ms gives s = 3725, so the text is "1:02:05.042". The hours field is not
    // padded.
    const int64_t s = ms / 1000;
    return QString::asprintf("%lld:%02lld:%02lld.%03lld", static_cast<long long>(s / 3600),
                             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                             static_cast<long long>(ms % 1000));
}

QIcon Swatch(const QColor& color)
{
    // A 12x12 pixmap filled with the channel colour. The rectangle from 0 to 11 draws a grey
    // 1-pixel border on its outer edge.
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QColor(60, 60, 60));
    painter.drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
}

// "control set file=car.mem sha256=<64 hex>" as the list shows it: the file's name (or that
// there was none) and the start of the hash.
QString ControlSetName(std::string_view comment)
{
    // Precondition: the caller has already checked that the comment starts with the prefix.
    comment.remove_prefix(kControlSetComment.size());
    // For example, "file=car.mem sha256=0123456789abcdef…" gives "car.mem (0123456789ab)". Without
    // " sha256=" the whole rest is the file part and no hash is shown.
    const std::size_t hashAt = comment.rfind(" sha256=");
    std::string_view file = comment.substr(0, hashAt);
    if (file.substr(0, 5) == "file=")
        file.remove_prefix(5);
    const std::string_view hash =
        hashAt == std::string_view::npos ? std::string_view() : comment.substr(hashAt + 8);
    // An empty file part, for example a bare "file=", shows as "no file".
    QString name = file.empty() ? _("no file") : QString::fromUtf8(file.data(), qsizetype(file.size()));
    if (!hash.empty())
        name += QStringLiteral(" (%1)").arg(
            QString::fromLatin1(hash.substr(0, kShownHashDigits).data(),
                                qsizetype(std::min<std::size_t>(hash.size(), kShownHashDigits))));
    return name;
}

} // namespace

TLogViewerForm::TLogViewerForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LogViewerForm"));
    // Closing the window also deletes it, together with any load in progress.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(N_("Log viewer")));
    BuildWindow();
    // With an interval of 0, a slice runs each time the event loop has handled its pending events.
    FSlices.setInterval(0);
    connect(&FSlices, &QTimer::timeout, this, &TLogViewerForm::LoadSlice);
    ChooseExportFile = [this] {
        // The unique_ptr deletes the dialog once exec returns, whatever the choice.
        const std::unique_ptr<QFileDialog> dialog(NewExportDialog());
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    };
    ShowError = [this](const QString& message) {
        QMessageBox::critical(this, windowTitle(), message);
    };
    // Runs after BuildWindow, so every text marked with N_ above is translated.
    TranslateComponent(this);
}

TLogViewerForm::~TLogViewerForm() = default;

void TLogViewerForm::BuildWindow()
{
    resize(1120, 720);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    FShowAll = new QPushButton(QStringLiteral(N_("Show all")), this);
    FShowAll->setObjectName(QStringLiteral("BShowAll"));
    connect(FShowAll, &QPushButton::clicked, this, &TLogViewerForm::BShowAllClick);
    FExport = new QPushButton(QStringLiteral(N_("Export...")), this);
    FExport->setObjectName(QStringLiteral("BExport"));
    connect(FExport, &QPushButton::clicked, this, &TLogViewerForm::BExportClick);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("LoadProgress"));
    FProgress->setRange(0, kProgressSteps);
    FProgress->setFixedWidth(240);
    FProgress->hide();
    auto* hint = new QLabel(
        QStringLiteral(N_("Drag to pan. The wheel zooms the axis under it. A click places the "
                          "cursor; the arrow keys move it.")),
        this);
    hint->setObjectName(QStringLiteral("LHint"));
    top->addWidget(FShowAll);
    top->addWidget(FExport);
    top->addSpacing(12);
    top->addWidget(hint, 1);
    top->addWidget(FProgress);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    FPlot = new TLogPlot(this);
    middle->addWidget(FPlot, 1);
    connect(FPlot, &TLogPlot::cursorMoved, this, &TLogViewerForm::ShowCursor);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ChannelPanel"));
    panel->setFixedWidth(kPanelWidth);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(0, 0, 0, 0);
    FCursorLabel = new QLabel(panel);
    FCursorLabel->setObjectName(QStringLiteral("LCursor"));
    QFont bold = FCursorLabel->font();
    bold.setBold(true);
    FCursorLabel->setFont(bold);
    TP_Ignore(FCursorLabel);
    side->addWidget(FCursorLabel);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    // One row per channel: the grid row is the channel's id, and FChannels is indexed by the same
    // id.
    for (const TDatalogChannel& ch : TDatalogChannel::All()) {
        TChannelRow& row = FChannels[ch.id];
        row.box = new QCheckBox(QString::fromUtf8(ch.caption), panel);
        row.box->setObjectName(QStringLiteral("Channel%1").arg(int(ch.id)));
        row.box->setIcon(Swatch(TLogPlot::ColorOf(ch.id)));
        row.box->setChecked(true);
        connect(row.box, &QCheckBox::toggled, this,
                [this, id = ch.id](bool on) { FPlot->SetChannelShown(id, on); });
        row.value = new QLabel(panel);
        row.value->setObjectName(QStringLiteral("Value%1").arg(int(ch.id)));
        row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TP_Ignore(row.value);
        grid->addWidget(row.box, int(ch.id), 0);
        grid->addWidget(row.value, int(ch.id), 1);
    }
    side->addLayout(grid);
    side->addSpacing(8);
    auto* controlSetTitle = new QLabel(QStringLiteral(N_("Control set")), panel);
    controlSetTitle->setFont(bold);
    side->addWidget(controlSetTitle);
    FControlSetLabel = new QLabel(panel);
    FControlSetLabel->setObjectName(QStringLiteral("LControlSet"));
    FControlSetLabel->setWordWrap(true);
    TP_Ignore(FControlSetLabel);
    side->addWidget(FControlSetLabel);
    side->addStretch(1);
    middle->addWidget(panel);
    root->addLayout(middle, 1);

    FSummary = new QLabel(this);
    FSummary->setObjectName(QStringLiteral("LSummary"));
    FSummary->setWordWrap(true);
    TP_Ignore(FSummary);
    root->addWidget(FSummary);
}

bool TLogViewerForm::Open(const QString& path)
{
    // The new file is opened on its own reader first, so a failed open keeps the current log and
    // any load in progress. Only FPath and FError change.
    auto reader = std::make_unique<TDatalogReader>();
    FPath = path;
    if (!reader->Open(path)) {
        FError = reader->ErrorText();
        return false;
    }
    FError.clear();
    setWindowTitle(QStringLiteral("%1 \u2013 %2").arg(QFileInfo(path).fileName(), _("Log viewer")));
    TP_Ignore(this);
    // Replacing the reader and the columns drops a load that was in progress, along with its
    // partial rows.
    FReader = std::move(reader);
    FLoading = std::make_unique<TDatalogColumns>();
    FLog.reset();
    // The plot stays empty until Loaded hands it the new log.
    FPlot->SetLog(nullptr);
    FSummary->setText(_("Loading %1...").arg(QDir::toNativeSeparators(path)));
    FProgress->setValue(0);
    FProgress->show();
    // Open returns before any row is read; the rows arrive slice by slice.
    FSlices.start();
    return true;
}

void TLogViewerForm::LoadSlice()
{
    // Guards against a timer call that comes after Loaded has dropped the reader.
    if (!FReader)
        return;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (more && clock.elapsed() < kSliceMs)
        more = FLoading->ReadFrom(*FReader, kRowsPerStep);
    // Taking at least 1 avoids a division by zero on an empty file. For example, position 5000 of
    // 20000 bytes gives 250 of 1000.
    const qint64 size = std::max<qint64>(FReader->FileSize(), 1);
    FProgress->setValue(int(std::min<qint64>(FReader->Position() * kProgressSteps / size,
                                             kProgressSteps)));
    if (!more)
        Loaded();
}

void TLogViewerForm::FinishLoading()
{
    // Reads everything that is left in one go. Loaded resets FReader, so the loop ends, and with
    // no load pending it does nothing.
    while (FReader) {
        FLoading->ReadFrom(*FReader, TDatalogColumns::kMaxRows);
        Loaded();
    }
}

void TLogViewerForm::Loaded()
{
    FSlices.stop();
    // Only Loaded finishes the columns, and it is called only while a reader is set.
    FLoading->Finish();
    FSkipped = FReader->SkippedRows();
    QStringList details;
    for (const TDatalogReader::TSkip& skip : FReader->FirstSkips())
        details << _("Line %1: %2")
                       .arg(skip.line)
                       .arg(TGettext::Translate(TDatalogFormat::ErrorText(skip.error)));
    // "..." shows that more rows were skipped than the reader lists.
    if (FSkipped > int64_t(details.size()))
        details << QStringLiteral("...");
    FSkipDetails = details.join(u'\n');
    FControlSets.clear();
    // The marks keep the comments' order, each with the row it follows.
    for (const TDatalogReader::TComment& c : FReader->Comments())
        if (std::string_view(c.text).substr(0, kControlSetComment.size()) == kControlSetComment)
            FControlSets.push_back({ c.afterRow, ControlSetName(c.text) });
    // A read that fails partway keeps the rows read so far, and its error goes into the summary.
    if (FReader->ReadFailed())
        FError = FReader->ErrorText();
    // The columns move into FLog before the reader is dropped, and only then does the plot get the
    // new log.
    FLog = std::move(FLoading);
    FReader.reset();
    FProgress->hide();
    FPlot->SetLog(FLog.get());
    ShowSummary();
    ShowCursor();
    emit loaded();
}

const TDatalogColumns* TLogViewerForm::Log() const
{
    return FLog.get();
}

QString TLogViewerForm::ReadOut(TId channel) const
{
    if (!FLog || FLog->Rows() == 0)
        return {};
    // The cursor position is scaled by 1000, in the unit RowAt takes, and mapped to its row.
    const std::size_t row = FLog->RowAt(FPlot->Cursor() * 1000);
    // A channel with no value in this row shows an en dash.
    if (!FLog->Present(channel, row))
        return QStringLiteral("\u2013");
    const TDatalogChannel& ch = TDatalogChannel::Get(channel);
    const QString value = ch.ValueText(FLog->Raw(channel, row));
    // The unit is translated and appended after a space, and channels without a unit show the bare
    // value.
    return ch.unit ? value + u' ' + TGettext::Translate(ch.unit) : value;
}

QString TLogViewerForm::CursorText() const
{
    return FCursorLabel->text();
}

QString TLogViewerForm::ControlSetText() const
{
    return FControlSetLabel->text();
}

QString TLogViewerForm::SummaryText() const
{
    return FSummary->text();
}

void TLogViewerForm::ShowCursor()
{
    // With no log or no rows, the label shows a plain "Cursor" and every readout is cleared.
    if (!FLog || FLog->Rows() == 0) {
        FCursorLabel->setText(_("Cursor"));
        for (const TChannelRow& row : FChannels)
            row.value->clear();
        FControlSetLabel->clear();
        return;
    }
    const std::size_t row = FLog->RowAt(FPlot->Cursor() * 1000);
    FCursorLabel->setText(_("Cursor at %1").arg(TimeText(FLog->TimeMs(row))));
    for (const TDatalogChannel& ch : TDatalogChannel::All())
        FChannels[ch.id].value->setText(ReadOut(ch.id));
    // The last control set named before the cursor's row.
    QString controlSet = _("not named in the log");
    // A mark applies to the rows after its afterRow. For example, a mark at row 10 shows from row
    // 11 on, and at row 10 the earlier set is still shown. The last matching mark in list order
    // wins.
    for (const TControlSetMark& mark : FControlSets)
        if (mark.afterRow < int64_t(row))
            controlSet = mark.text;
    FControlSetLabel->setText(controlSet);
}

void TLogViewerForm::ShowSummary()
{
    // The default locale groups the digits of the row counts.
    const QLocale locale;
    QStringList parts;
    parts << _("%1 rows over %2")
                 .arg(locale.toString(qulonglong(FLog->Rows())), TimeText(FLog->DurationMs()));
    if (FSkipped > 0)
        parts << _("%1 rows could not be read and were skipped")
                     .arg(locale.toString(qlonglong(FSkipped)));
    if (FLog->Truncated())
        parts << _("the log goes on beyond what the viewer holds: only its beginning is shown");
    if (!FError.isEmpty())
        parts << FError;
    FSummary->setText(parts.join(QStringLiteral(" \u00b7 ")));
    // The tooltip lists the first skipped lines and their errors.
    FSummary->setToolTip(FSkipDetails);
}

void TLogViewerForm::BShowAllClick()
{
    FPlot->ShowAll();
}

QFileDialog* TLogViewerForm::NewExportDialog()
{
    // The proposed file sits beside the log with its base name, so run.csv proposes run.png.
    const QFileInfo log(FPath);
    auto* dialog = new QFileDialog(this, _("Export the view"),
                                   log.dir().filePath(log.completeBaseName()
                                                      + QStringLiteral(".png")));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = { _("PNG image (*.png)"), _("JPEG image (*.jpg *.jpeg)"),
                                  _("PDF document (*.pdf)") };
    const QStringList suffixes = { QStringLiteral("png"), QStringLiteral("jpg"),
                                   QStringLiteral("pdf") };
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffixes[0]);
    // The default suffix follows the chosen filter. An unknown filter gives index -1, so value()
    // falls back to png.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters, suffixes](const QString& f) {
        dialog->setDefaultSuffix(suffixes.value(filters.indexOf(f), suffixes[0]));
    });
    return dialog;
}

QString TLogViewerForm::ExportTo(const QString& path)
{
    // Only a path without a suffix gets ".png", so "view" becomes "view.png". A path with any
    // suffix is passed on as it is.
    const QString target =
        QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".png") : path;
    QString error;
    // An empty string means the export succeeded.
    if (TPlotExport::Write(*FPlot, target, error))
        return {};
    return _("Cannot write file %1:\n%2").arg(QDir::toNativeSeparators(target), error);
}

void TLogViewerForm::BExportClick()
{
    const QString path = ChooseExportFile();
    if (path.isEmpty())
        return;
    const QString error = ExportTo(path);
    if (!error.isEmpty())
        ShowError(error);
}
