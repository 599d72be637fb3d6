#pragma once

#include <QString>

namespace kelvara::l10n {
class AppLocalizations;
}

// The home page's decisions, without widgets: its destinations, which navigation it shows at
// which size, its title and where the add button appears.
namespace kelvara::ui {

// The five destinations, in their order on the rail and the bottom bar.
enum class HomeDestination { overview, inventory, locations, sets, settings };
inline constexpr int kHomeDestinationCount = 5;

// From this window width on the destinations stand in a side rail, below it in a bottom bar.
inline constexpr int kHomeWideFrom = 800;
// One destination of the rail with its label.
inline constexpr int kRailItemHeight = 72;
// The least rail height that shows the labels below the icons.
inline constexpr int kRailLabelsFrom = kHomeDestinationCount * kRailItemHeight + 16;

HomeDestination homeDestinationAt(int index);
int indexOf(HomeDestination destination);

// The Material Symbols name of the destination's icon (outlined, filled when selected).
QString destinationIcon(HomeDestination destination);
QString destinationLabel(const l10n::AppLocalizations &l, HomeDestination destination);

bool isWideHomeLayout(int windowWidth);
bool railShowsLabels(int railHeight);
// The extended "Add pieces" button is on the overview and the inventory only.
bool hasAddButton(HomeDestination destination);
// The product name on wide windows, else the current destination's label.
QString homeTitle(const l10n::AppLocalizations &l, int windowWidth, HomeDestination destination);

} // namespace kelvara::ui
