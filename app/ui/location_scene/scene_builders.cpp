// The drawing of each kind of place: its size for a width it may take, and its items.
//
// Each builder runs twice per layout: first to measure (no origin: only the size, kept per
// place), then to draw at its origin, where it reads the kept sizes of the places inside it.
// Widths follow one rule: a place is as wide as it would like to be (its natural width: at
// least its minimum, otherwise as wide as its widest part), but never wider than it may be.

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/location_scene/scene_layout.h"
#include "ui/location_scene/scene_metrics.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::scene {

using archive::Location;
using archive::LocationKind;

namespace {

// Tolerance in wrap so that rounding does not push a thing that exactly fills the width onto a new
// line.
constexpr double epsilon = 1e-6;

// Lines of things that wrap: each line as wide as the things on it with `spacing` between
// them, lines `runSpacing` apart, every thing standing on the bottom of its line.
struct Wrapped
{
    std::vector<QPointF> offsets;
    QSizeF size;
};

// Example: widths 30, 40 and 50, width 100, spacing 10. The first line takes 30, then 30+10+40 =
// 80 fits, then 80+10+50 = 140 does not, so 50 starts line two. The widest line is 80, so
// uncentred offsets are x = 0 and 40 on line one and x = 0 on line two, which starts at the first
// line's height plus runSpacing.
Wrapped wrap(const std::vector<QSizeF> &sizes, double width, double spacing, double runSpacing, bool centered)
{
    Wrapped result;
    result.offsets.resize(sizes.size());
    struct Line
    {
        std::size_t first = 0;
        std::size_t end = 0;
        double width = 0;
        double height = 0;
    };
    std::vector<Line> lines;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QSizeF &size = sizes[i];
        // The first thing of a line is always placed, even when wider than `width`, so a line can
        // exceed `width`.
        if (lines.empty() || lines.back().width + spacing + size.width() > width + epsilon) {
            lines.push_back({i, i + 1, size.width(), size.height()});
            continue;
        }
        Line &line = lines.back();
        line.end = i + 1;
        line.width += spacing + size.width();
        line.height = std::max(line.height, size.height());
    }
    double widest = 0;
    for (const Line &line : lines)
        widest = std::max(widest, line.width);
    // Centred lines are centred within at least `width`; uncentred ones take only the widest line.
    const double across = centered ? std::max(width, widest) : widest;
    double y = 0;
    for (const Line &line : lines) {
        double x = centered ? (across - line.width) / 2 : 0;
        for (std::size_t i = line.first; i < line.end; ++i) {
            // Bottom-aligned: each thing's top is the line's top plus the line height less its own
            // height.
            result.offsets[i] = QPointF(x, y + line.height - sizes[i].height());
            x += sizes[i].width() + spacing;
        }
        y += line.height + runSpacing;
    }
    // The last runSpacing is removed, and no things give height 0.
    result.size = QSizeF(across, lines.empty() ? 0 : y - runSpacing);
    return result;
}

} // namespace

// One layout pass over the plan at one width.
class SceneLayouter
{
public:
    // NaN never compares equal, so the first request for each place always measures.
    SceneLayouter(const PlanData &d, SceneLayout &out)
        : d(d)
        , out(out)
        , measuredAt(d.children.size(), std::numeric_limits<double>::quiet_NaN())
        , sizes(d.children.size())
    {
    }

    void run(double contentWidth)
    {
        // A clip far larger than any content, so top-level items are not cut.
        clip = QRectF(-1e7, -1e7, 2e7, 2e7);
        double y = 0;
        for (qsizetype room : d.rooms) {
            // Each room is measured first for its height, then drawn; the second call hits no
            // cache because drawing always runs the builder.
            const QSizeF size = place(room, contentWidth, {});
            place(room, contentWidth, QPointF(0, y));
            y += size.height() + roomGap;
        }
        if (!d.floorPlaces.isEmpty())
            y += floorArea(contentWidth, QPointF(0, y));
        out.contentWidth = contentWidth;
        // The height includes a roomGap after the last room.
        out.contentHeight = y;
    }

private:
    using At = std::optional<QPointF>;

    const Location &placeAt(qsizetype index) const { return d.inputs.tree.places()[index]; }
    const QList<qsizetype> &childrenOf(qsizetype index) const { return d.children[std::size_t(index)]; }
    const PlaceColors::Colors &colorsOf(qsizetype index) const { return d.inputs.colors.at(index); }

