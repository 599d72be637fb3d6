#include <QtTest>

#include "labels/label_drawing.h"
#include "labels/label_uri.h"
#include "labels/labels_pdf.h"

using namespace kelvara::labels;


namespace {

const TextMeasure &measure()
{
    static const TextMeasure m(FontMetrics::fromTrueType(LabelFonts::shipped().regular),
                               FontMetrics::fromTrueType(LabelFonts::shipped().bold));
    return m;
}

LabelLayout labelOf(double width, double height)
{
    return LabelLayout::roll(QStringLiteral("test"), std::nullopt, width, height);
}

const LabelStrings strings{[](int count) { return QStringLiteral("+%1 more").arg(count); }};

LabelPart part(const QString &name, const QString &color = QStringLiteral("Red"), quint32 rgb = 0xC91A09)
{
    return {QStringLiteral("3001"), name, color, rgb, QString()};
}

QList<LabelPart> parts(int count)
{
    QList<LabelPart> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("30%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Brick 2 x %1").arg(i + 1),
                     QStringLiteral("Red"), 0xC91A09, QString()});
    return list;
}

LabelData labelData(const QString &title, const QString &subtitle = {}, const QString &path = {},
                    const QList<LabelPart> &contents = {})
{
    return {QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"), title, subtitle, path, contents};
}

LabelSettings withContents(bool showName = true, bool showPath = true)
{
    return LabelSettings().copyWith({.showName = showName, .showPath = showPath, .showContents = true});
}

QList<QSize> squarePhotos(int count)
{
    return QList<QSize>(count, QSize(100, 100));
}

bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance;
}

#define VERIFY_NEAR(actual, expected)                                                                            \
    QVERIFY2(near((actual), (expected)),                                                                         \
             qPrintable(QStringLiteral("%1 is %2, expected %3").arg(#actual).arg((actual), 0, 'f', 9).arg((expected), 0, 'f', 9)))

const LabelTextRun *runWith(const LabelDrawing &drawing, const QString &text)
{
    for (const LabelTextRun &run : drawing.texts) {
        if (run.lines.join(QLatin1Char(' ')) == text)
            return &run;
    }
    return nullptr;
}

const LabelTextRun *titleRun(const LabelDrawing &drawing)
{
    for (const LabelTextRun &run : drawing.texts) {
        if (run.bold)
            return &run;
    }
    return nullptr;
}

QStringList partRuns(const LabelDrawing &drawing)
{
    QStringList texts;
    for (const LabelTextRun &run : drawing.texts) {
        const QString text = run.lines.join(QLatin1Char(' '));
        if (text.contains(QStringLiteral(" · ")))
            texts.append(text);
    }
    return texts;
}

} // namespace

class TestLabelDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metrics_data();
    void metrics();
    void arrangement_data();
    void arrangement();
    void titles_data();
    void titles();
    void longTitleShrinksOnTwoLines();
    void longTitlesStayLegible_data();
    void longTitlesStayLegible();
    void longNameUnderTheCode_data();
    void longNameUnderTheCode();
    void contents_data();
    void contents();
    void partLineWrapsOrShrinks();
    void photoGrid_data();
    void photoGrid();
    void widePhotoKeepsItsProportions();
    void outlineAndCode();
    void quietZoneAroundTheCode_data();
    void quietZoneAroundTheCode();
};

void TestLabelDrawing::metrics_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("inset");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("innerWidth");
    QTest::addColumn<double>("innerHeight");
    QTest::addColumn<double>("qr");
    QTest::newRow("70 x 37") << 70.0 << 37.0 << 2.96 << 2.368 << 63.98 << 30.98 << 12.392;
    QTest::newRow("10 x 10: smallest inset, code as wide as the inside") << 10.0 << 10.0 << 1.2 << 0.96 << 7.5 << 7.5 << 7.5;
    QTest::newRow("38.1 x 21.2: code at its 11 mm floor") << 38.1 << 21.2 << 1.696 << 1.3568 << 34.608 << 17.708 << 11.0;
    QTest::newRow("40 x 60 portrait") << 40.0 << 60.0 << 3.2 << 2.56 << 33.5 << 53.5 << 13.4;
    QTest::newRow("99.1 x 67.7: inset and code at their caps") << 99.1 << 67.7 << 3.5 << 2.8 << 92.0 << 60.6 << 16.0;
}

