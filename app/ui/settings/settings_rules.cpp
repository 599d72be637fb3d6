/*
 * Holds the settings page's rules without widgets: the language list and the language button's
 * label, the mapping between the archive's fill factor and the slider's steps, when the reset
 * button shows, the catalogue tile's texts, the version title, and the help and credits texts.
 * Each function is pure and reads only its arguments and the constant language table.
 */
#include "ui/settings/settings_rules.h"

#include <algorithm>
#include <cmath>

#include "app_version.h"
#include "data/archive/fill_factor.h"
#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::settings {

const QList<InterfaceLanguage> &interfaceLanguages()
{
    // Built once on first use and shared by the label lookup and the language menu; the order here
    // is the menu's order.
    static const QList<InterfaceLanguage> languages = {
        {QStringLiteral("it"), QStringLiteral("Italiano")}, {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("Français")}, {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("es"), QStringLiteral("Español")},  {QStringLiteral("pt"), QStringLiteral("Português")},
    };
    return languages;
}

QString languageButtonLabel(const l10n::AppLocalizations &l, const std::optional<QString> &code)
{
    // No code means the user follows the system's language.
    if (!code)
        return l.languageSystem();
    for (const InterfaceLanguage &language : interfaceLanguages()) {
        if (language.code == *code)
            return language.name;
    }
    // A code outside the table, for instance "nl", is shown as "nl" rather than left blank.
    return *code;
}

int sliderStepOf(double fillFactor)
{
    const double limited = std::clamp(fillFactor, kSliderMin, kSliderMax);
    // Each step is (1.5 - 0.1) / 28 = 0.05 wide, so 0.6 gives (0.6 - 0.1) / 0.05 = 10, and 2.0 is
    // first clamped to 1.5 and gives step 28.
    return int(std::lround((limited - kSliderMin) / ((kSliderMax - kSliderMin) / kSliderSteps)));
}

double fillFactorOfStep(int step)
{
    // Rounded to the grid, so that 0.6 is stored as 0.6 and not as 0.6000000000000001.
    const double value = kSliderMin + std::clamp(step, 0, kSliderSteps) * ((kSliderMax - kSliderMin) / kSliderSteps);
    // Step 10 gives 0.1 + 10 × 0.05, about 0.6; ×100, rounded and /100 it becomes exactly 0.6.
    // Steps outside 0…28 are clamped first.
    return std::round(value * 100.0) / 100.0;
}

bool offersFillFactorReset(double storedFillFactor)
{
    // The tolerance keeps a value stored through fillFactorOfStep from counting as different from
    // the default through rounding alone.
    return std::abs(storedFillFactor - archive::defaultFillFactor) > 0.001;
}

CatalogTile catalogTile(const l10n::AppLocalizations &l, const QString &languageCode,
                        const std::optional<catalog::CatalogStatus> &status)
{
    CatalogTile tile;
    // A status that has not loaded yet and a status with zero parts both count as no catalogue.
    tile.hasParts = status && status->parts != 0;
    tile.title = tile.hasParts ? l.catalogStatus(status->parts, formatNumber(languageCode, status->parts),
                                                 status->colors, status->sets, formatNumber(languageCode, status->sets))
                               : l.catalogMissingTitle();
    // The subtitle depends only on the import time, so a catalogue with zero parts but an import
    // time shows the update time under the missing-catalogue title.
    tile.subtitle = status && status->importedAt
                        ? l.catalogUpdatedAt(formatDateTime(languageCode, status->importedAt->toLocalTime()))
                        : l.catalogMissingMessage();
    tile.action = tile.hasParts ? l.catalogUpdate() : l.catalogDownload();
    return tile;
}

QString versionTitle(const QString &appVersion)
{
    return QStringLiteral("Kelvara ") + displayVersion(appVersion.trimmed()).trimmed();
}

QString helpText(const QStringList &paragraphs)
{
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString creditsText(const l10n::AppLocalizations &l)
{
    return QStringList{l.disclaimer(), l.catalogSource(), l.partSizesSource()}.join(QLatin1Char('\n'));
}

} // namespace kelvara::ui::settings
