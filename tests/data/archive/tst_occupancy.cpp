/*
 * Checks the occupancy model built from a fixed tree of places and lots. It covers how a place
 * gets its inner volume, either from its own size or from its share of a measured parent's grid.
 * It covers how used volume, piece counts and unsized pieces add up the tree, and how the fill
 * fraction divides used volume by volume times the fill factor. Further cases test the what-if
 * queries that report places pushed over full by stock changes, a new grid layout or a merge, plus
 * the calibrated fill factor, 64-bit piece totals and a 100,000-deep chain. Each case builds a
 * fresh model from places(), lots() and pieceVolume, so the expected rows follow from the numbers
 * in the fixture comments.
 */
#include <cmath>
#include <limits>

#include <QtTest>

#include "data/archive/occupancy.h"
#include "place_fixtures.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;

// Registered so that lists of stock changes can be passed through QTest data columns.
Q_DECLARE_METATYPE(QList<kelvara::archive::StockChange>)

using CellMap = QHash<QString, GridCell>;
// Maps a child place id to the cell it would take in the layout passed to overfilledByLayout.
Q_DECLARE_METATYPE(CellMap)

namespace {

// Piece volumes in mm³; every other part has no known size.
std::optional<double> pieceVolume(const QString &partNum)
{
    // A lot's used volume is its piece count times this value, so 200 pieces of 3001 fill 200,000
    // mm³. Parts that get nullopt add only to the unmeasured count.
    if (partNum == QLatin1String("3001"))
        return 1000.0;
    if (partNum == QLatin1String("3003"))
        return 500.0;
    return std::nullopt;
}

// The tree shared by every case. As of_data shows, a place has a volume only if it is measured or
// sits in a cell of a parent whose volume is known. A cell's volume is the parent's volume times
// its span over all grid cells, so k, spanning 1 x 2 of d's 8 cells, gets 250,000 mm³. A place
// with neither a cell nor a size, such as t, has no volume even under a measured box.
QList<Location> places()
{
    using K = LocationKind;
    return {
        place("wh", std::nullopt, K::warehouse),
        // A cabinet with a grid but no size: nothing derived from it is known.
        withGrid(place("cab", "wh", K::cabinet), 2, 1),
        // Its own size wins over its cell: 1,000,000 mm³, divided 2 x 4.
        withGrid(inCell(measured(place("d", "cab"), 100, 200, 50), 0, 0), 2, 4),
        inCell(place("k", "d", K::compartment), 0, 0, 1, 2),
        inCell(measured(place("k2", "d", K::compartment), 10, 10, 10), 1, 0),
        withGrid(inCell(place("d2", "cab"), 1, 0), 1, 2),
        inCell(place("k3", "d2", K::compartment), 0, 0),
        // 1,000,000 mm³ divided 2 x 2: 250,000 per cell.
        withGrid(measured(place("bx", "wh", K::box), 100, 100, 100), 2, 2),
        inCell(place("p", "bx", K::compartment), 0, 0),
        inCell(place("q", "bx", K::compartment), 0, 1),
        inCell(place("r", "bx", K::compartment), 1, 0),
        inCell(measured(place("s", "bx", K::compartment), 50, 50, 50), 1, 1),
        place("t", "bx", K::compartment),
        measured(place("full", "wh", K::bag), 10, 10, 10),
        measured(place("ne", "wh", K::bag), 100, 100, 100),
        measured(place("u", "wh", K::bag), 10, 10, 10),
        // Parents that name each other: measured la holds lb in its grid...
        withGrid(measured(place("la", "lb", K::bag), 10, 10, 10), 1, 1),
        inCell(place("lb", "la", K::bag), 0, 0),
        // ...while neither lc nor ld has a size of its own.
        withGrid(inCell(place("lc", "ld", K::bag), 0, 0), 1, 1),
        withGrid(inCell(place("ld", "lc", K::bag), 0, 0), 1, 1),
    };
}

// The quantities are chosen so that, through pieceVolume, the used volumes, piece totals and
// fractions the tests expect come out exactly.
QList<Lot> lots()
{
    return {
        lot("l1", "3001", 1, 200, "d"),   // 200,000 mm³
        lot("l2", "3003", 1, 200, "k"),   // 100,000 mm³
        lot("l3", "x", 1, 7, "k"),        // size unknown
        lot("l4", "3001", 1, 50, {}),     // not placed
        lot("l5", "3001", 1, 100, "p"),   // 100,000 mm³
        lot("l6", "3001", 1, 300, "q"),   // 300,000 mm³
        lot("l7", "3001", 1, 1000, "s"),  // 1,000,000 mm³
        lot("l8", "3001", 1, 200, "t"),   // 200,000 mm³
        lot("l9", "3001", 1, 1, "full"),  // 1,000 mm³
        lot("l10", "3003", 1, 1, "ne"),   // 500 mm³
        lot("l11", "x", 1, 5, "u"),       // size unknown
        lot("l12", "3001", 1, 1, "lb"),   // 1,000 mm³
        lot("l13", "3001", 1, 5, "ghost") // a place that does not exist
    };
}

OccupancyModel model(double fillFactor = 0.6)
{
    return OccupancyModel(lots(), LocationTree(places()), pieceVolume, fillFactor);
}

// Four decimals make report strings comparable despite floating-point noise; 1e5/1.5e5 prints as
// 0.6667.
QString fractionText(double fraction)
{
    return QString::number(fraction, 'f', 4);
}

// "id before>after", before "-" when unknown, to compare whole report lists in one line.
QString reportText(const OverfillReport &r)
{
    return QStringLiteral("%1 %2>%3")
        .arg(r.location.id, r.before ? fractionText(r.before->fraction()) : QStringLiteral("-"),
             fractionText(r.after.fraction()));
}

// Keeps the model's report order, which the expected lists check.
QStringList reportTexts(const QList<OverfillReport> &reports)
{
    QStringList texts;
    for (const OverfillReport &r : reports)
        texts.append(reportText(r));
    return texts;
}

// A positive delta adds pieces of partNum at placeId, a negative one removes them, and a missing
// placeId means the pieces have no place.
StockChange change(qint64 delta, const QString &partNum, const std::optional<QString> &placeId)
{
    return {delta, placeId, partNum};
}

} // namespace

