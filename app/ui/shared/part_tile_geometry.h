#pragma once

#include <QRectF>

// Where the parts of a painted list row of one part go (the inventory's lot tiles, the wanted
// list's rows), in logical pixels: plain geometry, so that the painting code only draws.
namespace kelvara::ui {

inline constexpr int partTileHeight = 88;
inline constexpr double partTilePictureSize = 52;
// The dividers between tiles start this far from the left edge.
inline constexpr int partTileDividerStart = 80;
// Empty room below the last row, clear of the floating add button.
inline constexpr int partListEndSpace = 96;

struct PartTileGeometry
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
PartTileGeometry partTileGeometry(const QRectF &rect, bool selectionMode, double tickSize, double titleLine, double line,
                          double trailingWidth, int linesBelow = 2);

} // namespace kelvara::ui
