#pragma once

#include <array>

#include <QRgb>

#include "ui/theme/color_scheme.h"

// The table that tools/theme-colors writes into theme_colors_generated.cpp.
namespace kelvara::ui::generated {

struct GeneratedScheme
{
    QRgb seed;
    std::array<QRgb, kColorRoleCount> colors;
};

// The generator's name of each role, in the table's order.
extern const std::array<const char *, kColorRoleCount> roleNames;
// [palette in the order of AppPalette][light, dark]
extern const GeneratedScheme schemes[3][2];

} // namespace kelvara::ui::generated
