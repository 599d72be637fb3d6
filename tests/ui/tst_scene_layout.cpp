/*
 * Checks the geometry that the scene planner produces for storage places: cell sizes per column
 * count, content width, the size of each kind of place, line wrapping, label scaling, colour dots,
 * the colour tally, hit tests and fill bars. The helpers in the anonymous namespace build places
 * from the archive fixtures and build lots with catalogue colours. layOut runs the same path for
 * every test: a LocationTree, a PlaceColors tally over it, a ScenePlan with fixed fonts, and one
 * layout at a given width. The tests then read node rectangles by place id and scan the flat item
 * list for text, dot and bar items.
 */
#include <QApplication>
#include <QtTest>

#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "data/archive/place_fixtures.h"
#include "ui/app_fonts.h"
#include "ui/location_scene/scene_layout.h"

using namespace kelvara;
using namespace kelvara::ui::scene;
using archive::Location;
using archive::LocationKind;
using archive::LocationTree;
using namespace kelvara::archive::fixtures;


namespace {

// The argument order differs from the fixtures' place(): here the kind comes before the parent.
Location layoutPlace(const QString &id, LocationKind k, const std::optional<QString> &parent = std::nullopt)
{
    return place(id, parent, k);
}

catalog::CatalogColor color(int id, const QString &rgb = QStringLiteral("C91A09"))
{
    catalog::CatalogColor c;
    c.id = id;
    c.name = QStringLiteral("Colour %1").arg(id);
    c.rgb = rgb;
    return c;
}

// The lot id joins place, colour and quantity so rows in one test stay distinct; an empty place
// gives a lot with no place, and without a given catalogue colour the row gets color(colorId).
InventoryRow coloredLot(const QString &place, int colorId, qint64 quantity,
                        std::optional<catalog::CatalogColor> catalogColor = std::nullopt)
{
    InventoryRow entry;
    entry.lot = lot(QStringLiteral("lot-%1-%2-%3").arg(place).arg(colorId).arg(quantity), QStringLiteral("3001"),
                    colorId, quantity, place.isEmpty() ? std::nullopt : std::optional(place));
    entry.color = catalogColor ? catalogColor : std::optional(color(colorId));
    return entry;
}

// One lot of each of `count` colours in the place.
QList<InventoryRow> colorsIn(const QString &place, int count)
{
    QList<InventoryRow> lots;
    // Colour ids start at 100 and quantities fall from 10, so the k-th lot is also the k-th
    // largest, matching the order in which the tally sorts colours by quantity.
    for (int k = 0; k < count; ++k)
        lots.append(coloredLot(place, 100 + k, 10 - k));
    return lots;
}

SceneLayout layOut(const QList<Location> &places, double width = 1280, const QList<InventoryRow> &lots = {},
                   const archive::OccupancyModel *occupancy = nullptr)
{
    // Every test builds its layout here: the tree, a colour tally over the lots, an optional
    // occupancy model, totals text ending in " pieces" that plaqueKeepsItsWholeText looks for, and
    // fixed fonts so that text sizes match the expected numbers.
    SceneInputs inputs;
    inputs.tree = LocationTree(places);
    inputs.colors = PlaceColors(inputs.tree, lots);
    inputs.occupancy = occupancy;
    inputs.totalsText = [](const archive::LocationTotal &total) { return QStringLiteral("%1 pieces").arg(total.pieces); };
    const SceneFonts fonts(QStringLiteral("Nunito"));
    const ScenePlan plan(inputs, fonts);
    return plan.layout(width);
}

// A null rect stands for a place the layout did not draw; placeSizes and hitTests check for it.
QRectF rectOf(const SceneLayout &layout, const QString &id)
{
    const SceneNode *node = layout.nodeOf(id);
    return node ? node->rect : QRectF();
}

// Lists a place's tallied colours by id, with nullopt where the catalogue lacks the colour.
QList<std::optional<int>> colorIds(const PlaceColors &colors, const LocationTree &tree, const QString &id)
{
    QList<std::optional<int>> ids;
    for (const auto &c : colors.at(tree.indexOf(id)))
        ids.append(c ? std::optional(c->id) : std::nullopt);
    return ids;
}

} // namespace

