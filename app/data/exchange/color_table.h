#pragma once

#include <optional>
#include <span>
#include <utility>

namespace kelvara::exchange {

// The one table between BrickLink and Rebrickable colour ids: (BrickLink, Rebrickable)
// pairs in ascending BrickLink order, one to one. BrickLink 0 ("no colour") is Rebrickable
// 9999.
std::span<const std::pair<int, int>> bricklinkToRebrickableColor();

// The Rebrickable id of a BrickLink colour; none when the table has no entry.
std::optional<int> rebrickableColorOf(int bricklinkId);
// The BrickLink id of a Rebrickable colour; none when the table has no entry.
std::optional<int> bricklinkColorOf(int rebrickableId);

} // namespace kelvara::exchange
