/*
 * Checks the pure decisions behind the placement page: where each unplaced lot goes under the pins
 * held by PinnedPlan, how one placement shows as a card, the counts and writes of chosen
 * placements, and the detail text of one option. A fixed cabinet with two measured drawers and a
 * volume per part feed a PlacementPlanner. The pins test replays steps written as short strings
 * against one PinnedPlan and compares the plan as compact text. Hand-built placements cover the
 * card, count and write cases without any planner.
 */
#include <memory>

#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations_delegate.h"
#include "ui/placement/placement_decisions.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::ui::placement;

namespace {

using K = LocationKind;

// 3001 pieces take 1000 mm³ and every other part 500 mm³, the figures the startLots example rests
// on.
std::optional<double> pieceVolume(const QString &partNum)
{
    return partNum == QLatin1String("3001") ? std::optional(1000.0) : std::optional(500.0);
}

// A cabinet with two drawers: room for 30,000 and 60,000 mm³ of pieces.
std::shared_ptr<const PlacementPlanner> planner(const QList<Lot> &lots,
                                                const QList<Location> &extraPlaces = {})
{
    // d1 holds 50×50×20 = 50,000 and d2 100×100×10 = 100,000; times the 0.6 passed to
    // OccupancyModel these give the 30,000 and 60,000 above.
    QList<Location> places{place("cab", std::nullopt, K::cabinet), measured(place("d1", "cab"), 50, 50, 20),
                           measured(place("d2", "cab"), 100, 100, 10)};
    places += extraPlaces;
    return std::make_shared<const PlacementPlanner>([](const QString &) { return std::optional(11); }, lots,
                                                    OccupancyModel(lots, LocationTree(places), pieceVolume, 0.6));
}

// 3001 and 3003 without a place, and a 3001 in d2 that draws its part there: 55 pieces of 3001
// leave d2 too little room for the 3003.
QList<Lot> startLots()
{
    // Worked: s puts 2×1000 = 2,000 mm³ in d2 and u1 adds 55×1000 = 55,000, leaving 3,000 of its
    // 60,000, less than the 8×500 = 4,000 of u2, so the expected plan sends u1 to d2 and u2 to d1.
    return {lot("u1", "3001", 1, 55, {}), lot("u2", "3003", 1, 8, {}), lot("s", "3001", 1, 2, "d2")};
}

// "lot→best" per placement, "*" after a pinned lot, "-" for no place.
QString planText(const QList<Placement> &plan)
{
    // Each placement becomes one token such as u1*→d1, joined by spaces in plan order, so a lot
    // that is no longer planned drops out of the text.
    QStringList lines;
    for (const Placement &p : plan) {
        const std::optional<PlacementOption> best = p.best();
        lines.append(p.lot.id + (p.pinned ? QStringLiteral("*") : QString()) + QStringLiteral("→")
                     + (best ? best->locationId : QStringLiteral("-")));
    }
    return lines.join(QStringLiteral(" "));
}

// A step of the page: a pin ("pin u1 d1", "leave u1", "auto u1") or a new planner over other lots
// ("replan": the same lots; "placed u1 d1": u1 has got the place d1; "gone d1": the place was
// deleted).
using Steps = QStringList;

// The part number is 300 followed by the last character of the id, so a1 gives 3001 and b2 3002;
// each place becomes an option with no occupancy after it and the empty reason.
Placement placement(const QString &id, qint64 quantity, const QStringList &places, bool pinned)
{
    Placement p;
    p.lot = lot(id, QStringLiteral("300") + id.right(1), 1, quantity, {});
    for (const QString &place : places)
        p.options.append({std::nullopt, place, PlacementReason::empty});
    p.pinned = pinned;
    return p;
}

// One of each kind: a suggestion, a lot pinned to a place, one left without a place, and one
// with no room anywhere.
QList<Placement> mixedPlacements()
{
    // a1 is unpinned with two options, b2 pinned with one, c3 pinned with none and d4 unpinned
    // with none; cards and countsAndWrite rely on this order.
    return {placement("a1", 3, {"d1", "d2"}, false), placement("b2", 7, {"d2"}, true), placement("c3", 1, {}, true),
            placement("d4", 2, {}, false)};
}

std::shared_ptr<const l10n::AppLocalizations> texts(const QString &language)
{
    // Loads the localizations for a language code through the app's delegate and takes its result.
    return l10n::AppLocalizations::delegate.load(l10n::AppLocale::fromString(language)).result();
}

} // namespace

