#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "data/archive/archive_reads.h"
#include "data/catalog/catalog_database.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The overview's decisions, without widgets: how its grid, bars and rankings come out of the
// archive's totals and the width they get.
namespace kelvara::ui::overview {

inline constexpr int kGap = 12;
// From this width on the two top cards stand side by side.
inline constexpr int kTwoColumnsFrom = 760;
// Each top card lists at most this many rows.
inline constexpr int kTopRows = 8;
inline constexpr int kDotSize = 12;
inline constexpr int kDotGap = 3;

// The statistics grid on `width`: width ÷ 160, at least 2 and at most 5 columns.
int statColumns(int width);
// Each tile's width: what is left of `width` after the gaps, shared by the columns.
double statTileWidth(int width, int columns);

bool topCardsSideBySide(int width);

// How many dots fit on a bar `width` wide: 12 each, 3 apart.
int dotSlots(double width);
// The dots of a colour with `pieces` on a bar of `slots` dots, when the first colour listed has
// `maxPieces`: in proportion (halves away from zero), at least one, never more than fit.
int dotCount(qint64 pieces, qint64 maxPieces, int slots);

// The first colour totals listed (most pieces first, as delivered).
QList<archive::ColorTotal> topColors(const QList<archive::ColorTotal> &totals);
// The catalogue colour's name, or "#" and the id when the catalogue does not know it.
QString colorName(int colorId, const QHash<int, catalog::CatalogColor> *colorsById);

struct RankedLocation
{
    QString id;
    archive::LocationTotal total;

    bool operator==(const RankedLocation &) const = default;
};
// The places with the most pieces in their own lots (not those of places inside them), most
// first, the first kTopRows.
QList<RankedLocation> fullestLocations(const QHash<QString, archive::LocationTotal> &totals);

// "1 piece without a location", "1,234 pieces without a location", in `languageCode`.
QString unplacedText(const l10n::AppLocalizations &l, const QString &languageCode, qint64 pieces);
// "12 pieces · 3 lots".
QString piecesAndLotsText(const l10n::AppLocalizations &l, const QString &languageCode,
                          const archive::LocationTotal &total);

} // namespace kelvara::ui::overview
