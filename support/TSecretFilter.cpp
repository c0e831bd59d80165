#include "support/TSecretFilter.h"

#include "session/TPasswordField.h"

#include <QIODevice>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaskLength = 8;
// Candidates for the mask, the first that no secret holds is taken. There are more of them
// than the characters two passwords of ten can hold; should every one be taken, the asterisks
// stay and the bundle's own check of what it wrote refuses it.
constexpr std::string_view kMaskChars = "*#~=+xX-_.:!?%&@0123456789";

void AddOnce(QStringList& list, const QString& text)
{
    if (!text.isEmpty() && !list.contains(text))
        list.append(text);
}

void AddOnce(QList<QByteArray>& list, const QByteArray& bytes)
{
    if (!bytes.isEmpty() && !list.contains(bytes))
        list.append(bytes);
}

} // namespace

TSecretFilter::TSecretFilter(const QList<QByteArray>& secrets)
{
    for (const QByteArray& secret : secrets) {
        if (secret.isEmpty())
            continue;
        const QString cp1252 = TPasswordField::FromSingleBytes(secret);
        const QString latin1 = QString::fromLatin1(secret);
        AddOnce(FTexts, cp1252);
        AddOnce(FTexts, latin1);
        AddOnce(FBytes, secret);
        AddOnce(FBytes, cp1252.toUtf8());
        AddOnce(FBytes, latin1.toUtf8());
    }
    FMask = QString(kMaskLength, QLatin1Char(kMaskChars.front()));
    for (const char c : kMaskChars) {
        const QChar mask = QLatin1Char(c);
        if (std::none_of(FTexts.cbegin(), FTexts.cend(),
                         [mask](const QString& t) { return t.contains(mask); })) {
            FMask = QString(kMaskLength, mask);
            break;
        }
    }
}

QString TSecretFilter::Mask(const QString& text) const
{
    if (FTexts.isEmpty())
        return text;
    // Every occurrence of every form is marked first, overlaps included, and each run of marks
    // becomes one mask: replacing one secret after another could join the pieces left by the
    // first into the second.
    std::vector<bool> covered(text.size(), false);
    bool any = false;
    for (const QString& secret : FTexts) {
        for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + 1)) {
            std::fill(covered.begin() + at, covered.begin() + at + secret.size(), true);
            any = true;
        }
    }
    if (!any)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!covered[i]) {
            out.append(text.at(i++));
            continue;
        }
        out.append(FMask);
        while (i < text.size() && covered[i])
            ++i;
    }
    return out;
}

bool TSecretFilter::Finds(const QByteArray& bytes, bool text) const
{
    return std::any_of(FBytes.cbegin(), FBytes.cend(), [&](const QByteArray& secret) {
        return (text || secret.size() >= kMinBinaryLength) && bytes.contains(secret);
    });
}

bool TSecretFilter::FindsIn(QIODevice& device, qint64 size, bool& readError) const
{
    readError = false;
    qsizetype longest = 0;
    for (const QByteArray& secret : FBytes)
        if (secret.size() >= kMinBinaryLength)
            longest = std::max(longest, secret.size());
    if (longest == 0)
        return false;
    constexpr qint64 kChunk = 1 << 20;
    // Each chunk keeps the tail of the one before, so a secret across their border is found.
    QByteArray window;
    for (qint64 left = size; left > 0;) {
        const QByteArray chunk = device.read(std::min(left, kChunk));
        if (chunk.isEmpty()) {
            readError = true;
            return false;
        }
        left -= chunk.size();
        window = window.right(longest - 1) + chunk;
        if (Finds(window, false))
            return true;
    }
    return false;
}
