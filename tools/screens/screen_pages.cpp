/*
 * Keeps the list of pages the screens' program renders and the helpers their open functions share.
 * Each group file's ScreenPageGroup constant appends its pages to a function-local list before
 * main() runs; screenPages() returns the storage pages first, then those groups sorted by their
 * first page's name. ScreenContext looks up demo places by name and stops the program when one is
 * missing. holdArchive keeps the archive open from a second connection, and releaseArchive, called
 * after the picture, lets go and waits until every watched provider has read again.
 */
#include "screen_pages.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "provider.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/locations/locations_page.h"
#include "ui/locations/open_locations.h"
#include "ui/routes.h"
#include "ui/settings/settings_page.h"

namespace kelvara::tools {

namespace {

// The places destination with every place open; with `selected`, that place is chosen once the
// page is laid out (on a window wide enough for the side panel).
void openPlaces(ScreenContext &c, const std::optional<QString> &selected)
{
    // Only a tree already loaded is saved as fully open; the save is awaited so the page meets the
    // open set when it is built.
    if (const archive::LocationTree *tree = c.providers.locationTreeProvider().value())
        test::await(ui::locations::saveOpenLocations(c.providers.services().preferencesStore(),
                                                     ui::locations::allParents(*tree)));
    ui::HomePage *home = c.app.homePage();
    home->setDestination(ui::HomeDestination::locations);
    // When the current page is not a LocationsPage, or no place was asked for, nothing gets
    // chosen.
    auto *page = qobject_cast<ui::locations::LocationsPage *>(home->currentPage());
    if (!page || !selected)
        return;
    const QString id = c.placeId(*selected);
    // The choice waits 100 ms for the page to be laid out; tied to the page, the timer does
    // nothing if the page is gone by then.
    QTimer::singleShot(100, page, [page, id, &providers = c.providers] {
        const archive::LocationTree *tree = providers.locationTreeProvider().value();
        // The place is looked up again when the timer fires, and opened only with the side panel
        // showing; otherwise the picture shows no selection.
        if (page->sidePanelActive() && tree && (*tree)[id])
            page->runAction(ui::locations::LocationAction::open, *(*tree)[id]);
    });
}

// The groups of the other files; a function-local list, filled before main() runs.
QList<QList<ScreenPage>> &groups()
{
    // Built on its first call, so constructors in other files can append during static
    // initialization, whatever their order.
    static QList<QList<ScreenPage>> list;
    return list;
}

QList<ScreenPage> storagePages();

// The archive held as another program would, while a page's picture asks for it.
std::unique_ptr<test::DatabaseHeldElsewhere> &heldArchive()
{
    // Null while nothing is held; holdArchive fills it and releaseArchive resets it.
    static std::unique_ptr<test::DatabaseHeldElsewhere> held;
    return held;
}

} // namespace

ScreenPageGroup::ScreenPageGroup(QList<ScreenPage> pages)
{
    // Groups arrive in static initialization order, which varies across files; screenPages sorts
    // them for that reason.
    groups().append(std::move(pages));
}

void waitUntil(const std::function<bool()> &condition, const char *what, int timeoutMs)
{
    // qWaitFor spins the event loop and checks the condition until it holds or the time runs out.
    if (!QTest::qWaitFor(condition, timeoutMs))
        qFatal("the screen did not get there: %s", what);
}

void holdArchive(ScreenContext &c, test::DatabaseHeldElsewhere::Keeps keeps, const QStringList &readAgain)
{
    // The database behind the current archive repository; the holder opens the same file by its
    // path.
    const std::shared_ptr<db::Database> database = c.providers.archiveRepoProvider().current()->database();
    heldArchive() = std::make_unique<test::DatabaseHeldElsewhere>(database->path(), keeps);
    if (!heldArchive()->isHeld())
        qFatal("the archive could not be held as by another program");
    // Nothing is written: the tables are only said to have changed.
    if (!readAgain.isEmpty())
        test::await(database->run([readAgain](db::Connection &connection) {
            for (const QString &table : readAgain)
                connection.noteChangedTable(table);
        }));
}

void releaseArchive(ScreenContext &c)
{
    if (!heldArchive())
        return;
    heldArchive().reset();
    // A failure is kept until read again: the next page would start with it.
    const QList<ProviderBase *> cells = c.providers.findChildren<ProviderBase *>(Qt::FindDirectChildrenOnly);
    // Each poll retries every watched cell in error and counts it settled only once ready;
    // unwatched cells are skipped, and the run stops after the default 20 s.
    waitUntil(
        [&cells] {
            bool settled = true;
            for (ProviderBase *cell : cells) {
                if (!cell->isWatched())
                    continue;
                if (cell->hasError())
                    cell->retry();
                settled = settled && cell->isReady();
            }
            return settled;
        },
        "the archive read again once let go");
}

QList<ScreenPage> screenPages()
{
    // A copy is sorted so the registered list keeps its order; stable_sort keeps groups with equal
    // first names in registration order, and an empty group sorts first, as an empty name.
    QList<QList<ScreenPage>> all = groups();
    std::stable_sort(all.begin(), all.end(), [](const QList<ScreenPage> &a, const QList<ScreenPage> &b) {
        return (a.isEmpty() ? QString() : a.first().name) < (b.isEmpty() ? QString() : b.first().name);
    });
    QList<ScreenPage> pages = storagePages();
    for (const QList<ScreenPage> &group : all)
        pages += group;
    return pages;
}

QWidget *ScreenContext::home() const
{
    return app.homePage();
}

QString ScreenContext::placeId(const QString &name) const
{
    // place() stops the program when no place has that name, so this returns only a found id.
    return place(name).id;
}

archive::Location ScreenContext::place(const QString &name) const
{
    // Only a loaded list is searched and the first exact match wins; before loading, or without a
    // match, the program stops.
    if (const QList<archive::Location> *places = providers.locationsProvider().value())
        for (const archive::Location &place : *places)
            if (place.name == name)
                return place;
    qFatal("the demo archive has no place named %s", qPrintable(name));
}

namespace {

QList<ScreenPage> storagePages()
{
    return {
        {QStringLiteral("where-is"), [](ScreenContext &c) { ui::routes::openWhereIs(c.home(), c.providers); }},
        {QStringLiteral("where-is-3001"),
         [](ScreenContext &c) { ui::routes::openWhereIs(c.home(), c.providers, QStringLiteral("3001")); }},
        {QStringLiteral("placement"), [](ScreenContext &c) { ui::routes::openPlacement(c.home(), c.providers); }},
        {QStringLiteral("settings-end"),
         [](ScreenContext &c) {
             // The lower sections: the fill factor and the about block.
             c.app.homePage()->setDestination(ui::HomeDestination::settings);
             // One pass of the event loop lets the settings page become current before its scroll
             // area is looked up.
             QCoreApplication::processEvents();
             auto *page = qobject_cast<ui::SettingsPage *>(c.app.homePage()->currentPage());
             QScrollBar *bar = page->scrollArea()->verticalScrollBar();
             // The content is laid out over the next frames: follow its end.
             QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int end) { bar->setValue(end); });
             // The bar also jumps now, for the range as it already stands.
             bar->setValue(bar->maximum());
         }},
        {QStringLiteral("locations-open"), [](ScreenContext &c) { openPlaces(c, std::nullopt); }},
        {QStringLiteral("locations-selected"),
         [](ScreenContext &c) { openPlaces(c, QStringLiteral("Drawer tower")); }},
        {QStringLiteral("grid"),
         [](ScreenContext &c) {
             ui::routes::openGrid(c.home(), c.providers, c.placeId(QStringLiteral("Parts cabinet")));
         }},
        // A cabinet without a grid: the set-up.
        {QStringLiteral("grid-setup"),
         [](ScreenContext &c) {
             ui::routes::openGrid(c.home(), c.providers, c.placeId(QStringLiteral("Drawer tower")));
         }},
        {QStringLiteral("location-editor"),
         [](ScreenContext &c) {
             ui::routes::openPlaceEditor(c.home(), c.providers, std::nullopt, c.place(QStringLiteral("Drawer 2")));
         }},
        {QStringLiteral("location-new"),
         [](ScreenContext &c) {
             ui::routes::openPlaceEditor(c.home(), c.providers, c.place(QStringLiteral("Drawer tower")), std::nullopt);
         }},
        {QStringLiteral("location-series"),
         [](ScreenContext &c) {
             ui::routes::openSeriesDialog(c.home(), c.providers, c.place(QStringLiteral("Drawer tower")));
         }},
    };
}

} // namespace

} // namespace kelvara::tools
