/*
 * Tests the locations page on a real archive in a temporary folder, driving it with real mouse and
 * key events and checking what it shows and which open requests it emits. PageArchive builds the
 * services and providers over that folder and offers shortcuts for adding places and stock.
 * PageWindow puts one LocationsPage alone in a test window and reads rows, tiles and the top
 * dialog back out of it. The free helpers find the open popup menu, read or pick its entries, and
 * replay pointer swipes. Each test starts from init's fresh archive, whose tree holds five places.
 */
#include <functional>
#include <memory>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QPointer>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_settings.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/grid/grid_page.h"
#include "ui/inventory/inventory_page.h"
#include "ui/location_scene/location_scene.h"
#include "ui/locations/location_editor_dialog.h"
#include "ui/locations/location_list.h"
#include "ui/locations/location_menu.h"
#include "ui/locations/location_series_dialog.h"
#include "ui/locations/location_tiles.h"
#include "ui/locations/locations_page.h"
#include "ui/locations/open_locations.h"
#include "ui/locations/side_panel.h"
#include "ui/locations/tile_parts.h"
#include "ui/locations/tree_row.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/filters_toggle.h"
#include "ui/shared/image_loader.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/page_states.h"
#include "ui/shared/read_failure_card.h"
#include "ui/shared/segmented_switch.h"
#include "ui/view_test_support.h"

using namespace std::chrono_literals;
using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;
using namespace kelvara::ui::locations;

namespace {

// A real archive and its providers in a temporary folder.
struct PageArchive
{
    // Declared first because members are built in declaration order, and services needs the
    // folder's path.
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = AppServices::initialize(dir.path());
    // Declared after services so that, with members destroyed in reverse order, the providers go
    // before the services they were built on.
    std::unique_ptr<Providers> providers = std::make_unique<Providers>(*services);

    ArchiveRepository &repo() { return *services->archive().repository(); }

    // Builds a LocationInput and waits for the repository to add it, returning what addLocation
    // yields, which the tests use as the place's id; an omitted code stays an empty QString and an
    // omitted parent makes a top-level place.
    QString add(const QString &name, LocationKind kind, const std::optional<QString> &parent = std::nullopt,
                const QString &code = QString())
    {
        LocationInput input;
        input.name = name;
        input.code = code;
        input.kind = kind;
        input.parentId = parent;
        return test::await(repo().addLocation(input));
    }
    // Puts `pieces` of `part` into the place and waits until the repository has stored them; tests
    // count pieces and lots from these calls, so one call makes one lot.
    void store(const QString &placeId, qint64 pieces, const QString &part = QStringLiteral("3001"))
    {
        test::await(repo().addStock(part, 4, pieces, QStringLiteral("N"), placeId));
    }
    // The places of each lot as the live query gives them now.
    QList<std::optional<QString>> lotPlaces()
    {
        QList<std::optional<QString>> places;
        // valueOr({}) gives an empty list while the provider has no value yet, so this can return
        // nothing before the first read.
        for (const Lot &lot : providers->lotsProvider().valueOr({}))
            places << lot.locationId;
        return places;
    }
    // Like lotPlaces, 0 while the provider has no value; the delete tests expect 5 with init's
    // tree.
    qsizetype placeCount() { return providers->locationsProvider().valueOr({}).size(); }
};

// The page alone in a window of `size`.
struct PageWindow
{
    test::TestWindow window;
    LocationsPage *page;

    PageWindow(Providers &providers, QSize size)
        : window(size)
    {
        // Zero margins so the page takes the window's whole client area and the widths the tests
        // compare depend on the window size alone.
        auto *layout = new QVBoxLayout(&window.window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new LocationsPage(providers);
        layout->addWidget(page);
    }

    // Reads names from the list's content model rather than from row widgets, so rows count
    // whether or not a widget has been made for them.
    QStringList rowNames() const
    {
        QStringList names;
        for (const ListRow &row : page->list()->content().rows)
            names << row.row.location.name;
        return names;
    }
    // -1 while the name is not in the list, which is what the QTRY waits on "indexOf(...) >= 0"
    // poll for.
    qsizetype indexOf(const QString &name) const { return rowNames().indexOf(name); }
    // Scrolls the row into view before asking for its widget, so rows lower in the list can be
    // reached.
    TreeRow *row(const QString &name) const
    {
        page->list()->scrollToRow(indexOf(name));
        return page->list()->rowWidget(indexOf(name));
    }
    PlaceTile *tile(const QString &name) const
    {
        TreeRow *r = row(name);
        // Null when there is no row widget or its content is not a PlaceTile.
        return r ? qobject_cast<PlaceTile *>(r->content()) : nullptr;
    }
    // The top dialog of the window's DialogHost, or null when there is none or it is not an
    // AlertDialog, since qobject_cast of a null or other type yields null.
    AlertDialog *dialog() const { return qobject_cast<AlertDialog *>(DialogHost::of(&window.window).top()); }
};

// QApplication::activePopupWidget is null when no popup is open, so this returns null then and
// when the popup is not a QMenu.
QMenu *openPopup()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Flattens a menu for comparison: separators become "—", a LocationMenuHeader action becomes its
// place's name in brackets (e.g. "[Shelf]"), and every other action gives its text.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("—");
        else if (auto *widget = qobject_cast<QWidgetAction *>(action);
                 widget && qobject_cast<LocationMenuHeader *>(widget->defaultWidget()))
            texts << QStringLiteral("[%1]").arg(static_cast<LocationMenuHeader *>(widget->defaultWidget())->place().name);
        else
            texts << action->text();
    }
    return texts;
}

// Moves the pointer to the first entry whose text matches, then clicks its centre, as a user
// would; with no match the test fails here.
void choose(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            const QPoint centre = menu->actionGeometry(action).center();
            QTest::mouseMove(menu, centre);
            QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no entry %1").arg(text)));
}

