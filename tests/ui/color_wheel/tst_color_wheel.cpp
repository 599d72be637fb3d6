#include <cmath>
#include <numbers>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "support/test_support.h"
#include "ui/color_wheel/color_dial.h"
#include "ui/color_wheel/color_fixture.h"
#include "ui/color_wheel/color_wheel.h"
#include "ui/color_wheel/color_wheel_sheet.h"
#include "ui/color_wheel/ring_motion.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/segmented_switch.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::color_wheel;
using catalog::CatalogColor;

namespace {

constexpr double pi = std::numbers::pi;

using test::catalogColor;
using test::shades;

// Seven reds and pinks, and Blue. "pink" shows, in hue order, Dark Pink 5, Bright Pink 29 and
// Medium Dark Pink 26; "d" shows Dark Pink 5 and Dark Red 320 (beginning with it), then Medium
// Dark Pink 26, Sand Red 335 and Red 4. Without a filter the dial holds all seven, Blue 1 last.
QList<CatalogColor> redsAndPinks()
{
    return {catalogColor(4, "Red", "C91A09"),           catalogColor(320, "Dark Red", "720E0F"),
            catalogColor(335, "Sand Red", "D67572"),      catalogColor(5, "Dark Pink", "C870A0"),
            catalogColor(26, "Medium Dark Pink", "F785B1"), catalogColor(29, "Bright Pink", "E4ADC8"),
            catalogColor(1, "Blue", "0055BF")};
}

// A window with the chooser open in it, and the chooser's answer.
struct Chooser : test::TestWindow
{
    QFuture<std::optional<int>> answer;
    ColorWheelSheet *sheet = nullptr;

    explicit Chooser(QSize size)
        : TestWindow(size)
    {
    }

    bool open(const QList<CatalogColor> &colors, const QSet<int> &partColors = {}, const QList<int> &recent = {},
              std::optional<int> selectedId = std::nullopt)
    {
        if (!show())
            return false;
        answer = showColorWheel(&window, colors, partColors, recent, selectedId);
        sheet = qobject_cast<ColorWheelSheet *>(DialogHost::of(&window).top());
        // Laid out, the dial placed (unless nothing is visible).
        return sheet && QTest::qWaitFor([this] { return sheet->dial()->width() > 0 || !sheet->dial()->isVisible(); });
    }

    ColorDial *dial() const { return sheet->dial(); }
    QPoint dot(int index, DialRing ring = DialRing::outer) const { return dial()->itemPoint(ring, index).toPoint(); }
    QPoint pointAt(double angle, double radius) const
    {
        const QPointF c = dial()->geometry().center();
        return (c + QPointF(std::cos(angle), std::sin(angle)) * radius).toPoint();
    }

    // Drags one full turn clockwise round the centre at `radius`, from the top, in 5° steps; the
    // pointer rests before the release, so the ring does not spin on.
    void dragFullTurn(double radius)
    {
        const double start = -pi / 2;
        QTest::mousePress(dial(), Qt::LeftButton, {}, pointAt(start, radius));
        for (int step = 1; step <= 72; ++step)
            QTest::mouseMove(dial(), pointAt(start + step * pi / 36, radius));
        QTest::mouseRelease(dial(), Qt::LeftButton, {}, pointAt(start, radius), 100);
    }

