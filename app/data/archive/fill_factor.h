#pragma once

#include <cmath>

namespace kelvara::archive {

// The share of a container's inside volume that loose pieces fill when it is really full,
// used when the archive stores none of its own.
inline constexpr double defaultFillFactor = 0.6;

// A fill factor of 0, below 0 or not finite would make every container read as empty or
// endlessly full and disable every capacity check.
inline bool isUsableFillFactor(double value)
{
    return std::isfinite(value) && value > 0;
}

} // namespace kelvara::archive
