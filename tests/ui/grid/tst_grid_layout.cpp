/*
 * Checks the pure layout arithmetic of the cabinet grid, with no widgets involved. It covers how a
 * grid of rows and columns is sized and placed in an area, which cell a pointer lands on, how big
 * preview cells get, what a tile shows at a given inner size, and the limits of the row and column
 * steppers. Each data-driven slot has a _data slot whose rows QtTest runs one at a time, fetching
 * the columns by name.
 */
#include <cmath>
#include <limits>

#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "ui/grid/grid_layout.h"

using namespace kelvara::archive;
using namespace kelvara::ui::grid;

class TestGridLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void canvas_data();
    void canvas();
    void cellUnderPointer_data();
    void cellUnderPointer();
    void preview_data();
    void preview();
    void tileContent_data();
    void tileContent();
    void stepperRanges();
};

void TestGridLayout::canvas_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<double>("cellSize");
    QTest::addColumn<QPointF>("origin");

    // Too big even for the smallest cells: the first rows and columns stay in view.
    QTest::newRow("52 x 40 in 600 x 400") << QSizeF(600, 400) << 52 << 40 << 16.0 << QPointF(0, 0);
    // 400 / 8 = 50 fills the height; the 400-pixel-wide grid leaves 400 spare across, so x = 200
    // while y stays 0.
    QTest::newRow("8 x 8 in 800 x 400 is centred") << QSizeF(800, 400) << 8 << 8 << 50.0 << QPointF(200, 0);
    // The two columns set the size, 100 / 2 = 50; the 200-pixel-high grid is not moved down into
    // the spare height.
    QTest::newRow("4 x 2 in 100 x 400 stands at the top") << QSizeF(100, 400) << 4 << 2 << 50.0 << QPointF(0, 0);
    // The cell is capped at 160 although 400 / 1 would allow more, leaving (800 - 160) / 2 = 320
    // and (400 - 160) / 2 = 120 around it.
    QTest::newRow("one cell stops at 160, centred") << QSizeF(800, 400) << 1 << 1 << 160.0 << QPointF(320, 120);
    // 800 / 8 = 100 per cell; the grid takes 200 of the 900 pixels and keeps y at 0.
    QTest::newRow("a low wide grid stays at the top")
        << QSizeF(800, 900) << 2 << 8 << 100.0 << QPointF(0, 0);
    // 20 / 2 = 10 is below the 16-pixel floor, so the floor wins, as it also does for an empty
    // area in the next row.
    QTest::newRow("too narrow for 16") << QSizeF(20, 20) << 4 << 2 << 16.0 << QPointF(0, 0);
    QTest::newRow("no area yet") << QSizeF(0, 0) << 3 << 3 << 16.0 << QPointF(0, 0);
}

void TestGridLayout::canvas()
{
    QFETCH(QSizeF, area);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(double, cellSize);
    QFETCH(QPointF, origin);

    const GridCanvas canvas = gridCanvas(area, rows, cols);
    // gridCanvas and gridCellSize must agree on the size for the same inputs.
    QCOMPARE(canvas.cellSize, cellSize);
    QCOMPARE(gridCellSize(area, rows, cols), cellSize);
    QCOMPARE(canvas.origin, origin);
    QCOMPARE(canvas.size(), QSizeF(cols * cellSize, rows * cellSize));
    // The expected rectangle shows how the four values are read: row 1, column 2, three rows high
    // and one column wide. That gives x = 2 cells, y = 1 cell, width 1 cell and height 3 cells.
    QCOMPARE(canvas.rectOf({1, 2, 3, 1}), QRectF(2 * cellSize, cellSize, cellSize, 3 * cellSize));
}

