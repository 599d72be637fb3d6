#pragma once

#include <QString>
#include <QUrl>

// The written forms of a link code, the one-time code of 12 characters that links a device to
// an account of the online service: its normal form (the characters alone, in capitals), its
// display form (groups of four joined by hyphens) and the device-link URI that the pairing
// dialog shows as a QR code. The program writes that URI but never reads one: a code is typed.
namespace kelvara::sync::OnlineLinkUri {

// The characters a code is made of: capitals without I, L and O, and the digits 2 to 9.
inline constexpr char16_t alphabet[] = u"ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr int codeLength = 12;

// Without white space and hyphens, in capitals.
QString normalize(const QString &text);
// The normal form cut into pieces of four joined with "-" (the last may be shorter).
QString grouped(const QString &text);
// "kelvara://link/" and the code's normal form.
QUrl forCode(const QString &code);
// What the code field shows after an edit: the allowed characters of `text` in capitals, at
// most 12 of them, in display form. Anything else (I, L, O, 0, 1, blanks, hyphens) drops out.
QString formatTyped(const QString &text);

} // namespace kelvara::sync::OnlineLinkUri
