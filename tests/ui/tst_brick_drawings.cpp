#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>

#include "support/test_support.h"
#include "ui/shared/brick_drawings.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

// A transparent image of `size` logical pixels at `scale` device pixels per logical pixel.
QImage canvas(QSizeF size, qreal scale = 1)
{
    QImage image((size * scale).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

// The lengths of the runs of like pixels along the middle row, where the colour jumps.
QList<int> checkerRuns(const QImage &image, int fromX, int toX)
{
    const int y = image.height() / 2 + 1;
    QList<int> runs;
    int length = 1;
    for (int x = fromX + 1; x <= toX; ++x) {
        const int jump = qAbs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
        if (jump > 12) {
            runs << length;
            length = 1;
        } else {
            ++length;
        }
    }
    return runs;
}

} // namespace

// The knob, the brick mark and the pile, rendered and sampled at known pixels.
class TestBrickDrawings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkerCellFollowsTheKnobSize_data();
    void checkerCellFollowsTheKnobSize();
    void knobWithoutColourIsOnlyARing_data();
    void knobWithoutColourIsOnlyARing();
    void opaqueKnobIsFilledUpToItsRing();
    void brickMarkOnItsGrid();
    void bricksCentreTheirKnobs_data();
    void bricksCentreTheirKnobs();
    void pileStaysInItsBox();
    void logoBySize();
};

void TestBrickDrawings::checkerCellFollowsTheKnobSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("cell");
    QTest::newRow("8 px: 4 / 2 = 2") << 8 << 2;
    QTest::newRow("16 px: 8 / 2 = 4") << 16 << 4;
    QTest::newRow("40 px: 20 / 2 = 10, at most 6") << 40 << 6;
    QTest::newRow("4 px: at least 2") << 4 << 2;
}

void TestBrickDrawings::checkerCellFollowsTheKnobSize()
{
    QFETCH(int, size);
    QFETCH(int, cell);
    QCOMPARE(KnobDrawing::checkerCell(size / 2.0), double(cell));
    if (size < 8)
        return; // too few cells to measure

    // Seen on the drawing: a half-transparent black over the checkerboard leaves its cells
    // as two greys; measured at 8 device pixels per logical one, between the edge runs.
    constexpr int scale = 8;
    QImage image = canvas(QSizeF(size, size), scale);
    QPainter painter(&image);
    KnobDrawing{QColor(Qt::black), true, Qt::red}.paint(painter, QSizeF(size, size));
    painter.end();
    const QList<int> runs = checkerRuns(image, size * scale / 4, size * scale * 3 / 4);
    QVERIFY2(runs.size() >= 2, qPrintable(QString::number(runs.size())));
    for (int i = 1; i < runs.size(); ++i) // the first run starts inside a cell
        QVERIFY2(qAbs(runs[i] - cell * scale) <= 1, qPrintable(QStringLiteral("run %1 of %2").arg(runs[i]).arg(cell * scale)));
}

void TestBrickDrawings::knobWithoutColourIsOnlyARing_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::newRow("opaque flag") << false;
    QTest::newRow("transparent flag") << true;
}

void TestBrickDrawings::knobWithoutColourIsOnlyARing()
{
    QFETCH(bool, transparent);
    const QColor outline(0xFF5A6C9A);
    QImage image = canvas(QSizeF(40, 30));
    QPainter painter(&image);
    KnobDrawing{std::nullopt, transparent, outline}.paint(painter, QSizeF(40, 30));
    painter.end();
    // r = 15 about (20, 15): ink only near the circle of radius 14.5, and in the outline colour.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            ++inked;
            const double distance = std::hypot(x + 0.5 - 20, y + 0.5 - 15);
            QVERIFY2(distance > 13 && distance < 15.5, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
            // The colour of the ring, give or take the rounding of partly covered pixels.
            const QColor ink = QColor::fromRgba(p);
            if (ink.alpha() >= 96)
                QVERIFY(qAbs(ink.red() - outline.red()) <= 2 && qAbs(ink.green() - outline.green()) <= 2
                    && qAbs(ink.blue() - outline.blue()) <= 2);
        }
    }
    QVERIFY(inked > 60);
}

void TestBrickDrawings::opaqueKnobIsFilledUpToItsRing()
{
    QImage image = canvas(QSizeF(40, 40));
    QPainter painter(&image);
    KnobDrawing{QColor(0xFF0055BF), false, Qt::red}.paint(painter, QSizeF(40, 40));
    painter.end();
    // Outside the knob nothing; inside opaque, the highlight making the upper left lighter
    // than the lower right, and no checkerboard.
    QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(image.pixel(20, 20)), 255);
    QVERIFY(qGray(image.pixel(14, 12)) > qGray(image.pixel(28, 28)));
    QCOMPARE(qBlue(image.pixel(28, 26)) > qRed(image.pixel(28, 26)), true);
}

