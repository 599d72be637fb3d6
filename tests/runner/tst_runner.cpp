/*
 * Checks the runner's helpers with chosen inputs. The helpers convert UTF-16 to UTF-8, keep only
 * UTF-8 arguments, and work out where the first window goes and how large it is from the free
 * screen area and the frame margins. Two built files are read from the source tree by hand through
 * sourcePath. The manifest is parsed with QXmlStreamReader for its execution level, DPI awareness
 * and supported OS. The icon's directory is decoded byte by byte and each picture is loaded as
 * PNG.
 */
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtTest>

#include "entry_arguments.h"
#include "main_window.h"
#include "support/test_support.h"

using namespace kelvara::runner;
using namespace kelvara::test;

namespace {

// Passes the buffer and its length in UTF-16 code units.
std::string utf8(const std::u16string &text)
{
    return utf8FromUtf16(text.data(), text.size());
}

} // namespace

class TestRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void utf8FromUtf16Converts_data();
    void utf8FromUtf16Converts();
    void utf8FromUtf16OfNoText();
    void argvKeepsOnlyUtf8();
    void startingPlacement_data();
    void startingPlacement();
    void manifestAsksForTheProgramsSettings();
    void iconHoldsNineSizes();
};

// An empty expected result means the conversion gives up on the whole text: any malformed
// surrogate yields no bytes at all, not a partial string.
void TestRunner::utf8FromUtf16Converts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Builds a QString straight from raw code units, so lone or misordered surrogates can be made.
    // QChar has the layout of a char16_t, which the cast relies on.
    const auto units = [](std::initializer_list<char16_t> list) {
        return QString(reinterpret_cast<const QChar *>(std::data(list)), qsizetype(list.size()));
    };
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("umlaut and blank") << QStringLiteral(u"ü b") << QByteArray("\xc3\xbc b");
    QTest::newRow("three-byte character") << QStringLiteral(u"€") << QByteArray("\xe2\x82\xac");
    QTest::newRow("emoji, a surrogate pair") << QStringLiteral(u"a🧱b") << QByteArray("a\xf0\x9f\xa7\xb1" "b");
    QTest::newRow("lone high surrogate") << units({u'a', 0xD83E, u'b'}) << QByteArray();
    QTest::newRow("high surrogate at the end") << units({u'a', 0xD83E}) << QByteArray();
    QTest::newRow("lone low surrogate") << units({u'a', 0xDDF1}) << QByteArray();
    QTest::newRow("pair in the wrong order") << units({0xDDF1, 0xD83E}) << QByteArray();
    // Input is cut at 32,767 units: 40,000 'x' give 32,767 bytes.
    QTest::newRow("40,000 units, cut at 32,767") << QString(40000, u'x') << QByteArray(32767, 'x');
    // 32,766 'x' plus a two-unit pair is 32,768 units. The cut at 32,767 keeps only the high
    // surrogate, so the whole result is empty.
    QTest::newRow("pair split by the limit") << QString(32766, u'x') + QStringLiteral(u"🧱") << QByteArray();
}

void TestRunner::utf8FromUtf16Converts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    const std::string out = utf8(text.toStdU16String());
    QCOMPARE(QByteArray::fromStdString(out), expected);
}

void TestRunner::utf8FromUtf16OfNoText()
{
    // A null buffer gives the empty string even with a nonzero length.
    QCOMPARE(utf8FromUtf16(nullptr, 5), std::string());
}

void TestRunner::argvKeepsOnlyUtf8()
{
    // What the application object left: the program, then the arguments.
    const char *argv[] = {"/opt/kelvara/kelvara", "a", "\xc3\xbc b", "\xff", "\xed\xa0\x80", "\xc0\xaf", "", nullptr};
    // The count leaves out the trailing null. values() and argv() hold no program entry: argv()[0]
    // is "a", argc() is 6, and argv() ends with a null. An invalid argument becomes an empty
    // string in its place rather than being dropped.
    EntryArguments arguments = EntryArguments::fromArgv(7, argv);
    // Not UTF-8: a stray byte, an encoded surrogate and an overlong "/".
    const std::vector<std::string> expected{"a", "\xc3\xbc b", "", "", "", ""};
    QCOMPARE(arguments.values(), expected);
    QCOMPARE(arguments.argc(), 6);
    QCOMPARE(QByteArray(arguments.argv()[1]), QByteArray("\xc3\xbc b"));
    QCOMPARE(arguments.argv()[6], nullptr);

    // The wide form drops the first entry the same way, and the lone surrogate 0xD800 becomes an
    // empty string.
    const QStringList wide{QStringLiteral("kelvara.exe"), QStringLiteral(u"ü b"), QString(QChar(0xD800))};
    EntryArguments fromWide = EntryArguments::fromUtf16(wide);
    QCOMPARE(fromWide.values(), (std::vector<std::string>{"\xc3\xbc b", ""}));
    QCOMPARE(fromWide.argv()[2], nullptr);
}