void TestLabelDrawing::metrics()
{
    QFETCH(double, width);
    QFETCH(double, height);
    const LabelMetrics m = LabelMetrics::of(width, height);
    QFETCH(double, inset);
    QFETCH(double, gap);
    QFETCH(double, innerWidth);
    QFETCH(double, innerHeight);
    QFETCH(double, qr);
    VERIFY_NEAR(m.inset, inset);
    VERIFY_NEAR(m.gap, gap);
    VERIFY_NEAR(m.innerWidth, innerWidth);
    VERIFY_NEAR(m.innerHeight, innerHeight);
    VERIFY_NEAR(m.qrSide, qr);
}

void TestLabelDrawing::arrangement_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("photos");
    QTest::addColumn<QRectF>("qr");
    QTest::addColumn<QPointF>("title"); // top-left of the title's box; none when no text at all
    QTest::addColumn<double>("titleSize");
    QTest::addColumn<QRectF>("photoSquare");

    // Title beside the code, 0.6 × 30.98 = 18.588 high, so a short code takes the 9 mm cap.
    QTest::newRow("70 x 37 banded") << 70.0 << 37.0 << 0 << QRectF(54.548, 2.96, 12.392, 12.392)
                                    << QPointF(2.96, 2.96) << 9.0 << QRectF();
    QTest::newRow("10 x 10 only the code") << 10.0 << 10.0 << 0 << QRectF(1.2, 1.2, 7.5, 7.5) << QPointF() << 0.0
                                           << QRectF();
    // Title band max(11, 0.6 × 17.708) = 11, so the title is 11 ÷ 1.4 high.
    QTest::newRow("38.1 x 21.2 banded") << 38.1 << 21.2 << 0 << QRectF(25.304, 1.696, 11, 11) << QPointF(1.696, 1.696)
                                        << 11 / 1.4 << QRectF();
    // 14.18 − 11 − 0.544 < 4.48: text column left of the code, title band 0.45 × 14.18.
    QTest::newRow("54 x 17 text beside the code") << 54.0 << 17.0 << 0 << QRectF(41.54, 2.95, 11, 11)
                                                  << QPointF(1.36, 1.36) << 0.45 * 14.18 / 1.4 << QRectF();
    // Portrait without photos is banded too; the 12.6 high title centred in the 13.4 band.
    QTest::newRow("40 x 60 banded") << 40.0 << 60.0 << 0 << QRectF(23.3, 3.2, 13.4, 13.4) << QPointF(3.2, 3.6) << 9.0
                                    << QRectF();
    // Photos of side min(33.5 − 13.4 − 2.56, 0.4 × 53.5) left of the code, the title in the column below.
    QTest::newRow("40 x 60 with photos") << 40.0 << 60.0 << 1 << QRectF(23.3, 3.2, 13.4, 13.4) << QPointF(3.2, 23.3)
                                         << 0.35 * 33.4 / 1.4 << QRectF(3.2, 3.2, 17.54, 17.54);
    // Photos of side 0.36 × 63.98, centred in height, then the banded part.
    QTest::newRow("70 x 37 with photos") << 70.0 << 37.0 << 1 << QRectF(54.548, 2.96, 12.392, 12.392)
                                         << QPointF(28.3608, 2.96) << 9.0 << QRectF(2.96, 6.9336, 23.0328, 23.0328);
    // Photos of side min(0.3 × 51.18, 14.18), the column between them and the code.
    QTest::newRow("54 x 17 with photos") << 54.0 << 17.0 << 1 << QRectF(41.54, 2.95, 11, 11) << QPointF(16.628, 1.36)
                                         << 0.45 * 14.18 / 1.4 << QRectF(1.36, 1.36, 14.18, 14.18);
}

