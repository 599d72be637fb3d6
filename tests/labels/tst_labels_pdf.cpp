#include <QtTest>

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include "labels/label_uri.h"
#include "labels/labels_pdf.h"
#include "labels/pdf_font_subsets.h"
#include "support/pdf_tools.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::labels;
using kelvara::test::PdfFile;

Q_DECLARE_METATYPE(kelvara::labels::LabelPageFormat)

namespace {

constexpr double ptPerMm = 72.0 / 25.4;

using Corners = QHash<int, QPointF>;

QString idOf(int i)
{
    return QStringLiteral("3f2504e0-4f89-41d3-9a0c-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// Labels titled T1, T2, ...
QList<LabelData> titled(int count)
{
    QList<LabelData> labels;
    for (int i = 1; i <= count; ++i)
        labels.append({idOf(i), QStringLiteral("T%1").arg(i), QString(), QString(), {}});
    return labels;
}

// A label as a drawer with a few parts gives it: name, path, parts with colours.
LabelData fullLabel(int i, int partCount = 4)
{
    LabelData label{idOf(i), QStringLiteral("D%1").arg(i), QStringLiteral("Drawer %1").arg(i),
                    QStringLiteral("Garage › Cabinet 2"), {}};
    const QStringList colors{QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Yellow"),
                             QStringLiteral("Black")};
    const QList<quint32> rgb{0xC91A09, 0x0055BF, 0xF2CD37, 0x05131D};
    for (int p = 0; p < partCount; ++p)
        label.contents.append({QStringLiteral("300%1").arg(p), QStringLiteral("Brick 2 x %1").arg(p + 2),
                               colors[p % 4], rgb[p % 4], QStringLiteral("http://pictures/%1.png").arg(p)});
    return label;
}

LabelSettings settingsFor(const QString &layoutId, LabelSettingsChange change = {})
{
    change.layoutId = layoutId;
    return LabelSettings().copyWith(change);
}

LabelsPdfInput input(QList<LabelData> labels, const LabelSettings &settings, int start = 0)
{
    LabelsPdfInput in;
    in.labels = std::move(labels);
    in.settings = settings;
    in.startPosition = start;
    in.strings.more = [](int count) { return QStringLiteral("+%1 more").arg(count); };
    in.title = QStringLiteral("Labels");
    return in;
}

double mm(double points)
{
    return points / ptPerMm;
}

// The top-left corner of a word, in millimetres.
QPointF cornerOf(const PdfFile &pdf, int page, const QString &text)
{
    const QList<PdfFile::Word> words = pdf.wordsOn(page, text);
    if (words.size() != 1)
        return QPointF(-1000, -1000);
    return QPointF(mm(words[0].box.left()), mm(words[0].box.top()));
}

// A title's box starts at the label's inset; its glyphs 0.018 em lower (the 1.4 line less the
// font's 1.364 em, halved).
QPointF titleCorner(QPointF labelTopLeft, double inset, double titleSize)
{
    return labelTopLeft + QPointF(inset, inset + 0.018 * titleSize);
}

bool near(QPointF a, QPointF b, double tolerance = 0.2)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

#define VERIFY_AT(actual, expected)                                                                          \
    do {                                                                                                     \
        const QPointF a_ = (actual);                                                                         \
        const QPointF e_ = (expected);                                                                       \
        QVERIFY2(near(a_, e_), qPrintable(QStringLiteral("%1 at %2, %3 mm; expected %4, %5")                 \
                                              .arg(#actual)                                                  \
                                              .arg(a_.x())                                                   \
                                              .arg(a_.y())                                                   \
                                              .arg(e_.x())                                                   \
                                              .arg(e_.y())));                                                \
    } while (false)

// Every in-use entry of the cross-reference table names the byte where its object starts
// (readers repair a wrong table silently, so reading the document back would not tell).
bool crossReferencesHold(const QByteArray &pdf)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    if (lines.size() < 3 || lines[0] != "xref")
        return false;
    const int count = lines[1].split(' ').value(1).toInt();
    for (int i = 1; i < count; ++i) {
        const QByteArray entry = lines.value(2 + i);
        if (entry.size() < 18)
            return false;
        if (entry[17] == 'n' && !pdf.mid(entry.left(10).toLongLong()).startsWith(QByteArray::number(i) + " 0 obj"))
            return false;
    }
    return count > 1;
}

QList<LabelLayout> allLayouts()
{
    QList<LabelLayout> layouts = LabelLayouts::sheets() + LabelLayouts::rolls();
    // The smallest label a layout may have.
    layouts.append(LabelLayout::roll(QLatin1String(LabelSettings::customRollId), std::nullopt, 10, 10));
    return layouts;
}

LabelSettings settingsOf(const LabelLayout &layout, LabelSettingsChange change = {})
{
    if (layout.id() == LabelSettings::customRollId)
        change.customRoll = layout;
    return settingsFor(layout.id(), change);
}

} // namespace

class TestLabelsPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageFormat_data();
    void pageFormat();
    void placement_data();
    void placement();
    void sheetFromAStartPosition();
    void startPositionBeyondThePage();
    void rollPages();
    void rotatedRoll();
    void noLabelsGiveOneBlankPage();
    void documentInfoAndFonts();
    void charactersTheLabelFontLacks();
    void mixedScriptsDoNotOverlap_data();
    void mixedScriptsDoNotOverlap();
    void longNameStaysLegible_data();
    void longNameStaysLegible();
    void mixedScriptNameKeepsItsLines_data();
    void mixedScriptNameKeepsItsLines();
    void photosOfALabel();
    void photosInTheDocument();
    void everyCodeReadsBack_data();
    void everyCodeReadsBack();
    void buildsOnAWorker();
    void unreadableFontFailsTheBuild();
};

void TestLabelsPdf::pageFormat_data()
{
    QTest::addColumn<LabelSettings>("settings");
    QTest::addColumn<double>("width");  // mm
    QTest::addColumn<double>("height"); // mm
    QTest::newRow("A4 sheet") << settingsFor(QStringLiteral("avery-3474")) << 210.0 << 297.0;
    QTest::newRow("Letter sheet") << settingsFor(QStringLiteral("avery-5160")) << 215.9 << 279.4;
    QTest::newRow("rotate on a sheet changes nothing")
        << settingsFor(QStringLiteral("avery-3474"), {.rotate = true}) << 210.0 << 297.0;
    QTest::newRow("roll") << settingsFor(QStringLiteral("brother-dk11209")) << 62.0 << 29.0;
    QTest::newRow("rotated roll") << settingsFor(QStringLiteral("brother-dk11209"), {.rotate = true}) << 29.0 << 62.0;
    QTest::newRow("custom roll")
        << settingsFor(QLatin1String(LabelSettings::customRollId),
                       {.customRoll = LabelLayout::roll(QLatin1String(LabelSettings::customRollId), std::nullopt, 80, 20)})
        << 80.0 << 20.0;
}

void TestLabelsPdf::pageFormat()
{
    QFETCH(LabelSettings, settings);
    QFETCH(double, width);
    QFETCH(double, height);
    const LabelPageFormat format = labelPageFormat(settings);
    QVERIFY(std::abs(format.width - width * ptPerMm) < 1e-9);
    QVERIFY(std::abs(format.height - height * ptPerMm) < 1e-9);
    const QPageLayout layout = format.pageLayout();
    QCOMPARE(layout.margins(), QMarginsF());
    const QSizeF size = layout.fullRectPoints().size();
    QVERIFY2(std::abs(size.width() - width * ptPerMm) <= 0.5 && std::abs(size.height() - height * ptPerMm) <= 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

void TestLabelsPdf::placement_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("perPage");
    QTest::addColumn<Corners>("corners"); // top-left corners of some labels

    // 3 × 8 labels of 70 × 37 from 0.5 mm down: positions 5, 6 and 7 of the first page.
    QTest::newRow("start position on a sheet")
        << "avery-3474" << 3 << 4 << QList<int>{3}
        << Corners{{0, {70, 37.5}}, {1, {140, 37.5}}, {2, {0, 74.5}}};
    QTest::newRow("start beyond the page is its last position")
        << "avery-3474" << 2 << 30 << QList<int>{1, 1} << Corners{{0, {140, 259.5}}, {1, {0, 0.5}}};
    QTest::newRow("a full sheet and one more")
        << "avery-3474" << 25 << 0 << QList<int>{24, 1}
        << Corners{{0, {0, 0.5}}, {23, {140, 259.5}}, {24, {0, 0.5}}};
    // Second column, third row: 4.75 + 40.6 from the left, 10.7 + 2 × 21.2 from the top.
    QTest::newRow("gaps between columns") << "avery-l7651" << 12 << 0 << QList<int>{12}
                                          << Corners{{11, {45.35, 53.1}}};
    QTest::newRow("start position on a roll is ignored")
        << "brother-dk11209" << 3 << 5 << QList<int>{1, 1, 1} << Corners{{0, {0, 0}}, {2, {0, 0}}};
    QTest::newRow("no labels: one empty page") << "avery-3474" << 0 << 4 << QList<int>{0} << Corners();
    QTest::newRow("no labels on a roll") << "dymo-11354" << 0 << 0 << QList<int>{0} << Corners();
}

void TestLabelsPdf::placement()
{
    QFETCH(QString, layout);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QList<int>, perPage);
    QFETCH(Corners, corners);
    const LabelLayout stock = *LabelLayouts::preset(layout);
    const QList<QList<LabelSlot>> placed = labelPages(stock, count, start);
    QList<int> counts;
    int label = 0;
    for (const QList<LabelSlot> &page : placed) {
        counts.append(int(page.size()));
        for (const LabelSlot &slot : page) {
            QCOMPARE(slot.label, label);
            QCOMPARE(slot.rect.size(), QSizeF(stock.labelWidth(), stock.labelHeight()));
            if (corners.contains(label))
                QVERIFY2(near(slot.rect.topLeft(), corners[label], 1e-9),
                         qPrintable(QStringLiteral("label %1 at %2, %3").arg(label).arg(slot.rect.x()).arg(slot.rect.y())));
            ++label;
        }
    }
    QCOMPARE(counts, perPage);
    // The page count the labels page shows is the document's.
    QCOMPARE(int(placed.size()), std::max(stock.pagesFor(count, leadingEmptyPositions(stock, start)), 1));
}

void TestLabelsPdf::sheetFromAStartPosition()
{
    const PdfFile pdf(writeLabelsPdf(input(titled(3), settingsFor(QStringLiteral("avery-3474")), 4)));
    QCOMPARE(pdf.pageSizes(), QList<QSizeF>{QSizeF(595, 842)});
    // 70 × 37 labels: inset 2.96, titles at the 9 mm cap.
    VERIFY_AT(cornerOf(pdf, 1, QStringLiteral("T1")), titleCorner({70, 37.5}, 2.96, 9));
    VERIFY_AT(cornerOf(pdf, 1, QStringLiteral("T2")), titleCorner({140, 37.5}, 2.96, 9));
    VERIFY_AT(cornerOf(pdf, 1, QStringLiteral("T3")), titleCorner({0, 74.5}, 2.96, 9));
}

void TestLabelsPdf::startPositionBeyondThePage()
{
    const PdfFile pdf(writeLabelsPdf(input(titled(2), settingsFor(QStringLiteral("avery-3474")), 30)));
    QCOMPARE(pdf.pageSizes().size(), 2);
    VERIFY_AT(cornerOf(pdf, 1, QStringLiteral("T1")), titleCorner({140, 259.5}, 2.96, 9));
    VERIFY_AT(cornerOf(pdf, 2, QStringLiteral("T2")), titleCorner({0, 0.5}, 2.96, 9));
}

// 62 × 29 mm: inset 2.32, titles at 9 mm, one label to a page whatever the start position.
void TestLabelsPdf::rollPages()
{
    const PdfFile pdf(writeLabelsPdf(input(titled(5), settingsFor(QStringLiteral("brother-dk11209")), 3)));
    // The page is as large as the label; the writer keeps whole points.
    QCOMPARE(pdf.pageSizes(), QList<QSizeF>(5, QSizeF(176, 82)));
    for (int page = 1; page <= 5; ++page)
        VERIFY_AT(cornerOf(pdf, page, QStringLiteral("T%1").arg(page)), titleCorner({0, 0}, 2.32, 9));
}

// Turned a quarter counter-clockwise: the label's top along the page's left edge, the title
// running upwards from near the page's bottom-left corner.
void TestLabelsPdf::rotatedRoll()
{
    QList<LabelData> labels = titled(2);
    labels[1].title = QStringLiteral("Upwards");
    const PdfFile pdf(writeLabelsPdf(input(labels, settingsFor(QStringLiteral("brother-dk11209"), {.rotate = true}))));
    QCOMPARE(pdf.pageSizes(), QList<QSizeF>(2, QSizeF(82, 176)));
    const QList<PdfFile::Word> words = pdf.wordsOn(2, QStringLiteral("Upwards"));
    QCOMPARE(words.size(), 1);
    const QRectF box = words[0].box;
    QVERIFY2(box.height() > box.width(), "the title runs upwards");
    QVERIFY2(std::abs(mm(box.left()) - (2.32 + 0.018 * 9)) <= 0.2, qPrintable(QString::number(mm(box.left()))));
    QVERIFY2(std::abs(mm(box.bottom()) - (62 - 2.32)) <= 0.2, qPrintable(QString::number(mm(box.bottom()))));
}

void TestLabelsPdf::noLabelsGiveOneBlankPage()
{
    const PdfFile sheet(writeLabelsPdf(input({}, settingsFor(QStringLiteral("avery-5160")), 7)));
    QCOMPARE(sheet.pageSizes(), QList<QSizeF>{QSizeF(612, 792)});
    QVERIFY(sheet.words().isEmpty());
    const PdfFile roll(writeLabelsPdf(input({}, settingsFor(QStringLiteral("dymo-11354"), {.rotate = true}))));
    QCOMPARE(roll.pageSizes(), QList<QSizeF>{QSizeF(91, 162)});
}

void TestLabelsPdf::documentInfoAndFonts()
{
    const LabelSettings settings = settingsFor(QStringLiteral("avery-l7163"), {.showContents = true});
    LabelsPdfInput in = input({fullLabel(1), fullLabel(2)}, settings);
    in.title = QStringLiteral("Étiquettes");
    const QByteArray bytes = writeLabelsPdf(in);
    QVERIFY(crossReferencesHold(bytes));
    const PdfFile pdf(bytes);
    const QHash<QString, QString> info = pdf.info();
    QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Étiquettes"));
    QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("Kelvara"));

