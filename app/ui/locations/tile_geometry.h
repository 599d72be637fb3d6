#pragma once

#include <QLineF>
#include <QList>
#include <QString>

#include "ui/locations/location_rows.h"

// The measures of the place list's rows, decided without widgets: where the tree lines run, where
// a row's content starts, how high each kind of row is, the table's columns and which letters of
// a title the search text marks.
namespace kelvara::ui::locations {

// Space before the guides of every row.
inline constexpr double treeLead = 8;
// The chevron of an expandable row.
inline constexpr double toggleIconSize = 20;

// How far the horizontal stroke of a row's own guide runs past the guide area: 4 into the toggle
// slot when the row has a chevron (its left edge at a step of 28), else to 2 before its content.
double guideEndLength(bool expandable, double indent);
// Where the content starts: the lead, one step per guide and the toggle slot.
double contentLeft(qsizetype guideCount, double indent);

// The strokes of the guides in the guide area (its own coordinates: x from 0 at its left edge,
// y from 0 to `height`), one or two per guide, none for a blank.
QList<QLineF> guideStrokes(const QList<Guide> &guides, double indent, double endLength, double height);

// The pieces of `text` where the query (already trimmed and in lower case) occurs, matched
// without regard to case, from the start and without overlapping; positions and lengths in
// `text` itself. Where lower-casing a letter changes the length ("İ" becomes two code units),
// a match covers the whole letters it touches. Empty for an empty query.
struct TextRange
{
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const TextRange &) const = default;
};
QList<TextRange> highlightRanges(const QString &text, const QString &query);

// Row heights. Series rows grow by one line of cells per line the members need.
inline constexpr int tableRowHeight = 52;
inline constexpr int cardRowHeight = 72;
inline constexpr int cardRowWithFillHeight = 90;
inline constexpr double seriesCellSize = 14;
inline constexpr double seriesCellGap = 3;
// The cells' width in a series row whose content (right of the toggle slot) is `contentWidth`.
double seriesCellsWidth(double contentWidth);
int seriesCellLines(qsizetype members, double cellsWidth);
int seriesRowHeight(qsizetype members, double contentWidth);

// The table's fixed columns, left to right after the badge and the title; the header's cells
// line up with them.
namespace table {
inline constexpr int inset = 4;
inline constexpr int badge = 32;
inline constexpr int badgeGap = 12;
inline constexpr int thumbnails = 128;
inline constexpr int kind = 120;
inline constexpr int pieces = 80;
inline constexpr int lots = 64;
inline constexpr int fillGap = 12;
inline constexpr int fill = 138;
// The menu button's column with the gap after it.
inline constexpr int menu = 56;
// The kind column's text starts 8 into it and keeps 8 before the pieces.
inline constexpr int kindPadding = 16;
// The title keeps at least this much before the kind column stops growing.
inline constexpr int minTitle = 160;
// Where the header's first cell starts in the list: a top-level row's lead, toggle slot, inset,
// badge and gap, less the cell's own inset of 4.
inline constexpr int headerLeft = 80;

// The kind column of a table whose rows are `width` wide: room for its longest label
// (`longestLabel` wide), at least `kind`, and no wider than leaves the title `minTitle`.
int kindColumnWidth(int longestLabel, int width);
} // namespace table

} // namespace kelvara::ui::locations
