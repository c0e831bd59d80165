/*
 * The history window over a THistoryModel that reads a THistoryStore. The vehicle box, the date
 * boxes and the dates all feed ApplyFilter, which builds a TFilter for the model, updates the
 * count and sets which buttons are enabled. The buttons act on Selected(), which lists the
 * snapshots oldest first. Compare and restore go through TCompareForm and the owner's callbacks
 * CurrentSet, RestoreSet and Saved. The file dialog, the note prompt and the error box are
 * std::function seams that the constructor gives defaults. Reload reads the store again, keeping
 * the filter and moving the selected rows down past any new ones.
 */
#include "ui/history/THistoryForm.h"

#include "history/THistoryRecorder.h"
#include "protocol/TFixedTexts.h"
#include "session/TControlSetFile.h"
#include "settings/TComponentTranslator.h"
#include "ui/history/THistoryModel.h"
#include "ui/memory/TCompareForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "settings/Gettext.h"

namespace {

// The captions hold the ellipsis character, so they are read as UTF-8. The object name lets tests
// find the button.
QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

THistoryForm::THistoryForm(THistoryStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window), FStore(store), FModel(new THistoryModel(store, this))
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral(N_("History")));
    resize(900, 560);
    auto* root = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout;
    auto* vehicleLabel = new QLabel(QStringLiteral(N_("Vehicle:")), this);
    FVehicle = new QComboBox(this);
    FVehicle->setObjectName(QStringLiteral("VehicleFilter"));
    FVehicle->setMinimumContentsLength(24);
    TP_Ignore(FVehicle); // plates and makes; "All vehicles" is set translated by FillVehicles
    FFromOn = new QCheckBox(QStringLiteral(N_("From")), this);
    FFromOn->setObjectName(QStringLiteral("FromOn"));
    // "From" starts one month back and "To" at today. Both stay disabled until their box is
    // ticked, and ApplyFilter keeps that in step.
    FFrom = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    FFrom->setObjectName(QStringLiteral("FromDate"));
    FToOn = new QCheckBox(QStringLiteral(N_("To")), this);
    FToOn->setObjectName(QStringLiteral("ToOn"));
    FTo = new QDateEdit(QDate::currentDate(), this);
    FTo->setObjectName(QStringLiteral("ToDate"));
    for (QDateEdit* date : { FFrom, FTo }) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Room for the whole date and the arrow in any font (Windows draws the box narrower).
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 40);
        date->setEnabled(false);
        TP_Ignore(date);
    }
    filters->addWidget(vehicleLabel);
    filters->addWidget(FVehicle);
    filters->addSpacing(12);
    filters->addWidget(FFromOn);
    filters->addWidget(FFrom);
    filters->addWidget(FToOn);
    filters->addWidget(FTo);
    filters->addStretch(1);
    root->addLayout(filters);

    FView = new QTableView(this);
    FView->setObjectName(QStringLiteral("HistoryList"));
    FView->setModel(FModel);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setWordWrap(false);
    FView->verticalHeader()->hide();
    // Fixed sizes: measuring the contents would read every row of a long history.
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 6);
    // The last column stretches to fill, so the loop stops before it and its 0 width is never set.
    const int widths[THistoryModel::kColumns] = { 150, 130, 150, 80, 70, 140, 0 };
    for (int c = 0; c < THistoryModel::kColumns - 1; ++c)
        FView->setColumnWidth(c, widths[c]);
    FView->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(FView, 1);

    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("LCount"));
    TP_Ignore(FCount);
    root->addWidget(FCount);

    auto* buttons = new QHBoxLayout;
    FCompare = Button(this, "BCompare", N_("Compare"));
    FRestore = Button(this, "BRestoreSet", N_("Restore this set"));
    FRestoreSelected = Button(this, "BRestoreSelected", N_("Restore selected settings\u2026"));
    FSaveAs = Button(this, "BSaveAs", N_("Save as\u2026"));
    FNote = Button(this, "BNote", N_("Note\u2026"));
    auto* close = Button(this, "BClose", N_("Close"));
    for (QPushButton* b : { FCompare, FRestore, FRestoreSelected, FSaveAs, FNote })
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    root->addLayout(buttons);

    connect(FCompare, &QPushButton::clicked, this, &THistoryForm::CompareClick);
    connect(FRestore, &QPushButton::clicked, this, &THistoryForm::RestoreClick);
    connect(FRestoreSelected, &QPushButton::clicked, this, &THistoryForm::RestoreSelectedClick);
    connect(FSaveAs, &QPushButton::clicked, this, &THistoryForm::SaveAsClick);
    connect(FNote, &QPushButton::clicked, this, &THistoryForm::NoteClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &THistoryForm::SelectionChanged);
    // Each change of a filter runs ApplyFilter. FillVehicles and SetDates block these signals
    // while they change several widgets at once.
    connect(FVehicle, &QComboBox::currentIndexChanged, this, &THistoryForm::ApplyFilter);
    for (QCheckBox* on : { FFromOn, FToOn })
        connect(on, &QCheckBox::toggled, this, &THistoryForm::ApplyFilter);
    for (QDateEdit* date : { FFrom, FTo })
        connect(date, &QDateEdit::dateChanged, this, &THistoryForm::ApplyFilter);
    // A double-click runs Compare on whatever is selected at that moment.
    connect(FView, &QTableView::doubleClicked, this, &THistoryForm::CompareClick);

    ChooseSaveFile = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, _("Save as"), proposed,
                                            _("Control sets (*.mem);;All files (*)"));
    };
    // Cancel gives nullopt, so an empty note that is typed and accepted still clears the note.
    AskNote = [this](const QString& note) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getMultiLineText(this, _("Note"),
                                                            _("Note on this snapshot:"), note, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    ShowError = [this](const QString& message) {
        QMessageBox::critical(this, QString::fromLatin1(TFixedTexts::AppTitle), message);
    };

    TranslateComponent(this);
    // The combo has to be filled before the first filter. Its current item is then "All vehicles",
    // which carries no data, so the first filter shows every vehicle.
    FillVehicles();
    ApplyFilter();
}

