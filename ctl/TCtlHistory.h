#pragma once

#include "history/THistoryStore.h"

#include <QHash>
#include <QJsonObject>

#include <cstdint>
#include <optional>

class QTextStream;
struct CtrlSet;

// What `brevonctl history` prints of the controller's history: the list of snapshots and one
// snapshot with its control set item by item, as text for a person or JSON for a script. It
// only reads the store; writing a snapshot back to the controller is the command's.
class TCtlHistory {
public:
    TCtlHistory(const THistoryStore& store, QTextStream& out);

    // The snapshots the filter takes, newest first: a header line, then one line each.
    void List(const THistoryStore::TFilter& filter, bool json);
    // One snapshot: its fields, then its set as `read` prints it.
    void Show(const THistoryStore::TSnapshot& snapshot, bool json);

    // The snapshot id a command line names: a whole number from 1.
    static std::optional<int64_t> ParseId(const QString& text);
    // The control set a snapshot keeps; none when its bytes are not one.
    static std::optional<CtrlSet> Set(const THistoryStore::TSnapshot& snapshot);

private:
    QJsonObject Json(const THistoryStore::TSnapshot& snapshot);
    QString Plate(std::optional<int64_t> vehicleId);

    const THistoryStore& FStore;
    QTextStream& FOut;
    QHash<int64_t, QString> FPlates; // by vehicle id, read once
    bool FPlatesRead = false;
};