void TestLabelDrawing::arrangement()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, photos);
    QFETCH(QRectF, qr);
    QFETCH(QPointF, title);
    QFETCH(double, titleSize);
    QFETCH(QRectF, photoSquare);
    const LabelDrawing drawing = drawLabel(labelData(QStringLiteral("A1")), labelOf(width, height), LabelSettings(),
                                           strings, measure(), squarePhotos(photos));
    QCOMPARE(drawing.size, QSizeF(width, height));
    VERIFY_NEAR(drawing.qr.x(), qr.x());
    VERIFY_NEAR(drawing.qr.y(), qr.y());
    VERIFY_NEAR(drawing.qr.width(), qr.width());
    VERIFY_NEAR(drawing.qr.height(), qr.height());
    if (title.isNull()) {
        QVERIFY(drawing.texts.isEmpty());
    } else {
        const LabelTextRun *run = titleRun(drawing);
        QVERIFY(run);
        QCOMPARE(run->lines, QStringList{QStringLiteral("A1")});
        VERIFY_NEAR(run->box.x(), title.x());
        VERIFY_NEAR(run->box.y(), title.y());
        VERIFY_NEAR(run->size, titleSize);
        QCOMPARE(run->lineHeights.size(), 1);
        VERIFY_NEAR(run->lineHeights[0], 1.4 * titleSize);
    }
    QCOMPARE(drawing.photos.size(), photos);
    if (photos == 1) {
        VERIFY_NEAR(drawing.photos[0].rect.x(), photoSquare.x());
        VERIFY_NEAR(drawing.photos[0].rect.y(), photoSquare.y());
        VERIFY_NEAR(drawing.photos[0].rect.width(), photoSquare.width());
        VERIFY_NEAR(drawing.photos[0].rect.height(), photoSquare.height());
    }
    // Nothing leaves the label's inside.
    const QRectF inside = QRectF(0, 0, width, height).adjusted(1.19, 1.19, -1.19, -1.19);
    QVERIFY(inside.contains(drawing.qr));
    for (const LabelTextRun &run : drawing.texts)
        QVERIFY(inside.contains(run.clip));
}

void TestLabelDrawing::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("size"); // 0: the size that fills the 49.22 mm title area on one line

    QTest::newRow("short code at the cap") << QStringLiteral("A1") << QStringList{"A1"} << 9.0;
    QTest::newRow("two words that fit stay on one line") << QStringLiteral("Box 12") << QStringList{"Box 12"} << 9.0;
    // One line at 49.22 ÷ 6.99 ≈ 7.04; two lines could not be larger than 0.6 × 9.
    QTest::newRow("longer title shrinks on one line") << QStringLiteral("Drawer 12 left")
                                                      << QStringList{"Drawer 12 left"} << 0.0;
    // One line would be 49.22 ÷ 11.16 ≈ 4.41; two lines at 0.6 × 9 = 5.4 are more than 15 % larger.
    QTest::newRow("long two words on two lines") << QStringLiteral("Screwdrivers Cupboard")
                                                 << QStringList{"Screwdrivers", "Cupboard"} << 5.4;
}

// On a 70 x 37 label without contents: title area 63.98 − 12.392 − 2.368 = 49.22 wide, band 18.588.
void TestLabelDrawing::titles()
{
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    QFETCH(double, size);
    if (size == 0)
        size = 49.22 / measure().width(title, true);
    const LabelDrawing drawing
        = drawLabel(labelData(title), labelOf(70, 37), LabelSettings(), strings, measure(), {});
    const LabelTextRun *run = titleRun(drawing);
    QVERIFY(run);
    QCOMPARE(run->lines, lines);
    VERIFY_NEAR(run->size, size);
    VERIFY_NEAR(run->box.height(), 1.4 * size * lines.size());
    VERIFY_NEAR(run->box.width(), 49.22);
    // Centred in the band beside the code: max(12.392, the title's height) high.
    const double band = std::max(12.392, run->box.height());
    VERIFY_NEAR(run->box.y(), 2.96 + (band - run->box.height()) / 2);
    for (const QString &line : run->lines)
        QVERIFY(measure().width(line, true) * run->size <= run->box.width() + 1e-9);
}

// At the first two-line size the words need three lines, so the size drops in 5 % steps
// until two suffice, staying more than 15 % above the one-line size.
void TestLabelDrawing::longTitleShrinksOnTwoLines()
{
    const QString title = QStringLiteral("Storeroom Cupboards Downstairs");
    const LabelDrawing drawing
        = drawLabel(labelData(title), labelOf(70, 37), LabelSettings(), strings, measure(), {});
    const LabelTextRun *run = titleRun(drawing);
    QVERIFY(run);
    QCOMPARE(run->lines.size(), 2);
    QCOMPARE(run->lines.join(QLatin1Char(' ')), title);
    const double width = measure().width(title, true);
    double widest = 0;
    for (const QString &word : title.split(QLatin1Char(' ')))
        widest = std::max(widest, measure().width(word, true));
    const double first = std::min({0.6 * 9, 18.588 / 2.8, 1.7 * 49.22 / width, 49.22 / widest});
    const double steps = std::log(run->size / first) / std::log(0.95);
    QVERIFY2(steps > 0.5, qPrintable(QString::number(steps)));
    VERIFY_NEAR(steps, std::round(steps));
    QVERIFY(run->size > 1.15 * 49.22 / width);
    for (const QString &line : run->lines)
        QVERIFY(measure().width(line, true) * run->size <= 49.22);
}

