/*
 * Drives each routes:: function from the home page of a test window and reads back what ends up on
 * top, so a route is judged only by the screen it opens. RoutesFixture builds a small archive
 * through the repository, waits until the place tree provider has loaded it, and turns the newest
 * dialog or pushed page into a short text such as "grid Cabinet Drawer". One data-driven test
 * covers every route. A second test opens the location view through a fresh Providers hub whose
 * tree has not been read yet.
 */
#include <QLineEdit>
#include <QtTest>

#include "data/archive/location_tree.h"
#include "ui/color_wheel/color_wheel_sheet.h"
#include "ui/grid/grid_page.h"
#include "ui/home/app_fixture.h"
#include "ui/inventory/inventory_page.h"
#include "ui/locations/location_editor_dialog.h"
#include "ui/locations/location_series_dialog.h"
#include "ui/placement/placement_page.h"
#include "ui/routes.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"
#include "ui/shared/placeholder_page.h"
#include "ui/shared/top_bar.h"
#include "ui/where_is/where_is_page.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

// The program's window over an archive with a cabinet whose grid holds a drawer in one cell, and
// a box inside that drawer.
struct RoutesFixture : test::AppFixture
{
    QString cabinet;
    QString drawer;
    QString box;

    // Order matters: the grid must be set on the cabinet before the drawer is put in one of its
    // cells, and each child needs the id that the earlier await returned for its parent.
    RoutesFixture()
    {
        cabinet = add(QStringLiteral("Cabinet"), archive::LocationKind::cabinet, std::nullopt, std::nullopt);
        test::await(repo().setGrid(cabinet, 3, 3));
        drawer = add(QStringLiteral("Drawer"), archive::LocationKind::drawer, cabinet, archive::GridCell{1, 2, 1, 1});
        box = add(QStringLiteral("Box"), archive::LocationKind::box, drawer, std::nullopt);
    }

    // Blocks on the repository's addLocation and returns the new place's id; a nullopt parent or
    // cell leaves that field unset.
    QString add(const QString &name, archive::LocationKind kind, const std::optional<QString> &parent,
                const std::optional<archive::GridCell> &cell)
    {
        archive::LocationInput input;
        input.name = name;
        input.kind = kind;
        input.parentId = parent;
        input.cell = cell;
        return test::await(repo().addLocation(input));
    }

    // The window is shown and its place tree holds every place.
    bool ready()
    {
        // The box is added last, so waiting for it covers the earlier adds; if qWaitFor times out,
        // ready() returns false and the test's QVERIFY fails.
        return show() && QTest::qWaitFor([this] {
            const archive::LocationTree *tree = providers->locationTreeProvider().value();
            return tree && (*tree)[box];
        });
    }

    // Dereferences both the tree and the lookup without checking, so call it only after ready()
    // has returned true and only with an id that was added.
    archive::Location place(const QString &id) const { return *(*providers->locationTreeProvider().value())[id]; }

    // Gives "-" for no id and falls back to the raw id when the tree is missing or lacks the
    // place, so a wrong highlight still shows up in the comparison.
    QString nameOf(const std::optional<QString> &id) const
    {
        if (!id)
            return QStringLiteral("-");
        const archive::LocationTree *tree = providers->locationTreeProvider().value();
        const archive::Location *known = tree ? (*tree)[*id] : nullptr;
        return known ? known->name : *id;
    }

    // What the window shows on top: the newest dialog, else the newest page; "-" for nothing.
    QString onTop() const
    {
        // Dialogs are checked before pages because a dialog covers the page it was opened from.
        if (Dialog *dialog = DialogHost::of(app.get()).top()) {
            if (auto *editor = qobject_cast<locations::LocationEditorDialog *>(dialog))
                return QStringLiteral("editor ") + (editor->isEditing() ? editor->nameEdit()->text() : "new");
            if (qobject_cast<locations::LocationSeriesDialog *>(dialog))
                return QStringLiteral("series");
            if (auto *colors = qobject_cast<color_wheel::ColorWheelSheet *>(dialog))
                return QStringLiteral("colors %1").arg(colors->model().currentId().value_or(-1));
            return QStringLiteral("dialog");
        }
        const QList<QWidget *> pages = Navigator::of(home()).pushedPages();
        if (pages.isEmpty())
            return QStringLiteral("-");
        QWidget *page = pages.constLast();
        if (auto *whereIs = qobject_cast<where_is::WhereIsPage *>(page))
            return QStringLiteral("where-is ") + whereIs->searchField()->text();
        if (auto *grid = qobject_cast<grid::GridPage *>(page))
            return QStringLiteral("grid %1 %2").arg(nameOf(grid->locationId()), nameOf(grid->highlightId()));
        if (qobject_cast<placement::PlacementPage *>(page))
            return QStringLiteral("placement");
        if (auto *inventory = qobject_cast<inventory::InventoryPage *>(page))
            return QStringLiteral("inventory ") + inventory->topBar()->title();
        if (auto *standIn = qobject_cast<PlaceholderPage *>(page))
            return QStringLiteral("stand-in ") + standIn->topBar()->title();
        // Any other page gives "?", so an unknown screen fails the comparison instead of matching
        // by chance.
        return QStringLiteral("?");
    }
};

} // namespace

