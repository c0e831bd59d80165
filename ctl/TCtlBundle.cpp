/*
 * Writes a support bundle from the command line. It samples the connection check once, tries to
 * connect and, only on success, reads the controller's set, then hands the session, check,
 * history, vehicle and options to the collector and writes the result to path.
 */
#include "ctl/TCtlBundle.h"

#include "check/TConnectionCheck.h"
#include "ctl/TCtlCommand.h"
#include "session/TControllerSession.h"
#include "settings/TOpcionesAvanzadas.h"
#include "support/TBundleCollector.h"

int TCtlBundle::Run(TControllerSession& session, int timeoutMs, const TOpcionesAvanzadas& options,
                    const THistoryStore* history, std::optional<int64_t> vehicleId,
                    const QString& path, QString& error)
{
    TConnectionCheck check(session);
    check.Sample();
    // A failed connect does not stop the bundle; only a failed write gives exFailed.
    if (session.Connect(timeoutMs) == TControllerSession::TResult::Ok)
        session.ReadSet(); // the controller's set goes into the bundle; a failure is in the log
    TBundleCollector::TSources sources;
    sources.session = &session;
    sources.check = &check;
    sources.history = history;
    sources.vehicleId = vehicleId;
    sources.options = &options;
    return TSupportBundle::Write(path, TBundleCollector::Collect(sources), error)
        ? TCtlCommand::exOk
        : TCtlCommand::exFailed;
}
