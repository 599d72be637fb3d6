/*
 * Drives the cabinet grid page end to end through GridPageFixture. Each test builds places in a
 * repository, opens the page in a window, and acts on it with taps, drags, dialog answers and menu
 * choices. It then checks the layout shown, the lots stored and the pages pushed. Layout strings
 * read "name@row,col rowsxcols". Repository writes are awaited, but the page hears of them
 * asynchronously, so most checks use QTRY_ macros that poll until the value arrives or time out.
 */
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "grid_page_fixture.h"
#include "ui/grid/grid_controls.h"
#include "ui/grid/grid_setup.h"
#include "ui/grid/merge_dialog.h"
#include "ui/inventory/inventory_page.h"
#include "ui/routes.h"
#include "ui/shared/add_button.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/placeholder_page.h"
#include "ui/shared/read_failure_card.h"
#include "ui/shared/top_bar.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::grid;
using kelvara::test::await;
using kelvara::test::GridPageFixture;

namespace {

// Condition code passed to every addStock call in these tests.
const QString newConditionCode = QStringLiteral("N");

// The lots of a place as "part/colour=quantity", sorted.
QStringList lotsAt(ArchiveRepository &repo, const QString &placeId)
{
    QStringList lots;
    // A nested event loop waits for the list watchLots delivers and quits on it, so the helper can
    // return the lots to its caller directly.
    QEventLoop loop;
    QObject context;
    repo.watchLots(&context, [&](const QList<Lot> &all) {
        for (const Lot &lot : all) {
            // Only lots stored directly at placeId are kept, formatted like the expected strings,
            // for example "3001/4=7".
            if (lot.locationId == placeId)
                lots.append(QStringLiteral("%1/%2=%3").arg(lot.partNum).arg(lot.colorId).arg(lot.quantity));
        }
        loop.quit();
    });
    loop.exec();
    // Sorting makes the result independent of the order in which the repository lists lots.
    lots.sort();
    return lots;
}

// A cabinet of 100 × 100 × 100 mm inside with a grid of one row and two columns, and the drawer
// A1 in its first cell holding one 3001: their ids.
struct CabinetWithABrick
{
    QString cabinet;
    QString drawer;
};

CabinetWithABrick measuredCabinetWithABrick(GridPageFixture &f)
{
    // The argument gives the grid one row and two columns.
    const QString cabinet = f.cabinet({{1, 2}});
    LocationEdit sized;
    sized.code = QStringLiteral("C");
    sized.name = QStringLiteral("Cabinet");
    sized.kind = LocationKind::cabinet;
    sized.innerSize = InnerSize{100, 100, 100};
    // The inner size is set so that the tests using this cabinet can read a fill estimate for A1.
    await(f.repo().updateLocation(cabinet, sized));
    const QString a1 = f.drawer(cabinet, "A1", GridCell{0, 0, 1, 1});
    // The arguments are part 3001, colour 4 and quantity 1, in the order that lotsAt's
    // "part/colour=quantity" strings confirm elsewhere.
    await(f.repo().addStock(QStringLiteral("3001"), 4, 1, newConditionCode, a1));
    return {cabinet, a1};
}

} // namespace

class TestGridPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setUpCreatesTheGrid_data();
    void setUpCreatesTheGrid();
    void selectionOverFreeCellsCreatesAPlace();
    void mergeDrawers_data();
    void mergeDrawers();
    void selectionsThatDoNotMerge();
    void splitMergedCell();
    void movePlace();
    void placeFromChip();
    void removeGrid();
    void resizeAsksBeforeOverfilling_data();
    void resizeAsksBeforeOverfilling();
    void fillKeptOutComesBack();
    void highlightOnlyInUseMode();
    void unknownOrDeletedPlace();
    void failedWriteShowsItsError();
    void openLocationViewOpensGridOrInventory_data();
    void openLocationViewOpensGridOrInventory();
    void tapInUseModeOpensThePlace();
    void pushedPageFollowsTheWindowWidth_data();
    void pushedPageFollowsTheWindowWidth();
    void addButtonCoversNoCell_data();
    void addButtonCoversNoCell();
};

