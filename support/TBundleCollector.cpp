/*
 * Fills a bundle's parts from whichever sources the caller passes, each one optional: a null
 * source leaves its part empty, and so does a history that is switched off. The summary is built
 * in a fixed order: versions first, then a fresh sample of the connection check, then the stored
 * options. The log comes from the process-wide log ring. Unsent edits are listed only when the
 * session has both the controller's set and edits not yet sent, one row for each differing
 * setting.
 */
#include "support/TBundleCollector.h"

#include "check/TConnectionCheck.h"
#include "history/THistoryStore.h"
#include "link/TLibusbTransport.h"
#include "protocol/TCtrlSetCompare.h"
#include "protocol/TCtrlSetItem.h"
#include "session/TControllerSession.h"
#include "settings/TGettext.h"
#include "settings/TLogRing.h"
#include "settings/TOpcionesAvanzadas.h"

namespace {

// A null text gives an empty string and is never handed to TGettext::Translate; this is the
// translator passed for captions and values.
QString Translated(const char* text)
{
    return text ? TGettext::Translate(text) : QString();
}

} // namespace

QString TBundleCollector::OptionsText(const TOpcionesAvanzadas& o)
{
    return QStringLiteral("PathEntrada: %1\nPathSalida: %2\nSerialComm: %3\nLangCode: %4\n"
                          "Datalog folder: %5\nVehicle: %6\n")
        .arg(o.PathEntrada(), o.PathSalida())
        .arg(o.SerialComm())
        .arg(o.LangCode(), o.DatalogFolder())
        .arg(o.VehicleId());
}

TSupportBundle::TParts TBundleCollector::Collect(const TSources& s)
{
    TSupportBundle::TParts parts;
    QString summary = TSupportBundle::Versions(QString::fromStdString(TLibusbTransport::Version()));
    if (s.check) {
        // Lines is read only after this new sample, so the summary shows the check as it is at
        // collection time.
        s.check->Sample();
        summary += QStringLiteral("\nConnection check:\n")
            + TConnectionCheck::Text(s.check->Lines(), {});
    }
    if (s.options)
        summary += QStringLiteral("\nStored options:\n") + OptionsText(*s.options);
    parts.summary = summary;
    parts.log = TLogRing::Instance().Lines();
    if (s.session) {
        const TControlSet& copies = s.session->ControlSet();
        parts.controllerSet = s.session->KnownSet();
        parts.workingSet = copies.Working();
        // Without the controller's set there is nothing to compare the working set with, so no
        // edit is listed.
        if (copies.HasUnsentEdits() && parts.controllerSet) {
            // The controller's set is the first argument and the working set the second, which is
            // why row.a becomes the controller value and row.b the edited one.
            const TCtrlSetCompare compare(*parts.controllerSet, copies.Working());
            for (const TCtrlSetCompare::TRow& row : compare.Rows())
                if (row.Differs())
                    parts.unsentEdits.push_back({ row.item->CaptionText(Translated),
                                                  row.item->ValueText(row.a, Translated),
                                                  row.item->ValueText(row.b, Translated) });
        }
        // The passwords are collected only so that TSupportBundle::Write can keep them out of what
        // it writes.
        parts.passwords = s.session->Passwords();
    }
    if (s.history && s.history->State() != THistoryStore::TState::Off) {
        THistoryStore::TFilter filter;
        filter.vehicleId = s.vehicleId;
        // At most kSnapshots (20) are taken, from offset 0; a missing vehicle id leaves the filter
        // on the whole history.
        parts.history = s.history->Snapshots(filter, 0, kSnapshots);
    }
    parts.datalogPath = s.datalogPath;
    return parts;
}
