/*
 * Decides what the grid page does without touching widgets, from archive records to modes,
 * actions, labels and menu entries. decideCommit and selectionBoxKind share one rule: while a
 * place is being placed, only whether it fits counts; otherwise the occupancy analysis of the
 * selection decides. childIndexByPlace maps every place below a container to the child it lies
 * under. cellActionResult and cellActionFromResult turn menu actions into result strings and back.
 */
#include "ui/grid/grid_decisions.h"

#include <algorithm>

#include "l10n/app_localizations.h"

namespace kelvara::ui::grid {

using archive::GridCell;
using archive::GridOccupancy;
using archive::GridSelectionKind;
using archive::Location;

bool hasGrid(const Location &place)
{
    // A missing count is taken as 0, so a place with only its rows set has no grid.
    return place.gridRows.value_or(0) >= 1 && place.gridCols.value_or(0) >= 1;
}

GridMode effectiveMode(std::optional<GridMode> chosen, bool hasGrid)
{
    if (chosen)
        return *chosen;
    return hasGrid ? GridMode::use : GridMode::design;
}

std::optional<GridCell> selectionBetween(const std::optional<archive::GridPosition> &start,
                                         const std::optional<archive::GridPosition> &end)
{
    if (!start || !end)
        return std::nullopt;
    return archive::gridRectBetween(*start, *end);
}

CommitDecision decideCommit(const GridOccupancy &grid, const GridCell &selection,
                            const std::optional<QString> &placingId)
{
    CommitDecision decision;
    decision.cell = selection;
    // Placing comes before the analysis: the placed place's id goes to isFree, and ids holds just
    // that id whether it fits or is busy.
    if (placingId) {
        decision.action = grid.isFree(selection, placingId) ? CommitAction::place : CommitAction::busy;
        decision.ids = {*placingId};
        return decision;
    }
    const archive::GridSelection analysed = grid.analyze(selection);
    switch (analysed.kind) {
    case GridSelectionKind::create:
        decision.action = CommitAction::create;
        // The new place's code is worked out from the selection's top-left row and column.
        decision.code = archive::gridCellCode(selection.row, selection.col);
        break;
    case GridSelectionKind::merge:
        decision.action = CommitAction::merge;
        decision.ids = analysed.ids;
        break;
    case GridSelectionKind::invalid:
        decision.action = CommitAction::cutsPlace;
        break;
    case GridSelectionKind::none:
        decision.action = CommitAction::nothing;
        break;
    }
    return decision;
}

GridSelectionKind selectionBoxKind(const GridOccupancy &grid, const GridCell &selection,
                                   const std::optional<QString> &placingId)
{
    if (placingId)
        return grid.isFree(selection, placingId) ? GridSelectionKind::create : GridSelectionKind::invalid;
    return grid.analyze(selection).kind;
}

std::optional<QString> highlightedId(GridMode mode, const std::optional<QString> &placingId,
                                     const std::optional<QString> &highlightId)
{
    if (placingId)
        return placingId;
    if (mode == GridMode::use)
        return highlightId;
    return std::nullopt;
}

QList<Location> unplacedChildren(const QList<Location> &children)
{
    QList<Location> unplaced;
    for (const Location &child : children) {
        if (!child.cellRow || !child.cellCol)
            unplaced.append(child);
    }
    return unplaced;
}

QHash<QString, qsizetype> childIndexByPlace(const archive::LocationTree &tree, const QString &containerId)
{
    QHash<QString, qsizetype> owner;
    const QList<Location> &children = tree.childrenOf(containerId);
    for (qsizetype i = 0; i < children.size(); ++i) {
        // A place reached twice (a damaged tree) stays with the first child that holds it.
        for (const QString &id : tree.subtreeOf(children[i].id))
            owner.insert(id, owner.value(id, i));
    }
    // The container itself never counts for a child, even when its parents loop back to it.
    owner.remove(containerId);
    return owner;
}

QString mergeEntryLabel(const Location &place)
{
    // An empty code, or a code equal to the name, shows the name alone; name "Box" with code "B2"
    // gives "Box (B2)".
    if (place.code.isEmpty() || place.code == place.name)
        return place.name;
    return place.name + QStringLiteral(" (") + place.code + QLatin1Char(')');
}

QString cellActionResult(CellAction action)
{
    switch (action) {
    case CellAction::open:
        return QStringLiteral("open");
    case CellAction::move:
        return QStringLiteral("move");
    case CellAction::split:
        return QStringLiteral("split");
    case CellAction::unplace:
        return QStringLiteral("unplace");
    case CellAction::edit:
        return QStringLiteral("edit");
    case CellAction::remove:
        // remove answers with "delete" rather than its own name; cellActionFromResult goes through
        // this same function, so the two directions stay in step.
        return QStringLiteral("delete");
    }
    // Only reached for a value outside the enum, and it gives an empty string.
    return {};
}

std::optional<CellAction> cellActionFromResult(const QString &result)
{
    // Each action is tried in turn, so a result that matches none gives nullopt; an action left
    // off this list could never be read back.
    for (CellAction action : {CellAction::open, CellAction::move, CellAction::split, CellAction::unplace,
                              CellAction::edit, CellAction::remove}) {
        if (cellActionResult(action) == result)
            return action;
    }
    return std::nullopt;
}

bool canSplit(const Location &place)
{
    // A missing or non-positive span counts as 1; spans of 2 × 1 give 2 cells, so that place can
    // be split.
    const qint64 rows = std::max(place.cellRowSpan.value_or(1), 1);
    const qint64 cols = std::max(place.cellColSpan.value_or(1), 1);
    return rows * cols > 1;
}

QList<std::optional<CellAction>> cellMenuEntries(const Location &place)
{
    // Split goes in between move and unplace only when canSplit holds, so the list has 8 entries,
    // or 9 with split.
    QList<std::optional<CellAction>> entries{CellAction::open, std::nullopt, CellAction::move};
    if (canSplit(place))
        entries.append(CellAction::split);
    entries << CellAction::unplace << std::nullopt << CellAction::edit << std::nullopt << CellAction::remove;
    return entries;
}

Hint gridHint(const l10n::AppLocalizations &l, GridMode mode, const std::optional<QString> &placingName)
{
    if (placingName)
        return {l.gridPlacing(*placingName), true};
    return {mode == GridMode::design ? l.gridEditHint() : l.gridUseHint(), false};
}

QString pageTitle(bool narrow, const Location &place, const archive::LocationTree &tree)
{
    return narrow ? place.name : tree.pathOf(place.id);
}

} // namespace kelvara::ui::grid
