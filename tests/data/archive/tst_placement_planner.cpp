#include <QtTest>

#include "data/archive/placement_planner.h"
#include "place_fixtures.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;

Q_DECLARE_METATYPE(kelvara::archive::PlacementPins)

namespace {

using K = LocationKind;

// Piece volumes in mm³: bricks (category 11) and a plate (category 14). "x" is unknown to the
// catalogue; "y" has a category but no size.
std::optional<double> plannerPieceVolume(const QString &partNum)
{
    static const QHash<QString, double> volumes{{"3001", 1000}, {"3002", 1000}, {"3003", 500}, {"3004", 800},
                                                {"3020", 400}};
    const auto it = volumes.constFind(partNum);
    return it == volumes.cend() ? std::nullopt : std::optional(*it);
}

std::optional<int> categoryOf(const QString &partNum)
{
    if (partNum == QLatin1String("3020"))
        return 14;
    if (partNum.startsWith(QLatin1String("300")) || partNum == QLatin1String("y"))
        return 11;
    return std::nullopt;
}

PlacementPlanner planner(const QList<Location> &places, const QList<Lot> &lots)
{
    return PlacementPlanner(categoryOf, lots, OccupancyModel(lots, LocationTree(places), plannerPieceVolume, 0.6));
}

QString reasonText(PlacementReason reason)
{
    switch (reason) {
    case PlacementReason::samePartColor:
        return QStringLiteral("samePartColor");
    case PlacementReason::samePart:
        return QStringLiteral("samePart");
    case PlacementReason::sameCategory:
        return QStringLiteral("sameCategory");
    case PlacementReason::nextTo:
        return QStringLiteral("nextTo");
    case PlacementReason::empty:
        return QStringLiteral("empty");
    case PlacementReason::mixed:
        return QStringLiteral("mixed");
    }
    return {};
}

// "lot: place reason, place reason", with "*" after a pinned lot's id.
QStringList planText(const QList<Placement> &plan)
{
    QStringList lines;
    for (const Placement &p : plan) {
        QStringList options;
        for (const PlacementOption &o : p.options)
            options.append(o.locationId + QLatin1Char(' ') + reasonText(o.reason));
        lines.append(p.lot.id + (p.pinned ? QStringLiteral("*:") : QStringLiteral(":"))
                     + (options.isEmpty() ? QString() : QLatin1Char(' ') + options.join(QStringLiteral(", "))));
    }
    return lines;
}

Location drawer(const QString &id, double width, double depth, double height, const QString &parent = "cab")
{
    return measured(place(id, parent), width, depth, height);
}

// Drawers of a cabinet without a size: each holds something, so every other one is "next to" it.
QList<Location> rankingPlaces()
{
    return {place("cab", std::nullopt, K::cabinet), drawer("dA", 100, 100, 100), drawer("dB", 100, 100, 100),
            drawer("dC", 100, 100, 100), drawer("dD", 100, 100, 100), drawer("dE", 100, 100, 100)};
}

QList<Lot> rankingLots()
{
    return {lot("a", "3001", 1, 100, "dA"), lot("b", "3003", 5, 800, "dB"), lot("d", "3001", 2, 50, "dD"),
            lot("e", "3020", 1, 10, "dE"), lot("u1", "3001", 1, 10, {})};
}

// A drawer split into compartments by a grid, and one holding a measured compartment.
QList<Location> dividedPlaces()
{
    return {place("cab", std::nullopt, K::cabinet),
            withGrid(drawer("dg", 100, 100, 100), 1, 2),
            inCell(place("kA", "dg", K::compartment), 0, 0),
            inCell(place("kB", "dg", K::compartment), 0, 1),
            place("dm", "cab"),
            measured(place("km", "dm", K::compartment), 10, 10, 10)};
}

// Nothing has a size.
QList<Location> unmeasuredPlaces()
{
    return {place("cab", std::nullopt, K::cabinet), place("d1", "cab"), place("d2", "cab"), place("d3", "cab")};
}

// A measured cabinet (600,000 mm³ of room) around an unmeasured drawer with two big compartments.
QList<Location> cabinetLimitPlaces()
{
    return {measured(place("cab", std::nullopt, K::cabinet), 100, 100, 100), place("d1", "cab"),
            measured(place("k1", "d1", K::compartment), 100, 100, 100),
            measured(place("k2", "d1", K::compartment), 100, 100, 100)};
}

// Room for 30,000, 60,000 and 120,000 mm³ of pieces.
QList<Location> threeSizes()
{
    return {place("cab", std::nullopt, K::cabinet), drawer("dSmall", 50, 50, 20), drawer("dBig", 100, 100, 10),
            drawer("dMid", 100, 100, 20)};
}

// Room for 30,000 and 60,000 mm³.
QList<Location> twoDrawers()
{
    return {place("cab", std::nullopt, K::cabinet), drawer("d1", 50, 50, 20), drawer("d2", 100, 100, 10)};
}

} // namespace