    // Measures (without `at`) or draws the place; the size for a width is kept from the first.
    QSizeF place(qsizetype index, double maxWidth, At at)
    {
        const std::size_t i = std::size_t(index);
        // The cache holds one width per place and serves only measuring; measuring at another
        // width overwrites it.
        if (!at && measuredAt[i] == maxWidth)
            return sizes[i];
        QSizeF size;
        switch (placeAt(index).kind) {
        case LocationKind::warehouse:
            size = room(index, maxWidth, at);
            break;
        case LocationKind::furniture:
            size = furniture(index, maxWidth, at);
            break;
        case LocationKind::shelf:
            size = shelf(index, maxWidth, at);
            break;
        case LocationKind::cabinet:
            size = cabinet(index, maxWidth, at);
            break;
        case LocationKind::box:
            size = box(index, maxWidth, at);
            break;
        case LocationKind::drawer: {
            // Drawers, compartments and bags have fixed sizes, only narrowed to what they may
            // take.
            size = QSizeF(std::min(freeDrawer.width(), maxWidth), freeDrawer.height());
            if (at)
                drawerFront(index, QRectF(*at, size));
            break;
        }
        case LocationKind::compartment:
            size = QSizeF(std::min(compartmentSize.width(), maxWidth), compartmentSize.height());
            if (at)
                compartment(index, QRectF(*at, size));
            break;
        case LocationKind::bag:
            size = QSizeF(std::min(bagSize.width(), maxWidth), bagSize.height());
            if (at)
                bag(index, QRectF(*at, size));
            break;
        }
        measuredAt[i] = maxWidth;
        sizes[i] = size;
        return size;
    }

    double widthFor(qsizetype index, double maxWidth) const
    {
        // The natural width capped at the allowed width and never negative.
        return std::max(0.0, std::min(naturalWidth(d, index), maxWidth));
    }

    // ---- items ----

    SceneItem &panel(const QRectF &rect, std::optional<SceneColor> fill, Corners corners = {})
    {
        SceneItem item;
        item.type = SceneItem::Type::panel;
        item.rect = rect;
        item.clip = clip;
        item.fill = fill;
        item.corners = corners;
        // The returned reference is only good until the next item is added, since adding may
        // reallocate; callers finish with it first.
        out.items.push_back(std::move(item));
        return out.items.back();
    }

    // `sides` is a bit set of the side flags, with every side by default.
    static void border(SceneItem &item, SceneColor color, double width, quint8 sides = allSides)
    {
        item.borderColor = color;
        item.borderWidth = width;
        item.borderSides = sides;
    }

    SceneItem &text(const QRectF &rect, const QString &text, Style style, SceneColor color,
                    Qt::Alignment alignment = Qt::AlignCenter, double scale = 1)
    {
        SceneItem item;
        item.type = SceneItem::Type::text;
        item.rect = rect;
        item.clip = clip;
        item.text = text;
        item.font = style;
        item.color = color;
        item.alignment = alignment;
        item.scale = scale;
        out.items.push_back(std::move(item));
        return out.items.back();
    }

    // Up to `dots.count` colour dots in one row from `left`, each `dots.size` with 0.5 at either side.
    void colorDots(qsizetype index, Dots dots, QPointF topLeft, double scale)
    {
        const PlaceColors::Colors &colors = colorsOf(index);
        const qsizetype count = std::min<qsizetype>(colors.size(), dots.count);
        for (qsizetype k = 0; k < count; ++k) {
            SceneItem item;
            item.type = SceneItem::Type::dot;
            // Each dot takes size+1 of the row and starts 0.5 in: with size 6 and scale 1, dots
            // start at x 0.5, 7.5 and 14.5.
            item.rect = QRectF(topLeft.x() + (double(k) * (dots.size + 1) + 0.5) * scale, topLeft.y(),
                               dots.size * scale, dots.size * scale);
            item.clip = clip;
            // A row without a catalogue colour still gets a dot, with no colour set.
            if (const auto &color = colors[k]) {
                item.dotColor = catalogColorValue(*color);
                item.transparent = color->isTrans;
            }
            out.items.push_back(std::move(item));
        }
    }

    // ---- hit areas ----

