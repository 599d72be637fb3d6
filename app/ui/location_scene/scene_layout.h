#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <QString>

#include "data/archive/archive_reads.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "ui/location_scene/place_colors.h"
#include "ui/location_scene/scene_palette.h"

// The drawn storage as plain geometry: every place becomes decorated rectangles, texts and
// dots placed by a few layout rules (columns, rows that wrap with their lines standing on the
// same ground, fixed sizes, scaling down to fit), and a hit area. Pure: the same inputs and
// width give the same picture; nothing here paints or holds widgets.
namespace kelvara::ui::scene {

// Grid cells by the number of columns: 320 / columns within 16 … 40 wide, three quarters of
// that high but at least 14.
double cellWidth(int columns);
double cellHeight(int columns);
// The width that the widest grid needs with the margins of its depth around it; 0 when no
// place has a grid.
double minContentWidth(const archive::LocationTree &tree);

// Around the content: it scrolls sideways and down inside these margins.
inline constexpr double sceneInsetX = 16;
inline constexpr double sceneInsetTop = 8;
inline constexpr double sceneInsetBottom = 96;

// The fonts of the drawing in one family: size and weight (600 unless said otherwise). Keeps
// what it measured; UI thread only.
class SceneFonts
{
public:
    explicit SceneFonts(const QString &family);

    struct Style
    {
        double size = 9;
        int weight = 600;
        bool operator==(const Style &) const = default;
    };

    QFont font(Style style) const;
    double width(Style style, const QString &text) const;
    // One line, cut with an ellipsis to `width`.
    QString elided(Style style, const QString &text, double width) const;
    // Every line is 1.15 times the font size.
    static double lineHeight(Style style) { return style.size * 1.15; }
    const QString &family() const { return m_family; }

private:
    struct Entry
    {
        Style style;
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        // Labels repeat (A1, B2, … in every cabinet): each is measured once.
        mutable QHash<QString, double> widths;
    };
    const Entry &entry(Style style) const;

    QString m_family;
    mutable std::vector<Entry> m_entries;
};

// Corner radii: top left, top right, bottom right, bottom left.
struct Corners
{
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    static Corners all(double r) { return {r, r, r, r}; }
    static Corners top(double r) { return {r, r, 0, 0}; }
    static Corners bottom(double r) { return {0, 0, r, r}; }
    bool isZero() const { return topLeft == 0 && topRight == 0 && bottomRight == 0 && bottomLeft == 0; }
};

enum BorderSides : quint8 {
    noSides = 0,
    leftSide = 1,
    topSide = 2,
    rightSide = 4,
    bottomSide = 8,
    allSides = leftSide | topSide | rightSide | bottomSide,
};

// One thing to draw, in content coordinates, visible only inside `clip`.
struct SceneItem
{
    enum class Type : quint8 {
        panel, // a rectangle: fill or vertical gradient, corners, border, shadow
        text,
        icon,
        dot,   // a colour dot
        bar,   // a fill bar
    };

    Type type = Type::panel;
    QRectF rect;
    QRectF clip;

    // panel
    std::optional<SceneColor> fill;
    // With a gradient: from `fill` at the top to fill blended towards this at `gradientMix`.
    std::optional<SceneColor> gradientEnd;
    double gradientMix = 0;
    Corners corners;
    SceneColor borderColor = SceneColor::darkWood;
    double borderWidth = 0;
    quint8 borderSides = allSides;
    // A soft shadow in the shadow colour, offset and blurred.
    bool shadow = false;
    QPointF shadowOffset;
    double shadowBlur = 0;

    // text: drawn at `scale` around the rect's top left (laid out in rect / scale)
    QString text;
    SceneFonts::Style font;
    SceneColor color = SceneColor::text;
    Qt::Alignment alignment = Qt::AlignCenter;
    double scale = 1;

    // icon: the symbol of a kind of place, in `color`
    archive::LocationKind symbol = archive::LocationKind::warehouse;

    // dot: a colour or none (the empty ring), and the colour's transparency
    std::optional<QColor> dotColor;
    bool transparent = false;

    // bar: the fill fraction (unclamped; the colour tells over-full)
    double fraction = 0;
};

// One drawn place: where it is, which part of it shows, and what its tooltip reads from.
struct SceneNode
{
    qsizetype placeIndex = -1; // position in the tree's places()
    QRectF rect;
    QRectF clip;               // the visible part of rect
    int depth = 0;             // 0 for a drawing not inside another place
    std::optional<archive::Occupancy> occupancy;
};

// What the drawing is made from.
struct SceneInputs
{
    archive::LocationTree tree;
    // Place id to the lots and pieces of the place and everything below it.
    QHash<QString, archive::LocationTotal> totals;
    // The colours stored in each place.
    PlaceColors colors;
    // The fill estimate, or null while there is none. Read only while the plan is made, like
    // the next one.
    const archive::OccupancyModel *occupancy = nullptr;
    // The plaque's summary of a room's totals ("1,234 pieces · 56 lots").
    std::function<QString(const archive::LocationTotal &)> totalsText;
};

// The laid-out picture.
struct SceneLayout
{
    archive::LocationTree tree;
    double contentWidth = 0;
    double contentHeight = 0;
    // In paint order: a place before what is drawn inside it, a later sibling over an earlier.
    std::vector<SceneItem> items;
    // In the same order: every place's node before the nodes of the places inside it.
    std::vector<SceneNode> nodes;

    // The innermost place under the point (content coordinates), or null over no place.
    const SceneNode *nodeAt(const QPointF &point) const;
    const archive::Location &placeOf(const SceneNode &node) const { return tree.places()[node.placeIndex]; }
    // Nodes of the place with that id (one, unless the tree is damaged).
    const SceneNode *nodeOf(const QString &placeId) const;
};

struct PlanData;

// The widths and texts that do not depend on the available width, worked out once per change
// of the inputs; layout() then places everything for one width.
class ScenePlan
{
public:
    ScenePlan(SceneInputs inputs, const SceneFonts &fonts);
    ~ScenePlan();
    ScenePlan(const ScenePlan &) = delete;
    ScenePlan &operator=(const ScenePlan &) = delete;

    // The content is the available width less the side margins, or wider when a grid needs it.
    SceneLayout layout(double availableWidth) const;
    double minWidth() const;
    const SceneInputs &inputs() const;

private:
    std::unique_ptr<PlanData> d;
};

} // namespace kelvara::ui::scene