// Registers PlacementReason so it can serve as a column type in the optionDetail data table.
Q_DECLARE_METATYPE(kelvara::archive::PlacementReason)

class TestPlacementDecisions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pins_data();
    void pins();
    void samePlannerIsNotPlannedAgain();
    void cards_data();
    void cards();
    void countsAndWrite();
    void optionDetail_data();
    void optionDetail();
};

void TestPlacementDecisions::pins_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QStringList>("pinnedLots");

    QTest::newRow("suggestions") << Steps{} << "u1→d2 u2→d1" << QStringList{};
    // Pinning u1 to d1 frees d2, so u2 now fits there: 2,000 already used plus 4,000 stays within
    // 60,000.
    QTest::newRow("pinned to a place") << Steps{"pin u1 d1"} << "u1*→d1 u2→d2" << QStringList{"u1"};
    QTest::newRow("left without a place: the others are planned without it")
        << Steps{"leave u1"} << "u1*→- u2→d2" << QStringList{"u1"};
    QTest::newRow("back to the suggestion") << Steps{"pin u1 d1", "auto u1"} << "u1→d2 u2→d1" << QStringList{};
    QTest::newRow("a new planner keeps the pins of lots still unplaced")
        << Steps{"leave u1", "replan"} << "u1*→- u2→d2" << QStringList{"u1"};
    // Once u1 has a place it is no longer planned, so its pin goes and only the pinned u2 remains.
    QTest::newRow("a lot placed meanwhile drops its pin")
        << Steps{"pin u1 d1", "leave u2", "placed u1 d2"} << "u2*→-" << QStringList{"u2"};
    // d3 exists only in the extra places; gone builds a planner without it, and the pin keeps u1
    // with no place instead of moving it.
    QTest::newRow("pinned to a place deleted meanwhile stays without a place")
        << Steps{"pin u1 d3", "gone d3"} << "u1*→- u2→d2" << QStringList{"u1"};
    QTest::newRow("checking it again returns the suggestion")
        << Steps{"pin u1 d3", "gone d3", "auto u1"} << "u1→d2 u2→d1" << QStringList{};
}

void TestPlacementDecisions::pins()
{
    QFETCH(Steps, steps);
    QFETCH(QString, plan);
    QFETCH(QStringList, pinnedLots);

    // Every planner in this test gets d3 except the one built for gone, which stands for its
    // deletion.
    const Location extra = measured(place("d3", "cab"), 100, 100, 10);
    QList<Lot> lots = startLots();
    PinnedPlan pinned;
    pinned.placementsFor(planner(lots, {extra}));
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        // pin takes a place or nullopt and a flag; the flag is true only for auto, which drops the
        // pin, while leave pins the lot to no place.
        if (words[0] == QLatin1String("pin"))
            pinned.pin(words[1], words[2], false);
        else if (words[0] == QLatin1String("leave"))
            pinned.pin(words[1], std::nullopt, false);
        else if (words[0] == QLatin1String("auto"))
            pinned.pin(words[1], std::nullopt, true);
        else if (words[0] == QLatin1String("replan"))
            pinned.placementsFor(planner(lots, {extra}));
        else if (words[0] == QLatin1String("placed")) {
            // placed gives the lot its place and then plans again, as the page gets a new planner
            // over the changed lots.
            for (Lot &l : lots) {
                if (l.id == words[1])
                    l.locationId = words[2];
            }
            pinned.placementsFor(planner(lots, {extra}));
        } else if (words[0] == QLatin1String("gone"))
            pinned.placementsFor(planner(lots));
    }
    QCOMPARE(planText(pinned.placements()), plan);
    // pins() is keyed by lot id; the keys are sorted so the comparison does not depend on the
    // container's order.
    QStringList keys = pinned.pins().keys();
    keys.sort();
    QCOMPARE(keys, pinnedLots);
}

void TestPlacementDecisions::samePlannerIsNotPlannedAgain()
{
    const auto first = planner(startLots());
    PinnedPlan pinned;
    // Equal constData pointers show that the same planner object, or nullptr, returns the stored
    // plan without building it again.
    const Placement *planned = pinned.placementsFor(first).constData();
    QCOMPARE(pinned.placementsFor(first).constData(), planned);
    QCOMPARE(pinned.placementsFor(nullptr).constData(), planned);
    // An equal planner is another object: the page plans for it.
    QVERIFY(pinned.placementsFor(planner(startLots())).constData() != planned);
    QCOMPARE(planText(pinned.placements()), QStringLiteral("u1→d2 u2→d1"));
}