// The drawn storage as geometry: sizes, rows, scaling, colours and what lies under a point.
class TestSceneLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cellSizes_data();
    void cellSizes();
    void contentWidth_data();
    void contentWidth();
    void plaqueKeepsItsWholeText();
    void placeSizes_data();
    void placeSizes();
    void thingsStandOnTheGroundOfTheirLine();
    void labelsScaleDownToFitButNeverUp();
    void colorDots_data();
    void colorDots();
    void colorTally();
    void damagedTreesStillEnd();
    void hitTests_data();
    void hitTests();
    void fillBarsOnlyWhereTheEstimateIsKnown();
};

void TestSceneLayout::initTestCase()
{
    // Text is measured with the loaded fonts, so the whole case requires loadApplicationFonts to
    // return an empty list first.
    QVERIFY(ui::loadApplicationFonts().isEmpty());
}

void TestSceneLayout::cellSizes_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // The rows show cell width as 320 / columns, held between 16 and 40, and height as three
    // quarters of the width but at least 14: 20 columns give 16 × 12, raised to 14 high; 40
    // columns give 8, raised to 16 wide and 14 high.
    QTest::newRow("4 columns: at most 40 wide") << 4 << 40.0 << 30.0;
    QTest::newRow("8 columns") << 8 << 40.0 << 30.0;
    QTest::newRow("9 columns") << 9 << 320.0 / 9 << 320.0 / 9 * 0.75;
    QTest::newRow("10 columns") << 10 << 32.0 << 24.0;
    QTest::newRow("16 columns") << 16 << 20.0 << 15.0;
    QTest::newRow("20 columns: at least 14 high") << 20 << 16.0 << 14.0;
    QTest::newRow("40 columns: at least 16 wide") << 40 << 16.0 << 14.0;
}

void TestSceneLayout::cellSizes()
{
    QFETCH(int, columns);
    QFETCH(double, width);
    QFETCH(double, height);
    QCOMPARE(cellWidth(columns), width);
    QCOMPARE(cellHeight(columns), height);
}

void TestSceneLayout::contentWidth_data()
{
    QTest::addColumn<QList<Location>>("places");
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("width");

    // Room > shelf > cabinet: the grid is at depth 2.
    const QList<Location> wideGrid{layoutPlace("R", LocationKind::warehouse), layoutPlace("S", LocationKind::shelf, "R"),
                                   withGrid(layoutPlace("C", LocationKind::cabinet, "S"), 2, 40)};
    // Without a grid the content is the window less 32 (1280 → 1248, 300 → 268); 40 columns at the
    // least cell width of 16 plus 4 × 24 come to 736, more than 600 − 32, so the narrow window
    // widens to that.
    QTest::newRow("40 columns at depth 2 in a narrow window") << wideGrid << 600.0 << 40 * 16.0 + 4 * 24.0;
    QTest::newRow("40 columns at depth 2 in a wide window") << wideGrid << 1280.0 << 1248.0;
    QTest::newRow("no grid") << QList<Location>{layoutPlace("R", LocationKind::warehouse)} << 300.0 << 268.0;
    // A grid with zero columns adds no width, so this cabinet gives the same width as the no-grid
    // row.
    QTest::newRow("a grid without columns counts as none")
        << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 3, 0)} << 300.0 << 268.0;
}

void TestSceneLayout::contentWidth()
{
    QFETCH(QList<Location>, places);
    QFETCH(double, available);
    QFETCH(double, width);
    const SceneLayout layout = layOut(places, available);
    QCOMPARE(layout.contentWidth, width);
    // Every room must span the full content width, whether it was widened or not.
    for (const SceneNode &node : layout.nodes) {
        if (layout.placeOf(node).kind == LocationKind::warehouse)
            QCOMPARE(node.rect.width(), width);
    }
}

