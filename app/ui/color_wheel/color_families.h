#pragma once

#include <array>

#include <QColor>
#include <QList>
#include <QString>

#include "data/catalog/catalog_database.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The nine families the colour chooser groups the catalogue's colours into, and the order that
// runs round the colour circle. Pure functions of a colour.
namespace kelvara::ui::color_wheel {

// The order counts: it is the first key of the hue order and the order of the families on the
// dial.
enum class ColorFamily { reds, oranges, yellows, greens, blues, purples, neutrals, trans, special };

inline constexpr std::array<ColorFamily, 9> allColorFamilies{
    ColorFamily::reds,   ColorFamily::oranges,  ColorFamily::yellows, ColorFamily::greens,  ColorFamily::blues,
    ColorFamily::purples, ColorFamily::neutrals, ColorFamily::trans,   ColorFamily::special,
};

// Hexcone HSV of a display colour: hue in degrees (0 ≤ hue < 360, 0 for greys), saturation and
// value from 0 to 1.
struct ColorHsv
{
    double hue = 0;
    double saturation = 0;
    double value = 0;

    bool operator==(const ColorHsv &) const = default;
};

// Worked out from the integer channels, so that a hue on a band edge (#C8F000 is 70°) comes out
// exactly and not a rounding step below it.
ColorHsv colorHsv(const QColor &color);
// Of the colour's display colour (catalogColorValue: unreadable rgb texts are a mid grey).
ColorHsv colorHsv(const catalog::CatalogColor &color);

// Special (id 9999, negative ids, metallic, pearl, glitter and the like, also when transparent),
// then transparent, then neutral (saturation or value below 0.18), then by the hue's band.
ColorFamily colorFamilyOf(const catalog::CatalogColor &color);

// The colours in hue order: by family; neutrals from light to dark; the others by hue (from 300°
// on counted as below 0, so pinks lead the reds), then lighter first; equal keys by colour id, so
// the order never depends on the input's.
QList<catalog::CatalogColor> sortByHue(QList<catalog::CatalogColor> colors);

// The family's label in the current language.
QString colorFamilyName(const l10n::AppLocalizations &l, ColorFamily family);

} // namespace kelvara::ui::color_wheel
