/*
 * Checks the exchange writers in three ways: against golden fixture files, by reading their output
 * back, and on edge cases. The edge cases are unwritable colours, empty input, XML escaping,
 * characters XML cannot hold, part numbers that end up empty, CSV quoting and CSV totals near the
 * 64-bit limit. Each data-driven test picks a Writer row. write() turns the row into the matching
 * writer call, and formatOf() gives the format to read it back with, so every round trip runs
 * write, then toUtf8, then readExchangeFile. As the tests use it, the fixture lot() takes
 * condition, remarks, notes and item name, in that order, after the quantity.
 */
#include <limits>

#include <QtTest>

#include "data/exchange/color_table.h"
#include "data/exchange/exchange_fixtures.h"
#include "data/exchange/exchange_formats.h"

using namespace kelvara::exchange;
using namespace kelvara::exchange::fixtures;

using Lots = QList<ExchangeLot>;

namespace {

// Condition codes passed to lot(). The round-trip rows show a lot written without a condition
// coming back as conditionN from both plain XML formats.
const QString conditionN = QStringLiteral("N");
const QString conditionU = QStringLiteral("U");

// The four writers under test. The wanted list has no reader of its own and goes through the
// BrickLink XML reader; see formatOf().
enum class Writer { brickStore, brickLink, wanted, csv };

// Maps a Writer to its write call. The return after the switch is reached only for a value outside
// the enum, and it yields an empty result.
ExchangeWriteResult write(Writer writer, const Lots &lots)
{
    switch (writer) {
    case Writer::brickStore:
        return writeExchange(ExchangeFormat::brickStore, lots);
    case Writer::brickLink:
        return writeExchange(ExchangeFormat::brickLinkXml, lots);
    case Writer::wanted:
        return writeBrickLinkWantedList(lots);
    case Writer::csv:
        return writeExchange(ExchangeFormat::rebrickableCsv, lots);
    }
    return {};
}

// Gives the format a writer's output is read back with. The wanted list falls into the default
// branch and is read as BrickLink XML; the reader then reports isWantedList itself, which
// roundTrip checks.
ExchangeFormat formatOf(Writer writer)
{
    switch (writer) {
    case Writer::brickStore:
        return ExchangeFormat::brickStore;
    case Writer::csv:
        return ExchangeFormat::rebrickableCsv;
    default:
        return ExchangeFormat::brickLinkXml;
    }
}

// A placed lot, a lot without condition whose notes need escaping, a colour BrickLink does
// not know, a second lot of the first part and colour, and a part number that CSV must quote.
Lots goldenLots()
{
    return {
        lot("3001", 0, 4, conditionU, QStringLiteral("Hall › Shelf 2 › Box 3"), {}, QStringLiteral("Brick 2 x 4")),
        lot("3039", 4, 12, std::nullopt, {}, QStringLiteral("Line one\nline \"two\" & <three>"),
            QStringLiteral("Slope 45° 2 x 2")),
        lot("3062b", 10000, 2, conditionN, QStringLiteral("Box 1"), QStringLiteral("no BrickLink colour")),
        lot("3001", 0, 6, conditionN, {}, {}, QStringLiteral("Brick 2 x 4")),
        lot("30,1\"x", 71, 1, std::nullopt, QStringLiteral("Bob's box")),
    };
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestExchangeWriters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row names a fixture file and the counts expected from goldenLots(). The three XML
    // writers write four lots and skip the one in colour 10000.
    void golden_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("skipped");
        QTest::newRow("BrickStore") << Writer::brickStore << "golden_brickstore.bsx" << 4 << 1;
        QTest::newRow("BrickLink XML") << Writer::brickLink << "golden_bricklink.xml" << 4 << 1;
        QTest::newRow("BrickLink wanted list") << Writer::wanted << "golden_wanted.xml" << 4 << 1;
        // Every lot counts, also the two summed into one line.
        QTest::newRow("Rebrickable CSV") << Writer::csv << "golden_rebrickable.csv" << 5 << 0;
    }

