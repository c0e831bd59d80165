/*
 * Turns each control set the session reports into a snapshot in the history store. The session's
 * SetSeen signal and KeepFileSaved both lead to Keep. Keep first remembers the set seen before a
 * write. On a read with a vehicle chosen, it compares the set with that vehicle's newest snapshot.
 * It then adds a snapshot only while the store is open for writing. Recorded reports the id kept;
 * StoreFailed reports a failure that turned the store off.
 */
#include "history/THistoryRecorder.h"

#include "settings/Gettext.h"

THistoryRecorder::THistoryRecorder(THistoryStore& store, TControllerSession& session,
                                   QObject* parent)
    : QObject(parent), FStore(store), FSession(session)
{
    // Every set the session reports comes in here with its cause, its bytes and its file.
    connect(&session, &TControllerSession::SetSeen, this, &THistoryRecorder::Keep);
}

void THistoryRecorder::SetVehicle(std::optional<int64_t> vehicleId)
{
    // Only snapshots kept after this call carry the new vehicle; earlier ones keep the one they
    // had.
    FVehicleId = vehicleId;
}

// These keys are what the store filters on, and Newest leaves out 'file opened' and 'file saved',
// so renaming a key changes which snapshots count as the controller's.
QString THistoryRecorder::CauseKey(TControllerSession::TSeen seen)
{
    using S = TControllerSession::TSeen;
    switch (seen) {
    case S::Read: return QStringLiteral("read");
    case S::BeforeWrite: return QStringLiteral("before write");
    case S::AfterWrite: return QStringLiteral("after write");
    case S::FileOpened: return QStringLiteral("file opened");
    case S::FileSaved: return QStringLiteral("file saved");
    case S::Restored: return QStringLiteral("restored");
    case S::Loaded: return QStringLiteral("loaded");
    }
    // Reached only for a value outside the enumeration; the snapshot is then stored with an empty
    // cause.
    return QString();
}

QString THistoryRecorder::CauseText(const QString& key)
{
    // The keys stay English in the file; the user reads them in the running language.
    static const struct {
        const char* key;
        const char* text;
    } kTexts[] = {
        { "read", N_("read") },
        { "before write", N_("before write") },
        { "after write", N_("after write") },
        { "file opened", N_("file opened") },
        { "file saved", N_("file saved") },
        { "restored", N_("restored") },
        { "loaded", N_("loaded") },
        { "command line", N_("command line") },
    };
    // 'command line' is a key CauseKey never gives; only Keep stores it, for reads made with
    // SetCommandLine(true).
    for (const auto& t : kTexts)
        if (key == QLatin1String(t.key))
            return _(t.text);
    // A key missing from the table is shown exactly as stored, untranslated.
    return key;
}

void THistoryRecorder::KeepFileSaved(const QByteArray& bytes, const QString& file)
{
    Keep(TControllerSession::TSeen::FileSaved, bytes, file);
}

void THistoryRecorder::Keep(TControllerSession::TSeen seen, const QByteArray& bytes,
                            const QString& file)
{
    using S = TControllerSession::TSeen;
    // Remembered before the store's state is looked at, so undo has the earlier set even with the
    // history off.
    if (seen == S::BeforeWrite)
        FBeforeLastWrite = bytes;
    if (FStore.State() == THistoryStore::TState::Off)
        return;
    if (seen == S::Read && FVehicleId) {
        // Asked before this read is kept, which would make itself the newest; a store of a
        // newer Brevon, read only, still tells.
        if (const auto last = FStore.Newest(*FVehicleId); last && last->bytes != bytes)
            emit NotLastSeen(*last, THistoryStore::Differences(last->bytes, bytes));
    }
    // A read-only store can still answer Newest above, but it takes no snapshot.
    if (FStore.State() != THistoryStore::TState::Open)
        return;
    THistoryStore::TSnapshot s;
    s.bytes = bytes;
    s.cause = seen == S::Read && FCommandLine ? QStringLiteral("command line") : CauseKey(seen);
    s.adapterVersion = FSession.AdapterVersion();
    s.controllerVersion = FSession.ControllerVersion();
    s.file = file;
    s.vehicleId = FVehicleId;
    // Only a failure that turned the store off is reported; after that the check above returns
    // early on every later call.
    if (!FStore.Add(s)) {
        if (FStore.State() == THistoryStore::TState::Off)
            emit StoreFailed(FStore.Notice());
        return;
    }
    // This is the new row, or the newest row whose count Add raised for a repeat, so Recorded can
    // name the same id twice.
    FLastId = FStore.LastAddedId();
    emit Recorded(FLastId);
}
