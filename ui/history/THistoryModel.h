#pragma once

#include "history/THistoryStore.h"

#include <QAbstractTableModel>
#include <QHash>

#include <map>
#include <vector>

// The history's snapshots as a table, newest first, for the filter set last. Rows are read
// from the store a page at a time as the view shows them, so a history of any length opens at
// once.
class THistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { coTime, coCause, coVehicle, coFingerprint, coChanged, coFile, coNote, kColumns };
    static constexpr int kPageRows = 200;

    explicit THistoryModel(const THistoryStore& store, QObject* parent = nullptr);

    // A snapshot's time as the list shows it: local, to the second.
    static QString TimeText(const QDateTime& utc);

    // Reads the history again with `filter`.
    void SetFilter(const THistoryStore::TFilter& filter);
    const THistoryStore::TFilter& Filter() const { return FFilter; }
    // The snapshot of a row; null out of range or when the store could not give it.
    const THistoryStore::TSnapshot* At(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Text(const THistoryStore::TSnapshot& s, int column) const;

    const THistoryStore& FStore;
    THistoryStore::TFilter FFilter;
    int FCount = 0;
    QHash<int64_t, QString> FVehicles; // id → title
    mutable std::map<int, std::vector<THistoryStore::TSnapshot>> FPages;
};
