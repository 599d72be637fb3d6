#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "data/archive/location_tree.h"
#include "data/catalog/catalog_database.h"
#include "read_models.h"

namespace kelvara::ui::scene {

// The colours stored in each place and everything below it, most pieces first: the colour
// dots of the drawn storage. One pass over the lots; each lot walks at most 64 places up,
// so a damaged tree whose parents form a loop still ends.
class PlaceColors
{
public:
    using Colors = QList<std::optional<catalog::CatalogColor>>;

    PlaceColors() = default;
    // A colour id takes the catalogue colour of its last row. Lots without a place, without
    // pieces or in a place the tree lacks count nowhere.
    PlaceColors(const archive::LocationTree &tree, const QList<InventoryRow> &rows);

    // By position in the tree's places(); empty for a place that holds no pieces.
    const Colors &at(qsizetype placeIndex) const;

    static constexpr int maxWalk = 64;

private:
    std::vector<Colors> m_byPlace;
};

} // namespace kelvara::ui::scene