void TestSceneLayout::plaqueKeepsItsWholeText()
{
    Location room = layoutPlace(QStringLiteral("R"), LocationKind::warehouse);
    room.name = QStringLiteral("Storage room in the basement");
    QList<InventoryRow> lots;
    for (int k = 0; k < 3; ++k)
        lots.append(coloredLot(QStringLiteral("R"), 100 + k, 4321));
    // Narrower than the plaque: the picture gets wider and scrolls, the totals stay whole.
    const SceneLayout layout = layOut({room}, 200, lots);
    // 200 − 32 is what the content width would be if the plaque did not need more room.
    QVERIFY(layout.contentWidth > 200 - 32);
    const QRectF roomRect = rectOf(layout, QStringLiteral("R"));
    bool name = false;
    bool totals = false;
    for (const SceneItem &item : layout.items) {
        if (item.type != SceneItem::Type::text)
            continue;
        // The room's full name must appear as a single text item, and every totals line must lie
        // inside the room's rect.
        name = name || item.text == room.name;
        if (item.text.endsWith(QStringLiteral(" pieces"))) {
            totals = true;
            QVERIFY(roomRect.contains(item.rect));
        }
    }
    QVERIFY(name && totals);
}

void TestSceneLayout::placeSizes_data()
{
    QTest::addColumn<QList<Location>>("places");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSizeF>("size");

    const auto at = [](Location l, const QString &code) {
        l.code = code;
        return l;
    };
    // Heights are written as sums of the parts each kind stacks, so a change in one part shows up
    // as a clear difference in the total.
    QTest::newRow("empty room keeps 60 above its floor")
        << QList<Location>{layoutPlace("R", LocationKind::warehouse)} << "R" << QSizeF(1248, 1 + 12 + 29.1 + 12 + 60 + 4 + 18 + 1);
    QTest::newRow("empty furniture keeps 70")
        << QList<Location>{layoutPlace("F", LocationKind::furniture)} << "F" << QSizeF(130, 20.65 + 8 + 70 + 8 + 6);
    QTest::newRow("furniture carries other things on a plank without tag")
        << QList<Location>{layoutPlace("F", LocationKind::furniture), layoutPlace("B", LocationKind::box, "F")} << "F"
        << QSizeF(28 + 8 + 90 + 8, 20.65 + 8 + (6 + 58.5 + 9 + 6) + 8 + 6);
    QTest::newRow("empty cabinet without grid keeps 40")
        << QList<Location>{layoutPlace("C", LocationKind::cabinet)} << "C" << QSizeF(96, 25.5 + 40);
    // 8 columns give 40 × 30 cells, so the grid adds 8 × 40 across and 2 × 30 down to the
    // cabinet's 13 and 25.5.
    QTest::newRow("cabinet with 2 x 8 grid") << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 2, 8)} << "C"
                                             << QSizeF(13 + 8 * 40, 25.5 + 2 * 30);
    QTest::newRow("free-standing shelf: uprights, at least 120, empty plank of 36")
        << QList<Location>{at(layoutPlace("S", LocationKind::shelf), "S")} << "S" << QSizeF(120, 6 + 36 + 9 + 13.35 + 6);
    QTest::newRow("shelf in a cabinet stands free too")
        << QList<Location>{layoutPlace("C", LocationKind::cabinet), at(layoutPlace("S", LocationKind::shelf, "C"), "S")} << "S"
        << QSizeF(120, 70.35);
    // The shelf spans the furniture's body: 130 less 28.
    QTest::newRow("shelf of furniture spans its body")
        << QList<Location>{layoutPlace("F", LocationKind::furniture), at(layoutPlace("S", LocationKind::shelf, "F"), "S")} << "S"
        << QSizeF(130 - 28, 70.35);
    QTest::newRow("drawer on a shelf")
        << QList<Location>{layoutPlace("S", LocationKind::shelf), layoutPlace("D", LocationKind::drawer, "S")} << "D" << QSizeF(96, 34);
    QTest::newRow("drawer in a room")
        << QList<Location>{layoutPlace("R", LocationKind::warehouse), layoutPlace("D", LocationKind::drawer, "R")} << "D" << QSizeF(96, 34);
    QTest::newRow("drawer stacked in a cabinet without grid")
        << QList<Location>{layoutPlace("C", LocationKind::cabinet), layoutPlace("D", LocationKind::drawer, "C")} << "D" << QSizeF(96 - 13, 30);
    // A stacked drawer loses 13 of the cabinet's 96 and stands 30 high; the cabinet grows by 3
    // plus that drawer.
    QTest::newRow("cabinet with one stacked drawer")
        << QList<Location>{layoutPlace("C", LocationKind::cabinet), layoutPlace("D", LocationKind::drawer, "C")} << "C"
        << QSizeF(96, 25.5 + 3 + 30);
    // inCell takes row, column, row span and column span here: one column of 40 across two rows of
    // 30.
    QTest::newRow("drawer on two rows of an 8-column grid")
        << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 3, 8), inCell(layoutPlace("D", LocationKind::drawer, "C"), 0, 2, 2, 1)}
        << "D" << QSizeF(40, 60);
    // 10 columns give 32 × 24 cells, so a span of three columns makes 96 × 24.
    QTest::newRow("box with a cell is a drawer front on it")
        << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 3, 10), inCell(layoutPlace("B", LocationKind::box, "C"), 1, 1, 1, 3)}
        << "B" << QSizeF(96, 24);
    // The bag keeps its 54 and sits 3 below the two 30-high rows, inside the cabinet's 333 width.
    QTest::newRow("child without a cell lies below the grid")
        << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 2, 8), layoutPlace("B", LocationKind::bag, "C")} << "C"
        << QSizeF(333, 25.5 + 60 + 3 + 54);
    // Row 5 and column 9 lie outside the 2 × 8 grid, so the drawer is stacked below the grid at
    // its 320 inner width and the stacked 30 height.
    QTest::newRow("child wholly outside the grid lies below it")
        << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 2, 8), inCell(layoutPlace("D", LocationKind::drawer, "C"), 5, 9)}
        << "D" << QSizeF(320, 30);
    QTest::newRow("compartment") << QList<Location>{layoutPlace("X", LocationKind::compartment)} << "X" << QSizeF(44, 40);
    QTest::newRow("bag") << QList<Location>{layoutPlace("G", LocationKind::bag)} << "G" << QSizeF(62, 54);
    QTest::newRow("empty box keeps 14") << QList<Location>{layoutPlace("B", LocationKind::box)} << "B" << QSizeF(90, 9 + 35.5 + 14);
    QTest::newRow("box of a compartment")
        << QList<Location>{layoutPlace("B", LocationKind::box), layoutPlace("X", LocationKind::compartment, "B")} << "B"
        << QSizeF(90, 9 + 35.5 + 40);
    // The shelf's 120 plus the 13 the cabinet adds make 133.
    QTest::newRow("a cabinet is as wide as its widest part")
        << QList<Location>{layoutPlace("C", LocationKind::cabinet), layoutPlace("S", LocationKind::shelf, "C")} << "C" << QSizeF(13 + 120, 25.5 + 3 + 70.35);
}

