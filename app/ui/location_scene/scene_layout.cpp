#include "ui/location_scene/scene_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/location_scene/scene_metrics.h"
#include "ui/location_scene/scene_plan_data.h"

namespace kelvara::ui::scene {

using archive::Location;
using archive::LocationKind;
using archive::LocationTree;

double cellWidth(int columns)
{
    return columns < 1 ? 40.0 : std::clamp(320.0 / columns, 16.0, 40.0);
}

double cellHeight(int columns)
{
    return std::max(cellWidth(columns) * 0.75, 14.0);
}

std::optional<GridShape> gridShapeOf(const Location &place)
{
    // A count of 0 or less is as good as none: there is no cell to draw.
    if (!place.gridRows || !place.gridCols || *place.gridRows < 1 || *place.gridCols < 1)
        return std::nullopt;
    return GridShape{*place.gridRows, *place.gridCols};
}

double minContentWidth(const LocationTree &tree)
{
    double widest = 0;
    for (const archive::TreeEntry &entry : tree.flatten()) {
        if (const std::optional<GridShape> grid = gridShapeOf(entry.location))
            widest = std::max(widest, grid->cols * cellWidth(grid->cols) + (entry.depth + 2) * 24.0);
    }
    return widest;
}

SceneFonts::SceneFonts(const QString &family)
    : m_family(family)
{
}

const SceneFonts::Entry &SceneFonts::entry(Style style) const
{
    for (const Entry &known : m_entries) {
        if (known.style == style)
            return known;
    }
    QFont font(m_family);
    font.setPixelSize(std::max(1, int(std::lround(style.size))));
    font.setWeight(QFont::Weight(style.weight));
    // The same advances at every scale, so that what was measured is what is drawn.
    font.setHintingPreference(QFont::PreferNoHinting);
    m_entries.push_back({style, font, std::make_unique<QFontMetricsF>(font), {}});
    return m_entries.back();
}

QFont SceneFonts::font(Style style) const
{
    return entry(style).font;
}

double SceneFonts::width(Style style, const QString &text) const
{
    if (text.isEmpty())
        return 0;
    const Entry &known = entry(style);
    if (const auto it = known.widths.constFind(text); it != known.widths.cend())
        return *it;
    // Bounded: renaming places for a whole session must not make it grow without end.
    if (known.widths.size() > 20000)
        known.widths.clear();
    const double width = known.metrics->horizontalAdvance(text);
    known.widths.insert(text, width);
    return width;
}

QString SceneFonts::elided(Style style, const QString &text, double width) const
{
    if (this->width(style, text) <= width)
        return text;
    return entry(style).metrics->elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

const SceneNode *SceneLayout::nodeAt(const QPointF &point) const
{
    // Later nodes lie inside or over earlier ones: the last that holds the point is innermost.
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) {
        if (it->clip.contains(point))
            return &*it;
    }
    return nullptr;
}

const SceneNode *SceneLayout::nodeOf(const QString &placeId) const
{
    for (const SceneNode &node : nodes) {
        if (placeOf(node).id == placeId)
            return &node;
    }
    return nullptr;
}

QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return text;
}

