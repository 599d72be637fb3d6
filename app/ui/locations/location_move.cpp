/*
 * Decides whether a place may be dropped on a target, using only the loaded tree.
 */
#include "ui/locations/location_move.h"

namespace kelvara::ui::locations {

bool canMoveLocation(const archive::LocationTree &tree, const QString &draggedId,
                     const std::optional<QString> &targetId)
{
    const archive::Location *dragged = tree[draggedId];
    // This rejects a drop on the current parent; for a top-level place, both sides are nullopt.
    if (!dragged || dragged->parentId == targetId)
        return false;
    if (!targetId)
        return true;
    const archive::Location *target = tree[*targetId];
    if (!target || target->kind == archive::LocationKind::bag)
        return false;
    // This rejects dropping a place into its own subtree, which would form a loop.
    return !tree.subtreeOf(draggedId).contains(*targetId);
}

} // namespace kelvara::ui::locations
