/*
 * Tests for the part-size table, which reads gzip-compressed CSV of part numbers and x, y, z
 * extents and answers volume queries in cubic millimetres. Tests build tables from gzipped text,
 * look up part numbers directly or through print-suffix fall-back, and check that damaged input
 * throws DumpError. The loader tests write a file into a temporary directory and await the
 * loader's asynchronous result. They check that the first read is cached, and that an unreadable
 * file gives an empty result plus a warning.
 */
#include <optional>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/part_sizes.h"
#include "catalog_test_dump.h"
#include "support/test_support.h"

using kelvara::catalog::DumpError;
using kelvara::catalog::PartSizes;
using kelvara::catalog::PartSizesLoader;
using kelvara::test::gzip;

using Volume = std::optional<double>;
// Registers the optional volume so QTest can use it as a data column type; an empty Volume means
// the lookup must find nothing.
Q_DECLARE_METATYPE(Volume)

namespace {

// Parse accepts only gzip-compressed bytes (plain text is rejected below), so test text is
// compressed first.
PartSizes tableOf(const QByteArray &text)
{
    return PartSizes::parse(gzip(text));
}

// Volume of extents given in LDraw units.
double mm3(double x, double y, double z)
{
    // An LDraw unit is 0.4 mm, so each cubic unit is 0.4^3 = 0.064 mm^3; for example 20*24*20 =
    // 9600, giving 614.4.
    return x * y * z * 0.064;
}

// The first line is always skipped as a header, whatever it holds.
const QByteArray header = "part,x,y,z\n";

} // namespace

class TestPartSizes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseLines_data();
    void parseLines();
    void fallBack_data();
    void fallBack();
    void rejectsDamagedBytes_data();
    void rejectsDamagedBytes();
    void shippedTable();
    void loadsOncePerRun();
    void loaderGoesOnWithoutTable_data();
    void loaderGoesOnWithoutTable();
};

void TestPartSizes::parseLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<Volume>("volume");

    QTest::newRow("plain line") << header + "3001,20,24,20\n" << "3001" << Volume(614.4);
    // With no separate header, the 3001 line itself is consumed as the header.
    QTest::newRow("header looking like data is skipped") << QByteArray("3001,20,24,20\n") << "3001" << Volume();
    // The header is dropped even when no line end follows it, so "part" never becomes a key.
    QTest::newRow("header only, no line end") << QByteArray("part,x,y,z") << "part" << Volume();
    QTest::newRow("three fields") << header + "3001,20,24\n" << "3001" << Volume();
    QTest::newRow("not a number") << header + "3001,20,x,20\n" << "3001" << Volume();
    // Negative or fractional extents invalidate the whole line rather than being clamped or
    // rounded.
    QTest::newRow("negative") << header + "3001,20,-24,20\n" << "3001" << Volume();
    QTest::newRow("fraction") << header + "3001,20,24.5,20\n" << "3001" << Volume();
    QTest::newRow("empty field") << header + "3001,20,,20\n" << "3001" << Volume();
    QTest::newRow("extra fields read") << header + "3001,20,24,20,extra\n" << "3001" << Volume(614.4);
    QTest::newRow("blanks around numbers") << header + "3001, 20 ,24\t,20\n" << "3001" << Volume(614.4);
    // Lookups lowercase the query, so a key stored with capitals can never be matched.
    QTest::newRow("capitals never found") << header + "3001PR0001,20,24,20\n" << "3001PR0001" << Volume();
    // The fall-back strips "pr0001" to reach "3626b", which does not equal the stored "3626B".
    QTest::newRow("capital base not a fall-back") << header + "3626B,26,28,26\n" << "3626bpr0001" << Volume();
    QTest::newRow("extents of 0") << header + "3001,0,24,20\n" << "3001" << Volume(0.0);
    QTest::newRow("later line replaces") << header + "3001,1,1,1\n3001,20,24,20\n" << "3001" << Volume(614.4);
    // The rejected second line leaves the first entry in place: 1*1*1*0.064 = 0.064.
    QTest::newRow("bad line keeps earlier") << header + "3001,1,1,1\n3001,2,x,2\n" << "3001" << Volume(0.064);
    // The product 4000^3 = 6.4e10 exceeds the 32-bit int range, so the expected result is 4.096e9.
    QTest::newRow("large extents") << header + "big,4000,4000,4000\n" << "big" << Volume(mm3(4000, 4000, 4000));
    QTest::newRow("no line end at the end") << header + "3003,40,28,40" << "3003" << Volume(mm3(40, 28, 40));
    QTest::newRow("CR LF") << QByteArray("part\r\n3003,40,28,40\r\n3001,80,28,40\r\n") << "3001"
                           << Volume(mm3(80, 28, 40));
    QTest::newRow("CR alone") << QByteArray("part\r3003,40,28,40\r3001,80,28,40\r") << "3001"
                              << Volume(mm3(80, 28, 40));
    // A lone CR ends the header even when the data line has no line end.
    QTest::newRow("CR alone ends the header") << QByteArray("part\r3001,80,28,40") << "3001"
                                              << Volume(mm3(80, 28, 40));
    QTest::newRow("blank lines skipped") << QByteArray("part\n\n\r\n3001,80,28,40\n\n") << "3001"
                                         << Volume(mm3(80, 28, 40));
    QTest::newRow("UTF-8 part number") << header + "b\xc3\xa4r,1,2,3\n" << QStringLiteral("b\u00e4r")
                                       << Volume(mm3(1, 2, 3));
}