    // One step of the user's: "type <text>" in the filter, "turn <notches>" of the wheel over the
    // centre, "tap dot <index>" on the colour ring or "tap chip <name>". The dial may still turn
    // after it.
    bool run(const QString &step)
    {
        const QString what = step.section(' ', 0, 0);
        const QString arg = step.section(' ', 1);
        if (what == "type") {
            QTest::keyClicks(sheet->filterEdit(), arg);
        } else if (what == "turn") {
            const QPoint centre = dial()->geometry().center().toPoint();
            for (int notch = 0; notch < arg.toInt(); ++notch) {
                QWheelEvent event(centre, dial()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(dial(), &event);
            }
        } else if (what == "tap" && arg.startsWith("dot ")) {
            QTest::mouseClick(dial(), Qt::LeftButton, {}, dot(arg.mid(4).toInt()));
        } else if (what == "tap" && arg.startsWith("chip ")) {
            QPushButton *chip = nullptr;
            for (QPushButton *button : sheet->chips())
                if (button->text() == arg.mid(5))
                    chip = button;
            if (!chip)
                return false;
            QTest::mouseClick(chip, Qt::LeftButton);
        } else {
            return false;
        }
        return true;
    }

    // The steps one after the other, each once the dial has come to rest after the one before.
    bool runAll(const QStringList &steps)
    {
        for (const QString &step : steps) {
            if (!run(step) || !QTest::qWaitFor([this] { return !dial()->outerRing()->isAnimating(); })) {
                qWarning("step %s failed", qPrintable(step));
                return false;
            }
        }
        return true;
    }

    bool closed() const { return answer.isFinished(); }
    std::optional<int> result() const { return answer.isFinished() ? answer.result() : std::nullopt; }
};

} // namespace

// The colour chooser with real mouse, wheel and key events: its container, selecting and choosing
// on the dial, the chips, the filter and the ways of cancelling.
class TestColorWheel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void containerBySize_data();
    void containerBySize();
    void cancelling_data();
    void cancelling();
    void fullTurnReportsEveryColour();
    void familyRingTurnsAndComesBack();
    void taps_data();
    void taps();
    void wheelDownTurnsForward();
    void enterInTheFilter_data();
    void enterInTheFilter();
    void enterAfterTurnTapOrKeystroke_data();
    void enterAfterTurnTapOrKeystroke();
    void staysOnWhatItTakesWhileTheDialTurns_data();
    void staysOnWhatItTakesWhileTheDialTurns();
    void chipsAndPartSwitch();
};

void TestColorWheel::initTestCase()
{
    test::applyTheme();
}

void TestColorWheel::containerBySize_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<bool>("twoColumns");

    QTest::newRow("600 x 600: dialog") << QSize(600, 600) << true << QRect(30, 30, 540, 540) << false;
    QTest::newRow("599 x 800: sheet") << QSize(599, 800) << false << QRect(0, 96, 599, 704) << false;
    QTest::newRow("800 x 599: sheet") << QSize(800, 599) << false << QRect(80, 72, 640, 527) << false;
    QTest::newRow("800 x 500: sheet in two columns") << QSize(800, 500) << false << QRect(80, 60, 640, 440) << true;
}

void TestColorWheel::containerBySize()
{
    QFETCH(QSize, window);
    QFETCH(bool, dialog);
    QFETCH(QRect, box);
    QFETCH(bool, twoColumns);

    Chooser chooser(window);
    QVERIFY(chooser.open(shades("Blue ", 240, 12, 1), {}, {}, 1));
    ColorWheelSheet *sheet = chooser.sheet;
    QCOMPARE(sheet->container() == ChooserContainer::dialog, dialog);
    // The sheet slides in from the bottom.
    QTRY_COMPARE(sheet->geometry(), box);
    QCOMPARE(sheet->isTwoColumns(), twoColumns);
    QVERIFY(sheet->dial()->isVisible());
    if (twoColumns) {
        // The dial beside the controls, which keep the buttons.
        QVERIFY(sheet->dial()->mapTo(sheet, QPoint()).x() > sheet->chooseButton()->mapTo(sheet, QPoint()).x());
    } else {
        QVERIFY(sheet->dial()->mapTo(sheet, QPoint()).y() > sheet->filterEdit()->mapTo(sheet, QPoint()).y());
        QVERIFY(sheet->dial()->mapTo(sheet, QPoint()).y() < sheet->chooseButton()->mapTo(sheet, QPoint()).y());
    }

    // The sheet has no handle: pulling its top edge down moves nothing.
    QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(box.width() / 2, 6));
    QTest::mouseMove(sheet, QPoint(box.width() / 2, 300));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(box.width() / 2, 300));
    QCOMPARE(sheet->geometry(), box);
    QVERIFY(!chooser.closed());
}

void TestColorWheel::cancelling_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("click beside it") << "barrier";
    QTest::newRow("escape") << "escape";
}

