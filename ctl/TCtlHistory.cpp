/*
 * Formats the history store's snapshots for the history command. List prints a filtered list and
 * Show prints one snapshot, adding the set's items when its bytes form a control set. Both write
 * either tab-separated text with translated labels and local times, or indented JSON with UTC
 * times, to the stream given at construction. Vehicle plates are read from the store once, on
 * first need, and cached for the object's life, so a vehicle the store gains later shows no plate.
 */
#include "ctl/TCtlHistory.h"

#include "ctl/TCtlSetOutput.h"
#include "history/THistoryRecorder.h"
#include "protocol/CtrlSet.h"
#include "protocol/TFixedTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include "settings/Gettext.h"

namespace {

// The user's local time, to the second, in the ISO order a list sorts by.
QString LocalTime(const QDateTime& utc)
{
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A version of 0 means none is known and gives empty text. Any other value is narrowed to 16 bits
// before formatting.
QString Version(uint32_t version)
{
    return version != 0 ? TFixedTexts::VersionText(uint16_t(version)) : QString();
}

// Empty text becomes JSON null, so a script can tell an absent value from a present one.
QJsonValue Text(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

TCtlHistory::TCtlHistory(const THistoryStore& store, QTextStream& out)
    : FStore(store), FOut(out)
{
}

// Text that is not a whole number gives none, and so do zero and negatives. For example, "0" and
// "-3" give none, while "12" gives 12.
std::optional<int64_t> TCtlHistory::ParseId(const QString& text)
{
    bool ok = false;
    const qlonglong id = text.toLongLong(&ok);
    if (!ok || id < 1)
        return std::nullopt;
    return int64_t(id);
}

std::optional<CtrlSet> TCtlHistory::Set(const THistoryStore::TSnapshot& snapshot)
{
    // Bytes of any other length are not a control set, so they are turned down before SetOf sees
    // them.
    if (snapshot.bytes.size() != kCtrlSetSize)
        return std::nullopt;
    return THistoryStore::SetOf(snapshot.bytes);
}

QString TCtlHistory::Plate(std::optional<int64_t> vehicleId)
{
    if (!vehicleId)
        return QString();
    // One pass over all vehicles fills the cache. A vehicle id that is not found gives an empty
    // plate.
    if (!FPlatesRead) {
        for (const THistoryStore::TVehicle& v : FStore.Vehicles())
            FPlates.insert(v.id, v.plate);
        FPlatesRead = true;
    }
    return FPlates.value(*vehicleId);
}

QJsonObject TCtlHistory::Json(const THistoryStore::TSnapshot& s)
{
    // JSON times are UTC with milliseconds, while the text output shows local time only to the
    // second.
    const auto utc = [](const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); };
    // Optional fields are present as null rather than left out. A negative changed count is null
    // here and a dash in the text output.
    return QJsonObject {
        { QStringLiteral("id"), qint64(s.id) },
        { QStringLiteral("timeUtc"), utc(s.takenUtc) },
        { QStringLiteral("lastUtc"), utc(s.lastUtc) },
        { QStringLiteral("cause"), s.cause },
        { QStringLiteral("vehicle"), Text(Plate(s.vehicleId)) },
        { QStringLiteral("fingerprint"), s.fingerprint },
        { QStringLiteral("changed"), s.changed < 0 ? QJsonValue() : QJsonValue(s.changed) },
        { QStringLiteral("count"), s.count },
        { QStringLiteral("adapterVersion"), Text(Version(s.adapterVersion)) },
        { QStringLiteral("controllerVersion"), Text(Version(s.controllerVersion)) },
        { QStringLiteral("file"), Text(s.file) },
        { QStringLiteral("note"), Text(s.note) },
    };
}

void TCtlHistory::List(const THistoryStore::TFilter& filter, bool json)
{
    const std::vector<THistoryStore::TSnapshot> snapshots = FStore.Snapshots(filter);
    if (json) {
        QJsonArray list;
        for (const THistoryStore::TSnapshot& s : snapshots)
            list.append(Json(s));
        FOut << QJsonDocument(list).toJson(QJsonDocument::Indented);
        return;
    }
    const QChar tab = QLatin1Char('\t');
    // The header and each row have nine tab-separated columns. In the rows, a count of 1 prints
    // empty and the fingerprint is shortened.
    FOut << _("ID") << tab << _("Time") << tab << _("Cause") << tab << _("Vehicle") << tab
         << _("Fingerprint") << tab << _("Changed") << tab << _("Count") << tab << _("File")
         << tab << _("Note") << '\n';
    for (const THistoryStore::TSnapshot& s : snapshots) {
        FOut << s.id << tab << LocalTime(s.takenUtc) << tab << THistoryRecorder::CauseText(s.cause)
             << tab << Plate(s.vehicleId) << tab << THistoryStore::ShortFingerprint(s.fingerprint)
             << tab << (s.changed < 0 ? QStringLiteral("-") : QString::number(s.changed)) << tab
             << (s.count > 1 ? QString::number(s.count) : QString()) << tab << s.file << tab
             << s.note << '\n';
    }
}

void TCtlHistory::Show(const THistoryStore::TSnapshot& s, bool json)
{
    const std::optional<CtrlSet> set = Set(s);
    if (json) {
        // The set's "bytes" and "items" keys are merged into the snapshot's own object. A snapshot
        // whose bytes are no set keeps only its fields.
        QJsonObject object = Json(s);
        if (set) {
            const QJsonObject items = TCtlSetOutput::Json(*set);
            for (auto i = items.begin(); i != items.end(); ++i)
                object.insert(i.key(), i.value());
        }
        FOut << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return;
    }
    // Empty values print no line at all, so unknown versions, a missing file or an empty note are
    // simply absent.
    const auto field = [&](const QString& name, const QString& value) {
        if (!value.isEmpty())
            FOut << name << ": " << value << '\n';
    };
    field(_("ID"), QString::number(s.id));
    field(_("Time"), LocalTime(s.takenUtc));
    // The last time and the count are shown only when count exceeds 1.
    if (s.count > 1) {
        field(_("Last time"), LocalTime(s.lastUtc));
        field(_("Count"), QString::number(s.count));
    }
    field(_("Cause"), THistoryRecorder::CauseText(s.cause));
    field(_("Vehicle"), Plate(s.vehicleId));
    field(_("Fingerprint"), s.fingerprint);
    field(_("Changed"), s.changed < 0 ? QStringLiteral("-") : QString::number(s.changed));
    field(_("Adapter"), Version(s.adapterVersion));
    field(_("Controller"), Version(s.controllerVersion));
    field(_("File"), s.file);
    field(_("Note"), s.note);
    // A blank line separates the fields from the set's items, which print as read prints them.
    if (set) {
        FOut << '\n';
        TCtlSetOutput::Text(FOut, *set);
    }
}
