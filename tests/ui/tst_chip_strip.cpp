#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "support/test_support.h"
#include "ui/shared/chip_strip.h"
#include "ui/theme/theme_widgets.h"
#include "view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

constexpr int kChipWidth = 80;

// A window holding one strip of `count` chips 80 wide (88 with their spacing).
struct StripWindow : test::TestWindow
{
    ChipStrip *strip = new ChipStrip;
    QList<QPushButton *> buttons;

    StripWindow(int width, int count)
        : test::TestWindow(QSize(width, 200))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(strip);
        layout->addStretch();
        QList<QWidget *> chips;
        for (int i = 0; i < count; ++i) {
            auto *chip = new QPushButton(QStringLiteral("Chip %1").arg(i));
            styleChip(chip);
            chip->setFixedSize(kChipWidth, 32);
            buttons << chip;
            chips << chip;
        }
        strip->setChips(chips);
    }

    bool ready()
    {
        if (!show())
            return false;
        test::settle(20);
        return true;
    }

    // The visible width of the row: the strip without the expand button when that shows.
    double visible() const { return strip->width() - (strip->expandButton()->isVisible() ? 32 : 0); }

    double centreOf(int index) const
    {
        return chip_strip::centredOffset(index * (kChipWidth + 8), kChipWidth, visible(), strip->scrollExtent());
    }
};

void wheel(QWidget *target, QPoint angle)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The strip of filter chips: arrows and expand button by width, scrolling by wheel, drag and
// arrows, the selected chip kept in view, and the wrapping mode.
class TestChipStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void offsets_data();
    void offsets();
    void arrowsAndExpandButtonByWidth_data();
    void arrowsAndExpandButtonByWidth();
    void forwardArrowGoesWithinAPixelOfTheEnd();
    void wheelScrollsSideways();
    void arrowScrollsByMostOfTheWidth();
    void selectedChipComesToTheMiddle();
    void noSelectionMovesNothing_data();
    void noSelectionMovesNothing();
    void expandedModeWrapsAndCollapsesOntoTheSelection();
    void stripThatIsNotExpandableStaysOneRow();
    void draggingScrollsWithoutPressingAChip();
};

void TestChipStrip::initTestCase()
{
    test::applyTheme();
}

void TestChipStrip::offsets_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("result");
    QTest::addColumn<double>("expected");
    // An arrow moves by 0.7 of the visible 400, within 0 … the extent of 500.
    QTest::newRow("forward") << "" << chip_strip::steppedOffset(0, 400, 500, true) << 280.0;
    QTest::newRow("forward to the end") << "" << chip_strip::steppedOffset(300, 400, 500, true) << 500.0;
    QTest::newRow("back to the start") << "" << chip_strip::steppedOffset(100, 400, 500, false) << 0.0;
    // The chip at 600 (80 wide) in the middle of 400: 600 + 40 − 200.
    QTest::newRow("centred") << "" << chip_strip::centredOffset(600, 80, 400, 1000) << 440.0;
    QTest::newRow("centred near the start") << "" << chip_strip::centredOffset(40, 80, 400, 1000) << 0.0;
    QTest::newRow("centred near the end") << "" << chip_strip::centredOffset(1180, 80, 400, 1000) << 1000.0;
}

void TestChipStrip::offsets()
{
    QFETCH(double, result);
    QFETCH(double, expected);
    QCOMPARE(result, expected);
}

void TestChipStrip::arrowsAndExpandButtonByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("chips");
    QTest::addColumn<bool>("overflows");
    // Ten chips take 10 × 88 = 880.
    QTest::newRow("room to spare") << 900 << 10 << false;
    QTest::newRow("exactly enough") << 880 << 10 << false;
    // One pixel is within the tolerance at the ends.
    QTest::newRow("one pixel short") << 879 << 10 << false;
    QTest::newRow("two pixels short") << 878 << 10 << true;
    QTest::newRow("far too narrow") << 300 << 10 << true;
    QTest::newRow("no chips") << 300 << 0 << false;
}

