/*
 * Shows the history store's snapshots as a Qt table model, reading them from the store in pages of
 * kPageRows rows and keeping a small cache of pages. SetFilter resets the model: it stores the
 * filter, drops the cached pages, reloads the vehicle titles and takes the row count from the
 * store. data() fetches a row through At, which loads that row's page on first use, and then
 * formats it through Text; headerData names the same columns.
 */
#include "ui/history/THistoryModel.h"

#include "history/THistoryRecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "settings/Gettext.h"

namespace {

// Pages kept in memory at most; the view asks for a few around what it shows.
constexpr std::size_t kPagesKept = 20;

} // namespace

THistoryModel::THistoryModel(const THistoryStore& store, QObject* parent)
    : QAbstractTableModel(parent), FStore(store)
{
}

QString THistoryModel::TimeText(const QDateTime& utc)
{
    // The fixed numeric pattern gives the same layout in every locale; only the shift to local
    // time depends on the machine.
    return QLocale().toString(utc.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void THistoryModel::SetFilter(const THistoryStore::TFilter& filter)
{
    // Between beginResetModel and endResetModel, attached views drop their rows, so the cache and
    // the count can change without any per-row signals.
    beginResetModel();
    FFilter = filter;
    FPages.clear();
    FVehicles.clear();
    // Vehicle titles are read once for each filter, so Text looks them up by id instead of asking
    // the store for each cell; a renamed vehicle shows its new title only after the next
    // SetFilter.
    for (const THistoryStore::TVehicle& v : FStore.Vehicles())
        FVehicles.insert(v.id, v.Title());
    // The row count comes from the store, not from the loaded pages; rows the store later fails to
    // return come back null from At and show empty.
    FCount = FStore.Count(filter);
    endResetModel();
}

const THistoryStore::TSnapshot* THistoryModel::At(int row) const
{
    if (row < 0 || row >= FCount)
        return nullptr;
    // For example, row 450 with kPageRows 200 is page 2 at index 50, and that page is read from
    // offset 400.
    const int page = row / kPageRows;
    auto found = FPages.find(page);
    if (found == FPages.end()) {
        // When kPagesKept pages are cached, the whole cache is dropped, not one page, so at most
        // kPagesKept pages are held. A pointer returned earlier points into a dropped vector, so
        // callers use it before calling At again.
        if (FPages.size() >= kPagesKept)
            FPages.clear();
        found = FPages.emplace(page, FStore.Snapshots(FFilter, page * kPageRows, kPageRows)).first;
    }
    const std::size_t i = std::size_t(row % kPageRows);
    // A page the store returned short yields null for its missing rows, and data() turns that null
    // into an empty QVariant.
    return i < found->second.size() ? &found->second[i] : nullptr;
}

int THistoryModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has children.
    return parent.isValid() ? 0 : FCount;
}

int THistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString THistoryModel::Text(const THistoryStore::TSnapshot& s, int column) const
{
    switch (column) {
    case coTime:
        return TimeText(s.takenUtc);
    case coCause:
        // A snapshot that stands for repeated sightings shows its count after the cause, for
        // example "(×3)" for a count of 3.
        return s.count > 1 ? QStringLiteral("%1 (×%2)").arg(THistoryRecorder::CauseText(s.cause)).arg(s.count)
                           : THistoryRecorder::CauseText(s.cause);
    case coVehicle:
        // No vehicle id gives an empty cell, and so does an id missing from the titles loaded by
        // SetFilter, because QHash::value returns an empty string.
        return s.vehicleId ? FVehicles.value(*s.vehicleId) : QString();
    case coFingerprint:
        return THistoryStore::ShortFingerprint(s.fingerprint);
    case coChanged:
        // A negative count of changed settings shows a dash.
        return s.changed < 0 ? QStringLiteral("–") : QString::number(s.changed);
    case coFile:
        // The cell shows only the file name; the tool tip shows the full path.
        return s.file.isEmpty() ? QString() : QFileInfo(s.file).fileName();
    case coNote:
        return s.note;
    }
    return QString();
}

QVariant THistoryModel::data(const QModelIndex& index, int role) const
{
    const THistoryStore::TSnapshot* s = At(index.row());
    if (!s)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(*s, index.column());
    case Qt::ToolTipRole:
        if (index.column() == coFile)
            return QDir::toNativeSeparators(s->file);
        if (index.column() == coFingerprint)
            return s->fingerprint;
        // The cell shows when the snapshot was taken; for counts above 1 the tool tip adds when it
        // was last seen.
        if (index.column() == coTime && s->count > 1)
            return _("Last seen %1").arg(TimeText(s->lastUtc));
        return {};
    case Qt::TextAlignmentRole:
        // The numeric column is right-aligned; every other column gets an empty QVariant, so the
        // view's default alignment applies.
        return index.column() == coChanged ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case coTime: return _("Time");
    case coCause: return _("Cause");
    case coVehicle: return _("Vehicle");
    case coFingerprint: return _("Fingerprint");
    case coChanged: return _("Changed");
    case coFile: return _("File");
    case coNote: return _("Note");
    }
    return {};
}