void TestSceneLayout::placeSizes()
{
    QFETCH(QList<Location>, places);
    QFETCH(QString, id);
    QFETCH(QSizeF, size);
    const QRectF rect = rectOf(layOut(places), id);
    QVERIFY2(!rect.isNull(), "the place is drawn");
    QCOMPARE(rect.width(), size.width());
    // Heights get a tolerance because sums such as 25.5 + 3 + 70.35 are not exact in binary
    // floating point.
    QVERIFY2(qAbs(rect.height() - size.height()) < 1e-9, qPrintable(QStringLiteral("height %1").arg(rect.height())));
}

void TestSceneLayout::thingsStandOnTheGroundOfTheirLine()
{
    // A tall cabinet beside a box, then boxes that wrap in a narrow room.
    QList<Location> places{layoutPlace("R", LocationKind::warehouse), layoutPlace("C", LocationKind::cabinet, "R"), layoutPlace("B", LocationKind::box, "R")};
    for (int k = 1; k <= 4; ++k)
        places.append(layoutPlace(QStringLiteral("B%1").arg(k), LocationKind::box, "R"));
    // Inside the room: 400 - 32 - 2 - 40 = 326, room for 96 + 20 + 90 + 20 + 90 on the first line.
    const SceneLayout layout = layOut(places, 400);
    const QRectF cabinet = rectOf(layout, "C");
    const QRectF box = rectOf(layout, "B");
    QCOMPARE(box.bottom(), cabinet.bottom());
    QCOMPARE(box.left(), cabinet.right() + 20);
    QCOMPARE(rectOf(layout, "B1").bottom(), cabinet.bottom());
    const QRectF second = rectOf(layout, "B2");
    QCOMPARE(second.left(), cabinet.left());
    QCOMPARE(second.top(), cabinet.bottom() + 20);
    QCOMPARE(rectOf(layout, "B4").bottom(), second.bottom());
    // The room's floor follows the last line.
    QCOMPARE(rectOf(layout, "R").bottom(), second.bottom() + 4 + 18 + 1);
}

