/*
 * Maps one container's children onto its rows x cols grid and answers placement questions about
 * it. The constructor reads each child's stored rectangle through gridCellOf and clips it to the
 * grid. It then records one entry per id and a hash from cell key (row * cols + col) to entry
 * index, where a later child overwrites an earlier owner of the same cell. Every query goes
 * through ownerIndexAt, which bounds-checks before reading the hash. The object is not changed
 * after construction.
 */
#include "data/archive/grid_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace kelvara::archive {

namespace {

// Sums in 64 bits: stored values are not trusted to stay clear of overflow.
qint64 rowEnd(const GridCell &cell)
{
    // One past the last row: row 2 with rowSpan 3 ends at 5, so it covers rows 2, 3 and 4.
    return qint64(cell.row) + cell.rowSpan;
}

qint64 colEnd(const GridCell &cell)
{
    return qint64(cell.col) + cell.colSpan;
}

// The part of a rectangle inside a rows x cols grid, or none when nothing of it is inside.
std::optional<GridCell> clipToGrid(const GridCell &cell, int rows, int cols)
{
    // Example: row -1 with rowSpan 3 in a 4-row grid gives top 0 and bottom min(2, 4) = 2, so the
    // clipped rectangle is row 0 with span 2.
    const qint64 top = std::max(cell.row, 0);
    const qint64 left = std::max(cell.col, 0);
    const qint64 bottom = std::min(rowEnd(cell), qint64(rows));
    const qint64 right = std::min(colEnd(cell), qint64(cols));
    // Covers rectangles wholly outside the grid and spans of 0 or below.
    if (bottom <= top || right <= left)
        return std::nullopt;
    // After clipping, every value lies within 0..rows or 0..cols, so the narrowing back to int
    // cannot lose anything.
    return GridCell{int(top), int(left), int(bottom - top), int(right - left)};
}

} // namespace

std::optional<GridCell> gridCellOf(const Location &place)
{
    // A place needs both coordinates to be on the grid; one alone counts as no cell.
    if (!place.cellRow || !place.cellCol)
        return std::nullopt;
    // Coordinates are kept as stored, even negative ones; GridOccupancy clips them later.
    return GridCell{*place.cellRow, *place.cellCol, std::max(place.cellRowSpan.value_or(1), 1),
                    std::max(place.cellColSpan.value_or(1), 1)};
}

QString gridRowLabel(int row)
{
    QString label;
    // Bijective base 26: after each letter the remaining value shifts down by one.
    for (qint64 n = row; n >= 0; n = n / 26 - 1)
        label.prepend(QChar(char16_t(u'A' + n % 26)));
    return label;
}

QString gridCellCode(int row, int col)
{
    // Widened so that the largest int still prints one more without overflowing.
    return gridRowLabel(row) + QString::number(qint64(col) + 1);
}

bool gridContains(const GridCell &outer, const GridCell &inner)
{
    // Shared edges count as contained; the ends are compared in 64 bits.
    return inner.row >= outer.row && inner.col >= outer.col && rowEnd(outer) >= rowEnd(inner)
        && colEnd(outer) >= colEnd(inner);
}

GridCell gridRectBetween(GridPosition a, GridPosition b)
{
    // Example: (3, 1) and (1, 4) give row 1, col 1, rowSpan 3, colSpan 4.
    return GridCell{std::min(a.row, b.row), std::min(a.col, b.col), std::abs(a.row - b.row) + 1,
                    std::abs(a.col - b.col) + 1};
}

// Negative sizes become 0, which leaves an empty grid where every child is clipped away.
GridOccupancy::GridOccupancy(int gridRows, int gridCols, const QList<Location> &children)
    : m_rows(std::max(gridRows, 0))
    , m_cols(std::max(gridCols, 0))
{
    for (const Location &child : children) {
        const std::optional<GridCell> stored = gridCellOf(child);
        if (!stored)
            continue;
        const std::optional<GridCell> cell = clipToGrid(*stored, m_rows, m_cols);
        if (!cell)
            continue;
        // -1 marks an id that has not been seen yet.
        qsizetype index = m_entryById.value(child.id, -1);
        if (index < 0) {
            index = m_entries.size();
            m_entryById.insert(child.id, index);
            m_entries.append({child.id, *cell});
        } else {
            // A repeated id keeps its first position in m_entries but takes the later rectangle.
            m_entries[index].cell = *cell;
        }
        // The loops walk the clipped cell, so each child costs at most rows * cols inserts.
        // Because insert overwrites, the later child wins a shared cell.
        for (int r = cell->row; r < cell->row + cell->rowSpan; ++r) {
            for (int c = cell->col; c < cell->col + cell->colSpan; ++c)
                m_owners.insert(qint64(r) * m_cols + c, index);
        }
    }
}