void TestPartSizes::parseLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, part);
    QFETCH(Volume, volume);

    // Presence is compared first, so a missing result fails cleanly instead of being dereferenced.
    const Volume found = tableOf(text).volumeOf(part);
    QCOMPARE(found.has_value(), volume.has_value());
    // QCOMPARE returns on failure, so found holds a value whenever volume does.
    if (volume)
        QCOMPARE(*found, *volume);
}

void TestPartSizes::fallBack_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<Volume>("volume");

    QTest::newRow("exact") << "3001" << Volume(mm3(80, 28, 40));
    QTest::newRow("exact, asked in capitals") << "3626B" << Volume(mm3(26, 28, 26));
    // An exact entry wins over the base part, so this yields 0.064 rather than 3001's volume.
    QTest::newRow("own entry before base") << "3001PR0001" << Volume(mm3(1, 1, 1));
    QTest::newRow("pr") << "3001pr0002" << Volume(mm3(80, 28, 40));
    QTest::newRow("letter and pr, capitals") << "3626BPR0001" << Volume(mm3(26, 28, 26));
    QTest::newRow("pat") << "3068bpat0001" << Volume(mm3(40, 8, 40));
    QTest::newRow("pb") << "973pb123" << Volume(mm3(38, 44, 20));
    QTest::newRow("px") << "973px1" << Volume(mm3(38, 44, 20));
    QTest::newRow("ps") << "3068bps5" << Volume(mm3(40, 8, 40));
    QTest::newRow("p and digit") << "3001p01" << Volume(mm3(80, 28, 40));
    // Only pr, pat, pb, px, ps and p followed by a digit are stripped; pa, c00 and a bare suffix
    // are not.
    QTest::newRow("pa is no suffix") << "3001pa01" << Volume();
    QTest::newRow("other suffix") << "970c00" << Volume();
    QTest::newRow("suffix without digit") << "3001pr" << Volume();
    QTest::newRow("base not in table") << "3002pr0001" << Volume();
    QTest::newRow("letter base not in table") << "3068apr0001" << Volume();
    // The base must be a prefix of the number; "x3001" does not reach 3001.
    QTest::newRow("base must start the number") << "x3001pr0001" << Volume();
    QTest::newRow("unknown") << "99999" << Volume();
    QTest::newRow("empty") << "" << Volume();
}

void TestPartSizes::fallBack()
{
    QFETCH(QString, part);
    QFETCH(Volume, volume);

    const PartSizes sizes = tableOf(header
                                    + "3001,80,28,40\n3001pr0001,1,1,1\n3626b,26,28,26\n"
                                      "3068b,40,8,40\n973,38,44,20\n");
    // The lookup callable and volumeOf must agree on every row, so both are checked.
    const auto lookup = sizes.volumeLookup();
    for (const Volume &found : {sizes.volumeOf(part), lookup(part)}) {
        QCOMPARE(found.has_value(), volume.has_value());
        if (volume)
            QCOMPARE(*found, *volume);
    }
}

