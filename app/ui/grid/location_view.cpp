/*
 * Opens the view for a place. If gridPlaceOf finds a grid cell, the grid page opens at that cell;
 * otherwise the place's inventory page opens.
 */
#include "ui/grid/location_view.h"

#include "ui/grid/grid_links.h"
#include "ui/grid/grid_page.h"
#include "ui/grid/grid_place.h"
#include "ui/shared/navigator.h"

namespace kelvara::ui::grid {

void openLocationView(QWidget *context, Providers &providers, const archive::LocationTree &tree,
                      const QString &placeId)
{
    if (const std::optional<GridPlace> cell = gridPlaceOf(tree, placeId)) {
        pushPage(context, new GridPage(providers, cell->gridId, cell->cellId));
        return;
    }
    archive::Location place;
    // A place missing from the tree still opens, as a Location that carries only its id.
    if (const archive::Location *known = tree[placeId])
        place = *known;
    else
        place.id = placeId;
    openInventoryPage(context, providers, place);
}

} // namespace kelvara::ui::grid
