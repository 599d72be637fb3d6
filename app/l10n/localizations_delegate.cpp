/*
 * Turns language codes into the generated per-language catalogue classes and picks the catalogue
 * language for a user's preference and the system's language list. The supported set comes from
 * kCatalogLanguages, the generated list of files. resolveLocale chooses a bare language code from
 * it. lookupAppLocalizations first maps retired codes to their current ones, then builds the
 * matching catalogue class. The delegate wraps that lookup in an already finished future, so
 * callers such as LocalizationScope can take result() at once.
 */
#include "l10n/localizations_delegate.h"

#include <QHash>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_es.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_it.h"
#include "l10n/app_localizations_pt.h"

namespace kelvara::l10n {

const AppLocalizationsDelegate AppLocalizations::delegate;

namespace {

// Language subtags the IANA registry has retired, with their preferred values.
const QHash<QString, QString> &deprecatedLanguageCodes()
{
    static const QHash<QString, QString> codes = {
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
        {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
        {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
        {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
        {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
        {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
        {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
        {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
        {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
        {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return codes;
}

bool isSupportedCode(const QString &code)
{
    for (const AppLocale &locale : supportedLocales())
        if (locale.languageCode == code)
            return true;
    return false;
}

} // namespace

const QList<AppLocale> &supportedLocales()
{
    // Built once from the generated language list, in file order, with empty country and script
    // parts. The first entry therefore becomes the fallback in resolveLocale.
    static const QList<AppLocale> locales = [] {
        QList<AppLocale> list;
        for (const char *code : kCatalogLanguages)
            list.append(AppLocale{QString::fromLatin1(code), {}, {}});
        return list;
    }();
    return locales;
}

QString canonicalLanguageCode(const QString &languageCode)
{
    // A code missing from the table comes back unchanged, so current and unknown codes pass
    // straight through.
    return deprecatedLanguageCodes().value(languageCode, languageCode);
}

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale &locale)
{
    // The canonical code, not the requested one, becomes the catalogue's localeName. A request for
    // "iw" would build nothing here, because its canonical code is not among the six branches.
    const QString code = canonicalLanguageCode(locale.languageCode);
    if (code == u"de")
        return std::make_shared<AppLocalizationsDe>(code);
    if (code == u"en")
        return std::make_shared<AppLocalizationsEn>(code);
    if (code == u"es")
        return std::make_shared<AppLocalizationsEs>(code);
    if (code == u"fr")
        return std::make_shared<AppLocalizationsFr>(code);
    if (code == u"it")
        return std::make_shared<AppLocalizationsIt>(code);
    if (code == u"pt")
        return std::make_shared<AppLocalizationsPt>(code);
    // Reached for any code without a generated class, including one resolveLocale never returns.
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an "
                       "issue with the localizations generation tool. Please report it.")
            .arg(locale.toString())
            .toStdString());
}

AppLocale resolveLocale(const std::optional<QString> &preferredLanguageCode, const QStringList &systemLanguages)
{
    const AppLocale fallback = supportedLocales().front();
    // A set preference wins outright. An unsupported preference gives the fallback even when a
    // system language is supported, and the system list is not consulted.
    if (preferredLanguageCode) {
        const QString code = AppLocale::fromString(*preferredLanguageCode).languageCode;
        return isSupportedCode(code) ? AppLocale{code, {}, {}} : fallback;
    }
    // The system languages are tried most preferred first. The first supported one is taken, with
    // its country dropped.
    for (const QString &language : systemLanguages) {
        const QString code = AppLocale::fromString(language).languageCode;
        if (isSupportedCode(code))
            return AppLocale{code, {}, {}};
    }
    return fallback;
}

bool AppLocalizationsDelegate::isSupported(const AppLocale &locale) const
{
    return isSupportedCode(canonicalLanguageCode(locale.languageCode));
}

QFuture<std::shared_ptr<const AppLocalizations>> AppLocalizationsDelegate::load(const AppLocale &locale) const
{
    // The lookup runs synchronously, so a failing lookup throws here instead of producing a failed
    // future.
    return QtFuture::makeReadyFuture(lookupAppLocalizations(locale));
}

} // namespace kelvara::l10n