void TestChipStrip::arrowsAndExpandButtonByWidth()
{
    QFETCH(int, width);
    QFETCH(int, chips);
    QFETCH(bool, overflows);
    StripWindow w(width, chips);
    QVERIFY(w.ready());
    QCOMPARE(w.strip->canScrollForward(), overflows);
    QTRY_COMPARE(w.strip->forwardArrow()->isVisible(), overflows);
    QCOMPARE(w.strip->expandButton()->isVisible(), overflows);
    // At the start there is nothing behind.
    QVERIFY(!w.strip->canScrollBack());
    QVERIFY(!w.strip->backArrow()->isVisible());
    if (overflows)
        QCOMPARE(w.strip->expandButton()->toolTip(), QStringLiteral("Expand"));
}

void TestChipStrip::forwardArrowGoesWithinAPixelOfTheEnd()
{
    StripWindow w(400, 10);
    QVERIFY(w.ready());
    const double extent = w.strip->scrollExtent();
    QVERIFY(extent > 100);

    w.strip->scrollTo(extent - 2);
    QVERIFY(w.strip->canScrollForward());
    QVERIFY(w.strip->canScrollBack());
    QTRY_VERIFY(w.strip->backArrow()->isVisible());

    w.strip->scrollTo(extent - 1);
    QVERIFY(!w.strip->canScrollForward());
    // It fades out, then lets clicks through to the chips below it.
    QVERIFY(w.strip->forwardArrow()->isVisible());
    QTRY_VERIFY(!w.strip->forwardArrow()->isVisible());

    w.strip->scrollTo(1);
    QVERIFY(!w.strip->canScrollBack());
    QVERIFY(w.strip->canScrollForward());
}

void TestChipStrip::wheelScrollsSideways()
{
    StripWindow w(400, 10);
    QVERIFY(w.ready());
    QWidget *row = w.buttons.first()->parentWidget();
    // A notch down moves the row on by 60, a notch up back; a sideways wheel does the same.
    wheel(row, QPoint(0, -120));
    QCOMPARE(w.strip->scrollOffset(), 60.0);
    wheel(row, QPoint(0, 120));
    QCOMPARE(w.strip->scrollOffset(), 0.0);
    wheel(row, QPoint(-240, 0));
    QCOMPARE(w.strip->scrollOffset(), 120.0);
    // Never past the ends.
    wheel(row, QPoint(0, -120 * 50));
    QCOMPARE(w.strip->scrollOffset(), w.strip->scrollExtent());
    wheel(row, QPoint(0, 120 * 50));
    QCOMPARE(w.strip->scrollOffset(), 0.0);
}

void TestChipStrip::arrowScrollsByMostOfTheWidth()
{
    StripWindow w(400, 20);
    QVERIFY(w.ready());
    QTRY_VERIFY(w.strip->forwardArrow()->isVisible());
    QWidget *arrow = w.strip->forwardArrow();
    QTest::mouseClick(arrow, Qt::LeftButton, {}, QPoint(arrow->width() - 16, arrow->height() / 2));
    // Animated: not there at once.
    const double target = chip_strip::steppedOffset(0, w.visible(), w.strip->scrollExtent(), true);
    QCOMPARE(target, 0.7 * 368);
    QVERIFY(w.strip->scrollOffset() < target);
    QTRY_COMPARE(w.strip->scrollOffset(), target);
}

void TestChipStrip::selectedChipComesToTheMiddle()
{
    StripWindow w(400, 20);
    QVERIFY(w.ready());
    w.strip->setSelectedIndex(12);
    test::settle(30);
    const double target = w.centreOf(12);
    QVERIFY(target > 0);
    // On its way over 250 ms, then in the middle.
    QVERIFY(w.strip->scrollOffset() < target);
    QTRY_COMPARE(w.strip->scrollOffset(), target);
    QWidget *chip = w.buttons.at(12);
    const int middle = chip->mapTo(w.strip, QPoint(chip->width() / 2, 0)).x();
    QVERIFY(qAbs(middle - w.visible() / 2) <= 1);
}

