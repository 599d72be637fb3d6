/*
 * Formats numbers, dates, times and labels in the language of a widget's localization scope. The
 * QObject overloads find the language with languageOf and pass its code to the language-code
 * overloads. Numbers take their grouping and decimal symbols from l10n. Dates use fixed
 * per-language patterns, with month names from QLocale. The other helpers map catalogue codes and
 * enums to catalogue texts, escape button text, read catalogue colours and wrap tooltips.
 */
#include "ui/shared/formatting.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QRegularExpression>
#include <QTextDocument>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/number_format.h"

namespace kelvara::ui {

namespace {

// The language's medium date ("yMMMd") and 24-hour time ("Hm"), in Qt's pattern letters.
struct DatePatterns
{
    const char *date;
    const char *time;
};

DatePatterns datePatternsOf(const QString &languageCode)
{
    // Any language not listed here, English included, gets the month-first pattern at the end.
    // Example: "de" gives "d. MMM yyyy" and "HH:mm".
    if (languageCode == QLatin1String("de"))
        return {"d. MMM yyyy", "HH:mm"};
    if (languageCode == QLatin1String("es"))
        return {"d MMM yyyy", "H:mm"};
    if (languageCode == QLatin1String("fr") || languageCode == QLatin1String("it"))
        return {"d MMM yyyy", "HH:mm"};
    if (languageCode == QLatin1String("pt"))
        return {"d 'de' MMM 'de' yyyy", "HH:mm"};
    return {"MMM d, yyyy", "HH:mm"};
}

} // namespace

QString languageOf(const QObject *context)
{
    // The nearest localization scope decides the language. Without one, the default QLocale's
    // name, such as "it_IT", gives the code before the underscore, "it".
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(context))
        return scope->locale().languageCode;
    return QLocale().name().section(u'_', 0, 0);
}

QString formatNumber(const QString &languageCode, qint64 number)
{
    return l10n::formatInteger(languageCode, number);
}

QString formatNumber(const QString &languageCode, double number)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (std::isinf(number))
        return number < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    const l10n::NumberSymbols symbols = l10n::numberSymbols(languageCode);
    // Formats at most three decimals with the sign removed; the sign is put back at the end.
    // Trailing zeros are trimmed, so 2.5 gives "2.500" and then the fraction "5". 3.0 gives no
    // fraction and no decimal symbol.
    QString text = QString::number(std::fabs(number), 'f', 3);
    const qsizetype point = text.indexOf(u'.');
    QString whole = text.left(point);
    QString fraction = text.mid(point + 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString result = l10n::groupDigits(whole, symbols);
    if (!fraction.isEmpty())
        result += symbols.decimal + fraction;
    // A negative number that rounds to zero shows as zero.
    if (number < 0 && (whole != QLatin1String("0") || !fraction.isEmpty()))
        result.prepend(u'-');
    return result;
}

QString formatNumber(const QObject *context, qint64 number)
{
    return formatNumber(languageOf(context), number);
}

QString formatNumber(const QObject *context, double number)
{
    return formatNumber(languageOf(context), number);
}

QString formatDateTime(const QString &languageCode, const QDateTime &time)
{
    const DatePatterns patterns = datePatternsOf(languageCode);
    // Month abbreviations come from the language's locale data ("Dez.", "déc.", "dic").
    const QLocale locale(languageCode);
    // The date and the time are joined by a single space, each in the language's own pattern.
    return locale.toString(time.date(), QLatin1String(patterns.date)) + u' '
        + locale.toString(time.time(), QLatin1String(patterns.time));
}

QString formatDateTime(const QObject *context, const QDateTime &time)
{
    return formatDateTime(languageOf(context), time);
}

QString formatTime(const QString &languageCode, const QDateTime &time)
{
    // Uses only the time pattern, so "es" gives "9:05" where the other languages give "09:05".
    return QLocale(languageCode).toString(time.time(), QLatin1String(datePatternsOf(languageCode).time));
}

QString formatDecimal(const QString &languageCode, double number, int decimals)
{
    const l10n::NumberSymbols symbols = l10n::numberSymbols(languageCode);
    // Unlike formatNumber, the decimals are kept as asked, trailing zeros included. With 0
    // decimals there is no point and only the grouped whole part remains.
    const QString text = QString::number(std::fabs(number), 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    QString result = l10n::groupDigits(point < 0 ? text : text.left(point), symbols);
    if (point >= 0)
        result += symbols.decimal + text.mid(point + 1);
    // The minus is kept only when some digit from 1 to 9 remains. So -0.004 with two decimals
    // gives "0.00", not "-0.00".
    return number < 0 && result.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? u'-' + result : result;
}

QString conditionLabel(const l10n::AppLocalizations &l, const QString &code)
{
    // Only the exact code "U" reads as used. Any other code, the empty one included, reads as new.
    return code == QLatin1String("U") ? l.conditionUsed() : l.conditionNew();
}

QString locationKindLabel(const l10n::AppLocalizations &l, archive::LocationKind kind)
{
    using archive::LocationKind;
    switch (kind) {
    case LocationKind::warehouse:
        return l.kindWarehouse();
    case LocationKind::cabinet:
        return l.kindCabinet();
    case LocationKind::drawer:
        return l.kindDrawer();
    case LocationKind::compartment:
        return l.kindCompartment();
    case LocationKind::furniture:
        return l.kindFurniture();
    case LocationKind::shelf:
        return l.kindShelf();
    case LocationKind::box:
        return l.kindBox();
    case LocationKind::bag:
        return l.kindBag();
    }
    // Reached only by a value outside the enumerators, which gets an empty label.
    return QString();
}

QString buttonText(const QString &plain)
{
    QString text = plain;
    // Qt reads a single '&' as a mnemonic marker, and doubling it shows the character itself:
    // "R&D" becomes "R&&D".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QColor catalogColorValue(const QString &rgb)
{
    // Hexadecimal digits only: a sign, "0x" or blanks make the text unreadable.
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // The value kept when the text is empty or unreadable.
    quint64 value = 0x888888;
    if (!rgb.isEmpty() && std::all_of(rgb.begin(), rgb.end(), isHexDigit))
        value = rgb.right(16).toULongLong(nullptr, 16); // only the low bits count
    // The alpha channel is forced to fully opaque, whatever the text held.
    return QColor::fromRgb(0xFF000000u | static_cast<QRgb>(value & 0xFFFFFF));
}

QColor catalogColorValue(const catalog::CatalogColor &color)
{
    return catalogColorValue(color.rgb);
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The HTML result makes Qt treat the tooltip as rich text, which it word-wraps, and escapes
    // characters such as '<'. An empty text stays empty, so no tooltip shows.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace kelvara::ui