// The roads that open a built page or dialog, each taken from the program's window.
class TestRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roadOpensItsScreen_data();
    void roadOpensItsScreen();
    void locationViewWaitsForThePlaceTree();
};

void TestRoutes::roadOpensItsScreen_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("expected");
    QTest::newRow("where-is with a query") << "where-is" << "where-is 3001";
    QTest::newRow("placement") << "placement" << "placement";
    // The way up to the place in a cell is the grid page test's table.
    QTest::newRow("location view of a place inside a cell's place") << "location view" << "grid Cabinet Drawer";
    QTest::newRow("grid page of a container") << "grid" << "grid Cabinet -";
    // The title joins the drawer's ancestor to its name.
    QTest::newRow("inventory of a place") << "inventory" << "inventory Cabinet › Drawer";
    QTest::newRow("place editor") << "editor" << "editor Drawer";
    // A parent with no place means a new place under the cabinet, so the name field is not read.
    QTest::newRow("place editor for a new place") << "new place" << "editor new";
    QTest::newRow("series dialog") << "series" << "series";
    QTest::newRow("colour chooser") << "colors" << "colors 1";
}

void TestRoutes::roadOpensItsScreen()
{
    QFETCH(QString, road);
    QFETCH(QString, expected);
    RoutesFixture f;
    QVERIFY(f.ready());
    QWidget *from = f.home();
    Providers &providers = *f.providers;
    // Each road is called straight from the home page with the fixture's own providers; the colour
    // route gets two catalogue colours and starts on id 1.
    if (road == "where-is")
        routes::openWhereIs(from, providers, QStringLiteral("3001"));
    else if (road == "placement")
        routes::openPlacement(from, providers);
    else if (road == "location view")
        routes::openLocationView(from, providers, f.box);
    else if (road == "grid")
        routes::openGrid(from, providers, f.cabinet);
    else if (road == "inventory")
        routes::openInventory(from, providers, f.drawer);
    else if (road == "editor")
        routes::openPlaceEditor(from, providers, std::nullopt, f.place(f.drawer));
    else if (road == "new place")
        routes::openPlaceEditor(from, providers, f.place(f.cabinet), std::nullopt);
    else if (road == "series")
        routes::openSeriesDialog(from, providers, f.place(f.cabinet));
    else if (road == "colors")
        routes::showColorWheel(from, providers, {catalog::CatalogColor{0, "Black", "05131D"},
                                                 catalog::CatalogColor{1, "Blue", "0055BF"}},
                               {}, {}, 1);
    else
        QFAIL("unknown road");
    // QTRY_COMPARE polls because a page may appear only after its data has loaded.
    QTRY_COMPARE(f.onTop(), expected);
}

void TestRoutes::locationViewWaitsForThePlaceTree()
{
    RoutesFixture f;
    QVERIFY(f.ready());
    Navigator &pages = Navigator::of(f.home());
    // A hub of its own, whose tree nobody has read yet.
    auto waiting = std::make_unique<Providers>(*f.services);
    // The route gets the fresh hub, so the grid can appear only once that hub has loaded its own
    // tree.
    routes::openLocationView(f.home(), *waiting, f.box);
    QTRY_COMPARE(f.onTop(), QStringLiteral("grid Cabinet Drawer"));

    // The page watches the hub it was opened with: it goes first.
    QPointer<QWidget> grid = pages.top();
    // The QPointer turns null when the page is deleted, and QTRY_VERIFY polls in case deletion
    // after popToRoot is deferred.
    pages.popToRoot();
    QTRY_VERIFY(grid.isNull());
}

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