void TestChipStrip::noSelectionMovesNothing_data()
{
    QTest::addColumn<std::optional<int>>("index");
    QTest::newRow("none") << std::optional<int>();
    QTest::newRow("past the end") << std::optional<int>(20);
    QTest::newRow("negative") << std::optional<int>(-1);
}

void TestChipStrip::noSelectionMovesNothing()
{
    QFETCH(std::optional<int>, index);
    StripWindow w(400, 20);
    QVERIFY(w.ready());
    w.strip->scrollTo(100);
    w.strip->setSelectedIndex(index);
    test::settle(300);
    QCOMPARE(w.strip->scrollOffset(), 100.0);
}

void TestChipStrip::stripThatIsNotExpandableStaysOneRow()
{
    StripWindow w(300, 10);
    w.strip->setExpanded(true);
    w.strip->setExpandable(false);
    QVERIFY(w.ready());
    QVERIFY(!w.strip->isExpanded());
    // It overflows: the arrows show, the expand button does not.
    QTRY_VERIFY(w.strip->forwardArrow()->isVisible());
    QVERIFY(!w.strip->expandButton()->isVisible());
    QCOMPARE(w.strip->height(), 32 + 8);
}

void TestChipStrip::expandedModeWrapsAndCollapsesOntoTheSelection()
{
    // Everything fits: no button while collapsed, but it stays once expanded.
    {
        StripWindow w(900, 3);
        QVERIFY(w.ready());
        QVERIFY(!w.strip->expandButton()->isVisible());
        w.strip->setExpanded(true);
        QVERIFY(w.strip->expandButton()->isVisible());
        QCOMPARE(w.strip->expandButton()->toolTip(), QStringLiteral("Collapse"));
    }

    StripWindow w(400, 20);
    w.strip->setSelectedIndex(15);
    QVERIFY(w.ready());
    // Shown first with the selected chip in the middle, without animation.
    QTRY_COMPARE(w.strip->scrollOffset(), w.centreOf(15));
    const int collapsedHeight = w.strip->height();

    QTest::mouseClick(w.strip->expandButton(), Qt::LeftButton);
    QVERIFY(w.strip->isExpanded());
    // 20 chips of 88 in lines of at most 368: four a line, five lines, 8 apart.
    QTRY_COMPARE(w.strip->height(), 5 * 32 + 4 * 8 + 8);
    QVERIFY(w.strip->height() > collapsedHeight);
    QCOMPARE(w.buttons.at(4)->geometry().topLeft(), QPoint(0, 40));
    QVERIFY(!w.strip->forwardArrow()->isVisible());

    QTest::mouseClick(w.strip->expandButton(), Qt::LeftButton);
    QVERIFY(!w.strip->isExpanded());
    // Collapsed again, the selected chip is in the middle at once.
    test::settle(20);
    QCOMPARE(w.strip->scrollOffset(), w.centreOf(15));
    QCOMPARE(w.strip->height(), collapsedHeight);
}

void TestChipStrip::draggingScrollsWithoutPressingAChip()
{
    StripWindow w(400, 10);
    QVERIFY(w.ready());
    QPushButton *chip = w.buttons.at(2);
    QSignalSpy clicked(chip, &QPushButton::clicked);
    const QPoint start(40, 16);
    const QPointF origin = chip->mapToGlobal(QPointF(start));
    QTest::mousePress(chip, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 150; dx += 10) {
        // The pointer moves on the screen; the chip under it moves with the row.
        const QPointF global = origin - QPointF(dx, 0);
        QMouseEvent move(QEvent::MouseMove, chip->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chip, &move);
    }
    QCOMPARE(w.strip->scrollOffset(), 150.0);
    QTest::mouseRelease(chip, Qt::LeftButton, {}, start - QPoint(150, 0));
    QCOMPARE(clicked.count(), 0);

    // A click without a drag still presses the chip.
    QTest::mouseClick(w.buttons.at(3), Qt::LeftButton);
    QCOMPARE(QSignalSpy(w.buttons.at(3), &QPushButton::clicked).count() + 1, 1);
}

QTEST_MAIN(TestChipStrip)
#include "tst_chip_strip.moc"
