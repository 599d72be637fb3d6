#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include "archive_window.h"
#include "preferences_store.h"
#include "ui/locations/location_drag.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;
using namespace kelvara::ui::locations;

namespace {

using K = LocationKind;
constexpr int kRowHeight = 40;

// A plain list of one button per place, in tree order, under the top-level strip: what a list
// gives the drag (its rows and where they lie), and taps that reach the rows.
struct DragFixture : test::ArchiveWindow
{
    RootDropStrip *strip = nullptr;
    QWidget *list = nullptr;
    QHash<QString, QPushButton *> rows;
    QHash<QString, QString> ids;
    QStringList tapped;
    LocationDrag *drag = nullptr;

    DragFixture()
        : ArchiveWindow(QSize(600, 600))
    {
    }

    std::optional<QString> parentOf(const QString &name) { return placeNamed(name)->parentId; }

    // Room (Cabinet (Drawer), Shelf, Bag), Attic; the list shows them all, Cabinet closed.
    bool build()
    {
        const QString room = add(QStringLiteral("Room"), K::warehouse);
        const QString cabinet = add(QStringLiteral("Cabinet"), K::cabinet, room);
        add(QStringLiteral("Drawer"), K::drawer, cabinet);
        add(QStringLiteral("Shelf"), K::shelf, room);
        add(QStringLiteral("Bag"), K::bag, room);
        add(QStringLiteral("Attic"), K::warehouse);
        test::await(services->preferencesStore().update(
            services->preferencesStore().value().copyWith({.expandedLocations = QStringList{room}})));

        auto *layout = new QVBoxLayout(&w.window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        strip = new RootDropStrip;
        strip->hide();
        layout->addWidget(strip);
        list = new QWidget;
        layout->addWidget(list, 1);
        const QStringList names{"Room", "Cabinet", "Drawer", "Shelf", "Bag", "Attic"};
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto *row = new QPushButton(list);
            row->setGeometry(0, int(i) * kRowHeight, 400, kRowHeight);
            // The name on the row leaves presses to the row, as a row's texts do.
            auto *name = new QLabel(names[i], row);
            name->setGeometry(100, 5, 200, kRowHeight - 10);
            QObject::connect(row, &QPushButton::clicked, [this, name = names[i]] { tapped.append(name); });
            rows.insert(names[i], row);
            ids.insert(names[i], placeNamed(names[i])->id);
        }
        drag = new LocationDrag(*providers, list, [this](const QPoint &at) -> std::optional<DragRow> {
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                if (it.value()->geometry().contains(at))
                    return DragRow{*(*providers->locationTreeProvider().value())[ids[it.key()]], it.value()->geometry()};
            }
            return std::nullopt;
        });
        drag->setRootStrip(strip);
        QObject::connect(drag, &LocationDrag::started, strip, &QWidget::show);
        QObject::connect(drag, &LocationDrag::ended, strip, &QWidget::hide);
        // The drop rule reads the places as the providers have them.
        return w.show() && treeCaughtUp();
    }

    QPoint centre(const QString &name) { return rows[name]->rect().center(); }

    // Holds the pointer down on a row for `ms`, through the window to what lies there.
    void press(const QString &name, int ms)
    {
        QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, {}, rows[name]->mapTo(&w.window, centre(name)));
        QTest::qWait(ms);
    }
    // Holds the pointer down on a row until the long press has started the drag; false when it
    // does not start.
    bool press(const QString &name)
    {
        QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, {}, rows[name]->mapTo(&w.window, centre(name)));
        return QTest::qWaitFor([this] { return drag->isDragging(); });
    }
    void moveOnto(QWidget *widget, QPoint at) { QTest::mouseMove(widget, at); }
    void moveOnto(const QString &name) { moveOnto(rows[name], centre(name)); }
    void releaseOn(QWidget *widget, QPoint at) { QTest::mouseRelease(widget, Qt::LeftButton, {}, at); }
    void releaseOn(const QString &name) { releaseOn(rows[name], centre(name)); }
    QPoint stripCentre() { return strip->boxRect().center(); }
};

} // namespace

class TestLocationDrag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void dropOnAClosedPlaceMovesItThereAndOpensIt();
    void dropOnTheStripMovesToTheTopLevel();
    void refusedDrops_data();
    void refusedDrops();
    void feedbackStaysUnderThePointer_data();
    void feedbackStaysUnderThePointer();
    void theRowPressedIsDraggedWhenRowsMove();
    void targetIsJudgedAtTheDrop();
    void shortPressesAndMovesStartNoDrag();
    void escapeCancels();
};

void TestLocationDrag::initTestCase()
{
    test::applyTheme();
}