    // Every drawn place: its node, its drawing clipped to it, and its fill bar over the bottom.
    class Hit
    {
    public:
        // Scoped: the constructor adds the node, narrows the clip to it and deepens; items made
        // while it lives belong to that place. The node is kept by index because nodes grow while
        // children are drawn.
        Hit(SceneLayouter &l, qsizetype index, const QRectF &rect)
            : l(l)
            , saved(l.clip)
            , node(l.out.nodes.size())
        {
            SceneNode n;
            n.placeIndex = index;
            n.rect = rect;
            n.clip = l.clip.intersected(rect);
            n.depth = l.depth++;
            n.occupancy = l.d.occupancy[std::size_t(index)];
            l.out.nodes.push_back(n);
            // The node's own clip is already clipped to the enclosing one, so nested places never
            // draw outside their parents.
            l.clip = l.out.nodes.back().clip;
        }

        // The clip around the place: its shadow may fall outside it.
        QRectF outside() const { return saved; }

        ~Hit()
        {
            const SceneNode &n = l.out.nodes[node];
            if (n.occupancy) {
                // Added in the destructor so the bar comes after every item of the place and its
                // children, drawn over them, inset barSide at either side and barBottom above the
                // bottom.
                SceneItem &bar = l.panel(QRectF(n.rect.left() + barSide, n.rect.bottom() - barBottom - barHeight,
                                                n.rect.width() - 2 * barSide, barHeight),
                                         std::nullopt);
                bar.type = SceneItem::Type::bar;
                bar.fraction = n.occupancy->fraction();
            }
            // Restores what the constructor changed, in reverse, for the next sibling.
            l.clip = saved;
            --l.depth;
        }

    private:
        SceneLayouter &l;
        QRectF saved;
        std::size_t node;
    };

    // Narrows the clip for the items made while it lives.
    class Clip
    {
    public:
        Clip(SceneLayouter &l, const QRectF &rect)
            : l(l)
            , saved(l.clip)
        {
            // Only ever narrows: the new clip is the intersection with the old one.
            l.clip = l.clip.intersected(rect);
        }
        ~Clip() { l.clip = saved; }

    private:
        SceneLayouter &l;
        QRectF saved;
    };

    // ---- rows of things ----

    // Things side by side with half the spacing at either side of each, lines `spacing` apart.
    Wrapped side(const QList<qsizetype> &children, double spacing, double width, bool centered)
    {
        std::vector<QSizeF> sizes;
        sizes.reserve(std::size_t(children.size()));
        for (qsizetype child : children) {
            // Each child is measured at the width less the spacing and widened by it, so wrap with
            // zero spacing leaves spacing/2 at either side. With spacing 8, a child 40 wide gets a
            // 48 slot and is drawn 4 into it.
            const QSizeF size = place(child, std::max(0.0, width - spacing), {});
            sizes.push_back(QSizeF(size.width() + spacing, size.height()));
        }
        Wrapped wrapped = wrap(sizes, width, 0, spacing, centered);
        for (QPointF &offset : wrapped.offsets)
            offset.rx() += spacing / 2;
        return wrapped;
    }

    // The room's and the floor area's row: things 20 apart, wrapping onto lines 20 apart.
    Wrapped row(const QList<qsizetype> &children, double width)
    {
        std::vector<QSizeF> sizes;
        sizes.reserve(std::size_t(children.size()));
        for (qsizetype child : children)
            sizes.push_back(place(child, width, {}));
        // Unlike side, the row puts rowInset between things and between lines, with none at the
        // ends.
        return wrap(sizes, width, rowInset, rowInset, false);
    }

    void drawChildren(const QList<qsizetype> &children, const Wrapped &wrapped, QPointF origin, double maxWidth)
    {
        // Callers pass the same width the children were measured at, so the drawn sizes match the
        // wrap's offsets.
        for (qsizetype k = 0; k < children.size(); ++k)
            place(children[k], maxWidth, origin + wrapped.offsets[std::size_t(k)]);
    }

    // ---- builders ----

