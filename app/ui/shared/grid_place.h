#pragma once

#include <optional>

#include <QString>

#include "data/archive/location_tree.h"

namespace kelvara::ui {

// A place that sits in a cell of a container's grid, and that container.
struct GridPlace
{
    QString cellId;
    QString gridId;

    bool operator==(const GridPlace &) const = default;
};

// The nearest of the place and its ancestors that has a cell in its parent's grid, with that
// parent; none when there is none, the place is unknown or the parents loop. Only the parent's
// row count and the place's cell row and column are looked at: a parent with rows but no
// columns still counts (its page then offers the grid set-up).
std::optional<GridPlace> gridPlaceOf(const archive::LocationTree &tree, const QString &placeId);

} // namespace kelvara::ui
