/*
 * Works out the grid page's geometry from plain sizes: the cell size and origin of the grid in its
 * area, the cell under a point, the preview's cell size, what a tile has room for and the stepper
 * ranges. Row and column counts below 1 are taken as 1 throughout, so no division by zero occurs.
 */
#include "ui/grid/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace kelvara::ui::grid {

namespace {

constexpr double tinyBelow = 48;
constexpr double roomyFrom = 84;

int atLeastOne(int n)
{
    return std::max(n, 1);
}

int cellIndex(double coordinate, double cellSize, int count)
{
    // Far outside the grid (or NaN) the division gives no usable integer: clamp first.
    const double index = std::floor(coordinate / cellSize);
    // The negated test also sends NaN to 0; a coordinate of -5 with cell 20 gives floor(-0.25) =
    // -1, which is clamped to 0.
    if (!(index >= 0))
        return 0;
    // Indices past the last cell go to count - 1: an x of 900 with cell 20 and 40 columns gives
    // 45, which is returned as 39.
    return int(std::min(index, double(count - 1)));
}

} // namespace

double gridCellSize(const QSizeF &area, int rows, int cols)
{
    // The smaller of width per column and height per row keeps cells square and the grid inside
    // the area; 800 × 400 with 4 rows and 8 columns gives min(100, 100) = 100.
    const double size = std::min(area.width() / atLeastOne(cols), area.height() / atLeastOne(rows));
    if (!(size >= minCellSize)) // also a NaN area
        return minCellSize;
    return std::min(size, maxCellSize);
}

QRectF GridCanvas::rectOf(const archive::GridCell &cell) const
{
    return {cell.col * cellSize, cell.row * cellSize, cell.colSpan * cellSize, cell.rowSpan * cellSize};
}

GridCanvas gridCanvas(const QSizeF &area, int rows, int cols)
{
    GridCanvas canvas;
    canvas.rows = atLeastOne(rows);
    canvas.cols = atLeastOne(cols);
    canvas.cellSize = gridCellSize(area, canvas.rows, canvas.cols);
    const QSizeF size = canvas.size();
    // A grid larger than its area starts at the area's edge, so that the first row and column
    // (A1) stay in view and the cut falls at the far edges.
    const double left = std::max((area.width() - size.width()) / 2, 0.0);
    // Compares the room per cell: an area of 800 × 400 with a 4 × 4 grid gives 200 ≥ 100, so it is
    // wide and centred vertically; a narrower area starts at the top.
    const bool wide = area.width() / canvas.cols >= area.height() / canvas.rows;
    canvas.origin = QPointF(left, wide ? std::max((area.height() - size.height()) / 2, 0.0) : 0.0);
    return canvas;
}

archive::GridPosition cellAt(const QPointF &point, int rows, int cols, double cellSize)
{
    return {cellIndex(point.y(), cellSize, atLeastOne(rows)), cellIndex(point.x(), cellSize, atLeastOne(cols))};
}

double previewCellSize(int rows, int cols)
{
    // 52 rows × 40 columns give min(3.85, 8), raised to 4; 4 × 4 gives 50, capped at 32.
    return std::clamp(std::min(200.0 / atLeastOne(rows), 320.0 / atLeastOne(cols)), 4.0, 32.0);
}

TilePlan tilePlan(const QSizeF &inside, const TileFacts &facts)
{
    const double w = inside.width();
    const double h = inside.height();
    TilePlan plan;
    plan.tiny = h < tinyBelow || w < tinyBelow;
    plan.padding = plan.tiny ? 2 : (h >= roomyFrom ? 6 : 4);
    if (!plan.tiny && h >= roomyFrom && facts.kind == archive::LocationKind::drawer)
        plan.handleWidth = std::min(0.4 * w, 40.0);
    if (h >= 96 && w >= 80 && facts.hasBiggestLot)
        plan.pictureEdge = std::clamp(std::min(h - 56, w - 12), 24.0, 72.0);
    plan.colorDots = !plan.tiny && !facts.empty && h >= 64;
    plan.pieceCount = !plan.tiny && !facts.empty;
    // A known occupancy gets a bar from 28 high even on a tiny tile, where the bar is 3 thick
    // instead of 4.
    if (facts.occupancyKnown && h >= 28)
        plan.barHeight = plan.tiny ? 3 : 4;
    return plan;
}

const QList<GridPreset> &gridPresets()
{
    static const QList<GridPreset> presets{{4, 4}, {4, 6}, {5, 8}, {6, 8}, {8, 8}, {10, 6}, {3, 1}, {5, 1}};
    return presets;
}

StepperRange setupRowsRange()
{
    return {1, maxGridRows};
}

StepperRange setupColsRange()
{
    return {1, maxGridCols};
}

StepperRange toolbarRowsRange(const archive::GridOccupancy &grid)
{
    // The minimum comes from grid.minSize(), so the toolbar steppers cannot shrink the grid below
    // it.
    return {grid.minSize().rows, maxGridRows};
}

StepperRange toolbarColsRange(const archive::GridOccupancy &grid)
{
    return {grid.minSize().cols, maxGridCols};
}

} // namespace kelvara::ui::grid