std::optional<GridCell> GridOccupancy::cellOf(const QString &childId) const
{
    const qsizetype index = m_entryById.value(childId, -1);
    if (index < 0)
        return std::nullopt;
    return m_entries[index].cell;
}

qsizetype GridOccupancy::ownerIndexAt(int row, int col) const
{
    // Needed because the key row * cols + col would alias a cell of another row whenever col >=
    // cols.
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return -1;
    return m_owners.value(qint64(row) * m_cols + col, -1);
}

std::optional<QString> GridOccupancy::ownerAt(int row, int col) const
{
    const qsizetype index = ownerIndexAt(row, col);
    if (index < 0)
        return std::nullopt;
    return m_entries[index].id;
}

bool GridOccupancy::isFree(const GridCell &rect, const std::optional<QString> &ignore) const
{
    // A rectangle even partly outside the grid is never free; the 64-bit ends keep a huge span
    // from wrapping.
    if (rect.row < 0 || rect.col < 0 || rowEnd(rect) > m_rows || colEnd(rect) > m_cols)
        return false;
    for (int r = rect.row; r < rect.row + rect.rowSpan; ++r) {
        for (int c = rect.col; c < rect.col + rect.colSpan; ++c) {
            const qsizetype index = ownerIndexAt(r, c);
            // With no `ignore`, any owner compares unequal to the empty optional, so every owned
            // cell blocks.
            if (index >= 0 && m_entries[index].id != ignore)
                return false;
        }
    }
    return true;
}

GridSelection GridOccupancy::analyze(const GridCell &selection) const
{
    GridSelection result;
    // A linear contains check keeps the ids in the order they were first met.
    QList<qsizetype> touched;
    // Cells outside the grid have no owner, so only the part inside needs walking.
    if (const std::optional<GridCell> inside = clipToGrid(selection, m_rows, m_cols)) {
        for (int r = inside->row; r < inside->row + inside->rowSpan; ++r) {
            for (int c = inside->col; c < inside->col + inside->colSpan; ++c) {
                const qsizetype index = ownerIndexAt(r, c);
                if (index >= 0 && !touched.contains(index))
                    touched.append(index);
            }
        }
    }
    for (qsizetype index : touched)
        result.ids.append(m_entries[index].id);

    // The checks run in order: no owner gives create; any touched child not wholly inside the
    // selection gives invalid; exactly one child with the same rectangle gives none; everything
    // else gives merge. Example: a selection covering child A's 1x2 rectangle plus one free cell
    // is merge.
    if (touched.isEmpty())
        result.kind = GridSelectionKind::create;
    else if (std::any_of(touched.cbegin(), touched.cend(),
                         [&](qsizetype i) { return !gridContains(selection, m_entries[i].cell); }))
        result.kind = GridSelectionKind::invalid;
    else if (touched.size() == 1 && m_entries[touched.first()].cell == selection)
        result.kind = GridSelectionKind::none;
    else
        result.kind = GridSelectionKind::merge;
    return result;
}

QList<GridPosition> GridOccupancy::freeCells() const
{
    QList<GridPosition> result;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            if (ownerIndexAt(r, c) < 0)
                result.append({r, c});
        }
    }
    return result;
}

GridSize GridOccupancy::minSize() const
{
    // Starting at 1 x 1 keeps an empty container at one cell; entries are already clipped, so the
    // result never exceeds the current grid.
    GridSize size{1, 1};
    for (const Entry &entry : m_entries) {
        size.rows = std::max(size.rows, int(rowEnd(entry.cell)));
        size.cols = std::max(size.cols, int(colEnd(entry.cell)));
    }
    return size;
}

} // namespace kelvara::archive
