/*
 * Decides the places page's arrangement from plain numbers, with no widgets. decidePageLayout
 * settles the side panel and body width first. It then picks the header form from the body's inner
 * width, and finally the search line and list rows, calling toolbarFormFor, isNarrowSearchRow and
 * listLayoutFor along the way.
 */
#include "ui/locations/page_layout.h"

#include <algorithm>

#include "ui/shared/screen_size.h"

namespace kelvara::ui::locations {

ListLayout listLayoutFor(double listWidth)
{
    ListLayout layout;
    layout.table = listWidth >= 960;
    // Example: a width of 700 gives 3 thumbnails, cards rather than a table, and the indent of 28.
    // A width of 500 gives no thumbnails, narrow rows and an indent of 20.
    layout.thumbnails = listWidth >= 960 ? 4 : listWidth >= 520 ? 3 : 0;
    layout.narrow = listWidth < 600;
    layout.indent = layout.narrow ? 20 : 28;
    return layout;
}

ToolbarForm toolbarFormFor(double toolbarWidth, double windowHeight)
{
    return toolbarWidth >= fullFormFrom && windowHeight >= compactHeaderBelowHeight ? ToolbarForm::full
                                                                                    : ToolbarForm::compact;
}

bool isNarrowSearchRow(double searchRowWidth)
{
    return searchRowWidth < fullFormFrom;
}

double sidePanelWidthFor(double pageWidth)
{
    // Example: 1200 × 0.42 = 504, which lies within the bounds; at 1000 it is exactly 420, and
    // from about 1524 on it stays at 640.
    return std::clamp(0.42 * pageWidth, 420.0, 640.0);
}

PageLayout decidePageLayout(const PageLayoutInput &input)
{
    PageLayout layout;
    const bool listView = !input.mapView;
    const double windowHeight = input.window.height();
    layout.sidePanel = listView && input.pageWidth >= sidePanelFrom;
    // A side panel with nothing selected takes no width, so the body is capped as when there is no
    // panel.
    if (layout.sidePanel && input.hasSelection) {
        layout.panelWidth = sidePanelWidthFor(input.pageWidth);
        // The divider of 1 between the body and the panel.
        layout.bodyWidth = std::max(0.0, input.pageWidth - *layout.panelWidth - 1);
    } else {
        layout.bodyMaxWidth = bodyMaxWidth;
        layout.bodyWidth = std::clamp(input.pageWidth, 0.0, bodyMaxWidth);
    }

    // The compact header needs the list view, a page at least fullFormFrom wide and a low window;
    // with it the toolbar stays unset.
    layout.compactHeader = listView && input.pageWidth >= fullFormFrom && windowHeight < compactHeaderBelowHeight;
    const double innerWidth = std::max(0.0, layout.bodyWidth - 2 * pageMargin);
    if (!layout.compactHeader)
        layout.toolbar = toolbarFormFor(innerWidth, windowHeight);

    if (listView) {
        layout.searchLine = true;
        // With a compact header the search line shares its row with the view switch, its gap and
        // the compact actions. An inner width of 700 then leaves 700 − 96 − 12 − 124 = 468, which
        // is narrow.
        const double searchRow = layout.compactHeader
            ? innerWidth - viewSwitchWidth - viewSwitchGap - compactActionsWidth
            : innerWidth;
        layout.narrowSearchRow = isNarrowSearchRow(searchRow);
        layout.filtersButton = isCompactSize(input.window);
        layout.chips = !layout.filtersButton || input.filtersOpen;
        // The list gets the full body width, without subtracting the page margins.
        layout.list = listLayoutFor(layout.bodyWidth);
    }
    return layout;
}

} // namespace kelvara::ui::locations
