/*
 * Renders a control set for the command-line tool by walking every item in TCtrlSetItem::All's
 * order. The text form is one tab-separated line per item. The JSON form holds the set's bytes in
 * hex and one object per item. Captions, values and units pass through the gettext catalog, while
 * names stay untranslated for scripts to key on.
 */
#include "ctl/TCtlSetOutput.h"

#include "protocol/CtrlSet.h"
#include "protocol/TCtrlSetItem.h"

#include <QJsonArray>
#include <QTextStream>

#include "settings/Gettext.h"

namespace {

QString Translate(const char* text)
{
    return TGettext::Translate(text);
}

// The unit is an empty string when the item has none, and raw is the item's value before
// formatting.
QJsonObject ItemJson(const TCtrlSetItem& item, int raw)
{
    return QJsonObject {
        { QStringLiteral("name"), QString::fromLatin1(item.name) },
        { QStringLiteral("caption"), item.CaptionText(Translate) },
        { QStringLiteral("value"), item.ValueText(raw, Translate) },
        { QStringLiteral("unit"), item.unit ? Translate(item.unit) : QString() },
        { QStringLiteral("raw"), raw },
    };
}

} // namespace

void TCtlSetOutput::Text(QTextStream& out, const CtrlSet& set)
{
    for (const TCtrlSetItem& item : TCtrlSetItem::All()) {
        const int raw = item.Get(set);
        out << item.CaptionText(Translate) << '\t' << item.ValueText(raw, Translate) << '\t'
            << raw << '\n';
    }
}

QJsonObject TCtlSetOutput::Json(const CtrlSet& set)
{
    QJsonArray items;
    for (const TCtrlSetItem& item : TCtrlSetItem::All())
        items.append(ItemJson(item, item.Get(set)));
    // Bytes are written as lowercase hex, two characters per byte, so a byte 0x2a prints as "2a".
    const CtrlSet::TBytes bytes = set.ToBytes();
    return QJsonObject {
        { QStringLiteral("bytes"),
          QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                         int(bytes.size())).toHex()) },
        { QStringLiteral("items"), items },
    };
}