    // Compares the UTF-8 bytes of the whole output with the fixture. Any change to spacing, order
    // or escaping in a writer therefore needs a new fixture file.
    void golden()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, file);
        QFETCH(int, written);
        QFETCH(int, skipped);
        const ExchangeWriteResult result = write(writer, goldenLots());
        QCOMPARE(result.text.toUtf8(), fixtureBytes(file));
        QCOMPARE(result.written, written);
        QCOMPARE(result.skippedColors, skipped);
    }

    // Rows list lots in the order they come back, which is the order written. In the CSV row the
    // two 3001 lots in colour 0 come back as one lot of 4 + 6 = 10, in the place of the first. The
    // colour-10000 lot stays in the CSV row.
    void roundTrip_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<Lots>("expected");
        QTest::addColumn<bool>("wanted");
        // What each file keeps: XML drops the unknown colour and the name and gives the lot
        // without condition "N"; the wanted list keeps notes in the remarks and no
        // condition; the CSV keeps part, colour and summed quantity.
        const QString path = QStringLiteral("Hall › Shelf 2 › Box 3");
        const QString notes = QStringLiteral("Line one\nline \"two\" & <three>");
        QTest::newRow("BrickStore") << Writer::brickStore
                                    << Lots{lot("3001", 0, 4, conditionU, path), lot("3039", 4, 12, conditionN, {}, notes),
                                           lot("3001", 0, 6, conditionN), lot("30,1\"x", 71, 1, conditionN, QStringLiteral("Bob's box"))}
                                    << false;
        QTest::newRow("BrickLink XML") << Writer::brickLink
                                       << Lots{lot("3001", 0, 4, conditionU, path), lot("3039", 4, 12, conditionN, {}, notes),
                                              lot("3001", 0, 6, conditionN),
                                              lot("30,1\"x", 71, 1, conditionN, QStringLiteral("Bob's box"))}
                                       << false;
        // The wanted list keeps conditions U and N but drops the path. Lots written without a
        // condition come back without one, unlike the two plain XML formats.
        QTest::newRow("BrickLink wanted list") << Writer::wanted
                                               << Lots{lot("3001", 0, 4, conditionU), lot("3039", 4, 12, std::nullopt, notes),
                                                      lot("3001", 0, 6, conditionN), lot("30,1\"x", 71, 1)}
                                               << true;
        QTest::newRow("Rebrickable CSV") << Writer::csv
                                         << Lots{lot("3001", 0, 10), lot("3039", 4, 12), lot("3062b", 10000, 2),
                                                lot("30,1\"x", 71, 1)}
                                         << false;
    }

    // The written text must read back with no skipped item and no unknown colour, so every lot a
    // writer emits must be readable again.
    void roundTrip()
    {
        QFETCH(Writer, writer);
        QFETCH(Lots, expected);
        QFETCH(bool, wanted);
        const ExchangeWriteResult written = write(writer, goldenLots());
        const ExchangeReadResult read = readExchangeFile(formatOf(writer), written.text.toUtf8());
        QCOMPARE(read.lots, expected);
        QCOMPARE(read.isWantedList, wanted);
        QCOMPARE(read.skippedItems, 0);
        QCOMPARE(read.unknownColors, 0);
    }

    // Expected text when no lot can be written: the fixed frame of each XML format, byte for byte.
    // The CSV writer has no row here.
    void onlyTheFrameWhenNothingFits_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("frame");
        QTest::newRow("BrickStore")
            << Writer::brickStore
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE BrickStoreXML>\n<BrickStoreXML>\n"
               " <Inventory>\n </Inventory>\n</BrickStoreXML>\n";
        QTest::newRow("BrickLink XML") << Writer::brickLink << "<INVENTORY>\n</INVENTORY>\n";
        QTest::newRow("BrickLink wanted list") << Writer::wanted << "<INVENTORY>\n</INVENTORY>\n";
    }

    // Both lots have colours, 10000 and -1, that cannot be written, so both are counted as
    // skipped. The output must equal what an empty list gives.
    void onlyTheFrameWhenNothingFits()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, frame);
        const ExchangeWriteResult result = write(writer, {lot("3001", 10000, 1), lot("3002", -1, 2)});
        QCOMPARE(result.text, frame);
        QCOMPARE(result.written, 0);
        QCOMPARE(result.skippedColors, 2);
        QCOMPARE(write(writer, {}).text, frame);
    }

    // A lot in Pearl Titanium, which the table lacks, goes out as BrickLink 77 and comes back as
    // the colour the table gives 77.
    void colourOutsideTheTableWritten_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("BrickStore") << Writer::brickStore;
        QTest::newRow("BrickLink XML") << Writer::brickLink;
        QTest::newRow("BrickLink wanted list") << Writer::wanted;
    }

    // Of colours 1103 and 1006, only the 3001 lot in 1103 is written. It goes out as 77 and reads
    // back as 148, while 1006 is skipped. The BrickStore file names the element ColorID; the
    // BrickLink files name it COLOR.
    void colourOutsideTheTableWritten()
    {
        QFETCH(Writer, writer);
        const ExchangeWriteResult result = write(writer, {lot("3001", 1103, 3, N), lot("3002", 1006, 1, N)});
        QCOMPARE(result.written, 1);
        QCOMPARE(result.skippedColors, 1);
        QVERIFY(result.text.contains(writer == Writer::brickStore ? QStringLiteral("<ColorID>77</ColorID>")
                                                                  : QStringLiteral("<COLOR>77</COLOR>")));
        const ExchangeReadResult read = readExchangeFile(formatOf(writer), result.text.toUtf8());
        QCOMPARE(read.lots.size(), 1);
        QCOMPARE(read.lots.first().partNum, QStringLiteral("3001"));
        QCOMPARE(read.lots.first().colorId, 148);
    }

    // A lot in every colour that can be written, through each BrickLink writer and back: each
    // comes back, in its own colour or in the one readBackColorOf foretells, and nothing is
    // unknown.
    void everyColourReadsBack_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("BrickStore") << Writer::brickStore;
        QTest::newRow("BrickLink XML") << Writer::brickLink;
        QTest::newRow("BrickLink wanted list") << Writer::wanted;
    }

    // Builds one lot per entry of each colour map: part 3001 for the two-way map and 3023 for the
    // write-only map. Read-back lots are checked at the same index, so the writer must keep input
    // order and skip none.
    void everyColourReadsBack()
    {
        QFETCH(Writer, writer);
        Lots lots;
        for (const auto &[bricklink, rebrickable] : bricklinkToRebrickableColor())
            lots.append(lot("3001", rebrickable, 2, N));
        for (const auto &[rebrickable, bricklink] : rebrickableToBricklinkWriteOnly())
            lots.append(lot("3023", rebrickable, 3, N));
        const ExchangeWriteResult written = write(writer, lots);
        QCOMPARE(written.written, lots.size());
        const ExchangeReadResult read = readExchangeFile(formatOf(writer), written.text.toUtf8());
        QCOMPARE(read.unknownColors, 0);
        QCOMPARE(read.lots.size(), lots.size());
        for (qsizetype i = 0; i < lots.size(); ++i) {
            QCOMPARE(read.lots.at(i).partNum, lots.at(i).partNum);
            // Wrapping colorId in an optional makes the comparison fail as well when
            // readBackColorOf gives no colour.
            QCOMPARE(std::optional<int>(read.lots.at(i).colorId), readBackColorOf(lots.at(i).colorId));
        }
    }

    // An entity already in the item name is escaped again, so &amp; becomes &amp;amp;. The
    // characters <, >, & and the double quote are escaped; the apostrophe is left as it is.
    void escaping()
    {
        const Lots lots{lot("3001", 0, 1, conditionN, {}, {}, QStringLiteral("a<b>&\"c\" &amp; d'e"))};
        QVERIFY(write(Writer::brickStore, lots)
                    .text.contains(QLatin1String("<ItemName>a&lt;b&gt;&amp;&quot;c&quot; &amp;amp; d'e</ItemName>\n")));
    }

    // Characters XML 1.0 cannot hold are dropped, so that the file reads back; tab, line
    // breaks and characters beyond the basic plane stay.
    void charactersXmlCannotHold_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kept");
        QTest::newRow("control characters") << QStringLiteral("a\x01\x08\x0B\x0C\x1F"
                                                              "b")
                                            << "ab";
        QTest::newRow("tab and line breaks") << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc");
        QTest::newRow("lone high surrogate") << QString::fromUtf16(u"x\xD83D") << "x";
        QTest::newRow("lone low surrogate") << QString::fromUtf16(u"\xDE00y") << "y";
        QTest::newRow("swapped pair") << QString::fromUtf16(u"\xDE00\xD83D") << "";
        QTest::newRow("non-characters FFFE FFFF") << QString::fromUtf16(u"a\xFFFE\xFFFF") << "a";
        QTest::newRow("emoji kept") << QString::fromUtf16(u"box \xD83D\xDCE6")
                                    << QString::fromUtf16(u"box \xD83D\xDCE6");
    }

    // The value is put after a letter so that the part number stays non-empty even when every
    // character is dropped, as in the swapped-pair row; a part that becomes empty would be
    // skipped. The wanted list is expected to carry the notes, not the remarks, into the read-back
    // remarks.
    void charactersXmlCannotHold()
    {
        QFETCH(QString, value);
        QFETCH(QString, kept);
        const QString part = QStringLiteral("p") + value;
        const Lots lots{lot(part, 0, 1, conditionN, QStringLiteral("r") + value, QStringLiteral("n") + value)};
        for (Writer writer : {Writer::brickStore, Writer::brickLink, Writer::wanted}) {
            const ExchangeReadResult read = readExchangeFile(formatOf(writer), write(writer, lots).text.toUtf8());
            QCOMPARE(read.lots.size(), 1);
            QCOMPARE(read.lots[0].partNum, QStringLiteral("p") + kept);
            QCOMPARE(read.lots[0].remarks, QString::fromLatin1(writer == Writer::wanted ? "n" : "r") + kept);
        }
    }

    // A lot whose part number would be written as an empty item id is left out and counted:
    // every file written reads back, with the other lots.
    void partNumbersNoFileCanCarry_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("BrickStore") << Writer::brickStore;
        QTest::newRow("BrickLink XML") << Writer::brickLink;
        QTest::newRow("BrickLink wanted list") << Writer::wanted;
        QTest::newRow("Rebrickable CSV") << Writer::csv;
    }

    // The first part is only a control character. The second is a non-character, a blank, a tab
    // and a lone low surrogate. Once unholdable characters are dropped, what is left is empty or
    // blank, so every writer, the CSV one included, skips both and writes only 3001. No empty item
    // reaches the file, which is why skippedItems is zero.
    void partNumbersNoFileCanCarry()
    {
        QFETCH(Writer, writer);
        const Lots lots{lot(QStringLiteral("\u0001"), 0, 2, conditionN), lot("3001", 0, 4, conditionN),
                        lot(QStringView(u"\xFFFE \t\xDE00").toString(), 4, 1, conditionN)};
        const ExchangeWriteResult result = write(writer, lots);
        QCOMPARE(result.skippedParts, 2);
        QCOMPARE(result.written, 1);
        const ExchangeReadResult read = readExchangeFile(formatOf(writer), result.text.toUtf8());
        QCOMPARE(read.lots.size(), 1);
        QCOMPARE(read.lots[0].partNum, QStringLiteral("3001"));
        QCOMPARE(read.skippedItems, 0);
    }

    // A cell holding a comma, a double quote, a line feed or a carriage return is wrapped in
    // quotes, and inner quotes are doubled. Apostrophes and blanks stay bare.
    void csvQuoting_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "3001pr0001"
                               << "3001pr0001";
        QTest::newRow("comma") << "30,01"
                               << "\"30,01\"";
        QTest::newRow("quote") << "30\"01"
                               << "\"30\"\"01\"";
        QTest::newRow("line feed") << "30\n01"
                                   << "\"30\n01\"";
        QTest::newRow("carriage return") << "30\r01"
                                         << "\"30\r01\"";
        QTest::newRow("apostrophe and blank") << "30 '01"
                                              << "30 '01";
    }

    // The CSV carries only part, colour and quantity under a fixed header with CRLF line ends, so
    // condition, remarks and notes are lost. The read-back is compared with the trimmed part
    // number.
    void csvQuoting()
    {
        QFETCH(QString, part);
        QFETCH(QString, cell);
        const ExchangeWriteResult result
            = write(Writer::csv, {lot(part, 4, 2, conditionU, QStringLiteral("r"), QStringLiteral("n"))});
        QCOMPARE(result.text, "Part,Color,Quantity\r\n" + cell + ",4,2\r\n");
        QCOMPARE(readExchange(ExchangeFormat::rebrickableCsv, result.text).lots, Lots{lot(part.trimmed(), 4, 2)});
    }

    // A total that would pass 64 bits goes on in a second line of the same part and colour.
    void csvTotalsNeverWrap()
    {
        // Trace: 3001 starts at max - 1, and the third lot brings it to max. Adding 2 would pass
        // the limit, so a new 3001 line opens after 3002 and takes 2 + 3 = 5. The written count is
        // still the five input lots.
        const qint64 max = std::numeric_limits<qint64>::max();
        const ExchangeWriteResult result = write(Writer::csv,
            {lot("3001", 0, max - 1), lot("3002", 0, 1), lot("3001", 0, 1), lot("3001", 0, 2), lot("3001", 0, 3)});
        QCOMPARE(result.text, QStringLiteral("Part,Color,Quantity\r\n3001,0,%1\r\n3002,0,1\r\n3001,0,5\r\n").arg(max));
        QCOMPARE(result.written, 5);
    }
};

// Runs the tests without creating an application object, as none of them needs one.
QTEST_APPLESS_MAIN(TestExchangeWriters)
#include "tst_exchange_writers.moc"
