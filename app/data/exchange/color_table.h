#pragma once

#include <optional>
#include <span>
#include <utility>

namespace kelvara::exchange {

// The one table between BrickLink and Rebrickable colour ids: (BrickLink, Rebrickable)
// pairs in ascending BrickLink order, one to one. BrickLink 0 ("no colour") is Rebrickable
// 9999.
std::span<const std::pair<int, int>> bricklinkToRebrickableColor();

// (Rebrickable, BrickLink) pairs for writing only: Rebrickable colours the table lacks, with the
// BrickLink id Rebrickable gives them. Some share a BrickLink id with a colour of the table, so
// reading never uses them.
std::span<const std::pair<int, int>> rebrickableToBricklinkWriteOnly();

// The Rebrickable id of a BrickLink colour; none when the table has no entry.
std::optional<int> rebrickableColorOf(int bricklinkId);
// The BrickLink id a Rebrickable colour is written with: the table's, else a write-only pair's;
// none when neither has one.
std::optional<int> bricklinkColorOf(int rebrickableId);

} // namespace kelvara::exchange
