#pragma once

#include <QString>

namespace kelvara::l10n {

// A locale as the localisation asks for it: a language code, optionally a script and a country.
struct AppLocale
{
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    // Reads "pt", "pt_BR", "pt-BR", "zh_Hans_CN" or "zh-Hans-CN".
    static AppLocale fromString(const QString &text);
    // Language, script and country joined by "_", the absent parts left out.
    QString toString() const;

    bool operator==(const AppLocale &) const = default;
};

} // namespace kelvara::l10n