void TestPartSizes::rejectsDamagedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = gzip(header + "3001,80,28,40\n");
    QTest::newRow("plain text") << header + "3001,80,28,40\n";
    QTest::newRow("empty") << QByteArray();
    // Dropping the last 6 bytes cuts into gzip's 8-byte CRC and length trailer.
    QTest::newRow("cut short") << good.left(good.size() - 6);
    // Invalid UTF-8 in the decompressed text must throw instead of being replaced.
    QTest::newRow("malformed UTF-8") << gzip(header + "30\xff" "01,80,28,40\n");
    QTest::newRow("overlong UTF-8") << gzip(header + "\xc0\xaf,1,1,1\n");
    QTest::newRow("lone surrogate") << gzip(header + "\xed\xa0\x80,1,1,1\n");
}

void TestPartSizes::rejectsDamagedBytes()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(DumpError, PartSizes::parse(bytes));
}

void TestPartSizes::shippedTable()
{
    QFile file(kelvara::test::sourcePath(QStringLiteral("assets/part_sizes.csv.gz")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const PartSizes sizes = PartSizes::parse(file.readAll());

    // Only a lower bound is checked, so the asset can grow without breaking the test.
    QVERIFY2(sizes.size() >= 15000, qPrintable(QString::number(sizes.size())));
    QCOMPARE(sizes.volumeOf(QStringLiteral("3001")), Volume(mm3(80, 28, 40)));
    // Pins the exact double: 80*28*40 = 89600, times 0.064 gives 5734.4.
    QCOMPARE(*sizes.volumeOf(QStringLiteral("3001")), 5734.4);
    QCOMPARE(sizes.volumeOf(QStringLiteral("3003")), Volume(mm3(40, 28, 40)));
    // A print number missing from the asset falls back to its base.
    QCOMPARE(sizes.volumeOf(QStringLiteral("3001pr9999")), sizes.volumeOf(QStringLiteral("3001")));
}

void TestPartSizes::loadsOncePerRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part_sizes.csv.gz"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(gzip(header + "3001,80,28,40\n"));
    file.close();

    PartSizesLoader loader(path);
    const auto first = kelvara::test::await(loader.sizes());
    QVERIFY(first);
    QCOMPARE(first->volumeOf(QStringLiteral("3001")), Volume(mm3(80, 28, 40)));

    // Later callers get the table read the first time, without reading the file again.
    QVERIFY(QFile::remove(path));
    const auto again = kelvara::test::await(loader.sizes());
    QVERIFY(again);
    QCOMPARE(again->size(), 1);
}

void TestPartSizes::loaderGoesOnWithoutTable_data()
{
    // The contents column doubles as a flag for whether the file is written at all.
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << QByteArray() << "cannot be read";
    QTest::newRow("not gzip") << QByteArray("part,x,y,z\n3001,80,28,40\n") << "is damaged";
    QTest::newRow("not UTF-8") << gzip(header + "\xff,1,1,1\n") << "is damaged";
}

void TestPartSizes::loaderGoesOnWithoutTable()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part_sizes.csv.gz"));
    // The QFile closes when it leaves this block, so the bytes are flushed before the loader reads
    // them.
    if (!contents.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // The path is escaped because temporary paths may contain regex metacharacters; QTest fails if
    // this warning never arrives.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Part sizes unavailable.*%1.*%2")
                                                .arg(QRegularExpression::escape(path), message)));
    PartSizesLoader loader(path);
    // Failure surfaces as an empty result, not an exception, so callers can carry on without
    // sizes.
    QVERIFY(!kelvara::test::await(loader.sizes()));
}

// A test object declared with Q_OBJECT inside a .cpp file needs its moc output included here.
QTEST_GUILESS_MAIN(TestPartSizes)
#include "tst_part_sizes.moc"
