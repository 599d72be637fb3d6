/*
 * Gives each place action its menu entry and decides which entries a place's menu lists. It also
 * decides what an action triggers, depending on whether the side panel is shown, and which action
 * a swipe stands for. Callers build a menu from menuItemsFor, label each entry through actionEntry
 * and, when one is chosen, dispatch on effectOf. Dividers travel through the lists as empty
 * optionals.
 */
#include "ui/locations/location_actions.h"

#include "l10n/app_localizations.h"

namespace kelvara::ui::locations {

using archive::LocationKind;

ActionEntry actionEntry(const l10n::AppLocalizations &l, LocationAction action)
{
    switch (action) {
    case LocationAction::open:
        // open gets an empty entry, with no icon and no label, because a tap opens the place.
        return {};
    case LocationAction::contents:
        return {QStringLiteral("inventory_2"), l.showContents()};
    case LocationAction::grid:
        return {QStringLiteral("grid_view"), l.gridView()};
    case LocationAction::addPieces:
        return {QStringLiteral("add_box"), l.addPiecesHere()};
    case LocationAction::addChild:
        return {QStringLiteral("create_new_folder"), l.addSubLocation()};
    case LocationAction::addSeries:
        return {QStringLiteral("library_add"), l.addSeries()};
    case LocationAction::labels:
        return {QStringLiteral("qr_code"), l.printLabels()};
    case LocationAction::calibrate:
        return {QStringLiteral("tune"), l.calibrateFull()};
    case LocationAction::edit:
        return {QStringLiteral("edit"), l.edit()};
    case LocationAction::delete_:
        // Delete is the only entry marked with the danger style.
        return {QStringLiteral("delete"), l.deleteAction(), true};
    }
    // This is reached only with a value outside the enumerators, since every case above returns.
    return {};
}

QList<std::optional<LocationAction>> menuItemsFor(const archive::Location &place, bool canCalibrate)
{
    // Every kind but a bag can hold places. A bag therefore gets neither the grid entry nor the
    // entries that add places or series.
    const bool holdsPlaces = place.kind != LocationKind::bag;
    QList<std::optional<LocationAction>> items{LocationAction::contents};
    if (holdsPlaces)
        items << LocationAction::grid;
    // Example: a bag without calibration yields eight items: contents, divider, addPieces,
    // divider, labels, edit, divider, delete.
    items << std::nullopt << LocationAction::addPieces;
    if (holdsPlaces)
        items << LocationAction::addChild << LocationAction::addSeries;
    items << std::nullopt << LocationAction::labels;
    // Calibrate sits just before edit and is listed only when the caller says it is possible.
    if (canCalibrate)
        items << LocationAction::calibrate;
    items << LocationAction::edit << std::nullopt << LocationAction::delete_;
    return items;
}

ActionEffect effectOf(LocationAction action, const archive::Location &place, bool sidePanel)
{
    switch (action) {
    case LocationAction::open:
        // In the side-panel layout, opening a place only selects it; pages are not opened.
        if (sidePanel)
            return ActionEffect::select;
        // A place whose gridRows tests true opens on its grid page; any other place opens on its
        // inventory page.
        return place.gridRows ? ActionEffect::gridPage : ActionEffect::inventoryPage;
    case LocationAction::contents:
        // Contents follows the same side-panel rule as open, but it never picks the grid page.
        return sidePanel ? ActionEffect::select : ActionEffect::inventoryPage;
    case LocationAction::grid:
        return ActionEffect::gridPage;
    case LocationAction::addPieces:
        return ActionEffect::quickAdd;
    case LocationAction::addChild:
        return ActionEffect::addChild;
    case LocationAction::addSeries:
        return ActionEffect::addSeries;
    case LocationAction::labels:
        return ActionEffect::labelsPage;
    case LocationAction::calibrate:
        return ActionEffect::calibrate;
    case LocationAction::edit:
        return ActionEffect::edit;
    case LocationAction::delete_:
        return ActionEffect::confirmDelete;
    }
    // This is reached only with a value outside the enumerators; the switch returns for each of
    // them.
    return ActionEffect::inventoryPage;
}

LocationAction swipeAction(SwipeDirection direction)
{
    // A startToEnd swipe adds pieces; the other direction opens the editor.
    return direction == SwipeDirection::startToEnd ? LocationAction::addPieces : LocationAction::edit;
}

} // namespace kelvara::ui::locations
