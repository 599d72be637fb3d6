// The storage screens in the states a user meets past their first look: the places page's map,
// its compact header in a low window, its sort and place menus, the delete question and a place
// dragged onto another; a grid in design mode with a selection to merge and one that is refused,
// the merge question and a cell's sheet; the "Out of space" question; the placement page's choice
// for a lot; what the overview, the places page and a grid could not read while another program
// held the archive, with Retry.
#include <functional>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "providers.h"
#include "screen_pages.h"
#include "ui/grid/grid_area.h"
#include "ui/grid/grid_page.h"
#include "ui/grid/grid_view.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/locations/location_list.h"
#include "ui/locations/location_tiles.h"
#include "ui/locations/locations_page.h"
#include "ui/locations/tree_row.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/overview/overview_page.h"
#include "ui/placement/placement_page.h"
#include "ui/placement/placement_tile.h"
#include "ui/routes.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"
#include "ui/shared/read_failure_card.h"
#include "ui/shared/segmented_switch.h"

namespace kelvara::tools {

namespace {

using ui::grid::GridArea;
using ui::grid::GridPage;
using ui::locations::LocationsPage;

LocationsPage &placesPage(ScreenContext &c)
{
    c.app.homePage()->setDestination(ui::HomeDestination::locations);
    auto *page = qobject_cast<LocationsPage *>(c.app.homePage()->currentPage());
    if (!page)
        qFatal("the places destination shows no places page");
    waitUntil([page] { return !page->isLoading() && page->list()->isVisible(); }, "the places list");
    return *page;
}

// The row of the place of that name in the places list; fails when the list shows none.
ui::locations::TreeRow &placeRow(LocationsPage &page, const QString &name)
{
    const QList<ui::locations::ListRow> &rows = page.list()->content().rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].row.location.name == name) {
            if (ui::locations::TreeRow *row = page.list()->rowWidget(i))
                return *row;
        }
    }
    qFatal("the places list shows no row of %s", qPrintable(name));
}

// The grid of the parts cabinet: 8 x 6 cells, a drawer over A1-B2, one cell free.
GridPage &partsCabinet(ScreenContext &c, bool design)
{
    ui::routes::openGrid(c.home(), c.providers, c.placeId(QStringLiteral("Parts cabinet")));
    auto *page = qobject_cast<GridPage *>(ui::Navigator::of(c.home()).top());
    if (!page)
        qFatal("the parts cabinet's grid did not open");
    waitUntil([page] { return !page->isLoading() && page->gridView()->isVisible(); }, "the parts cabinet's grid");
    if (design) {
        ui::SegmentedSwitch *modes = page->modeSwitch();
        QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentCenter(1));
        waitUntil([page] { return page->gridView()->area()->mode() == ui::grid::GridMode::design; }, "design mode");
    }
    return *page;
}

// Drags over the cells from (row, col) to (row, col) and holds the pointer there.
void selectCells(GridArea *area, QPoint from, QPoint to)
{
    const QPoint start = area->cellCenter(from.x(), from.y());
    const QPoint end = area->cellCenter(to.x(), to.y());
    QTest::mousePress(area, Qt::LeftButton, {}, start);
    QTest::mouseMove(area, start + QPoint(12, 12));
    QTest::mouseMove(area, end);
}

// Another program holds the archive, keeping reads out, while `tables` are read again: the page's
// card says what it could not read, beside what it had read before. The lots are followed row by
// row and read nothing again when no row of theirs changed: the totals read from them, or the fill
// factor that the fill needs, are what meet the archive held.
void readsKeptOut(ScreenContext &c, ui::ReadFailureCard *card, const QStringList &tables)
{
    holdArchive(c, test::DatabaseHeldElsewhere::Keeps::readsOut, tables);
    // Each read of those tables waits out its busy time in turn before it fails.
    waitUntil([card] { return card->isVisible(); }, "the card of what could not be read", 60000);
}