    QSizeF room(qsizetype index, double width, At at)
    {
        const double inner = std::max(0.0, width - 2 * roomBorder - 2 * rowInset);
        // The plaque is as tall as the larger of its icon and the name's line, plus padding above
        // and below.
        const double plaqueHeight = 2 * plaqueInsetY + std::max(plaqueIcon, SceneFonts::lineHeight(plaqueName));
        const QList<qsizetype> &children = childrenOf(index);
        const Wrapped things = row(children, inner);
        const double thingsTop = roomBorder + 2 * plaqueMargin + plaqueHeight;
        // An empty room still keeps emptyRoom of height for its floor to stand below.
        const double thingsHeight = children.isEmpty() ? emptyRoom : things.size.height();
        const double floorTop = thingsTop + thingsHeight + floorGap;
        // A room always takes the whole width it is given, not its natural width.
        const QSizeF size(width, floorTop + floorHeight + roomBorder);
        if (!at)
            return size;

        const QPointF o = *at;
        // Lives to the end of the method, so the fill bar is added after the floor.
        Hit hit(*this, index, QRectF(o, size));
        SceneItem &body = panel(QRectF(o, size), SceneColor::room, {14, 14, 4, 4});
        border(body, SceneColor::roomEdge, roomBorder);
        // The plaque is as wide as it would like to be, but never wider than the room's inside
        // less its margins.
        const double plaqueWidth = std::min(plaqueNatural(d, index), width - 2 * roomBorder - 2 * plaqueMargin);
        plaque(index, QRectF(o.x() + roomBorder + plaqueMargin, o.y() + roomBorder + plaqueMargin, plaqueWidth, plaqueHeight));
        drawChildren(children, things, QPointF(o.x() + roomBorder + rowInset, o.y() + thingsTop), inner);
        floor(QRectF(o.x() + roomBorder, o.y() + floorTop, width - 2 * roomBorder, floorHeight), 4 - roomBorder);
        return size;
    }

    // Places outside any room stand on one floor strip across the whole width; the area has no
    // node, so it shows no bar and is not hit.
    double floorArea(double width, QPointF o)
    {
        const double inner = std::max(0.0, width - 2 * rowInset);
        const Wrapped things = row(d.floorPlaces, inner);
        drawChildren(d.floorPlaces, things, QPointF(o.x() + rowInset, o.y()), inner);
        const double floorTop = things.size.height() + floorGap;
        floor(QRectF(o.x(), o.y() + floorTop, width, floorHeight), 0);
        return floorTop + floorHeight;
    }

    void floor(const QRectF &rect, double bottomCorners)
    {
        // The strip shades towards its edge colour and has only a top border.
        SceneItem &strip = panel(rect, SceneColor::floor, Corners::bottom(bottomCorners));
        strip.gradientEnd = SceneColor::floorEdge;
        strip.gradientMix = 0.6;
        border(strip, SceneColor::floorEdge, 3, topSide);
    }

    // Laid out left to right: icon, name, totals. The totals are never elided; the name gets the
    // room left over.
    void plaque(qsizetype index, const QRectF &rect)
    {
        SceneItem &plate = panel(rect, SceneColor::plate, Corners::all(4));
        border(plate, SceneColor::darkWood, 1.5);
        plate.shadow = true;
        plate.shadowOffset = QPointF(0, 1);
        plate.shadowBlur = 3;

        const double middle = rect.center().y();
        double x = rect.left() + plaqueInsetX;
        SceneItem &symbol = panel(QRectF(x, middle - plaqueIcon / 2, plaqueIcon, plaqueIcon), std::nullopt);
        symbol.type = SceneItem::Type::icon;
        symbol.symbol = placeAt(index).kind;
        symbol.color = SceneColor::ink;
        x += plaqueIcon + 6;

        const QString totals = d.plaqueTotals.value(index);
        const double totalsWidth = d.fonts.width(plaqueTotals, totals);
        const QString &name = d.name[std::size_t(index)];
        // Example: if the totals take 80 and the name would take 200 but 150 remain, the name is
        // elided to 150 and the totals start 8 after it.
        const double room = std::max(0.0, rect.right() - plaqueInsetX - totalsWidth - 8 - x);
        const double nameWidth = std::min(d.fonts.width(plaqueName, name), room);
        const double nameHeight = SceneFonts::lineHeight(plaqueName);
        text(QRectF(x, middle - nameHeight / 2, nameWidth, nameHeight), d.fonts.elided(plaqueName, name, room),
             plaqueName, SceneColor::ink, Qt::AlignLeft | Qt::AlignVCenter);
        x += nameWidth + 8;
        const double totalsHeight = SceneFonts::lineHeight(plaqueTotals);
        text(QRectF(x, middle - totalsHeight / 2, totalsWidth, totalsHeight), totals, plaqueTotals, SceneColor::ink,
             Qt::AlignLeft | Qt::AlignVCenter);
    }

