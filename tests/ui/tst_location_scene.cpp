/*
 * Drives a LocationScene inside a plain widget with real mouse events and timers, and checks what
 * reaches its open and menu handlers, along with its cursor, tooltips, scrolling and repainting.
 * Each test calls setUp with a list of places: it builds a fresh localization scope, root widget
 * and scene, feeds the scene a tree, totals, inventory rows and an occupancy model, and records
 * handler calls in m_calls. pointOf turns a place id into a viewport point through the scene's own
 * layout, so taps land wherever the layout put the place. cleanup destroys the widget before the
 * scope and hides any tooltip left showing.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "data/archive/place_fixtures.h"
#include "l10n/localization_scope.h"
#include "ui/app_fonts.h"
#include "ui/location_scene/location_scene.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::ui;
using archive::Location;
using archive::LocationKind;
using namespace kelvara::archive::fixtures;

namespace {

// Shorthand for a place of a given kind; it only reorders the arguments passed to place.
Location kind(const QString &id, LocationKind k, const std::optional<QString> &parent = std::nullopt)
{
    return place(id, parent, k);
}

// Room "Workshop" with a measured cabinet of 2 x 8 drawers (one holding 12 pieces) and a box
// named like markup; a bag on the floor; a 40-column cabinet when asked for.
QList<Location> storage(bool wideGrid = false)
{
    Location room = kind("R", LocationKind::warehouse);
    room.name = QStringLiteral("Workshop");
    Location box = kind("B", LocationKind::box, "R");
    box.name = QStringLiteral("<b>Bold</b>");
    // The cabinet gets a 2 by 8 grid and measured sizes, and drawer D sits in its cell (0, 0). The
    // bag has no parent, so it stands apart from the room.
    QList<Location> places{room, measured(withGrid(kind("C", LocationKind::cabinet, "R"), 2, 8), 320, 100, 60),
                           inCell(kind("D", LocationKind::drawer, "C"), 0, 0), box, kind("G", LocationKind::bag)};
    // The 40-column cabinet is added only when asked for, by the scrolling test.
    if (wideGrid)
        places.append(withGrid(kind("W", LocationKind::cabinet, "R"), 1, 40));
    return places;
}

// Records what the scene's handlers receive, in order: the id of each opened place, and the id and
// global position of each menu request.
struct Calls
{
    QStringList opened;
    QList<std::pair<QString, QPoint>> menus;
};

} // namespace

// The map view as the user meets it: taps, secondary clicks, long presses, tooltips, scrolling.
class TestLocationScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tapOpensTheInnermostPlace();
    void secondaryClickAsksForTheMenuOnRelease();
    void longPressAsksForTheMenuAndOpensNothing();
    void pointerMovedAwayIsNoTap();
    void toolTipAfterTheMouseRests();
    void wideGridScrollsSideways();
    void brightnessRepaintsWithoutNewLayout();
    void plaqueFollowsTheLanguage();

private:
    void setUp(const QList<Location> &places, int width = 1000, int height = 600);
    QPoint pointOf(const QString &id, QPointF offset = QPointF(-1, -1)) const;

    std::unique_ptr<l10n::LocalizationScope> m_scope;
    std::unique_ptr<QWidget> m_root;
    LocationScene *m_scene = nullptr;
    Calls m_calls;
    // setUp passes the scene this model's address, so the model is kept in the fixture rather than
    // as a local. The optional lets each test emplace a new one.
    std::optional<archive::OccupancyModel> m_model;
};

void TestLocationScene::initTestCase()
{
    // Fonts are loaded once for the whole run, and an empty returned list counts as success.
    QVERIFY(loadApplicationFonts().isEmpty());
}

void TestLocationScene::init()
{
    // Each test starts from the light theme, so a theme set by one test, such as the dark one in
    // brightnessRepaintsWithoutNewLayout, does not carry over.
    setCurrentTheme(buildTheme(AppPalette::scaffale, Brightness::light));
    m_calls = {};
}

void TestLocationScene::cleanup()
{
    // The root widget, which owns the scene, goes before the scope it was attached to. The tooltip
    // is hidden because one shown by this test would still be visible when the next test checks
    // for none.
    m_root.reset();
    m_scope.reset();
    QToolTip::hideText();
}

void TestLocationScene::setUp(const QList<Location> &places, int width, int height)
{
    m_scope = std::make_unique<l10n::LocalizationScope>();
    // English is fixed so the tooltip and plaque texts compared below do not depend on the
    // machine's language.
    m_scope->setPreferredLanguage(QStringLiteral("en"));
    m_root = std::make_unique<QWidget>();
    m_scope->attach(m_root.get());
    auto *layout = new QVBoxLayout(m_root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_scene = new LocationScene(m_root.get());
    layout->addWidget(m_scene);
    m_root->resize(width, height);
    m_root->show();
    // Waiting for exposure gives the viewport its final size before the inputs are set and points
    // are read from the layout.
    QVERIFY(QTest::qWaitForWindowExposed(m_root.get()));

    const archive::LocationTree tree(places);
    QList<archive::Lot> lots{lot("L1", "3001", 4, 12, QStringLiteral("D"))};
    // The single lot lies in drawer D. The lookup gives every part the same 1000, and the
    // tooltip's 20% figure below is derived from that value together with 0.5.
    m_model.emplace(lots, tree, [](const QString &) { return std::optional<double>(1000.0); }, 0.5);
    QList<InventoryRow> rows;
    for (const archive::Lot &l : lots) {
        InventoryRow row;
        row.lot = l;
        rows.append(row);
    }
    // Totals are given directly: the same count for the drawer and for each place above it. Places
    // without an entry, such as B and G, show 0 pieces.
    const QHash<QString, archive::LocationTotal> totals{{"R", {1, 12}}, {"C", {1, 12}}, {"D", {1, 12}}};
    m_scene->setInputs(tree, totals, rows, &*m_model);
    // The handlers only record what they receive, so the tests can compare both the order and the
    // number of calls.
    m_scene->setOpenHandler([this](const Location &place) { m_calls.opened.append(place.id); });
    m_scene->setMenuHandler([this](const Location &place, const QPoint &global) { m_calls.menus.append({place.id, global}); });
}

// A point of the place in viewport coordinates: its centre, or an offset from its top left.
QPoint TestLocationScene::pointOf(const QString &id, QPointF offset) const
{
    // An id with no node gives a default QPoint, which is the viewport's top left corner.
    const scene::SceneNode *node = m_scene->sceneLayout().nodeOf(id);
    if (!node)
        return {};
    // A negative x in the offset means no offset was given, and the centre is used. Otherwise the
    // offset is measured from the rect's top left in scene coordinates, then mapped to the
    // viewport, which accounts for scrolling.
    const QPointF inside = offset.x() < 0 ? node->rect.center() : node->rect.topLeft() + offset;
    return m_scene->viewportPointOf(inside).toPoint();
}

void TestLocationScene::tapOpensTheInnermostPlace()
{
    setUp(storage());
    QWidget *view = m_scene->viewport();
    QTest::mouseClick(view, Qt::LeftButton, {}, pointOf("D"));
    QTest::mouseClick(view, Qt::LeftButton, {}, pointOf("C", QPointF(100, 20))); // a free cell
    QTest::mouseClick(view, Qt::LeftButton, {}, pointOf("G"));
    QTest::mouseClick(view, Qt::LeftButton, {}, pointOf("G") + QPoint(200, 0)); // beside the bag: no place
    // The click on an empty cell of the cabinet opens the cabinet rather than the drawer, and the
    // click beside the bag hits nothing, so only three ids are recorded.
    QCOMPARE(m_calls.opened, (QStringList{"D", "C", "G"}));
    QVERIFY(m_calls.menus.isEmpty());
    // The last click left the pointer over empty floor, where the cursor is the arrow; over a
    // place it turns into the pointing hand.
    QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(view, pointOf("D"));
    QCOMPARE(view->cursor().shape(), Qt::PointingHandCursor);
}

void TestLocationScene::secondaryClickAsksForTheMenuOnRelease()
{
    setUp(storage());
    QWidget *view = m_scene->viewport();
    const QPoint lid = pointOf("B", QPointF(10, 4));
    QTest::mousePress(view, Qt::RightButton, {}, lid);
    // Nothing is reported on press. The menu request comes only with the release, and it carries
    // the release point mapped to global coordinates.
    QVERIFY(m_calls.menus.isEmpty());
    QTest::mouseRelease(view, Qt::RightButton, {}, lid);
    QCOMPARE(m_calls.menus.size(), 1);
    QCOMPARE(m_calls.menus[0].first, QStringLiteral("B"));
    QCOMPARE(m_calls.menus[0].second, view->mapToGlobal(lid));
    QVERIFY(m_calls.opened.isEmpty());
}

void TestLocationScene::longPressAsksForTheMenuAndOpensNothing()
{
    setUp(storage());
    QWidget *view = m_scene->viewport();
    const QPoint drawer = pointOf("D");
    QElapsedTimer pressed;
    pressed.start();
    QTest::mousePress(view, Qt::LeftButton, {}, drawer);
    // Half the long-press time has passed, so no menu should have appeared yet.
    QTest::qWait(LocationScene::longPressMs / 2);
    // Not yet, unless a busy machine overslept the whole time (a timer may end 5 % early).
    if (pressed.elapsed() < LocationScene::longPressMs * 9 / 10)
        QVERIFY(m_calls.menus.isEmpty());
    // QTRY keeps polling until the long-press timer fires, up to its default timeout.
    QTRY_COMPARE(m_calls.menus.size(), 1);
    QCOMPARE(m_calls.menus[0].first, QStringLiteral("D"));
    QCOMPARE(m_calls.menus[0].second, view->mapToGlobal(drawer));
    // Releasing after a long press must neither open the place nor ask for a second menu.
    QTest::mouseRelease(view, Qt::LeftButton, {}, drawer);
    QVERIFY(m_calls.opened.isEmpty());
    QCOMPARE(m_calls.menus.size(), 1);
}

void TestLocationScene::pointerMovedAwayIsNoTap()
{
    setUp(storage());
    QWidget *view = m_scene->viewport();
    const QPoint start = pointOf("R", QPointF(200, 200));
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    // Moving 40 pixels after the press cancels both the tap and the long press. Even after waiting
    // past longPressMs no menu comes, and the release opens nothing.
    QTest::mouseMove(view, start + QPoint(40, 0));
    QTest::qWait(LocationScene::longPressMs + 100);
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(40, 0));
    QVERIFY(m_calls.opened.isEmpty());
    QVERIFY(m_calls.menus.isEmpty());
}

void TestLocationScene::toolTipAfterTheMouseRests()
{
    setUp(storage());
    QWidget *view = m_scene->viewport();
    // A press keeps the tooltip away, however long the pointer rests.
    QTest::mouseMove(view, pointOf("D"));
    QTest::mousePress(view, Qt::LeftButton, {}, pointOf("D"));
    QTest::qWait(LocationScene::toolTipDelayMs + 200);
    QTest::mouseRelease(view, Qt::LeftButton, {}, pointOf("D"));
    QVERIFY(!QToolTip::isVisible());

    QElapsedTimer resting;
    resting.start();
    // The timer starts at the move, so the half-delay check below is made only when the wait did
    // not overrun.
    QTest::mouseMove(view, pointOf("B"));
    QTest::qWait(LocationScene::toolTipDelayMs / 2);
    if (resting.elapsed() < LocationScene::toolTipDelayMs * 9 / 10)
        QVERIFY(!QToolTip::isVisible());
    QTRY_VERIFY(QToolTip::isVisible());
    // The box's name is shown as written, not as markup.
    QVERIFY2(QToolTip::text().contains(QStringLiteral("Workshop \u203A &lt;b&gt;Bold&lt;/b&gt;")), qPrintable(QToolTip::text()));
    // B has no entry in the totals, so its tooltip reports 0 pieces.
    QVERIFY(QToolTip::text().contains(QStringLiteral("0 pieces")));

    // toolTipOf builds the text without showing it, so the drawer's lines can be checked exactly.
    const QString drawer = m_scene->toolTipOf(*m_scene->sceneLayout().nodeOf("D"));
    const QStringList lines = drawer.split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("Workshop \u203A C \u203A D"));
    QCOMPARE(lines.value(1), QStringLiteral("12 pieces \u00B7 1 lot"));
    QCOMPARE(lines.value(2), QStringLiteral("20% full")); // 12 x 1000 mm³ of a sixteenth of the cabinet at half
    // Four lines in all; the fourth is not checked here.
    QCOMPARE(lines.size(), 4);
    const QString bag = m_scene->toolTipOf(*m_scene->sceneLayout().nodeOf("G"));
    // The bag has no parent, so its first line is just G, and it has no fill line.
    QCOMPARE(bag, QStringLiteral("G\n0 pieces \u00B7 0 lots"));
}

void TestLocationScene::wideGridScrollsSideways()
{
    setUp(storage(true), 600);
    // 40 columns of 16 at depth 1: 640 + 3 x 24, and the margins at either side.
    QCOMPARE(m_scene->sceneLayout().contentWidth, 712.0);
    QScrollBar *sideways = m_scene->horizontalScrollBar();
    // The scroll range is the content width plus 32 (the margins at either side) minus the visible
    // width. A 600-wide window cannot show 712 pixels, so the maximum is positive.
    QCOMPARE(sideways->maximum(), 712 + 32 - m_scene->viewport()->width());
    const QPoint before = pointOf("D");
    sideways->setValue(20);
    // Scrolling by 20 moves every place 20 pixels left in the viewport. A click at the moved point
    // still opens D, so hit testing follows the scroll.
    QCOMPARE(pointOf("D"), before - QPoint(20, 0));
    QTest::mouseClick(m_scene->viewport(), Qt::LeftButton, {}, pointOf("D"));
    QCOMPARE(m_calls.opened, QStringList{"D"});

    m_root->resize(1200, 600);
    // Once the viewport is wide enough, the layout is redone to fill it exactly, and nothing is
    // left to scroll. QTRY allows the re-layout to arrive after the resize.
    QTRY_COMPARE(m_scene->sceneLayout().contentWidth, m_scene->viewport()->width() - 32.0);
    QCOMPARE(sideways->maximum(), 0);
}

void TestLocationScene::brightnessRepaintsWithoutNewLayout()
{
    setUp(storage());
    const QPoint inRoom = pointOf("R", QPointF(600, 30));
    // Reads one pixel of the room's floor from a fresh grab, so each call sees the current paint.
    const auto pixel = [&] { return m_scene->viewport()->grab().toImage().pixelColor(inRoom).rgb(); };
    QCOMPARE(pixel(), QColor(0xFFF3EEE4).rgb());
    // The item count is compared after the theme change, to show the same items are repainted
    // rather than laid out again.
    const std::size_t items = m_scene->sceneLayout().items.size();
    setCurrentTheme(buildTheme(AppPalette::scaffale, Brightness::dark));
    QCOMPARE(pixel(), QColor(0xFF2A2E35).rgb());
    QCOMPARE(m_scene->sceneLayout().items.size(), items);
}

void TestLocationScene::plaqueFollowsTheLanguage()
{
    setUp(storage());
    const auto plaqueTotals = [&] {
        for (const scene::SceneItem &item : m_scene->sceneLayout().items) {
            // The plaque totals are found as the first text item of weight 400.
            if (item.type == scene::SceneItem::Type::text && item.font.weight == 400)
                return item.text;
        }
        return QString();
    };
    QCOMPARE(plaqueTotals(), QStringLiteral("12 pieces \u00B7 1 lot"));
    m_scope->setPreferredLanguage(QStringLiteral("de"));
    // Changing the scope's language changes the plaque text at once, without another setInputs
    // call.
    QCOMPARE(plaqueTotals(), QStringLiteral("12 Teile \u00B7 1 Posten"));
}

QTEST_MAIN(TestLocationScene)
#include "tst_location_scene.moc"
