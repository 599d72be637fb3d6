#pragma once

#include <QString>

// How a language writes whole numbers: the one rule behind every count on screen, used by the
// catalogue's `int` placeholders and by the screens' own formatting alike.
namespace kelvara::l10n {

// The parts of a language's decimal pattern (the common locale data's) for the six interface
// languages; any other code gets English's.
struct NumberSymbols
{
    QString group;
    QString decimal;
    // A number of fewer than minimumGroupingDigits + 3 whole digits is not grouped
    // (Spanish "1234" but "12.345").
    int minimumGroupingDigits;
};

NumberSymbols numberSymbols(const QString &languageCode);

// A run of whole digits with the language's group separators.
QString groupDigits(const QString &digits, const NumberSymbols &symbols);

// 12345 is "12,345" in English and "12.345" in German; a leading "-" when negative.
QString formatInteger(const QString &languageCode, qint64 number);

} // namespace kelvara::l10n