void TestGridPage::setUpCreatesTheGrid_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("children");
    QTest::addColumn<GridMode>("mode");

    // A filled 8 x 8 grid gets one drawer per cell (64 tiles) and opens in use mode. An unfilled
    // one stays in design mode with no tiles.
    QTest::newRow("filled") << true << 64 << GridMode::use;
    QTest::newRow("empty") << false << 0 << GridMode::design;
}

void TestGridPage::setUpCreatesTheGrid()
{
    QFETCH(bool, fill);
    QFETCH(int, children);
    QFETCH(GridMode, mode);

    GridPageFixture f;
    // A cabinet with no grid opens on the set-up form in design mode.
    const QString cabinet = f.cabinet(std::nullopt);
    f.open(cabinet);
    GridSetup *setup = f.page->setup();
    QVERIFY(setup && setup->isVisible());
    QCOMPARE(f.page->mode(), GridMode::design);
    if (!fill)
        QTest::mouseClick(setup->fillBox(), Qt::LeftButton);
    QTest::mouseClick(setup->createButton(), Qt::LeftButton);

    // The grid view replaces the set-up form only after the creation write lands, so the check
    // polls for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f.page->gridView()->isVisible(), 10000);
    QTRY_COMPARE(f.page->gridView()->state().tiles.size(), children);
    QCOMPARE(f.page->mode(), mode);
    QCOMPARE(f.page->gridView()->state().grid.gridRows(), 8);
    if (fill) {
        const QStringList shown = f.shownLayout();
        // Codes use a row letter and a column number counted from 1: A1 is row 0, column 0, and H8
        // is row 7, column 7.
        QVERIFY(shown.contains(QStringLiteral("A1@0,0 1x1")));
        QVERIFY(shown.contains(QStringLiteral("H8@7,7 1x1")));
        QCOMPARE(f.page->gridView()->state().tiles.constFirst().place.kind, LocationKind::drawer);
        QVERIFY(f.page->addButton()->isVisible());
    }
}

void TestGridPage::selectionOverFreeCellsCreatesAPlace()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    f.open(cabinet);
    f.design();

    // From B2 back to A1: the square at A1, named and coded after it.
    f.drag({1, 1}, {0, 0});
    // Dragging backwards still yields a 2 x 2 square anchored at the top-left corner.
    QTRY_COMPARE(f.shownLayout(), QStringList{"A1@0,0 2x2"});
    const GridTile tile = f.page->gridView()->state().tiles.constFirst();
    QCOMPARE(tile.place.code, QStringLiteral("A1"));
    QCOMPARE(tile.place.kind, LocationKind::drawer);

    // A tap on a free cell makes a place of that one cell.
    f.tap(3, 2);
    // Row 3 gives the letter D and column 2 the number 3, hence D3.
    QTRY_COMPARE(f.shownLayout(), (QStringList{"A1@0,0 2x2", "D3@3,2 1x1"}));

    // Each undo reverts one creation, the latest first.
    f.undo();
    QTRY_COMPARE(f.shownLayout(), QStringList{"A1@0,0 2x2"});
    f.undo();
    QTRY_COMPARE(f.shownLayout(), QStringList());
}

void TestGridPage::mergeDrawers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("layout");

    // A drag across three drawers asks first. Merge leaves one drawer of 1 row by 3 columns, and
    // Cancel leaves the three as they were.
    QTest::newRow("merge") << "Merge" << QStringList{"A1@0,0 1x3"};
    QTest::newRow("cancel") << "Cancel" << QStringList{"A1@0,0 1x1", "A2@0,1 1x1", "A3@0,2 1x1"};
}