void TestGridLayout::cellUnderPointer_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");

    // A 4 x 6 grid of 50-pixel cells.
    QTest::newRow("inside") << QPointF(120, 60) << 1 << 2;
    // A point exactly on a boundary belongs to the cell that starts there: x 50 gives column 1,
    // and y 100 gives row 2.
    QTest::newRow("on a cell's edge") << QPointF(50, 100) << 2 << 1;
    // Points outside the grid are clamped to the nearest cell rather than rejected.
    QTest::newRow("above and left of the grid") << QPointF(-30, -1) << 0 << 0;
    QTest::newRow("below and right of the grid") << QPointF(301, 200) << 3 << 5;
    // Huge coordinates still clamp: x goes to the last column, 5, and y goes to row 0.
    QTest::newRow("far away") << QPointF(1e15, -1e15) << 0 << 5;
    // A NaN x is expected to land in column 0, while y 75 still gives row 1 (75 / 50 rounded
    // down).
    QTest::newRow("not a number") << QPointF(std::numeric_limits<double>::quiet_NaN(), 75) << 1 << 0;
}

void TestGridLayout::cellUnderPointer()
{
    QFETCH(QPointF, point);
    QFETCH(int, row);
    QFETCH(int, col);

    // Every row uses the same grid of 4 x 6 cells of 50 pixels. The parentheses around
    // GridPosition keep its comma out of the macro's arguments.
    QCOMPARE(cellAt(point, 4, 6, 50), (GridPosition{row, col}));
}

void TestGridLayout::preview_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<double>("cellSize");

    // The expected sizes agree with min(200 / rows, 320 / columns), held between 4 and 32. For
    // example, 8 x 8 gives min(25, 40) = 25, and 10 x 6 gives min(20, 53.3) = 20.
    QTest::newRow("8 x 8") << 8 << 8 << 25.0;
    QTest::newRow("10 x 6, rows decide") << 10 << 6 << 20.0;
    QTest::newRow("4 x 40, columns decide") << 4 << 40 << 8.0;
    // 52 x 40 would give min(3.8, 8) = 3.8, raised to the floor of 4; 3 x 1 would give about 66.7,
    // cut to 32.
    QTest::newRow("52 x 40 stops at 4") << 52 << 40 << 4.0;
    QTest::newRow("3 x 1 stops at 32") << 3 << 1 << 32.0;
}

void TestGridLayout::preview()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(double, cellSize);

    QCOMPARE(previewCellSize(rows, cols), cellSize);
}

void TestGridLayout::tileContent_data()
{
    QTest::addColumn<QSizeF>("inside");
    QTest::addColumn<LocationKind>("kind");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("occupancyKnown");
    // tiny, padding, handle width, picture edge, dots, piece count, bar height
    QTest::addColumn<QString>("expected");

    // With 50-pixel cells: a 1 x 1 tile and a 2 x 2 drawer holding lots.
    QTest::newRow("46 x 46 is tiny") << QSizeF(46, 46) << LocationKind::drawer << false << true
                                     << "tiny 2 0 0 - - 3";
    // Here the handle is 0.4 of the width (38.4 of 96) and the picture edge is 40. Across the
    // rows, padding grows from 2 to 4 to 6 as the tile grows.
    QTest::newRow("96 x 96 drawer shows everything") << QSizeF(96, 96) << LocationKind::drawer << false << true
                                                     << "- 6 38.4 40 dots count 4";
    // Only the height decides tiny: a tile 300 wide but 47 high is still tiny.
    QTest::newRow("47 high but wide is tiny") << QSizeF(300, 47) << LocationKind::drawer << false << true
                                               << "tiny 2 0 0 - - 3";
    // At 48 high the tile is no longer tiny and shows the count, but colour dots appear only from
    // the 64-high row.
    QTest::newRow("48 x 48: count, no dots yet") << QSizeF(48, 48) << LocationKind::drawer << false << true
                                                  << "- 4 0 0 - count 4";
    // With occupancy unknown the bar height is 0; a box gets no handle.
    QTest::newRow("64 high: dots") << QSizeF(60, 64) << LocationKind::box << false << false
                                   << "- 4 0 0 dots count 0";
    // Only drawer rows expect a handle; every box and compartment row expects 0.
    QTest::newRow("84 high compartment: no handle") << QSizeF(90, 84) << LocationKind::compartment << false
                                                     << false << "- 6 0 0 dots count 0";
    // At 300 x 300 the handle stops at 40 and the picture edge at 72.
    QTest::newRow("handle stops at 40, picture at 72") << QSizeF(300, 300) << LocationKind::drawer << false
                                                        << true << "- 6 40 72 dots count 4";
    QTest::newRow("picture needs 80 wide") << QSizeF(79, 120) << LocationKind::box << false << true
                                           << "- 6 0 0 dots count 4";
    // A box 79 wide gets no picture, while one 200 wide and 96 high gets a picture edge of 40.
    QTest::newRow("picture at least 24") << QSizeF(200, 96) << LocationKind::box << false << true
                                         << "- 6 0 40 dots count 4";
    // An empty drawer keeps its handle but shows no picture, dots or count.
    QTest::newRow("empty: no colours, no count") << QSizeF(96, 96) << LocationKind::drawer << true << true
                                                 << "- 6 38.4 0 - - 4";
    // At 27 high the bar goes to 0 even though occupancy is known.
    QTest::newRow("27 high: no bar") << QSizeF(100, 27) << LocationKind::drawer << false << true
                                     << "tiny 2 0 0 - - 0";
}