    QSizeF furniture(qsizetype index, double maxWidth, At at)
    {
        const double width = widthFor(index, maxWidth);
        const double headerHeight = 8 + SceneFonts::lineHeight(furnitureName);
        const double inner = std::max(0.0, width - 2 * (furnitureWall + furnitureInset));
        QList<qsizetype> shelves;
        QList<qsizetype> others;
        for (qsizetype child : childrenOf(index))
            (d.onFurniture[std::size_t(child)] ? shelves : others).append(child);
        double content = 0;
        for (qsizetype shelfIndex : shelves)
            content += place(shelfIndex, inner, {}).height();
        if (!others.isEmpty())
            content += plank(others, std::nullopt, inner, {});
        // With no children at all the body keeps emptyFurniture of content height.
        if (shelves.isEmpty() && others.isEmpty())
            content = emptyFurniture;
        const double bodyHeight = 8 + content;
        // Header, body, base and feet from top to bottom.
        const QSizeF size(width, headerHeight + bodyHeight + baseHeight + footHeight);
        if (!at)
            return size;

        const QPointF o = *at;
        Hit hit(*this, index, QRectF(o, size));
        panel(QRectF(o.x(), o.y(), width, headerHeight), SceneColor::darkWood, Corners::top(4));
        const QString &name = d.name[std::size_t(index)];
        text(QRectF(o.x() + 8, o.y() + 4, std::max(0.0, width - 16), headerHeight - 8),
             d.fonts.elided(furnitureName, name, width - 16), furnitureName, SceneColor::white);
        SceneItem &body = panel(QRectF(o.x(), o.y() + headerHeight, width, bodyHeight), SceneColor::furnitureInside);
        border(body, SceneColor::plank, furnitureWall, leftSide | rightSide);
        double y = o.y() + headerHeight + 8;
        const double x = o.x() + furnitureWall + furnitureInset;
        // Each shelf is drawn at the inner width it was measured at and moves y down by its
        // height.
        for (qsizetype shelfIndex : shelves)
            y += place(shelfIndex, inner, QPointF(x, y)).height();
        if (!others.isEmpty())
            plank(others, std::nullopt, inner, QPointF(x, y));
        const double baseTop = o.y() + headerHeight + bodyHeight;
        panel(QRectF(o.x(), baseTop, width, baseHeight), SceneColor::plank);
        // Two 10-wide feet, each 6 in from its side.
        for (double footX : {o.x() + 6, o.x() + width - 16})
            panel(QRectF(footX, baseTop + baseHeight, 10, footHeight), SceneColor::darkWood, Corners::bottom(2));
        return size;
    }

    QSizeF shelf(qsizetype index, double maxWidth, At at)
    {
        const bool onFurniture = d.onFurniture[std::size_t(index)];
        // On furniture a shelf spans the body; standing free it has an upright at either end.
        const double width = onFurniture ? maxWidth : widthFor(index, maxWidth);
        const double frame = onFurniture ? 0 : upright + uprightInset;
        const double plankWidth = std::max(0.0, width - 2 * frame);
        // The shelf is exactly as tall as its plank with tag.
        const QSizeF size(width, plank(childrenOf(index), index, plankWidth, {}));
        if (!at)
            return size;

        const QPointF o = *at;
        Hit hit(*this, index, QRectF(o, size));
        if (!onFurniture) {
            // A fill-less panel whose left and right borders draw the two uprights.
            SceneItem &uprights = panel(QRectF(o, size), std::nullopt);
            border(uprights, SceneColor::upright, upright, leftSide | rightSide);
        }
        plank(childrenOf(index), index, plankWidth, QPointF(o.x() + frame, o.y()));
        return size;
    }

