/*
 * Table-driven tests of the format helpers. They cover choosing a format from a file name, mapping
 * colour ids between the two numbering schemes in both directions, the write-only colour pairs and
 * what each reads back as, and the total piece count of a read result. Several tests check one
 * colour function against another, so a change to bricklinkColorOf, rebrickableColorOf or
 * readBackColorOf must keep every round trip asserted here.
 */
#include <limits>

#include <QFile>
#include <QSet>
#include <QtTest>

#include "data/exchange/color_table.h"
#include "data/exchange/exchange_formats.h"
#include "data/exchange/exchange_fixtures.h"

using namespace kelvara::exchange;
using namespace kelvara::exchange::fixtures;

using MaybeFormat = std::optional<ExchangeFormat>;

class TestExchangeFormats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only the text after the last dot of the last path component picks the format, in any case.
    // "parts.csv." has an empty extension and gives none. A dotless "csv" still maps. A folder
    // named "a.xml" lends nothing to the file inside it.
    void fromFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<MaybeFormat>("expected");
        QTest::newRow("capital BSX") << "Inventory.BSX" << MaybeFormat(ExchangeFormat::brickStore);
        QTest::newRow("several dots") << "parts.2024.01.csv" << MaybeFormat(ExchangeFormat::rebrickableCsv);
        QTest::newRow("xml") << "wanted.xml" << MaybeFormat(ExchangeFormat::brickLinkXml);
        QTest::newRow("txt") << "parts.csv.txt" << MaybeFormat();
        QTest::newRow("no dot") << "inventory" << MaybeFormat();
        QTest::newRow("whole name csv") << "csv" << MaybeFormat(ExchangeFormat::rebrickableCsv);
        QTest::newRow("trailing dot") << "parts.csv." << MaybeFormat();
        QTest::newRow("folder with dot") << "/home/a.xml/parts" << MaybeFormat();
        QTest::newRow("windows folder") << "C:\\Users\\x.bsx\\lots.csv" << MaybeFormat(ExchangeFormat::rebrickableCsv);
    }

    void fromFileName()
    {
        QFETCH(QString, name);
        QFETCH(MaybeFormat, expected);
        QCOMPARE(exchangeFormatFromFileName(name), expected);
    }

    void colorAnchors_data()
    {
        QTest::addColumn<int>("bricklink");
        QTest::addColumn<std::optional<int>>("rebrickable");
        // Each row pairs a BrickLink id with its Rebrickable id. BrickLink 0 pairs with 9999,
        // which is why the reader tests expect colour 9999 for an item with no COLOR or an empty
        // one.
        QTest::newRow("black") << 11 << std::optional<int>(0);
        QTest::newRow("no colour") << 0 << std::optional<int>(9999);
        QTest::newRow("white") << 1 << std::optional<int>(15);
        QTest::newRow("last listed") << 255 << std::optional<int>(1072);
        // Gaps inside the listed range, 256 just past the last listed id 255, and the negative -1
        // must all give no colour.
        for (int gap : {30, 45, 53, 75, 79, 92, 112, 176, 209, 236, 243, 245, 256, -1})
            QTest::addRow("unlisted %d", gap) << gap << std::optional<int>();
        // Ids the table lacks that the program writes itself read back as the colour written.
        QTest::newRow("Speckle DBGray-Silver") << 117 << std::optional<int>(76);
        QTest::newRow("Curry") << 161 << std::optional<int>(1066);
        QTest::newRow("Reddish Lilac") << 227 << std::optional<int>(1007);
        QTest::newRow("Bright Reddish Orange") << 231 << std::optional<int>(1068);
        QTest::newRow("Two-tone Copper") << 237 << std::optional<int>(1083);
        QTest::newRow("Two-tone Gold") << 238 << std::optional<int>(1084);
        QTest::newRow("Two-tone Silver") << 239 << std::optional<int>(1085);
        QTest::newRow("Warm Tan") << 241 << std::optional<int>(1089);
        QTest::newRow("Duplo Blue") << 247 << std::optional<int>(1074);
        QTest::newRow("Pearl Copper") << 249 << std::optional<int>(1063);
    }

    void colorAnchors()
    {
        QFETCH(int, bricklink);
        QFETCH(std::optional<int>, rebrickable);
        QCOMPARE(rebrickableColorOf(bricklink), rebrickable);
        // The reverse lookup runs only when a forward result exists, so each anchored row is a
        // full round trip, for example 11 to 0 and back to 11. The write-only rows such as 117 to
        // 76 come back through the write-only pairs.
        if (rebrickable)
            QCOMPARE(bricklinkColorOf(*rebrickable), std::optional<int>(bricklink));
    }

    void colorTableIsOneToOne()
    {
        const auto pairs = bricklinkToRebrickableColor();
        // The 202 pairs give 202 distinct ids on each side. A repeat on either side would shrink a
        // set below 202, so the two counts at the end prove the mapping is one to one.
        QCOMPARE(pairs.size(), size_t(202));
        QSet<int> bricklinkIds;
        QSet<int> rebrickableIds;
        for (const auto &[bricklink, rebrickable] : pairs) {
            bricklinkIds.insert(bricklink);
            rebrickableIds.insert(rebrickable);
            // Reading a colour and writing it back gives the same number.
            QCOMPARE(bricklinkColorOf(*rebrickableColorOf(bricklink)), std::optional<int>(bricklink));
        }
        QCOMPARE(bricklinkIds.size(), 202);
        QCOMPARE(rebrickableIds.size(), 202);
        // 10000 lies outside both the table and the write-only pairs.
        QCOMPARE(bricklinkColorOf(10000), std::optional<int>());
    }

    // Colours the table lacks are written with the BrickLink id Rebrickable gives them and read
    // back as themselves, except where the table pairs that id with another colour: its answer
    // stands, and the colour comes back as that one.
    void writeOnlyPairs_data()
    {
        QTest::addColumn<int>("rebrickable");
        QTest::addColumn<int>("bricklink");
        QTest::addColumn<std::optional<int>>("readBack");
        // Columns are the colour, the BrickLink id it is written as, and what reading that id
        // gives. For example, 1103 is written as 77, the table already maps 77 to 148, so it reads
        // back as 148. By contrast 1089 is written as 241 and comes back as 1089.
        QTest::newRow("Pearl Titanium") << 1103 << 77 << std::optional<int>(148);
        QTest::newRow("Pastel Blue") << 1051 << 72 << std::optional<int>(313);
        QTest::newRow("Medium Bluish Violet") << 112 << 73 << std::optional<int>(1001);
        QTest::newRow("Duplo Lime") << 1076 << 171 << std::optional<int>(1062);
        QTest::newRow("Warm Tan") << 1089 << 241 << std::optional<int>(1089);
        QTest::newRow("Speckle DBGray-Silver") << 76 << 117 << std::optional<int>(76);
    }

    void writeOnlyPairs()
    {
        QFETCH(int, rebrickable);
        QFETCH(int, bricklink);
        QFETCH(std::optional<int>, readBack);
        QCOMPARE(bricklinkColorOf(rebrickable), std::optional<int>(bricklink));
        QCOMPARE(rebrickableColorOf(bricklink), readBack);
        // readBackColorOf must agree with writing and then reading, that is
        // rebrickableColorOf(bricklinkColorOf(c)), for every row.
        QCOMPARE(readBackColorOf(rebrickable), readBack);
        // The table's own colours still write as before.
        if (readBack)
            QCOMPARE(bricklinkColorOf(*readBack), std::optional<int>(bricklink));
    }

    // The pairs in the code are those of the reference list, and none repeats a colour of the
    // table. Colours without any BrickLink id stay unwritable.
    void writeOnlyPairsAreTheReferenceList()
    {
        QFile file(kelvara::test::sharedDataPath(QStringLiteral("bricklink-colors/colors-extra.csv")));
        // The failure message names the path that could not be opened.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QSet<std::pair<int, int>> reference;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Starting at 1 skips the header line. Lines with fewer than two cells, such as the empty
        // one after a final newline, are left out. Cells are taken as (Rebrickable, BrickLink)
        // because the set is compared with pairs whose first member is the Rebrickable id.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines.at(i).trimmed().split(',');
            if (cells.size() >= 2)
                reference.insert({cells.at(0).toInt(), cells.at(1).toInt()});
        }
        // Exactly 14 distinct pairs; a line repeated in the file would collapse in the set and
        // break this count.
        QCOMPARE(reference.size(), 14);
        QSet<std::pair<int, int>> inCode;
        for (const auto &pair : rebrickableToBricklinkWriteOnly()) {
            inCode.insert(pair);
            // No write-only colour may also appear as a Rebrickable id of the table, so each
            // colour has one source for its BrickLink id.
            for (const auto &[bricklink, rebrickable] : bricklinkToRebrickableColor())
                QVERIFY(rebrickable != pair.first);
        }
        QCOMPARE(inCode, reference);
        // These ids are in neither the table nor the write-only pairs, so bricklinkColorOf has
        // nothing to give.
        for (int unpaired : {-1, 1006, 1008, 1102, 1135, 1144})
            QCOMPARE(bricklinkColorOf(unpaired), std::optional<int>());
    }

    // Every colour that can be written comes back as itself, but the four written with the id of a
    // colour of the table; what cannot be written comes back as nothing.
    void readBack()
    {
        // Collects the write-only colours whose read-back differs from themselves. Of the 14
        // pairs, exactly four qualify: those whose BrickLink id the table already gives to another
        // colour.
        QSet<int> other;
        for (const auto &[bricklink, rebrickable] : bricklinkToRebrickableColor())
            QCOMPARE(readBackColorOf(rebrickable), std::optional<int>(rebrickable));
        for (const auto &[rebrickable, bricklink] : rebrickableToBricklinkWriteOnly()) {
            const std::optional<int> back = readBackColorOf(rebrickable);
            QVERIFY(back);
            if (*back != rebrickable)
                other.insert(rebrickable);
        }
        QCOMPARE(other, (QSet<int>{1103, 112, 1051, 1076}));
        QCOMPARE(readBackColorOf(10000), std::optional<int>());
    }

    void piecesOfARead()
    {
        ExchangeReadResult result;
        QCOMPARE(result.pieces(), 0);
        // 3 + (max - 3) is exactly the qint64 maximum, so pieces() must add the lots without
        // losing the top value. An empty result counts 0.
        result.lots = {lot("3001", 0, 3), lot("3002", 0, std::numeric_limits<qint64>::max() - 3)};
        QCOMPARE(result.pieces(), std::numeric_limits<qint64>::max());
    }
};

// Runs without a QApplication object, so no test here may need one.
QTEST_APPLESS_MAIN(TestExchangeFormats)
#include "tst_exchange_formats.moc"
