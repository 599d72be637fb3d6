#include <functional>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app_fixture.h"
#include "data/archive/archive_database.h"
#include "ui/home/home_layout.h"
#include "ui/locations/open_locations.h"
#include "ui/overview/overview_cards.h"
#include "ui/overview/overview_page.h"
#include "ui/routes.h"
#include "ui/shared/elided_label.h"
#include "ui/scene_demo.h"
#include "ui/shared/add_button.h"
#include "ui/shared/navigator.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;

namespace {

using Open = std::function<void(test::AppFixture &)>;

// The demo storage with long names and many pieces, the lines a narrow window must cut, in the
// archive of `folder`.
void fillArchive(const QString &folder)
{
    const std::unique_ptr<AppServices> services = AppServices::initialize(folder);
    test::scene_demo::Storage storage = test::scene_demo::demoStorage();
    for (Location &place : storage.places) {
        if (place.name == QLatin1String("Workshop"))
            place.name = QStringLiteral("Workshop in the basement next to the laundry room");
    }
    for (InventoryRow &row : storage.rows)
        row.lot.quantity *= 400;
    test::await(services->archive().repository()->database()->write([storage](db::Connection &c) {
        for (const Location &place : storage.places)
            insertRow(c, toCompanion(place));
        for (const InventoryRow &row : storage.rows)
            insertRow(c, toCompanion(row.lot));
    }));
}

QString placeNamed(test::AppFixture &f, const QString &name)
{
    if (const QList<Location> *places = f.providers->locationsProvider().value()) {
        for (const Location &place : *places) {
            if (place.name == name)
                return place.id;
        }
    }
    return QString();
}

// The one-line labels shown that are narrower than their text: cut off instead of cut with "…".
QStringList clippedLabels(QWidget *window)
{
    QStringList clipped;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || qobject_cast<const ElidedLabel *>(label))
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (label->contentsRect().width() < needed)
            clipped.append(QStringLiteral("%1 (%2 of %3)").arg(label->text()).arg(label->contentsRect().width()).arg(needed));
    }
    return clipped;
}

void destination(test::AppFixture &f, HomeDestination destination)
{
    f.home()->setDestination(destination);
}

} // namespace

Q_DECLARE_METATYPE(Open)

// A window 400 wide stays 400 wide whatever it shows: no page asks for more. Below the side
// rail's width the add button floats over the page: the overview's end comes out from under it.
class TestNarrowWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsItsWidth_data();
    void keepsItsWidth();
    void overviewEndsClearOfTheAddButton_data();
    void overviewEndsClearOfTheAddButton();
};

void TestNarrowWindow::keepsItsWidth_data()
{
    QTest::addColumn<Open>("open");
    const auto to = [](HomeDestination d) { return Open([d](test::AppFixture &f) { destination(f, d); }); };
    QTest::newRow("overview") << to(HomeDestination::overview);
    QTest::newRow("inventory") << to(HomeDestination::inventory);
    QTest::newRow("places") << to(HomeDestination::locations);
    QTest::newRow("places, all open") << Open([](test::AppFixture &f) {
        QVERIFY(QTest::qWaitFor([&] { return f.providers->locationTreeProvider().value() != nullptr; }));
        test::await(locations::saveOpenLocations(f.services->preferencesStore(),
                                                 locations::allParents(*f.providers->locationTreeProvider().value())));
        destination(f, HomeDestination::locations);
    });
    QTest::newRow("sets") << to(HomeDestination::sets);
    QTest::newRow("settings") << to(HomeDestination::settings);
    QTest::newRow("where is") << Open([](test::AppFixture &f) { routes::openWhereIs(f.home(), *f.providers); });
    QTest::newRow("where is 3001")
        << Open([](test::AppFixture &f) { routes::openWhereIs(f.home(), *f.providers, QStringLiteral("3001")); });
    QTest::newRow("placement") << Open([](test::AppFixture &f) { routes::openPlacement(f.home(), *f.providers); });
    QTest::newRow("wanted list") << Open([](test::AppFixture &f) { routes::openWantedList(f.home(), *f.providers); });
    QTest::newRow("grid") << Open([](test::AppFixture &f) {
        routes::openGrid(f.home(), *f.providers, placeNamed(f, QStringLiteral("Technic")));
    });
    QTest::newRow("grid set-up") << Open([](test::AppFixture &f) {
        routes::openGrid(f.home(), *f.providers, placeNamed(f, QStringLiteral("Drawer tower")));
    });
    QTest::newRow("place inventory") << Open([](test::AppFixture &f) {
        routes::openInventory(f.home(), *f.providers, placeNamed(f, QStringLiteral("Sorting tub")));
    });
    QTest::newRow("labels") << Open([](test::AppFixture &f) { routes::openLabels(f.home(), *f.providers, std::nullopt); });
}

