#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "data/catalog/catalog_repository.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The settings page's decisions, without widgets.
namespace kelvara::ui::settings {

// The interface languages in the order the language menu lists them, each with its own name.
struct InterfaceLanguage
{
    QString code;
    QString name;
};
const QList<InterfaceLanguage> &interfaceLanguages();

// The language button's label: "Same as system" without a choice, else the language's own
// name, or the code itself when the table lacks it.
QString languageButtonLabel(const l10n::AppLocalizations &l, const std::optional<QString> &code);

// The fill-factor slider: 0.1 … 1.5 in steps of 0.05.
inline constexpr double kSliderMin = 0.1;
inline constexpr double kSliderMax = 1.5;
inline constexpr int kSliderSteps = 28;
// The slider's step for a fill factor: limited to the track, then on the nearest step.
int sliderStepOf(double fillFactor);
double fillFactorOfStep(int step);
// The reset button shows when the stored factor is more than 0.001 away from the default.
bool offersFillFactorReset(double storedFillFactor);

// The catalogue tile's texts: while the status loads, or when the catalogue holds no parts, the
// missing-catalogue texts and "Download".
struct CatalogTile
{
    QString title;
    QString subtitle;
    QString action;
    bool hasParts = false;
};
CatalogTile catalogTile(const l10n::AppLocalizations &l, const QString &languageCode,
                        const std::optional<catalog::CatalogStatus> &status);

// "Kelvara 1.2.3 (4)" for the version text "1.2.3+4", with surrounding blanks trimmed.
QString versionTitle(const QString &appVersion);

// The help dialog's text: the paragraphs a blank line apart.
QString helpText(const QStringList &paragraphs);

// The three lines of the credits.
QString creditsText(const l10n::AppLocalizations &l);

} // namespace kelvara::ui::settings
