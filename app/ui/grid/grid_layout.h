#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "data/archive/archive_records.h"
#include "data/archive/grid_geometry.h"

// The geometry of the grid page: how big a cell is and where the grid stands in its area, which
// cell a pointer is over, what a tile of a given size has room for, and the bounds of the size
// controls. Plain functions, no widgets.
namespace kelvara::ui::grid {

// Cells are never drawn smaller or larger than this, whatever the area.
inline constexpr double minCellSize = 16;
inline constexpr double maxCellSize = 160;
// The largest grid the size controls offer.
inline constexpr int maxGridRows = 52;
inline constexpr int maxGridCols = 40;
// Below this window width the page puts its title, path and mode switch in narrow form.
inline constexpr int narrowWidth = 600;
// The empty space kept round the grid in its area.
inline constexpr int gridAreaMargin = 16;
// Every cell and tile keeps this much space to its neighbours on each side.
inline constexpr double cellMargin = 2;

// The square cell that fits `rows` x `cols` into `area`, within minCellSize … maxCellSize.
double gridCellSize(const QSizeF &area, int rows, int cols);

// Where a grid of `rows` x `cols` stands in its area.
struct GridCanvas
{
    double cellSize = minCellSize;
    // The top-left corner of the grid in the area: centred when the area is wider (per column)
    // than it is high (per row), else at the top and centred horizontally; never above or left
    // of the area, so a grid too big for it is cut off at the right and bottom.
    QPointF origin;
    int rows = 1;
    int cols = 1;

    QSizeF size() const { return {cols * cellSize, rows * cellSize}; }
    // The rectangle of a cell span, in grid coordinates (origin not added).
    QRectF rectOf(const archive::GridCell &cell) const;
};
GridCanvas gridCanvas(const QSizeF &area, int rows, int cols);

// The cell under a point of the grid (grid coordinates); a point outside gives the nearest
// border cell.
archive::GridPosition cellAt(const QPointF &point, int rows, int cols, double cellSize);

// The cell edge of the set-up screen's miniature grid: min(200 / rows, 320 / cols) within 4 … 32.
double previewCellSize(int rows, int cols);

// What a place tile has room for, from its size inside its margin.
struct TilePlan
{
    // Below 48 either way: a small centred label and at most a thin fill bar.
    bool tiny = false;
    // Between the tile's edge and its content: 2 tiny, 6 from 84 high, else 4.
    int padding = 2;
    // The drawer handle under the label, and its width (0 without).
    double handleWidth = 0;
    // The biggest lot's picture, and its edge (0 without).
    double pictureEdge = 0;
    bool colorDots = false;
    bool pieceCount = false;
    // The fill bar's thickness (0 without).
    int barHeight = 0;
};
struct TileFacts
{
    archive::LocationKind kind = archive::LocationKind::drawer;
    bool empty = true; // the place and everything in it hold no lot
    bool hasBiggestLot = false;
    bool occupancyKnown = false;
};
TilePlan tilePlan(const QSizeF &inside, const TileFacts &facts);

// A preset of the set-up screen: rows x columns.
struct GridPreset
{
    int rows = 1;
    int cols = 1;

    bool operator==(const GridPreset &) const = default;
};
const QList<GridPreset> &gridPresets();

// A number control's range and what its two buttons may do.
struct StepperRange
{
    int min = 1;
    int max = 1;

    bool canDecrease(int value) const { return min < value; }
    bool canIncrease(int value) const { return value < max; }
};
// The set-up screen's controls: any size the page can show.
StepperRange setupRowsRange();
StepperRange setupColsRange();
// The toolbar's controls: never below what the children's cells still need.
StepperRange toolbarRowsRange(const archive::GridOccupancy &grid);
StepperRange toolbarColsRange(const archive::GridOccupancy &grid);

} // namespace kelvara::ui::grid