void TestNarrowWindow::keepsItsWidth()
{
    QFETCH(Open, open);
    test::AppFixture f({400, 800}, QStringLiteral("en"), fillArchive);
    // As the program's main window: 400 wide at the least, whatever its content asks.
    f.app->setMinimumSize(400, 600);
    QVERIFY(f.show());
    QTRY_VERIFY(f.providers->locationsProvider().isReady() && f.providers->statsProvider().isReady());
    QVERIFY(!f.providers->locationsProvider().value()->isEmpty());
    open(f);
    // Once the page has loaded what it shows and laid it out (a rebuild may follow the last
    // reading): everything fits in 400.
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    test::settle(300);
    const auto asked = [&] { return QStringLiteral("asks for %1").arg(f.app->minimumSizeHint().width()); };
    QTRY_VERIFY2(f.app->minimumSizeHint().width() <= 400, qPrintable(asked()));
    QCOMPARE(f.app->width(), 400);
    QTRY_COMPARE(clippedLabels(f.app.get()), QStringList());
    // Also after a wide window: the page takes its narrow form again.
    f.app->resize(1280, 800);
    test::settle(100);
    f.app->resize(400, 800);
    QTRY_VERIFY2(f.app->minimumSizeHint().width() <= 400, qPrintable(asked()));
}

void TestNarrowWindow::overviewEndsClearOfTheAddButton_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("790 x 800") << QSize(790, 800);
    QTest::newRow("790 x 600") << QSize(790, 600);
    QTest::newRow("400 x 800") << QSize(400, 800);
    QTest::newRow("1280 x 790") << QSize(1280, 790);
}

// Scrolled to its end, the overview shows every card and every button (the sync card's Sync
// among them) clear of the add button floating over it.
void TestNarrowWindow::overviewEndsClearOfTheAddButton()
{
    QFETCH(QSize, size);
    test::AppFixture f(size, QStringLiteral("en"), fillArchive);
    QVERIFY(f.show());
    auto *overview = qobject_cast<OverviewPage *>(f.home()->currentPage());
    QVERIFY(overview);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    QTRY_VERIFY(!overview->topLocationsCard()->rows().isEmpty());
    QScrollArea *scroll = overview->scrollArea();
    QScrollBar *bar = scroll->verticalScrollBar();
    // Laid out: the page scrolls exactly by what does not fit.
    QTRY_COMPARE(bar->maximum(), std::max(0, scroll->widget()->height() - scroll->viewport()->height()));
    bar->setValue(bar->maximum());

    QWidget *window = f.app.get();
    const QRect add(f.home()->addButton()->mapTo(window, QPoint()), f.home()->addButton()->size());
    const QRect viewport(scroll->viewport()->mapTo(window, QPoint()), scroll->viewport()->size());
    QStringList covered;
    for (QWidget *widget : overview->findChildren<QWidget *>()) {
        const bool watched = qobject_cast<QAbstractButton *>(widget) || widget->inherits("kelvara::ui::Card");
        const QRect shown = QRect(widget->mapTo(window, QPoint()), widget->size()).intersected(viewport);
        if (watched && widget->isVisible() && shown.intersects(add))
            covered << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
    }
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestNarrowWindow)
#include "tst_narrow_window.moc"
