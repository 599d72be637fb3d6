#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/catalog/catalog_database.h"

class QObject;

namespace kelvara::l10n {
class AppLocalizations;
}

// How numbers, dates, conditions, place kinds and catalogue colours read everywhere. The
// context forms take the interface language of the screen `context` belongs to (its
// localisation scope); the language forms take a language code (de, en, es, fr, it, pt;
// any other formats as English).
namespace kelvara::ui {

// The interface language of the screen `context` belongs to; the system's language when it
// belongs to none.
QString languageOf(const QObject *context);

// Digits grouped and the decimal mark of the language, at most three decimals:
// 12345 is "12,345" in English and "12.345" in German.
QString formatNumber(const QObject *context, qint64 number);
QString formatNumber(const QObject *context, double number);
QString formatNumber(const QString &languageCode, qint64 number);
QString formatNumber(const QString &languageCode, double number);

// The language's medium date and its 24-hour time, one blank apart: "Dec 13, 2026 23:08",
// "13. Dez. 2026 23:08". The time is shown as given (callers pass local times).
QString formatDateTime(const QObject *context, const QDateTime &time);
// The time alone, as formatDateTime writes it after the date.
QString formatTime(const QString &languageCode, const QDateTime &time);
// `number` with exactly `decimals` digits after the language's decimal sign, grouped.
QString formatDecimal(const QString &languageCode, double number, int decimals);
QString formatDateTime(const QString &languageCode, const QDateTime &time);

// "Used" for the code "U", "New" for every other code.
QString conditionLabel(const l10n::AppLocalizations &l, const QString &code);

QString locationKindLabel(const l10n::AppLocalizations &l, archive::LocationKind kind);

// A text from the archive as the label of a button, check box or radio button: each "&"
// doubled, so that none turns the next letter into a keyboard shortcut.
QString buttonText(const QString &plain);

// The catalogue colour's RGB text (hexadecimal digits) as an opaque colour of its low 24
// bits; any other text (a sign, blanks, the empty text) gives the grey 0x888888. The
// transparent flag is not looked at: views that show transparency draw it themselves.
QColor catalogColorValue(const catalog::CatalogColor &color);
QColor catalogColorValue(const QString &rgb);

// A tooltip that shows `text` as it is: archive, catalogue and file data may hold "<" and "&",
// which a tooltip would otherwise read as markup.
QString plainToolTip(const QString &text);

} // namespace kelvara::ui
