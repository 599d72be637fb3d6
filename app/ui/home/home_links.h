#pragma once

#include <functional>

#include "ui/home/home_layout.h"

class QWidget;

namespace kelvara {
class Providers;
}

// What the home page shows and opens of other screens, one function each. A screen that is
// not built yet has a stand-in here; when it lands, its line in home_links.cpp becomes the real
// page or action, and nothing else of the home page changes.
namespace kelvara::ui {

struct HomeHooks
{
    // Switches the home page to its settings destination (the overview's sync card calls it).
    std::function<void()> openSettings;
};

// The page of a destination, made anew each time the destination is chosen.
QWidget *createDestinationPage(HomeDestination destination, Providers &providers, const HomeHooks &hooks);

// The top bar's where-is button: the where-is search with an empty query, on top.
void openWhereIs(QWidget *context, Providers &providers);
// The top bar's camera button: find a part from a photo, then where it is.
void openPhotoFinder(QWidget *context, Providers &providers);
// The overview's unplaced pieces: the placement suggestions, on top.
void openPlacement(QWidget *context, Providers &providers);
// The wanted-list card: the wanted list page, on top.
void openWantedList(QWidget *context, Providers &providers);
// The add button of the overview and the inventory: the quick-add panel, no place, not for the
// wanted list.
void openQuickAdd(QWidget *context, Providers &providers);

} // namespace kelvara::ui
