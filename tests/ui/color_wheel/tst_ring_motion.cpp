#include <QSignalSpy>
#include <QtTest>

#include "ui/color_wheel/color_fixture.h"
#include "ui/color_wheel/ring_motion.h"

using namespace kelvara::ui::color_wheel;

using kelvara::test::reportedIndexes;

// One ring's rotation: the items it reports while dragged, jumped and animated.
class TestRingMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dragsReportEveryItemPassed();
    void oneItemNeverReports();
    void jumpsReportNothing();
    void animationTakesTheShorterWay();
    void animationAfterANewIndexReportsFromWhereItStarts();
    void settleLandsOnAnItem();
};

void TestRingMotion::dragsReportEveryItemPassed()
{
    RingMotion ring;
    ring.setCount(10);
    QSignalSpy spy(&ring, &RingMotion::indexReported);
    ring.dragBy(0.4);
    QVERIFY(spy.isEmpty());
    ring.dragBy(3.0);
    QCOMPARE(reportedIndexes(spy), (QList<int>{1, 2, 3}));
    spy.clear();
    // Backwards over the top: -1.6 shows item 8.
    ring.dragBy(-5.0);
    QCOMPARE(ring.index(), 8);
    QCOMPARE(reportedIndexes(spy), (QList<int>{2, 1, 0, 9, 8}));
    spy.clear();
    // More than a whole turn in one step still names every item once, ending on the new one.
    ring.jump(0);
    ring.dragBy(13.0);
    QCOMPARE(reportedIndexes(spy), (QList<int>{4, 5, 6, 7, 8, 9, 0, 1, 2, 3}));
}

void TestRingMotion::oneItemNeverReports()
{
    RingMotion ring;
    QCOMPARE(ring.count(), 1);
    QSignalSpy spy(&ring, &RingMotion::indexReported);
    ring.dragBy(5.3);
    ring.dragBy(-12.8);
    QCOMPARE(ring.index(), 0);
    ring.setCount(0);
    ring.dragBy(2.6);
    QCOMPARE(ring.index(), 0);
    QVERIFY(spy.isEmpty());
}

void TestRingMotion::jumpsReportNothing()
{
    RingMotion ring;
    ring.setCount(10);
    QSignalSpy spy(&ring, &RingMotion::indexReported);
    ring.jump(7);
    QCOMPARE(ring.position(), 7.0);
    QCOMPARE(ring.lastIndex(), 7);
    ring.dragBy(0.3);
    QVERIFY(spy.isEmpty());
}

void TestRingMotion::animationTakesTheShorterWay()
{
    RingMotion ring;
    ring.setCount(10);
    ring.jump(9);
    QSignalSpy spy(&ring, &RingMotion::indexReported);
    ring.animateTo(1);
    QVERIFY(ring.isAnimating());
    QCOMPARE(ring.target(), 11.0);
    QTRY_VERIFY(!ring.isAnimating());
    QCOMPARE(ring.position(), 11.0);
    QCOMPARE(reportedIndexes(spy), (QList<int>{0, 1}));
}

void TestRingMotion::animationAfterANewIndexReportsFromWhereItStarts()
{
    // The chooser asks for item 7 while the ring shows 3: the ring reports 3 as soon as it moves,
    // then each item on the way, so that the selection ends on 7.
    RingMotion ring;
    ring.setCount(10);
    ring.jump(3);
    QSignalSpy spy(&ring, &RingMotion::indexReported);
    ring.setLastIndex(7);
    ring.animateTo(7);
    QTRY_VERIFY(!ring.isAnimating());
    QCOMPARE(reportedIndexes(spy), (QList<int>{3, 4, 5, 6, 7}));
}

void TestRingMotion::settleLandsOnAnItem()
{
    RingMotion ring;
    ring.setCount(10);
    ring.dragBy(2.3);
    ring.settle(8);
    QCOMPARE(ring.target(), 4.0);
    QTRY_VERIFY(!ring.isAnimating());
    QCOMPARE(ring.position(), 4.0);
    QCOMPARE(ring.index(), 4);
    // At rest on an item there is nothing to animate.
    ring.settle();
    QVERIFY(!ring.isAnimating());
}

QTEST_GUILESS_MAIN(TestRingMotion)
#include "tst_ring_motion.moc"
