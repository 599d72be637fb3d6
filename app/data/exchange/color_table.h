#pragma once

#include <optional>
#include <span>
#include <utility>

namespace kelvara::exchange {

// The one table between BrickLink and Rebrickable colour ids: (BrickLink, Rebrickable)
// pairs in ascending BrickLink order, one to one. BrickLink 0 ("no colour") is Rebrickable
// 9999.
std::span<const std::pair<int, int>> bricklinkToRebrickableColor();

// (Rebrickable, BrickLink) pairs that the table lacks: Rebrickable colours with the BrickLink id
// Rebrickable gives them. Writing uses them all; reading only those whose BrickLink id has no pair
// in the table, since four share an id with a colour of the table, which reading keeps.
std::span<const std::pair<int, int>> rebrickableToBricklinkWriteOnly();

// The Rebrickable id of a BrickLink colour: the table's, else that of the added pair written with
// the id; none when neither has one.
std::optional<int> rebrickableColorOf(int bricklinkId);
// The BrickLink id a Rebrickable colour is written with: the table's, else an added pair's; none
// when neither has one.
std::optional<int> bricklinkColorOf(int rebrickableId);
// The Rebrickable colour that a lot written to a BrickLink file comes back in when the file is
// read: its own, except for the colours written with the id of a colour of the table; none when
// the colour cannot be written.
std::optional<int> readBackColorOf(int rebrickableId);

} // namespace kelvara::exchange