void TestColorWheel::cancelling()
{
    QFETCH(QString, how);
    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(shades("Blue ", 240, 12, 1), {}, {}, 3));
    if (how == "cancel") {
        QTest::mouseClick(chooser.sheet->cancelButton(), Qt::LeftButton);
    } else if (how == "barrier") {
        QWidget *layer = chooser.sheet->parentWidget();
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
        QVERIFY(chooser.sheet->filterEdit()->hasFocus());
        QTest::keyClick(chooser.sheet->filterEdit(), Qt::Key_Escape);
    }
    QVERIFY(test::waitFor(chooser.answer));
    QCOMPARE(chooser.answer.result(), std::nullopt);
}

void TestColorWheel::fullTurnReportsEveryColour()
{
    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(shades("Blue ", 240, 12, 1), {}, {}, 1));
    ColorDial *dial = chooser.dial();
    QVERIFY(!dial->geometry().hasInner);
    QSignalSpy reports(dial, &ColorDial::colorChanged);
    QList<int> selected;
    connect(dial, &ColorDial::colorChanged, this, [&] { selected.append(*chooser.sheet->model().selectedId()); });

    // Anywhere outside the centre turns the only ring, here along the inner part of the track.
    chooser.dragFullTurn(dial->geometry().outerRadius * 0.8);
    // Clockwise the dots follow the pointer: the colours before the first one come up in turn.
    const QList<int> backwards{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    QCOMPARE(test::reportedIndexes(reports), backwards);
    QCOMPARE(selected, (QList<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    QTRY_VERIFY(!dial->outerRing()->isAnimating());
    QCOMPARE(dial->outerRing()->index(), 0);
    QCOMPARE(chooser.sheet->model().currentId(), 1);
    QCOMPARE(reports.size(), 12);
    QVERIFY(!chooser.closed());
}

void TestColorWheel::familyRingTurnsAndComesBack()
{
    // 20 reds (ids 100…) and 20 blues (ids 200…): the family ring shows.
    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(shades("Red ", 0, 20, 100) + shades("Blue ", 240, 20, 200), {}, {}, 104));
    ColorDial *dial = chooser.dial();
    QVERIFY(dial->geometry().hasInner);
    QCOMPARE(dial->center().familyName, QStringLiteral("Reds & pinks"));
    QSignalSpy colorReports(dial, &ColorDial::colorChanged);
    QSignalSpy familyReports(dial, &ColorDial::familyChanged);

    // A tap on the blue family dot turns the inner ring there; the colour ring jumps to the blues
    // without reporting a colour.
    QTest::mouseClick(dial, Qt::LeftButton, {}, chooser.dot(1, DialRing::inner));
    QTRY_COMPARE(test::reportedIndexes(familyReports), QList<int>{1});
    QCOMPARE(dial->colors().constFirst().id, 200);
    QCOMPARE(chooser.sheet->model().currentId(), 200);
    QCOMPARE(dial->center().color->id, 200);
    QCOMPARE(dial->center().familyName, QStringLiteral("Blues"));
    QVERIFY(colorReports.isEmpty());

    // Dragged back on the inner ring: the red chosen before comes back.
    const double radius = dial->geometry().innerRadius;
    const QPoint from = chooser.pointAt(-pi / 2, radius);
    QTest::mousePress(dial, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 18; ++step)
        QTest::mouseMove(dial, chooser.pointAt(-pi / 2 + step * pi / 18, radius));
    QTest::mouseRelease(dial, Qt::LeftButton, {}, chooser.pointAt(pi / 2, radius), 100);
    QTRY_VERIFY(!dial->innerRing()->isAnimating());
    QCOMPARE(dial->innerRing()->index(), 0);
    QCOMPARE(chooser.sheet->model().currentId(), 104);
    QCOMPARE(dial->outerRing()->index(), 4);
    QVERIFY(colorReports.isEmpty());
}

void TestColorWheel::taps_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<std::optional<int>>("answer");
    QTest::addColumn<int>("current");

    // Six colours, ids 1…6, the third selected.
    QTest::newRow("another dot turns to it") << "dot" << std::optional<int>() << 5;
    QTest::newRow("the current dot chooses") << "current" << std::optional<int>(3) << 3;
    QTest::newRow("the centre chooses") << "centre" << std::optional<int>(3) << 3;
    QTest::newRow("bare track does nothing") << "track" << std::optional<int>() << 3;
    QTest::newRow("Choose") << "choose" << std::optional<int>(3) << 3;
}