    const QList<PdfFile::Font> fonts = pdf.fonts();
    QStringList names;
    for (const PdfFile::Font &font : fonts) {
        QVERIFY2(font.embedded && font.subset, qPrintable(font.name));
        names.append(font.name.section(QLatin1Char('+'), 1));
    }
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Nunito-ExtraBold"), QStringLiteral("Nunito-Regular")}));
    // What the subset tagging does not understand it leaves alone.
    for (const QByteArray &other : {QByteArray(), QByteArray("%PDF-1.4\nstartxref\n12\n%%EOF\n"), bytes.left(4000)})
        QCOMPARE(tagFontSubsets(other), other);

    // The text reads back: title, name, part lines with colours, path.
    const QStringList texts{QStringLiteral("D2"), QStringLiteral("Drawer 2"), QStringLiteral("Brick 2 x 3 · Blue"),
                            QStringLiteral("Garage › Cabinet 2")};
    for (const QString &text : texts)
        QVERIFY2(!pdf.wordsOn(1, text).isEmpty(), qPrintable(text));
}

// A place named in Japanese with an emoji: what the label font lacks is drawn with the
// computer's fonts (fonts-noto-cjk, and fonts-unifont for the emoji, which the colour emoji font
// has only as pictures), embedded as subsets like the label font; nothing prints blank, and the
// emoji is its own glyph, not the missing-glyph box.
void TestLabelsPdf::charactersTheLabelFontLacks()
{
    const QString brick = QStringLiteral("🧱");
    LabelData label{idOf(1), QStringLiteral("収納 A1 ") + brick, QStringLiteral("Box 収納"),
                    QStringLiteral("Attic › 棚 ") + brick, {}};
    const QByteArray bytes = writeLabelsPdf(input({label}, settingsFor(QStringLiteral("avery-l7163"))));
    QVERIFY(crossReferencesHold(bytes));
    const PdfFile pdf(bytes);

    QStringList names;
    for (const PdfFile::Font &font : pdf.fonts()) {
        QVERIFY2(font.embedded && font.subset, qPrintable(font.name));
        names.append(font.name.section(QLatin1Char('+'), 1));
    }
    QVERIFY2(names.filter(QStringLiteral("CJK")).size() >= 2, qPrintable(names.join(QLatin1Char(' '))));
    // A font for the emoji besides the label font and the Chinese and Japanese one.
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1String("Nunito")) || name.contains(QLatin1String("CJK")); });
    QVERIFY2(!names.isEmpty(), "no font for the emoji");
    // The title in bold and the name and path in the regular weight read back as text (but the
    // emoji: Qt's writer maps only the first 65,536 characters back to their glyphs).
    const QList<PdfFile::Word> title = pdf.wordsOn(1, QStringLiteral("収納 A1"));
    QCOMPARE(title.size(), 2);
    QCOMPARE(pdf.wordsOn(1, label.subtitle).size(), 2);
    QCOMPARE(pdf.wordsOn(1, QStringLiteral("Attic › 棚")).size(), 3);

    // And they are seen: ink where the Japanese title stands, and where the emoji follows it,
    // unlike the box that a character no font has (U+10FFFD) leaves in the same place.
    LabelData boxed = label;
    boxed.title = QStringLiteral("収納 A1 ") + QString::fromUcs4(U"\U0010FFFD");
    const PdfFile boxedPdf(writeLabelsPdf(input({boxed}, settingsFor(QStringLiteral("avery-l7163")))));
    const int dpi = 150;
    // Rendered in a folder of the test's own: a parallel run never shares the file.
    const QTemporaryDir renders;
    QVERIFY(renders.isValid());
    const auto render = [dpi, &renders](const PdfFile &file) {
        return QImage(file.renderPage(1, dpi, renders.filePath(QStringLiteral("lacks.png"))));
    };
    const QImage page = render(pdf);
    const QImage boxedPage = render(boxedPdf);
    const auto isInk = [](const QImage &image, int x, int y) { return image.pixelColor(x, y).lightness() < 100; };
    const auto pixels = [dpi](const QRectF &points, auto &&counts) {
        const QRect area = QRectF(points.topLeft() * dpi / 72, points.size() * dpi / 72).toRect();
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += counts(x, y) ? 1 : 0;
        return found;
    };
    QVERIFY(pixels(title[0].box, [&](int x, int y) { return isInk(page, x, y); }) > 50);
    const QRectF a1 = title[1].box;
    const QRectF emoji(a1.right(), a1.top(), 1.5 * a1.height(), a1.height());
    QVERIFY(pixels(emoji, [&](int x, int y) { return isInk(page, x, y); }) > 20);
    const int differing = pixels(emoji, [&](int x, int y) { return isInk(page, x, y) != isInk(boxedPage, x, y); });
    QVERIFY2(differing > 20, qPrintable(QString::number(differing)));
}

