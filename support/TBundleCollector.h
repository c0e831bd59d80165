#pragma once

#include "support/TSupportBundle.h"

#include <optional>

class TConnectionCheck;
class TControllerSession;
class THistoryStore;
class TOpcionesAvanzadas;

// Gathers a support bundle's parts from what the program holds: the versions, the connection
// check and the stored options in the summary, the log ring, the controller's and the working
// control sets with the unsent edits, the chosen vehicle's newest snapshots, and the passwords
// the bundle must not carry. The window and brevonctl both use it.
class TBundleCollector {
public:
    static constexpr int kSnapshots = 20;

    struct TSources {
        const TControllerSession* session = nullptr;
        TConnectionCheck* check = nullptr;         // sampled once more here
        const THistoryStore* history = nullptr;    // null or off: no snapshots
        std::optional<int64_t> vehicleId;          // none: the newest of the whole history
        const TOpcionesAvanzadas* options = nullptr;
        QString datalogPath;                       // empty: no datalog
    };

    static TSupportBundle::TParts Collect(const TSources& sources);
    // The stored options as "name: value" lines.
    static QString OptionsText(const TOpcionesAvanzadas& options);
};