void TestColorWheel::taps()
{
    QFETCH(QString, where);
    QFETCH(std::optional<int>, answer);
    QFETCH(int, current);

    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(shades("Blue ", 240, 6, 1), {}, {}, 3));
    ColorDial *dial = chooser.dial();
    QSignalSpy reports(dial, &ColorDial::colorChanged);
    if (where == "dot") {
        QTest::mouseClick(dial, Qt::LeftButton, {}, chooser.dot(4));
        // Two items on, one report each.
        QTRY_COMPARE(test::reportedIndexes(reports), (QList<int>{3, 4}));
        QTRY_VERIFY(!dial->outerRing()->isAnimating());
    } else if (where == "current") {
        QTest::mouseClick(dial, Qt::LeftButton, {}, chooser.dot(2) + QPoint(3, 4));
    } else if (where == "centre") {
        QTest::mouseClick(dial, Qt::LeftButton, {}, dial->geometry().center().toPoint() + QPoint(10, -5));
    } else if (where == "track") {
        // Halfway between two dots, 60° apart.
        QTest::mouseClick(dial, Qt::LeftButton, {}, chooser.pointAt(-pi / 2 + pi / 6, dial->geometry().outerRadius));
    } else {
        QTest::mouseClick(chooser.sheet->chooseButton(), Qt::LeftButton);
    }
    if (answer) {
        QVERIFY(test::waitFor(chooser.answer));
        QCOMPARE(chooser.answer.result(), answer);
        return;
    }
    test::settle(50);
    QVERIFY(!chooser.closed());
    QCOMPARE(chooser.sheet->model().currentId(), current);
    if (where == "track")
        QVERIFY(reports.isEmpty());
}

void TestColorWheel::wheelDownTurnsForward()
{
    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(shades("Blue ", 240, 8, 1), {}, {}, 1));
    ColorDial *dial = chooser.dial();
    const auto wheel = [dial](QPoint at, int notches) {
        QWheelEvent event(at, dial->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(dial, &event);
    };
    // Over the centre the wheel turns the colour ring too.
    const QPoint centre = dial->geometry().center().toPoint();
    wheel(centre, -1);
    wheel(centre, -1);
    QCOMPARE(dial->outerRing()->index(), 2);
    QCOMPARE(chooser.sheet->model().currentId(), 3);
    // Scrolling up (touchpad pixels) brings the colours before; 28 pixels are 0.7 of an item,
    // and the ring comes to rest on a whole one 140 ms later.
    QWheelEvent up(centre, dial->mapToGlobal(centre), QPoint(0, 28), QPoint(0, 84), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(dial, &up);
    QVERIFY(std::abs(dial->outerRing()->position() - 1.3) < 1e-9);
    QCOMPARE(chooser.sheet->model().currentId(), 2);
    QTRY_COMPARE(dial->outerRing()->position(), 1.0);
    QVERIFY(!dial->outerRing()->isAnimating());

    // One step past two colours (a touchpad, or a frame late on a busy machine) reports both, and
    // the chooser hearing them does not turn the ring back to the first.
    QSignalSpy reports(dial, &ColorDial::colorChanged);
    QWheelEvent down(centre, dial->mapToGlobal(centre), QPoint(0, -68), QPoint(0, -204), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dial, &down);
    QCOMPARE(test::reportedIndexes(reports), (QList<int>{2, 3}));
    QTRY_COMPARE(dial->outerRing()->position(), 3.0);
    QVERIFY(!dial->outerRing()->isAnimating());
    QCOMPARE(test::reportedIndexes(reports), (QList<int>{2, 3}));
    QCOMPARE(chooser.sheet->model().currentId(), 4);
}

void TestColorWheel::enterInTheFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<std::optional<int>>("answer");

    // The first match in hue order, not the selected blue.
    QTest::newRow("matches") << "e" << std::optional<int>(320);
    QTest::newRow("no match") << "zzz" << std::optional<int>();
}