void THistoryForm::FillVehicles()
{
    // Without the blocker, clear and addItem would fire currentIndexChanged and run ApplyFilter
    // partway through the refill.
    const QSignalBlocker quiet(FVehicle);
    const QVariant chosen = FVehicle->currentData();
    FVehicle->clear();
    FVehicle->addItem(_("All vehicles"));
    for (const THistoryStore::TVehicle& v : FStore.Vehicles())
        FVehicle->addItem(v.Title(), QVariant(qint64(v.id)));
    // When the chosen vehicle is no longer listed, findData gives -1 and the max falls back to
    // index 0, "All vehicles".
    FVehicle->setCurrentIndex(std::max(0, FVehicle->findData(chosen)));
}

void THistoryForm::ShowVehicle(std::optional<int64_t> vehicleId)
{
    FillVehicles();
    // An unknown id also falls back to "All vehicles". ApplyFilter is called outright because
    // setCurrentIndex emits nothing when the index does not change.
    FVehicle->setCurrentIndex(vehicleId ? std::max(0, FVehicle->findData(QVariant(qint64(*vehicleId)))) : 0);
    ApplyFilter();
}

void THistoryForm::SetDates(const QDate& from, const QDate& to)
{
    // Blocking all four widgets turns up to four signals into the single ApplyFilter below. An
    // invalid date unticks its box and keeps the date shown.
    const QSignalBlocker a(FFromOn), b(FToOn), c(FFrom), d(FTo);
    FFromOn->setChecked(from.isValid());
    FToOn->setChecked(to.isValid());
    if (from.isValid())
        FFrom->setDate(from);
    if (to.isValid())
        FTo->setDate(to);
    ApplyFilter();
}

void THistoryForm::ApplyFilter()
{
    THistoryStore::TFilter filter;
    // "All vehicles" has no data, which leaves vehicleId unset.
    if (const QVariant id = FVehicle->currentData(); id.isValid())
        filter.vehicleId = id.toLongLong();
    // Each date edit is enabled here to match its box, since toggling a box lands in this method.
    FFrom->setEnabled(FFromOn->isChecked());
    FTo->setEnabled(FToOn->isChecked());
    if (FFromOn->isChecked())
        filter.from = FFrom->date();
    if (FToOn->isChecked())
        filter.to = FTo->date();
    FModel->SetFilter(filter);
    // QLocale groups the digits, so 12345 shows as "12,345" in an English locale.
    FCount->setText(_("%1 snapshots").arg(QLocale().toString(FModel->rowCount())));
    // The enabled buttons are worked out directly, so they match the selection after the new
    // filter without waiting for a selection signal.
    SelectionChanged();
}

void THistoryForm::Reload()
{
    // New snapshots come in at the top: the rows chosen move down by as many.
    const int before = FModel->rowCount();
    std::vector<int> chosen;
    for (const QModelIndex& row : FView->selectionModel()->selectedRows())
        chosen.push_back(row.row());
    FillVehicles();
    ApplyFilter();
    // With 50 rows before and 52 after, rows 0 and 3 become 2 and 5. When the list has shrunk, max
    // keeps the old row numbers.
    const int added = FModel->rowCount() - before;
    for (int& row : chosen)
        row += std::max(0, added);
    Select(chosen);
}

void THistoryForm::Retranslate()
{
    // The translator redoes the captions given at construction. Texts kept out of it, such as "All
    // vehicles" and the count, come again through Reload.
    RetranslateComponent(this);
    // The headers, causes and the list's own texts are asked for again.
    Reload();
}