// A drag of `dx` across a row's content by fixed screen positions, as a real pointer gives them
// while the content slides under it; `beforeRelease` looks at the row at the end of the drag.
void swipe(QWidget *content, QPoint start, int dx, const std::function<void()> &beforeRelease = {})
{
    // Positions are fixed in screen space and mapped back into the content each step, because the
    // content moves under the pointer as the row slides.
    const QPoint origin = content->mapToGlobal(start);
    const int direction = dx < 0 ? -1 : 1;
    QTest::mousePress(content, Qt::LeftButton, {}, start);
    // Steps of 20 px: for dx = 300 that is 15 moves at 20, 40, … 300 px, and for dx = -300 the
    // same steps to the left; a |dx| under 20 makes no move at all.
    for (int step = 20; step <= std::abs(dx); step += 20)
        QTest::mouseMove(content, content->mapFromGlobal(origin + QPoint(direction * step, 0)));
    if (beforeRelease)
        beforeRelease();
    // The release lands at exactly dx even when |dx| is not a multiple of 20.
    QTest::mouseRelease(content, Qt::LeftButton, {}, content->mapFromGlobal(origin + QPoint(dx, 0)));
}

// A point on a row's body away from its buttons.
QPoint bodyPoint(QWidget *tile)
{
    // A third of the way across and half way down, left of the menu button.
    return QPoint(tile->width() / 3, tile->height() / 2);
}

} // namespace

// The places page on a real archive, driven with real input events.
class TestPlacesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sets the theme and a shared image loader for the whole run.
    void initTestCase();
    void cleanupTestCase();
    // Gives each test a fresh archive and run settings.
    void init();

    void emptyArchiveOffersANewPlace();
    void tapOpensOrSelects_data();
    void tapOpensOrSelects();
    void sidePanelFollowsWidthAndPlace();
    void secondaryClickReleaseOpensTheMenu();
    void menuButtonAndSeriesCells();
    void deleteAsksTwiceWhenPiecesAreInsideAndUndoRestores();
    void deleteWaitsForTheTotals();
    void narrowWindowSwipesAndFoldsExpandIntoTheSortMenu();
    void lowWindowFoldsTheToolbarIntoTheSearchLine();
    void searchAndChipsNarrowTheList();
    void sortingFromTheMenuAndTheHeader();
    void headerLinesUpWithTheColumns();
    void kindColumnFitsItsLongestLabel();
    void mapViewKeepsSearchAndChips();
    void howItWorksStaysSixSeconds();
    void failedWriteShowsItsError();
    void fillKeptOutComesBack_data();
    void fillKeptOutComesBack();
    void treeKeptOutSaysSoWithRetry();
    void actionsOpenTheirScreens();

private:
    // Shared with ImageLoader::setShared as a raw pointer for the run; cleanupTestCase unshares it
    // before destroying it.
    std::unique_ptr<ImageLoader> m_images;
    // Replaced in each init, which destroys the previous archive and its temporary folder.
    std::unique_ptr<PageArchive> m_archive;
    // Ids of init's places, used to check selections, open requests and lot places.
    QString m_room, m_cabinet, m_drawer, m_shelf, m_attic;
    QList<QString> m_drawers;
};

void TestPlacesPage::initTestCase()
{
    // The page's look and its widget sizes depend on the theme, so it is set before any page is
    // made.
    test::applyTheme();
    // Part pictures would be asked of the catalogue's server: one that is not there.
    catalog::CatalogServer server;
    server.scheme = QStringLiteral("http");
    server.host = QStringLiteral("127.0.0.1");
    server.port = 9;
    catalog::setCatalogServer(server);
    // Built with default options and made the shared loader, so the pages' pictures go through it.
    m_images = std::make_unique<ImageLoader>(ImageLoaderOptions{});
    ImageLoader::setShared(m_images.get());
}

void TestPlacesPage::cleanupTestCase()
{
    // Unshared before it is destroyed, so the shared pointer never points at a freed loader.
    ImageLoader::setShared(nullptr);
    m_images.reset();
}

void TestPlacesPage::init()
{
    // Clears settings kept for the run, such as the sort order that sortingFromTheMenuAndTheHeader
    // shows outliving a page, so no test inherits another's choices.
    LocationsPage::resetRunSettings();
    m_archive = std::make_unique<PageArchive>();
    // Room › Cabinet (a grid) › Drawer A (12 pieces), Shelf; Attic.
    m_room = m_archive->add(QStringLiteral("Room"), LocationKind::warehouse);
    m_cabinet = m_archive->add(QStringLiteral("Cabinet"), LocationKind::cabinet, m_room, QStringLiteral("C-1"));
    // A 2 × 2 grid makes the cabinet a grid container, which tapOpensOrSelects expects to open on
    // its grid page at 999 px.
    test::await(m_archive->repo().setGrid(m_cabinet, 2, 2));
    m_drawer = m_archive->add(QStringLiteral("Drawer A"), LocationKind::drawer, m_cabinet);
    // These 12 pieces in one lot are what "holds 12 pieces · 1 lot" reports when Room is deleted.
    m_archive->store(m_drawer, 12);
    m_shelf = m_archive->add(QStringLiteral("Shelf"), LocationKind::shelf, m_room);
    // Five places in all, the count the delete tests check after a cancelled delete.
    m_attic = m_archive->add(QStringLiteral("Attic"), LocationKind::warehouse);
}