void TestGridPage::mergeDrawers()
{
    QFETCH(QString, button);
    QFETCH(QStringList, layout);

    GridPageFixture f;
    const QString cabinet = f.cabinet();
    const QString a1 = f.drawer(cabinet, "A1", GridCell{0, 0, 1, 1});
    f.drawer(cabinet, "A2", GridCell{0, 1, 1, 1});
    const QString a3 = f.drawer(cabinet, "A3", GridCell{0, 2, 1, 1});
    // a1 holds 5 of 3001/4, and a3 holds 2 of the same lot plus 1 of 3003/1, so a merge should
    // give 7 and 1.
    await(f.repo().addStock(QStringLiteral("3001"), 4, 5, newConditionCode, a1));
    await(f.repo().addStock(QStringLiteral("3001"), 4, 2, newConditionCode, a3));
    await(f.repo().addStock(QStringLiteral("3003"), 1, 1, newConditionCode, a3));
    f.open(cabinet);
    f.design();

    // The drag covers all three drawers along row 0.
    f.drag({0, 0}, {0, 2});
    QTRY_VERIFY(f.topDialog());
    auto *dialog = qobject_cast<MergeDialog *>(f.topDialog());
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Merge 3 drawers?"));
    // The drawer offered to keep is a1, the first of the three.
    QCOMPARE(dialog->keep(), a1);
    f.answer(button);
    QTRY_COMPARE(f.shownLayout(), layout);
    // Nothing more is checked for the cancel row.
    if (button == QLatin1String("Cancel"))
        return;

    // The others' pieces joined the survivor, equal lots added up.
    QCOMPARE(lotsAt(f.repo(), a1), (QStringList{"3001/4=7", "3003/1=1"}));
    f.undo();
    QTRY_COMPARE(f.shownLayout(), (QStringList{"A1@0,0 1x1", "A2@0,1 1x1", "A3@0,2 1x1"}));
    // Undo also gives a3 back its own lots, so the merge must be reversible in the stored stock as
    // well as in the layout.
    QCOMPARE(lotsAt(f.repo(), a3), (QStringList{"3001/4=2", "3003/1=1"}));
}

void TestGridPage::selectionsThatDoNotMerge()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    f.drawer(cabinet, "Tall", GridCell{0, 0, 2, 1});
    f.drawer(cabinet, "B2", GridCell{1, 1, 1, 1});
    f.open(cabinet);
    f.design();

    // Half of the tall drawer.
    f.drag({1, 0}, {1, 1});
    QTRY_COMPARE(f.message(), QStringLiteral("The selection cuts a drawer in half: include it entirely to merge it."));
    // Exactly the tall drawer: nothing; one drawer and free cells: it grows without a question.
    f.drag({0, 0}, {1, 0});
    // The drag from (1,1) to (2,2) makes B2 span rows 1-2 and columns 1-2.
    f.drag({1, 1}, {2, 2});
    QVERIFY(!f.topDialog());
    // Tall is still 2 x 1, so the drag over exactly its cells changed nothing.
    QTRY_COMPARE(f.shownLayout(), (QStringList{"B2@1,1 2x2", "Tall@0,0 2x1"}));
}

void TestGridPage::splitMergedCell()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    const QString big = f.drawer(cabinet, "Big", GridCell{0, 0, 2, 2});
    await(f.repo().addStock(QStringLiteral("3001"), 4, 9, newConditionCode, big));
    f.open(cabinet);
    f.design();

    // A tap on a placed drawer in design mode opens its action sheet.
    f.tap(1, 1);
    // The sheet of a place over several cells has the most entries: all of them, Delete last,
    // show in the window without scrolling.
    QTRY_VERIFY(qobject_cast<ui::BottomSheet *>(f.topDialog()));
    auto *sheet = qobject_cast<ui::BottomSheet *>(f.topDialog());
    QTRY_VERIFY(!sheet->items().isEmpty() && sheet->items().constLast()->isVisible());
    ui::SheetMenuItem *last = sheet->items().constLast();
    QCOMPARE(last->titleLabel()->text(), QStringLiteral("Delete"));
    // The bottom edge of the last item, mapped into the window, must lie within the window's
    // height.
    QTRY_VERIFY(last->mapTo(&f.window.window, QPoint(0, last->height())).y() <= f.window.window.height());
    f.choose(QStringLiteral("Split into single cells"));
    // The split keeps Big in its top-left cell and makes new drawers named after the positions of
    // the other three cells.
    QTRY_COMPARE(f.shownLayout(), (QStringList{"A2@0,1 1x1", "B1@1,0 1x1", "B2@1,1 1x1", "Big@0,0 1x1"}));
    // Big's 9 bricks stay with Big after the split.
    QCOMPARE(lotsAt(f.repo(), big), QStringList{"3001/4=9"});

    f.undo();
    QTRY_COMPARE(f.shownLayout(), QStringList{"Big@0,0 2x2"});
}

