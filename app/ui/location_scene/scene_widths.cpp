// The natural widths of the drawn places: as wide as each would like to be when nothing
// limits it. Worked out once per plan, from the inside out.

#include <algorithm>

#include "ui/location_scene/scene_metrics.h"

namespace kelvara::ui::scene {

using archive::Location;
using archive::LocationKind;

// Adds one spacing after each child, so n children give n spacings, and no children give 0.
// Children of 50 and 60 with spacing 8 give 126.
double sideNatural(const PlanData &d, const QList<qsizetype> &children, double spacing)
{
    double sum = 0;
    for (qsizetype child : children)
        sum += naturalWidth(d, child) + spacing;
    return sum;
}

double tagNatural(const PlanData &d, qsizetype index)
{
    // Nine units beyond the label's width in the tag style.
    return 9 + d.fonts.width(tagLabel, d.label[std::size_t(index)]);
}

// A leading 8, then each child followed by 8. With a tag, the plank is also at least as wide as
// the tag set in by tagLeft.
double plankNatural(const PlanData &d, const QList<qsizetype> &children, std::optional<qsizetype> tagOf)
{
    const double things = 8 + sideNatural(d, children, 8);
    return tagOf ? std::max(things, tagLeft + tagNatural(d, *tagOf)) : things;
}

// Insets on both sides, icon, a gap of 6, the name, a gap of 8, then the totals. A room with no
// totals entry measures the empty string.
double plaqueNatural(const PlanData &d, qsizetype room)
{
    return 2 * plaqueInsetX + plaqueIcon + 6 + d.fonts.width(plaqueName, d.name[std::size_t(room)]) + 8
        + d.fonts.width(plaqueTotals, d.plaqueTotals.value(room));
}

// Width fits the label, and at least 16 when there is a handle; height adds 2 plus the handle.
// Dots add their gap and size in height and widen to min(colours, count) dots of size + 1: six
// colours at drawerDots give 4 x 6 = 24.
FrontContent frontContent(const PlanData &d, qsizetype index, bool withDots, Dots dots, Style style,
                          double dotGap, double handle)
{
    FrontContent content;
    content.width = std::max(d.fonts.width(style, d.label[std::size_t(index)]), handle > 0 ? 16.0 : 0.0);
    content.height = SceneFonts::lineHeight(style) + (handle > 0 ? 2 + handle : 0);
    const qsizetype colors = d.inputs.colors.at(index).size();
    if (withDots && colors > 0) {
        content.dots = std::min<qsizetype>(colors, dots.count);
        content.width = std::max(content.width, dotsWidth(colors, dots));
        content.height += dotGap + dots.size;
    }
    return content;
}

FrontContent drawerContent(const PlanData &d, qsizetype index, double frontHeight)
{
    // Drawers get a dot gap of 2 and a handle of 3, with dots only on fronts at least
    // dotsFromFront high.
    return frontContent(d, index, frontHeight >= dotsFromFront, drawerDots, frontLabel, 2, 3);
}

// Any stored value of 0 or more counts as already worked out; otherwise the width is worked out
// from the children's natural widths, recursively, and stored.
double naturalWidth(const PlanData &d, qsizetype index)
{
    double &memo = d.natural[std::size_t(index)];
    if (memo >= 0)
        return memo;
    const Location &place = d.inputs.tree.places()[index];
    const QList<qsizetype> &children = d.children[std::size_t(index)];
    const QString &label = d.label[std::size_t(index)];
    double width = 0;
    switch (place.kind) {
    case LocationKind::warehouse: {
        // Children in one row with rowInset between them: n widths plus n - 1 insets. The room is
        // as wide as that row with insets, or as its plaque with margins, whichever is wider.
        const double row = children.isEmpty() ? 0 : sideNatural(d, children, rowInset) - rowInset;
        width = 2 * roomBorder + std::max(2 * plaqueMargin + plaqueNatural(d, index), 2 * rowInset + row);
        break;
    }
    case LocationKind::furniture: {
        QList<qsizetype> others;
        double body = 0;
        // Shelves of the furniture span its body, so only the widest counts. Other children share
        // one plank, which counts as well.
        for (qsizetype child : children) {
            if (d.onFurniture[std::size_t(child)])
                body = std::max(body, naturalWidth(d, child));
            else
                others.append(child);
        }
        if (!others.isEmpty())
            body = std::max(body, plankNatural(d, others, std::nullopt));
        const double header = 16 + d.fonts.width(furnitureName, d.name[std::size_t(index)]);
        width = std::max({furnitureMin, header, 2 * (furnitureWall + furnitureInset) + body, 32.0});
        break;
    }
    case LocationKind::shelf:
        // A shelf carries its own tag. Only a free-standing one adds uprights and the shelfMin
        // floor.
        width = plankNatural(d, children, index);
        if (!d.onFurniture[std::size_t(index)])
            width = std::max(shelfMin, 2 * (upright + uprightInset) + width);
        break;
    case LocationKind::cabinet: {
        double inside = d.fonts.width(cabinetName, d.name[std::size_t(index)]);
        const std::optional<CabinetGrid> &grid = d.grid[std::size_t(index)];
        // Grid width is cols times cellWidth(cols). With a grid only the stacked children add
        // width; without one every child does.
        if (grid)
            inside = std::max(inside, grid->shape.cols * cellWidth(grid->shape.cols));
        for (qsizetype child : grid ? grid->stacked : children) {
            const bool drawer = d.inputs.tree.places()[child].kind == LocationKind::drawer;
            // A stacked drawer is as wide as the cabinet's inside; it asks only room for its label.
            inside = std::max(inside, drawer ? drawerContent(d, child, stackedDrawer).width + 5.6 : naturalWidth(d, child));
        }
        width = std::max(cabinetMin, 2 * cabinetSide + inside);
        break;
    }
    case LocationKind::box: {
        double inside = 10 + d.fonts.width(boxLabel, label);
        // Children sit side by side with spacing 4; an empty box instead leaves room for its
        // boxDots colour dots.
        if (!children.isEmpty())
            inside = std::max(inside, sideNatural(d, children, 4));
        else
            inside = std::max(inside, dotsWidth(d.inputs.colors.at(index).size(), boxDots));
        width = std::max(boxMin, 2 * boxInset + inside);
        break;
    }
    // Drawers, compartments and bags have fixed widths.
    case LocationKind::drawer:
        width = freeDrawer.width();
        break;
    case LocationKind::compartment:
        width = compartmentSize.width();
        break;
    case LocationKind::bag:
        width = bagSize.width();
        break;
    }
    memo = width;
    return width;
}

} // namespace kelvara::ui::scene
