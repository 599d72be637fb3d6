/*
 * Tests GridArea on its own, in a small shown window, through the signals it emits and the pixels
 * it paints. Each test gets a new 232 x 232 window from init, holding the 4 x 4 cabinet below in
 * design mode, and cleanup destroys it. So no test sees another's selection, mode or highlight.
 * Pointer input goes through QTest at points from cellCenter, and results are read back with
 * QSignalSpy on selectionCommitted, tileTapped and tileLongPressed. Colours are compared against
 * the theme that initTestCase sets once.
 */
#include <QSignalSpy>
#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "l10n/localization_scope.h"
#include "ui/grid/grid_area.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::ui;
using namespace kelvara::ui::grid;

namespace {

// A 4 x 4 cabinet of 50-pixel cells: a drawer at A1 holding pieces, a drawer over B1 and C1,
// the rest free.
QList<Location> cabinetChildren()
{
    // inCell takes a row and a column, then optionally a row span and a column span. So "tall"
    // covers rows 1 and 2 of column 0. In the cell names, letters are rows and numbers are
    // columns.
    return {inCell(place("a1", "cab"), 0, 0), inCell(place("tall", "cab"), 1, 0, 2, 1)};
}

// Builds one tile for each place the occupancy gives a cell, and leaves out places without one.
// Only "a1" gets a lot, 1 lot and 12 pieces, which is what makes tilesAndHighlight see it as a
// filled tile beside the empty "tall".
QList<GridTile> tilesOf(const GridOccupancy &grid, const QList<Location> &places)
{
    QList<GridTile> tiles;
    for (const Location &child : places) {
        if (const std::optional<GridCell> cell = grid.cellOf(child.id)) {
            GridTile tile;
            tile.place = child;
            tile.cell = *cell;
            tile.lots = child.id == QLatin1String("a1") ? 1 : 0;
            tile.pieces = tile.lots * 12;
            tiles.append(tile);
        }
    }
    return tiles;
}

// The GridCell carried as the first argument of the last selectionCommitted emission.
GridCell committedCell(const QSignalSpy &spy)
{
    return spy.constLast().constFirst().value<GridCell>();
}

} // namespace

class TestGridArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dragSelectsRectangle_data();
    void dragSelectsRectangle();
    void tapsInDesignMode();
    void boxShowsWhatCommittingDoes_data();
    void boxShowsWhatCommittingDoes();
    void useModeTapsAndLongPresses();
    void tilesAndHighlight();
    void highlightPulsesWhenShownInUseMode();
    void countKeepsToOneLine_data();
    void countKeepsToOneLine();

private:
    l10n::LocalizationScope m_scope;
    std::unique_ptr<QWidget> m_window;
    GridArea *m_area = nullptr;
};

void TestGridArea::initTestCase()
{
    // Set once for the whole run: expected texts are English, and expected colours come from this
    // light theme.
    m_scope.setPreferredLanguage(QStringLiteral("en"));
    setCurrentTheme(buildTheme(AppPalette::scaffale, Brightness::light));
}

void TestGridArea::init()
{
    // A new window for each test. cleanup destroys it and the area with it, so m_area is only
    // usable between init and cleanup.
    m_window = std::make_unique<QWidget>();
    m_scope.attach(m_window.get());
    m_area = new GridArea(m_window.get());
    // 200 x 200 of grid inside the 16-pixel margin.
    m_area->resize(232, 232);
    const GridOccupancy grid(4, 4, cabinetChildren());
    m_area->setContent(grid, tilesOf(grid, cabinetChildren()));
    m_area->setMode(GridMode::design);
    m_window->resize(232, 232);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // 232 minus two 16-pixel margins leaves 200, and 200 split over 4 rows gives 50.
    QCOMPARE(m_area->canvas().cellSize, 50.0);
}

void TestGridArea::cleanup()
{
    m_window.reset();
}

