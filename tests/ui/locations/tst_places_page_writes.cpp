/*
 * Drives a real places page in a test window over an archive, checking that its dialogs and its
 * drag write changes: a new place, a series, a place moved onto another place or onto the
 * top-level strip. Each test builds its own WritesFixture, which adds five places, stores Room as
 * open in the preferences and then puts a LocationsPage in the window. Input goes through QTest
 * mouse and key events, some of them on the window handle so they reach whatever lies under the
 * pointer. Results are polled with QTRY_, then undone with one undoByKey and polled again.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include "archive_window.h"
#include "ui/locations/location_drag.h"
#include "ui/locations/location_editor_dialog.h"
#include "ui/locations/location_list.h"
#include "ui/locations/location_series_dialog.h"
#include "ui/locations/locations_page.h"
#include "ui/locations/tree_row.h"
#include "ui/shared/dialog_host.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;
using namespace kelvara::ui::locations;

namespace {

using K = LocationKind;

// The places page over a real archive: Room (Cabinet (Drawer), Shelf), Attic; Room open,
// Cabinet closed.
struct WritesFixture : test::ArchiveWindow
{
    // Null until build() runs; every helper below dereferences it.
    LocationsPage *page = nullptr;

    WritesFixture()
        : ArchiveWindow(QSize(900, 700))
    {
    }

    bool build()
    {
        // Parents are added first because each child needs the id that add returned for its
        // parent.
        const QString room = add(QStringLiteral("Room"), K::warehouse);
        const QString cabinet = add(QStringLiteral("Cabinet"), K::cabinet, room);
        add(QStringLiteral("Drawer"), K::drawer, cabinet);
        add(QStringLiteral("Shelf"), K::shelf, room);
        add(QStringLiteral("Attic"), K::warehouse);
        // The open set is written and awaited before the page exists, so the page is built with
        // Room already open; Cabinet stays closed and Drawer hidden.
        test::await(services->preferencesStore().update(
            services->preferencesStore().value().copyWith({.expandedLocations = QStringList{room}})));
        auto *layout = new QVBoxLayout(&w.window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new LocationsPage(*providers);
        layout->addWidget(page);
        // False if the window does not show or the tree does not catch up; each test checks it
        // with QVERIFY.
        return w.show() && treeCaughtUp();
    }

    QStringList rowNames() const
    {
        QStringList names;
        // Names come from the list's content rows in display order, so only the rows currently
        // shown are listed.
        for (const ListRow &row : page->list()->content().rows)
            names << row.row.location.name;
        return names;
    }
    TreeRow *row(const QString &name) const { return page->list()->rowWidget(rowNames().indexOf(name)); }
    // A point on a row's content, clear of its chevron and its menu button.
    QPoint on(const QString &name) const
    {
        QWidget *content = row(name)->content();
        return QPoint(content->width() / 3, content->height() / 2);
    }
    // The topmost dialog on the window's host; tests poll for it to become null to see a dialog
    // close.
    Dialog *dialog() const { return DialogHost::of(&w.window).top(); }
    LocationDrag *drag() const { return page->findChild<LocationDrag *>(); }
};

} // namespace

// The places page writing through its dialogs and its drag: a new place, a series, places moved.
class TestPlacesPageWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void newPlaceButtonCreatesAPlace();
    void seriesActionCreatesASeries();
    void longPressDragOntoAClosedPlaceMovesItAndOpensIt();
    void dragOntoTheStripMovesToTheTopLevel();
    void dragStartMovesNoRowAndTheChipIsOnThePointer();
    void pressAnywhereOnARowStartsTheDrag_data();
    void pressAnywhereOnARowStartsTheDrag();
};

void TestPlacesPageWrites::initTestCase()
{
    // The theme is applied once before any test; the drag test compares a pixel with
    // Theme::current().
    test::applyTheme();
}

void TestPlacesPageWrites::newPlaceButtonCreatesAPlace()
{
    WritesFixture f;
    QVERIFY(f.build());
    // The button may be created or shown only after layout, so its visibility is polled.
    QTRY_VERIFY(f.page->newPlaceButton() && f.page->newPlaceButton()->isVisible());
    QTest::mouseClick(f.page->newPlaceButton(), Qt::LeftButton);
    auto *editor = qobject_cast<LocationEditorDialog *>(f.dialog());
    QVERIFY(editor);
    // The editor opened from this button must be creating a place, not editing one.
    QVERIFY(!editor->isEditing());
    QTRY_VERIFY(editor->nameEdit()->isVisible());
    // keyClicks goes to the focused edit, so focus is set first.
    editor->nameEdit()->setFocus();
    QTest::keyClicks(editor->nameEdit(), QStringLiteral("Garage"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

    QTRY_VERIFY(f.placeNamed("Garage"));
    // Nothing was selected, so the new place lands at the top level.
    QCOMPARE(f.placeNamed("Garage")->parentId, std::nullopt);
    QTRY_VERIFY(!f.dialog());
    QTRY_VERIFY(f.rowNames().contains(QStringLiteral("Garage")));

    // One undo removes the created place.
    f.undoByKey();
    QTRY_VERIFY(!f.placeNamed("Garage"));
}

void TestPlacesPageWrites::seriesActionCreatesASeries()
{
    WritesFixture f;
    QVERIFY(f.build());
    const Location cabinet = *f.placeNamed("Cabinet");
    // The series dialog is opened through the page's action dispatcher, with Cabinet as the
    // parent.
    f.page->runAction(LocationAction::addSeries, cabinet);
    auto *series = qobject_cast<LocationSeriesDialog *>(f.dialog());
    QVERIFY(series);
    QTRY_VERIFY(series->prefixEdit()->isVisible());
    for (auto [edit, text] : {std::pair{series->prefixEdit(), "B"}, {series->fromEdit(), "1"}, {series->toEdit(), "3"}}) {
        edit->setFocus();
        // selectAll makes the typed text replace whatever the field already holds.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    QTest::mouseClick(series->createButton(), Qt::LeftButton);

    // The last of B1 to B3 is awaited before all three are checked under Cabinet.
    QTRY_VERIFY(f.placeNamed("B3"));
    for (const QString name : {"B1", "B2", "B3"})
        QCOMPARE(f.placeNamed(name)->parentId, std::optional(cabinet.id));
    QTRY_VERIFY(!f.dialog());

    // A single undo takes back the whole series, first and last member alike.
    f.undoByKey();
    QTRY_VERIFY(!f.placeNamed("B1"));
    QVERIFY(!f.placeNamed("B3"));
}

void TestPlacesPageWrites::longPressDragOntoAClosedPlaceMovesItAndOpensIt()
{
    WritesFixture f;
    QVERIFY(f.build());
    const QString cabinet = f.placeNamed("Cabinet")->id;
    const QString room = f.placeNamed("Room")->id;
    // Attic and Room at the top, Cabinet and Shelf inside the open Room, Drawer hidden in the
    // closed Cabinet.
    QTRY_COMPARE(f.rowNames(), (QStringList{"Attic", "Room", "Cabinet", "Shelf"}));
    QVERIFY(!f.page->rootTarget() || !f.page->rootTarget()->isVisible());

    // The press is held without a release; the drag starts only once the long press has run out.
    QTest::mousePress(f.row("Shelf")->content(), Qt::LeftButton, {}, f.on("Shelf"));
    // The long press starts the drag.
    QVERIFY(QTest::qWaitFor([&] { return f.page->draggingId().has_value(); }));
    QCOMPARE(f.page->draggingId(), f.placeNamed("Shelf")->id);
    QVERIFY(f.page->rootTarget() && f.page->rootTarget()->isVisible());
    // The dragged row is faded, the others are not.
    QVERIFY(f.row("Shelf")->graphicsEffect());
    QVERIFY(!f.row("Cabinet")->graphicsEffect());

    QTest::mouseMove(f.row("Cabinet")->content(), f.on("Cabinet"));
    QCOMPARE(f.drag()->targetId(), std::optional(cabinet));
    // The row that would take the drop is outlined in the primary colour, behind its content.
    const QRect box = f.row("Cabinet")->contentRect();
    // A point 2 inside the content box's left edge, at its vertical middle, lies on the outline.
    const QPoint border(box.left() + 2, box.center().y());
    QCOMPARE(f.row("Cabinet")->grab().toImage().pixelColor(border), Theme::current().colors.primary());
    QTest::mouseRelease(f.row("Cabinet")->content(), Qt::LeftButton, {}, f.on("Cabinet"));
    // Release ends the drag at once, so this is checked without polling.
    QCOMPARE(f.page->draggingId(), std::nullopt);
    QVERIFY(!f.page->rootTarget()->isVisible());

    QTRY_COMPARE(f.placeNamed("Shelf")->parentId, std::optional(cabinet));
    // The drop opens Cabinet, so Drawer and the moved Shelf both appear under it.
    QTRY_VERIFY(f.openSet().contains(cabinet));
    QTRY_COMPARE(f.rowNames(), (QStringList{"Attic", "Room", "Cabinet", "Drawer", "Shelf"}));
    QVERIFY(!f.row("Shelf")->graphicsEffect());

    f.undoByKey();
    QTRY_COMPARE(f.placeNamed("Shelf")->parentId, std::optional(room));
}

void TestPlacesPageWrites::dragOntoTheStripMovesToTheTopLevel()
{
    WritesFixture f;
    QVERIFY(f.build());
    const QString room = f.placeNamed("Room")->id;
    QTRY_VERIFY(f.row("Cabinet"));

    // Here too the drag is started by holding the press on the row.
    QTest::mousePress(f.row("Cabinet")->content(), Qt::LeftButton, {}, f.on("Cabinet"));
    QVERIFY(QTest::qWaitFor([&] { return f.page->draggingId().has_value(); }));
    auto *strip = qobject_cast<RootDropStrip *>(f.page->rootTarget());
    QVERIFY(strip && strip->isVisible());
    QTest::mouseMove(strip, strip->boxRect().center());
    // Hovering over the strip's box makes it the active target.
    QVERIFY(strip->isActive());
    QTest::mouseRelease(strip, Qt::LeftButton, {}, strip->boxRect().center());

    QTRY_COMPARE(f.placeNamed("Cabinet")->parentId, std::nullopt);
    // The strip hides again once the drop is done.
    QVERIFY(!strip->isVisible());

    f.undoByKey();
    QTRY_COMPARE(f.placeNamed("Cabinet")->parentId, std::optional(room));
}

// The strip lies over the top of the list: the row under the pointer stays the same as the drag
// starts, and the chip is carried on the pointer, not at the row's corner. The pointer goes
// through the window, as a real one does, to whatever lies under it.
void TestPlacesPageWrites::dragStartMovesNoRowAndTheChipIsOnThePointer()
{
    WritesFixture f;
    QVERIFY(f.build());
    QTRY_VERIFY(f.row("Shelf"));
    // The filter chips take their height once laid out.
    test::settle(100);
    QWidget *window = &f.w.window;
    QWindow *handle = window->windowHandle();
    const LocationList *list = f.page->list();
    // These helpers work in window coordinates because the events below are sent to the window
    // handle, not to a chosen widget.
    const auto onWindow = [&](const QString &name) { return f.row(name)->content()->mapTo(window, f.on(name)); };
    const auto rowUnder = [&](QPoint at) { return list->rowAt(list->viewport()->mapFrom(window, at)); };
    const auto rowGeometry = [&](const QString &name) {
        const TreeRow *row = f.row(name);
        return QRect(row->mapTo(window, QPoint(0, 0)), row->size());
    };
    const auto chipOffset = [&](QPoint pointer) { return f.drag()->feedback()->geometry().center() - pointer; };

    const QPoint pointer = onWindow("Shelf");
    const QRect before = rowGeometry("Shelf");
    // The row under the pointer before the press, compared again once the drag has started.
    const std::optional<qsizetype> under = rowUnder(pointer);
    QCOMPARE(under, std::optional<qsizetype>(f.rowNames().indexOf("Shelf")));
    // Counts open requests to prove the press was not taken as a tap.
    QSignalSpy opened(f.page, &LocationsPage::openRequested);
    QTest::mousePress(handle, Qt::LeftButton, {}, pointer);
    QTRY_COMPARE(f.page->draggingId(), f.placeNamed("Shelf")->id);
    // The row let go of the press without taking it as a tap.
    QCOMPARE(opened.count(), 0);
    QCOMPARE(f.page->selectedId(), std::nullopt);
    QVERIFY(f.page->rootTarget()->isVisible());
    QCOMPARE(rowGeometry("Shelf"), before);
    QCOMPARE(rowUnder(pointer), under);
    // Over its own row, where it cannot go: no row is highlighted, the strip is not active.
    QCOMPARE(f.drag()->targetId(), std::nullopt);
    QVERIFY(!static_cast<RootDropStrip *>(f.page->rootTarget())->isActive());
    // The chip's centre must lie within 2 of the pointer, measured as a Manhattan length.
    QVERIFY2(chipOffset(pointer).manhattanLength() <= 2,
             qPrintable(QStringLiteral("chip centre %1,%2 from the pointer").arg(chipOffset(pointer).x()).arg(chipOffset(pointer).y())));

    // The chip comes along.
    const QPoint further = onWindow("Cabinet") + QPoint(40, 0);
    QTest::mouseMove(handle, further);
    QVERIFY(chipOffset(further).manhattanLength() <= 2);
    QCOMPARE(f.drag()->targetId(), f.placeNamed("Cabinet")->id);
    // Escape cancels the drag before the release, so the release drops nothing and Shelf stays in
    // Room.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, further);
    QVERIFY(!f.page->rootTarget()->isVisible());
    QCOMPARE(f.placeNamed("Shelf")->parentId, f.placeNamed("Room")->id);
}

void TestPlacesPageWrites::pressAnywhereOnARowStartsTheDrag_data()
{
    QTest::addColumn<bool>("onContent");
    QTest::newRow("on its content") << true;
    // Left of the content, where the tree lines run: the row passes the press on to the list.
    QTest::newRow("on its lead") << false;
}

void TestPlacesPageWrites::pressAnywhereOnARowStartsTheDrag()
{
    QFETCH(bool, onContent);
    WritesFixture f;
    QVERIFY(f.build());
    QTRY_VERIFY(f.row("Shelf"));
    QWidget *window = &f.w.window;
    const TreeRow *row = f.row("Shelf");
    // For the lead, a quarter of the way to the content's left edge at the row's vertical middle.
    const QPoint at = onContent ? row->content()->mapTo(window, f.on("Shelf"))
                                : row->mapTo(window, QPoint(row->contentRect().left() / 4, row->height() / 2));
    // Guards the lead case: its point must lie outside the content widget.
    QVERIFY(!row->content()->geometry().contains(row->mapFrom(window, at)) || onContent);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(f.page->draggingId(), f.placeNamed("Shelf")->id);
    // Escape cancels the drag so the release moves nothing; the test checks only that the drag
    // started and ended.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(f.page->draggingId(), std::nullopt);
}

// The widget tests need a full application object.
QTEST_MAIN(TestPlacesPageWrites)
#include "tst_places_page_writes.moc"