void TestLocationDrag::dropOnAClosedPlaceMovesItThereAndOpensIt()
{
    DragFixture f;
    QVERIFY(f.build());
    const QString cabinet = f.placeNamed("Cabinet")->id;
    QVERIFY(!f.openSet().contains(cabinet));
    QSignalSpy targets(f.drag, &LocationDrag::targetChanged);

    QVERIFY(f.press("Shelf"));
    QCOMPARE(f.drag->draggingId(), f.placeNamed("Shelf")->id);
    QVERIFY(f.strip->isVisible());
    QVERIFY(f.drag->feedback() && f.drag->feedback()->isVisible());
    // The row let go when the drag took over: it does not stay pressed.
    QVERIFY(!f.rows["Shelf"]->isDown());

    f.moveOnto("Cabinet");
    QCOMPARE(f.drag->targetId(), std::optional(cabinet));
    QCOMPARE(targets.last().at(0).value<std::optional<QString>>(), std::optional(cabinet));
    f.releaseOn("Cabinet");
    QVERIFY(!f.drag->isDragging());
    QVERIFY(!f.strip->isVisible());
    // The release ended the drag: it is no tap on the row it started on.
    QVERIFY(f.tapped.isEmpty());

    QTRY_COMPARE(f.parentOf("Shelf"), std::optional(cabinet));
    // The last child of its new parent.
    QVERIFY(f.placeNamed("Shelf")->sortOrder > f.placeNamed("Drawer")->sortOrder);
    QTRY_VERIFY(f.openSet().contains(cabinet));

    f.undoByKey();
    QTRY_COMPARE(f.parentOf("Shelf"), f.placeNamed("Room")->id);
}

void TestLocationDrag::dropOnTheStripMovesToTheTopLevel()
{
    DragFixture f;
    QVERIFY(f.build());
    const QStringList open = f.openSet();

    QVERIFY(f.press("Cabinet"));
    QVERIFY(f.strip->isVisible());
    QVERIFY(!f.strip->isActive());
    f.moveOnto(f.strip, f.stripCentre());
    QVERIFY(f.strip->isActive());
    QCOMPARE(f.drag->targetId(), std::nullopt);
    f.releaseOn(f.strip, f.stripCentre());

    QTRY_COMPARE(f.parentOf("Cabinet"), std::nullopt);
    QVERIFY(f.placeNamed("Cabinet")->sortOrder > f.placeNamed("Attic")->sortOrder);
    test::settle();
    QCOMPARE(f.openSet(), open);

    f.undoByKey();
    QTRY_COMPARE(f.parentOf("Cabinet"), f.placeNamed("Room")->id);
}

void TestLocationDrag::refusedDrops_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target"); // empty: the strip

    QTest::newRow("onto its own parent") << "Shelf" << "Room";
    QTest::newRow("a top-level place onto the strip") << "Attic" << "";
    QTest::newRow("onto itself") << "Cabinet" << "Cabinet";
    QTest::newRow("onto a place below it") << "Room" << "Drawer";
    QTest::newRow("onto a bag") << "Shelf" << "Bag";
}

void TestLocationDrag::refusedDrops()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);

    DragFixture f;
    QVERIFY(f.build());
    const std::optional<QString> parent = f.parentOf(dragged);
    const QStringList open = f.openSet();

    QVERIFY(f.press(dragged));
    QWidget *at = target.isEmpty() ? static_cast<QWidget *>(f.strip) : f.rows[target];
    const QPoint point = target.isEmpty() ? f.stripCentre() : f.centre(target);
    f.moveOnto(at, point);
    // Not highlighted.
    QCOMPARE(f.drag->targetId(), std::nullopt);
    QVERIFY(!f.strip->isActive());
    f.releaseOn(at, point);
    QVERIFY(!f.drag->isDragging());

    test::settle(100);
    QCOMPARE(f.parentOf(dragged), parent);
    QCOMPARE(f.openSet(), open);
    QCOMPARE(f.repo().history().undoOp(), std::optional(ArchiveOp::addLocation));
}

void TestLocationDrag::feedbackStaysUnderThePointer_data()
{
    QTest::addColumn<QPoint>("grabbed"); // on the row, 400 x 40
    QTest::addColumn<bool>("kept");      // the grabbed point of the chip stays under the pointer

    QTest::newRow("near the corner") << QPoint(6, 5) << true;
    QTest::newRow("in the middle") << QPoint(200, 20) << false;
    QTest::newRow("near the far end") << QPoint(390, 35) << false;
}

