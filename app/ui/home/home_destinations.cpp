/*
 * Makes a new page in parent for each home destination; only the overview also receives the
 * settings hook.
 */
#include "ui/home/home_destinations.h"

#include "ui/inventory/inventory_page.h"
#include "ui/locations/locations_page.h"
#include "ui/overview/overview_page.h"
#include "ui/sets/sets_page.h"
#include "ui/settings/settings_page.h"

namespace kelvara::ui {

QWidget *createDestinationPage(HomeDestination destination, Providers &providers, const HomeHooks &hooks,
                               QWidget *parent)
{
    switch (destination) {
    case HomeDestination::overview:
        return new OverviewPage(providers, hooks.openSettings, parent);
    case HomeDestination::inventory:
        return new inventory::InventoryPage(providers, std::nullopt, {}, parent);
    case HomeDestination::locations:
        return new locations::LocationsPage(providers, parent);
    case HomeDestination::sets:
        return new sets::SetsPage(providers, parent);
    case HomeDestination::settings:
        return new SettingsPage(providers, parent);
    }
    // Reached only for a value outside the five listed, in which case the caller gets null.
    return nullptr;
}

} // namespace kelvara::ui