void TestLabelsPdf::mixedScriptsDoNotOverlap_data()
{
    QTest::addColumn<LabelSettings>("settings");
    for (const char *id : {"brother-dk11209", "dymo-11354", "thermal-40x30", "avery-3474"})
        QTest::addRow("%s", id) << settingsFor(QLatin1String(id), {.showContents = true});
    for (const char *id : {"brother-dk11208", "thermal-60x40"})
        QTest::addRow("%s rotated", id) << settingsFor(QLatin1String(id), {.showContents = true, .rotate = true});
}

// Japanese drawn with the computer's font beside the label font's Latin, in the title, the part
// lines (one of them on two lines) and the name: the Japanese font reaches higher above its
// baseline than the label font, and still no word, as the document gives its glyphs' boxes, runs
// into another.
void TestLabelsPdf::mixedScriptsDoNotOverlap()
{
    QFETCH(LabelSettings, settings);
    LabelData label{idOf(1), QStringLiteral("Baseplates 48 x 48 · 積み木ブロック"), QString(), QString(), {}};
    label.contents = {
        {QStringLiteral("4186"), QStringLiteral("Baseplate 48 x 48"), QStringLiteral("積み木ブロック"), 0x237841, {}},
        {QStringLiteral("3001"), QStringLiteral("積み木 Brick 2 x 4"), QStringLiteral("Red"), 0xC91A09, {}},
        {QStringLiteral("3020"), QStringLiteral("Plate 2 x 4 基礎板 with a name long enough for two lines"),
         QStringLiteral("ダークグレー"), 0x6C6E68, {}},
    };
    LabelData named = label;
    named.id = idOf(2);
    named.title = QStringLiteral("B2");
    named.subtitle = QStringLiteral("積み木ブロック Box");
    named.path = QStringLiteral("Attic › 棚 2");
    const PdfFile pdf(writeLabelsPdf(input({label, named}, settings)));
    const QList<PdfFile::Word> words = pdf.words();
    QVERIFY(words.size() > 20);
    int japanese = 0;
    for (qsizetype a = 0; a < words.size(); ++a) {
        japanese += words[a].text.contains(QStringLiteral("ブロック")) ? 1 : 0;
        for (qsizetype b = a + 1; b < words.size(); ++b) {
            const QRectF overlap = words[a].box.intersected(words[b].box);
            QVERIFY2(words[a].page != words[b].page || overlap.isEmpty(),
                     qPrintable(QStringLiteral("\"%1\" and \"%2\" overlap by %3 x %4 pt")
                                    .arg(words[a].text, words[b].text)
                                    .arg(overlap.width())
                                    .arg(overlap.height())));
        }
    }
    QCOMPARE(japanese, 4);
}

