/*
 * Checks the colour dial's maths with QtTest. DialGeometry sizes the rings from the widget side
 * and the colour and family counts, then maps points to rings and items. Free functions turn ring
 * positions into item indices, snap targets and settle animations, and convert pointer drags,
 * wheel deltas and tracked samples into ring motion. Each _data table feeds the slot of the same
 * name, which reads it row by row through QFETCH. The only state that carries between steps is one
 * VelocityTracker, which is reset between its scenarios.
 */
#include <cmath>
#include <numbers>

#include <QtTest>

#include "data/catalog/catalog_database.h"
#include "ui/color_wheel/dial_geometry.h"

using namespace kelvara;
using namespace kelvara::ui::color_wheel;

// Registers DialRing with the meta-type system so it can be a QTest column type and be read back
// by QFETCH in ringAtAPoint.
Q_DECLARE_METATYPE(kelvara::ui::color_wheel::DialRing)

// The colour dial's maths: its geometry, the item a ring shows, where a ring turns to, and how
// pointer and wheel input become ring motion.
class TestDialGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void largeDial();
    void smallDialsStayPositive_data();
    void smallDialsStayPositive();
    void ringAtAPoint_data();
    void ringAtAPoint();
    void itemsFollowClockwise();
    void tappedItem();
    void ringIndex_data();
    void ringIndex();
    void nearestPosition_data();
    void nearestPosition();
    void settle_data();
    void settle();
    void pointerTurns();
    void wheel_data();
    void wheel();
    void releaseVelocity();
    void familySamples();
};

void TestDialGeometry::largeDial()
{
    // A side of 540 centres the dial at (270, 270), and an outer radius of 232 leaves 38 to the
    // edge.
    const DialGeometry g = DialGeometry::of(540, 40, 9);
    QCOMPARE(g.outerRadius, 232.0);
    QVERIFY(std::abs(g.outerDot - 28.43) < 0.01);
    QVERIFY(std::abs(g.innerRadius - 153.12) < 0.01);
    QCOMPARE(g.innerDot, 32.0);
    QVERIFY(std::abs(g.centerRadius - 124.32) < 0.01);
    // Only the outer track is tied to its dot here, as dot plus 14. The inner width is pinned at
    // 44 for this size, 12 more than its dot of 32.
    QCOMPARE(g.outerTrackWidth(), g.outerDot + 14);
    QCOMPARE(g.innerTrackWidth(), 44.0);
    QCOMPARE(g.center(), QPointF(270, 270));
}

void TestDialGeometry::smallDialsStayPositive_data()
{
    QTest::addColumn<double>("side");
    QTest::addColumn<int>("colors");
    QTest::addColumn<int>("families");
    QTest::addColumn<bool>("inner");

    // Without room the inner ring is left out.
    QTest::newRow("140, families") << 140.0 << 40 << 9 << false;
    QTest::newRow("140, one family") << 140.0 << 40 << 1 << false;
    // At side 199 there is already room for an inner ring, whether there are 2 colours or 275.
    QTest::newRow("199, few colours, families") << 199.0 << 2 << 2 << true;
    QTest::newRow("199, many colours") << 199.0 << 275 << 9 << true;
    // With zero colours and families, every size must still be finite and non-negative.
    QTest::newRow("140, no colours") << 140.0 << 0 << 0 << false;
}

void TestDialGeometry::smallDialsStayPositive()
{
    QFETCH(double, side);
    QFETCH(int, colors);
    QFETCH(int, families);
    QFETCH(bool, inner);
    const DialGeometry g = DialGeometry::of(side, colors, families);
    QCOMPARE(g.hasInner, inner);
    // Every size is checked, including those of an inner ring that is left out.
    for (double v : {g.outerRadius, g.outerDot, g.innerRadius, g.innerDot, g.centerRadius}) {
        QVERIFY(std::isfinite(v));
        QVERIFY2(v >= 0, qPrintable(QString::number(v)));
    }
    const QPointF p = g.itemCenter(DialRing::outer, 0, 0.3, colors);
    QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
}

