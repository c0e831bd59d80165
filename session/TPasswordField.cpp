#include "session/TPasswordField.h"

#include "settings/Gettext.h"

namespace TPasswordField {

namespace {

// The characters Windows-1252 puts at 0x80 to 0x9F; 0 where it has none.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The byte of `c`, or nullopt when Windows-1252 has none for it.
std::optional<char> ToByte(char32_t c)
{
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == c)
            return char(0x80 + i);
    // U+0000 would end the password early in its zero-padded field. U+0080 to U+009F are
    // control characters that Windows-1252 does not hold: their Latin-1 bytes are the euro
    // sign, the quotes and the others above, so sending them would make two passwords one.
    if (c == 0 || (c >= 0x80 && c < 0xA0) || c >= 0x100)
        return std::nullopt;
    return char(c);
}

QString Named(char32_t c)
{
    return QStringLiteral("\u201C%1\u201D (U+%2)")
        .arg(QString::fromUcs4(&c, 1),
             QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

std::optional<QByteArray> ToSingleBytes(const QString& text, QString& problem)
{
    const QList<uint> chars = text.toUcs4();
    if (chars.size() > kMaxChars) {
        problem = _("A password has at most %1 characters; this one has %2.")
                      .arg(kMaxChars)
                      .arg(chars.size());
        return std::nullopt;
    }
    QByteArray out;
    for (const char32_t c : chars) {
        const std::optional<char> byte = ToByte(c);
        if (!byte) {
            problem = _("The controller cannot hold the character %1 in a password: only the "
                        "characters of the Windows-1252 code page (Western European letters, "
                        "digits and signs) can be used.")
                          .arg(Named(c));
            return std::nullopt;
        }
        out.append(*byte);
    }
    problem.clear();
    return out;
}

QString FromSingleBytes(const QByteArray& bytes)
{
    QString text;
    for (const char b : bytes) {
        const uint8_t u = uint8_t(b);
        const char32_t c = u >= 0x80 && u < 0xA0 ? kCp1252High[u - 0x80] : char32_t(u);
        if (c != 0)
            text += QString::fromUcs4(&c, 1);
    }
    return text;
}

QByteArray Field(const QByteArray& password)
{
    QByteArray field = password.left(kMaxChars);
    field.append(QByteArray(kFieldSize - field.size(), '\0'));
    return field;
}

} // namespace TPasswordField
