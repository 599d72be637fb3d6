// The home page: which navigation it shows at which size, the title, the add button per
// destination, a destination made anew each time it is chosen, and the overview and settings
// pages as destinations; over the real root view and archive, driven by real clicks.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app_fixture.h"
#include "ui/home/home_layout.h"
#include "ui/home/navigation_bars.h"
#include "ui/inventory/inventory_page.h"
#include "ui/overview/overview_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shared/add_button.h"
#include "ui/shared/formatting.h"
#include "ui/shared/navigator.h"
#include "ui/shared/placeholder_page.h"
#include "ui/shared/top_bar.h"
#include "ui/where_is/where_is_page.h"

using namespace kelvara;
using namespace kelvara::ui;

// Registering HomeDestination lets QTest::addColumn and QFETCH store it in data rows, as
// addButtonPerDestination does.
Q_DECLARE_METATYPE(kelvara::ui::HomeDestination)

namespace {

// The destinations of the navigation shown now.
NavigationDestinations *navigation(HomePage *home)
{
    // The rail and the bottom bar share the NavigationDestinations base. isWideLayout picks the
    // one shown now, so clicks always reach a visible widget. The casts give both branches of the
    // conditional one type.
    return home->isWideLayout() ? static_cast<NavigationDestinations *>(home->rail())
                                : static_cast<NavigationDestinations *>(home->bottomBar());
}

// A real left click on the item at indexOf(destination), so the choice takes the same path as a
// user's. The items are in the order checked in railLabelsFollowHeight: overview, inventory,
// locations, sets, settings.
void choose(HomePage *home, HomeDestination destination)
{
    QTest::mouseClick(navigation(home)->items().at(indexOf(destination)), Qt::LeftButton);
}

} // namespace

// Each slot builds its own AppFixture, so no window, archive or chosen destination carries over
// from one test to the next.
class TestHomePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutFollowsWidth_data();
    void layoutFollowsWidth();
    void railLabelsFollowHeight_data();
    void railLabelsFollowHeight();
    void railKeepsItsWidthInEveryLanguage_data();
    void railKeepsItsWidthInEveryLanguage();
    void addButtonPerDestination_data();
    void addButtonPerDestination();
    void destinationIsMadeAnewWhenReopened();
    void overviewAndSettingsPages_data();
    void overviewAndSettingsPages();
    void topBarOpensPagesOnTop();
};

// The rows bracket the switch. 800 is the narrowest width with the rail and 799 the widest with
// the bottom bar. The wide form titles the bar with the product name; the narrow form titles it
// with the destination, which is the overview on opening.
void TestHomePage::layoutFollowsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("rail");
    QTest::addColumn<QString>("title");
    QTest::newRow("800: side rail, product name") << 800 << true << "Kelvara";
    QTest::newRow("799: bottom bar, destination") << 799 << false << "Overview";
    QTest::newRow("400: bottom bar, destination") << 400 << false << "Overview";
}

void TestHomePage::layoutFollowsWidth()
{
    QFETCH(int, width);
    QFETCH(bool, rail);
    QFETCH(QString, title);
    test::AppFixture f({width, 700});
    QVERIFY(f.show());
    HomePage *home = f.home();
    // The home page must fill the window's width, so the width under test is the one its layout
    // actually sees.
    QCOMPARE(home->width(), width);
    QCOMPARE(home->rail()->isVisible(), rail);
    QCOMPARE(home->bottomBar()->isVisible(), !rail);
    QCOMPARE(home->topBar()->title(), title);

    // The same when the window is resized across the line.
    f.app->resize(rail ? 799 : 800, 700);
    // The switch happens only once the resize has been handled, hence the polling. For the 800
    // row, the window goes to 799 and the bottom bar and the "Overview" title must appear.
    QTRY_COMPARE(home->rail()->isVisible(), !rail);
    QCOMPARE(home->bottomBar()->isVisible(), rail);
    QCOMPARE(home->topBar()->title(), rail ? QStringLiteral("Overview") : QStringLiteral("Kelvara"));
}

void TestHomePage::railLabelsFollowHeight_data()
{
    // The rail's height is the window's height less TopBar::barHeight, so each row sets the window
    // to give exactly 376 or 375.
    QTest::addColumn<int>("railHeight");
    QTest::addColumn<bool>("labels");
    QTest::newRow("376: labels") << 376 << true;
    QTest::newRow("375: icons, labels as tooltips") << 375 << false;
}

