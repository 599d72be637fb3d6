/*
 * Lays out one part row from left to right: an optional tick column, the fixed-size picture, then
 * the text block, with the trailing column pinned to the right edge and every box centred on the
 * row's vertical middle.
 */
#include "ui/shared/part_tile_geometry.h"

#include <algorithm>

namespace kelvara::ui {

namespace {

constexpr double partTileStart = 16;
constexpr double partTileEnd = 24;
constexpr double partTileTickColumn = 24;
constexpr double partTileTickGap = 12;
constexpr double partTilePictureGap = 16;
constexpr double partTileTrailingGap = 16;

} // namespace

PartTileGeometry partTileGeometry(const QRectF &rect, bool selectionMode, double tickSize, double titleLine, double line,
                          double trailingWidth, int linesBelow)
{
    PartTileGeometry g;
    double x = rect.left() + partTileStart;
    const double middle = rect.center().y();
    // In selection mode the tick is centred in a 24-wide column and everything after it moves
    // right by 36. With tickSize 20 the tick starts 2 into the column, and the picture starts at
    // left + 52 instead of left + 16.
    if (selectionMode) {
        g.tick = QRectF(x + (partTileTickColumn - tickSize) / 2, middle - tickSize / 2, tickSize, tickSize);
        x += partTileTickColumn + partTileTickGap;
    }
    g.picture = QRectF(x, middle - partTilePictureSize / 2, partTilePictureSize, partTilePictureSize);
    x += partTilePictureSize + partTilePictureGap;
    const double end = rect.right() - partTileEnd;
    g.trailing = QRectF(end - trailingWidth, rect.top(), trailingWidth, rect.height());
    // std::max keeps the text width at 0 or more when the trailing column reaches back past the
    // picture.
    const double textEnd = std::max(x, g.trailing.left() - partTileTrailingGap);
    const double textHeight = titleLine + linesBelow * line;
    g.text = QRectF(x, middle - textHeight / 2, textEnd - x, textHeight);
    g.title = QRectF(x, g.text.top(), g.text.width(), titleLine);
    g.colorLine = QRectF(x, g.title.bottom(), g.text.width(), line);
    g.placeLine = QRectF(x, g.colorLine.bottom(), g.text.width(), line);
    return g;
}

} // namespace kelvara::ui
