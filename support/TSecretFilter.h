#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// Keeps secrets (the passwords of a session) out of what leaves the program. A text loses
// every occurrence of each, replaced by a run of a mask character that none of them holds, so
// the masked text cannot hold one either, not even across a mask. Binary data cannot be
// masked: it is only searched.
//
// A password is single bytes (Windows-1252); a text may carry it decoded from that code page
// or from Latin-1, and a file in UTF-8 or as the raw bytes: each form is looked for.
class TSecretFilter {
public:
    // A binary search for a secret shorter than this would find one by chance in a datalog of
    // some megabytes (any two bytes in a row); shorter secrets are masked in texts only.
    static constexpr int kMinBinaryLength = 4;

    explicit TSecretFilter(const QList<QByteArray>& secrets);

    bool IsEmpty() const { return FTexts.isEmpty(); }
    // The text with each secret replaced; overlapping or adjacent ones make one mask.
    QString Mask(const QString& text) const;
    // The mask that takes the place of a secret.
    QString MaskText() const { return FMask; }
    // Whether `bytes` hold a secret in any of its byte forms; in `text` (masked output) every
    // secret counts, in binary data only those of kMinBinaryLength bytes or more.
    bool Finds(const QByteArray& bytes, bool text) const;
    // Reads `size` bytes of `device` and tells whether they hold a secret of the binary
    // search; false with `readError` set when the device could not be read.
    bool FindsIn(QIODevice& device, qint64 size, bool& readError) const;

private:
    QStringList FTexts;       // the text forms, each once
    QList<QByteArray> FBytes; // the byte forms, each once
    QString FMask;
};