void TestLabelsPdf::longNameStaysLegible_data()
{
    QTest::addColumn<LabelSettings>("settings");
    QTest::addColumn<bool>("readCodes");
    // The codes are read on the smallest, the default and the largest sheet and the lowest rolls
    // (a reader takes two programs and a rendering per label); the drawing's test keeps every
    // text clear of the code on all of them.
    const QStringList read{"avery-l7651", "avery-3474", "avery-5163", "brother-dk11204", "dymo-11355", "thermal-40x30"};
    for (const LabelLayout &layout : allLayouts())
        QTest::addRow("%s", layout.id().toUtf8().constData()) << settingsOf(layout) << read.contains(layout.id());
}

// A place named in 108 characters, as the title of its label and as the name under a code, on
// every stock: never set below 6 pt (a name under a code never below the path beside it either,
// which is set as small on the smallest labels); past that it takes more lines and is cut with
// an ellipsis, inside its label; the codes still read.
void TestLabelsPdf::longNameStaysLegible()
{
    QFETCH(LabelSettings, settings);
    QFETCH(bool, readCodes);
    const QString name = QStringLiteral("Drawers of Technic axles, pins and connectors on the second shelf to the left "
                                        "of the workbench in the cellar");
    QCOMPARE(name.size(), 108);
    const QString path = QStringLiteral("Garage › Cabinet 2");
    const QList<LabelData> labels{{idOf(1), name, QString(), path, {}}, {idOf(2), QStringLiteral("D1"), name, path, {}}};
    const PdfFile pdf(writeLabelsPdf(input(labels, settings)));
    const QList<PdfFile::Word> words = pdf.words();
    const QStringList pathWords = path.split(QLatin1Char(' '));
    // The font size of a word: Nunito reaches 1.011 em above its baseline and 0.353 below.
    const auto sizeOf = [](const PdfFile::Word &word) { return word.box.height() / 1.364; };
    const QList<QList<LabelSlot>> pages = labelPages(settings.layout(), 2, 0);
    for (int page = 1; page <= pages.size(); ++page) {
        QList<QRectF> areas;
        QStringList codes;
        for (const LabelSlot &slot : pages[page - 1]) {
            const QRectF area(slot.rect.topLeft() * ptPerMm, slot.rect.size() * ptPerMm);
            areas.append(area);
            codes.append(LabelUri::forLocation(labels[slot.label].id));
            QList<PdfFile::Word> nameWords;
            double pathSize = 0;
            for (const PdfFile::Word &word : words) {
                if (word.page != page || !area.intersects(word.box))
                    continue;
                QVERIFY2(area.adjusted(-0.01, -0.01, 0.01, 0.01).contains(word.box),
                         qPrintable(QStringLiteral("\"%1\" reaches out of its label").arg(word.text)));
                if (pathWords.contains(word.text))
                    pathSize = sizeOf(word);
                else if (word.text != QLatin1String("D1"))
                    nameWords.append(word);
            }
            // Only the code on the 10 mm label.
            QCOMPARE(nameWords.isEmpty(), slot.rect.width() < 11);
            QStringList shown;
            for (const PdfFile::Word &word : std::as_const(nameWords)) {
                const double least = slot.label == 0 || pathSize == 0 ? 6 : std::min(6.0, pathSize);
                QVERIFY2(sizeOf(word) >= least - 0.01,
                         qPrintable(QStringLiteral("\"%1\" at %2 pt").arg(word.text).arg(sizeOf(word))));
                shown.append(word.text);
            }
            // The name, or its start and an ellipsis.
            QString text = shown.join(QLatin1Char(' '));
            if (text.endsWith(QStringLiteral("…")))
                QVERIFY2(name.startsWith(text.chopped(1).trimmed()), qPrintable(text));
            else if (!text.isEmpty())
                QCOMPARE(text, name);
        }
        for (qsizetype i = 0; i < areas.size() && readCodes; ++i)
            QCOMPARE(pdf.qrCodes(page, 300, areas[i]), QStringList{codes[i]});
    }
}