void TestGridPage::movePlace()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    const QString a1 = f.drawer(cabinet, "A1", GridCell{0, 0, 1, 1});
    f.drawer(cabinet, "B1", GridCell{1, 0, 1, 1});
    f.open(cabinet);
    f.design();

    f.tap(0, 0);
    f.choose(QStringLiteral("Move or resize"));
    // Choosing "Move or resize" puts the page into placing mode for a1, shown by placingId and the
    // hint text.
    QTRY_COMPARE(f.page->placingId(), std::optional(a1));
    QCOMPARE(f.page->gridView()->hintLabel()->text(), QStringLiteral("Drag over the cells to place \"A1\"."));

    // Over the other drawer: refused, and still placing.
    f.drag({0, 0}, {1, 0});
    QTRY_COMPARE(f.message(), QStringLiteral("The chosen space is not free."));
    // A refused drop leaves placing mode on, so another drag can be tried.
    QCOMPARE(f.page->placingId(), std::optional(a1));

    // Over its own cell and free ones: moved and grown.
    f.drag({0, 0}, {0, 2});
    QTRY_COMPARE(f.shownLayout(), (QStringList{"A1@0,0 1x3", "B1@1,0 1x1"}));
    // A successful drop ends placing mode.
    QVERIFY(!f.page->placingId());

    f.undo();
    QTRY_COMPARE(f.shownLayout(), (QStringList{"A1@0,0 1x1", "B1@1,0 1x1"}));
}

void TestGridPage::placeFromChip()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    f.drawer(cabinet, "Loose", std::nullopt);
    f.open(cabinet);
    // The drawer without a cell appears as a chip, which stays hidden in use mode.
    QCOMPARE(f.page->gridView()->unplacedChips().size(), 1);
    QVERIFY(!f.page->gridView()->unplacedChips().constFirst()->isVisible());
    f.design();

    QPushButton *chip = f.page->gridView()->unplacedChips().constFirst();
    QVERIFY(chip->isVisible());
    // Clicking the chip starts placing that drawer.
    QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(f.page->placingId());
    // The drag goes upward from row 3 to row 2; the place starts at the upper row, giving 2,3 and
    // 2 x 1.
    f.drag({3, 3}, {2, 3});
    QTRY_COMPARE(f.shownLayout(), QStringList{"Loose@2,3 2x1"});
    // Once placed, the drawer no longer has a chip.
    QVERIFY(f.page->gridView()->unplacedChips().isEmpty());
}

void TestGridPage::removeGrid()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    f.drawer(cabinet, "A1", GridCell{0, 0, 1, 1});
    f.open(cabinet);
    f.design();

    QTest::mouseClick(f.page->gridView()->removeButton(), Qt::LeftButton);
    // Cancelling the confirmation leaves the grid as it was.
    f.answer(QStringLiteral("Cancel"));
    QTRY_VERIFY(!f.topDialog());
    // The short wait lets any delayed change arrive before the layout is compared, since a plain
    // compare would otherwise pass at once.
    QTest::qWait(50);
    QCOMPARE(f.shownLayout(), QStringList{"A1@0,0 1x1"});

    QTest::mouseClick(f.page->gridView()->removeButton(), Qt::LeftButton);
    f.answer(QStringLiteral("Remove grid"));
    // Removing the grid brings back the set-up form in design mode.
    QTRY_VERIFY(f.page->setup() && f.page->setup()->isVisible());
    QCOMPARE(f.page->mode(), GridMode::design);

    // The drawer stays, out of the grid; undo brings the grid back in use mode.
    f.undo();
    QTRY_VERIFY(f.page->gridView()->isVisible());
    QTRY_COMPARE(f.shownLayout(), QStringList{"A1@0,0 1x1"});
    // The restored grid opens in use mode, not in the design mode it was removed from.
    QCOMPARE(f.page->mode(), GridMode::use);
}

