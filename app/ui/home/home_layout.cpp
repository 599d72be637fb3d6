/*
 * Widget-free helpers for the home page: they map destinations to indexes, icons and labels, and
 * decide layout from sizes.
 */
#include "ui/home/home_layout.h"

#include <QtGlobal>

#include "l10n/app_localizations.h"

namespace kelvara::ui {

HomeDestination homeDestinationAt(int index)
{
    // Out-of-range indexes are clamped: -2 gives overview and 7 gives settings.
    return static_cast<HomeDestination>(qBound(0, index, kHomeDestinationCount - 1));
}

int indexOf(HomeDestination destination)
{
    // This relies on the enum's declared order; for 0 to 4 it is the inverse of homeDestinationAt.
    return static_cast<int>(destination);
}

QString destinationIcon(HomeDestination destination)
{
    switch (destination) {
    case HomeDestination::overview:
        return QStringLiteral("dashboard");
    case HomeDestination::inventory:
        return QStringLiteral("list_alt");
    case HomeDestination::locations:
        return QStringLiteral("warehouse");
    case HomeDestination::sets:
        return QStringLiteral("widgets");
    case HomeDestination::settings:
        return QStringLiteral("settings");
    }
    return {};
}

QString destinationLabel(const l10n::AppLocalizations &l, HomeDestination destination)
{
    switch (destination) {
    case HomeDestination::overview:
        return l.navOverview();
    case HomeDestination::inventory:
        // The catalogue's "Inventory", the same word in every language.
        return l.importToInventory();
    case HomeDestination::locations:
        return l.navLocations();
    case HomeDestination::sets:
        return l.navSets();
    case HomeDestination::settings:
        return l.settings();
    }
    return {};
}

bool isWideHomeLayout(int windowWidth)
{
    // A width of 800 or more is wide; 799 is not.
    return windowWidth >= kHomeWideFrom;
}

bool railShowsLabels(int railHeight)
{
    // Five items of 72 plus 16 means the labels need a rail at least 376 high.
    return railHeight >= kRailLabelsFrom;
}

bool hasAddButton(HomeDestination destination)
{
    return destination == HomeDestination::overview || destination == HomeDestination::inventory;
}

QString homeTitle(const l10n::AppLocalizations &l, int windowWidth, HomeDestination destination)
{
    // Wide windows show the fixed application name, whatever the destination.
    return isWideHomeLayout(windowWidth) ? QStringLiteral("Kelvara") : destinationLabel(l, destination);
}

} // namespace kelvara::ui