void TestColorWheel::enterInTheFilter()
{
    QFETCH(QString, filter);
    QFETCH(std::optional<int>, answer);

    const QList<CatalogColor> colors{catalogColor(4, "Red", "C91A09"), catalogColor(320, "Dark Red", "720E0F"),
                                     catalogColor(1, "Blue", "0055BF"), catalogColor(15, "White", "FFFFFF")};
    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(colors, {}, {}, 1));
    QTest::keyClicks(chooser.sheet->filterEdit(), filter);
    QVERIFY(chooser.sheet->clearButton()->isVisible());
    if (!answer) {
        QVERIFY(chooser.sheet->noMatchLabel()->isVisible());
        QCOMPARE(chooser.sheet->noMatchLabel()->text(), QStringLiteral("No colors found"));
        QVERIFY(!chooser.sheet->hintLabel()->isVisible());
        QVERIFY(!chooser.sheet->dial()->isVisible());
        QVERIFY(!chooser.sheet->chooseButton()->isEnabled());
    } else {
        // The dial shows what Enter takes.
        QCOMPARE(chooser.sheet->model().currentId(), answer);
        QTRY_COMPARE(chooser.dial()->center().color->id, *answer);
    }
    QTest::keyClick(chooser.sheet->filterEdit(), Qt::Key_Return);
    if (!answer) {
        test::settle(50);
        QVERIFY(!chooser.closed());
        // The clear button empties the filter and everything is back.
        QTest::mouseClick(chooser.sheet->clearButton(), Qt::LeftButton);
        QVERIFY(chooser.sheet->filterEdit()->text().isEmpty());
        QVERIFY(!chooser.sheet->clearButton()->isVisible());
        QVERIFY(chooser.sheet->hintLabel()->isVisible());
        QCOMPARE(chooser.sheet->model().currentId(), 1);
        return;
    }
    QVERIFY(test::waitFor(chooser.answer));
    QCOMPARE(chooser.answer.result(), answer);
}

void TestColorWheel::enterAfterTurnTapOrKeystroke_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("answer");

    // The colours of redsAndPinks.
    QTest::newRow("typing only: the first match") << QStringList{"type pink"} << 5;
    QTest::newRow("typing, then a turn: the dial's colour") << QStringList{"type pink", "turn 2"} << 26;
    QTest::newRow("typing, then a tap on a dot") << QStringList{"type pink", "tap dot 1"} << 29;
    QTest::newRow("typing, then a tap on a chip") << QStringList{"type d", "tap chip Red"} << 4;
    QTest::newRow("a turn, then a keystroke: the first match again")
        << QStringList{"type pin", "turn 2", "type k"} << 5;
    QTest::newRow("a tap, then a keystroke") << QStringList{"type d", "tap chip Red", "type a"} << 5;
    QTest::newRow("no filter: the dial's colour") << QStringList{} << 1;
    QTest::newRow("no filter, a turn") << QStringList{"turn 1"} << 5;
}

// Enter takes the colour the dial shows once the user turned it or tapped a colour after the last
// keystroke in the filter; else the first match.
void TestColorWheel::enterAfterTurnTapOrKeystroke()
{
    QFETCH(QStringList, steps);
    QFETCH(int, answer);

    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(redsAndPinks(), {}, {}, 1));
    ColorWheelSheet *sheet = chooser.sheet;
    QVERIFY(chooser.runAll(steps));
    QTest::keyClick(sheet->filterEdit(), Qt::Key_Return);
    QVERIFY(test::waitFor(chooser.answer));
    QCOMPARE(chooser.answer.result().value_or(-1), answer);
}

void TestColorWheel::staysOnWhatItTakesWhileTheDialTurns_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<int>("answer");

    // The colours of redsAndPinks. "pin" and "pink" show the same three pinks,
    // so the keystroke turns the dial from Medium Dark Pink back to Dark Pink, the first match.
    QTest::newRow("a keystroke after a turn, Enter") << QStringList{"type pin", "turn 2"} << "type k" << true << 5;
    QTest::newRow("a keystroke after a turn, Choose") << QStringList{"type pin", "turn 2"} << "type k" << false << 5;
    // The chip turns the dial from Dark Pink, the first match, on to Red.
    QTest::newRow("a chip, Enter") << QStringList{"type d"} << "tap chip Red" << true << 4;
    QTest::newRow("a chip, Choose") << QStringList{"type d"} << "tap chip Red" << false << 4;
}