void TestLabelsPdf::mixedScriptNameKeepsItsLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");

    // Each fills the title's band beside the code, 6.381 mm, with lines of 6 pt: one of the label
    // font is 1.4 em high (2.963 mm), one with Japanese 1.513 em (3.202 mm), as high as that
    // font's 1.16 em above the baseline and the label font's 0.353 em below reach.
    QTest::newRow("Latin") << QStringLiteral("Drawers of Technic axles, pins and connectors on the second shelf to "
                                             "the left of the workbench in the cellar")
                           << QStringList{"Drawers of Technic axles, pins and", "connectors on the second shelf to th…"};
    QTest::newRow("a Latin line, then one with Japanese")
        << QStringLiteral("Technic gears and beams of the top box, 押入れ上段 ビーム")
        << QStringList{"Technic gears and beams of the top", "box, 押入れ上段 ビーム"};
    QTest::newRow("a line with Japanese, then a Latin one")
        << QStringLiteral("押入れ上段 ビーム, Technic gears and beams of the top box")
        << QStringList{"押入れ上段 ビーム, Technic gears and", "beams of the top box"};
    // Two such lines need 6.405 mm: one, cut.
    QTest::newRow("Japanese on both lines") << QStringLiteral("Technic ギア gears 押入れ上段 box ビーム beams")
                                            << QStringList{"Technic ギア gears 押入れ上段 box ビ…"};
}