void TestPlacesPage::emptyArchiveOffersANewPlace()
{
    // Its own empty archive rather than init's, which already holds places.
    PageArchive empty;
    PageWindow w(*empty.providers, {1280, 800});
    // Still loading before the window is shown, so the empty state can only come from a finished
    // read.
    QVERIFY(w.page->isLoading());
    QVERIFY(w.window.show());
    QTRY_VERIFY(!w.page->isLoading());
    QVERIFY(w.page->emptyArchive()->isVisible());
    QCOMPARE(w.page->emptyArchive()->titleLabel()->text(), QStringLiteral("No locations"));
    QVERIFY(!w.page->list()->isVisible());
    QSignalSpy opened(w.page, &LocationsPage::openRequested);
    auto *button = qobject_cast<QPushButton *>(w.page->emptyArchive()->action());
    QCOMPARE(button->text(), QStringLiteral("New location"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    // addChild with a Location whose id is empty: a new place with no parent.
    QCOMPARE(opened[0][0].value<ActionEffect>(), ActionEffect::addChild);
    QVERIFY(opened[0][1].value<Location>().id.isEmpty());
}

void TestPlacesPage::tapOpensOrSelects_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selects");
    QTest::addColumn<ActionEffect>("opened");
    // At 1280 a tap selects into the side panel; at 999 it opens a page, a grid container its grid
    // page.
    QTest::newRow("1280: selects a place") << 1280 << "Shelf" << true << ActionEffect::select;
    QTest::newRow("1280: selects a grid container too") << 1280 << "Cabinet" << true << ActionEffect::select;
    QTest::newRow("999: the place's own page") << 999 << "Shelf" << false << ActionEffect::inventoryPage;
    QTest::newRow("999: a grid container's grid page") << 999 << "Cabinet" << false << ActionEffect::gridPage;
}

void TestPlacesPage::tapOpensOrSelects()
{
    QFETCH(int, width);
    QFETCH(QString, name);
    QFETCH(bool, selects);
    QFETCH(ActionEffect, opened);
    // Every place is expanded first so Cabinet and Shelf have rows under Room; the tree provider's
    // value is awaited because expandAll needs the current tree.
    test::await(expandAll(m_archive->services->preferencesStore(),
                          test::await(m_archive->providers->locationTreeProvider().awaitValue(this))));
    PageWindow w(*m_archive->providers, {width, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf(name) >= 0);
    QSignalSpy requests(w.page, &LocationsPage::openRequested);
    PlaceTile *tile = w.tile(name);
    QVERIFY(tile);
    // A click on the body, away from the menu button, counts as a tap.
    QTest::mouseClick(tile, Qt::LeftButton, {}, bodyPoint(tile));
    if (selects) {
        QCOMPARE(requests.size(), 0);
        QTRY_VERIFY(w.page->sidePanel()->isVisible());
        QCOMPARE(w.page->selectedId(), std::optional(name == "Shelf" ? m_shelf : m_cabinet));
        QCOMPARE(w.page->sidePanel()->place().name, name);
        QTRY_VERIFY(w.tile(name)->isSelected());
    } else {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0][0].value<ActionEffect>(), opened);
        QCOMPARE(requests[0][1].value<Location>().name, name);
        QVERIFY(!w.page->sidePanel()->isVisible());
    }
}

void TestPlacesPage::sidePanelFollowsWidthAndPlace()
{
    PageWindow w(*m_archive->providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    // Table rows with a header in a body of 1100.
    QVERIFY(w.page->tableHeader()->isVisible());
    // The list's width at a 1280 window with no place selected; below, a selection narrows it and
    // switches rows to cards.
    QCOMPARE(w.page->list()->width(), 1100);
    QVERIFY(qobject_cast<PlaceTableRow *>(w.tile("Attic")));

    QTest::mouseClick(w.tile("Attic"), Qt::LeftButton, {}, bodyPoint(w.tile("Attic")));
    QTRY_VERIFY(w.page->sidePanel()->isVisible());
    QCOMPARE(w.page->sidePanel()->width(), 538); // 0.42 × 1280 = 537.6
    // Below the header, the place's inventory.
    QPointer<inventory::InventoryPage> first = qobject_cast<inventory::InventoryPage *>(w.page->sidePanel()->body());
    QVERIFY(first);
    QCOMPARE(first->locationId(), std::optional(m_attic));
    // Typing leaves state in this inventory page, which a fresh one shown later must not carry.
    QTest::keyClicks(first->searchEdit(), "3001");
    // Cards with three thumbnails in the narrower body, no header.
    QTRY_VERIFY(qobject_cast<PlaceCard *>(w.tile("Attic")));
    QVERIFY(!w.page->tableHeader()->isVisible());
    // The list's layout asks for three thumbnails on each card at this width.
    QCOMPARE(w.page->list()->listLayout().thumbnails, 3);

    // Narrower than 1000: the panel goes, the choice stays and comes back.
    w.window.window.resize(999, 800);
    QTRY_VERIFY(!w.page->sidePanel()->isVisible());
    QCOMPARE(w.page->selectedId(), std::optional(m_attic));
    w.window.window.resize(1600, 800);
    QTRY_VERIFY(w.page->sidePanel()->isVisible());
    // 640, not 0.42 × 1600 = 672, so at this width the panel does not follow the 0.42 share.
    QCOMPARE(w.page->sidePanel()->width(), 640);

    // The panel's close button lets the place go.
    QTest::mouseClick(w.page->sidePanel()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!w.page->sidePanel()->isVisible());
    QCOMPARE(w.page->selectedId(), std::nullopt);

    // A deleted place shows no panel.
    QTest::mouseClick(w.tile("Attic"), Qt::LeftButton, {}, bodyPoint(w.tile("Attic")));
    QTRY_VERIFY(w.page->sidePanel()->isVisible());
    // Shown again, the place's inventory starts afresh.
    QVERIFY(first.isNull());
    auto *again = qobject_cast<inventory::InventoryPage *>(w.page->sidePanel()->body());
    QVERIFY(again);
    QCOMPARE(again->searchText(), QString());
    // Deleted through the repository, not the page: the panel must follow the archive's change on
    // its own.
    test::await(m_archive->repo().deleteLocation(m_attic));
    QTRY_VERIFY(!w.page->sidePanel()->isVisible());
}

void TestPlacesPage::secondaryClickReleaseOpensTheMenu()
{
    PageWindow w(*m_archive->providers, {999, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Shelf") >= 0);
    PlaceTile *tile = w.tile("Shelf");
    // Press, then wait with no menu: the menu must come from the release, not the press.
    QTest::mousePress(tile, Qt::RightButton, {}, bodyPoint(tile));
    QTest::qWait(20);
    QVERIFY(!openPopup());
    QTest::mouseRelease(tile, Qt::RightButton, {}, bodyPoint(tile));
    QTRY_VERIFY(openPopup());
    QMenu *menu = openPopup();
    // At the pointer, moved up only as far as the screen needs.
    const QPoint pointer = tile->mapToGlobal(bodyPoint(tile));
    QCOMPARE(menu->pos().x(), pointer.x());
    // Rect::bottom() is top + height − 1, so bottom() + 1 − height is the highest y at which the
    // menu still ends at the screen's lower edge; it stays at the pointer's y unless that would
    // run below.
    QCOMPARE(menu->pos().y(), std::min(pointer.y(), menu->screen()->geometry().bottom() + 1 - menu->height()));
    // The secondary-click menu starts with a header naming the place.
    QCOMPARE(menuTexts(menu), (QStringList{"[Shelf]", "—", "Show contents", "Visual view", "—", "Add pieces here",
                                           "Add sub-location", "Add a series", "—", "Print labels…", "Edit", "—",
                                           "Delete"}));
    QSignalSpy requests(w.page, &LocationsPage::openRequested);
    choose(menu, QStringLiteral("Show contents"));
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].value<ActionEffect>(), ActionEffect::inventoryPage);
    QCOMPARE(requests[0][1].value<Location>().id, m_shelf);

    // "Add sub-location" opens the place first.
    QVERIFY(!w.page->list()->content().rows[w.indexOf("Shelf")].row.expanded);
    tile = w.tile("Shelf");
    QTest::mouseClick(tile, Qt::RightButton, {}, bodyPoint(tile));
    QTRY_VERIFY(openPopup());
    choose(openPopup(), QStringLiteral("Add sub-location"));
    QTRY_COMPARE(requests.size(), 2);
    QCOMPARE(requests[1][0].value<ActionEffect>(), ActionEffect::addChild);
    // The opened place is kept in the preferences store's expanded set, which is polled because
    // the write follows asynchronously.
    QTRY_VERIFY(m_archive->services->preferencesStore().value().expandedLocations->contains(m_shelf));
}

void TestPlacesPage::menuButtonAndSeriesCells()
{
    // Six alike drawers fold into a series under a second cabinet.
    const QString chest = m_archive->add(QStringLiteral("Chest"), LocationKind::cabinet, m_room);
    QStringList drawers;
    for (int i = 1; i <= 6; ++i)
        drawers << m_archive->add(QStringLiteral("D%1").arg(i), LocationKind::drawer, chest);
    m_archive->store(drawers[1], 3);
    // Room and Chest are opened so the drawers are rows on the page.
    test::await(saveOpenLocations(m_archive->services->preferencesStore(), {m_room, chest}));

    PageWindow w(*m_archive->providers, {999, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("D1") >= 0);
    TreeRow *seriesRow = w.row("D1");
    auto *series = qobject_cast<SeriesTile *>(seriesRow->content());
    QVERIFY(series);
    QCOMPARE(series->titleText()->text(), QStringLiteral("D1 … D6"));
    QCOMPARE(series->summary()->text(), QStringLiteral("6 × Drawer · in use: 1 · empty: 5"));

    // A tap on a cell opens that member; a secondary click's release gives its menu.
    QSignalSpy requests(w.page, &LocationsPage::openRequested);
    SeriesCells *cells = series->cells();
    // Cells are counted from zero: cell 1 is D2, the drawer that holds pieces.
    QTest::mouseClick(cells, Qt::LeftButton, {}, cells->cellRect(1).center().toPoint());
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][1].value<Location>().id, drawers[1]);
    // Cell 2 is D3, whose name heads its menu.
    QTest::mouseClick(cells, Qt::RightButton, {}, cells->cellRect(2).center().toPoint());
    QTRY_VERIFY(openPopup());
    QCOMPARE(menuTexts(openPopup()).first(), QStringLiteral("[D3]"));
    openPopup()->close();
    // A tap beside the cells opens the series.
    QTest::mouseClick(series, Qt::LeftButton, {}, QPoint(series->width() - 20, 10));
    QTRY_VERIFY(w.indexOf("D6") > w.indexOf("D1"));

    // The row's menu button: no header; a bag offers neither grid nor places inside.
    const QString bag = m_archive->add(QStringLiteral("Bag"), LocationKind::bag);
    QTRY_VERIFY(w.indexOf("Bag") >= 0);
    PlaceTile *tile = w.tile("Bag");
    QTest::mouseClick(tile->menuButton(), Qt::LeftButton);
    QTRY_VERIFY(openPopup());
    // From the menu button there is no header, and for a bag no Visual view, Add sub-location or
    // Add a series.
    QCOMPARE(menuTexts(openPopup()), (QStringList{"Show contents", "—", "Add pieces here", "—", "Print labels…",
                                                  "Edit", "—", "Delete"}));
    choose(openPopup(), QStringLiteral("Edit"));
    QTRY_COMPARE(requests.size(), 2);
    QCOMPARE(requests[1][0].value<ActionEffect>(), ActionEffect::edit);
    QCOMPARE(requests[1][1].value<Location>().id, bag);
}

