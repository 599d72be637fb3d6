#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/archive/archive_records.h"
#include "data/archive/grid_geometry.h"
#include "data/archive/location_tree.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the grid page does, decided without widgets: its mode, what committing a selection of
// cells does, which tile is highlighted, the entries of a cell's menu and the texts that depend
// on the state.
namespace kelvara::ui::grid {

enum class GridMode { use, design };

// A place has a grid when it has both a row and a column count (at least 1 each).
bool hasGrid(const archive::Location &place);

// The mode shown: the user's choice, else design for a place without a grid and use with one.
GridMode effectiveMode(std::optional<GridMode> chosen, bool hasGrid);

// The rectangle between the drag's start and end cells; none until both are set.
std::optional<archive::GridCell> selectionBetween(const std::optional<archive::GridPosition> &start,
                                                  const std::optional<archive::GridPosition> &end);

// What committing a selection does.
enum class CommitAction {
    nothing,    // the selection is exactly one place's cell
    create,     // free cells: a new place over them, named and coded by the top-left cell
    merge,      // whole places (and maybe free cells): one of them takes the selection
    cutsPlace,  // a place reaches outside the selection: refused with a message
    place,      // the place being placed goes there
    busy,       // the place being placed does not fit there: refused, placing goes on
};
struct CommitDecision
{
    CommitAction action = CommitAction::nothing;
    archive::GridCell cell;
    // merge: the places touched, in the order first met row by row; place: the placed one.
    QStringList ids;
    // create: the code (and name) of the new place.
    QString code;

    bool operator==(const CommitDecision &) const = default;
};
CommitDecision decideCommit(const archive::GridOccupancy &grid, const archive::GridCell &selection,
                            const std::optional<QString> &placingId);

// The kind that colours the selection box: by analysing the selection, or while placing,
// create where the placed place fits (its own cells counting as free) and invalid elsewhere.
archive::GridSelectionKind selectionBoxKind(const archive::GridOccupancy &grid, const archive::GridCell &selection,
                                            const std::optional<QString> &placingId);

// The tile drawn highlighted: the place being placed; else, in use mode only, the one the page
// was opened for.
std::optional<QString> highlightedId(GridMode mode, const std::optional<QString> &placingId,
                                     const std::optional<QString> &highlightId);

// The children without a cell, in their order: the chips under the grid in design mode.
QList<archive::Location> unplacedChildren(const QList<archive::Location> &children);

// For each place below the container, the position of the container's child it lies under
// (the child itself included). Worked out once per build so that summing the lots of every
// tile is one pass over the lots.
QHash<QString, qsizetype> childIndexByPlace(const archive::LocationTree &tree, const QString &containerId);

// A place of the merge dialog: its name, followed by its code in parentheses when the code is
// set and differs from the name.
QString mergeEntryLabel(const archive::Location &place);

// The entries of a cell's menu; each answers with its result text.
enum class CellAction { open, move, split, unplace, edit, remove };
QString cellActionResult(CellAction action);
std::optional<CellAction> cellActionFromResult(const QString &result);
// A place covering more than one cell can be split.
bool canSplit(const archive::Location &place);
// Top to bottom; none stands for a divider.
QList<std::optional<CellAction>> cellMenuEntries(const archive::Location &place);

// The line above the grid, and whether it is drawn in the primary colour (while placing).
struct Hint
{
    QString text;
    bool emphasised = false;
};
Hint gridHint(const l10n::AppLocalizations &l, GridMode mode, const std::optional<QString> &placingName);

// The title bar's text: the name on a narrow window, the whole path otherwise.
QString pageTitle(bool narrow, const archive::Location &place, const archive::LocationTree &tree);

} // namespace kelvara::ui::grid