// In every row the frame sits 10, 10 from the free area's corner. The content takes at most 1280 ×
// 800, limited by the free area minus those 10 pixels and the frame margins, and is never less
// than 600 high.
void TestRunner::startingPlacement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("content");

    // QMargins takes left, top, right, bottom: 16 pixels of width and 39 of height go to the
    // frame.
    const QMargins windowsFrame(8, 31, 8, 8);
    QTest::newRow("full HD, room for all") << QRect(0, 0, 1920, 1040) << windowsFrame << QPoint(10, 10) << QSize(1280, 800);
    // Empty margins stand for a frame the window system has not reported yet, and the whole room
    // minus 10 goes to the content.
    QTest::newRow("frame not known yet") << QRect(0, 0, 1920, 1080) << QMargins() << QPoint(10, 10) << QSize(1280, 800);
    // 1366 × 768 with a 40 pixel task bar: 728 - 10 - 39 left for the content.
    QTest::newRow("laptop 1366 × 768") << QRect(0, 0, 1366, 728) << windowsFrame << QPoint(10, 10) << QSize(1280, 679);
    // 1920 × 1080 at 150 % is 1280 × 720 logical, 688 above the task bar.
    QTest::newRow("full HD at 150 %") << QRect(0, 0, 1280, 688) << windowsFrame << QPoint(10, 10) << QSize(1254, 639);
    // The offset is counted from the free area, so a panel 27 high puts the frame at y 37.
    QTest::newRow("panel at the top") << QRect(0, 27, 1920, 1053) << windowsFrame << QPoint(10, 37) << QSize(1280, 800);
    QTest::newRow("screen right of another") << QRect(1920, 0, 1280, 1024) << QMargins() << QPoint(1930, 10) << QSize(1270, 800);
    // 560 - 10 - 39 would leave 511, but the height stays at 600. 800 - 10 - 16 = 774 is used as
    // it is.
    QTest::newRow("smaller than the minimum") << QRect(0, 0, 800, 560) << windowsFrame << QPoint(10, 10) << QSize(774, 600);
    // 1290 - 10 and 810 - 10 are exactly 1280 × 800.
    QTest::newRow("exactly the room") << QRect(0, 0, 1290, 810) << QMargins() << QPoint(10, 10) << QSize(1280, 800);
}

void TestRunner::startingPlacement()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, position);
    QFETCH(QSize, content);
    const WindowPlacement placement = kelvara::runner::startingPlacement(available, frame);
    QCOMPARE(placement.framePosition, position);
    QCOMPARE(placement.contentSize, content);
}

// Only element names and attributes are gathered. dpiAwareness is also checked for its namespace
// and its text.
void TestRunner::manifestAsksForTheProgramsSettings()
{
    QFile file(sourcePath(QStringLiteral("runner/windows/kelvara.manifest")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QXmlStreamAttributes> elements;
    QString dpiAwareness;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A repeated element name keeps only the attributes of its last occurrence.
        elements.insert(xml.name().toString(), xml.attributes());
        if (xml.name() == u"dpiAwareness") {
            QCOMPARE(xml.namespaceUri(), u"http://schemas.microsoft.com/SMI/2016/WindowsSettings");
            // readElementText moves the reader to the element's end, so the loop goes on after it.
            dpiAwareness = xml.readElementText();
        }
    }
    // A parse error just ends the loop, so it must be checked here.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(elements.contains(QStringLiteral("requestedExecutionLevel")));
    const QXmlStreamAttributes level = elements.value(QStringLiteral("requestedExecutionLevel"));
    QCOMPARE(level.value(QStringLiteral("level")), u"asInvoker");
    QCOMPARE(level.value(QStringLiteral("uiAccess")), u"false");
    QCOMPARE(dpiAwareness, QStringLiteral("PerMonitorV2"));
    QCOMPARE(elements.value(QStringLiteral("supportedOS")).value(QStringLiteral("Id")), u"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");
}

// The icon directory has a 6-byte header (reserved 0, type 1, count) followed by one 16-byte entry
// per picture. Each entry holds its width in byte 0 and its height in byte 1, the data size at
// byte 8 and the data offset at byte 12, all little-endian.
void TestRunner::iconHoldsNineSizes()
{
    // What "make logo" wrote: an icon directory whose entries name PNG pictures of their size.
    const QByteArray file = readFile(sourcePath(QStringLiteral("assets/icon/kelvara.ico")));
    QVERIFY(file.size() > 6);
    const auto word = [&file](qsizetype at) { return qFromLittleEndian<quint16>(file.constData() + at); };
    const auto dword = [&file](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    QCOMPARE(word(0), 0);
    QCOMPARE(word(2), 1);
    QCOMPARE(word(4), 9);
    QList<int> sizes;
    for (int i = 0; i < 9; ++i) {
        const qsizetype entry = 6 + 16 * i;
        // A width byte of 0 stands for 256, since one byte cannot hold 256.
        const int size = quint8(file.at(entry)) == 0 ? 256 : quint8(file.at(entry));
        // The height byte must equal the width byte, so every picture is square.
        QCOMPARE(quint8(file.at(entry + 1)), quint8(file.at(entry)));
        // The offset at entry + 12 and the length at entry + 8 cut out one picture. Data that does
        // not decode as PNG gives a null image, which fails the size check.
        const QImage picture = QImage::fromData(file.mid(dword(entry + 12), dword(entry + 8)), "PNG");
        QCOMPARE(picture.size(), QSize(size, size));
        QVERIFY(picture.hasAlphaChannel());
        sizes.append(size);
    }
    // The entries must be in rising order of size.
    QCOMPARE(sizes, (QList<int>{16, 20, 24, 32, 40, 48, 64, 96, 256}));
}

QTEST_MAIN(TestRunner)
#include "tst_runner.moc"