void TestBrickDrawings::brickMarkOnItsGrid()
{
    const QColor red(0xFFC91A09);
    QImage image = canvas(QSizeF(80, 80));
    QPainter painter(&image);
    paintBrickMark(painter, QSizeF(80, 80), red);
    painter.end();
    // u = 2: the body from (4, 2) to (76, 74); between the knobs its own colour.
    QCOMPARE(image.pixel(40, 38), red.rgba());
    QCOMPARE(image.pixel(40, 4), red.rgba());
    // Below the body only the shadow (black at 22 %), nothing above it or past its sides.
    QCOMPARE(image.pixel(40, 76), qRgba(0, 0, 0, 56));
    QCOMPARE(qAlpha(image.pixel(40, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(2, 40)), 0);
    QCOMPARE(qAlpha(image.pixel(78, 40)), 0);
    // A knob (centre (24, 22)) is lighter than the body at its upper left, from the highlight.
    QVERIFY(qGray(image.pixel(21, 18)) > qGray(red.rgb()));
}

void TestBrickDrawings::bricksCentreTheirKnobs_data()
{
    QTest::addColumn<int>("knobs");
    QTest::addColumn<QList<double>>("centres");
    // A body from x 10 to 70: knobs centred on it, or in its thirds.
    QTest::newRow("one") << 1 << QList<double>{40};
    QTest::newRow("three") << 3 << QList<double>{20, 40, 60};
}

void TestBrickDrawings::bricksCentreTheirKnobs()
{
    QFETCH(int, knobs);
    QFETCH(QList<double>, centres);
    QImage image = canvas(QSizeF(80, 60));
    QPainter painter(&image);
    paintBrick(painter, QRectF(QPointF(10, 20), QPointF(70, 50)), knobs, QColor(0xFF0055BF));
    painter.end();
    // Knobs are 7.2 high, standing on the body: the row 3 above its top crosses only them.
    const int y = 17;
    QList<double> found;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        const bool ink = x < image.width() && qAlpha(image.pixel(x, y)) > 128;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            found << (start + x) / 2.0;
            start = -1;
        }
    }
    QCOMPARE(found.size(), centres.size());
    for (int i = 0; i < centres.size(); ++i)
        QVERIFY2(qAbs(found[i] - centres[i]) <= 0.5, qPrintable(QStringLiteral("%1 vs %2").arg(found[i]).arg(centres[i])));
    // The bottom shade darkens the body's last 4 pixels; the stripe lightens it at x 13..16.
    QVERIFY(qGray(image.pixel(40, 48)) < qGray(image.pixel(40, 40)));
    QVERIFY(qGray(image.pixel(14, 30)) > qGray(image.pixel(20, 30)));
}

void TestBrickDrawings::pileStaysInItsBox()
{
    const ColorScheme colors = buildTheme(AppPalette::scaffale, Brightness::light).colors;
    QImage large = canvas(QSizeF(300, 200));
    QPainter painter(&large);
    paintBrickPile(painter, colors);
    painter.end();
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            if (x >= kBrickPileSize.width() || y >= kBrickPileSize.height())
                QVERIFY2(qAlpha(large.pixel(x, y)) == 0, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));

    QImage exact = canvas(QSizeF(kBrickPileSize));
    QPainter exactPainter(&exact);
    paintBrickPile(exactPainter, colors);
    exactPainter.end();
    QCOMPARE(large.copy(QRect(QPoint(0, 0), kBrickPileSize)), exact);
    // The floor shadow, the primary brick, the tertiary brick, the turned secondary-container one.
    QCOMPARE(exact.pixel(84, 107), colors.surfaceContainerHigh().rgba());
    QCOMPARE(exact.pixel(50, 80), colors.primary().rgba());
    QCOMPARE(exact.pixel(106, 92), colors.tertiary().rgba());
    QCOMPARE(exact.pixel(95, 45), colors.secondaryContainer().rgba());
}

void TestBrickDrawings::logoBySize()
{
    QCOMPARE(KelvaraLogo::assetFor(48), QStringLiteral(":/assets/icon/logo_small.png"));
    QCOMPARE(KelvaraLogo::assetFor(49), QStringLiteral(":/assets/icon/logo.png"));
    // The committed pictures are the brick mark in the logo red, as the logo tool draws it.
    for (const auto &[file, size] : {std::pair{"assets/icon/logo.png", 512}, std::pair{"assets/icon/logo_small.png", 96}}) {
        const QImage committed = QImage(QStringLiteral(":/") + QString::fromLatin1(file)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(committed.size(), QSize(size, size));
        QImage drawn = canvas(QSizeF(size, size));
        QPainter painter(&drawn);
        paintBrickMark(painter, QSizeF(size, size), QColor(0xFFC91A09));
        painter.end();
        for (int y = 0; y < size; y += 7)
            for (int x = 0; x < size; x += 7)
                for (int shift : {24, 16, 8, 0})
                    QVERIFY2(qAbs(int((committed.pixel(x, y) >> shift) & 0xFF) - int((drawn.pixel(x, y) >> shift) & 0xFF)) <= 2,
                             qPrintable(QStringLiteral("%1 at %2,%3").arg(QString::fromLatin1(file)).arg(x).arg(y)));
    }
}

QTEST_MAIN(TestBrickDrawings)
#include "tst_brick_drawings.moc"
