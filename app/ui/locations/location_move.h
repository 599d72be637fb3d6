#pragma once

#include <optional>

#include <QString>

#include "data/archive/location_tree.h"

namespace kelvara::ui::locations {

// Whether the place `draggedId` may be dropped on `targetId` (none: the top-level strip). No for
// an unknown place, for its own parent (or the top level for a top-level place), for an unknown
// target, a bag, and the place itself or anything below it. The repository checks the move again
// when it writes, all but the rule on bags.
bool canMoveLocation(const archive::LocationTree &tree, const QString &draggedId,
                     const std::optional<QString> &targetId);

} // namespace kelvara::ui::locations