namespace {

// 6 pt in millimetres: no place name is set smaller.
constexpr double legible = 6 / pointsPerMillimetre;

const QString longName = QStringLiteral("Drawers of Technic axles, pins and connectors on the second shelf to the left of "
                                        "the workbench in the cellar");

// The text a run shows, without the blanks and the ellipsis, and whether it ends in one.
std::pair<QString, bool> shownText(const LabelTextRun &run)
{
    QString text = run.lines.join(QString());
    const bool cut = text.endsWith(QChar(0x2026));
    if (cut)
        text.chop(1);
    return {text.remove(QLatin1Char(' ')), cut};
}

} // namespace

void TestLabelDrawing::longTitlesStayLegible_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("atLegibleSize");

    // Title area 34.608 − 11 − 1.3333 wide beside the code, band 11 high: three lines of 6 pt.
    QTest::newRow("108 characters on 38.1 x 21.2") << 38.1 << 21.2 << longName << 3 << true << true;
    // Band 18.588 high: four lines, larger than 6 pt, hold it all.
    QTest::newRow("108 characters on 70 x 37") << 70.0 << 37.0 << longName << 4 << false << false;
    // Beside the code on a low roll, band 0.45 × 14.18: two lines.
    QTest::newRow("108 characters on 54 x 17") << 54.0 << 17.0 << longName << 2 << true << true;
    // Three lines of 11 ÷ 4.2 mm (7.4 pt), not one of 2.6 pt.
    QTest::newRow("one long word, broken between its characters")
        << 38.1 << 21.2 << QStringLiteral("Sortierkastenfachnummerzweiundvierzigkomma") << 3 << false << false;
    QTest::newRow("words without blanks, broken between characters")
        << 38.1 << 21.2 << QStringLiteral("積み木ブロックの引き出し、上から二番目の棚の左側、作業台の隣") << 3 << false << false;
}

// A title too long for two lines of 6 pt takes more lines of the largest size that fits its band
// down to 6 pt, then is cut with an ellipsis; every line within the title's width and the band.
void TestLabelDrawing::longTitlesStayLegible()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, title);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QFETCH(bool, atLegibleSize);
    const LabelDrawing drawing
        = drawLabel(labelData(title, {}, QStringLiteral("Garage")), labelOf(width, height), LabelSettings(), strings,
                    measure(), {});
    const LabelTextRun *run = titleRun(drawing);
    QVERIFY(run);
    QCOMPARE(run->lines.size(), lines);
    QVERIFY2(run->size >= legible - 1e-9, qPrintable(QString::number(run->size)));
    QCOMPARE(near(run->size, legible), atLegibleSize);
    QCOMPARE(run->lineHeights.size(), lines);
    for (const double height : run->lineHeights)
        VERIFY_NEAR(height, 1.4 * run->size);
    for (const QString &line : run->lines)
        QVERIFY2(measure().width(line, true) * run->size <= run->box.width() + 1e-9, qPrintable(line));
    QVERIFY(run->clip.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(run->box));
    const auto [text, ellipsis] = shownText(*run);
    QCOMPARE(ellipsis, cut);
    QVERIFY2(QString(title).remove(QLatin1Char(' ')).startsWith(text), qPrintable(run->lines.join(QLatin1Char('|'))));
    if (!cut)
        QCOMPARE(text, QString(title).remove(QLatin1Char(' ')));
}

