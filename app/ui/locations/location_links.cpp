/*
 * Opens the place editor and the series dialog. Each call uses the link set in the shared
 * LocationLinks when there is one, and otherwise falls back to the built-in dialog. The links live
 * in one function-local static that is made on its first use.
 */
#include "ui/locations/location_links.h"

#include "ui/locations/location_editor_dialog.h"
#include "ui/locations/location_series_dialog.h"
#include "ui/shared/dialog_host.h"

namespace kelvara::ui::locations {

LocationLinks &locationLinks()
{
    static LocationLinks links;
    return links;
}

void openPlaceEditor(QWidget *context, Providers &providers, const std::optional<archive::Location> &parent,
                     const std::optional<archive::Location> &existing)
{
    // Without a link the built-in editor opens, and its future is dropped rather than awaited.
    if (!locationLinks().placeEditor) {
        showLocationEditor(context, providers, parent, existing);
        return;
    }
    showDialog(context, locationLinks().placeEditor(providers, parent, existing));
}

void openSeriesDialog(QWidget *context, Providers &providers, const archive::Location &parent)
{
    if (!locationLinks().seriesDialog) {
        showSeriesDialog(context, providers, parent);
        return;
    }
    showDialog(context, locationLinks().seriesDialog(providers, parent));
}

} // namespace kelvara::ui::locations
