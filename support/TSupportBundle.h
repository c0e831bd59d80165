#pragma once

#include "history/THistoryStore.h"
#include "protocol/CtrlSet.h"
#include "session/TPasswords.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A support bundle: one .zip file, opened by any ordinary unzip, that holds what a kit
// supplier needs to see what happened on an installer's machine:
//
//   summary.txt              the caller's summary (versions, connection check, options)
//   log.txt                  the log lines
//   controller.mem           the controller's control set, 48 bytes as a control-set file
//   working.mem              the working set, the same way
//   unsent-edits.txt         the edits not sent to the controller, when there are any
//   history/index.txt        one line a snapshot: id, time, cause, fingerprint, file, note
//   history/<id>-<cause>.mem each snapshot's bytes
//   datalog/<name>           a copy of a datalog, when one is given
//
// No password of the session leaves in it: every text loses each one (TSecretFilter), and a
// bundle whose binary parts hold one is refused. The file is written beside its place and
// takes it only once complete; a bundle that fails leaves no file and the old one as it was.
class TSupportBundle {
public:
    // One edit the controller has not been sent, its values as the window shows them.
    struct TUnsentEdit {
        QString setting;
        QString controllerValue;
        QString editedValue;
    };

    struct TParts {
        QString summary;
        QStringList log;
        std::optional<CtrlSet> controllerSet; // none: the controller was never read
        std::optional<CtrlSet> workingSet;
        std::vector<TUnsentEdit> unsentEdits;
        // The snapshots to include, newest first as the store gives them.
        std::vector<THistoryStore::TSnapshot> history;
        QString datalogPath; // empty: no datalog
        // The passwords the session knows; none of them is written.
        TPasswords passwords;
    };

    // The names of the members.
    static constexpr const char* kSummary = "summary.txt";
    static constexpr const char* kLog = "log.txt";
    static constexpr const char* kControllerSet = "controller.mem";
    static constexpr const char* kWorkingSet = "working.mem";
    static constexpr const char* kUnsentEdits = "unsent-edits.txt";
    static constexpr const char* kHistoryIndex = "history/index.txt";
    static constexpr const char* kDatalogFolder = "datalog/";

    // The versions part of a summary, one "name: version" line each: Brevon, Qt (run and
    // built with), libusb (given: only the link knows the library), libzip, the operating
    // system and its kernel.
    static QString Versions(const QString& libusbVersion);

    // The member of a snapshot: history/<id>-<cause>.mem, the cause in lower-case letters,
    // digits and hyphens.
    static QString HistoryMember(const THistoryStore::TSnapshot& snapshot);

    // Writes the bundle to `path`. False, with why in `error` (in the current language), when
    // it could not be written completely; no file is left then, and a file that was there
    // before is as it was.
    static bool Write(const QString& path, const TParts& parts, QString& error);
};