    // A board with things standing on it and, for a shelf, its tag below; gives the height.
    double plank(const QList<qsizetype> &children, std::optional<qsizetype> tagOf, double width, At at)
    {
        // Things stand 4 in from each end of the board and 6 below the top. The height is 6 +
        // things + board + tag (shelves only) + 6.
        const double inner = std::max(0.0, width - 8);
        const Wrapped things = side(children, 8, inner, false);
        const double thingsHeight = children.isEmpty() ? emptyPlank : things.size.height();
        const double tagHeight = 3 + SceneFonts::lineHeight(tagLabel);
        const double boardTop = 6 + thingsHeight;
        const double height = boardTop + boardHeight + (tagOf ? tagHeight : 0) + 6;
        if (!at)
            return height;

        const QPointF o = *at;
        drawChildren(children, things, QPointF(o.x() + 4, o.y() + 6), std::max(0.0, inner - 8));
        SceneItem &board = panel(QRectF(o.x(), o.y() + boardTop, width, boardHeight), SceneColor::plank);
        border(board, SceneColor::darkWood, 2, bottomSide);
        if (tagOf) {
            const QString &label = d.label[std::size_t(*tagOf)];
            // The tag is as wide as it would like to be, up to the board's width past tagLeft.
            const double tagWidth = std::max(0.0, std::min(tagNatural(d, *tagOf), width - tagLeft));
            const QRectF tagRect(o.x() + tagLeft, o.y() + boardTop + boardHeight, tagWidth, tagHeight);
            SceneItem &tag = panel(tagRect, SceneColor::plate, Corners::bottom(3));
            border(tag, SceneColor::darkWood, 0.5);
            const QRectF inside = tagRect.adjusted(4.5, 1.5, -4.5, -1.5);
            text(inside, d.fonts.elided(tagLabel, label, inside.width()), tagLabel, SceneColor::ink);
        }
        return height;
    }

    QSizeF cabinet(qsizetype index, double maxWidth, At at)
    {
        const double width = widthFor(index, maxWidth);
        const double inner = std::max(0.0, width - 2 * cabinetSide);
        const double nameHeight = SceneFonts::lineHeight(cabinetName);
        const std::optional<CabinetGrid> &grid = d.grid[std::size_t(index)];
        // With a grid, children in cells are drawn as fronts in the grid and only `stacked` go
        // below it; without one, every child is stacked.
        const QList<qsizetype> &stacked = grid ? grid->stacked : childrenOf(index);
        double y = cabinetTop + nameHeight + 3;
        const double gridTop = y;
        double cw = 0;
        double ch = 0;
        QSizeF picture;
        if (grid) {
            cw = cellWidth(grid->shape.cols);
            ch = cellHeight(grid->shape.cols);
            // The grid picture is capped at the inner width but keeps its full height; cells past
            // the cap are cut by the Clip below.
            picture = QSizeF(std::min(grid->shape.cols * cw, inner), grid->shape.rows * ch);
            y += picture.height();
        }
        std::vector<double> stackTops;
        for (qsizetype child : stacked) {
            y += stackGap;
            stackTops.push_back(y);
            // Every stacked child is preceded by stackGap. Stacked drawers take a fixed height and
            // are never measured; other children take their measured height.
            y += placeAt(child).kind == LocationKind::drawer ? stackedDrawer : place(child, inner, {}).height();
        }
        // A cabinet with neither grid nor stacked children keeps emptyCabinet of height.
        if (!grid && stacked.isEmpty())
            y += emptyCabinet;
        const QSizeF size(width, y + cabinetBottom);
        if (!at)
            return size;

        const QPointF o = *at;
        Hit hit(*this, index, QRectF(o, size));
        SceneItem &body = panel(QRectF(o, size), SceneColor::cabinetBody, Corners::all(6));
        border(body, SceneColor::metalEdge, 1.5);
        // The body is clipped by the enclosing clip, not the node's, so its shadow can fall
        // outside the cabinet.
        body.clip = hit.outside();
        body.shadow = true;
        body.shadowOffset = QPointF(1, 2);
        body.shadowBlur = 2;
        const QString &name = d.name[std::size_t(index)];
        text(QRectF(o.x() + cabinetSide, o.y() + cabinetTop, inner, nameHeight), d.fonts.elided(cabinetName, name, inner),
             cabinetName, SceneColor::text);
        if (grid) {
            // The grid picture is centred within the inner width.
            const QRectF area(o.x() + cabinetSide + (inner - picture.width()) / 2, o.y() + gridTop, picture.width(),
                              picture.height());
            Clip cut(*this, area);
            // Empty cells show as slots inset 1 on every side.
            for (const archive::GridPosition &free : grid->freeCells)
                panel(QRectF(area.left() + free.col * cw + 1, area.top() + free.row * ch + 1, cw - 2, ch - 2),
                      SceneColor::slot, Corners::all(2));
            for (const CabinetGrid::Front &front : grid->inCells) {
                const archive::GridCell &cell = front.cell;
                // A front covers its whole span, colSpan by rowSpan cells.
                drawerFront(front.index, QRectF(area.left() + cell.col * cw, area.top() + cell.row * ch,
                                                cell.colSpan * cw, cell.rowSpan * ch));
            }
        }
        for (qsizetype k = 0; k < stacked.size(); ++k) {
            const qsizetype child = stacked[k];
            const double top = o.y() + stackTops[std::size_t(k)];
            if (placeAt(child).kind == LocationKind::drawer) {
                drawerFront(child, QRectF(o.x() + cabinetSide, top, inner, stackedDrawer));
            } else {
                const QSizeF childSize = place(child, inner, {});
                // This measure hits the cache from the sizing pass; the child is centred across
                // the inner width.
                place(child, inner, QPointF(o.x() + cabinetSide + (inner - childSize.width()) / 2, top));
            }
        }
        return size;
    }

