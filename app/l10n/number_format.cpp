/*
 * Turns a whole number into display text: numberSymbols picks a language's separators, groupDigits
 * puts the group separator into a run of digits, and formatInteger joins them around the number's
 * magnitude and sign.
 */
#include "l10n/number_format.h"

namespace kelvara::l10n {

NumberSymbols numberSymbols(const QString &languageCode)
{
    if (languageCode == QLatin1String("de") || languageCode == QLatin1String("it") || languageCode == QLatin1String("pt"))
        return {QStringLiteral("."), QStringLiteral(","), 1};
    if (languageCode == QLatin1String("es"))
        return {QStringLiteral("."), QStringLiteral(","), 2};
    if (languageCode == QLatin1String("fr"))
        return {QStringLiteral("\u202F"), QStringLiteral(","), 1};
    return {QStringLiteral(","), QStringLiteral("."), 1};
}

QString groupDigits(const QString &digits, const NumberSymbols &symbols)
{
    // With minimumGroupingDigits 2 (Spanish), "1234" has 4 < 5 digits and stays as it is, while
    // "12345" becomes "12.345".
    if (digits.size() < 3 + symbols.minimumGroupingDigits)
        return digits;
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // for "1234567" before indices 1 and 4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += symbols.group;
        grouped += digits.at(i);
    }
    return grouped;
}

QString formatInteger(const QString &languageCode, qint64 number)
{
    // Through the unsigned magnitude: the lowest qint64 has no positive twin.
    const quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
    const QString digits = groupDigits(QString::number(magnitude), numberSymbols(languageCode));
    return number < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace kelvara::l10n