void TestLabelDrawing::longNameUnderTheCode_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("contents");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<double>("size"); // 0: smaller than the column's, not below 6 pt

    // The column's small size is 0.8 × 4 = 3.2: the name shrinks to take three lines above the
    // path.
    QTest::newRow("70 x 37") << 70.0 << 37.0 << false << 3 << false << 0.0;
    // With part lines the name keeps one line, cut, at the column's small size 0.8 × 4 × 0.92^5,
    // already below 6 pt and not shrunk further.
    QTest::newRow("70 x 37 with parts") << 70.0 << 37.0 << true << 1 << true << 0.8 * 4 * std::pow(0.92, 5);
    // The small size of the column under the code, 1.8, on the one line that the path leaves.
    QTest::newRow("38.1 x 21.2") << 38.1 << 21.2 << false << 1 << true << 1.8;
}

void TestLabelDrawing::longNameUnderTheCode()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, contents);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QFETCH(double, size);
    const LabelData data = labelData(QStringLiteral("D1"), longName, QStringLiteral("Garage › CS1"),
                                     contents ? parts(3) : QList<LabelPart>());
    const LabelDrawing drawing = drawLabel(data, labelOf(width, height), withContents(), strings, measure(), {});
    const LabelTextRun *name = nullptr;
    for (const LabelTextRun &run : drawing.texts) {
        if (run.lines.first().startsWith(QStringLiteral("Drawers")))
            name = &run;
    }
    QVERIFY(name);
    QCOMPARE(name->lines.size(), lines);
    if (size > 0) {
        VERIFY_NEAR(name->size, size);
    } else {
        QVERIFY2(name->size >= legible - 1e-9 && name->size < 3.2, qPrintable(QString::number(name->size)));
        QCOMPARE(name->lineHeights.size(), lines);
        for (const double height : name->lineHeights)
            VERIFY_NEAR(height, 1.4 * name->size);
    }
    for (const QString &line : name->lines)
        QVERIFY2(measure().width(line, false) * name->size <= name->box.width() + 1e-9, qPrintable(line));
    const auto [text, ellipsis] = shownText(*name);
    QCOMPARE(ellipsis, cut);
    QVERIFY(QString(longName).remove(QLatin1Char(' ')).startsWith(text));
    // Above the path, which stays at the column's foot.
    const LabelTextRun *path = runWith(drawing, QStringLiteral("Garage › CS1"));
    QVERIFY(path);
    QVERIFY(name->box.bottom() <= path->box.top() + 1e-9);
    VERIFY_NEAR(path->box.bottom(), LabelMetrics::of(width, height).inset + LabelMetrics::of(width, height).innerHeight);
}

void TestLabelDrawing::contents_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("partCount");
    QTest::addColumn<bool>("showName");
    QTest::addColumn<int>("partLines");
    QTest::addColumn<QString>("secondary"); // the grey line under the parts, if any
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<bool>("path");

    // Column 63.98 x 17.404 under the band: at 4 mm one part line; the size shrinks to
    // 4 × 0.92^5 for three lines, two parts and the more line.
    QTest::newRow("ten parts, three lines") << 70.0 << 37.0 << 10 << true << 2 << "+8 more" << true << true;
    // Column 6.03 high: one part line beside the name; the first part and no more line.
    QTest::newRow("ten parts, one line") << 38.1 << 21.2 << 10 << true << 1 << QString() << true << false;
    QTest::newRow("three parts, room for all") << 99.1 << 67.7 << 3 << false << 3 << QString() << false << true;
    QTest::newRow("one part and a spare line") << 99.1 << 67.7 << 1 << true << 1 << "3000" << true << true;
    QTest::newRow("no parts") << 70.0 << 37.0 << 0 << true << 0 << QString() << true << true;
}