void TestGridPage::resizeAsksBeforeOverfilling_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("cols");

    // Cancel keeps 2 columns; "Continue anyway" applies the third.
    QTest::newRow("cancel") << "Cancel" << 2;
    QTest::newRow("go on") << "Continue anyway" << 3;
}

void TestGridPage::resizeAsksBeforeOverfilling()
{
    QFETCH(QString, button);
    QFETCH(int, cols);

    GridPageFixture f;
    const auto [cabinet, a1] = measuredCabinetWithABrick(f);
    f.open(cabinet);
    // As many bricks as fill the drawer to about 80 %: a third column cuts its share to two thirds.
    QTRY_VERIFY(f.page->gridView()->state().tiles.constFirst().occupancy);
    // The fraction for a single brick is checked to lie between 0 and 0.1, so the sum below adds
    // several bricks.
    const double onePiece = f.page->gridView()->state().tiles.constFirst().occupancy->fraction();
    QVERIFY(onePiece > 0 && onePiece < 0.1);
    // Adding floor(0.8 / onePiece) - 1 bricks makes floor(0.8 / onePiece) in all. With onePiece at
    // 0.05 that is 15 more and 16 in all, a fraction of 0.8, which three columns would raise to
    // about 0.8 × 3 / 2 = 1.2.
    await(f.repo().addStock(QStringLiteral("3001"), 4, qint64(0.8 / onePiece) - 1, newConditionCode, a1));
    // The providers hear of the write a moment after it is done; the question reads their estimate.
    QTRY_VERIFY_WITH_TIMEOUT(f.page->gridView()->state().tiles.constFirst().occupancy->fraction() > 0.7, 10000);
    f.waitUntilShown();
    f.design();

    // Adding a column while the drawer is this full raises the question answered next.
    QTest::mouseClick(f.page->gridView()->colsStepper()->plusButton(), Qt::LeftButton);
    f.answer(button);
    QTRY_VERIFY(!f.topDialog());
    QTRY_COMPARE(f.page->gridView()->state().grid.gridCols(), cols);
    // The count is read again after a pause to catch a late change that the QTRY check could have
    // missed.
    QTest::qWait(50);
    QCOMPARE(f.page->gridView()->state().grid.gridCols(), cols);
    if (cols == 2)
        return;
    f.undo();
    // Undo takes the grid back to 2 columns.
    QTRY_COMPARE(f.page->gridView()->state().grid.gridCols(), 2);
}

