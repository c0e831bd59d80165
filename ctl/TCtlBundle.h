#pragma once

#include <QString>

#include <optional>

class QTextStream;
class TControllerSession;
class THistoryStore;
class TOpcionesAvanzadas;

// brevonctl bundle -o FILE: the support bundle of this machine, as the window's Help menu saves
// it: the connection check after waiting for the controller, the stored options, the log, the
// controller's control set when it answered, and the newest snapshots of the history.
class TCtlBundle {
public:
    // 0 when the bundle was written (whether or not a controller answered), 1 when it was not,
    // with why in `error`.
    static int Run(TControllerSession& session, int timeoutMs, const TOpcionesAvanzadas& options,
                   const THistoryStore* history, std::optional<int64_t> vehicleId,
                   const QString& path, QString& error);
};