void TestLabelDrawing::contents()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, partCount);
    QFETCH(bool, showName);
    QFETCH(int, partLines);
    QFETCH(QString, secondary);
    QFETCH(bool, subtitle);
    QFETCH(bool, path);
    const LabelData data
        = labelData(QStringLiteral("A1"), QStringLiteral("Drawer 3"), QStringLiteral("Garage › CS1"), parts(partCount));
    const LabelDrawing drawing
        = drawLabel(data, labelOf(width, height), withContents(showName), strings, measure(), {});

    QStringList expectedParts;
    for (int i = 0; i < partLines; ++i)
        expectedParts.append(QStringLiteral("Brick 2 x %1 · Red").arg(i + 1));
    QCOMPARE(partRuns(drawing), expectedParts);
    QCOMPARE(drawing.swatches.size(), partLines);
    for (const LabelShape &swatch : drawing.swatches) {
        QCOMPARE(swatch.fill, std::optional<QRgb>(0xC91A09));
        QCOMPARE(swatch.stroke, labelInk::swatchBorder);
        QCOMPARE(swatch.strokeWidthPt, 0.3);
    }
    int grey = 0;
    for (const LabelTextRun &run : drawing.texts)
        grey += run.color == labelInk::secondary ? 1 : 0;
    QCOMPARE(grey, (secondary.isEmpty() ? 0 : 1) + (path ? 1 : 0));
    if (!secondary.isEmpty()) {
        const LabelTextRun *run = runWith(drawing, secondary);
        QVERIFY(run);
        QCOMPARE(run->color, labelInk::secondary);
    }
    QCOMPARE(runWith(drawing, QStringLiteral("Drawer 3")) != nullptr, subtitle);
    const LabelTextRun *pathRun = runWith(drawing, QStringLiteral("Garage › CS1"));
    QCOMPARE(pathRun != nullptr, path);
    if (pathRun) {
        // At the column's foot, which is the label's inside bottom.
        const LabelMetrics m = LabelMetrics::of(width, height);
        VERIFY_NEAR(pathRun->box.bottom(), m.inset + m.innerHeight);
        QCOMPARE(pathRun->color, labelInk::secondary);
    }
}

// The first case worked through: sizes and places of every line of the column.
void TestLabelDrawing::partLineWrapsOrShrinks()
{
    {
        // Seven free lines and one long part: it wraps into two lines, each within the width.
        const LabelData data
            = labelData(QStringLiteral("A1"), {}, {},
                        {part(QStringLiteral("Technic, Liftarm Thick 1 x 15 with Pin Holes and Axle Holes at Both "
                                             "Ends and Several Further Holes in Between"),
                              QStringLiteral("Light Bluish Gray"))});
        const LabelDrawing drawing = drawLabel(data, labelOf(99.1, 67.7), withContents(), strings, measure(), {});
        const QStringList runs = partRuns(drawing);
        QCOMPARE(runs.size(), 1);
        const LabelTextRun *run = runWith(drawing, runs[0]);
        QCOMPARE(run->lines.size(), 2);
        QCOMPARE(run->lineHeights.size(), 2);
        VERIFY_NEAR(run->lineHeights[0], run->lineHeights[1]);
        VERIFY_NEAR(run->box.height(), 2 * run->lineHeights[0]);
        for (const QString &line : run->lines)
            QVERIFY(measure().width(line, false) * run->size <= run->box.width() + 1e-9);
        // The swatch is centred on the two lines.
        VERIFY_NEAR(drawing.swatches[0].rect.center().y(), run->box.center().y());
    }
    {
        // One free line: the long part shrinks to 0.65 of the uniform size (0.8 × fs) and is cut.
        const LabelData data = labelData(
            QStringLiteral("A1"), QStringLiteral("Drawer 3"), {},
            {part(QStringLiteral("Technic, Liftarm Thick 1 x 15 with Pin Holes at Both Ends and Axle Holes in the "
                                 "Middle, Light Bluish Gray Version")),
             part(QStringLiteral("Tile"))});
        const LabelDrawing drawing = drawLabel(data, labelOf(38.1, 21.2), withContents(), strings, measure(), {});
        const QStringList runs = partRuns(drawing);
        QCOMPARE(runs.size(), 1);
        const LabelTextRun *run = runWith(drawing, runs[0]);
        // The column starts four modules (of the 33 of the code) below the code.
        const double fs = (17.708 - 11 - 4 * 11 / 33.0) / 2.8;
        VERIFY_NEAR(run->size, 0.65 * 0.8 * fs);
        QCOMPARE(run->lines.size(), 1);
        QVERIFY(measure().width(run->lines[0], false) * run->size > run->box.width());
        VERIFY_NEAR(run->clip.right(), run->box.right());
        VERIFY_NEAR(run->box.x(), 1.696 + 1.15 * fs);
    }
    {
        // Ten parts on 70 x 37: fs = 4 × 0.92^5; name at small size, two part lines, more line.
        const LabelData data
            = labelData(QStringLiteral("A1"), QStringLiteral("Drawer 3"), QStringLiteral("Garage › CS1"), parts(10));
        const LabelDrawing drawing = drawLabel(data, labelOf(70, 37), withContents(), strings, measure(), {});
        const double fs = 4 * std::pow(0.92, 5);
        const double small = 0.8 * fs;
        const double top = 2.96 + 12.392 + 4 * 12.392 / 33;
        const LabelTextRun *name = runWith(drawing, QStringLiteral("Drawer 3"));
        VERIFY_NEAR(name->size, small);
        VERIFY_NEAR(name->box.y(), top);
        const LabelTextRun *first = runWith(drawing, QStringLiteral("Brick 2 x 1 · Red"));
        VERIFY_NEAR(first->size, fs);
        VERIFY_NEAR(first->box.y(), top + 1.4 * small);
        VERIFY_NEAR(first->box.x(), 2.96 + 1.15 * fs);
        const LabelTextRun *more = runWith(drawing, QStringLiteral("+8 more"));
        VERIFY_NEAR(more->size, small);
        VERIFY_NEAR(more->box.y(), top + 1.4 * small + 2 * 1.4 * fs);
        VERIFY_NEAR(drawing.swatches[0].rect.width(), 0.8 * fs);
    }
}

