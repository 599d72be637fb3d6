/*
 * Turns a fill estimate into colour and text. fillTone sorts a fraction into three bands that
 * occupancyColor maps to colours. The formatters round through roundedWhole, group digits with
 * formatNumber and print a dash for values that are not finite, and occupancyDetails joins their
 * results into the tooltip lines.
 */
#include "ui/occupancy/occupancy_display.h"

#include <algorithm>
#include <cmath>

#include <QLatin1String>
#include <QStringList>

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::occupancy {

namespace {

// What follows the grouped digits in the language's percent pattern (the common locale
// data's): German, Spanish and French keep the sign apart with a no-break space.
QString percentSuffixOf(const QString &languageCode)
{
    if (languageCode == QLatin1String("de") || languageCode == QLatin1String("es") || languageCode == QLatin1String("fr"))
        return QStringLiteral("\u00A0%");
    return QStringLiteral("%");
}

// Beyond this a double no longer holds every whole number: show the limit rather than wrap.
constexpr double largestWhole = 9.0e15;

// Clamped first because llround of a value beyond the range of long long is unspecified; halves go
// away from zero, so 2.5 gives 3 and −2.5 gives −3.
qint64 roundedWhole(double value)
{
    return std::llround(std::clamp(value, -largestWhole, largestWhole));
}

} // namespace

// At the boundaries, 0.8 and 1.0 are nearlyFull and 1.01 is over.
FillTone fillTone(double fraction)
{
    if (fraction > 1)
        return FillTone::over;
    if (fraction >= 0.8)
        return FillTone::nearlyFull;
    return FillTone::normal; // NaN fails both tests
}

QColor occupancyColor(const QColor &primary, const QColor &error, double fraction)
{
    switch (fillTone(fraction)) {
    case FillTone::over:
        return error;
    case FillTone::nearlyFull:
        return QColor::fromRgba(nearlyFullOrange);
    case FillTone::normal:
        break;
    }
    return primary;
}

QColor occupancyColor(const ColorScheme &scheme, double fraction)
{
    return occupancyColor(scheme.primary(), scheme.error(), fraction);
}

bool isNearlyFull(const std::optional<archive::Occupancy> &occupancy)
{
    if (!occupancy)
        return false;
    // Capacity is volume times fill factor: a volume of 1,000 at factor 0.5 with 400 used is
    // exactly 0.8, so nearly full; a capacity of 0 or below never is.
    const double capacity = occupancy->volume * occupancy->fillFactor;
    return capacity > 0 && occupancy->used / capacity >= 0.8;
}

QString formatPercent(const QString &languageCode, double fraction)
{
    if (!std::isfinite(fraction))
        return QStringLiteral("—");
    // 0.853 gives 85.3, which rounds to 85 before the suffix is added.
    return formatNumber(languageCode, roundedWhole(fraction * 100)) + percentSuffixOf(languageCode);
}

QString formatPercent(const QObject *context, double fraction)
{
    return formatPercent(languageOf(context), fraction);
}

QString formatCm3(const QString &languageCode, double cubicMillimetres)
{
    if (!std::isfinite(cubicMillimetres))
        return QStringLiteral("—");
    // 1,500 mm³ is 1.5 cm³, shown as 2.
    return formatNumber(languageCode, roundedWhole(cubicMillimetres / 1000));
}

QString occupancyDetails(const l10n::AppLocalizations &l, const archive::Occupancy &occupancy)
{
    const QString &language = l.localeName();
    QStringList lines{
        l.occupancyFull(formatPercent(language, occupancy.fraction())),
        l.occupancyDetails(formatCm3(language, occupancy.used), formatCm3(language, occupancy.volume * occupancy.fillFactor),
                           formatCm3(language, occupancy.volume), formatPercent(language, occupancy.fillFactor)),
    };
    // The third line appears only when some pieces could not be measured.
    if (occupancy.unmeasured > 0)
        lines.append(l.occupancyUnknown(occupancy.unmeasured));
    return lines.join(u'\n');
}

} // namespace kelvara::ui::occupancy
