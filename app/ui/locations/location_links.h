#pragma once

#include <functional>
#include <optional>

#include "data/archive/archive_records.h"

namespace kelvara {
class Providers;
}
namespace kelvara::ui {
class Dialog;
}
class QWidget;

// The place dialogs, which the places page and the grid page open, and where moving places hooks
// into the places page's list. The program sets each link once, as its screen exists; until then
// a dialog left unset opens a stand-in. The inventory and labels pages and the quick-add panel
// are reached through the grid page's links (ui/grid/grid_links.h), which both pages share.
namespace kelvara::ui::locations {

class LocationsPage;
class TreeRow;

struct LocationLinks
{
    // The place editor: a new place inside `parent` (none: at the top level), or the place
    // `existing`. The page shows the dialog; it writes itself and closes when done.
    std::function<Dialog *(Providers &, const std::optional<archive::Location> &parent,
                           const std::optional<archive::Location> &existing)>
        placeEditor;
    // The dialog that adds a numbered series of places inside `parent`.
    std::function<Dialog *(Providers &, const archive::Location &parent)> seriesDialog;
    // Called once for each place row the page's list makes (not for series rows). The list hands
    // a row on to other places as it scrolls: read the place from the row when it is needed
    // (TreeRow::place). Moving places by dragging hooks into the rows here.
    std::function<void(LocationsPage &page, TreeRow &row)> placeRowMade;
};

// The links in use; UI thread only.
LocationLinks &locationLinks();

// Shows the place editor (a new place inside `parent`, at the top level without one, or the place
// `existing`) as a dialog over `context`; not awaited.
void openPlaceEditor(QWidget *context, Providers &providers, const std::optional<archive::Location> &parent,
                     const std::optional<archive::Location> &existing);
// Shows the dialog that adds a series of places inside `parent`; not awaited.
void openSeriesDialog(QWidget *context, Providers &providers, const archive::Location &parent);

} // namespace kelvara::ui::locations