void TestHomePage::railLabelsFollowHeight()
{
    QFETCH(int, railHeight);
    QFETCH(bool, labels);
    // For example, for the 375 row the window is 375 + TopBar::barHeight high.
    test::AppFixture f({1000, railHeight + TopBar::barHeight});
    QVERIFY(f.show());
    NavigationRail *rail = f.home()->rail();
    QCOMPARE(rail->height(), railHeight);
    QCOMPARE(rail->showsLabels(), labels);
    const QStringList names{"Overview", "Inventory", "Locations", "Sets", "Settings"};
    for (int i = 0; i < kHomeDestinationCount; ++i) {
        NavigationItem *item = rail->items().at(i);
        QCOMPARE(item->label(), names.at(i));
        QCOMPARE(item->showsLabel(), labels);
        // The selected destination (the overview) shows its filled icon and no tooltip.
        const bool tip = !labels && i != 0;
        QCOMPARE(item->toolTip(), tip ? plainToolTip(names.at(i)) : QString());
    }
}

void TestHomePage::railKeepsItsWidthInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"en", "de", "fr", "es", "it", "pt"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

// Long labels ("Einstellungen") do not widen the rail and move every page with it.
void TestHomePage::railKeepsItsWidthInEveryLanguage()
{
    QFETCH(QString, language);
    test::AppFixture f({1000, 700}, language);
    QVERIFY(f.show());
    NavigationRail *rail = f.home()->rail();
    // Waits until the translation is loaded: in any language but English, the last label must stop
    // reading "Settings". For "en" the condition holds at once.
    QTRY_VERIFY(rail->items().constLast()->label() != QStringLiteral("Settings") || language == QLatin1String("en"));
    // The rail is 80 wide in every language. The page must start at x 81, just past it, so a long
    // label never shifts the pages.
    QCOMPARE(rail->width(), 80);
    QWidget *page = f.home()->currentPage();
    QCOMPARE(page->mapTo(f.app.get(), QPoint()).x(), 81);
}

void TestHomePage::addButtonPerDestination_data()
{
    // Only the overview and the inventory carry an add button. narrowTitle is what the top bar
    // shows when the bottom bar is in use.
    QTest::addColumn<HomeDestination>("destination");
    QTest::addColumn<bool>("addButton");
    QTest::addColumn<QString>("narrowTitle");
    QTest::newRow("overview") << HomeDestination::overview << true << "Overview";
    QTest::newRow("inventory") << HomeDestination::inventory << true << "Inventory";
    QTest::newRow("locations") << HomeDestination::locations << false << "Locations";
    QTest::newRow("sets") << HomeDestination::sets << false << "Sets";
    QTest::newRow("settings") << HomeDestination::settings << false << "Settings";
}

void TestHomePage::addButtonPerDestination()
{
    QFETCH(HomeDestination, destination);
    QFETCH(bool, addButton);
    QFETCH(QString, narrowTitle);
    // Each width gets a fresh fixture: 1000 lays out the rail, 500 the bottom bar.
    for (int width : {1000, 500}) {
        test::AppFixture f({width, 700});
        QVERIFY(f.show());
        // From another destination, so that the button's state really changes with the choice.
        choose(f.home(), destination == HomeDestination::sets ? HomeDestination::inventory : HomeDestination::sets);
        // For the overview row, the clicks go sets then overview, so the add button must turn from
        // hidden to shown.
        choose(f.home(), destination);
        QCOMPARE(f.home()->destination(), destination);
        QCOMPARE(navigation(f.home())->currentIndex(), indexOf(destination));
        QCOMPARE(f.home()->addButton()->isVisible(), addButton);
        if (addButton) {
            QCOMPARE(f.home()->addButton()->text(), QStringLiteral("Add pieces"));
            // Inside the page, above the bottom bar when there is one.
            const QRect button = f.home()->addButton()->geometry();
            QVERIFY(f.home()->rect().contains(button));
            // 16 from the page's end and bottom.
            const QWidget *page = f.home()->currentPage();
            const QRect pageRect(page->mapTo(f.home(), QPoint()), page->size());
            // right() and bottom() are both inclusive, so equal gaps of 16 put the button's corner
            // 16 inside the page's corner.
            QCOMPARE(pageRect.right() - button.right(), 16);
            QCOMPARE(pageRect.bottom() - button.bottom(), 16);
            QCOMPARE(f.home()->addButton()->iconSize(), QSize(24, 24));
            if (f.home()->bottomBar()->isVisible())
                QVERIFY(button.bottom() < f.home()->bottomBar()->geometry().top());
        }
        // kHomeWideFrom is where the wide form begins. At 1000 the title is the product name; at
        // 500 it is the row's narrowTitle.
        QCOMPARE(f.home()->topBar()->title(), width >= kHomeWideFrom ? QStringLiteral("Kelvara") : narrowTitle);
    }
}

