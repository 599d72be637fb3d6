#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "data/archive/grid_geometry.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "data/catalog/catalog_database.h"
#include "read_models.h"
#include "ui/grid/grid_area.h"

namespace kelvara::ui::grid {

// What one child place of a container holds, itself and every place inside it.
struct PlaceSummary
{
    qint64 pieces = 0;
    qint64 lots = 0;
    // By colour id in the order first met; none for a colour the catalogue lacks.
    QList<int> colorIds;
    QList<std::optional<catalog::CatalogColor>> colors;
    // The lot with most pieces; of equal ones the first met.
    std::optional<InventoryRow> biggest;
};

// One summary per child of the container, in the order of its children: one pass over the
// rows, through a map from every place below the container to its child worked out once.
QList<PlaceSummary> summarize(const archive::LocationTree &tree, const QString &containerId,
                              const QList<InventoryRow> &rows);

// The tiles of the children that lie in the grid, in the children's order, with their
// summaries and fill estimates (none without a model or a known volume).
QList<GridTile> gridTiles(const archive::LocationTree &tree, const QString &containerId,
                          const archive::GridOccupancy &grid, const QList<PlaceSummary> &summaries,
                          const archive::OccupancyModel *occupancy);

} // namespace kelvara::ui::grid