// Another program keeps the archive from being read when the page first reads the lots, the
// places having been read before: the page says so under its bar, with Retry, and reads again by
// itself, so that the drawer's fill comes back once the archive is free, without a write.
void TestGridPage::fillKeptOutComesBack()
{
    GridPageFixture f;
    const QString cabinet = measuredCabinetWithABrick(f).cabinet;
    // The place tree is read before the archive is held, so the places are known while the lots
    // cannot be read.
    await(f.providers->locationTreeProvider().awaitValue(&f.window.window));
    // The count of local changes is kept so the end of the test can check that recovering needed
    // no write.
    const int changes = f.services->localChanges().value();

    test::DatabaseHeldElsewhere otherProgram(f.dir.filePath(QStringLiteral("kelvara.db")),
                                             test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    // The page is created only once the archive is held, so its first reading of the lots fails.
    f.page = new GridPage(*f.providers, cabinet, std::nullopt, &f.window.window);
    f.window.window.layout()->addWidget(f.page);
    QVERIFY(f.window.show());
    QTRY_VERIFY_WITH_TIMEOUT(f.page->failureCard()->isVisible(), 30000);
    QCOMPARE(f.page->failureCard()->textLabel()->text(),
             QStringLiteral("The data could not be read: the archive is in use by another program. Try again."));
    // The grid shows from the places already read, but its first tile has no fill.
    QTRY_VERIFY(f.page->gridView()->isVisible());
    QVERIFY(!f.page->gridView()->state().tiles.constFirst().occupancy);

    otherProgram.release();
    // Once released, the fill returns through the page's own retry, with nobody pressing Retry.
    QTRY_VERIFY_WITH_TIMEOUT(f.page->gridView()->state().tiles.constFirst().occupancy, 30000);
    QTRY_VERIFY(!f.page->failureCard()->isVisible());
    // An unchanged count shows that no write happened on the way back.
    QCOMPARE(f.services->localChanges().value(), changes);
}

void TestGridPage::highlightOnlyInUseMode()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    const QString b2 = f.drawer(cabinet, "B2", GridCell{1, 1, 1, 1});
    // The second argument opens the cabinet with b2 highlighted.
    f.open(cabinet, b2);
    QCOMPARE(f.page->mode(), GridMode::use);
    QCOMPARE(f.page->gridView()->state().highlight, std::optional(b2));
    f.design();
    QCOMPARE(f.page->gridView()->state().highlight, std::nullopt);
    // Segment 0 of the mode switch returns to use mode, which brings the highlight back.
    QTest::mouseClick(f.page->modeSwitch(), Qt::LeftButton, {}, f.page->modeSwitch()->segmentCenter(0));
    QCOMPARE(f.page->gridView()->state().highlight, std::optional(b2));
}

void TestGridPage::unknownOrDeletedPlace()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    // An id naming no place shows the not-found view and hides the edit button.
    f.open(QStringLiteral("no-such-place"));
    QVERIFY(f.page->notFound()->isVisible());
    QVERIFY(!f.page->editButton()->isVisible());
    delete f.page;

    f.open(cabinet);
    QVERIFY(f.page->gridView()->isVisible());
    // Deleting the open cabinet switches the page to not-found and clears its title.
    await(f.repo().deleteLocation(cabinet));
    QTRY_VERIFY(f.page->notFound()->isVisible());
    QCOMPARE(f.page->topBar()->title(), QString());
}

void TestGridPage::failedWriteShowsItsError()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    const QString big = f.drawer(cabinet, "Big", GridCell{0, 0, 2, 2});
    f.open(cabinet);
    f.design();

    // The place goes elsewhere while its menu is open: splitting it then fails.
    f.tap(0, 0);
    QTRY_VERIFY(f.topDialog());
    // Big is deleted after its sheet opens, so the split then refers to a place that is gone.
    await(f.repo().deleteLocation(big));
    f.choose(QStringLiteral("Split into single cells"));
    QTRY_VERIFY(!f.message().isEmpty());
    // The error message is expected to stay up for 4000 ms.
    QCOMPARE(ui::MessageArea::of(&f.window.window).duration(), std::chrono::milliseconds(4000));
}

namespace {

// What a pushed page shows: "grid <container> <highlight>" for a grid page, else
// "inventory <path>" for the inventory of a place, "stand-in <title>" for a page not built yet.
QString describe(QWidget *page)
{
    // A grid page without a highlight prints "-" in that position.
    if (auto *grid = qobject_cast<GridPage *>(page))
        return QStringLiteral("grid %1 %2").arg(grid->locationId(), grid->highlightId().value_or("-"));
    if (auto *inventory = qobject_cast<ui::inventory::InventoryPage *>(page))
        return QStringLiteral("inventory ") + inventory->topBar()->title();
    if (auto *standIn = qobject_cast<ui::PlaceholderPage *>(page))
        return QStringLiteral("stand-in ") + standIn->topBar()->title();
    // Any other page gives "?", so the comparison fails with a readable value.
    return QStringLiteral("?");
}

QStringList describe(const QList<QWidget *> &pages)
{
    QStringList shown;
    for (QWidget *page : pages)
        shown.append(describe(page));
    return shown;
}

} // namespace

