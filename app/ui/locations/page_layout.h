#pragma once

#include <optional>

#include <QSize>

// How the places page arranges itself at a page width and window size, decided without widgets:
// the side panel with the selected place's contents, the width left to the body, the toolbar's
// form, the search line and the form of the list's rows. The page lays itself out from this.
namespace kelvara::ui::locations {

// The side panel shows from this page width on, in the list view only.
inline constexpr double sidePanelFrom = 1000;
// The body is at most this wide while no place is shown in the side panel.
inline constexpr double bodyMaxWidth = 1100;
// Margin of the toolbar, the search line and the chips left and right.
inline constexpr double pageMargin = 16;
// Narrower toolbars and search rows take their compact form.
inline constexpr double fullFormFrom = 560;
// Below this window height the list view folds the toolbar into the search line.
inline constexpr double compactHeaderBelowHeight = 500;
// Fixed widths of the controls the search line holds with a compact header.
inline constexpr double viewSwitchWidth = 96;
inline constexpr double compactActionsWidth = 40 + 40 + 4 + 40;
inline constexpr double viewSwitchGap = 12;

// The list's rows by the width the list gets.
struct ListLayout
{
    // Fixed columns under a sortable header, from 960 on; else cards.
    bool table = false;
    // Largest lots shown per row: 4 in the table, 3 from 520 on, else none.
    int thumbnails = 0;
    // Below 600: swipe actions and a tree step of 20 instead of 28.
    bool narrow = false;
    int indent = 28;

    bool operator==(const ListLayout &) const = default;
};
ListLayout listLayoutFor(double listWidth);

enum class ToolbarForm {
    // The hint, the view switch, the labels button and the new-place button.
    full,
    // The view switch and the compact actions (hint button, labels, new place).
    compact,
};
// The toolbar by the width it gets and the window's height.
ToolbarForm toolbarFormFor(double toolbarWidth, double windowHeight);

// The search row keeps expand and collapse as buttons from 560 on; narrower, they are entries
// of the sort menu.
bool isNarrowSearchRow(double searchRowWidth);

// clamp(0.42 × page width, 420, 640).
double sidePanelWidthFor(double pageWidth);

struct PageLayoutInput
{
    double pageWidth = 0;
    QSize window;
    bool mapView = false;
    // A place is chosen for the side panel and still exists.
    bool hasSelection = false;
    // On compact screens the chips show only while the filters button has them open.
    bool filtersOpen = false;
};

struct PageLayout
{
    // The list view at a page width of 1000 or more: open and contents select instead of
    // opening a page.
    bool sidePanel = false;
    // The width of the panel showing the selected place; none while no place is shown.
    std::optional<double> panelWidth;
    // The body's limit (none while a place is shown) and the width it gets.
    std::optional<double> bodyMaxWidth;
    double bodyWidth = 0;
    // A low window in the list view: no toolbar; the view switch and the compact actions join
    // the search line.
    bool compactHeader = false;
    // None when the toolbar is not shown.
    std::optional<ToolbarForm> toolbar;
    // The list view shows the search line and the chips; the map view neither.
    bool searchLine = false;
    bool narrowSearchRow = false;
    // The filters button (compact screens) and whether the chips show.
    bool filtersButton = false;
    bool chips = false;
    // The rows of the list view.
    ListLayout list;

    bool operator==(const PageLayout &) const = default;
};

PageLayout decidePageLayout(const PageLayoutInput &input);

} // namespace kelvara::ui::locations
