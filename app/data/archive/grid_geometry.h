#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "data/archive/archive_records.h"

namespace kelvara::archive {

// A rectangle of a container's grid: top-left cell (zero-based) and the rows and columns it covers.
struct GridCell
{
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;

    bool operator==(const GridCell &) const = default;
};

// One cell of a grid, zero-based.
struct GridPosition
{
    int row = 0;
    int col = 0;

    bool operator==(const GridPosition &) const = default;
};

struct GridSize
{
    int rows = 0;
    int cols = 0;

    bool operator==(const GridSize &) const = default;
};

enum class GridSelectionKind {
    create,  // only free cells
    invalid, // cuts through a child
    none,    // exactly one child's rectangle
    merge,   // wholly covers one or more children, and is not exactly one of them
};

struct GridSelection
{
    QStringList ids; // the children touched, in the order first met row by row
    GridSelectionKind kind = GridSelectionKind::create;

    bool operator==(const GridSelection &) const = default;
};

// The place's rectangle in its parent's grid, or none when it has no cell. A missing
// or damaged span (below 1) counts as 1.
std::optional<GridCell> gridCellOf(const Location &place);
// Row letters like spreadsheet columns: A..Z, AA, AB, ...
QString gridRowLabel(int row);
// Row letters followed by the column counted from 1: (0, 0) is "A1".
QString gridCellCode(int row, int col);
bool gridContains(const GridCell &outer, const GridCell &inner);
// The smallest rectangle covering both cells, whatever their order.
GridCell gridRectBetween(GridPosition a, GridPosition b);

// Which child covers which cell of one container's grid. Stored rectangles are clipped to the
// grid, so a damaged row costs at most the grid's own size; a child wholly outside is ignored.
class GridOccupancy
{
public:
    struct Entry
    {
        QString id;
        GridCell cell;
    };

    GridOccupancy(int gridRows, int gridCols, const QList<Location> &children);

    int gridRows() const { return m_rows; }
    int gridCols() const { return m_cols; }

    // The children that lie in the grid with their (clipped) rectangles, in the given order.
    const QList<Entry> &cells() const { return m_entries; }
    std::optional<GridCell> cellOf(const QString &childId) const;
    // The child covering the cell; the later child in the given order wins an overlap.
    std::optional<QString> ownerAt(int row, int col) const;

    // Whether the rectangle lies in the grid and covers no cell of a child other than `ignore`.
    bool isFree(const GridCell &rect, const std::optional<QString> &ignore = std::nullopt) const;
    GridSelection analyze(const GridCell &selection) const;
    // Cells no child covers, row by row.
    QList<GridPosition> freeCells() const;
    // The smallest grid still holding every child's rectangle; at least 1 x 1.
    GridSize minSize() const;

private:
    qsizetype ownerIndexAt(int row, int col) const;

    int m_rows = 0;
    int m_cols = 0;
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_entryById;
    QHash<qint64, qsizetype> m_owners; // cell key -> entry index
};

} // namespace kelvara::archive

Q_DECLARE_METATYPE(kelvara::archive::GridCell)
Q_DECLARE_METATYPE(std::optional<kelvara::archive::GridCell>)
Q_DECLARE_METATYPE(kelvara::archive::GridSelectionKind)
