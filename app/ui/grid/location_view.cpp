#include "ui/grid/location_view.h"

#include "ui/grid/grid_links.h"
#include "ui/grid/grid_page.h"
#include "ui/grid/grid_place.h"

namespace kelvara::ui::grid {

void openLocationView(const QWidget *context, Providers &providers, const archive::LocationTree &tree,
                      const QString &placeId)
{
    if (const std::optional<GridPlace> cell = gridPlaceOf(tree, placeId))
        pushPage(context, new GridPage(providers, cell->gridId, cell->cellId));
    else
        openInventoryPage(context, providers, placeId);
}

} // namespace kelvara::ui::grid
