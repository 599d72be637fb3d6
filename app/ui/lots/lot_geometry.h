#pragma once

#include <QRectF>
#include <QSize>

// Where the parts of a lot's card (grid view) go, in logical pixels: plain geometry, so that the
// painting code only draws. The list's tiles are ui/shared/part_tile_geometry.h.
namespace kelvara::ui::lots {

inline constexpr int gridGap = 12;
inline constexpr int maxCardWidth = 200;
inline constexpr int cardHeight = 250;
inline constexpr double cardPadding = 10;
inline constexpr double cardNameHeight = 36;

// Columns of cards for a row of `width`: as few as keep every card at most 200 wide with 12
// between them, ceil((width + 12) / 212), at least 1. (ceil(width / 212) would leave 204-wide
// cards at 420.)
int gridColumns(int width);

// The cells the view lays the cards out in: each card with half a gap on every side, so that
// `viewportWidth` (the row's width plus one gap) divides into gridColumns(viewportWidth - 12)
// cells.
QSize gridCellSize(int viewportWidth);

struct CardGeometry
{
    QRectF card;
    // Where the picture may grow; the badges and the tick box sit over it.
    QRectF pictureArea;
    QRectF picture;
    QRectF name;
    QRectF colorLine;
    QRectF placeLine;
};

// The card in its cell; `line`: the height of the colour and place lines.
CardGeometry cardGeometry(const QRectF &cell, double line);

} // namespace kelvara::ui::lots
