/*
 * Turns place and grid edits into writes on the locations table. Each public method passes
 * tracked() an operation kind and a lambda that uses the WriteContext's connection and time.
 * Places form a tree through parent ids, and a move, delete or merge reads that tree whole into a
 * LocationTree to check ancestry first. A place may sit in a cell of its parent's grid; the
 * helpers at the top build the changes that put a place on a cell or take it off. A cell also sets
 * the sort order unless another one is given, and moves, merges and grid clears take places off
 * their cells.
 */
#include "data/archive/archive_repository.h"

#include <algorithm>

#include "data/archive/location_tree.h"

namespace kelvara::archive {

namespace {

// Children of a grid list row by row.
int cellSortOrder(const GridCell &cell)
{
    // A row outweighs a thousand columns: row 2, column 5 gives 2005, so the siblings on a grid
    // sort by row, then by column.
    return cell.row * 1000 + cell.col;
}

// Assigns an empty value to all four cell fields so the update takes the place off its cell;
// sortOrder and updatedAt are left to the caller.
LocationsCompanion withoutCell()
{
    LocationsCompanion changes;
    changes.cellRow = std::optional<int>();
    changes.cellCol = std::optional<int>();
    changes.cellRowSpan = std::optional<int>();
    changes.cellColSpan = std::optional<int>();
    return changes;
}

// Puts a place on a cell with its spans and resets its sort order to the cell's, so grid order and
// list order agree.
LocationsCompanion onCell(const GridCell &cell)
{
    LocationsCompanion changes;
    changes.cellRow = std::optional(cell.row);
    changes.cellCol = std::optional(cell.col);
    changes.cellRowSpan = std::optional(cell.rowSpan);
    changes.cellColSpan = std::optional(cell.colSpan);
    changes.sortOrder = cellSortOrder(cell);
    return changes;
}

// Loads every location row; callers take parent ids and subtrees from this one snapshot.
LocationTree readTree(db::Connection &connection)
{
    return LocationTree(selectRows<Location>(connection));
}

// Applies one change to all listed ids in a single statement: the ids travel as one JSON array
// parameter, and json_each expands them.
void updateWithIds(db::Connection &connection, const QStringList &ids, const LocationsCompanion &changes)
{
    updateRows(connection, changes, QStringLiteral("id IN (SELECT value FROM json_each(?))"), idsParameter(ids));
}

} // namespace

// Pads the number with zeros to the digit count of the series' last number, so the names of a
// series sort as text: prefix B, number 7 and last 120 give B007.
QString seriesPlaceName(const QString &prefix, int number, int last)
{
    const int width = int(QString::number(last).size());
    return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

// Builds the insert row for one place, passing now as both of insert's times; the cell fields stay
// unset when no cell is given.
LocationsCompanion ArchiveRepository::newLocation(const QString &id, const std::optional<QString> &parentId,
                                                  LocationKind kind, const QString &name, const QString &code,
                                                  const QDateTime &now, const std::optional<GridCell> &cell,
                                                  const QString &notes, std::optional<int> sortOrder)
{
    LocationsCompanion row = LocationsCompanion::insert(id, kind, name, now, now);
    row.parentId = parentId;
    row.code = code;
    row.notes = notes;
    // An explicit sortOrder wins; otherwise a cell at row 1, column 3 gives 1003, and a place with
    // neither gets 0.
    row.sortOrder = sortOrder ? *sortOrder : cell ? cellSortOrder(*cell) : 0;
    if (cell) {
        row.cellRow = std::optional(cell->row);
        row.cellCol = std::optional(cell->col);
        row.cellRowSpan = std::optional(cell->rowSpan);
        row.cellColSpan = std::optional(cell->colSpan);
    }
    return row;
}

// With no size, all three inner dimensions are emptied, so applying this clears a stored size;
// updatedAt is always set.
LocationsCompanion ArchiveRepository::innerSizeCompanion(const std::optional<InnerSize> &size, const QDateTime &now)
{
    LocationsCompanion changes;
    changes.innerWidth = size ? std::optional(size->width) : std::optional<double>();
    changes.innerDepth = size ? std::optional(size->depth) : std::optional<double>();
    changes.innerHeight = size ? std::optional(size->height) : std::optional<double>();
    changes.updatedAt = now;
    return changes;
}

// --- places ---

QFuture<QString> ArchiveRepository::addLocation(const LocationInput &place)
{
    // The id is made outside the lambda so the lambda can capture it and give the same id back as
    // the future's result.
    const QString id = newId();
    return tracked(ArchiveOp::addLocation, [=](WriteContext &w) {
        insertRow(w.db, newLocation(id, place.parentId, place.kind, place.name, place.code, w.now, place.cell,
                                    place.notes));
        // The new place and every place in sameSizeIds get the same inner size in one update; when
        // innerSize is empty, their sizes are cleared.
        updateWithIds(w.db, QStringList{id} + place.sameSizeIds, innerSizeCompanion(place.innerSize, w.now));
        return id;
    });
}

QFuture<void> ArchiveRepository::addLocationSeries(const QString &prefix, int from, int to, LocationKind kind,
                                                   const std::optional<QString> &parentId)
{
    return tracked(ArchiveOp::addLocation, [=](WriteContext &w) {
        // An empty range writes nothing and succeeds.
        if (from > to)
            return;
        // A negative number would pad badly, and a mistyped range must not fill the archive.
        if (from < 0 || qint64(to) - from + 1 > maxSeriesLength)
            throw db::DatabaseError(QStringLiteral("A series of places runs from 0 or more over at most %1 numbers.")
                                        .arg(maxSeriesLength));
        // The length check above is done in 64 bits so that to minus from cannot overflow. Each
        // number n becomes a place whose name equals its code, with sort order n and no cell:
        // prefix D from 1 to 12 gives D01 to D12.
        for (int n = from; n <= to; ++n) {
            const QString code = seriesPlaceName(prefix, n, to);
            insertRow(w.db, newLocation(newId(), parentId, kind, code, code, w.now, std::nullopt, QString(), n));
        }
    });
}

QFuture<void> ArchiveRepository::updateLocation(const QString &id, const LocationEdit &edit)
{
    return tracked(ArchiveOp::editLocation, [=](WriteContext &w) {
        // Kind, name, code and notes are all taken from the edit; the inner size is then applied
        // as in addLocation, to this place and its sameSizeIds.
        LocationsCompanion changes;
        changes.kind = edit.kind;
        changes.name = edit.name;
        changes.code = edit.code;
        changes.notes = edit.notes;
        changes.updatedAt = w.now;
        updateById(w.db, id, changes);
        updateWithIds(w.db, QStringList{id} + edit.sameSizeIds, innerSizeCompanion(edit.innerSize, w.now));
    });
}

QFuture<void> ArchiveRepository::moveLocation(const QString &id, const std::optional<QString> &newParentId)
{
    return tracked(ArchiveOp::moveLocation, [=](WriteContext &w) {
        const LocationTree tree = readTree(w.db);
        const Location *place = tree[id];
        // A missing place, a move to the parent it already has, an unknown new parent or a parent
        // inside the place's own subtree all return without writing and without an error.
        if (!place || place->parentId == newParentId)
            return;
        // The place may not become its own ancestor.
        if (newParentId && (!tree[*newParentId] || tree.subtreeOf(id).contains(*newParentId)))
            return;
        // The place goes after its new siblings: orders 0, 3 and 7 give 8, and no siblings give 0.
        // The maximum starts at 0, so siblings with only negative orders give 1.
        int sortOrder = 0;
        const QList<Location> &siblings = tree.childrenOf(newParentId);
        if (!siblings.isEmpty()) {
            for (const Location &sibling : siblings)
                sortOrder = std::max(sortOrder, sibling.sortOrder);
            ++sortOrder;
        }
        // A cell of the old parent's grid has no meaning under the new parent, so the place leaves
        // its cell.
        LocationsCompanion changes = withoutCell();
        changes.parentId = newParentId;
        changes.sortOrder = sortOrder;
        changes.updatedAt = w.now;
        updateById(w.db, id, changes);
    });
}

QFuture<void> ArchiveRepository::deleteLocation(const QString &id)
{
    return tracked(ArchiveOp::deleteLocation, [=](WriteContext &w) {
        // The subtree's ids are read before anything changes.
        const QStringList subtree = readTree(w.db).subtreeOf(id);
        // This runs before the delete and passes no target place; mergeLocations calls it with the
        // merge target instead.
        moveLotsOfPlaces(w.db, subtree, std::nullopt, w.now);
        // One statement, so the references among the deleted places are checked only at its end.
        deleteRows<Location>(w.db, QStringLiteral("id IN (SELECT value FROM json_each(?1))"), idsParameter(subtree));
    });
}

// --- grids ---

QFuture<void> ArchiveRepository::setGrid(const QString &id, int rows, int cols)
{
    return tracked(ArchiveOp::editGrid, [=](WriteContext &w) {
        // Bad sizes throw inside the write, before anything is changed.
        if (rows < 1 || cols < 1)
            throw db::DatabaseError(QStringLiteral("A grid needs at least one row and one column."));
        LocationsCompanion changes;
        changes.gridRows = std::optional(rows);
        changes.gridCols = std::optional(cols);
        changes.updatedAt = w.now;
        updateById(w.db, id, changes);
    });
}

QFuture<void> ArchiveRepository::clearGrid(const QString &id)
{
    return tracked(ArchiveOp::editGrid, [=](WriteContext &w) {
        LocationsCompanion noGrid;
        noGrid.gridRows = std::optional<int>();
        noGrid.gridCols = std::optional<int>();
        updateById(w.db, id, noGrid);
        // Every direct child leaves its cell because the grid it sat on is gone; grandchildren are
        // untouched.
        updateRows(w.db, withoutCell(), QStringLiteral("parent_id = ?"), id);
    });
}

QFuture<void> ArchiveRepository::addGridCells(const QString &gridId, const QList<GridPosition> &cells,
                                              LocationKind kind)
{
    return tracked(ArchiveOp::editGrid, [=](WriteContext &w) {
        // Each position becomes a new 1 by 1 child, named and coded by gridCellCode, with the sort
        // order its cell gives.
        for (const GridPosition &cell : cells) {
            const QString code = gridCellCode(cell.row, cell.col);
            insertRow(w.db, newLocation(newId(), gridId, kind, code, code, w.now, GridCell{cell.row, cell.col, 1, 1}));
        }
    });
}

QFuture<void> ArchiveRepository::placeInGrid(const QString &id, const std::optional<GridCell> &cell)
{
    return tracked(ArchiveOp::editGrid, [=](WriteContext &w) {
        // An empty cell takes the place off the grid; a cell moves it there and resets its sort
        // order.
        LocationsCompanion changes = cell ? onCell(*cell) : withoutCell();
        changes.updatedAt = w.now;
        updateById(w.db, id, changes);
    });
}

QFuture<void> ArchiveRepository::splitLocation(const QString &id)
{
    return tracked(ArchiveOp::editGrid, [=](WriteContext &w) {
        const Location place = selectOne<Location>(w.db, QStringLiteral("WHERE id = ?1"), id);
        const std::optional<GridCell> cell = gridCellOf(place);
        // A place with no cell, or with a 1 by 1 cell, has nothing to split.
        if (!cell || (cell->rowSpan == 1 && cell->colSpan == 1))
            return;
        // A damaged or synchronised span must not make a split create places without
        // bound: the new cells stay inside the parent's grid when it has one.
        qint64 rowEnd = qint64(cell->row) + cell->rowSpan;
        // The ends are exclusive and held in 64 bits so that row plus span cannot overflow; with a
        // parent grid, they are cut to its row and column counts.
        qint64 colEnd = qint64(cell->col) + cell->colSpan;
        if (place.parentId) {
            const std::optional<Location> parent = selectById<Location>(w.db, *place.parentId);
            if (parent && parent->gridRows && parent->gridCols) {
                rowEnd = std::min<qint64>(rowEnd, *parent->gridRows);
                colEnd = std::min<qint64>(colEnd, *parent->gridCols);
            }
        }
        // The place itself keeps its top-left cell, shrunk to 1 by 1; the loop fills the rest of
        // the old span.
        LocationsCompanion shrunk;
        shrunk.cellRowSpan = std::optional(1);
        shrunk.cellColSpan = std::optional(1);
        shrunk.updatedAt = w.now;
        updateById(w.db, id, shrunk);
        // Row 1, column 1 spanning 2 by 2 with no parent grid gives both ends 3, so places are
        // added at (1,2), (2,1) and (2,2), each with the split place's parent and kind.
        for (int row = cell->row; row < rowEnd; ++row) {
            for (int col = cell->col; col < colEnd; ++col) {
                if (row == cell->row && col == cell->col)
                    continue;
                const QString code = gridCellCode(row, col);
                insertRow(w.db, newLocation(newId(), place.parentId, place.kind, code, code, w.now,
                                            GridCell{row, col, 1, 1}));
            }
        }
    });
}

QFuture<void> ArchiveRepository::mergeLocations(const QString &targetId, const QStringList &ids, const GridCell &cell)
{
    return tracked(ArchiveOp::editGrid, [=](WriteContext &w) {
        QStringList others;
        // Drops the target and repeated ids, so a list that names the target or names one place
        // twice still merges cleanly.
        for (const QString &id : ids) {
            if (id != targetId && !others.contains(id))
                others.append(id);
        }
        // With nothing to merge in, only the target's cell is rewritten.
        if (!others.isEmpty()) {
            // Re-parenting the children of a place above the target would make the target
            // its own ancestor and cut its subtree off the tree.
            const LocationTree tree = readTree(w.db);
            for (const QString &other : others) {
                // Merging a drawer into one of its own compartments, for example, throws here
                // before any write.
                if (tree.subtreeOf(other).contains(targetId))
                    throw db::DatabaseError(
                        QStringLiteral("The place %1 lies inside a place merged into it.").arg(targetId));
            }
            // The merged places are passed to moveLotsOfPlaces with the target as destination
            // before they are deleted.
            moveLotsOfPlaces(w.db, others, targetId, w.now);
            // Their children become children of the target and leave their cells, since the old
            // grids go away with their owners; this runs before the delete so no remaining row
            // names a deleted parent.
            LocationsCompanion adopted = withoutCell();
            adopted.parentId = std::optional(targetId);
            adopted.updatedAt = w.now;
            updateRows(w.db, adopted, QStringLiteral("parent_id IN (SELECT value FROM json_each(?))"),
                       idsParameter(others));
            deleteRows<Location>(w.db, QStringLiteral("id IN (SELECT value FROM json_each(?1))"), idsParameter(others));
        }
        // The target always ends on the given cell, with its sort order taken from that cell.
        LocationsCompanion target = onCell(cell);
        target.updatedAt = w.now;
        updateById(w.db, targetId, target);
    });
}

} // namespace kelvara::archive