void TestDialGeometry::ringAtAPoint_data()
{
    QTest::addColumn<int>("families");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<DialRing>("ring");

    // Side 540, 40 colours: R 232, r 153.1, centre radius 124.3 with families (zone 74.6), 206.4
    // without (zone 123.8).
    QTest::newRow("middle") << 9 << QPointF(270, 270) << DialRing::center;
    // A point 74 from the centre is inside the 74.6 zone. Both listed zones are 0.6 of the centre
    // radius: 124.3 × 0.6 ≈ 74.6 and 206.4 × 0.6 ≈ 123.8.
    QTest::newRow("just inside the centre zone") << 9 << QPointF(270 + 74, 270) << DialRing::center;
    QTest::newRow("inner ring") << 9 << QPointF(270, 270 - 150) << DialRing::inner;
    // A distance of 192 is just under the midpoint of R and r, (232 + 153.1) / 2 ≈ 192.6. This row
    // and the next pin that midpoint as the border between the two colour rings.
    QTest::newRow("inner up to halfway") << 9 << QPointF(270 - 192, 270) << DialRing::inner;
    QTest::newRow("outer from halfway") << 9 << QPointF(270 - 193, 270) << DialRing::outer;
    QTest::newRow("corner") << 9 << QPointF(0, 0) << DialRing::outer;
    // With one family there is no inner ring, so a point 150 from the centre lies past the 123.8
    // centre zone and falls in the outer ring.
    QTest::newRow("one family: no inner ring") << 1 << QPointF(270, 270 - 150) << DialRing::outer;
    QTest::newRow("one family: larger centre") << 1 << QPointF(270, 270 - 120) << DialRing::center;
}

void TestDialGeometry::ringAtAPoint()
{
    QFETCH(int, families);
    QFETCH(QPointF, point);
    QFETCH(DialRing, ring);
    QCOMPARE(DialGeometry::of(540, 40, families).ringAt(point), ring);
}

void TestDialGeometry::itemsFollowClockwise()
{
    // With four colours and no families the outer radius is still 232. A position equal to an
    // item's index puts that item at the top: 270 − 232 = 38.
    const DialGeometry g = DialGeometry::of(540, 4, 0);
    // The item at the position sits above the centre; the next a quarter turn clockwise (right).
    const QPointF top = g.itemCenter(DialRing::outer, 2, 2.0, 4);
    QVERIFY(std::abs(top.x() - 270) < 1e-9 && std::abs(top.y() - 38) < 1e-9);
    const QPointF right = g.itemCenter(DialRing::outer, 3, 2.0, 4);
    QVERIFY(std::abs(right.x() - 502) < 1e-9 && std::abs(right.y() - 270) < 1e-9);
    // Angles are measured from the positive x axis with y pointing down. The right-hand item is
    // therefore at 0 and the top at −π/2.
    QVERIFY(std::abs(g.angleOf(right)) < 1e-9);
    QVERIFY(std::abs(itemAngle(0, 0, 0) + std::numbers::pi / 2) < 1e-9);
}

void TestDialGeometry::tappedItem()
{
    const DialGeometry g = DialGeometry::of(540, 10, 0);
    const QPointF third = g.itemCenter(DialRing::outer, 3, 0, 10);
    // A tap 7.1 from item 3's centre, at position 0, hits that item.
    QCOMPARE(g.tappedItem(DialRing::outer, third + QPointF(5, 5), 0, 10), 3);
    // The reach is the dot's diameter (38 here), at least 22.
    QCOMPARE(g.tappedItem(DialRing::outer, third + QPointF(0, 37.9), 0, 10), 3);
    QCOMPARE(g.tappedItem(DialRing::outer, third + QPointF(0, 38.1), 0, 10), -1);
    QCOMPARE(g.tappedItem(DialRing::outer, third, 0, 0), -1);
    // As near to two dots: the lower index.
    const DialGeometry two = DialGeometry::of(100, 2, 0);
    // At position 0 the two items sit at the top and bottom, so their midpoint is the dial centre.
    // Shifting 10 to the right keeps the point equally far from both, which forces a tie.
    const QPointF mid = (two.itemCenter(DialRing::outer, 0, 0, 2) + two.itemCenter(DialRing::outer, 1, 0, 2)) / 2
        + QPointF(10, 0);
    QCOMPARE(two.tappedItem(DialRing::outer, mid, 0, 2), 0);
}

