#pragma once

#include <functional>

#include "ui/home/home_layout.h"

class QWidget;

namespace kelvara {
class Providers;
}

// The page the home page shows for each of its destinations. The roads to other screens are in
// ui/routes.h.
namespace kelvara::ui {

struct HomeHooks
{
    // Switches the home page to its settings destination (the overview's sync card calls it).
    std::function<void()> openSettings;
};

// The page of a destination, made anew each time the destination is chosen, in `parent`.
QWidget *createDestinationPage(HomeDestination destination, Providers &providers, const HomeHooks &hooks,
                               QWidget *parent);

} // namespace kelvara::ui
