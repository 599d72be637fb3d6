#pragma once

// The sizes of the drawn storage and the widths that do not depend on the space available;
// shared by the plan and the layout passes, not for other code.

#include <algorithm>
#include <optional>

#include <QList>
#include <QRectF>
#include <QSizeF>

#include "ui/location_scene/scene_plan_data.h"

namespace kelvara::ui::scene {

using Style = SceneFonts::Style;

// Text styles of the drawing.
inline constexpr Style plaqueName{14, 700};
inline constexpr Style plaqueTotals{11, 400};
inline constexpr Style furnitureName{11, 600};
inline constexpr Style cabinetName{10, 600};
inline constexpr Style boxLabel{10, 600};
inline constexpr Style tagLabel{9, 600};
inline constexpr Style frontLabel{9, 700}; // drawer fronts and compartments
inline constexpr Style bagLabel{9, 600};

// Room
inline constexpr double roomBorder = 1;
inline constexpr double plaqueMargin = 12;
inline constexpr double rowInset = 20; // rooms and the floor area: inset and space between things
inline constexpr double emptyRoom = 60;
inline constexpr double floorGap = 4;
inline constexpr double floorHeight = 18;
inline constexpr double roomGap = 24;
// Plaque: border 1.5, then 10 at the sides and 5 above and below
inline constexpr double plaqueInsetX = 11.5;
inline constexpr double plaqueInsetY = 6.5;
inline constexpr double plaqueIcon = 16;
// Furniture
inline constexpr double furnitureMin = 130;
inline constexpr double furnitureWall = 8;
inline constexpr double furnitureInset = 6;
inline constexpr double emptyFurniture = 70;
inline constexpr double baseHeight = 8;
inline constexpr double footHeight = 6;
// Shelves and planks
inline constexpr double shelfMin = 120;
inline constexpr double upright = 5;
inline constexpr double uprightInset = 2;
inline constexpr double emptyPlank = 36;
inline constexpr double boardHeight = 9;
inline constexpr double tagLeft = 6;
// Cabinet: border 1.5, then 5 at the sides, 3 at the top and 5 at the bottom
inline constexpr double cabinetMin = 96;
inline constexpr double cabinetSide = 6.5;
inline constexpr double cabinetTop = 4.5;
inline constexpr double cabinetBottom = 6.5;
inline constexpr double emptyCabinet = 40;
inline constexpr double stackGap = 3;
inline constexpr double stackedDrawer = 30;
// Fixed sizes
inline constexpr QSizeF freeDrawer{96, 34};
inline constexpr QSizeF compartmentSize{44, 40};
inline constexpr QSizeF bagSize{62, 54};
inline constexpr double dotsFromFront = 26; // drawer fronts lower than this show no dots
// Box: a lid of 9, a body 3 in from each side with a border of 1 and 6 inside
inline constexpr double boxMin = 90;
inline constexpr double lidHeight = 9;
inline constexpr double boxInset = 10;
inline constexpr double emptyBox = 14;
// Fill bar
inline constexpr double barSide = 3;
inline constexpr double barBottom = 2;
inline constexpr double barHeight = 3;

// How many colour dots of what size each kind shows.
struct Dots
{
    int count;
    double size;
};
inline constexpr Dots bagDots{4, 7};
inline constexpr Dots boxDots{6, 8};
inline constexpr Dots compartmentDots{3, 6};
inline constexpr Dots drawerDots{4, 5};

inline double dotsWidth(qsizetype colors, Dots dots)
{
    return double(std::min<qsizetype>(colors, dots.count)) * (dots.size + 1);
}

inline QRectF inset(const QRectF &r, double by)
{
    return r.adjusted(by, by, -by, -by);
}

// What a drawer front, a compartment or a bag shows, at its natural size: scaled down to fit.
struct FrontContent
{
    double width = 0;
    double height = 0;
    qsizetype dots = 0;
};

FrontContent frontContent(const PlanData &d, qsizetype index, bool withDots, Dots dots, Style style, double dotGap,
                          double handle);
// A drawer's front of that height shows its dots only from dotsFromFront on.
FrontContent drawerContent(const PlanData &d, qsizetype index, double frontHeight);
// Things side by side with `spacing` around each.
double sideNatural(const PlanData &d, const QList<qsizetype> &children, double spacing);
double tagNatural(const PlanData &d, qsizetype index);
// A board with things on it, and the tag of `tagOf` below it.
double plankNatural(const PlanData &d, const QList<qsizetype> &children, std::optional<qsizetype> tagOf);
double plaqueNatural(const PlanData &d, qsizetype room);

} // namespace kelvara::ui::scene