const ScreenPageGroup storageStatesPages({
    {QStringLiteral("locations-map"),
     [](ScreenContext &c) {
         ui::SegmentedSwitch *views = placesPage(c).viewSwitch();
         QTest::mouseClick(views, Qt::LeftButton, {}, views->segmentCenter(1));
     }},
    {QStringLiteral("locations-compact"), [](ScreenContext &c) { placesPage(c); }, QSize(900, 450)},
    {QStringLiteral("locations-sort-menu"),
     [](ScreenContext &c) {
         LocationsPage &page = placesPage(c);
         QTest::mouseClick(page.sortButton(), Qt::LeftButton);
         waitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, "the sort menu");
     }},
    {QStringLiteral("locations-place-menu"),
     [](ScreenContext &c) {
         LocationsPage &page = placesPage(c);
         const QPoint at = page.mapToGlobal(QPoint(page.width() / 2, page.height() / 3));
         page.showMenuAt(c.place(QStringLiteral("Shelving unit")), at);
         waitUntil([&c] { return QApplication::activePopupWidget() || ui::DialogHost::of(c.home()).top(); },
                   "the place menu");
     }},
    {QStringLiteral("locations-delete"),
     [](ScreenContext &c) {
         placesPage(c).runAction(ui::locations::LocationAction::delete_, c.place(QStringLiteral("Top shelf")));
         waitUntil([&c] { return ui::DialogHost::of(c.home()).top() != nullptr; }, "the delete question");
     }},
    // Held until the drag starts, then over another row, the pointer still down.
    {QStringLiteral("locations-drag"),
     [](ScreenContext &c) {
         LocationsPage &page = placesPage(c);
         // The filter chips take their height a moment after the list shows, moving the rows;
         // the long press picks the row under where it went down once it has lasted.
         QTest::qWait(300);
         QWidget *dragged = placeRow(page, QStringLiteral("Drawer tower")).content();
         const QPoint grabbed(dragged->width() / 3, dragged->height() / 2);
         QTest::mousePress(dragged, Qt::LeftButton, {}, grabbed);
         waitUntil([&page] { return page.draggingId().has_value(); }, "the drag");
         QWidget *target = placeRow(page, QStringLiteral("Parts cabinet")).content();
         QTest::mouseMove(target, grabbed + QPoint(24, 0));
     }},
    {QStringLiteral("grid-design-merge"),
     [](ScreenContext &c) { selectCells(partsCabinet(c, true).gridView()->area(), {2, 0}, {2, 2}); }},
    // Over half of the drawer that covers four cells.
    {QStringLiteral("grid-design-refused"),
     [](ScreenContext &c) { selectCells(partsCabinet(c, true).gridView()->area(), {1, 1}, {2, 2}); }},
    {QStringLiteral("grid-merge-dialog"),
     [](ScreenContext &c) {
         GridArea *area = partsCabinet(c, true).gridView()->area();
         selectCells(area, {2, 0}, {2, 2});
         QTest::mouseRelease(area, Qt::LeftButton, {}, area->cellCenter(2, 2));
         waitUntil([&c] { return ui::DialogHost::of(c.home()).top() != nullptr; }, "the merge question");
     }},
    // The drawer over four cells: its sheet has the most entries.
    {QStringLiteral("grid-cell-sheet"),
     [](ScreenContext &c) {
         GridArea *area = partsCabinet(c, true).gridView()->area();
         QTest::mouseClick(area, Qt::LeftButton, {}, area->cellCenter(0, 0));
         waitUntil([&c] { return ui::DialogHost::of(c.home()).top() != nullptr; }, "the cell's sheet");
     }},
    // 400 bricks 2 x 4 for a drawer of the parts cabinet.
    {QStringLiteral("out-of-space"),
     [](ScreenContext &c) {
         waitUntil([&c] { return c.providers.occupancyProvider().isReady(); }, "the fill estimate");
         const archive::OccupancyModel &model = *c.providers.occupancyProvider().value();
         const QList<archive::OverfillReport> reports =
             model.overfilledBy({{400, c.placeId(QStringLiteral("C3")), QStringLiteral("3001")}});
         if (reports.isEmpty())
             qFatal("400 bricks fit into the drawer C3");
         ui::occupancy::confirmOverfill(c.home(), model, reports);
         waitUntil([&c] { return ui::DialogHost::of(c.home()).top() != nullptr; }, "the question");
     }},
    // Two plates more for a drawer of the parts cabinet long past its fill, and for the cabinet
    // around it: where the percentage shown stays, the line names the pieces instead.
    {QStringLiteral("out-of-space-same-fill"),
     [](ScreenContext &c) {
         waitUntil([&c] { return c.providers.occupancyProvider().isReady(); }, "the fill estimate");
         const archive::OccupancyModel &model = *c.providers.occupancyProvider().value();
         const archive::Location drawer = *model.tree()[c.placeId(QStringLiteral("C3"))];
         const archive::Location cabinet = *model.tree()[*drawer.parentId];
         const archive::Occupancy before{1000, 0.6, 22818, 228, 0};
         const QList<archive::OverfillReport> reports{
             {{1000, 0.6, 22819, 230, 0}, before, drawer},
             {{60000, 0.6, 60000 * 0.6 * 1.2 + 1, 1502, 0}, archive::Occupancy{60000, 0.6, 60000 * 0.6 * 1.18, 1500, 0},
              cabinet},
         };
         ui::occupancy::confirmOverfill(c.home(), model, reports);
         waitUntil([&c] { return ui::DialogHost::of(c.home()).top() != nullptr; }, "the question");
     }},
    {QStringLiteral("overview-read-failure"),
     [](ScreenContext &c) {
         auto *page = qobject_cast<ui::OverviewPage *>(c.app.homePage()->currentPage());
         if (!page)
             qFatal("the overview did not show");
         waitUntil([page] { return page->totals()->isVisible(); }, "the overview's totals");
         readsKeptOut(c, page->failureCard(), {QStringLiteral("lots")});
     }},
    {QStringLiteral("locations-read-failure"),
     [](ScreenContext &c) {
         LocationsPage &page = placesPage(c);
         readsKeptOut(c, page.failureCard(), {QStringLiteral("lots")});
     }},
    {QStringLiteral("grid-read-failure"),
     [](ScreenContext &c) { readsKeptOut(c, partsCabinet(c, false).failureCard(), {QStringLiteral("meta")}); }},
    {QStringLiteral("placement-choice"),
     [](ScreenContext &c) {
         ui::routes::openPlacement(c.home(), c.providers);
         auto *page = qobject_cast<ui::placement::PlacementPage *>(ui::Navigator::of(c.home()).top());
         if (!page)
             qFatal("the placement page did not open");
         waitUntil([page] { return !page->isLoading() && !page->tiles().isEmpty(); }, "the placement cards");
         ui::placement::PlacementTile *tile = page->tiles().constFirst();
         QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 2));
         waitUntil([&c] { return ui::DialogHost::of(c.home()).top() != nullptr; }, "the choice for a lot");
     }},
});

} // namespace

} // namespace kelvara::tools