void TestGridPage::openLocationViewOpensGridOrInventory_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("expected");
    // The lower-case keys in expected are swapped for real ids below. A box with no cell is
    // expected to open its drawer's cabinet grid with the drawer highlighted.
    QTest::newRow("drawer in the grid") << "drawer" << "grid cabinet drawer";
    QTest::newRow("box in that drawer") << "box" << "grid cabinet drawer";
    QTest::newRow("place in no grid") << "loose" << "inventory Cabinet › Loose";
    QTest::newRow("the container itself") << "cabinet" << "inventory Cabinet";
}

void TestGridPage::openLocationViewOpensGridOrInventory()
{
    QFETCH(QString, place);
    QFETCH(QString, expected);
    GridPageFixture f;
    QHash<QString, QString> ids;
    ids["cabinet"] = f.cabinet();
    ids["drawer"] = f.drawer(ids["cabinet"], "B2", GridCell{1, 1, 1, 1});
    ids["box"] = f.drawer(ids["drawer"], "Box", std::nullopt);
    ids["loose"] = f.drawer(ids["cabinet"], "Loose", std::nullopt);
    // The keys are lower case, so the case-sensitive replace leaves the titles "Cabinet" and
    // "Loose" untouched.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        expected.replace(it.key(), it.value());

    QObject context;
    // The route is taken only after the place tree has been read.
    await(f.providers->locationTreeProvider().awaitValue(&context));
    QVERIFY(f.window.show());
    ui::routes::openLocationView(&f.window.window, *f.providers, ids[place]);
    // Exactly one page must be pushed for each place.
    QCOMPARE(describe(f.pushedPages()), QStringList{expected});

    // A grid page opened so starts in use mode with the place's cell highlighted.
    auto *grid = qobject_cast<GridPage *>(f.pushedPages().constLast());
    // The inventory cases stop here.
    if (!grid)
        return;
    QTRY_VERIFY(grid->gridView()->isVisible());
    QCOMPARE(grid->mode(), GridMode::use);
    QCOMPARE(grid->gridView()->state().highlight, std::optional(ids["drawer"]));
}

void TestGridPage::tapInUseModeOpensThePlace()
{
    GridPageFixture f;
    const QString cabinet = f.cabinet();
    f.drawer(cabinet, "A1", GridCell{0, 0, 1, 1});
    const QString box = f.drawer(cabinet, "B1", GridCell{1, 0, 1, 1});
    // B1 gets a 2 x 2 grid of its own.
    await(f.repo().setGrid(box, 2, 2));
    f.open(cabinet);
    f.tap(0, 0);
    // Tapping a drawer without a grid of its own opens its inventory.
    QCOMPARE(describe(f.pushedPages()), QStringList{"inventory Cabinet › A1"});
    // Leaving the inventory page shows the grid page again before the next tap.
    ui::leavePage(f.pushedPages().constFirst());
    QTRY_VERIFY(f.page->isVisible());
    f.tap(1, 0);
    // Tapping B1, which has a grid, opens that grid with no highlight.
    QCOMPARE(describe(f.pushedPages()), QStringList{"grid " + box + " -"});
}

void TestGridPage::pushedPageFollowsTheWindowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("title");

    // The checks below assume 400 and 1000 lie on either side of GridPage::narrowBelow. A narrow
    // title shows the name alone, and a wide one shows the path with the › separator.
    QTest::newRow("narrow grid") << 400 << true << "Parts cabinet";
    QTest::newRow("narrow set-up") << 400 << false << "Parts cabinet";
    QTest::newRow("wide grid") << 1000 << true << QStringLiteral("Room \u203A Parts cabinet");
}

