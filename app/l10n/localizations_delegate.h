#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"

namespace kelvara::l10n {

// Raised when a catalogue is asked for a language it does not have.
class UnsupportedLocaleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The supported locales in their order; the first is the fall-back.
const QList<AppLocale> &supportedLocales();

// The language code with a retired code replaced by its preferred value ("iw" -> "he").
QString canonicalLanguageCode(const QString &languageCode);

// The catalogue of the locale's language (the country and script are not looked at).
// Throws UnsupportedLocaleError for any other language.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale &locale);

// The locale whose catalogue is shown: the preference when it names a supported language, else
// the first supported; without a preference the first of the system's languages that is
// supported, else the first supported.
AppLocale resolveLocale(const std::optional<QString> &preferredLanguageCode, const QStringList &systemLanguages);

// The loader of the catalogue; stateless.
class AppLocalizationsDelegate
{
public:
    bool isSupported(const AppLocale &locale) const;
    // Already finished when returned.
    QFuture<std::shared_ptr<const AppLocalizations>> load(const AppLocale &locale) const;
    bool shouldReload(const AppLocalizationsDelegate &old) const { return false; }
};

} // namespace kelvara::l10n