void TestLabelDrawing::photoGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("1") << 1 << QList<int>{1};
    QTest::newRow("2 stacked in one column") << 2 << QList<int>{1, 1};
    QTest::newRow("3: two rows of half cells") << 3 << QList<int>{2, 1};
    QTest::newRow("4") << 4 << QList<int>{2, 2};
    QTest::newRow("5: rows of three and two") << 5 << QList<int>{3, 2};
    QTest::newRow("9: three by three") << 9 << QList<int>{3, 3, 3};
}

// On 70 x 37 the photo square is 23.0328 on a side, at 2.96, 6.9336.
void TestLabelDrawing::photoGrid()
{
    QFETCH(int, count);
    QFETCH(QList<int>, rows);
    const QRectF square(2.96, 6.9336, 23.0328, 23.0328);
    const LabelDrawing drawing = drawLabel(labelData(QStringLiteral("A1")), labelOf(70, 37), LabelSettings(), strings,
                                           measure(), squarePhotos(count));
    QCOMPARE(drawing.photos.size(), count);
    const int columns = count <= 2 ? 1 : count <= 4 ? 2 : 3;
    const double cellWidth = square.width() / columns;
    const double cellHeight = square.height() / rows.size();
    const double border = count == 1 ? 0 : 0.06 * std::min(cellWidth, cellHeight);
    QList<int> found;
    double lastY = -1;
    for (int i = 0; i < count; ++i) {
        const LabelPhoto &photo = drawing.photos[i];
        QCOMPARE(photo.index, i);
        const QRectF r = photo.rect;
        QVERIFY(square.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(r));
        // Square photos take the whole of the shorter side of their cell, less the border.
        VERIFY_NEAR(std::min(r.width(), r.height()), std::min(cellWidth, cellHeight) - 2 * border);
        if (!near(r.center().y(), lastY)) {
            found.append(0);
            lastY = r.center().y();
        }
        ++found.last();
    }
    QCOMPARE(found, rows);
    // Each row is centred in the square.
    int i = 0;
    for (int inRow : rows) {
        double sum = 0;
        for (int k = 0; k < inRow; ++k)
            sum += drawing.photos[i + k].rect.center().x();
        VERIFY_NEAR(sum / inRow, square.center().x());
        i += inRow;
    }
}

void TestLabelDrawing::widePhotoKeepsItsProportions()
{
    const LabelDrawing drawing = drawLabel(labelData(QStringLiteral("A1")), labelOf(70, 37), LabelSettings(), strings,
                                           measure(), {QSize(200, 100)});
    const QRectF r = drawing.photos[0].rect;
    VERIFY_NEAR(r.width(), 23.0328);
    VERIFY_NEAR(r.height(), 23.0328 / 2);
    VERIFY_NEAR(r.center().y(), 6.9336 + 23.0328 / 2);
}

void TestLabelDrawing::outlineAndCode()
{
    const LabelData data = labelData(QStringLiteral("A1"));
    const LabelDrawing plain = drawLabel(data, labelOf(70, 37), LabelSettings(), strings, measure(), {});
    QVERIFY(!plain.outline);
    QCOMPARE(plain.qrText, LabelUri::forLocation(data.id));

    const LabelDrawing outlined
        = drawLabel(data, labelOf(70, 37), LabelSettings().copyWith({.outline = true}), strings, measure(), {});
    QVERIFY(outlined.outline);
    QCOMPARE(outlined.outline->rect, QRectF(0, 0, 70, 37));
    QCOMPARE(outlined.outline->stroke, labelInk::outline);
    QCOMPARE(outlined.outline->strokeWidthPt, 0.4);
    QCOMPARE(outlined.outline->radius, 1.5);
    QVERIFY(!outlined.outline->fill);
}