void TestSceneLayout::labelsScaleDownToFitButNeverUp()
{
    // Both drawers name "C" as their parent, and the grid cabinet below supplies it; 40 columns
    // give 16 × 14 cells.
    Location longLabel = inCell(layoutPlace("L", LocationKind::drawer, "C"), 0, 0);
    longLabel.code = QStringLiteral("A very long drawer label");
    Location shortLabel = inCell(layoutPlace("S", LocationKind::drawer, "C"), 0, 1);
    shortLabel.code = QStringLiteral("A2");
    const SceneLayout layout = layOut({withGrid(layoutPlace("C", LocationKind::cabinet), 1, 40), longLabel, shortLabel});
    const auto textOf = [&](const QString &text) -> const SceneItem * {
        for (const SceneItem &item : layout.items) {
            if (item.type == SceneItem::Type::text && item.text == text)
                return &item;
        }
        return nullptr;
    };
    const SceneItem *scaled = textOf(longLabel.code);
    QVERIFY(scaled);
    QVERIFY(scaled->scale < 0.5);
    QVERIFY(rectOf(layout, "L").contains(scaled->rect));
    const SceneItem *plain = textOf(shortLabel.code);
    QVERIFY(plain);
    QVERIFY(plain->scale < 1); // 16 x 14 is too small even for A2
    // With 4 columns the cells are 40 × 30, so A2 fits and keeps scale 1: labels are never
    // enlarged.
    const SceneLayout roomy = layOut({withGrid(layoutPlace("C", LocationKind::cabinet), 1, 4), shortLabel});
    for (const SceneItem &item : roomy.items) {
        if (item.text == shortLabel.code)
            QCOMPARE(item.scale, 1.0);
    }
}