// A place's name as the title of a label on the lowest roll: its band holds as many lines as fit
// at the height each line's own fonts need, so that a line of the label font alone is not given
// the room of the taller Japanese font of another. No word runs into another, and none is set
// below 6 pt.
void TestLabelsPdf::mixedScriptNameKeepsItsLines()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    const LabelData label{idOf(1), name, QString(), QString(), {}};
    const PdfFile pdf(writeLabelsPdf(input({label}, settingsFor(QStringLiteral("brother-dk11204")))));
    const QList<PdfFile::Word> words = pdf.words();
    // Words of one line share its baseline, so their boxes share a band of heights.
    QList<QRectF> lineBoxes;
    QStringList shown;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QRectF box = words[i].box;
        // Nunito's box is 1.364 em high, the Japanese font's 1.448 em.
        QVERIFY2(box.height() >= 6 * 1.364 - 0.01,
                 qPrintable(QStringLiteral("\"%1\" is %2 pt high").arg(words[i].text).arg(box.height())));
        // A word is split where the font changes; its pieces touch, to the rounding of the positions.
        for (qsizetype k = 0; k < i; ++k)
            QVERIFY2(!box.adjusted(0.01, 0.01, -0.01, -0.01).intersects(words[k].box),
                     qPrintable(QStringLiteral("\"%1\" runs into \"%2\"").arg(words[i].text, words[k].text)));
        if (!lineBoxes.isEmpty() && lineBoxes.last().top() < box.bottom() && box.top() < lineBoxes.last().bottom()) {
            shown.last() += (box.left() - lineBoxes.last().right() < 0.5 ? QString() : QStringLiteral(" ")) + words[i].text;
            lineBoxes.last() = lineBoxes.last().united(box);
        } else {
            lineBoxes.append(box);
            shown.append(words[i].text);
        }
    }
    for (qsizetype i = 1; i < lineBoxes.size(); ++i)
        QVERIFY2(lineBoxes[i - 1].bottom() <= lineBoxes[i].top() + 0.01,
                 qPrintable(QStringLiteral("line %1 runs into the next").arg(i)));
    // The reader names a shared glyph by its compatibility character (入 as the radical ⼊).
    const auto normalized = [](const QStringList &texts) {
        QStringList result;
        for (const QString &text : texts)
            result.append(text.normalized(QString::NormalizationForm_KC));
        return result;
    };
    QCOMPARE(normalized(shown), normalized(lines));
}

