/*
 * Shows two control sets in a table window built from a TCtrlSetCompare. The constructor lays out
 * the names, table, summary and buttons, and BuildTable fills one row per compared item. Table row
 * r stands for FCompare.Rows()[r], and the filter, the tick boxes and ChosenSet all rely on that.
 * OfferRestoreFromA adds tick boxes to the rows that differ. ChosenSet copies B and writes A's
 * values of the ticked rows into the copy, and the restore button emits that set. The window
 * deletes itself when closed.
 */
#include "ui/memory/TCompareForm.h"

#include "protocol/TCtrlSetItem.h"
#include "settings/TComponentTranslator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>

#include "settings/Gettext.h"

namespace {

// An item's caption or unit pointer may be null; null gives an empty string instead of a
// translation.
QString Translated(const char* text)
{
    return text ? TGettext::Translate(text) : QString();
}

} // namespace

// One colour object, built on first use and shared by every form.
const QColor& TCompareForm::DifferenceColor()
{
    static const QColor color(255, 226, 150);
    return color;
}

TCompareForm::TCompareForm(const CtrlSet& a, const QString& nameA, const CtrlSet& b,
                           const QString& nameB, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , FCompare(a, b)
    , FB(b)
    , FNameA(nameA)
    , FNameB(nameB)
{
    setObjectName(QStringLiteral("CompareForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(N_("Compare control sets")));
    resize(860, 640);
    auto* root = new QVBoxLayout(this);

    auto* names = new QGridLayout;
    // Grid row 0 is A and row 1 is B: a bold letter beside the name, which wraps and can be
    // selected; the name labels are called LNameA and LNameB.
    for (const auto& [row, letter, name] : { std::tuple(0, "A", nameA), std::tuple(1, "B", nameB) }) {
        auto* key = new QLabel(QLatin1String(letter), this);
        QFont bold = key->font();
        bold.setBold(true);
        key->setFont(bold);
        TP_Ignore(key);
        auto* value = new QLabel(name, this);
        value->setObjectName(QStringLiteral("LName%1").arg(QLatin1String(letter)));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        TP_Ignore(value);
        names->addWidget(key, row, 0);
        names->addWidget(value, row, 1);
    }
    // The name column takes the spare width, so the letter column stays narrow.
    names->setColumnStretch(1, 1);
    root->addLayout(names);

    FTable = new QTableWidget(this);
    FTable->setObjectName(QStringLiteral("CompareTable"));
    BuildTable();
    // A stretch factor of 1 gives the table all the spare height.
    root->addWidget(FTable, 1);

    FSummary = new QLabel(this);
    FSummary->setObjectName(QStringLiteral("LSummary"));
    TP_Ignore(FSummary);
    FSummary->setText(SummaryText());
    root->addWidget(FSummary);

    auto* buttons = new QHBoxLayout;
    FOnlyDifferences = new QCheckBox(QStringLiteral(N_("Only differences")), this);
    FOnlyDifferences->setObjectName(QStringLiteral("OnlyDifferences"));
    connect(FOnlyDifferences, &QCheckBox::toggled, this, &TCompareForm::OnlyDifferencesClick);
    auto* copy = new QPushButton(QStringLiteral(N_("Copy as text")), this);
    copy->setObjectName(QStringLiteral("BCopy"));
    connect(copy, &QPushButton::clicked, this, &TCompareForm::BCopyClick);
    auto* close = new QPushButton(QStringLiteral(N_("Close")), this);
    close->setObjectName(QStringLiteral("BClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    FRestore = new QPushButton(QStringLiteral(N_("Restore selected settings")), this);
    FRestore->setObjectName(QStringLiteral("BRestoreSelected"));
    // Hidden until OfferRestoreFromA is called.
    FRestore->hide();
    // The set is built at click time from the boxes ticked then.
    connect(FRestore, &QPushButton::clicked, this, [this] { emit RestoreRequested(ChosenSet()); });
    buttons->addWidget(FOnlyDifferences);
    buttons->addStretch(1);
    buttons->addWidget(FRestore);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    root->addLayout(buttons);
    TranslateComponent(this);
}

void TCompareForm::BuildTable()
{
    // Columns follow TColumn; kColumns is their count, 5.
    FTable->setColumnCount(kColumns);
    FTable->setHorizontalHeaderLabels({ _("Setting"), _("Unit"), QStringLiteral("A"),
                                        QStringLiteral("B"), _("Difference") });
    // The A and B headers show only the letters; the full names appear as tooltips.
    FTable->horizontalHeaderItem(coA)->setToolTip(FNameA);
    FTable->horizontalHeaderItem(coB)->setToolTip(FNameB);
    FTable->verticalHeader()->hide();
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setWordWrap(false);
    const auto& rows = FCompare.Rows();
    // One row per compared item, in the order of Rows(); later methods look up rows by this same
    // index.
    FTable->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TCtrlSetCompare::TRow& row = rows[std::size_t(r)];
        // row.item is dereferenced with no check, so every row must carry an item.
        const TCtrlSetItem& item = *row.item;
        const QString cells[kColumns] = {
            item.CaptionText(Translated), Translated(item.unit),
            item.ValueText(row.a, Translated), item.ValueText(row.b, Translated),
            TCtrlSetCompare::DifferenceText(item, row.a, row.b),
        };
        for (int c = 0; c < kColumns; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            // The A, B and Difference columns (coA onwards) are right-aligned.
            if (c >= coA)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Every cell of a differing row gets the highlight background, black text on that
            // fixed light colour, and a bold font.
            if (row.Differs()) {
                cell->setBackground(DifferenceColor());
                cell->setForeground(Qt::black);
                QFont bold = FTable->font();
                bold.setBold(true);
                cell->setFont(bold);
            }
            FTable->setItem(r, c, cell);
        }
    }
    // Columns first fit their contents, then the Setting column stretches over the rest; row
    // heights fit last.
    FTable->resizeColumnsToContents();
    FTable->horizontalHeader()->setSectionResizeMode(coSetting, QHeaderView::Stretch);
    FTable->resizeRowsToContents();
}

void TCompareForm::OfferRestoreFromA()
{
    const auto& rows = FCompare.Rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        // Only differing rows get a tick box, so the other rows can never be chosen or counted.
        if (!rows[std::size_t(r)].Differs())
            continue;
        QTableWidgetItem* cell = FTable->item(r, coSetting);
        cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
        // Setting the check state makes the box appear, and it fires itemChanged.
        cell->setCheckState(Qt::Unchecked);
    }
    FRestore->show();
    // Stays disabled until at least one box is ticked; every item change recounts.
    FRestore->setEnabled(false);
    connect(FTable, &QTableWidget::itemChanged, this,
            [this] { FRestore->setEnabled(ChosenCount() > 0); });
}

int TCompareForm::ChosenCount() const
{
    int n = 0;
    for (int r = 0; r < FTable->rowCount(); ++r)
        n += FTable->item(r, coSetting)->checkState() == Qt::Checked;
    return n;
}

CtrlSet TCompareForm::ChosenSet() const
{
    // Starts from B, so settings that are not ticked keep B's values.
    CtrlSet set = FB;
    const auto& rows = FCompare.Rows();
    for (int r = 0; r < int(rows.size()); ++r)
        if (FTable->item(r, coSetting)->checkState() == Qt::Checked)
            rows[std::size_t(r)].item->Set(set, rows[std::size_t(r)].a);
    return set;
}

QString TCompareForm::SummaryText() const
{
    // Example: 3 differences among 120 rows reads "3 of 120 settings differ."
    if (FCompare.Differences() == 0)
        return _("The two control sets are equal.");
    return _("%1 of %2 settings differ.")
        .arg(FCompare.Differences())
        .arg(FCompare.Rows().size());
}

QString TCompareForm::TableText() const
{
    // The text comes from FCompare and the state of the filter box, not from the table cells.
    return FCompare.Text(FNameA, FNameB, FOnlyDifferences->isChecked(), Translated);
}

void TCompareForm::OnlyDifferencesClick()
{
    const bool only = FOnlyDifferences->isChecked();
    const auto& rows = FCompare.Rows();
    for (int r = 0; r < int(rows.size()); ++r)
        FTable->setRowHidden(r, only && !rows[std::size_t(r)].Differs());
}

void TCompareForm::BCopyClick()
{
    QApplication::clipboard()->setText(TableText());
}