void TestPlacementDecisions::cards_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<SuggestionLine>("line");
    QTest::newRow("suggested") << 0 << true << true << SuggestionLine::place;
    QTest::newRow("pinned to a place") << 1 << true << true << SuggestionLine::place;
    // A lot pinned to no place is unchecked but can be checked again, while one with no options at
    // all is disabled.
    QTest::newRow("left by choice: can be checked again") << 2 << false << true << SuggestionLine::left;
    QTest::newRow("no room anywhere: nothing to check") << 3 << false << false << SuggestionLine::noRoom;
}

void TestPlacementDecisions::cards()
{
    QFETCH(int, index);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(SuggestionLine, line);
    const Placement p = mixedPlacements().at(index);
    QCOMPARE(placementCheck(p), (PlacementCheck{checked, enabled}));
    QCOMPARE(suggestionLine(p), line);
}

void TestPlacementDecisions::countsAndWrite()
{
    const PlacementCounts none = countPlacements({});
    QCOMPARE((QList<int>{none.lots, none.suggested, none.toApply}), (QList<int>{0, 0, 0}));

    const QList<Placement> mixed = mixedPlacements();
    const PlacementCounts counts = countPlacements(mixed);
    // Of the four lots, only a1 counts as suggested, and a1 and b2, the two with a place, are to
    // apply.
    QCOMPARE((QList<int>{counts.lots, counts.suggested, counts.toApply}), (QList<int>{4, 1, 2}));

    const QList<Placement> chosen = placementsToApply(mixed);
    QCOMPARE(chosen.size(), 2);
    // a1 goes to d1, the first of its options, and b2 to its pinned d2; each change adds the lot's
    // quantity to that place under its part number.
    const PlacementWrite write = placementWrite(mixed);
    QCOMPARE(write.targets, (QMap<QString, QString>{{"a1", "d1"}, {"b2", "d2"}}));
    QCOMPARE(write.changes.size(), 2);
    QCOMPARE(write.changes[0].delta, 3);
    QCOMPARE(write.changes[0].locationId, std::optional<QString>("d1"));
    QCOMPARE(write.changes[0].partNum, QStringLiteral("3001"));
    QCOMPARE(write.changes[1].delta, 7);
    QCOMPARE(write.changes[1].locationId, std::optional<QString>("d2"));
    // Writing only the chosen placements gives the same targets, so placementWrite itself leaves
    // out the lots without a place.
    QCOMPARE(placementWrite(chosen).targets, write.targets);

    // Every lot left or without room: nothing to apply.
    const PlacementCounts nothing = countPlacements(mixed.mid(2));
    QCOMPARE((QList<int>{nothing.lots, nothing.suggested, nothing.toApply}), (QList<int>{2, 0, 0}));
    QVERIFY(placementWrite(mixed.mid(2)).targets.isEmpty());
}

void TestPlacementDecisions::optionDetail_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<PlacementReason>("reason");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("expected");
    QTest::newRow("reason and fill") << "en" << PlacementReason::samePartColor << 0.853 << false
                                     << "this piece is already there · 85% full";
    QTest::newRow("the user's choice") << "en" << PlacementReason::mixed << 1.2 << true << "your choice · 120% full";
    QTest::newRow("room unknown") << "en" << PlacementReason::sameCategory << -1.0 << false
                                  << "same category · room can't be estimated";
    QTest::newRow("German percent") << "de" << PlacementReason::empty << 0.5 << false
                                    << QString::fromUtf8("leer · 50\u00A0% voll");
}

void TestPlacementDecisions::optionDetail()
{
    QFETCH(QString, language);
    QFETCH(PlacementReason, reason);
    QFETCH(double, fraction);
    QFETCH(bool, pinned);
    QFETCH(QString, expected);
    PlacementOption option{std::nullopt, QStringLiteral("d1"), reason};
    // A negative fraction leaves after unset, the room unknown case; otherwise the third value is
    // 100 × fraction against the first 100, which the texts show as 85% and 120%.
    if (fraction >= 0)
        option.after = Occupancy{100, 1, 100 * fraction, 1, 0};
    // The German row expects a non-breaking space before the percent sign.
    QCOMPARE(ui::placement::optionDetail(*texts(language), language, option, pinned), expected);
}

QTEST_MAIN(TestPlacementDecisions)
#include "tst_placement_decisions.moc"