ScenePlan::ScenePlan(SceneInputs inputs, const SceneFonts &fonts)
    : d(std::make_unique<PlanData>(std::move(inputs), fonts.family()))
{
    const LocationTree &tree = d->inputs.tree;
    const QList<Location> &places = tree.places();
    const std::size_t count = std::size_t(places.size());
    d->children.resize(count);
    d->drawn.assign(count, false);
    d->onFurniture.assign(count, false);
    d->natural.assign(count, -1);
    d->label.resize(count);
    d->name.resize(count);
    d->occupancy.resize(count);
    d->grid.resize(count);

    // Which places are drawn and inside which: each once, at most maxDepth levels deep, so a
    // damaged tree (a loop through shared ids, an absurdly long chain) still ends.
    struct Pending
    {
        qsizetype index;
        int depth;
    };
    QList<Pending> pending;
    const auto visit = [&](qsizetype index, int depth) -> bool {
        if (index < 0 || d->drawn[std::size_t(index)] || depth >= PlanData::maxDepth)
            return false;
        d->drawn[std::size_t(index)] = true;
        pending.append({index, depth});
        return true;
    };
    for (const Location &top : tree.childrenOf(std::nullopt)) {
        const qsizetype index = tree.indexOf(top.id);
        if (!visit(index, 0))
            continue;
        (top.kind == LocationKind::warehouse ? d->rooms : d->floorPlaces).append(index);
    }
    while (!pending.isEmpty()) {
        const Pending at = pending.takeLast();
        const Location &place = places[at.index];
        const std::size_t i = std::size_t(at.index);
        d->name[i] = oneLine(place.name);
        d->label[i] = place.code.isEmpty() ? d->name[i] : oneLine(place.code);
        if (d->inputs.occupancy)
            d->occupancy[i] = d->inputs.occupancy->of(place.id);
        if (place.kind == LocationKind::drawer || place.kind == LocationKind::compartment
            || place.kind == LocationKind::bag)
            continue;
        for (const Location &child : tree.childrenOf(place.id)) {
            const qsizetype index = tree.indexOf(child.id);
            if (!visit(index, at.depth + 1))
                continue;
            d->children[i].append(index);
            d->onFurniture[std::size_t(index)] = place.kind == LocationKind::furniture && child.kind == LocationKind::shelf;
        }
        if (place.kind == LocationKind::cabinet)
            d->grid[i] = d->cabinetGrid(at.index);
    }
    for (qsizetype room : std::as_const(d->rooms))
        d->plaqueTotals.insert(room, oneLine(d->inputs.totalsText ? d->inputs.totalsText(d->total(room)) : QString()));
    // Both are read only while the plan is made: what they refer to may go after it.
    d->inputs.totalsText = nullptr;
    d->inputs.occupancy = nullptr;
    d->minWidth = minContentWidth(tree);
    // A room's plaque is as wide as its content: in a narrow window the picture scrolls sideways
    // rather than cutting a room's totals.
    for (qsizetype room : std::as_const(d->rooms))
        d->minWidth = std::max(d->minWidth, 2 * roomBorder + 2 * plaqueMargin + plaqueNatural(*d, room));
    // Every width measured now, so that laying out only reads the plan.
    for (std::size_t i = 0; i < count; ++i) {
        if (d->drawn[i])
            naturalWidth(*d, qsizetype(i));
    }
}

ScenePlan::~ScenePlan() = default;

double ScenePlan::minWidth() const
{
    return d->minWidth;
}

const SceneInputs &ScenePlan::inputs() const
{
    return d->inputs;
}

PlanData::PlanData(SceneInputs in, const QString &family)
    : inputs(std::move(in))
    , fonts(family)
{
}

archive::LocationTotal PlanData::total(qsizetype index) const
{
    return inputs.totals.value(inputs.tree.places()[index].id);
}

std::optional<CabinetGrid> PlanData::cabinetGrid(qsizetype index) const
{
    const Location &cabinet = inputs.tree.places()[index];
    const std::optional<GridShape> shape = gridShapeOf(cabinet);
    if (!shape)
        return std::nullopt;
    CabinetGrid grid;
    grid.shape = *shape;
    const archive::GridOccupancy occupancy(shape->rows, shape->cols, inputs.tree.childrenOf(cabinet.id));
    grid.freeCells = occupancy.freeCells();
    for (qsizetype child : children[std::size_t(index)]) {
        const Location &place = inputs.tree.places()[child];
        // A cell wholly outside the grid would hide the place: it joins those below the grid.
        if (const std::optional<archive::GridCell> cell = archive::gridCellOf(place); cell && occupancy.cellOf(place.id))
            grid.inCells.append({child, *cell});
        else
            grid.stacked.append(child);
    }
    return grid;
}

} // namespace kelvara::ui::scene
