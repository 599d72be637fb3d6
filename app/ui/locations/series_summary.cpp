/*
 * Turns a series' members into the text and colours of its folded row. seriesSummary and
 * seriesSummaryToolTip read all members together. seriesCellLook decides each member's fill from
 * its lots and occupancy, and seriesCellColor turns that look into a colour from the scheme. The
 * same room test (volume × fill factor above zero) decides both the estimate fill and the
 * percentage line of the cell tooltip.
 */
#include "ui/locations/series_summary.h"

#include <algorithm>

#include <QStringList>

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_display.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::locations {

namespace {

// Room for the pieces: inside volume × fill factor.
bool hasCapacity(const std::optional<archive::Occupancy> &occupancy)
{
    // A missing occupancy, or a product of zero or below, counts as no room.
    return occupancy && occupancy->volume * occupancy->fillFactor > 0;
}

QString piecesAndLots(const l10n::AppLocalizations &l, const QString &languageCode, qint64 pieces, qint64 lots)
{
    return l.piecesAndLots(pieces, formatNumber(languageCode, pieces), lots);
}

} // namespace

QString seriesSummary(const l10n::AppLocalizations &l, const QList<SeriesMember> &members)
{
    // An empty series has no first member to take a kind from, so it yields an empty text.
    if (members.isEmpty())
        return QString();
    const qint64 used = std::count_if(members.cbegin(), members.cend(),
                                      [](const SeriesMember &m) { return m.total.lots > 0; });
    const qint64 nearlyFull = std::count_if(members.cbegin(), members.cend(), [](const SeriesMember &m) {
        return occupancy::isNearlyFull(m.occupancy);
    });
    QStringList parts;
    parts << formatNumber(l.localeName(), qint64(members.size())) + QStringLiteral(" × ")
                 + locationKindLabel(l, members.constFirst().place.kind);
    // Members with no lots count as empty: 8 members with 5 in use give "in use: 5" and "empty:
    // 3".
    parts << l.seriesUsage(used, members.size() - used);
    if (nearlyFull > 0)
        parts << l.seriesNearlyFull(nearlyFull);
    return parts.join(QStringLiteral(" · "));
}

QString seriesSummaryToolTip(const l10n::AppLocalizations &l, const QString &languageCode,
                             const QList<SeriesMember> &members)
{
    qint64 pieces = 0;
    qint64 lots = 0;
    for (const SeriesMember &member : members) {
        // Pieces are added through addQuantities, while lots are summed with plain addition.
        pieces = archive::addQuantities(pieces, member.total.pieces);
        lots += member.total.lots;
    }
    return piecesAndLots(l, languageCode, pieces, lots);
}

SeriesCellLook seriesCellLook(const SeriesMember &member)
{
    SeriesCellLook look;
    if (member.occupancy) {
        // The fraction, and with it over, is taken whenever an occupancy exists, even without
        // room. So a member can be marked over while still getting the no-estimate fill.
        look.fraction = member.occupancy->fraction();
        look.over = look.fraction > 1;
    }
    // No lots wins over any estimate: an empty member gets the plain fill whatever its occupancy
    // says.
    if (member.total.lots <= 0) {
        look.fill = SeriesCellLook::Fill::empty;
    } else if (hasCapacity(member.occupancy)) {
        look.fill = SeriesCellLook::Fill::estimate;
        // Example: a fraction of 0.5 gives 0.5 × 0.65 + 0.35 = 0.675; a fraction of 1.4 clamps to
        // 1 and gives a blend of 1.
        look.blend = std::clamp(look.fraction, 0.0, 1.0) * 0.65 + 0.35;
    } else {
        look.fill = SeriesCellLook::Fill::noEstimate;
    }
    return look;
}

QColor seriesCellColor(const ColorScheme &colors, const SeriesCellLook &look)
{
    switch (look.fill) {
    case SeriesCellLook::Fill::empty:
        return colors.surfaceContainerHighest();
    case SeriesCellLook::Fill::estimate:
        return lerpColor(colors.surfaceContainerHighest(), occupancy::occupancyColor(colors, look.fraction),
                         look.blend);
    case SeriesCellLook::Fill::noEstimate:
        return withOpacity(colors.primary(), 0.55);
    }
    // Reached only when fill holds a value outside the enum; it then falls back to the empty
    // colour.
    return colors.surfaceContainerHighest();
}

QString seriesCellToolTip(const l10n::AppLocalizations &l, const QString &languageCode, const SeriesMember &member)
{
    QStringList lines{member.place.name, piecesAndLots(l, languageCode, member.total.pieces, member.total.lots)};
    // The percentage line appears only with room above zero, matching the estimate fill.
    if (hasCapacity(member.occupancy))
        lines << l.occupancyFull(occupancy::formatPercent(languageCode, member.occupancy->fraction()));
    return lines.join(QLatin1Char('\n'));
}

} // namespace kelvara::ui::locations