void TestPlacesPage::deleteAsksTwiceWhenPiecesAreInsideAndUndoRestores()
{
    PageWindow w(*m_archive->providers, {999, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Room") >= 0);
    PlaceTile *tile = w.tile("Room");
    QTest::mouseClick(tile->menuButton(), Qt::LeftButton);
    QTRY_VERIFY(openPopup());
    choose(openPopup(), QStringLiteral("Delete"));

    QTRY_VERIFY(w.dialog());
    // Room counts 3 sub-locations: Cabinet, Drawer A and Shelf.
    QCOMPARE(w.dialog()->titleLabel()->text(), QStringLiteral("Delete this location?"));
    QCOMPARE(w.dialog()->messageLabel()->text(),
             QStringLiteral("\"Room\" will be deleted along with 3 sub-locations: everything inside it will be deleted."));
    // The last button confirms and the first cancels, as the rest of the file uses them.
    QTest::mouseClick(w.dialog()->buttons().last(), Qt::LeftButton);
    // The 12 pieces under Room bring a second question before anything is deleted.
    QTRY_VERIFY(w.dialog() && w.dialog()->titleLabel()->text() == QStringLiteral("There are bricks inside"));
    QCOMPARE(w.dialog()->messageLabel()->text(),
             QStringLiteral("\"Room\" holds 12 pieces · 1 lot. If you delete the location, the pieces stay in the "
                            "archive but without any location."));
    QCOMPARE(w.dialog()->buttons().last()->text(), QStringLiteral("Delete anyway"));
    QTest::mouseClick(w.dialog()->buttons().last(), Qt::LeftButton);
    QTRY_COMPARE(w.rowNames(), QStringList{"Attic"});
    // The lot survives the delete with no location, as the second message said.
    QTRY_COMPARE(m_archive->lotPlaces(), QList<std::optional<QString>>{std::nullopt});

    // undo names the operation it undid; the tree and the lot's place both come back.
    QCOMPARE(test::await(m_archive->repo().undo()), std::optional(ArchiveOp::deleteLocation));
    QTRY_VERIFY(w.indexOf("Room") >= 0);
    QTRY_COMPARE(m_archive->lotPlaces(), QList<std::optional<QString>>{m_drawer});

    // Cancelling the second question deletes nothing.
    tile = w.tile("Cabinet") ? w.tile("Cabinet") : w.tile("Room");
    QTest::mouseClick(tile->menuButton(), Qt::LeftButton);
    QTRY_VERIFY(openPopup());
    choose(openPopup(), QStringLiteral("Delete"));
    QTRY_VERIFY(w.dialog());
    QTest::mouseClick(w.dialog()->buttons().last(), Qt::LeftButton);
    QTRY_VERIFY(w.dialog() && w.dialog()->titleLabel()->text() == QStringLiteral("There are bricks inside"));
    QTest::mouseClick(w.dialog()->buttons().first(), Qt::LeftButton);
    QTRY_VERIFY(!w.dialog());
    // Lets any late write land before counting, so a delete that went through anyway would show.
    test::settle(100);
    QCOMPARE(m_archive->placeCount(), 5);

    // A leaf without lots: one question.
    tile = w.tile("Attic");
    QTest::mouseClick(tile->menuButton(), Qt::LeftButton);
    QTRY_VERIFY(openPopup());
    choose(openPopup(), QStringLiteral("Delete"));
    QTRY_VERIFY(w.dialog());
    // Attic holds no pieces and no sub-locations, so the message is bare and there is no second
    // question.
    QCOMPARE(w.dialog()->messageLabel()->text(), QStringLiteral("\"Attic\" will be deleted."));
    QTest::mouseClick(w.dialog()->buttons().last(), Qt::LeftButton);
    QTRY_VERIFY(w.indexOf("Attic") < 0);
    QVERIFY(!w.dialog());
}

void TestPlacesPage::deleteWaitsForTheTotals()
{
    // No page here: confirmDeleteLocation is called directly on a bare window.
    test::TestWindow window;
    QVERIFY(window.show());
    Providers &providers = *m_archive->providers;
    // Both providers are ready before the pieces arrive, so their values are the stale ones at the
    // moment of asking.
    QTRY_VERIFY(providers.locationTotalsProvider().isReady() && providers.locationTreeProvider().isReady());
    // Pieces arrive in the shelf; the question is asked before the totals have followed.
    m_archive->store(m_shelf, 5, QStringLiteral("3003"));
    const Location shelf = *(*providers.locationTreeProvider().value())[m_shelf];
    const QFuture<void> done = confirmDeleteLocation(&window.window, providers, shelf);
    QTRY_VERIFY(qobject_cast<AlertDialog *>(DialogHost::of(&window.window).top()));
    auto *first = qobject_cast<AlertDialog *>(DialogHost::of(&window.window).top());
    QTest::mouseClick(first->buttons().last(), Qt::LeftButton);
    // Waits for a dialog other than the first, as the first may still be on top for a moment.
    QTRY_VERIFY(DialogHost::of(&window.window).top() && DialogHost::of(&window.window).top() != first);
    auto *second = qobject_cast<AlertDialog *>(DialogHost::of(&window.window).top());
    QCOMPARE(second->titleLabel()->text(), QStringLiteral("There are bricks inside"));
    // The first button cancels; the future then finishes and all five places remain.
    QTest::mouseClick(second->buttons().first(), Qt::LeftButton);
    QVERIFY(test::waitFor(done));
    QCOMPARE(m_archive->placeCount(), 5);
}

void TestPlacesPage::narrowWindowSwipesAndFoldsExpandIntoTheSortMenu()
{
    PageWindow w(*m_archive->providers, {500, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    // Nothing of the page, shown or hidden, widens the window.
    QCOMPARE(w.window.window.width(), 500);
    QCOMPARE(w.page->pageLayout().toolbar, std::optional(ToolbarForm::compact));
    QVERIFY(!w.page->hint()->isVisible());
    QVERIFY(!w.page->expandAllButton()->isVisible());
    QVERIFY(w.page->filtersButton()->isVisible());
    QVERIFY(!w.page->chips()->isVisible());
    QCOMPARE(w.page->sortMenuValues(), (QList<int>{-1, 0, 1, 2, 3, 4, -2, -3}));
    // No thumbnails at this width.
    QCOMPARE(w.page->list()->listLayout().thumbnails, 0);

    // Expand all from the sort menu.
    QTest::mouseClick(w.page->sortButton(), Qt::LeftButton);
    QTRY_VERIFY(openPopup());
    // At this width the expand action lives in the sort menu.
    choose(openPopup(), QStringLiteral("Expand all"));
    QTRY_VERIFY(w.indexOf("Drawer A") >= 0);

    // Swiping a row to the end adds pieces, to the start edits; the row slides back.
    QSignalSpy requests(w.page, &LocationsPage::openRequested);
    TreeRow *row = w.row("Shelf");
    QVERIFY(row->isSwipeable());
    QWidget *content = row->content();
    const QPoint start(40, content->height() / 2);
    // 300 px to the right from 40 px in; before release the row must have followed past 200 px,
    // and the release asks for quickAdd.
    swipe(content, start, 300, [&] { QVERIFY(row->swipeOffset() > 200); });
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].value<ActionEffect>(), ActionEffect::quickAdd);
    QCOMPARE(requests[0][1].value<Location>().id, m_shelf);
    // After the action the row slides back to rest and stays in the list.
    QTRY_COMPARE(row->swipeOffset(), 0.0);
    QCOMPARE(w.indexOf("Shelf") >= 0, true);

    // Starts 40 px from the right edge so a 300 px drag to the left stays on the content; that
    // direction asks for edit.
    swipe(content, QPoint(content->width() - 40, content->height() / 2), -300);
    QTRY_COMPARE(requests.size(), 2);
    QCOMPARE(requests[1][0].value<ActionEffect>(), ActionEffect::edit);
    QCOMPARE(requests[1][1].value<Location>().id, m_shelf);
    QTRY_COMPARE(row->swipeOffset(), 0.0);

    // A short swipe does nothing, and is no tap either.
    swipe(content, start, 100);
    test::settle(250);
    QCOMPARE(requests.size(), 2);
}

void TestPlacesPage::lowWindowFoldsTheToolbarIntoTheSearchLine()
{
    // Low rather than narrow: 450 px high folds the toolbar's parts into the search line.
    PageWindow w(*m_archive->providers, {900, 450});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    QVERIFY(!w.page->toolbar()->isVisible());
    QVERIFY(w.page->viewSwitch()->isVisible());
    QCOMPARE(w.page->viewSwitch()->parentWidget(), w.page->searchLine());
    QVERIFY(w.page->howItWorksButton()->isVisible());
    // The view switch sits left of the search field and the how-it-works button right of the sort
    // button, measured in the search line's coordinates.
    QVERIFY(w.page->viewSwitch()->x() < w.page->searchField()->mapTo(w.page->searchLine(), QPoint()).x());
    QVERIFY(w.page->howItWorksButton()->mapTo(w.page->searchLine(), QPoint()).x()
            > w.page->sortButton()->mapTo(w.page->searchLine(), QPoint()).x());
    // The chips wait for the filters button, which counts them.
    QVERIFY(!w.page->chips()->isVisible());
    QTest::mouseClick(w.page->filtersButton(), Qt::LeftButton);
    QTRY_VERIFY(w.page->chips()->isVisible());
    // Chip 2 is "With grid", the third of the chip order shown in searchAndChipsNarrowTheList.
    auto *grid = qobject_cast<QPushButton *>(w.page->chips()->chips().at(2));
    QCOMPARE(grid->text(), QStringLiteral("With grid"));
    QTest::mouseClick(grid, Qt::LeftButton);
    QTRY_COMPARE(w.page->filtersButton()->count(), 1);
    // Only Cabinet has a grid; Room stays as the row it sits under.
    QTRY_COMPARE(w.rowNames(), (QStringList{"Room", "Cabinet"}));
}

void TestPlacesPage::searchAndChipsNarrowTheList()
{
    PageWindow w(*m_archive->providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    // Kind chips only for kinds the archive has, in display order.
    QStringList chips;
    for (QWidget *chip : w.page->chips()->chips()) {
        if (auto *button = qobject_cast<QPushButton *>(chip))
            chips << button->text();
    }
    // Kind chips follow the kinds init made; "Storage room" is the label of the warehouse kind.
    QCOMPARE(chips, (QStringList{"Empty", "Nearly full", "With grid", "Storage room", "Shelf", "Cabinet", "Drawer"}));

    // The spaces around "drawer" are ignored and case does not matter: the match marks the first 6
    // characters of "Drawer A".
    QTest::keyClicks(w.page->searchField(), QStringLiteral(" drawer "));
    QTRY_COMPARE(w.rowNames(), (QStringList{"Room", "Cabinet", "Drawer A"}));
    QVERIFY(w.page->clearSearchButton()->isVisible());
    QCOMPARE(w.tile("Drawer A")->title()->name()->ranges(), (QList<TextRange>{{0, 6}}));
    // The code chip is marked the same way.
    QTest::mouseClick(w.page->clearSearchButton(), Qt::LeftButton);
    // "c-" matches Cabinet's code "C-1", marking its first 2 characters; Room stays as its parent.
    QTest::keyClicks(w.page->searchField(), QStringLiteral("c-"));
    QTRY_COMPARE(w.rowNames(), (QStringList{"Room", "Cabinet"}));
    QCOMPARE(w.tile("Cabinet")->title()->code()->ranges(), (QList<TextRange>{{0, 2}}));

    // Typed after "c-", so the search is "c-xyz", as the message quotes it.
    QTest::keyClicks(w.page->searchField(), QStringLiteral("xyz"));
    QTRY_VERIFY(w.page->noMatch()->isVisible());
    QCOMPARE(w.page->noMatch()->titleLabel()->text(), QStringLiteral("No location matches “c-xyz”"));
    QTest::mouseClick(w.page->clearSearchButton(), Qt::LeftButton);
    QTRY_VERIFY(w.page->list()->isVisible());
    QVERIFY(!w.page->clearSearchButton()->isVisible());

    // Empty and nearly full exclude each other; no empty drawer with a grid.
    auto chip = [&](int index) { return qobject_cast<QPushButton *>(w.page->chips()->chips().at(index)); };
    QTest::mouseClick(chip(0), Qt::LeftButton);
    // Drawer A holds 12 pieces, so it is not empty.
    QTRY_VERIFY(!w.rowNames().contains("Drawer A"));
    QTest::mouseClick(chip(1), Qt::LeftButton);
    QVERIFY(!chip(0)->isChecked());
    // Checking Nearly full unchecks Empty; no place is nearly full, so nothing matches.
    QTRY_VERIFY(w.page->noMatch()->isVisible());
    QCOMPARE(w.page->noMatch()->titleLabel()->text(), QStringLiteral("No location matches the filters"));
}

void TestPlacesPage::sortingFromTheMenuAndTheHeader()
{
    // Five pieces in the attic give it a total below the room's 12, so the pieces order can be
    // told apart from the archive order.
    m_archive->store(m_attic, 5, QStringLiteral("3004"));
    PageWindow w(*m_archive->providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    // Cabinet is closed, so Drawer A has no row.
    QCOMPARE(w.rowNames(), (QStringList{"Attic", "Room", "Cabinet", "Shelf"}));

    QTest::mouseClick(w.page->sortButton(), Qt::LeftButton);
    QTRY_VERIFY(openPopup());
    // At 1280 the menu holds the sort keys only.
    QCOMPARE(menuTexts(openPopup()), (QStringList{"Archive order", "Name", "Type", "Pieces", "Lots", "Fill"}));
    choose(openPopup(), QStringLiteral("Pieces"));
    // Siblings sort among themselves: the room's 12 before the attic's 5, and in the room the
    // cabinet's 12 before none.
    QTRY_COMPARE(w.rowNames(), (QStringList{"Room", "Cabinet", "Shelf", "Attic"}));
    // The true flag goes with the largest first order just seen.
    QCOMPARE(w.page->sortOrder(), (SortOrder{SortKey::pieces, true}));

    // The header's cell of the current key reverses it.
    TableHeader *header = w.page->tableHeader();
    QTest::mouseClick(header, Qt::LeftButton, {}, header->cellRect(SortKey::pieces).center());
    // Reversed: the attic's 5 now before the room's 12, and in the room Shelf's none before
    // Cabinet's 12.
    QTRY_COMPARE(w.rowNames(), (QStringList{"Attic", "Room", "Shelf", "Cabinet"}));
    QCOMPARE(w.page->sortOrder(), (SortOrder{SortKey::pieces, false}));
    // The order lasts beyond the page, for the run.
    PageWindow again(*m_archive->providers, {1280, 800});
    // A new page starts in the reversed order too, since only init's resetRunSettings clears it.
    QCOMPARE(again.page->sortOrder(), (SortOrder{SortKey::pieces, false}));
}

// Where the header's pieces and lots cells end and where the Room row's columns end, in the
// page; "" when they line up.
QString headerMisalignment(const PageWindow &w)
{
    // Compares the left edge of the kind cell with the Room row's kind column, and the right edges
    // of the pieces and lots cells with the row's labels, all mapped into the page; "no table"
    // when the page shows no table.
    TableHeader *header = w.page->tableHeader();
    auto *row = qobject_cast<PlaceTableRow *>(w.tile(QStringLiteral("Room")));
    if (!row || !header->isVisible())
        return QStringLiteral("no table");
    QStringList off;
    const int headerKind = header->mapTo(w.page, header->cellRect(SortKey::kind).topLeft()).x();
    const int rowKind = row->kind()->parentWidget()->mapTo(w.page, QPoint()).x();
    if (headerKind != rowKind)
        off << QStringLiteral("kind: header %1, row %2").arg(headerKind).arg(rowKind);
    for (const auto &[key, column] : {std::pair(SortKey::pieces, row->pieces()), std::pair(SortKey::lots, row->lots())}) {
        const int headerEnd = header->mapTo(w.page, header->cellRect(key).topRight()).x();
        const int rowEnd = column->mapTo(w.page, column->rect().topRight()).x();
        if (headerEnd != rowEnd)
            off << QStringLiteral("header %1, row %2").arg(headerEnd).arg(rowEnd);
    }
    return off.join(QStringLiteral("; "));
}

void TestPlacesPage::headerLinesUpWithTheColumns()
{
    PageWindow w(*m_archive->providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    // Polled, because the columns settle after layout passes following the first show.
    QTRY_COMPARE(headerMisalignment(w), QString());
    // At 800 px high the rows fit without a scroll bar.
    QVERIFY(!w.page->list()->verticalScrollBar()->isVisible());

    // With the list's scroll bar showing, which takes its lane from the rows only.
    w.window.window.resize(1280, 360);
    QTRY_VERIFY(w.page->list()->verticalScrollBar()->isVisible());
    QTRY_COMPARE(headerMisalignment(w), QString());

    // Also in a page that filled its list before it was shown, as the home page makes it.
    PageWindow early(*m_archive->providers, {1280, 360});
    QTRY_VERIFY(early.indexOf("Attic") >= 0);
    QVERIFY(early.window.show());
    QTRY_VERIFY(early.page->list()->verticalScrollBar()->isVisible());
    QTRY_COMPARE(headerMisalignment(early), QString());
}

// The longest kind shows whole where the window has room for it, under a header that follows.
void TestPlacesPage::kindColumnFitsItsLongestLabel()
{
    // The furniture kind has the longest label, so its column sets the kind column's width.
    m_archive->add(QStringLiteral("Rack"), LocationKind::furniture);
    PageWindow w(*m_archive->providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Rack") >= 0);
    auto *rack = qobject_cast<PlaceTableRow *>(w.tile(QStringLiteral("Rack")));
    QVERIFY(rack);
    QTRY_COMPARE(rack->kind()->text(), QStringLiteral("Furniture / shelving"));
    // An empty tooltip is checked as well as the full text.
    QVERIFY(rack->kind()->toolTip().isEmpty());
    QTRY_COMPARE(headerMisalignment(w), QString());
}

void TestPlacesPage::mapViewKeepsSearchAndChips()
{
    PageWindow w(*m_archive->providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    // Search first, so the check after the round trip shows the map did not clear it.
    QTest::keyClicks(w.page->searchField(), QStringLiteral("att"));
    QTRY_COMPARE(w.rowNames(), QStringList{"Attic"});
    SegmentedSwitch *viewSwitch = w.page->viewSwitch();
    // Segment 1 is the map view; the search line and chips hide with the list.
    QTest::mouseClick(viewSwitch, Qt::LeftButton, {}, viewSwitch->segmentCenter(1));
    QTRY_VERIFY(w.page->scene()->isVisible());
    QVERIFY(!w.page->searchLine()->isVisible());
    QVERIFY(!w.page->chips()->isVisible());
    QCOMPARE(w.page->hint()->text(), QStringLiteral("Tap to open; long-press (or right-click) for more actions."));
    viewSwitch = w.page->viewSwitch();
    // Segment 0 brings the list back with "att" still in the field and the list still filtered by
    // it.
    QTest::mouseClick(viewSwitch, Qt::LeftButton, {}, viewSwitch->segmentCenter(0));
    QTRY_VERIFY(w.page->list()->isVisible());
    QCOMPARE(w.page->searchField()->text(), QStringLiteral("att"));
    QCOMPARE(w.rowNames(), QStringList{"Attic"});
}

void TestPlacesPage::howItWorksStaysSixSeconds()
{
    PageWindow w(*m_archive->providers, {500, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Attic") >= 0);
    // Another message first: the how-it-works text must replace it.
    showMessage(&w.window.window, QStringLiteral("Something else"));
    QTest::mouseClick(w.page->howItWorksButton(), Qt::LeftButton);
    MessageArea &messages = MessageArea::of(&w.window.window);
    QCOMPARE(messages.text(),
             QStringLiteral("Press and hold a location, then drag it to move it into another container."));
    // Six seconds here against the four of the write error below.
    QCOMPARE(messages.duration(), 6000ms);
}

void TestPlacesPage::failedWriteShowsItsError()
{
    PageWindow w(*m_archive->providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Room") >= 0);
    // The preferences can no longer be written: a folder stands where the file goes.
    QVERIFY(QDir(m_archive->dir.path()).mkdir(QStringLiteral("preferences.json")));
    TreeRow *row = w.row("Room");
    // Opening Room writes the expanded places to the preferences, and so meets the failure.
    QTest::mouseClick(row->toggleButton(), Qt::LeftButton);
    MessageArea &messages = MessageArea::of(&w.window.window);
    QTRY_VERIFY(!messages.text().isEmpty());
    QCOMPARE(messages.duration(), 4000ms);
}

void TestPlacesPage::fillKeptOutComesBack_data()
{
    // Gives the "how" column: "retry", "page" and "show", the three ways fillKeptOutComesBack
    // reads again.
    test::readAgainRows(false);
}

// Another program keeps the archive from being read when the page first reads the lots, the
// places having been read before: the page says so above the list, with Retry, each place's fill
// comes back once the archive is free, without a write, and an add into a full box then asks.
void TestPlacesPage::fillKeptOutComesBack()
{
    QFETCH(QString, how);
    PageArchive a;
    // A 10 × 10 × 10 box with a piece in it, which the page treats as full when one more is added.
    const QString box = test::await(a.repo().addLocation(
        {.kind = LocationKind::box, .name = QStringLiteral("Box"), .innerSize = InnerSize{10, 10, 10}}));
    a.store(box, 1);
    // What the overview reads: the places and their totals, not the lots.
    QObject reader;
    test::await(a.providers->locationTreeProvider().awaitValue(&reader));
    test::await(a.providers->locationTotalsProvider().awaitValue(&reader));
    // The count of local changes, which must not move: getting the fill back must need no write.
    const int changes = a.services->localChanges().value();
    const test::ReadRetryPeriod period(how);
    const auto fillOfBox = [](const PageWindow &w) {
        // The box must be the only row and carry occupancy; without the lots the fill is missing.
        const QList<ListRow> rows = w.page->list()->content().rows;
        return rows.size() == 1 && rows.constFirst().occupancy.has_value();
    };

    // Another handle keeps reads out, so the page's first read of the lots fails.
    test::DatabaseHeldElsewhere otherProgram(a.dir.filePath(QStringLiteral("kelvara.db")),
                                             test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    auto w = std::make_unique<PageWindow>(*a.providers, QSize(1280, 800));
    QVERIFY(w->window.show());
    QTRY_VERIFY_WITH_TIMEOUT(w->page->failureCard()->isVisible(), 30000);
    QCOMPARE(w->page->failureCard()->textLabel()->text(),
             QStringLiteral("The data could not be read: the archive is in use by another program. Try again."));
    QCOMPARE(w->page->failureCard()->retryButton()->text(), QStringLiteral("Retry"));
    // The box still shows from the places read before, above which the failure card sits.
    QTRY_COMPARE(w->rowNames(), QStringList{"Box"});
    QVERIFY(!fillOfBox(*w));

    otherProgram.release();
    // Once the archive is free, "retry" presses the card's button, "page" makes a new page, and
    // "show" hides and shows the same one.
    if (how == "retry") {
        QTest::mouseClick(w->page->failureCard()->retryButton(), Qt::LeftButton);
    } else if (how == "page") {
        // Assigning destroys the old window and page before the new one is shown.
        w = std::make_unique<PageWindow>(*a.providers, QSize(1280, 800));
        QVERIFY(w->window.show());
    } else if (how == "show") {
        w->page->hide();
        w->page->show();
    }
    QTRY_VERIFY_WITH_TIMEOUT(fillOfBox(*w), 30000);
    QTRY_VERIFY(!w->page->failureCard()->isVisible());

    // Adding one more piece to the box asks about its capacity.
    const QFuture<bool> asked =
        occupancy::confirmCapacity(w->page, *a.providers, {{1, box, QStringLiteral("3001")}}, WriteAction::addPieces);
    QTRY_VERIFY_WITH_TIMEOUT(w->dialog(), 30000);
    QCOMPARE(w->dialog()->titleLabel()->text(), QStringLiteral("Out of space"));
    // Button 0 declines, so asked resolves to false and nothing is written.
    QTest::mouseClick(w->dialog()->buttons().at(0), Qt::LeftButton);
    QVERIFY(!test::await(asked));
    QCOMPARE(a.services->localChanges().value(), changes);
}

// Nothing read before: the places themselves cannot be read. The page says so in their stead,
// with Retry, rather than loading for ever, and Retry shows them once the archive is free.
void TestPlacesPage::treeKeptOutSaysSoWithRetry()
{
    PageArchive a;
    a.add(QStringLiteral("Box"), LocationKind::box);
    // An hour between retries, so within the test only the Retry button reads again.
    const test::ReadRetryPeriod period(std::chrono::hours(1));
    test::DatabaseHeldElsewhere otherProgram(a.dir.filePath(QStringLiteral("kelvara.db")),
                                             test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    PageWindow w(*a.providers, {1280, 800});
    QVERIFY(w.window.show());
    QTRY_COMPARE_WITH_TIMEOUT(w.page->waitingView()->shownFailure(),
                              QStringLiteral("The data could not be read: the archive is in use by another program. "
                                             "Try again."),
                              30000);
    // The failure shows in place of the places and the page is no longer loading.
    QVERIFY(!w.page->isLoading());
    QVERIFY(w.page->waitingView()->retryButton()->isVisible());

    otherProgram.release();
    QTest::mouseClick(w.page->waitingView()->retryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.rowNames(), QStringList{"Box"}, 30000);
    QVERIFY(w.page->list()->isVisible());
}

void TestPlacesPage::actionsOpenTheirScreens()
{
    PageWindow w(*m_archive->providers, {999, 800});
    QVERIFY(w.window.show());
    QTRY_VERIFY(w.indexOf("Shelf") >= 0);
    // The top dialog of the window's host, read again each time it is needed.
    const auto dialog = [&w] { return DialogHost::of(&w.window.window).top(); };
    QTest::mouseClick(w.page->newPlaceButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog());
    auto *editor = qobject_cast<LocationEditorDialog *>(dialog());
    QVERIFY(editor);
    // A new place opens the editor for a new place, not for editing one.
    QVERIFY(!editor->isEditing());
    dialog()->dismiss();
    QTRY_VERIFY(!dialog());

    PlaceTile *tile = w.tile("Shelf");
    QTest::mouseClick(tile->menuButton(), Qt::LeftButton);
    QTRY_VERIFY(openPopup());
    choose(openPopup(), QStringLiteral("Add a series"));
    QTRY_VERIFY(dialog());
    auto *series = qobject_cast<LocationSeriesDialog *>(dialog());
    QVERIFY(series);
    // Opened from Shelf's menu, the series dialog names Shelf as the place the series goes into.
    QVERIFY(series->helpLine()->text().contains(QStringLiteral("Shelf")));
    dialog()->dismiss();
    QTRY_VERIFY(!dialog());

    // A grid container opens on its grid page, on top of the page.
    QTest::mouseClick(w.tile("Cabinet"), Qt::LeftButton, {}, bodyPoint(w.tile("Cabinet")));
    QTRY_VERIFY(qobject_cast<grid::GridPage *>(Navigator::of(w.page).top()));
}

QTEST_MAIN(TestPlacesPage)
#include "tst_places_page.moc"