    // What a front, a compartment and a bag hold: centred in `box`, scaled down to fit.
    void fitted(qsizetype index, const QRectF &box, const FrontContent &content, Style style, Dots dots,
                double dotGap, bool handle)
    {
        // An empty box or empty content draws nothing, which also keeps the divisions below
        // finite.
        if (box.width() <= 0 || box.height() <= 0 || content.width <= 0 || content.height <= 0)
            return;
        // Content is only shrunk, never grown: a 40×20 box with 50×10 content gives scale min(1,
        // 0.8, 2) = 0.8.
        const double scale = std::min({1.0, box.width() / content.width, box.height() / content.height});
        const QPointF topLeft(box.center().x() - content.width * scale / 2, box.center().y() - content.height * scale / 2);
        const double lineHeight = SceneFonts::lineHeight(style);
        text(QRectF(topLeft, QSizeF(content.width * scale, lineHeight * scale)), d.label[std::size_t(index)], style,
             SceneColor::text, Qt::AlignCenter, scale);
        // `y` is an unscaled offset within the content, multiplied by the scale where used.
        double y = lineHeight;
        if (handle) {
            y += 2;
            // A 16×3 handle centred under the label, 2 below it.
            panel(QRectF(topLeft.x() + (content.width - 16) / 2 * scale, topLeft.y() + y * scale, 16 * scale, 3 * scale),
                  SceneColor::handle, Corners::all(2 * scale));
            y += 3;
        }
        if (content.dots > 0) {
            y += dotGap;
            // The dot row is centred using the same size+1 per dot that colorDots spaces them by.
            const double row = double(content.dots) * (dots.size + 1);
            colorDots(index, dots, QPointF(topLeft.x() + (content.width - row) / 2 * scale, topLeft.y() + y * scale), scale);
        }
    }

    void drawerFront(qsizetype index, const QRectF &area)
    {
        Hit hit(*this, index, area);
        const QRectF face = inset(area, 1);
        SceneItem &front = panel(face, SceneColor::face, Corners::all(3));
        front.gradientEnd = SceneColor::cabinetBody;
        front.gradientMix = 0.5;
        border(front, SceneColor::metalEdge, 0.8);
        Clip cut(*this, face);
        // The content depends on the front's full height, before the insets.
        fitted(index, inset(face, 1.8), drawerContent(d, index, area.height()), frontLabel, drawerDots, 2, true);
        // A drawer that holds places in the tree gets a small 5×5 marker in its top-right corner.
        if (!d.inputs.tree.childrenOf(placeAt(index).id).isEmpty())
            panel(QRectF(face.right() - 0.8 - 2 - 5, face.top() + 0.8 + 2, 5, 5), SceneColor::bagEdge, Corners::all(2.5));
    }

    void compartment(qsizetype index, const QRectF &area)
    {
        Hit hit(*this, index, area);
        // A compartment's face sits 3 in from its area and its content 2 in from the face.
        const QRectF face = inset(area, 3);
        SceneItem &body = panel(face, SceneColor::face, Corners::all(4));
        border(body, SceneColor::metalEdge, 2);
        fitted(index, inset(face, 2), frontContent(d, index, true, compartmentDots, frontLabel, 2, 0), frontLabel,
               compartmentDots, 2, false);
    }

