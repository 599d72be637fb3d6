#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "ui/grid/grid_summaries.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::ui::grid;

namespace {

InventoryRow row(const QString &id, const std::optional<QString> &placeId, int colorId, qint64 quantity)
{
    InventoryRow r;
    r.lot = lot(id, QStringLiteral("3001"), colorId, quantity, placeId);
    if (colorId != 9999) {
        catalog::CatalogColor color;
        color.id = colorId;
        color.name = QStringLiteral("Colour %1").arg(colorId);
        r.color = color;
    }
    return r;
}

// A cabinet with a 2 x 2 grid: drawer "a" holding a box, drawer "b", a drawer "loose" out of the
// grid; a second cabinet elsewhere.
LocationTree storage()
{
    return LocationTree({withGrid(place("cab", std::nullopt, LocationKind::cabinet), 2, 2),
                         inCell(place("a", "cab"), 0, 0, 1, 2), inCell(place("b", "cab"), 1, 0),
                         place("loose", "cab"), place("box", "a", LocationKind::box),
                         place("other", std::nullopt, LocationKind::cabinet), place("o1", "other")});
}

} // namespace

class TestGridSummaries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sumsEachChildWithWhatIsInside();
    void tilesCarrySummariesAndEstimates();
};

void TestGridSummaries::sumsEachChildWithWhatIsInside()
{
    const QList<InventoryRow> rows{
        row("1", "a", 4, 10),     row("2", "box", 1, 30), row("3", "box", 4, 30), row("4", "a", 9999, 5),
        row("5", "b", 2, 1),      row("6", std::nullopt, 4, 99), row("7", "o1", 4, 99), row("8", "loose", 3, 2),
        row("9", "nowhere", 4, 7),
    };
    const QList<PlaceSummary> summaries = summarize(storage(), QStringLiteral("cab"), rows);
    QCOMPARE(summaries.size(), 3); // a, b, loose in the children's order

    const PlaceSummary &a = summaries[0];
    QCOMPARE(a.pieces, 75);
    QCOMPARE(a.lots, 4);
    // Colours in the order first met, each once; a colour the catalogue lacks has none.
    QCOMPARE(a.colorIds, (QList<int>{4, 1, 9999}));
    QCOMPARE(a.colors.size(), 3);
    QVERIFY(a.colors[0] && !a.colors[2]);
    // Of the two lots of 30 the first met stays the biggest.
    QCOMPARE(a.biggest->lot.id, QStringLiteral("2"));

    QCOMPARE(summaries[1].pieces, 1);
    QCOMPARE(summaries[2].lots, 1);
}

void TestGridSummaries::tilesCarrySummariesAndEstimates()
{
    const LocationTree tree = storage();
    const GridOccupancy grid(2, 2, tree.childrenOf(QStringLiteral("cab")));
    const QList<PlaceSummary> summaries = summarize(tree, QStringLiteral("cab"), {row("1", "b", 4, 3)});
    // Only "b" has a known volume: its own inside dimensions.
    const LocationTree measuredTree({withGrid(place("cab", std::nullopt, LocationKind::cabinet), 2, 2),
                                     inCell(place("a", "cab"), 0, 0, 1, 2),
                                     inCell(measured(place("b", "cab"), 10, 10, 10), 1, 0), place("loose", "cab")});
    const OccupancyModel model({}, measuredTree, [](const QString &) { return std::optional(1.0); }, 0.6);

    const QList<GridTile> tiles = gridTiles(tree, QStringLiteral("cab"), grid, summaries, &model);
    QCOMPARE(tiles.size(), 2); // "loose" has no cell
    QCOMPARE(tiles[0].place.id, QStringLiteral("a"));
    QCOMPARE(tiles[0].cell, (GridCell{0, 0, 1, 2}));
    QVERIFY(!tiles[0].occupancy);
    QVERIFY(tiles[0].pictureUrl.isEmpty());
    QCOMPARE(tiles[1].pieces, 3);
    QVERIFY(tiles[1].occupancy);
    QVERIFY(tiles[1].pictureUrl.endsWith(QStringLiteral("/4/3001.png")));

    // Without an estimate yet, no tile has one.
    QVERIFY(!gridTiles(tree, QStringLiteral("cab"), grid, summaries, nullptr)[1].occupancy);
}

QTEST_APPLESS_MAIN(TestGridSummaries)
#include "tst_grid_summaries.moc"