void TestDialGeometry::ringIndex_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");

    // The rows fit rounding half away from zero and then wrapping into 0..count−1. For example,
    // −0.6 rounds to −1 and wraps to 4, −2.5 rounds to −3 and gives 2, and 7.5 rounds to 8 and
    // gives 3.
    QTest::newRow("5 at -0.4") << -0.4 << 5 << 0;
    QTest::newRow("5 at -0.6") << -0.6 << 5 << 4;
    QTest::newRow("5 at 7.5, half away from zero") << 7.5 << 5 << 3;
    QTest::newRow("5 at -2.5") << -2.5 << 5 << 2;
    QTest::newRow("5 at -13") << -13.0 << 5 << 2;
    QTest::newRow("one item") << 3.7 << 1 << 0;
    QTest::newRow("no items") << 3.7 << 0 << 0;
}

void TestDialGeometry::ringIndex()
{
    QFETCH(double, position);
    QFETCH(int, count);
    QFETCH(int, index);
    QCOMPARE(kelvara::ui::color_wheel::ringIndex(position, count), index);
}

void TestDialGeometry::nearestPosition_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("target");

    // The result is the position that shows the index with the shorter turn. From 9, index 1 is 2
    // ahead at 11 rather than 8 back at 1.
    QTest::newRow("1 from 9 of 10: forwards over the top") << 1 << 9.0 << 10 << 11.0;
    QTest::newRow("9 from 1 of 10: backwards over the top") << 9 << 1.0 << 10 << -1.0;
    QTest::newRow("4 from 2 of 10") << 4 << 2.0 << 10 << 4.0;
    // Position 42.2 is four full turns plus 2.2, so index 3 is 0.8 ahead at 43.
    QTest::newRow("after turns") << 3 << 42.2 << 10 << 43.0;
    // With no items the position is simply rounded, so 2.4 becomes 2.
    QTest::newRow("no items") << 0 << 2.4 << 0 << 2.0;
}

void TestDialGeometry::nearestPosition()
{
    QFETCH(int, index);
    QFETCH(double, position);
    QFETCH(int, count);
    QFETCH(double, target);
    QCOMPARE(kelvara::ui::color_wheel::nearestPosition(index, position, count), target);
}

void TestDialGeometry::settle_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("ms");

    // The rows fit a target of round(position + velocity / 4) and a duration of 180 ms plus 60 ms
    // per item travelled. For example, 2.3 + 2 = 4.3 gives 4, and the 1.7 items take 180 + 102 =
    // 282 ms.
    QTest::newRow("8 from 2.3") << 2.3 << 8.0 << 4.0 << 282;
    QTest::newRow("at rest") << 2.3 << 0.0 << 2.0 << 198;
    QTest::newRow("backwards") << 2.3 << -8.0 << 0.0 << 318;
    QTest::newRow("on an item") << 5.0 << 0.0 << 5.0 << 180;
    // At that rate 50 items would take 3180 ms, so the 700 ms cap applies.
    QTest::newRow("fast spin, at most 700 ms") << 0.0 << 200.0 << 50.0 << 700;
}

void TestDialGeometry::settle()
{
    QFETCH(double, position);
    QFETCH(double, velocity);
    QFETCH(double, target);
    QFETCH(int, ms);
    const SettleMotion motion = settleMotion(position, velocity);
    QCOMPARE(motion.target, target);
    QCOMPARE(motion.durationMs, ms);
}

void TestDialGeometry::pointerTurns()
{
    // Across the left edge (±π) the step stays small.
    QVERIFY(std::abs(angleStep(std::numbers::pi - 0.1, -std::numbers::pi + 0.1) - 0.2) < 1e-9);
    QVERIFY(std::abs(angleStep(-std::numbers::pi + 0.1, std::numbers::pi - 0.1) + 0.2) < 1e-9);
    QVERIFY(std::abs(angleStep(0.5, 0.7) - 0.2) < 1e-9);
    // A quarter turn clockwise on a ring of 8 brings the items before it: two back.
    QVERIFY(std::abs(itemsForAngle(std::numbers::pi / 2, 8) + 2) < 1e-9);
    QVERIFY(std::isfinite(itemsForAngle(std::numbers::pi / 2, 0)));
    // Moving down at the right of the centre turns clockwise; at the centre nothing divides by 0.
    QVERIFY(std::abs(angularVelocity(QPointF(100, 0), QPointF(0, 100)) - 1) < 1e-9);
    QVERIFY(std::abs(angularVelocity(QPointF(0, -100), QPointF(100, 0)) - 1) < 1e-9);
    QCOMPARE(angularVelocity(QPointF(0, 0), QPointF(100, 100)), 0.0);
}