    void bag(qsizetype index, const QRectF &area)
    {
        Hit hit(*this, index, area);
        SceneItem &body = panel(area, SceneColor::bag, {3, 3, 12, 12});
        border(body, SceneColor::bagEdge, 1.2);
        const QRectF inside = inset(area, 1.2);
        // A 7-high seal band with a bottom border; the content starts 3 below it and keeps 3 from
        // the other sides.
        SceneItem &seal = panel(QRectF(inside.left(), inside.top(), inside.width(), 7), std::nullopt);
        border(seal, SceneColor::bagEdge, 1.5, bottomSide);
        fitted(index, inside.adjusted(3, 7 + 3, -3, -3), frontContent(d, index, true, bagDots, bagLabel, 3, 0), bagLabel,
               bagDots, 3, false);
    }

    QSizeF box(qsizetype index, double maxWidth, At at)
    {
        const double width = widthFor(index, maxWidth);
        const double inner = std::max(0.0, width - 2 * boxInset);
        const QList<qsizetype> &children = childrenOf(index);
        const double plateHeight = 4 + SceneFonts::lineHeight(boxLabel);
        const Wrapped things = side(children, 4, inner, true);
        // Dots show only in a box without children that holds coloured pieces; children take that
        // space otherwise.
        const bool dots = children.isEmpty() && !colorsOf(index).isEmpty();
        const double below = !children.isEmpty() ? things.size.height() : dots ? boxDots.size : emptyBox;
        // Border 1, gap 6, plate, gap 6, what is below it, gap 6, border 1.
        const double bodyHeight = 1 + 6 + plateHeight + 6 + below + 6 + 1;
        const QSizeF size(width, lidHeight + bodyHeight);
        if (!at)
            return size;

        const QPointF o = *at;
        Hit hit(*this, index, QRectF(o, size));
        panel(QRectF(o.x(), o.y(), width, lidHeight), SceneColor::boxEdge, Corners::top(3));
        SceneItem &body = panel(QRectF(o.x() + 3, o.y() + lidHeight, std::max(0.0, width - 6), bodyHeight), SceneColor::box,
                                Corners::bottom(2));
        border(body, SceneColor::boxEdge, 1);
        const QString &label = d.label[std::size_t(index)];
        // The plate is the label's width plus 10 of padding, capped at the inner width, and
        // centred.
        const double plateWidth = std::min(10 + d.fonts.width(boxLabel, label), inner);
        const double top = o.y() + lidHeight + 7;
        const QRectF plateRect(o.x() + boxInset + (inner - plateWidth) / 2, top, plateWidth, plateHeight);
        panel(plateRect, SceneColor::plate, Corners::all(2));
        const QRectF textRect = plateRect.adjusted(5, 2, -5, -2);
        text(textRect, d.fonts.elided(boxLabel, label, textRect.width()), boxLabel, SceneColor::ink);
        const double belowTop = top + plateHeight + 6;
        if (!children.isEmpty()) {
            // Drawn at inner − 4, the width side measured them at, so the offsets fit.
            drawChildren(children, things, QPointF(o.x() + boxInset, belowTop), std::max(0.0, inner - 4));
        } else if (dots) {
            // The dot row is centred below the plate.
            const double row = dotsWidth(colorsOf(index).size(), boxDots);
            colorDots(index, boxDots, QPointF(o.x() + boxInset + (inner - row) / 2, belowTop), 1);
        }
        return size;
    }

    const PlanData &d;
    SceneLayout &out;
    std::vector<double> measuredAt;
    std::vector<QSizeF> sizes;
    QRectF clip;
    int depth = 0;
};

SceneLayout ScenePlan::layout(double availableWidth) const
{
    SceneLayout result;
    result.tree = d->inputs.tree;
    // About a panel, a text and a bar for each place, more for fronts with dots.
    result.items.reserve(std::size_t(d->inputs.tree.places().size()) * 8);
    result.nodes.reserve(std::size_t(d->inputs.tree.places().size()));
    SceneLayouter layouter(*d, result);
    // The content width is the view less both insets, but at least the plan's minimum width; a
    // narrower view scrolls sideways.
    layouter.run(std::max({0.0, availableWidth - 2 * sceneInsetX, d->minWidth}));
    return result;
}

} // namespace kelvara::ui::scene