// While the dial turns to the colour that the chooser moved to, the items it passes on the way
// are no choice of the user's: at every one of them the current colour (the centre, the marked
// chip, what Enter and Choose take) is already the colour the dial turns to.
void TestColorWheel::staysOnWhatItTakesWhileTheDialTurns()
{
    QFETCH(QStringList, before);
    QFETCH(QString, last);
    QFETCH(bool, byEnter);
    QFETCH(int, answer);

    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(redsAndPinks(), {}, {}, 1));
    ColorWheelSheet *sheet = chooser.sheet;
    QVERIFY(chooser.runAll(before));

    // What the chooser stands on at each item the ring passes, however late its frames come.
    QList<int> shown;
    QObject::connect(chooser.dial()->outerRing(), &RingMotion::indexReported, sheet,
                     [&] { shown.append(sheet->model().currentId().value_or(-1)); });
    QVERIFY(chooser.run(last));
    QCOMPARE(sheet->model().currentId(), answer);
    QVERIFY(chooser.dial()->outerRing()->isAnimating());
    QVERIFY(QTest::qWaitFor([&] { return !chooser.dial()->outerRing()->isAnimating(); }));
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, QList<int>(shown.size(), answer));
    QCOMPARE(chooser.dial()->center().color->id, answer);

    if (byEnter)
        QTest::keyClick(sheet->filterEdit(), Qt::Key_Return);
    else
        QTest::mouseClick(sheet->chooseButton(), Qt::LeftButton);
    QVERIFY(test::waitFor(chooser.answer));
    QCOMPARE(chooser.answer.result().value_or(-1), answer);
}

void TestColorWheel::chipsAndPartSwitch()
{
    // 20 reds and 20 blues; the part comes in three reds and a colour the list lacks.
    Chooser chooser(QSize(800, 700));
    QVERIFY(chooser.open(shades("Red ", 0, 20, 100) + shades("Blue ", 240, 20, 200), {101, 103, 105, 999},
                         {999, 210, 103}, std::nullopt));
    ColorWheelSheet *sheet = chooser.sheet;
    SegmentedSwitch *partSwitch = sheet->partSwitch();
    QVERIFY(partSwitch->isVisible());
    QCOMPARE(partSwitch->selected(), 0);
    // Only the part's colours: one chip (blue 210 is not the part's), no family ring.
    QCOMPARE(sheet->chips().size(), 1);
    QCOMPARE(sheet->chips().constFirst()->text(), QStringLiteral("Red 3"));
    QVERIFY(sheet->recentLabel()->isVisible());
    QCOMPARE(sheet->recentLabel()->text(), QStringLiteral("Recent"));
    QVERIFY(!chooser.dial()->geometry().hasInner);
    QCOMPARE(chooser.dial()->colors().size(), 3);

    // All colours: the family ring, and the blue chip.
    QTest::mouseClick(partSwitch, Qt::LeftButton, {}, partSwitch->segmentCenter(1));
    QCOMPARE(sheet->model().view().visible.size(), 40);
    QVERIFY(chooser.dial()->geometry().hasInner);
    QCOMPARE(sheet->chips().size(), 2);
    QCOMPARE(sheet->model().currentId(), 100);

    // The blue chip turns the dial to its family and colour.
    QTest::mouseClick(sheet->chips().constFirst(), Qt::LeftButton);
    QCOMPARE(sheet->model().currentId(), 210);
    QVERIFY(sheet->chips().constFirst()->isChecked());
    QVERIFY(!sheet->chips().constLast()->isChecked());
    QTRY_COMPARE(chooser.dial()->innerRing()->index(), 1);
    QCOMPARE(chooser.dial()->outerRing()->index(), 10);
    QCOMPARE(chooser.dial()->center().color->id, 210);

    // Filtering: the matches as chips, without the "Recent" label, the one named like the text
    // marked and taken.
    QTest::keyClicks(sheet->filterEdit(), QStringLiteral("blue 1"));
    QCOMPARE(sheet->chips().size(), 11);
    QVERIFY(!sheet->recentLabel()->isVisible());
    QCOMPARE(sheet->chips().constFirst()->text(), QStringLiteral("Blue 1"));
    QVERIFY(sheet->chips().constFirst()->isChecked());

    QTest::mouseClick(sheet->chooseButton(), Qt::LeftButton);
    QVERIFY(test::waitFor(chooser.answer));
    QCOMPARE(chooser.answer.result(), 201);
}

QTEST_MAIN(TestColorWheel)
#include "tst_color_wheel.moc"
