/*
 * Walks up from the place through its parents and returns the first place that has a cell row and
 * column under a parent with grid rows; each visited id is remembered, so a parent loop ends the
 * walk with none.
 */
#include "ui/shared/grid_place.h"

#include <QSet>

namespace kelvara::ui {

std::optional<GridPlace> gridPlaceOf(const archive::LocationTree &tree, const QString &placeId)
{
    QSet<QString> visited;
    for (const archive::Location *current = tree[placeId]; current;) {
        if (visited.contains(current->id))
            return std::nullopt;
        visited.insert(current->id);
        const archive::Location *parent = tree[current->parentId];
        if (parent && parent->gridRows && current->cellRow && current->cellCol)
            return GridPlace{current->id, parent->id};
        current = parent;
    }
    return std::nullopt;
}

} // namespace kelvara::ui