// The first nine parts' pictures, in order; one that failed leaves no gap.
void TestLabelsPdf::photosOfALabel()
{
    LabelData label = fullLabel(1, 12);
    QHash<QString, QByteArray> pictures;
    for (int p = 0; p < 12; ++p)
        pictures.insert(label.contents[p].imageUrl, test::imageFile(QColor(p * 20, 0, 0), p % 2 ? "PNG" : "JPEG"));
    pictures.remove(label.contents[2].imageUrl);
    pictures.insert(label.contents[5].imageUrl, QByteArray("not an image"));

    LabelPhotos photos(pictures, true);
    const QList<QImage> first = photos.photosFor(label);
    QList<int> reds;
    for (const QImage &image : first)
        reds.append(qRound(qRed(image.pixel(5, 5)) / 20.0));
    QCOMPARE(reds, (QList<int>{0, 1, 3, 4, 6, 7, 8}));
    // Decoded once per document: the same image again, however many labels show it.
    QCOMPARE(photos.photosFor(label).first().cacheKey(), first.first().cacheKey());

    QVERIFY(LabelPhotos(pictures, false).photosFor(label).isEmpty());
}

void TestLabelsPdf::photosInTheDocument()
{
    QList<LabelData> labels{fullLabel(1, 12), fullLabel(2, 12), fullLabel(3, 2)};
    QHash<QString, QByteArray> pictures;
    for (int p = 0; p < 12; ++p)
        pictures.insert(labels[0].contents[p].imageUrl, test::imageFile(QColor(p * 20, 100, 0), p % 2 ? "PNG" : "JPEG"));
    pictures.remove(labels[0].contents[2].imageUrl);
    LabelsPdfInput in = input(labels, settingsFor(QStringLiteral("avery-l7165"), {.showImage = true}));
    in.pictures = pictures;
    const PdfFile pdf(writeLabelsPdf(in));
    QList<int> perPage;
    QSet<int> objects;
    for (const PdfFile::Image &image : pdf.images()) {
        if (image.type != QLatin1String("image"))
            continue;
        perPage.append(image.page);
        objects.insert(image.object);
    }
    // Parts 0, 1 and 3 to 8 of the first two labels, parts 0 and 1 of the third...
    QCOMPARE(perPage, QList<int>(8 + 8 + 2, 1));
    // ...each picture stored once.
    QCOMPARE(objects.size(), 8);

    in.settings = in.settings.copyWith({.showImage = false});
    QVERIFY(PdfFile(writeLabelsPdf(in)).images().isEmpty());
}