void TestGridLayout::tileContent()
{
    QFETCH(QSizeF, inside);
    QFETCH(LocationKind, kind);
    QFETCH(bool, empty);
    QFETCH(bool, occupancyKnown);
    QFETCH(QString, expected);

    // A tile holding lots has a biggest one; an empty one has none.
    const TilePlan plan = tilePlan(inside, {kind, empty, !empty, occupancyKnown});
    // The plan is flattened into one string in the column order of the data, so a failure prints
    // every field at once.
    const QString actual = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                               .arg(plan.tiny ? "tiny" : "-")
                               .arg(plan.padding)
                               .arg(plan.handleWidth)
                               .arg(plan.pictureEdge)
                               .arg(plan.colorDots ? "dots" : "-")
                               .arg(plan.pieceCount ? "count" : "-")
                               .arg(plan.barHeight);
    QCOMPARE(actual, expected);
}

void TestGridLayout::stepperRanges()
{
    using namespace kelvara::archive::fixtures;

    QCOMPARE(gridPresets().size(), 8);
    QCOMPARE(gridPresets().first(), (GridPreset{4, 4}));
    QCOMPARE(gridPresets().last(), (GridPreset{5, 1}));

    const StepperRange rows = setupRowsRange();
    const StepperRange cols = setupColsRange();
    // The set-up steppers run from 1 to 52 rows and up to 40 columns: canIncrease is true at 51
    // and false at 52.
    QVERIFY(!rows.canDecrease(1) && rows.canIncrease(1));
    QVERIFY(rows.canIncrease(51) && !rows.canIncrease(52));
    QVERIFY(cols.canIncrease(39) && !cols.canIncrease(40));

    // A drawer over rows 3-4 of column 2 holds the toolbar at 5 rows and 3 columns.
    const GridOccupancy grid(6, 6, {inCell(place("d", "cab"), 3, 2, 2, 1)});
    QCOMPARE(toolbarRowsRange(grid).min, 5);
    QCOMPARE(toolbarColsRange(grid).min, 3);
    // At its minimum a range refuses to decrease, while 4 columns may still go down to 3.
    QVERIFY(!toolbarRowsRange(grid).canDecrease(5));
    QVERIFY(toolbarColsRange(grid).canDecrease(4));
    // An empty grid can shrink to one cell.
    QCOMPARE(toolbarRowsRange(GridOccupancy(6, 6, {})).min, 1);
}

// QTEST_APPLESS_MAIN runs the slots without constructing a QApplication, which these widget-free
// functions do not need.
QTEST_APPLESS_MAIN(TestGridLayout)
#include "tst_grid_layout.moc"