void TestGridArea::dragSelectsRectangle_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<GridCell>("expected");

    // (row, column) of the cells the drag starts and ends over; 99 and -99 are far outside.
    QTest::newRow("B2 to A1 selects the square at A1") << QPoint(1, 1) << QPoint(0, 0) << GridCell{0, 0, 2, 2};
    // From (3,3) to (2,1) covers rows 2 to 3 and columns 1 to 3, so the cell starts at row 2,
    // column 1 and spans 2 rows by 3 columns.
    QTest::newRow("D4 to C2") << QPoint(3, 3) << QPoint(2, 1) << GridCell{2, 1, 2, 3};
    // A point outside the grid clamps to its edge: (99,99) lands on D4, so rows and columns run
    // from 2 to 3.
    QTest::newRow("out past the bottom right") << QPoint(2, 2) << QPoint(99, 99) << GridCell{2, 2, 2, 2};
    // (-99,-99) becomes pixel (1,1) in the margin, yet still clamps to A1, giving rows 0 to 1 and
    // columns 0 to 3.
    QTest::newRow("out past the top left") << QPoint(1, 3) << QPoint(-99, -99) << GridCell{0, 0, 2, 4};
}

void TestGridArea::dragSelectsRectangle()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(GridCell, expected);

    // Maps a (row, column) pair to a pointer position. A row above 50 stands for the far bottom
    // right, two pixels in from the area's edge. A negative row stands for pixel (1,1) in the top
    // left margin. Anything else gives the cell's centre.
    const auto point = [this](QPoint cell) {
        if (cell.x() > 50)
            return QPoint(m_area->width() - 2, m_area->height() - 2);
        if (cell.x() < 0)
            return QPoint(1, 1);
        return m_area->cellCenter(cell.x(), cell.y());
    };
    QSignalSpy committed(m_area, &GridArea::selectionCommitted);
    QTest::mousePress(m_area, Qt::LeftButton, {}, point(from));
    // A press only sets the anchor; no selection exists until the pointer moves.
    QCOMPARE(m_area->anchor(), (GridPosition{from.x(), from.y()}));
    QVERIFY(!m_area->selection());
    QTest::mouseMove(m_area, point(from) + QPoint(10, 10));
    QTest::mouseMove(m_area, point(to));
    // While dragging, the selection is live and already equals the rectangle the release commits.
    QCOMPARE(m_area->selection(), std::optional(expected));
    QTest::mouseRelease(m_area, Qt::LeftButton, {}, point(to));
    // The release commits exactly once and clears both the selection and the anchor.
    QCOMPARE(committed.size(), 1);
    QCOMPARE(committedCell(committed), expected);
    QVERIFY(!m_area->selection());
    QVERIFY(!m_area->anchor());
}

void TestGridArea::tapsInDesignMode()
{
    QSignalSpy committed(m_area, &GridArea::selectionCommitted);
    QSignalSpy tapped(m_area, &GridArea::tileTapped);

    // A click on one free cell commits it as a 1 x 1 selection.
    QTest::mouseClick(m_area, Qt::LeftButton, {}, m_area->cellCenter(3, 2));
    QCOMPARE(committed.size(), 1);
    QCOMPARE(committedCell(committed), (GridCell{3, 2, 1, 1}));
    QCOMPARE(tapped.size(), 0);

    // A tap on a tile goes to the tile, not to a selection.
    QTest::mouseClick(m_area, Qt::LeftButton, {}, m_area->cellCenter(2, 0));
    QCOMPARE(tapped.size(), 1);
    // Taps are reported by place id. A tap on any cell a spanning tile covers names that tile,
    // here on the lower cell of "tall".
    QCOMPARE(tapped.constFirst().constFirst().toString(), QStringLiteral("tall"));
    QCOMPARE(committed.size(), 1);

    // The margin round the grid is not part of it.
    QTest::mouseClick(m_area, Qt::LeftButton, {}, QPoint(4, 4));
    // Pixel (4,4) lies inside the 16-pixel margin, so neither count changes.
    QCOMPARE(committed.size(), 1);
    QCOMPARE(tapped.size(), 1);
}

void TestGridArea::boxShowsWhatCommittingDoes_data()
{
    QTest::addColumn<QString>("placing");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("hatched");

    // Every drag starts at D4.
    QTest::newRow("free cells") << "" << QPoint(3, 1) << int(GridSelectionKind::create) << "primary" << false;
    // D4 to A1 spans the whole grid and covers both drawers entirely, so committing would merge
    // them.
    QTest::newRow("over a whole drawer") << "" << QPoint(0, 0) << int(GridSelectionKind::merge) << "tertiary"
                                         << false;
    // D4 to C1 takes rows 2 and 3 only, which is half of "tall", so the box is refused.
    QTest::newRow("cutting the tall drawer") << "" << QPoint(2, 0) << int(GridSelectionKind::invalid) << "error"
                                             << true;
    // While "tall" is being placed, rows 1 to 3 hold only its own cells and free ones, which
    // counts as creating.
    QTest::newRow("placing over its own cells") << "tall" << QPoint(1, 0) << int(GridSelectionKind::create)
                                                << "primary" << false;
    // Rows 0 to 3 include "a1", which the drawer being placed may not cover.
    QTest::newRow("placing over another drawer") << "tall" << QPoint(0, 0) << int(GridSelectionKind::invalid)
                                                 << "error" << true;
}

