#pragma once

#include <optional>

#include <QList>
#include <QMetaType>
#include <QString>

#include "data/archive/archive_records.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the user can do to one place of the places page, decided without widgets: the actions,
// the entries of the place menus and what each action does where.
namespace kelvara::ui::locations {

enum class LocationAction { open, contents, grid, addPieces, addChild, addSeries, labels, calibrate, edit, delete_ };

// A menu entry's symbol, label and danger style.
struct ActionEntry
{
    QString icon;
    QString label;
    bool danger = false;
};
// `open` has no entry (a tap opens); every other action has one.
ActionEntry actionEntry(const l10n::AppLocalizations &l, LocationAction action);

// The entries of the place menus, top to bottom; none stands for a divider. A bag holds no
// places and has no grid; the calibration only where it is possible.
QList<std::optional<LocationAction>> menuItemsFor(const archive::Location &place, bool canCalibrate);

// What an action does.
enum class ActionEffect {
    select,        // the side panel shows the place
    gridPage,      // the container's grid page (its set-up when it has no grid)
    inventoryPage, // the place's own inventory page
    quickAdd,      // the quick-add panel for the place
    addChild,      // open the place, then the editor for a new place inside it
    addSeries,     // open the place, then the series dialog
    labelsPage,    // the labels of the place
    calibrate,     // "it's full": the fill factor from this place
    edit,          // the editor of the place
    confirmDelete, // the questions before deleting it
};
// While the page shows its side panel, opening a place and showing its contents select it
// instead; a place with a grid opens on its grid page.
ActionEffect effectOf(LocationAction action, const archive::Location &place, bool sidePanel);

// The swipe gestures of a row on narrow windows.
enum class SwipeDirection { startToEnd, endToStart };
LocationAction swipeAction(SwipeDirection direction);

} // namespace kelvara::ui::locations

Q_DECLARE_METATYPE(kelvara::ui::locations::ActionEffect)
