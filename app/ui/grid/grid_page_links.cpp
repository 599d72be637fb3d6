/*
 * Opens the screens the grid page reaches for a place by handing each request on. Two of them push
 * a PlaceholderPage with a top bar, and the rest call the location screens' functions or the
 * app-wide quick-add.
 */
#include "ui/grid/grid_links.h"

#include "l10n/app_localizations.h"
#include "ui/home/home_links.h"
#include "ui/home/placeholder_page.h"
#include "ui/locations/location_links.h"
#include "ui/locations/location_menu.h"
#include "ui/locations/locations_page.h"
#include "ui/shared/navigator.h"

namespace kelvara::ui::grid {

void openInventoryPage(QWidget *context, Providers &, const archive::Location &place)
{
    // The page's title is the place's name, copied at push time and the same in every language.
    pushPage(context, new PlaceholderPage(QStringLiteral("inventory_2"),
                                          [name = place.name](const l10n::AppLocalizations &) { return name; },
                                          PlaceholderPage::Bar::topBar));
}

void openLabelsPage(QWidget *context, Providers &, const archive::Location &)
{
    pushPage(context, new PlaceholderPage(QStringLiteral("qr_code"),
                                          [](const l10n::AppLocalizations &l) { return l.printLabels(); },
                                          PlaceholderPage::Bar::topBar));
}

void openQuickAdd(QWidget *context, Providers &providers, const QString &)
{
    // Only the context and providers are passed on.
    ui::openQuickAdd(context, providers);
}

void openPlaceEditor(QWidget *context, Providers &providers, const archive::Location &place)
{
    locations::openPlaceEditor(context, providers, std::nullopt, place);
}

void confirmDeletePlace(QWidget *context, Providers &providers, const archive::Location &place)
{
    locations::confirmDeleteLocation(context, providers, place);
}

QWidget *placeMenuHeader(const archive::Location &place)
{
    // The caller takes the returned widget, which is created without a parent.
    return new locations::LocationMenuHeader(place);
}

} // namespace kelvara::ui::grid
