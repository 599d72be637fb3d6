#pragma once

#include <chrono>

namespace kelvara::ui {

// How long a press must be held to count as a long press (menus, placing, dragging): one value,
// so every view answers the same hold the same way.
inline constexpr std::chrono::milliseconds longPressDuration{500};

} // namespace kelvara::ui
