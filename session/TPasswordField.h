#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Passwords travel as single bytes: at most 10 characters, zero-padded to an 11-byte field.
namespace TPasswordField {

inline constexpr int kMaxChars = 10;
inline constexpr int kFieldSize = 11;

// The bytes of `text` in Windows-1252, the controller's code page, one a character; nullopt
// when the controller cannot hold the text as it is, with the reason, for the user, in
// `problem`: more than 10 characters, or a character that has no byte of its own there.
// Nothing is replaced or cut: two passwords that differ must not go out as the same bytes.
std::optional<QByteArray> ToSingleBytes(const QString& text, QString& problem);
// The text of bytes that ToSingleBytes made, to show them again in an edit.
QString FromSingleBytes(const QByteArray& bytes);
// The 11-byte field: the bytes, then zeros up to and including the eleventh byte.
QByteArray Field(const QByteArray& password);

} // namespace TPasswordField