void TestLabelsPdf::everyCodeReadsBack_data()
{
    QTest::addColumn<LabelSettings>("settings");
    for (const LabelLayout &layout : allLayouts()) {
        const QByteArray name = layout.id().toUtf8();
        const LabelSettingsChange full{.showContents = true, .showImage = true};
        QTest::newRow(name.constData()) << settingsOf(layout, full);
        LabelSettingsChange outlined = full;
        outlined.outline = true;
        QTest::addRow("%s outlined", name.constData()) << settingsOf(layout, outlined);
        if (layout.isRoll()) {
            outlined.rotate = true;
            QTest::addRow("%s rotated", name.constData()) << settingsOf(layout, outlined);
        }
    }
}

// A page of every stock, each position filled with a label full of text and dark photos, with
// and without the cutting outline, rasterised once at 300 dpi: every label's QR code, read where
// it lies on the page, decodes to its place's address. With KELVARA_LABEL_RENDERS naming a
// folder, the pages and their documents are kept there.
void TestLabelsPdf::everyCodeReadsBack()
{
    QFETCH(LabelSettings, settings);
    const LabelLayout layout = settings.layout();
    QList<LabelData> labels;
    QHash<QString, QByteArray> pictures;
    // Ids as random as real ones, the same at every run.
    QRandomGenerator random(7);
    for (int i = 1; i <= layout.perPage(); ++i) {
        LabelData label = fullLabel(i, 3 + i % 7);
        QByteArray bytes;
        for (int b = 0; b < 4; ++b)
            bytes.append(QByteArray::number(random.generate(), 16).rightJustified(8, '0'));
        label.id = QUuid::fromRfc4122(QByteArray::fromHex(bytes)).toString(QUuid::WithoutBraces);
        label.subtitle = QStringLiteral("Drawer %1 of the tall cabinet").arg(i);
        label.path = QStringLiteral("Garage › Tall cabinet › Shelf %1").arg(i);
        for (const LabelPart &part : std::as_const(label.contents))
            pictures.insert(part.imageUrl, test::imageFile(QColor(20, 20, 20), "PNG"));
        labels.append(label);
    }
    LabelsPdfInput in = input(labels, settings);
    in.pictures = pictures;
    const PdfFile pdf(writeLabelsPdf(in));
    QCOMPARE(pdf.pageSizes().size(), 1);

    const QString renders = qEnvironmentVariable("KELVARA_LABEL_RENDERS");
    if (!renders.isEmpty()) {
        QDir().mkpath(renders);
        const QString name = QDir(renders).filePath(QString::fromUtf8(QTest::currentDataTag()));
        pdf.renderPage(1, 300, name + QStringLiteral(".png"));
        QFile::remove(name + QStringLiteral(".pdf"));
        QFile::copy(pdf.path(), name + QStringLiteral(".pdf"));
    }
    // Each label as it lies on the page: a roll's page is its label, turned or not.
    const LabelPageFormat format = labelPageFormat(settings);
    QList<QRectF> areas;
    const QList<QList<LabelSlot>> pages = labelPages(layout, int(labels.size()), 0);
    for (const LabelSlot &slot : pages.first())
        areas.append(layout.isRoll() ? QRectF(0, 0, format.width, format.height)
                                     : QRectF(slot.rect.topLeft() * ptPerMm, slot.rect.size() * ptPerMm));
    QStringList codes = pdf.qrCodesIn(1, 300, areas);
    codes.sort();
    QStringList expected;
    for (const LabelData &label : std::as_const(labels))
        expected.append(LabelUri::forLocation(label.id));
    expected.sort();
    QCOMPARE(codes, expected);
}

void TestLabelsPdf::buildsOnAWorker()
{
    const QByteArray pdf = test::await(buildLabelsPdf(input(titled(30), settingsFor(QStringLiteral("avery-l7651")))));
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(PdfFile(pdf).pageSizes().size(), 1);
}

void TestLabelsPdf::unreadableFontFailsTheBuild()
{
    LabelsPdfInput in = input(titled(1), LabelSettings());
    in.fonts.bold = QByteArray("no font");
    QVERIFY_THROWS_EXCEPTION(LabelsPdfError, writeLabelsPdf(in));
    const std::optional<QString> failure = test::failureOf(buildLabelsPdf(in));
    QVERIFY(failure);
    QVERIFY2(failure->contains(QStringLiteral("font")), qPrintable(*failure));
}

QTEST_MAIN(TestLabelsPdf)
#include "tst_labels_pdf.moc"