void TestLabelDrawing::quietZoneAroundTheCode_data()
{
    QTest::addColumn<LabelLayout>("layout");
    QTest::addColumn<double>("dotsPerInch");
    QList<LabelLayout> layouts = LabelLayouts::sheets() + LabelLayouts::rolls();
    // Portrait, the smallest label, and one whose inset is narrower than the quiet zone.
    layouts << labelOf(40, 60) << labelOf(10, 10) << labelOf(13, 13) << labelOf(30, 14);
    for (const LabelLayout &layout : std::as_const(layouts)) {
        const QByteArray name = QStringLiteral("%1 %2 x %3").arg(layout.id()).arg(layout.labelWidth()).arg(layout.labelHeight()).toUtf8();
        QTest::addRow("%s", name.constData()) << layout << 0.0;
        QTest::addRow("%s at 203 dpi", name.constData()) << layout << 203.0;
        QTest::addRow("%s at 300 dpi", name.constData()) << layout << 300.0;
    }
}

// Nothing drawn comes within four modules of the code: not the title, the name, the part lines
// with their swatches, the path, the photos, nor the outline at the label's edge; printed, each
// module is a whole number of dots.
void TestLabelDrawing::quietZoneAroundTheCode()
{
    QFETCH(LabelLayout, layout);
    QFETCH(double, dotsPerInch);
    const LabelData data = labelData(QStringLiteral("Drawer cabinet CS1"), QStringLiteral("Drawer 3 of the tall cabinet"),
                                     QStringLiteral("Garage › Tall cabinet › Shelf 2"), parts(12));
    // Long names take more lines, which stay clear of it too.
    const QList<LabelData> labels{data, labelData(longName, {}, data.path), labelData(QStringLiteral("D1"), longName, data.path)};
    const LabelSettings settings = withContents().copyWith({.outline = true});
    for (const auto &[label, photos] : {std::pair{0, 0}, {0, 4}, {1, 0}, {2, 0}}) {
        const LabelDrawing drawing = drawLabel(labels[label], layout, settings, strings, measure(),
                                               squarePhotos(photos), dotsPerInch / 25.4);
        QVERIFY(drawing.code);
        QVERIFY(!drawing.qr.isEmpty());
        const double module = drawing.qr.width() / drawing.code->size();
        if (dotsPerInch > 0) {
            const double dots = module * dotsPerInch / 25.4;
            QVERIFY2(near(dots, std::round(dots)) && dots >= 1, qPrintable(QString::number(dots)));
        }
        // Touching its edge is not within it.
        const double quiet = 4 * module - 1e-9;
        const QRectF zone = drawing.qr.adjusted(-quiet, -quiet, quiet, quiet);
        const auto report = [&](const char *what, const QRectF &r) {
            return qPrintable(QStringLiteral("label %11, %1 photos: %2 at %3, %4 %5 x %6 within the zone %7, %8 %9 x %10")
                                  .arg(photos).arg(QLatin1String(what)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                  .arg(zone.x()).arg(zone.y()).arg(zone.width()).arg(zone.height()).arg(label));
        };
        // Within the label, so its outline (drawn on the edge) is outside the zone.
        QVERIFY2(QRectF(QPointF(0, 0), drawing.size).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(zone),
                 report("the label's edge", QRectF(QPointF(0, 0), drawing.size)));
        for (const LabelTextRun &run : drawing.texts) {
            const QRectF shown = run.box.intersected(run.clip);
            QVERIFY2(shown.isEmpty() || !shown.intersects(zone), report("a text", shown));
        }
        for (const LabelShape &swatch : drawing.swatches)
            QVERIFY2(!swatch.rect.intersects(zone), report("a swatch", swatch.rect));
        for (const LabelPhoto &photo : drawing.photos)
            QVERIFY2(!photo.rect.intersects(zone), report("a photo", photo.rect));
    }
}

QTEST_APPLESS_MAIN(TestLabelDrawing)
#include "tst_label_drawing.moc"