void THistoryForm::Select(const std::vector<int>& rows)
{
    // Clearing first makes the given rows replace the selection instead of adding to it. Each row
    // is selected whole.
    QItemSelectionModel* selection = FView->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(FModel->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void THistoryForm::SelectionChanged()
{
    const qsizetype n = FView->selectionModel()->selectedRows().size();
    // Compare takes one snapshot, set against CurrentSet, or two, set against each other.
    FCompare->setEnabled(n == 1 || n == 2);
    // The one-snapshot actions need a store that is not Off. Note is set after the loop, so it
    // also needs the store Open: in any other state that is not Off, restore and save work but
    // Note stays disabled.
    for (QPushButton* one : { FRestore, FRestoreSelected, FSaveAs, FNote })
        one->setEnabled(n == 1 && FStore.State() != THistoryStore::TState::Off);
    FNote->setEnabled(n == 1 && FStore.State() == THistoryStore::TState::Open);
}

std::vector<THistoryStore::TSnapshot> THistoryForm::Selected() const
{
    QModelIndexList rows = FView->selectionModel()->selectedRows();
    // The list shows the newest first, so sorting by falling row number puts the oldest first.
    // Rows for which At returns null are skipped.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    std::vector<THistoryStore::TSnapshot> out; // oldest first
    for (const QModelIndex& row : rows)
        if (const THistoryStore::TSnapshot* s = FModel->At(row.row()))
            out.push_back(*s);
    return out;
}

QString THistoryForm::Name(const THistoryStore::TSnapshot& s) const
{
    // The first arg fills %1 with the id, and the two-argument arg fills %2 and %3.
    return _("Snapshot %1 of %2 (%3)")
        .arg(s.id)
        .arg(THistoryModel::TimeText(s.takenUtc),
             THistoryRecorder::CauseText(s.cause));
}

TCompareForm* THistoryForm::OpenCompare(const THistoryStore::TSnapshot& a, const CtrlSet& b,
                                        const QString& nameB)
{
    // The compare form takes the history window's parent, not the window itself, so it is not
    // deleted with the history window.
    auto* form = new TCompareForm(THistoryStore::SetOf(a.bytes), Name(a), b, nameB, parentWidget());
    form->show();
    return form;
}

TCompareForm* THistoryForm::CompareClick()
{
    const std::vector<THistoryStore::TSnapshot> chosen = Selected();
    // With two snapshots the older is side A and the newer side B.
    if (chosen.size() == 2)
        return OpenCompare(chosen[0], THistoryStore::SetOf(chosen[1].bytes), Name(chosen[1]));
    // Set against the controller, one snapshot needs the owner's CurrentSet; without it nothing
    // opens and null is returned.
    if (chosen.size() != 1 || !CurrentSet)
        return nullptr;
    const auto [set, name] = CurrentSet();
    return OpenCompare(chosen[0], set, name);
}

void THistoryForm::RestoreClick()
{
    const std::vector<THistoryStore::TSnapshot> chosen = Selected();
    // Without an owner's RestoreSet the click does nothing.
    if (chosen.size() == 1 && RestoreSet)
        RestoreSet(THistoryStore::SetOf(chosen[0].bytes), Name(chosen[0]));
}

TCompareForm* THistoryForm::RestoreSelectedClick()
{
    const std::vector<THistoryStore::TSnapshot> chosen = Selected();
    if (chosen.size() != 1 || !CurrentSet)
        return nullptr;
    const auto [set, name] = CurrentSet();
    TCompareForm* form = OpenCompare(chosen[0], set, name);
    // Side A is the snapshot, so the settings picked in the compare form come from it.
    form->OfferRestoreFromA();
    const QString what = _("settings of %1").arg(Name(chosen[0]));
    // The connection's context is this form, so the handler no longer runs once the history window
    // is gone. The compare form closes after the set is handed on.
    connect(form, &TCompareForm::RestoreRequested, this, [this, form, what](const CtrlSet& s) {
        if (RestoreSet)
            RestoreSet(s, what);
        form->close();
    });
    return form;
}

void THistoryForm::SaveAsClick()
{
    const std::vector<THistoryStore::TSnapshot> chosen = Selected();
    if (chosen.size() != 1)
        return;
    // The proposed name sits in the home folder and carries the snapshot's id, e.g. id 42 gives
    // "snapshot-42.mem".
    QString path = ChooseSaveFile(QDir::home().filePath(
        QStringLiteral("snapshot-%1.mem").arg(chosen[0].id)));
    if (path.isEmpty())
        return;
    // Only a name with no suffix gets ".mem"; "a.txt" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".mem");
    QString error;
    const CtrlSet set = THistoryStore::SetOf(chosen[0].bytes);
    if (!TControlSetFile::Write(path, set, error)) {
        ShowError(_("Cannot write file %1:\n%2").arg(QDir::toNativeSeparators(path), error));
        return;
    }
    // Saved is told only after a successful write, and it gets the bytes the set yields through
    // ToBytes.
    if (Saved) {
        const CtrlSet::TBytes bytes = set.ToBytes();
        Saved(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())), path);
    }
}

void THistoryForm::NoteClick()
{
    const std::vector<THistoryStore::TSnapshot> chosen = Selected();
    if (chosen.size() != 1)
        return;
    // The current note is offered for editing.
    const std::optional<QString> note = AskNote(chosen[0].note);
    if (!note)
        return;
    if (!FStore.SetNote(chosen[0].id, *note)) {
        ShowError(_("The note could not be kept: %1").arg(FStore.Notice()));
        return;
    }
    // Reload shows the new note in the list and keeps the row selected.
    Reload();
}
