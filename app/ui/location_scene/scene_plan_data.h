#pragma once

// The inside of ScenePlan, shared by the plan and the layout passes; not for other code.

#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "data/archive/grid_geometry.h"
#include "ui/location_scene/scene_layout.h"

namespace kelvara::ui::scene {

// Line breaks and tabs as blanks: every text of the drawing is one line.
QString oneLine(QString text);

struct GridShape
{
    int rows = 0;
    int cols = 0;
};
// A grid of at least one row and one column, or none.
std::optional<GridShape> gridShapeOf(const archive::Location &place);

// A cabinet's grid and how its children sit in it.
struct CabinetGrid
{
    struct Front
    {
        qsizetype index;
        archive::GridCell cell; // as stored: a part outside the grid is cut off when drawn
    };

    GridShape shape;
    QList<archive::GridPosition> freeCells;
    QList<Front> inCells;     // in stored order: a later one lies on top
    QList<qsizetype> stacked; // children without a cell in the grid, below it
};

struct PlanData
{
    PlanData(SceneInputs inputs, const QString &family);

    archive::LocationTotal total(qsizetype index) const;
    std::optional<CabinetGrid> cabinetGrid(qsizetype index) const;

    // Places nested deeper than this are not drawn: a real storage is a handful of levels deep.
    static constexpr int maxDepth = 64;

    SceneInputs inputs;
    SceneFonts fonts;
    double minWidth = 0;
    // Top-level places, split.
    QList<qsizetype> rooms;
    QList<qsizetype> floorPlaces;
    // By position in the tree's places():
    std::vector<QList<qsizetype>> children; // the children drawn inside, in stored order
    std::vector<bool> drawn;
    std::vector<bool> onFurniture;          // a shelf of a piece of furniture
    std::vector<QString> label;             // code, else name, on one line
    std::vector<QString> name;              // on one line
    std::vector<std::optional<archive::Occupancy>> occupancy;
    std::vector<std::optional<CabinetGrid>> grid;
    QHash<qsizetype, QString> plaqueTotals; // rooms only
    // Widths as drawn when nothing limits them; worked out on first use.
    mutable std::vector<double> natural;
};

// The width of the place's drawing when nothing limits it: at least its minimum, otherwise as
// wide as its widest part.
double naturalWidth(const PlanData &d, qsizetype index);

} // namespace kelvara::ui::scene
