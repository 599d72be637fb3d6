/*
 * Rolls inventory rows up into one summary per child of a container, then joins those summaries
 * with the grid's cells to make tiles. summarize takes a single pass over the rows and puts each
 * into the bucket whose index the owner map gives. gridTiles walks the same children in the same
 * order, so summary i belongs to child i. The summaries it is given should therefore come from
 * summarize over the same tree and container.
 */
#include "ui/grid/grid_summaries.h"

#include <QSet>

#include "ui/grid/grid_decisions.h"

namespace kelvara::ui::grid {

QList<PlaceSummary> summarize(const archive::LocationTree &tree, const QString &containerId,
                              const QList<InventoryRow> &rows)
{
    const QHash<QString, qsizetype> owners = childIndexByPlace(tree, containerId);
    QList<PlaceSummary> summaries(tree.childrenOf(containerId).size());
    QList<QSet<int>> seen(summaries.size());
    for (const InventoryRow &row : rows) {
        // A row with no location, or with a location that has no entry in the owner map, counts
        // for no child.
        if (!row.lot.locationId)
            continue;
        const auto owner = owners.constFind(*row.lot.locationId);
        if (owner == owners.cend())
            continue;
        PlaceSummary &summary = summaries[*owner];
        summary.pieces = archive::addQuantities(summary.pieces, row.lot.quantity);
        ++summary.lots;
        QSet<int> &colors = seen[*owner];
        // seen keeps colorIds free of repeats: rows with colours 4, 4, 7 give colorIds [4, 7],
        // with their colours in the same order.
        if (!colors.contains(row.lot.colorId)) {
            colors.insert(row.lot.colorId);
            summary.colorIds.append(row.lot.colorId);
            summary.colors.append(row.color);
        }
        // The strict greater-than keeps the first of equal lots: two lots of 50 leave the one met
        // first.
        if (!summary.biggest || row.lot.quantity > summary.biggest->lot.quantity)
            summary.biggest = row;
    }
    return summaries;
}

QList<GridTile> gridTiles(const archive::LocationTree &tree, const QString &containerId,
                          const archive::GridOccupancy &grid, const QList<PlaceSummary> &summaries,
                          const archive::OccupancyModel *occupancy)
{
    const QList<archive::Location> &children = tree.childrenOf(containerId);
    QList<GridTile> tiles;
    tiles.reserve(grid.cells().size());
    for (qsizetype i = 0; i < children.size(); ++i) {
        const std::optional<archive::GridCell> cell = grid.cellOf(children[i].id);
        if (!cell)
            continue;
        GridTile tile;
        tile.place = children[i];
        tile.cell = *cell;
        // A shorter summaries list, such as an empty one, leaves the tile's counts, colours and
        // picture at their defaults.
        if (i < summaries.size()) {
            const PlaceSummary &summary = summaries[i];
            tile.pieces = summary.pieces;
            tile.lots = summary.lots;
            tile.colors = summary.colors;
            if (summary.biggest)
                tile.pictureUrl = summary.biggest->imageUrl();
        }
        if (occupancy)
            tile.occupancy = occupancy->of(tile.place.id);
        tiles.append(tile);
    }
    return tiles;
}

} // namespace kelvara::ui::grid