class TestOccupancy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the expected occupancy of one place, with fraction equal to used / (volume x
    // 0.6). For bx, used is 100,000 + 300,000 + 1,000,000 + 200,000 from p, q, s and t, giving
    // 1.6e6 / 6e5, even though t itself has no volume. Rows with known set to false expect both of
    // and volumeOf to return nothing.
    void of_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("known");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("used");
        QTest::addColumn<qint64>("pieces");
        QTest::addColumn<qint64>("unmeasured");
        QTest::addColumn<double>("fraction");
        // The drawer counts its own lot and its compartment's, sized or not; the unplaced lot nowhere.
        QTest::newRow("measured drawer") << "d" << true << 1e6 << 3e5 << 407LL << 7LL << 0.5;
        QTest::newRow("cell of a measured drawer") << "k" << true << 2.5e5 << 1e5 << 207LL << 7LL << 1e5 / 1.5e5;
        QTest::newRow("own size beats the cell") << "k2" << true << 1e3 << 0.0 << 0LL << 0LL << 0.0;
        QTest::newRow("container without size") << "cab" << false << 0.0 << 0.0 << 0LL << 0LL << 0.0;
        QTest::newRow("root without size") << "wh" << false << 0.0 << 0.0 << 0LL << 0LL << 0.0;
        QTest::newRow("cell of an unmeasured cabinet") << "d2" << false << 0.0 << 0.0 << 0LL << 0LL << 0.0;
        QTest::newRow("cell below that") << "k3" << false << 0.0 << 0.0 << 0LL << 0LL << 0.0;
        QTest::newRow("box counts every compartment") << "bx" << true << 1e6 << 1.6e6 << 1600LL << 0LL << 1.6e6 / 6e5;
        QTest::newRow("overfilled cell") << "q" << true << 2.5e5 << 3e5 << 300LL << 0LL << 2.0;
        QTest::newRow("lots but no cell and no size") << "t" << false << 0.0 << 0.0 << 0LL << 0LL << 0.0;
        QTest::newRow("only unknown sizes") << "u" << true << 1e3 << 0.0 << 5LL << 5LL << 0.0;
        // The la/lb cycle must not count stock twice: lot l12 in lb reaches la once, so la's used
        // volume stays at 1,000 mm³.
        QTest::newRow("loop: measured one counts once") << "la" << true << 1e3 << 1e3 << 1LL << 0LL << 1e3 / 600;
        QTest::newRow("loop: cell of the measured one") << "lb" << true << 1e3 << 1e3 << 1LL << 0LL << 1e3 / 600;
        // lc and ld sit in each other's cells and neither is measured, so no volume can be derived
        // for either.
        QTest::newRow("loop: volume only through the loop") << "lc" << false << 0.0 << 0.0 << 0LL << 0LL << 0.0;
        QTest::newRow("unknown place") << "ghost" << false << 0.0 << 0.0 << 0LL << 0LL << 0.0;
    }

    // of and volumeOf must agree on whether a place is known. The other fields are compared only
    // for known places, with exact QCOMPARE on doubles.
    void of()
    {
        QFETCH(QString, id);
        QFETCH(bool, known);
        QFETCH(double, volume);
        QFETCH(double, used);
        QFETCH(qint64, pieces);
        QFETCH(qint64, unmeasured);
        QFETCH(double, fraction);
        const OccupancyModel m = model();
        const std::optional<Occupancy> occupancy = m.of(id);
        QCOMPARE(occupancy.has_value(), known);
        QCOMPARE(m.volumeOf(id).has_value(), known);
        if (!known)
            return;
        QCOMPARE(occupancy->volume, volume);
        QCOMPARE(*m.volumeOf(id), volume);
        QCOMPARE(occupancy->fillFactor, 0.6);
        QCOMPARE(occupancy->used, used);
        QCOMPARE(occupancy->pieces, pieces);
        QCOMPARE(occupancy->unmeasured, unmeasured);
        QCOMPARE(occupancy->fraction(), fraction);
    }

    // A fill factor that is zero, negative, NaN or infinite falls back to 0.6; any other given
    // value is kept.
    void fillFactor_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("used");
        QTest::newRow("set by the user") << 0.8 << 0.8;
        QTest::newRow("zero") << 0.0 << 0.6;
        QTest::newRow("negative") << -0.5 << 0.6;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.6;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.6;
    }

    void fillFactor()
    {
        QFETCH(double, given);
        QFETCH(double, used);
        const OccupancyModel m = model(given);
        QCOMPARE(m.fillFactor(), used);
        // The factor feeds the fraction: with 0.8, d's fraction is 3e5 / 8e5 = 0.375.
        QCOMPARE(m.of(QStringLiteral("d"))->fraction(), 3e5 / (1e6 * used));
    }

    // Expected reports read as 'id before>after' fractions, fullest after-fraction first, and list
    // only places that rise to over full. Adding 400 pieces of 3001 to k adds 400,000 mm³, so k
    // reaches 500,000/150,000 = 3.3333 and d reaches 700,000/600,000 = 1.1667.
    void overfilledBy_data()
    {
        QTest::addColumn<QList<StockChange>>("changes");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("fits") << QList{change(10, "3001", "k")} << QStringList{};
        QTest::newRow("compartment and drawer")
            << QList{change(400, "3001", "k")} << QStringList{"k 0.6667>3.3333", "d 0.5000>1.1667"};
        QTest::newRow("fullest first across places")
            << QList{change(1, "3001", "k2"), change(400, "3001", "k")}
            << QStringList{"k 0.6667>3.3333", "k2 0.0000>1.6667", "d 0.5000>1.1683"};
        // Unsized parts add no volume and removals only lower fractions, so neither can overfill a
        // place.
        QTest::newRow("unknown size") << QList{change(1000, "x", "k")} << QStringList{};
        QTest::newRow("taken away") << QList{change(-100, "3001", "k")} << QStringList{};
        // Changes are netted per place: the pieces taken back cancel the added ones, so full,
        // already at 1.6667, is not reported.
        QTest::newRow("added and taken back")
            << QList{change(5, "3001", "full"), change(-5, "3001", "full")} << QStringList{};
        // full is at 1,000/600 = 1.6667 already; one more piece doubles it, and that is reported.
        QTest::newRow("already overfilled, more goes in")
            << QList{change(1, "3001", "full")} << QStringList{"full 1.6667>3.3333"};
        // Pieces with no place, in a place without volume, or in an unknown place are counted
        // nowhere.
        QTest::newRow("unplaced") << QList{change(1000, "3001", {})} << QStringList{};
        QTest::newRow("place without size") << QList{change(1000, "3001", "cab")} << QStringList{};
        QTest::newRow("unknown place") << QList{change(1000, "3001", "ghost")} << QStringList{};
        // Equal fractions keep the order in which the walk reached the places.
        QTest::newRow("inside a loop")
            << QList{change(1, "3001", "lb")} << QStringList{"lb 1.6667>3.3333", "la 1.6667>3.3333"};
    }

    void overfilledBy()
    {
        QFETCH(QList<StockChange>, changes);
        QFETCH(QStringList, reports);
        QCOMPARE(reportTexts(model().overfilledBy(changes)), reports);
    }

    // Reports carry whole occupancies. The unsized pieces of x add to pieces and unmeasured but
    // leave used unchanged, so k goes from 207 to 610 pieces and from 7 to 10 unmeasured.
    void overfilledByReportsCounts()
    {
        const QList<OverfillReport> reports = model().overfilledBy({change(400, "3001", "k"), change(3, "x", "k")});
        QCOMPARE(reports.size(), 2);
        const OverfillReport &k = reports.first();
        QCOMPARE(k.location.id, QStringLiteral("k"));
        QCOMPARE(k.after.used, 5e5);
        QCOMPARE(k.after.pieces, 610);
        QCOMPARE(k.after.unmeasured, 10);
        QCOMPARE(k.before->used, 1e5);
        QCOMPARE(k.before->pieces, 207);
    }

    // Totals stop at the qint64 maximum instead of wrapping. d sums two lots of the maximum plus
    // five pieces and still reports exactly the maximum. The change of 3,000,000,000 pieces,
    // beyond 32-bit range, at 500 mm³ each must give 1.5e12 mm³.
    void piecesAreCountedIn64Bits()
    {
        const qint64 most = std::numeric_limits<qint64>::max();
        const OccupancyModel m({lot("a", "x", 1, most, "k"), lot("b", "x", 1, most, "k2"), lot("c", "3001", 1, 5, "k2")},
                               LocationTree(places()), pieceVolume, 0.6);
        QCOMPARE(m.of("d")->pieces, most);
        QCOMPARE(m.of("d")->unmeasured, most);
        QCOMPARE(m.of("k2")->pieces, most);

        const QList<OverfillReport> reports = m.overfilledBy({change(3000000000, "3003", "ne")});
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().after.pieces, 3000000000);
        QCOMPARE(reports.first().after.used, 1.5e12);
    }

    // Each row proposes a new cols x rows grid for a container, with optional cell overrides for
    // its children. Doubling bx to 4 x 2 shrinks each cell to 125,000 mm³. q's 300,000 mm³ over
    // 75,000 then becomes 4.0 and p becomes 1.3333, while r holds nothing and s keeps its own
    // size.
    void overfilledByLayout_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<CellMap>("cells");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("reports");
        // q is over 100 % today; a layout that keeps it so raises nothing.
        QTest::newRow("same grid") << "bx" << CellMap{} << 2 << 2 << QStringList{};
        QTest::newRow("twice the columns")
            << "bx" << CellMap{} << 4 << 2 << QStringList{"q 2.0000>4.0000", "p 0.6667>1.3333"};
        // Spanning two rows gives q 500,000 mm³ and a fraction of exactly 1.0, which is not
        // reported.
        QTest::newRow("q on two cells") << "bx" << CellMap{{"q", {0, 1, 2, 1}}} << 2 << 2 << QStringList{};
        // t gets its first volume, 250,000 mm³. It had no occupancy before, so the report shows
        // '-' for before.
        QTest::newRow("a cell for t, unmeasured today")
            << "bx" << CellMap{{"t", {1, 0, 1, 1}}} << 2 << 2 << QStringList{"t ->1.3333"};
        // A zero dimension yields no cells, so nothing is reported.
        QTest::newRow("zero columns") << "bx" << CellMap{} << 0 << 2 << QStringList{};
        QTest::newRow("zero rows") << "bx" << CellMap{} << 4 << 0 << QStringList{};
        QTest::newRow("container without size") << "cab" << CellMap{} << 1 << 8 << QStringList{};
        // k2 is measured on its own and does not shrink with the grid.
        QTest::newRow("measured children ignored") << "d" << CellMap{} << 8 << 2 << QStringList{"k 0.6667>1.3333"};
    }

    void overfilledByLayout()
    {
        QFETCH(QString, container);
        QFETCH(CellMap, cells);
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(QStringList, reports);
        QCOMPARE(reportTexts(model().overfilledByLayout(container, cells, cols, rows)), reports);
    }

    // Each row folds the merged places' lots into the survivor, placed on the given cell of its
    // parent. p plus q on 2 of bx's 4 cells gets 500,000 mm³ holding 400,000 mm³, so the fraction
    // is 400,000/300,000 = 1.3333.
    void overfilledByMerge_data()
    {
        QTest::addColumn<QString>("survivor");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<GridCell>("cell");
        QTest::addColumn<QString>("report"); // empty: none
        QTest::newRow("overfills") << "p" << QStringList{"q"} << GridCell{0, 0, 1, 2} << "p 0.6667>1.3333";
        QTest::newRow("fits") << "p" << QStringList{"r"} << GridCell{0, 0, 2, 1} << "";
        // Repeated ids, and the survivor itself, are counted once in the merged list, so the
        // result matches merging q alone.
        QTest::newRow("each place once") << "p" << QStringList{"q", "q", "p"} << GridCell{0, 0, 1, 2}
                                         << "p 0.6667>1.3333";
        // t has no volume yet; its 200,000 mm³ plus q's 300,000 mm³ in one 250,000 mm³ cell reach
        // 3.3333. Its expected before is present at 0.0000 rather than absent.
        QTest::newRow("no volume today") << "t" << QStringList{"q"} << GridCell{0, 0, 1, 1} << "t 0.0000>3.3333";
        // s keeps its own size and r holds no lots, so nothing is added, and s is not reported
        // even though it is far over full.
        QTest::newRow("nothing new goes in") << "s" << QStringList{"r"} << GridCell{1, 1, 1, 1} << "";
        QTest::newRow("unknown survivor") << "ghost" << QStringList{"p"} << GridCell{0, 0, 1, 1} << "";
        QTest::newRow("parent without size") << "k3" << QStringList{"p"} << GridCell{0, 0, 1, 2} << "";
        // A cell with a row span of zero has no volume.
        QTest::newRow("empty cell") << "p" << QStringList{"q"} << GridCell{0, 0, 0, 1} << "";
    }

    void overfilledByMerge()
    {
        QFETCH(QString, survivor);
        QFETCH(QStringList, merged);
        QFETCH(GridCell, cell);
        QFETCH(QString, report);
        const std::optional<OverfillReport> result = model().overfilledByMerge(survivor, merged, cell);
        // When there is no report, the result compares as an empty string.
        QCOMPARE(result ? reportText(*result) : QString(), report);
    }

    // The expected factor is used volume over volume, held between 0.05 and 2.0. d gives
    // 300,000/1,000,000 = 0.3, s's 1,000,000/125,000 = 8 is cut to 2.0, and ne's 0.0005 is raised
    // to 0.05. Places with no sized stock or no volume give nothing, compared here as 0.
    void calibratedFillFactor_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("factor"); // 0: none
        QTest::newRow("drawer") << "d" << 0.3;
        QTest::newRow("compartment") << "k" << 0.4;
        QTest::newRow("stuffed far beyond") << "s" << 2.0;
        QTest::newRow("nearly empty") << "ne" << 0.05;
        QTest::newRow("only unknown sizes") << "u" << 0.0;
        QTest::newRow("empty") << "k2" << 0.0;
        QTest::newRow("no volume") << "cab" << 0.0;
    }

    void calibratedFillFactor()
    {
        QFETCH(QString, id);
        QFETCH(double, factor);
        QCOMPARE(model().calibratedFillFactor(id).value_or(0.0), factor);
    }

    // Every 1 x 1 grid passes the whole volume down, so the leaf gets the root's 1,000 mm³ through
    // 99,999 levels, and the leaf's lot is summed back up to the root. A recursive walk this deep
    // would likely overflow the stack.
    void deepChainNeedsNoRecursion()
    {
        // Each compartment fills the one above it; only the outermost is measured.
        const int depth = 100000;
        QList<Location> chain{withGrid(measured(place("0", std::nullopt, LocationKind::box), 10, 10, 10), 1, 1)};
        for (int i = 1; i < depth; ++i)
            chain.append(withGrid(inCell(place(QString::number(i), QString::number(i - 1)), 0, 0), 1, 1));
        const QString leaf = QString::number(depth - 1);
        const OccupancyModel m({lot("a", "3001", 1, 1, leaf)}, LocationTree(chain), pieceVolume, 0.6);
        QCOMPARE(m.volumeOf(leaf), std::optional(1000.0));
        QCOMPARE(m.of(QStringLiteral("0"))->used, 1000.0);
        QCOMPARE(m.of(QStringLiteral("50000"))->pieces, 1);
    }
};

QTEST_APPLESS_MAIN(TestOccupancy)
#include "tst_occupancy.moc"