void TestDialGeometry::wheel_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<QPoint>("pixelDelta");
    QTest::addColumn<double>("scroll");

    // One 120-unit notch is 40 scroll units, which is one item. The sign is flipped, so scrolling
    // down moves on.
    QTest::newRow("notch down: one item on") << QPoint(0, -120) << QPoint() << 40.0;
    QTest::newRow("notch up: one item back") << QPoint(0, 120) << QPoint() << -40.0;
    QTest::newRow("notch right") << QPoint(-120, 0) << QPoint() << 40.0;
    // The larger component decides: 90 of 120 is 30, negated to −30. When the components are
    // equal, the horizontal one is used.
    QTest::newRow("mostly vertical") << QPoint(-60, 90) << QPoint() << -30.0;
    QTest::newRow("equal parts: horizontal") << QPoint(-60, 60) << QPoint() << 20.0;
    // A pixel delta, when present, replaces the angle delta at one unit per pixel, negated.
    QTest::newRow("touchpad pixels") << QPoint(0, -120) << QPoint(0, -7) << 7.0;
}

void TestDialGeometry::wheel()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(QPoint, pixelDelta);
    QFETCH(double, scroll);
    QCOMPARE(wheelScroll(angleDelta, pixelDelta), scroll);
}

void TestDialGeometry::releaseVelocity()
{
    VelocityTracker tracker;
    // Times are in milliseconds and speeds in units per second, so 2 units per ms is 2000.
    for (int t = 0; t <= 200; t += 10)
        tracker.add(t, QPointF(2.0 * t, -1.0 * t));
    // Asked 5 ms after the last sample, the tracker returns the full speed. At 240, 40 ms later,
    // it returns zero, so resting before release gives no fling.
    const QPointF v = tracker.velocityAt(205);
    QVERIFY(std::abs(v.x() - 2000) < 1e-6 && std::abs(v.y() + 1000) < 1e-6);
    // Resting before the release: no fling.
    QCOMPARE(tracker.velocityAt(240), QPointF());

    // A pause in the middle: only the moves after it count.
    tracker.reset();
    tracker.add(0, QPointF(0, 0));
    tracker.add(10, QPointF(500, 0));
    tracker.add(60, QPointF(500, 0));
    tracker.add(70, QPointF(510, 0));
    // The 50 ms rest between 10 and 60 discards the 500-unit jump. Only the last 10 units in 10 ms
    // count, which gives 1000 per second.
    QVERIFY(std::abs(tracker.velocityAt(75).x() - 1000) < 1e-6);

    tracker.reset();
    tracker.add(0, QPointF(3, 3));
    // A single sample gives no speed.
    QCOMPARE(tracker.velocityAt(1), QPointF());
}

void TestDialGeometry::familySamples()
{
    // Builds a minimal catalogue colour with an id, a name made from the id, a hex RGB value and a
    // part count.
    const auto color = [](int id, const QString &rgb, int parts) {
        catalog::CatalogColor c;
        c.id = id;
        c.name = QString::number(id);
        c.rgb = rgb;
        c.numParts = parts;
        return c;
    };
    // Blue has the fewest parts; the four others in hue order.
    const QList<catalog::CatalogColor> samples = kelvara::ui::color_wheel::familySamples(
        {color(1, "0000FF", 5), color(2, "00FF00", 900), color(3, "FF0000", 50), color(4, "FFFF00", 70),
         color(5, "FF8000", 600)});
    QList<int> ids;
    for (const catalog::CatalogColor &c : samples)
        ids.append(c.id);
    // With blue dropped, red, orange, yellow and green remain, at hues of 0°, 30°, 60° and 120°.
    // Hence the ids are 3, 5, 4, 2.
    QCOMPARE(ids, (QList<int>{3, 5, 4, 2}));
    QVERIFY(kelvara::ui::color_wheel::familySamples({}).isEmpty());
}

// Runs the tests without an application object.
QTEST_APPLESS_MAIN(TestDialGeometry)
#include "tst_dial_geometry.moc"
