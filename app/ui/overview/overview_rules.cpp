/*
 * Pure, stateless rules for the overview: grid columns and tile widths, whether the top cards sit
 * side by side, how many dots fit and how many to draw, which colours and places to list, and the
 * localized count texts.
 */
#include "ui/overview/overview_rules.h"

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::overview {

int statColumns(int width)
{
    // For example, 500 wide gives 3 columns, 100 gives 2 (the floor), and 1000 gives 5 (the cap).
    return std::clamp(width / 160, 2, 5);
}

double statTileWidth(int width, int columns)
{
    return (width - (columns - 1) * kGap) / double(columns);
}

bool topCardsSideBySide(int width)
{
    return width >= kTwoColumnsFrom;
}

int dotSlots(double width)
{
    // n dots need n * kDotSize + (n - 1) * kDotGap ≤ width, which is n ≤ (width + kDotGap) /
    // (kDotSize + kDotGap).
    return std::max(0, int(std::floor((width + kDotGap) / (kDotSize + kDotGap))));
}

int dotCount(qint64 pieces, qint64 maxPieces, int slots)
{
    // Even with no room, one dot is reported.
    if (slots <= 0)
        return 1;
    // A non-positive maximum gives a share of 0, which the clamp then raises to one dot.
    const double share = maxPieces > 0 ? double(pieces) / double(maxPieces) : 0.0;
    // For example, 150 of 400 pieces on 20 slots gives 7.5, which rounds to 8.
    const auto count = qint64(std::round(share * slots));
    // The smallest colour still shows one dot, and a share above 1 never draws more than the
    // slots.
    return int(std::clamp<qint64>(count, 1, slots));
}

QList<archive::ColorTotal> topColors(const QList<archive::ColorTotal> &totals)
{
    // Keeps the first kTopRows in the order given, or fewer if the list is shorter.
    return totals.mid(0, kTopRows);
}

QString colorName(int colorId, const QHash<int, catalog::CatalogColor> *colorsById)
{
    if (colorsById) {
        const auto found = colorsById->constFind(colorId);
        if (found != colorsById->cend())
            return found->name;
    }
    // For example, id 5 with no name becomes "#5".
    return QStringLiteral("#") + QString::number(colorId);
}

QList<RankedLocation> fullestLocations(const QHash<QString, archive::LocationTotal> &totals)
{
    QList<RankedLocation> ranked;
    ranked.reserve(totals.size());
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        ranked.append({it.key(), it.value()});
    const qsizetype kept = std::min<qsizetype>(kTopRows, ranked.size());
    // Only the kept part is sorted, by pieces, largest first; the hash gives no order, so places
    // with equal pieces may come out in any order.
    std::partial_sort(ranked.begin(), ranked.begin() + kept, ranked.end(),
                      [](const RankedLocation &a, const RankedLocation &b) { return a.total.pieces > b.total.pieces; });
    ranked.resize(kept);
    return ranked;
}

QString unplacedText(const l10n::AppLocalizations &l, const QString &languageCode, qint64 pieces)
{
    return l.unassignedPieces(pieces, formatNumber(languageCode, pieces));
}

QString piecesAndLotsText(const l10n::AppLocalizations &l, const QString &languageCode,
                          const archive::LocationTotal &total)
{
    return l.piecesAndLots(total.pieces, formatNumber(languageCode, total.pieces), total.lots);
}

} // namespace kelvara::ui::overview