void TestSceneLayout::colorDots_data()
{
    QTest::addColumn<QList<Location>>("places");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("colors");
    QTest::addColumn<int>("dots");
    QTest::addColumn<double>("size");

    // A bag draws at most 4 dots of 7, a box 6 of 8 and a compartment 3 of 6, one dot per colour
    // up to that limit.
    QTest::newRow("bag") << QList<Location>{layoutPlace("X", LocationKind::bag)} << "X" << 6 << 4 << 7.0;
    QTest::newRow("bag of one colour") << QList<Location>{layoutPlace("X", LocationKind::bag)} << "X" << 1 << 1 << 7.0;
    QTest::newRow("box without children") << QList<Location>{layoutPlace("X", LocationKind::box)} << "X" << 8 << 6 << 8.0;
    QTest::newRow("box with children shows them instead")
        << QList<Location>{layoutPlace("X", LocationKind::box), layoutPlace("Y", LocationKind::compartment, "X")} << "X" << 8 << 0 << 0.0;
    QTest::newRow("compartment") << QList<Location>{layoutPlace("X", LocationKind::compartment)} << "X" << 5 << 3 << 6.0;
    // Drawers 34 or 30 high draw 4 dots of 5; a 9-column cell of 26.7 still takes 2, while a
    // 10-column cell of 24 takes none.
    QTest::newRow("drawer front of 34") << QList<Location>{layoutPlace("X", LocationKind::drawer)} << "X" << 5 << 4 << 5.0;
    QTest::newRow("drawer stacked, 30 high")
        << QList<Location>{layoutPlace("C", LocationKind::cabinet), layoutPlace("X", LocationKind::drawer, "C")} << "X" << 5 << 4 << 5.0;
    QTest::newRow("drawer of a 9-column grid, 26.7 high")
        << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 1, 9), inCell(layoutPlace("X", LocationKind::drawer, "C"), 0, 0)}
        << "X" << 2 << 2 << 5.0;
    QTest::newRow("drawer of a 10-column grid, 24 high")
        << QList<Location>{withGrid(layoutPlace("C", LocationKind::cabinet), 1, 10), inCell(layoutPlace("X", LocationKind::drawer, "C"), 0, 0)}
        << "X" << 2 << 0 << 0.0;
    QTest::newRow("rooms, furniture, shelves and cabinets show none")
        << QList<Location>{layoutPlace("R", LocationKind::warehouse), layoutPlace("F", LocationKind::furniture, "R"),
                           layoutPlace("S", LocationKind::shelf, "F"), layoutPlace("X", LocationKind::cabinet, "S")}
        << "X" << 5 << 0 << 0.0;
}

void TestSceneLayout::colorDots()
{
    QFETCH(QList<Location>, places);
    QFETCH(QString, holder);
    QFETCH(int, colors);
    QFETCH(int, dots);
    QFETCH(double, size);
    // Quantities fall with each colour, so the reset lot is the first dot drawn.
    QList<InventoryRow> lots = colorsIn(holder, colors);
    // The first colour is one the catalogue lacks: its dot is the empty ring.
    lots.first().color.reset();
    const SceneLayout layout = layOut(places, 1280, lots);
    QList<const SceneItem *> found;
    for (const SceneItem &item : layout.items) {
        if (item.type == SceneItem::Type::dot)
            found.append(&item);
    }
    QCOMPARE(found.size(), dots);
    for (const SceneItem *dot : found) {
        // A front's content may be scaled down a little to fit (the 9-column drawer).
        QVERIFY(dot->rect.width() <= size + 1e-9 && dot->rect.width() > 0.9 * size);
        QVERIFY(rectOf(layout, holder).contains(dot->rect));
    }
    if (dots > 0) {
        QVERIFY(!found.first()->dotColor);
        // With one dot, 1 % 1 picks that same dot and dots > 1 is false, which matches its empty
        // ring; with more dots, the second one must carry a colour.
        QCOMPARE(found[1 % found.size()]->dotColor.has_value(), dots > 1);
    }
}