void TestHomePage::destinationIsMadeAnewWhenReopened()
{
    test::AppFixture f;
    QVERIFY(f.show());
    choose(f.home(), HomeDestination::inventory);
    // A QPointer becomes null when the page is destroyed, so the test can watch for its deletion
    // without holding a dangling pointer.
    QPointer<QWidget> first = f.home()->currentPage();
    QVERIFY(first);
    // Choosing the current destination again keeps its page.
    choose(f.home(), HomeDestination::inventory);
    QCOMPARE(f.home()->currentPage(), first.data());

    choose(f.home(), HomeDestination::sets);
    // Only the current destination's page exists.
    QTRY_VERIFY(first.isNull());
    choose(f.home(), HomeDestination::inventory);
    QVERIFY(f.home()->currentPage());
    QVERIFY(f.home()->currentPage()->isVisible());
    // Exactly one InventoryPage child, so the reopened destination has not kept an older page
    // alongside the new one.
    QTRY_COMPARE(f.home()->findChildren<inventory::InventoryPage *>().size(), 1);
}

void TestHomePage::overviewAndSettingsPages_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("side rail") << 1000;
    QTest::newRow("bottom bar") << 500;
}

void TestHomePage::overviewAndSettingsPages()
{
    QFETCH(int, width);
    test::AppFixture f({width, 700});
    QVERIFY(f.show());
    // The overview is the page shown on opening. The pointer is kept only to see it destroyed once
    // settings is chosen.
    QPointer<OverviewPage> overview = qobject_cast<OverviewPage *>(f.home()->currentPage());
    QVERIFY(overview);
    choose(f.home(), HomeDestination::settings);
    QVERIFY(qobject_cast<SettingsPage *>(f.home()->currentPage()));
    QCOMPARE(f.home()->destination(), HomeDestination::settings);
    QCOMPARE(navigation(f.home())->currentIndex(), indexOf(HomeDestination::settings));
    // Polled, because leaving the overview may destroy its page after the switch.
    QTRY_VERIFY(!overview);
    QVERIFY(!f.home()->addButton()->isVisible());
}

void TestHomePage::topBarOpensPagesOnTop()
{
    test::AppFixture f;
    QVERIFY(f.show());
    QCOMPARE(f.home()->whereIsButton()->toolTip(), QStringLiteral("Where is it?"));
    QCOMPARE(f.home()->photoButton()->toolTip(), QStringLiteral("Find a part from a photo"));
    // Navigator::of returns the stack that pages are pushed onto above the home page.
    Navigator &navigator = Navigator::of(f.home());
    QTest::mouseClick(f.home()->whereIsButton(), Qt::LeftButton);
    // One click pushes exactly one page.
    QCOMPARE(navigator.pushedPages().size(), 1);
    auto *page = qobject_cast<where_is::WhereIsPage *>(navigator.top());
    QVERIFY(page);
    QCOMPARE(page->topBar()->title(), QStringLiteral("Where is it?"));
    // Focus reaches the search field only after the page is shown, hence the polling.
    QTRY_VERIFY(page->searchField()->hasFocus());
    QVERIFY(page->topBar()->backButton()->isVisible());
    // The pushed page hides the home page beneath it.
    QVERIFY(!f.home()->isVisible());

    // Back, and the home page is as it was.
    QTest::mouseClick(page->topBar()->backButton(), Qt::LeftButton);
    QVERIFY(!navigator.canPop());
    QVERIFY(f.home()->isVisible());
    QCOMPARE(f.home()->destination(), HomeDestination::overview);

    // Escape leaves a page too (the photo finder's, once photos may be sent).
    f.setPreferences({.photoRecognitionAccepted = true});
    // With photo recognition accepted in the preferences, the click pushes the photo finder's
    // page.
    QTest::mouseClick(f.home()->photoButton(), Qt::LeftButton);
    QTRY_VERIFY(navigator.canPop());
    // Escape goes to the widget with focus, or to the top page when nothing has focus, so the key
    // always reaches the pushed page.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : navigator.top(), Qt::Key_Escape);
    QVERIFY(!navigator.canPop());
}

// QTEST_MAIN creates the application and runs every private slot in turn, each _data slot first.
QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
