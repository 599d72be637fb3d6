#pragma once

#include <optional>

#include <QColor>
#include <QString>

class QObject;

#include "data/archive/occupancy.h"
#include "ui/theme/color_scheme.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// How a fill estimate reads everywhere: its colour, its percentage, its explanation. Plain
// functions of their arguments; the language forms take a language code (de, en, es, fr, it,
// pt; any other reads as English).
namespace kelvara::ui::occupancy {

// The colour of a nearly full place (80 % up to and including 100 %).
inline constexpr QRgb nearlyFullOrange = 0xFFF57C00;

enum class FillTone {
    normal,     // below 0.8, and a fraction that is not a number
    nearlyFull, // 0.8 up to and including 1
    over,       // above 1
};
FillTone fillTone(double fraction);
// The colour scheme's primary colour, the orange, or its error colour, by fillTone.
QColor occupancyColor(const ColorScheme &scheme, double fraction);
QColor occupancyColor(const QColor &primary, const QColor &error, double fraction);

// Known, with room above 0, and at least 0.8 full; a place over capacity counts too.
bool isNearlyFull(const std::optional<archive::Occupancy> &occupancy);

// The fraction as whole percents in the language's percent pattern: 0.853 is "85%" in English
// and "85 %" (no-break space) in German; grouped like formatNumber from 10,000 % on. A value
// that is not a finite number reads "—".
QString formatPercent(const QString &languageCode, double fraction);
// In the interface language of the screen `context` belongs to.
QString formatPercent(const QObject *context, double fraction);
// Cubic millimetres as whole cubic centimetres (halves away from zero), grouped like
// formatNumber.
QString formatCm3(const QString &languageCode, double cubicMillimetres);

// Two or three lines: how full, what the estimate compares, and the pieces it cannot count.
QString occupancyDetails(const l10n::AppLocalizations &l, const archive::Occupancy &occupancy);

} // namespace kelvara::ui::occupancy