void TestSceneLayout::colorTally()
{
    const LocationTree tree({layoutPlace("R", LocationKind::warehouse), layoutPlace("C", LocationKind::cabinet, "R"),
                             layoutPlace("A", LocationKind::drawer, "C"), layoutPlace("B", LocationKind::drawer, "C"),
                             layoutPlace("E", LocationKind::drawer, "C")});
    catalog::CatalogColor firstRed = color(4);
    firstRed.name = QStringLiteral("Old red");
    InventoryRow unknown = coloredLot("B", 1050, 2);
    unknown.color.reset(); // a colour the catalogue lacks
    // In A, red's 10 outranks blue's 3; in B, blue 20, the unknown 2 and red 1 come in that order,
    // so each list is sorted by quantity.
    const QList<InventoryRow> lots{
        coloredLot("A", 4, 10, firstRed),
        coloredLot("A", 1, 3),
        coloredLot("B", 1, 20),
        coloredLot("B", 4, 1), // its colour replaces the first red: the later row wins
        unknown,
        coloredLot("", 2, 100),     // no place: counts nowhere
        coloredLot("gone", 2, 100), // a place the tree lacks: nowhere either
    };
    const PlaceColors colors(tree, lots);
    using Ids = QList<std::optional<int>>;
    QCOMPARE(colorIds(colors, tree, "A"), (Ids{4, 1}));
    QCOMPARE(colorIds(colors, tree, "B"), (Ids{1, std::nullopt, 4}));
    // Blue 23, red 11, the unknown colour 2.
    QCOMPARE(colorIds(colors, tree, "C"), (Ids{1, 4, std::nullopt}));
    // C is R's only child, so R's tally equals C's.
    QCOMPARE(colorIds(colors, tree, "R"), colorIds(colors, tree, "C"));
    QVERIFY(colors.at(tree.indexOf("E")).isEmpty());
    // The name comes from B's later row, whose color(4) is named "Colour 4", not from "Old red".
    QCOMPARE(colors.at(tree.indexOf("A")).first()->name, QStringLiteral("Colour 4"));
}

void TestSceneLayout::damagedTreesStillEnd()
{
    // Two places that are each other's parent: each lot walks at most 64 places up.
    const LocationTree loop({layoutPlace("A", LocationKind::box, "B"), layoutPlace("B", LocationKind::box, "A")});
    const PlaceColors colors(loop, {coloredLot("A", 4, 1), coloredLot("B", 1, 1)});
    // Each lot counts in both places of the loop, so A tallies both colours.
    QCOMPARE(colors.at(loop.indexOf("A")).size(), 2);
    // With no place at the top, the loop draws no node at all.
    QVERIFY(layOut({layoutPlace("A", LocationKind::box, "B"), layoutPlace("B", LocationKind::box, "A")}).nodes.empty());

    // A shared id makes a loop reachable from the top: every place is still drawn once.
    Location copy = layoutPlace("R", LocationKind::box, "X");
    // copy reuses R's id with X as its parent; only the warehouse R and the box X are drawn.
    const SceneLayout layout = layOut({layoutPlace("R", LocationKind::warehouse), layoutPlace("X", LocationKind::box, "R"), copy});
    QCOMPARE(layout.nodes.size(), std::size_t(2));

    // A chain deeper than any storage stops being drawn instead of exhausting the stack.
    QList<Location> chain{layoutPlace("0", LocationKind::box)};
    for (int k = 1; k < 5000; ++k)
        chain.append(layoutPlace(QString::number(k), LocationKind::box, QString::number(k - 1)));
    // Drawing stops far short of the 5000 levels; the test accepts any count under 100.
    QVERIFY(layOut(chain).nodes.size() < 100);
}

void TestSceneLayout::hitTests_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QPointF>("offset"); // from the anchor's top left; negative from its right or bottom
    QTest::addColumn<QString>("expected");

    // The grid has 8 columns of 40 × 30 cells; D fills cell 0,0, so a point 60 across falls in the
    // free neighbouring cell and hits C.
    QTest::newRow("a compartment inside a box") << "X1" << QPointF(22, 20) << "X1";
    QTest::newRow("the box's lid") << "B" << QPointF(4, 4) << "B";
    QTest::newRow("the box's label plate") << "B" << QPointF(45, 22) << "B";
    QTest::newRow("a room's floor") << "R" << QPointF(30, -8) << "R";
    QTest::newRow("space between things in a room") << "B" << QPointF(126, 40) << "R";
    QTest::newRow("a drawer front, not its cabinet or room") << "D" << QPointF(20, 15) << "D";
    QTest::newRow("a free cell of the grid is the cabinet") << "D" << QPointF(60, 15) << "C";
    QTest::newRow("a drawer cut at the grid's edge") << "P" << QPointF(10, 10) << "P";
    // P starts in row 1 of a 2-row grid, so only 30 of its height is drawn; 33 down is past that
    // row, and the hit goes to C.
    QTest::newRow("past the grid's edge the cabinet is under the drawer") << "P" << QPointF(10, 33) << "C";
    QTest::newRow("a thing on the floor outside rooms") << "G" << QPointF(30, 30) << "G";
    QTest::newRow("the floor outside rooms belongs to no place") << "G" << QPointF(30, 62) << "";
    QTest::newRow("beside things on the floor") << "G" << QPointF(80, 30) << "";
}