void TestGridArea::boxShowsWhatCommittingDoes()
{
    QFETCH(QString, placing);
    QFETCH(QPoint, to);
    QFETCH(int, kind);
    QFETCH(QString, role);
    QFETCH(bool, hatched);

    // An empty placing column means no place is being placed.
    if (!placing.isEmpty())
        m_area->setPlacingId(placing);
    const QPoint start = m_area->cellCenter(3, 3);
    const QPoint end = m_area->cellCenter(to.x(), to.y());
    QTest::mousePress(m_area, Qt::LeftButton, {}, start);
    QTest::mouseMove(m_area, start - QPoint(10, 10));
    QTest::mouseMove(m_area, end);
    // selectionKind is an optional, and value() throws when it is empty, so this also checks that
    // a kind exists mid-drag.
    QCOMPARE(int(m_area->selectionKind().value()), kind);

    // The box's border, 2 pixels wide 1 pixel inside the selection's bottom right corner cell.
    const ColorScheme &colors = Theme::current().colors;
    const QColor expected = role == QLatin1String("primary") ? colors.primary()
                          : role == QLatin1String("tertiary") ? colors.tertiary()
                                                             : colors.error();
    // rectOf gives the cell relative to the grid, so it is moved by the 16-pixel margin into the
    // area's pixels. D4 is the selection's bottom right cell in every row.
    const QRectF cell = m_area->canvas().rectOf({3, 3, 1, 1}).translated(16, 16);
    const QImage image = m_area->grab().toImage();
    QCOMPARE(image.pixelColor(int(cell.right()) - 2, int(cell.center().y())), expected);
    // A refused box differs from the others by more than its colour, which some palettes give the
    // merge box too: it is hatched. Read across the free corner cell, above its plus sign.
    QSet<QRgb> seen;
    for (int x = int(cell.left()) + 8; x < int(cell.right()) - 8; ++x)
        seen.insert(image.pixel(x, int(cell.top()) + 8));
    QCOMPARE(seen.size() > 1, hatched);
    QTest::mouseRelease(m_area, Qt::LeftButton, {}, end);
}

void TestGridArea::useModeTapsAndLongPresses()
{
    // The spies are made after the switch, so they count only the input below.
    m_area->setMode(GridMode::use);
    QSignalSpy committed(m_area, &GridArea::selectionCommitted);
    QSignalSpy tapped(m_area, &GridArea::tileTapped);
    QSignalSpy longPressed(m_area, &GridArea::tileLongPressed);

    QTest::mouseClick(m_area, Qt::LeftButton, {}, m_area->cellCenter(0, 0));
    QCOMPARE(tapped.size(), 1);

    // A long press adds pieces; its release is no tap.
    QTest::mousePress(m_area, Qt::LeftButton, {}, m_area->cellCenter(1, 0));
    // QSignalSpy::wait runs the event loop while the button stays down, so the long-press timer
    // can fire within longPressMs plus a second.
    QVERIFY(longPressed.wait(GridArea::longPressMs + 1000));
    QTest::mouseRelease(m_area, Qt::LeftButton, {}, m_area->cellCenter(1, 0));
    QCOMPARE(longPressed.constFirst().constFirst().toString(), QStringLiteral("tall"));
    // The release after a long press leaves the tap count at the single tap on A1.
    QCOMPARE(tapped.size(), 1);

    // No selections in use mode: free cells and drags do nothing.
    QTest::mouseClick(m_area, Qt::LeftButton, {}, m_area->cellCenter(3, 3));
    QTest::mousePress(m_area, Qt::LeftButton, {}, m_area->cellCenter(3, 3));
    QTest::mouseMove(m_area, m_area->cellCenter(2, 2));
    // Neither the click on the free D4 nor the drag from D4 to C3 makes a selection.
    QVERIFY(!m_area->selection());
    QTest::mouseRelease(m_area, Qt::LeftButton, {}, m_area->cellCenter(2, 2));
    QCOMPARE(committed.size(), 0);
    QCOMPARE(tapped.size(), 1);
}