void TestLocationDrag::feedbackStaysUnderThePointer()
{
    QFETCH(QPoint, grabbed);
    QFETCH(bool, kept);
    DragFixture f;
    QVERIFY(f.build());
    QWidget *window = &f.w.window;

    // Taken before the fixture's strip shows above its rows.
    const QPoint pointer = f.rows["Shelf"]->mapTo(window, grabbed);
    QTest::mousePress(f.rows["Shelf"], Qt::LeftButton, {}, grabbed);
    QTRY_VERIFY(f.drag->isDragging());
    const DragFeedback *chip = f.drag->feedback();
    const QPoint offset = pointer - chip->pos();
    // The chip is on the pointer, wherever the row was grabbed: at most centred on it.
    QVERIFY2(chip->geometry().contains(pointer), qPrintable(QStringLiteral("chip %1,%2 %3x%4, pointer %5,%6")
        .arg(chip->x()).arg(chip->y()).arg(chip->width()).arg(chip->height()).arg(pointer.x()).arg(pointer.y())));
    QVERIFY(offset.x() <= chip->width() / 2 && offset.y() <= chip->height() / 2);
    if (kept)
        QCOMPARE(offset, grabbed);

    // It keeps that place under the pointer as it moves.
    const QPoint to = f.centre("Attic") + QPoint(30, 3);
    f.moveOnto(f.rows["Attic"], to);
    QCOMPARE(chip->pos(), f.rows["Attic"]->mapTo(window, to) - offset);
    QTest::keyClick(window, Qt::Key_Escape);
    f.releaseOn(f.rows["Attic"], to);
}

void TestLocationDrag::theRowPressedIsDraggedWhenRowsMove()
{
    DragFixture f;
    QVERIFY(f.build());
    QTest::mousePress(f.rows["Shelf"], Qt::LeftButton, {}, f.centre("Shelf"));
    // The rows move down a row while the press lasts: Cabinet comes under the pointer.
    for (QPushButton *row : std::as_const(f.rows))
        row->move(row->pos() + QPoint(0, kRowHeight));
    QTRY_VERIFY(f.drag->isDragging());
    QCOMPARE(f.drag->draggingId(), f.placeNamed("Shelf")->id);
    QTest::keyClick(&f.w.window, Qt::Key_Escape);
    f.releaseOn("Shelf");
}

void TestLocationDrag::targetIsJudgedAtTheDrop()
{
    DragFixture f;
    QVERIFY(f.build());

    QVERIFY(f.press("Shelf"));
    f.moveOnto("Attic");
    QCOMPARE(f.drag->targetId(), f.placeNamed("Attic")->id);
    // Attic turns into a bag while the pointer is held over it.
    const QString attic = f.placeNamed("Attic")->id;
    test::await(f.repo().updateLocation(attic, {.code = {}, .kind = K::bag, .name = "Attic"}));
    QTRY_COMPARE((*f.providers->locationTreeProvider().value())[attic]->kind, K::bag);
    f.releaseOn("Attic");

    test::settle(100);
    QCOMPARE(f.parentOf("Shelf"), f.placeNamed("Room")->id);
    QCOMPARE(f.repo().history().undoOp(), std::optional(ArchiveOp::editLocation));
}

void TestLocationDrag::shortPressesAndMovesStartNoDrag()
{
    DragFixture f;
    QVERIFY(f.build());
    QSignalSpy started(f.drag, &LocationDrag::started);

    // A press held shorter than 500 ms is a tap: the row opens.
    f.press("Shelf", 300);
    f.releaseOn("Shelf");
    QCOMPARE(f.tapped, QStringList{"Shelf"});
    test::settle(400);

    // A press that moves away before the time is up starts nothing either.
    QTest::mousePress(f.rows["Shelf"], Qt::LeftButton, {}, f.centre("Shelf"));
    QTest::mouseMove(f.rows["Shelf"], f.centre("Shelf") + QPoint(0, 30));
    QTest::qWait(600);
    QVERIFY(!f.drag->isDragging());
    f.releaseOn(f.rows["Shelf"], f.centre("Shelf") + QPoint(0, 30));

    QCOMPARE(started.count(), 0);
    QVERIFY(!f.strip->isVisible());
}

void TestLocationDrag::escapeCancels()
{
    DragFixture f;
    QVERIFY(f.build());
    QSignalSpy ended(f.drag, &LocationDrag::ended);

    QVERIFY(f.press("Shelf"));
    f.moveOnto("Cabinet");
    QTest::keyClick(&f.w.window, Qt::Key_Escape);
    QVERIFY(!f.drag->isDragging());
    QCOMPARE(ended.count(), 1);
    QVERIFY(!f.strip->isVisible());
    f.releaseOn("Cabinet");
    test::settle(100);
    QCOMPARE(f.parentOf("Shelf"), f.placeNamed("Room")->id);
}

QTEST_MAIN(TestLocationDrag)
#include "tst_location_drag.moc"