void TestSceneLayout::hitTests()
{
    QFETCH(QString, anchor);
    QFETCH(QPointF, offset);
    QFETCH(QString, expected);
    const SceneLayout layout = layOut({
        layoutPlace("R", LocationKind::warehouse),
        layoutPlace("B", LocationKind::box, "R"),
        layoutPlace("X1", LocationKind::compartment, "B"),
        layoutPlace("X2", LocationKind::compartment, "B"),
        withGrid(layoutPlace("C", LocationKind::cabinet, "R"), 2, 8),
        inCell(layoutPlace("D", LocationKind::drawer, "C"), 0, 0),
        inCell(layoutPlace("P", LocationKind::drawer, "C"), 1, 3, 3, 1), // two of its three rows lie outside
        layoutPlace("G", LocationKind::bag),
    });
    const QRectF rect = rectOf(layout, anchor);
    QVERIFY(!rect.isNull());
    // For example, R with (30, −8) probes 8 above the room's bottom edge, on its floor.
    const QPointF point(offset.x() < 0 ? rect.right() + offset.x() : rect.left() + offset.x(),
                        offset.y() < 0 ? rect.bottom() + offset.y() : rect.top() + offset.y());
    const SceneNode *node = layout.nodeAt(point);
    // An empty string stands for no node, matching the rows for bare floor.
    QCOMPARE(node ? layout.placeOf(*node).id : QString(), expected);
}

void TestSceneLayout::fillBarsOnlyWhereTheEstimateIsKnown()
{
    // B measures 100 on each side and X 10; G has no measurements. Every part is given 10 per
    // piece, and 0.5 is passed as a factor.
    const QList<Location> places{measured(layoutPlace("B", LocationKind::box), 100, 100, 100), layoutPlace("G", LocationKind::bag),
                                 measured(layoutPlace("X", LocationKind::bag), 10, 10, 10)};
    const LocationTree tree(places);
    const QList<InventoryRow> lots{coloredLot("B", 4, 10), coloredLot("X", 4, 1000)};
    QList<archive::Lot> plain;
    for (const InventoryRow &entry : lots)
        plain.append(entry.lot);
    const archive::OccupancyModel model(plain, tree, [](const QString &) { return std::optional<double>(10.0); }, 0.5);

    const SceneLayout layout = layOut(places, 1280, lots, &model);
    QList<const SceneItem *> bars;
    for (const SceneItem &item : layout.items) {
        if (item.type == SceneItem::Type::bar)
            bars.append(&item);
    }
    QCOMPARE(bars.size(), 2);
    const QRectF box = rectOf(layout, "B");
    // The bar is inset 3 at each side and is 3 high, so its bottom sits 2 above the box's bottom.
    QCOMPARE(bars[0]->rect, QRectF(box.left() + 3, box.bottom() - 5, box.width() - 6, 3));
    // 10 pieces at 10 each, over half of 100³: 100 / 500000.
    QCOMPARE(bars[0]->fraction, 100.0 / (1e6 * 0.5));
    // X holds 1000 × 10 = 10000 against half of 10³, which is 500, a fraction of 20.
    QVERIFY(bars[1]->fraction > 1); // over-full: the colour says so, the length stays full
    // G was never measured, so it has no occupancy and draws no bar, which is why only two bars
    // appear.
    QVERIFY(!layout.nodeOf("G")->occupancy);

    // Without an occupancy model no bar is drawn at all.
    for (const SceneItem &item : layOut(places, 1280, lots).items)
        QVERIFY(item.type != SceneItem::Type::bar);
}

QTEST_MAIN(TestSceneLayout)
#include "tst_scene_layout.moc"