class TestPlacementPlanner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plan_data()
    {
        QTest::addColumn<QList<Location>>("places");
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<PlacementPins>("pins");
        QTest::addColumn<QStringList>("plan");

        QTest::newRow("nothing unplaced") << twoDrawers() << QList{lot("a", "3001", 1, 5, "d1")} << PlacementPins{}
                                          << QStringList{};

        // The same part and colour wins over fuller and emptier drawers; dE (4,000 mm³ used) is the
        // tighter of the two neighbours.
        QTest::newRow("reasons in rank order")
            << rankingPlaces() << rankingLots() << PlacementPins{}
            << QStringList{"u1: dA samePartColor, dD samePart, dB sameCategory, dE nextTo, dC nextTo"};

        QTest::newRow("more of the part and colour first")
            << rankingPlaces()
            << QList{lot("a", "3001", 1, 5, "dA"), lot("b", "3001", 1, 50, "dB"), lot("u1", "3001", 1, 1, {})}
            << PlacementPins{} << QStringList{"u1: dB samePartColor, dA samePartColor, dC nextTo, dD nextTo, dE nextTo"};

        // The larger lot goes first, to the tightest drawer that takes the whole group; the smaller
        // then joins it.
        QTest::newRow("two lots of the same part and colour")
            << QList{place("cab", std::nullopt, K::cabinet), drawer("d1", 100, 100, 100), drawer("d2", 50, 50, 50)}
            << QList{lot("u1", "3001", 1, 10, {}), lot("u2", "3001", 1, 50, {})} << PlacementPins{}
            << QStringList{"u1: d2 samePartColor, d1 nextTo", "u2: d2 empty, d1 empty"};

        QTest::newRow("divided drawers are not candidates")
            << dividedPlaces() << QList{lot("u1", "3020", 1, 1, {})} << PlacementPins{}
            << QStringList{"u1: km empty, kA empty, kB empty"};

        QTest::newRow("no measurements: only where the part lies")
            << unmeasuredPlaces()
            << QList{lot("a", "3001", 1, 1, "d1"), lot("b", "3001", 2, 1, "d2"), lot("c", "3003", 1, 1, "d3"),
                     lot("u1", "3001", 1, 5, {}), lot("u2", "3004", 1, 5, {})}
            << PlacementPins{} << QStringList{"u1: d1 samePartColor, d2 samePart", "u2:"};

        // A known volume ranks before an unknown one even against more pieces there.
        QTest::newRow("measured before unmeasured")
            << QList{place("cab", std::nullopt, K::cabinet), place("du", "cab"), drawer("dk", 100, 100, 100),
                     drawer("dm", 100, 100, 100)}
            << QList{lot("a", "3001", 1, 100, "du"), lot("b", "3001", 1, 5, "dk"), lot("u1", "3001", 1, 1, {})}
            << PlacementPins{} << QStringList{"u1: dk samePartColor, du samePartColor, dm nextTo"};

        // 550,000 mm³ in k1; 80,000 more would take the cabinet past its 600,000.
        QTest::newRow("cabinet would overflow")
            << cabinetLimitPlaces() << QList{lot("a", "3001", 1, 550, "k1"), lot("u1", "3020", 1, 200, {})}
            << PlacementPins{} << QStringList{"u1:"};
        QTest::newRow("cabinet has room")
            << cabinetLimitPlaces() << QList{lot("a", "3001", 1, 550, "k1"), lot("u1", "3020", 1, 100, {})}
            << PlacementPins{} << QStringList{"u1: k2 empty, k1 mixed"};

        // 50,000 mm³ of the part to place: dSmall would take the first lot but not the rest.
        QTest::newRow("room for the rest of the group")
            << threeSizes() << QList{lot("u1", "3001", 1, 30, {}), lot("u2", "3001", 1, 20, {})} << PlacementPins{}
            << QStringList{"u1: dBig empty, dMid empty, dSmall empty", "u2: dBig samePartColor, dSmall nextTo, dMid nextTo"};

        const QList<Lot> pinnedLots{lot("p1", "3001", 1, 40, {}), lot("u2", "3003", 1, 60, {})};
        // p1 (40,000 mm³) does not fit d1 (30,000), goes there anyway and fills it for u2.
        QTest::newRow("pinned beyond its room") << twoDrawers() << pinnedLots << PlacementPins{{"p1", "d1"}}
                                                << QStringList{"p1*: d1 empty", "u2: d2 nextTo"};
        QTest::newRow("pinned to no place") << twoDrawers() << pinnedLots << PlacementPins{{"p1", std::nullopt}}
                                            << QStringList{"p1*:", "u2: d1 empty, d2 empty"};
        QTest::newRow("pinned to a deleted place") << twoDrawers() << pinnedLots << PlacementPins{{"p1", "gone"}}
                                                   << QStringList{"p1*:", "u2: d1 empty, d2 empty"};
        QTest::newRow("pin removed") << twoDrawers() << pinnedLots << PlacementPins{}
                                     << QStringList{"p1: d2 empty", "u2: d1 nextTo"};
        QTest::newRow("pin for a placed lot ignored")
            << twoDrawers() << QList{lot("a", "3001", 1, 1, "d2"), lot("u1", "3020", 1, 1, {})}
            << PlacementPins{{"a", "d1"}} << QStringList{"u1: d1 empty, d2 mixed"};

        QTest::newRow("unknown size and category")
            << twoDrawers() << QList{lot("a", "3001", 1, 1, "d1"), lot("u1", "x", 1, 10, {})} << PlacementPins{}
            << QStringList{"u1: d2 empty, d1 mixed"};

        // Equal groups keep the order of the list: u1 takes the only room.
        QTest::newRow("equal groups in list order")
            << QList{place("cab", std::nullopt, K::cabinet), drawer("d1", 50, 50, 20)}
            << QList{lot("u1", "3002", 1, 30, {}), lot("u2", "3001", 1, 30, {})} << PlacementPins{}
            << QStringList{"u1: d1 empty", "u2:"};

        QTest::newRow("at most five")
            << QList{place("cab", std::nullopt, K::cabinet), drawer("d1", 10, 10, 10), drawer("d2", 20, 10, 10),
                     drawer("d3", 30, 10, 10), drawer("d4", 40, 10, 10), drawer("d5", 50, 10, 10),
                     drawer("d6", 60, 10, 10)}
            << QList{lot("u1", "3020", 1, 1, {})} << PlacementPins{}
            << QStringList{"u1: d1 empty, d2 empty, d3 empty, d4 empty, d5 empty"};
    }

    void plan()
    {
        QFETCH(QList<Location>, places);
        QFETCH(QList<Lot>, lots);
        QFETCH(PlacementPins, pins);
        QFETCH(QStringList, plan);
        const PlacementPlanner p = planner(places, lots);
        QCOMPARE(planText(p.plan(pins)), plan);
        // Every call starts from the stored lots again.
        QCOMPARE(planText(p.plan(pins)), plan);
    }

    void afterIncludesEarlierPlans()
    {
        const PlacementPlanner p = planner(
            {place("cab", std::nullopt, K::cabinet), drawer("d1", 100, 100, 100), drawer("d2", 50, 50, 50)},
            {lot("u1", "3001", 1, 10, {}), lot("u2", "3001", 1, 50, {})});
        const QList<Placement> plan = p.plan();
        // u2 (50,000 mm³) went first; u1 adds its 10,000 mm³ to d2's 75,000 of room.
        const std::optional<PlacementOption> best = plan[0].best();
        QVERIFY(best && best->after);
        QCOMPARE(best->after->used, 60000.0);
        QCOMPARE(best->after->fraction(), 0.8);
        QCOMPARE(best->after->pieces, 0);
        QCOMPARE(plan[1].best()->after->used, 50000.0);
    }

    void pinnedWithoutVolume()
    {
        const PlacementPlanner p = planner(unmeasuredPlaces(), {lot("u1", "3001", 1, 1, {})});
        const QList<Placement> plan = p.plan({{QStringLiteral("u1"), QStringLiteral("d2")}});
        QCOMPARE(plan.size(), 1);
        QVERIFY(plan[0].pinned);
        QCOMPARE(plan[0].best()->locationId, QStringLiteral("d2"));
        QVERIFY(!plan[0].best()->after);
        QVERIFY(!Placement{}.best());
    }

    void unplacedAndMeasured()
    {
        const QList<Lot> lots{lot("u1", "3001", 1, 1, {}), lot("a", "3001", 1, 1, "d1"), lot("u2", "3003", 1, 1, {})};
        const PlacementPlanner unmeasured = planner(unmeasuredPlaces(), lots);
        QCOMPARE(unmeasured.unplaced().size(), 2);
        QCOMPARE(unmeasured.unplaced()[0].id, QStringLiteral("u1"));
        QCOMPARE(unmeasured.unplaced()[1].id, QStringLiteral("u2"));
        QVERIFY(!unmeasured.hasMeasuredCandidates());
        QVERIFY(planner(twoDrawers(), lots).hasMeasuredCandidates());
        // Only the compartments count: the divided drawer is no candidate.
        QVERIFY(planner(dividedPlaces(), lots).hasMeasuredCandidates());
        QVERIFY(!planner({measured(place("cab", std::nullopt, K::cabinet), 10, 10, 10)}, lots).hasMeasuredCandidates());
    }
};

QTEST_APPLESS_MAIN(TestPlacementPlanner)
#include "tst_placement_planner.moc"