void TestGridArea::tilesAndHighlight()
{
    const ColorScheme &colors = Theme::current().colors;
    // Reads the pixel 6 in from a tile's bottom left corner, inside its rectangle.
    const auto fillOf = [this](const QString &id) {
        const QRectF tile = m_area->tileRect(id);
        return m_area->grab().toImage().pixelColor(int(tile.left()) + 6, int(tile.bottom()) - 6);
    };
    // A tile holding lots, an empty one.
    QCOMPARE(fillOf("a1"), colors.secondaryContainer());
    QCOMPARE(fillOf("tall"), colors.surfaceContainer());

    m_area->setHighlight(QStringLiteral("tall"));
    QCOMPARE(fillOf("tall"), colors.primaryContainer());
    // tileRect is in area pixels. x is the 16 margin plus a 2 inset, so 18. y is 16 plus one
    // 50-pixel row plus 2, so 68. Each edge loses 2 pixels, so the width is 50 - 4 = 46 and the
    // height over two rows is 100 - 4 = 96.
    QCOMPARE(m_area->tileRect("tall"), QRectF(16 + 2, 16 + 50 + 2, 46, 96));
}

void TestGridArea::highlightPulsesWhenShownInUseMode()
{
    // Set while the page is not shown yet, as a page opened on a place is: it pulses once shown.
    m_window->hide();
    m_area->setMode(GridMode::use);
    m_area->setHighlight(QStringLiteral("tall"));
    // A highlight set while the window is hidden does not start the pulse yet.
    QVERIFY(!m_area->isPulsing());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_area->isPulsing());
    // Briefly: then the highlight stays as it is drawn.
    QTRY_VERIFY_WITH_TIMEOUT(!m_area->isPulsing(), 20000);
    m_window->hide();
    m_window->show();
    // Showing the window again after the pulse has run does not repeat it.
    QVERIFY(!m_area->isPulsing());

    // Neither a place being placed in design mode nor a place without a cell pulses.
    m_area->setHighlight(std::nullopt);
    m_area->setMode(GridMode::design);
    m_area->setHighlight(QStringLiteral("tall"));
    QVERIFY(!m_area->isPulsing());
    m_area->setHighlight(std::nullopt);
    m_area->setMode(GridMode::use);
    m_area->setHighlight(QStringLiteral("nowhere"));
    // "nowhere" has no tile, so there is nothing to pulse.
    QVERIFY(!m_area->isPulsing());
}

void TestGridArea::countKeepsToOneLine_data()
{
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<QStringList>("lines");
    // 145 pieces filling 132 %: both where they fit on one line, the pieces alone where not.
    QTest::newRow("wide tile") << 120 << QStringList{QStringLiteral("145 \u00B7 132%")};
    QTest::newRow("narrow tile") << 60 << QStringList{QStringLiteral("145")};
}

void TestGridArea::countKeepsToOneLine()
{
    QFETCH(int, cellSize);
    QFETCH(QStringList, lines);
    const QList<Location> places{inCell(place("d", "cab"), 0, 0)};
    // A 1 x 1 grid holding only "d", which replaces the cabinet from init.
    const GridOccupancy grid(1, 1, places);
    GridTile tile;
    tile.place = places.constFirst();
    tile.cell = *grid.cellOf(QStringLiteral("d"));
    tile.pieces = 145;
    tile.lots = 3;
    archive::Occupancy occupancy;
    occupancy.volume = 100;
    occupancy.fillFactor = 1;
    // With volume 100 and fill factor 1, a used value of 132 is what the expected line shows as
    // 132%.
    occupancy.used = 132;
    occupancy.pieces = 145;
    tile.occupancy = occupancy;
    // Adding the two 16-pixel margins makes each side of the single cell exactly cellSize, 120 or
    // 60 pixels.
    m_area->resize(cellSize + 32, cellSize + 32);
    m_area->setContent(grid, {tile});
    m_area->setMode(GridMode::use);
    // Both rows expect a single line, so the narrow tile drops the percentage instead of wrapping
    // it.
    QCOMPARE(m_area->countLines(QStringLiteral("d")), lines);
}

QTEST_MAIN(TestGridArea)
#include "tst_grid_area.moc"