void TestGridPage::pushedPageFollowsTheWindowWidth()
{
    QFETCH(int, width);
    QFETCH(bool, grid);
    QFETCH(QString, title);

    // As in the program: the page stack fills the window's layout, and the window is no
    // narrower than what it holds needs.
    GridPageFixture f(QSize(width, 700));
    auto *stack = new ui::Navigator;
    f.window.window.layout()->addWidget(stack);
    stack->setRoot(new QWidget);
    QVERIFY(f.window.show());
    LocationInput room;
    room.name = QStringLiteral("Room");
    room.kind = LocationKind::warehouse;
    LocationInput cabinet;
    cabinet.name = QStringLiteral("Parts cabinet");
    cabinet.kind = LocationKind::cabinet;
    cabinet.parentId = await(f.repo().addLocation(room));
    const QString id = await(f.repo().addLocation(cabinet));
    // The set-up row leaves the cabinet without a grid.
    if (grid)
        await(f.repo().setGrid(id, 8, 6));
    QObject context;
    // Polls until the loaded place tree has an entry for the new cabinet.
    QTRY_VERIFY(await(f.providers->locationTreeProvider().awaitValue(&context))[id]);

    auto *page = new GridPage(*f.providers, id);
    stack->push(page);
    QTRY_VERIFY(!page->isLoading());
    test::settle(50);
    // The window keeps the width it was given: the page must not widen it.
    QCOMPARE(f.window.window.width(), width);
    QCOMPARE(page->topBar()->title(), title);
    // On a wide window the mode switch sits in the top bar, on a narrow one in the grid view, and
    // with no grid it shows in neither.
    QCOMPARE(page->modeSwitch()->isVisible(), grid && width >= GridPage::narrowBelow);
    QCOMPARE(page->gridView()->modeSwitch()->isVisible(), grid && width < GridPage::narrowBelow);
    // The name stays whole on a narrow window: the place's actions wait in a menu there.
    const bool narrow = width < GridPage::narrowBelow;
    if (narrow)
        QCOMPARE(page->topBar()->titleLabel()->text(), title);
    QCOMPARE(page->moreButton()->isVisible(), narrow);
    if (!narrow)
        return;
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(menu->actions().size(), 3);
    // "Show contents" opens the place's inventory on top, as the button of a wider window does.
    menu->actions().at(2)->trigger();
    // The stack then holds two pushed pages: the grid page and the inventory on top of it.
    QTRY_COMPARE(stack->pushedPages().size(), 2);
}

// QTEST_MAIN creates the application object the widgets need. The two slots defined after it are
// declared in the class, so their place in the file does not matter.
QTEST_MAIN(TestGridPage)
void TestGridPage::addButtonCoversNoCell_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    // Cells limited by the width, the grid reaching down to the button; by the height.
    QTest::newRow("narrow, tall grid") << QSize(400, 800) << 9 << 4;
    QTest::newRow("wide, low window") << QSize(1000, 480) << 8 << 8;
}

void TestGridPage::addButtonCoversNoCell()
{
    QFETCH(QSize, window);
    QFETCH(int, rows);
    QFETCH(int, cols);
    GridPageFixture f(window);
    const QString cabinet = f.cabinet(std::pair(rows, cols));
    // Every free cell of an empty grid gets a drawer, so the bottom-right cell holds a tile.
    await(f.repo().addGridCells(cabinet, GridOccupancy(rows, cols, {}).freeCells(), LocationKind::drawer));
    f.open(cabinet);
    QTRY_COMPARE(f.page->gridView()->state().tiles.size(), rows * cols);
    ui::AddButton *add = f.page->addButton();
    QVERIFY(add->isVisible());
    QCOMPARE(add->iconSize(), QSize(24, 24));
    const QRect button(add->mapTo(f.page, QPoint()), add->size());
    QVERIFY(f.page->rect().contains(button));
    // A 1-pixel rectangle at the centre of the bottom-right cell, mapped into page coordinates, so
    // its bottom is that centre's y.
    const QRect lastCell(f.area()->mapTo(f.page, f.area()->cellCenter(rows - 1, cols - 1)), QSize(1, 1));
    // The button must start more than 8 pixels below the centre of the last cell.
    QVERIFY2(button.top() > lastCell.bottom() + 8,
             qPrintable(QStringLiteral("button at %1, last cell's middle at %2").arg(button.top()).arg(lastCell.bottom())));
}

#include "tst_grid_page.moc"
