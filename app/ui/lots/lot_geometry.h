#pragma once

#include <QRectF>
#include <QSize>

// Where the parts of a lot's tile (list) and card (grid) go, in logical pixels: plain geometry,
// so that the painting code only draws.
namespace kelvara::ui::lots {

// --- the list ---

inline constexpr int tileHeight = 88;
inline constexpr double tilePictureSize = 52;
// The dividers between tiles start this far from the left edge.
inline constexpr int tileDividerStart = 80;
// Empty room below the last row, clear of the floating add button.
inline constexpr int listEndSpace = 96;

struct TileGeometry
{
    // Empty outside selection mode.
    QRectF tick;
    QRectF picture;
    // The three lines of text: name, colour and part number, place.
    QRectF text;
    QRectF title;
    QRectF colorLine;
    QRectF placeLine;
    // The quantity, and "Used" below it, aligned to the end.
    QRectF trailing;
};

// `titleLine` and `line`: the heights of the title line and of each line below it. `trailingWidth`:
// the wider of the quantity and "Used". `linesBelow`: 2, or 1 for a tile without its last line
// (the wanted list's), whose text is then centred as two lines.
TileGeometry tileGeometry(const QRectF &rect, bool selectionMode, double tickSize, double titleLine, double line,
                          double trailingWidth, int linesBelow = 2);

// --- the grid ---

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
