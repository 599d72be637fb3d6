/*
 * Tests of the three readers, driven both by fixture files and by small documents built inline.
 * Each test feeds text to readExchange as a QString, and often to readExchangeFile as UTF-8 bytes,
 * then compares the lots and the counters of ExchangeReadResult. skippedItems counts items that
 * are no parts, unknownColors and unknownColorLots cover colours the table lacks, invalidItems
 * covers unusable part numbers, and isWantedList is checked too. Failures are checked through the
 * message of ExchangeFormatError.
 */
#include <QtTest>

#include "data/exchange/exchange_fixtures.h"
#include "data/exchange/exchange_formats.h"

using namespace kelvara::exchange;
using namespace kelvara::exchange::fixtures;

using Lots = QList<ExchangeLot>;

namespace {

// Conditions as the readers keep them, a single upper-case letter.
const QString N = QStringLiteral("N");
const QString U = QStringLiteral("U");

// Wraps items in the INVENTORY root that brickLinkXml requires.
QString inventory(const QString &items)
{
    return QStringLiteral("<INVENTORY>") + items + QStringLiteral("</INVENTORY>");
}

// One BrickLink part item of the given children.
QString item(const QString &children)
{
    // Fixes type P and id 3001 so rows vary only the extra children. Without COLOR the lot gets
    // 9999, and without QTY it gets 1.
    return QStringLiteral("<ITEM><ITEMTYPE>P</ITEMTYPE><ITEMID>3001</ITEMID>") + children + QStringLiteral("</ITEM>");
}

// Carries an XML declaration and a DOCTYPE with no internal subset, which the reader accepts.
QString brickStore(const QString &items)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE BrickStoreXML>\n"
                          "<BrickStoreXML><Inventory>")
        + items + QStringLiteral("</Inventory></BrickStoreXML>");
}

} // namespace

class TestExchangeReaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ExchangeFormat>("format");
        QTest::addColumn<Lots>("lots");
        QTest::addColumn<bool>("wanted");
        // skipped is the reader's skippedItems count; unknownColors counts items dropped for their
        // colour.
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("unknownColors");

        // Sets and minifigures are skipped, colour 30 is unknown, QTY 0 vanishes, an item
        // without type, colour and quantity is one part in BrickLink 0.
        const Lots bricklink = {
            lot("3001", 0, 40, N, QStringLiteral("Hall › Shelf 2 › Box 3"), QStringLiteral("Sorted & checked")),
            lot("3039", 4, 12, U),
            lot("2780", 9999, 1, std::nullopt, QStringLiteral("Drawer <A1>")),
        };
        QTest::newRow("BrickLink upload")
            << "bricklink_inventory.xml" << ExchangeFormat::brickLinkXml << bricklink << false << 2 << 1;
        // The lower-case fixture gives the same lots, so element names match in any case.
        QTest::newRow("BrickLink in lower and mixed case")
            << "bricklink_inventory_lower.xml" << ExchangeFormat::brickLinkXml << bricklink << false << 2 << 1;
        QTest::newRow("BrickLink wanted list")
            << "bricklink_wanted.xml" << ExchangeFormat::brickLinkXml
            << Lots{lot("3001", 71, 25, std::nullopt, QStringLiteral("for the castle wall")), lot("4073", 72, 100, N),
                   lot("3023", 14, 1)}
            << true << 0 << 0;
        // Status X is excluded, E (an extra) is read, no status is read; a lower-case
        // <item> is no item of this format.
        QTest::newRow("BrickStore") << "brickstore.bsx" << ExchangeFormat::brickStore
                                    << Lots{lot("3001", 0, 8, U, QStringLiteral("Cabinet A › Drawer 4"),
                                                QStringLiteral("from the 1990s bucket")),
                                           lot("3710", 71, 3, N), lot("4070", 15, 6)}
                                    << false << 2 << 0;
        // Byte-order mark, CRLF, an extra column, a blank line, a quoted cell; equal rows
        // stay apart.
        QTest::newRow("Rebrickable") << "rebrickable_parts.csv" << ExchangeFormat::rebrickableCsv
                                     << Lots{lot("3001", 15, 10), lot("3001", 15, 2), lot("3062b", 4, 20),
                                            lot("973pr1234c01", 0, 1)}
                                     << false << 0 << 0;
    }

    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(ExchangeFormat, format);
        QFETCH(Lots, lots);
        QFETCH(bool, wanted);
        QFETCH(int, skipped);
        QFETCH(int, unknownColors);
        const QByteArray bytes = fixtureBytes(file);
        // The byte entry point decodes UTF-8 itself and the string one gets text already decoded.
        // Both must give identical results.
        for (const ExchangeReadResult &result :
            {readExchangeFile(format, bytes), readExchange(format, QString::fromUtf8(bytes))}) {
            QCOMPARE(result.lots, lots);
            QCOMPARE(result.isWantedList, wanted);
            QCOMPARE(result.skippedItems, skipped);
            QCOMPARE(result.unknownColors, unknownColors);
        }
    }

    void brickLinkItems_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<Lots>("lots");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("unknownColors");

        // COLOR 11 maps to 0, and a missing quantity means 1.
        QTest::newRow("no quantity at all") << item("<COLOR>11</COLOR>") << Lots{lot("3001", 0, 1)} << 0 << 0;
        // QTY 0 or below drops the lot without counting it as skipped or unknown.
        QTest::newRow("QTY 0 dropped uncounted") << item("<QTY>0</QTY>") << Lots{} << 0 << 0;
        QTest::newRow("negative QTY dropped") << item("<QTY>-3</QTY>") << Lots{} << 0 << 0;
        QTest::newRow("QTY with plus sign") << item("<QTY>+5</QTY>") << Lots{lot("3001", 9999, 5)} << 0 << 0;
        // A QTY that does not parse counts as absent, so MINQTY gives the quantity. When both
        // parse, QTY wins whatever the order.
        QTest::newRow("QTY not a number falls to MINQTY")
            << item("<QTY>lots</QTY><MINQTY>7</MINQTY>") << Lots{lot("3001", 9999, 7)} << 0 << 0;
        QTest::newRow("QTY before MINQTY")
            << item("<MINQTY>7</MINQTY><QTY>2</QTY>") << Lots{lot("3001", 9999, 2)} << 0 << 0;
        // A QTY that is not an integer also counts as absent and falls back to 1, as does one past
        // the qint64 maximum.
        QTest::newRow("QTY 1.5 is no integer") << item("<QTY>1.5</QTY>") << Lots{lot("3001", 9999, 1)} << 0 << 0;
        QTest::newRow("largest 64-bit QTY")
            << item("<QTY>9223372036854775807</QTY>") << Lots{lot("3001", 9999, 9223372036854775807LL)} << 0 << 0;
        QTest::newRow("QTY past 64 bits is no integer")
            << item("<QTY>9223372036854775808</QTY>") << Lots{lot("3001", 9999, 1)} << 0 << 0;
        // An ITEMTYPE that trims to nothing, or a lower-case p, still means a part.
        QTest::newRow("empty ITEMTYPE is a part")
            << "<ITEM><ITEMTYPE> </ITEMTYPE><ITEMID>3001</ITEMID></ITEM>" << Lots{lot("3001", 9999, 1)} << 0 << 0;
        QTest::newRow("lower-case type p")
            << "<ITEM><ITEMTYPE>p</ITEMTYPE><ITEMID>3001</ITEMID></ITEM>" << Lots{lot("3001", 9999, 1)} << 0 << 0;
        // Non-part items are counted as skipped even without an ITEMID.
        QTest::newRow("gear and books skipped")
            << "<ITEM><ITEMTYPE>G</ITEMTYPE><ITEMID>850425</ITEMID></ITEM><ITEM><ITEMTYPE>B</ITEMTYPE></ITEM>" << Lots{}
            << 2 << 0;
        // An empty COLOR is 0, which maps to 9999. Blanks and a plus sign are accepted, so " +11 "
        // is 11, which maps to 0.
        QTest::newRow("empty COLOR is 0") << item("<COLOR></COLOR>") << Lots{lot("3001", 9999, 1)} << 0 << 0;
        QTest::newRow("COLOR with blanks and sign")
            << item("<COLOR> +11 </COLOR>") << Lots{lot("3001", 0, 1)} << 0 << 0;
        // Any COLOR that is not a non-negative 32-bit number drops the lot and counts as unknown.
        QTest::newRow("COLOR not a number is unknown") << item("<COLOR>Black</COLOR>") << Lots{} << 0 << 1;
        QTest::newRow("COLOR past 32 bits is unknown") << item("<COLOR>4294967307</COLOR>") << Lots{} << 0 << 1;
        QTest::newRow("negative COLOR is unknown") << item("<COLOR>-1</COLOR>") << Lots{} << 0 << 1;
        // The colour is checked before the quantity: QTY 0 alone would vanish uncounted, yet the
        // unknown colour is still counted.
        QTest::newRow("unknown colour counted before the quantity")
            << item("<COLOR>30</COLOR><QTY>0</QTY>") << Lots{} << 0 << 1;
        // Conditions are trimmed and upper-cased, and X gives no condition.
        QTest::newRow("condition n") << item("<CONDITION> n </CONDITION>") << Lots{lot("3001", 9999, 1, N)} << 0 << 0;
        QTest::newRow("condition X is none")
            << item("<CONDITION>X</CONDITION>") << Lots{lot("3001", 9999, 1)} << 0 << 0;
        // Of repeated children, the first is used.
        QTest::newRow("first of two children")
            << "<ITEM><ITEMID>3001</ITEMID><ITEMID>3002</ITEMID></ITEM>" << Lots{lot("3001", 9999, 1)} << 0 << 0;
        // ITEMID text is gathered from all descendants. In REMARKS, predefined entities and
        // numeric references are resolved, while CDATA is taken literally, so its &amp; stays.
        QTest::newRow("text below, CDATA and references")
            << "<ITEM><ITEMID>30<b>0<i>1</i></b></ITEMID><REMARKS>&lt;A&gt; &#65;&#x42;<![CDATA[&amp;]]> "
               "&apos;&quot;</REMARKS></ITEM>"
            << Lots{lot("3001", 9999, 1, std::nullopt, QStringLiteral("<A> AB&amp; '\""))} << 0 << 0;
        // An entity XML does not predefine, and a bare &, stay as written instead of failing the
        // file. DESCRIPTION goes to the notes field.
        QTest::newRow("unknown entity left as written")
            << item("<DESCRIPTION>Shelf&nbsp;2 R&D</DESCRIPTION>")
            << Lots{lot("3001", 9999, 1, std::nullopt, {}, QStringLiteral("Shelf&nbsp;2 R&D"))} << 0 << 0;
        // Notes are trimmed at both ends and CRLF becomes LF, while inner line breaks stay.
        QTest::newRow("notes keep inner line breaks")
            << item("<DESCRIPTION>\n  one\r\ntwo  \n</DESCRIPTION>")
            << Lots{lot("3001", 9999, 1, std::nullopt, {}, QStringLiteral("one\ntwo"))} << 0 << 0;
        // Namespace prefixes are ignored when names are matched.
        QTest::newRow("namespace prefixes")
            << "<b:ITEM xmlns:b='urn:b'><b:ITEMID>3001</b:ITEMID><b:QTY>2</b:QTY></b:ITEM>"
            << Lots{lot("3001", 9999, 2)} << 0 << 0;
        // Only direct children of the root are items.
        QTest::newRow("items deeper down are no items")
            << "<GROUP><ITEM><ITEMID>3001</ITEMID></ITEM></GROUP>" << Lots{} << 0 << 0;
        // The dotless ı is I in upper case.
        QTest::newRow("names folded by Unicode rules")
            << "<\u0131tem><ITEMID>3001</ITEMID></\u0131tem>" << Lots{lot("3001", 9999, 1)} << 0 << 0;
    }

    void brickLinkItems()
    {
        QFETCH(QString, items);
        QFETCH(Lots, lots);
        QFETCH(int, skipped);
        QFETCH(int, unknownColors);
        // These rows run only through the string entry point of brickLinkXml.
        const ExchangeReadResult result = readExchange(ExchangeFormat::brickLinkXml, inventory(items));
        QCOMPARE(result.lots, lots);
        QCOMPARE(result.skippedItems, skipped);
        QCOMPARE(result.unknownColors, unknownColors);
    }

    // The colours left out are named as the file writes them, each with its lots, in the order of
    // their first lot; a number in plain decimal.
    void unknownColorsNamed()
    {
        // "30", "+030" and the last "30" share the plain decimal name "30", giving 3 lots. " Black
        // " is trimmed. 241 is known and kept as 1089. The other two stand alone, so 6 unknown
        // lots under four names.
        const ExchangeReadResult result = readExchange(
            ExchangeFormat::brickLinkXml,
            inventory(item("<COLOR>30</COLOR>") + item("<COLOR> Black </COLOR>") + item("<COLOR>+030</COLOR>")
                      + item("<COLOR>241</COLOR>") + item("<COLOR>4294967307</COLOR>") + item("<COLOR>30</COLOR>")
                      + item("<COLOR>-1</COLOR>")));
        QCOMPARE(result.lots, (Lots{lot("3001", 1089, 1)}));
        QCOMPARE(result.unknownColors, 6);
        QCOMPARE(result.unknownColorLots,
                 (QList<UnknownColor>{{QStringLiteral("30"), 3}, {QStringLiteral("Black"), 1},
                                      {QStringLiteral("4294967307"), 1}, {QStringLiteral("-1"), 1}}));
    }

    void wantedListDetection_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<bool>("wanted");
        // A list is wanted when some item has MINQTY, WANTEDLISTID or NOTIFY in any case and no
        // item has a direct QTY child. The mark counts even on an item that is skipped.
        QTest::newRow("MINQTY without QTY") << item("<MINQTY>2</MINQTY>") << true;
        QTest::newRow("WANTEDLISTID only") << item("<WANTEDLISTID>4</WANTEDLISTID>") << true;
        QTest::newRow("NOTIFY in lower case") << item("<notify>N</notify>") << true;
        QTest::newRow("also when the marked item is skipped")
            << "<ITEM><ITEMTYPE>S</ITEMTYPE><MINQTY>1</MINQTY></ITEM>" + item({}) << true;
        // A QTY in any item, even a different one, rules out a wanted list.
        QTest::newRow("any QTY rules it out") << item("<MINQTY>2</MINQTY>") + item("<QTY>1</QTY>") << false;
        QTest::newRow("QTY beside MINQTY") << item("<MINQTY>2</MINQTY><QTY>1</QTY>") << false;
        QTest::newRow("no ITEM") << QString() << false;
        QTest::newRow("neither QTY nor a wanted element") << item("<COLOR>1</COLOR>") << false;
        // Only direct children count, so a QTY inside EXTRA is ignored.
        QTest::newRow("QTY deeper down does not count")
            << item("<MINQTY>2</MINQTY><EXTRA><QTY>1</QTY></EXTRA>") << true;
    }

    void wantedListDetection()
    {
        QFETCH(QString, items);
        QFETCH(bool, wanted);
        QCOMPARE(readExchange(ExchangeFormat::brickLinkXml, inventory(items)).isWantedList, wanted);
    }

    void brickStoreStructure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Lots>("lots");
        // ColorID 5 maps to 4.
        const QString part = QStringLiteral("<Item><ItemID>3001</ItemID><ColorID>5</ColorID><Qty>2</Qty></Item>");
        // The root's name is free, and Inventory may be the root itself or its child.
        QTest::newRow("Inventory as the root") << "<Inventory>" + part + "</Inventory>" << Lots{lot("3001", 4, 2)};
        QTest::newRow("another root name")
            << "<BrickStockXML><Inventory>" + part + "</Inventory></BrickStockXML>" << Lots{lot("3001", 4, 2)};
        // Child tags match in any case, so status x is seen and excludes the item, leaving
        // nothing.
        QTest::newRow("child tags in any case")
            << brickStore("<Item><itemid>3001</itemid><COLORID>5</COLORID><qty>2</qty><STATUS>x</STATUS></Item>")
            << Lots{};
        // The item element must be spelled exactly Item.
        QTest::newRow("lower-case item elements") << brickStore("<item><ItemID>3001</ItemID></item>") << Lots{};
        QTest::newRow("no type is a part") << brickStore(part) << Lots{lot("3001", 4, 2)};
        // A lower-case e status is read like E.
        QTest::newRow("status e read") << brickStore("<Item><ItemID>3001</ItemID><Status>e</Status></Item>")
                                       << Lots{lot("3001", 9999, 1)};
        // Only the first Inventory is read, even when it is empty.
        QTest::newRow("only the first Inventory")
            << "<BrickStoreXML><Inventory/><Inventory>" + part + "</Inventory></BrickStoreXML>" << Lots{};
    }

    void brickStoreStructure()
    {
        QFETCH(QString, text);
        QFETCH(Lots, lots);
        QCOMPARE(readExchange(ExchangeFormat::brickStore, text).lots, lots);
    }

    void csvHeaders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Lots>("lots");
        // Header names are matched trimmed and in any case, in any order, other columns are
        // ignored, and the first of repeated names wins.
        QTest::newRow("plain") << "Part,Color,Quantity\n3001,0,4" << Lots{lot("3001", 0, 4)};
        QTest::newRow("blanks, capitals, other columns, other order")
            << " quantity ,Is Spare, COLOR,PART \n4,False,71,3001\n"
            << Lots{lot("3001", 71, 4)};
        QTest::newRow("first of repeated columns") << "part,color,quantity,part\n3001,0,4,3002\n"
                                                   << Lots{lot("3001", 0, 4)};
        // CRLF line ends are accepted, and empty or blank lines are passed over.
        QTest::newRow("final line break and blank lines")
            << "Part,Color,Quantity\r\n\r\n3001,0,4\r\n   \r\n3002,1,1\r\n\r\n"
            << Lots{lot("3001", 0, 4), lot("3002", 1, 1)};
        // Cells are trimmed, and a row shorter than the header still reads when it reaches the
        // three needed columns.
        QTest::newRow("cells trimmed, short row") << "Part,Color,Quantity,Notes\n 3001 , 0 , 4 \n"
                                                  << Lots{lot("3001", 0, 4)};
        // Quantities below 1 are dropped.
        QTest::newRow("quantity below 1 skipped")
            << "Part,Color,Quantity\n3001,0,0\n3002,0,-2\n3003,0,1" << Lots{lot("3003", 0, 1)};
        // CSV colours are not looked up in the table: -1 and 123456 stand as written.
        QTest::newRow("colour taken as it stands")
            << "Part,Color,Quantity\n3001,-1,2\n3002,123456,1" << Lots{lot("3001", -1, 2), lot("3002", 123456, 1)};
        QTest::newRow("header only") << "Part,Color,Quantity\r\n" << Lots{};
    }

    void csvHeaders()
    {
        QFETCH(QString, text);
        QFETCH(Lots, lots);
        const ExchangeReadResult result = readExchange(ExchangeFormat::rebrickableCsv, text);
        QCOMPARE(result.lots, lots);
        // None of these rows counts as skipped, the dropped quantities included.
        QCOMPARE(result.skippedItems, 0);
    }

    // A part number of nothing but characters no file can carry could be written only as an
    // empty item id: such an item is skipped and counted, the rest of the file is read.
    void partNumbersNoFileCanCarry_data()
    {
        QTest::addColumn<ExchangeFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Lots>("lots");
        QTest::addColumn<qsizetype>("skipped");
        // A part number made only of control characters, non-characters and blanks counts in
        // invalidItems and the rest is read. By contrast, a merely blank ITEMID fails the file.
        QTest::newRow("CSV control character")
            << ExchangeFormat::rebrickableCsv << QStringLiteral("Part,Color,Quantity\n3001,0,4\n\u0001,4,2\n3002,1,1\n")
            << Lots{lot("3001", 0, 4), lot("3002", 1, 1)} << qsizetype(1);
        // The second row has quantity 0 yet is still counted, so the part number is checked before
        // the quantity.
        QTest::newRow("CSV non-characters and a blank")
            << ExchangeFormat::rebrickableCsv
            << QStringLiteral("Part,Color,Quantity\n\uFFFE \uFFFF,0,4\n\u000B\u001F,0,0\n\u0008,0,1\n")
            << Lots{} << qsizetype(3);
        QTest::newRow("CSV keeps a number with something left")
            << ExchangeFormat::rebrickableCsv << QStringLiteral("Part,Color,Quantity\n30\u000101,0,4\n")
            << Lots{lot(QStringLiteral("30\u000101"), 0, 4)} << qsizetype(0);
        QTest::newRow("BrickLink control character")
            << ExchangeFormat::brickLinkXml
            << inventory(QStringLiteral("<ITEM><ITEMID>\u0001</ITEMID><COLOR>11</COLOR></ITEM>") + item({}))
            << Lots{lot("3001", 9999, 1)} << qsizetype(1);
        QTest::newRow("BrickStore control characters")
            << ExchangeFormat::brickStore
            << brickStore(QStringLiteral("<Item><ItemID>\u0002\u0003</ItemID><ColorID>11</ColorID></Item>"))
            << Lots{} << qsizetype(1);
    }

    void partNumbersNoFileCanCarry()
    {
        QFETCH(ExchangeFormat, format);
        QFETCH(QString, text);
        QFETCH(Lots, lots);
        QFETCH(qsizetype, skipped);
        // Goes through the byte entry point, so the text also passes the UTF-8 check.
        const ExchangeReadResult result = readExchangeFile(format, text.toUtf8());
        QCOMPARE(result.lots, lots);
        // Counted as rows without a usable part number, apart from the items that are no parts.
        QCOMPARE(result.invalidItems, skipped);
        QCOMPARE(result.skippedItems, 0);
    }

    void formatErrors_data()
    {
        QTest::addColumn<ExchangeFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const ExchangeFormat bl = ExchangeFormat::brickLinkXml;
        const ExchangeFormat bs = ExchangeFormat::brickStore;
        const ExchangeFormat csv = ExchangeFormat::rebrickableCsv;
        // The parser's own words follow.
        const QString parserSays = QStringLiteral("XML non valido: ");
        QTest::newRow("not XML") << bl << "Part,Color\n" << parserSays;
        QTest::newRow("cut XML") << bl << "<INVENTORY><ITEM>" << parserSays;
        QTest::newRow("empty XML") << bs << "" << parserSays;
        // brickLinkXml needs INVENTORY as the root, so a BrickStore document fails here too.
        QTest::newRow("wrong BrickLink root") << bl << "<WANTED><ITEM/></WANTED>"
                                              << "Manca l'elemento INVENTORY";
        QTest::newRow("BrickStore file read as BrickLink") << bl << brickStore({}) << "Manca l'elemento INVENTORY";
        // brickStore needs an element spelled exactly Inventory, as the root or its direct child.
        QTest::newRow("no Inventory") << bs << "<BrickStoreXML><Items/></BrickStoreXML>"
                                      << "Non è un file BrickStore";
        QTest::newRow("Inventory in lower case") << bs << "<inventory/>"
                                                 << "Non è un file BrickStore";
        QTest::newRow("Inventory deeper down") << bs << "<BrickStoreXML><Doc><Inventory/></Doc></BrickStoreXML>"
                                               << "Non è un file BrickStore";
        // One blank ITEMID fails the whole file even among good items. A skipped item without
        // ITEMID does not.
        QTest::newRow("blank part number among good items")
            << bl << inventory(item({}) + "<ITEM><ITEMID>  </ITEMID></ITEM>" + item({})) << "Articolo senza codice";
        QTest::newRow("no part number in BrickStore")
            << bs << brickStore("<Item><ColorID>1</ColorID></Item>") << "Articolo senza codice";
        QTest::newRow("skipped items need no number")
            << bl << inventory("<ITEM><ITEMTYPE>S</ITEMTYPE></ITEM><ITEM><ITEMID/></ITEM>") << "Articolo senza codice";
        // No text, or only a byte-order mark, is an empty file. A lone newline has a blank header
        // instead.
        QTest::newRow("empty CSV") << csv << ""
                                   << "File vuoto";
        QTest::newRow("CSV of a byte-order mark") << csv << "\uFEFF"
                                                  << "File vuoto";
        QTest::newRow("blank CSV line") << csv << "\n"
                                        << "Servono le colonne Part, Color e Quantity";
        // Qty is no name for Quantity.
        QTest::newRow("CSV without quantity") << csv << "Part,Color,Qty\n3001,0,1"
                                              << "Servono le colonne Part, Color e Quantity";
        // A spreadsheet in a European language saves its CSV with semicolons: the header names the
        // three columns all the same, and is named as it stands.
        QTest::newRow("CSV separated by semicolons") << csv << "Part;Color;Quantity\r\n3001;4;2\r\n"
                                                     << "Il file è separato da punti e virgola (Part;Color;Quantity) "
                                                        "e deve essere separato da virgole";
        // Semicolon detection looks only at the first line after the mark, splits it on
        // semicolons, and matches trimmed, unquoted names in any case. The message quotes that
        // line trimmed.
        QTest::newRow("semicolons, quoted names in any case, other columns")
            << csv << "\uFEFF \"Quantity\" ; Notes;\"PART\";color\n2;x;3001;4\n"
            << "Il file è separato da punti e virgola (\"Quantity\" ; Notes;\"PART\";color) e deve essere separato "
               "da virgole";
        // A comma inside a later name does not stop the line from counting as semicolon-separated.
        QTest::newRow("semicolons, a comma in a later name")
            << csv << "Part;Color;Quantity;Box, shelf\n3001;4;2;a\n"
            << "Il file è separato da punti e virgola (Part;Color;Quantity;Box, shelf) e deve essere separato da "
               "virgole";
        QTest::newRow("semicolons without the three columns") << csv << "Part;Colour;Qty\n3001;4;2\n"
                                                              << "Servono le colonne Part, Color e Quantity";
        // Semicolons in a later line are not looked at.
        QTest::newRow("semicolons only in a later line") << csv << "Part,Colour\nPart;Color;Quantity\n"
                                                         << "Servono le colonne Part, Color e Quantity";
        // A bad row fails the whole file, and the message quotes the row untrimmed.
        QTest::newRow("letters for a colour") << csv << "Part,Color,Quantity\n3001,0,1\n 3002 ,red, 4 ,x\n"
                                              << "Riga non valida:  3002 ,red, 4 ,x";
        QTest::newRow("no part") << csv << "Part,Color,Quantity\n ,0,1"
                                 << "Riga non valida:  ,0,1";
        QTest::newRow("short row") << csv << "Part,Color,Quantity\n3001,0"
                                   << "Riga non valida: 3001,0";
        // Unlike brickLinkXml, CSV does not fall back: a quantity past 64 bits, a colour past 32
        // bits or a decimal quantity fails the row.
        QTest::newRow("quantity past 64 bits") << csv << "Part,Color,Quantity\n3001,0,9223372036854775808"
                                               << "Riga non valida: 3001,0,9223372036854775808";
        QTest::newRow("colour past 32 bits") << csv << "Part,Color,Quantity\n3001,2147483648,1"
                                             << "Riga non valida: 3001,2147483648,1";
        QTest::newRow("decimal quantity") << csv << "Part,Color,Quantity\n3001,0,2.0"
                                          << "Riga non valida: 3001,0,2.0";
    }

    void formatErrors()
    {
        QFETCH(ExchangeFormat, format);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A read that succeeds yields "(read)", which no row expects, so the failure shows it.
        const QString error = formatErrorOf([&] { readExchange(format, text); }).value_or(QStringLiteral("(read)"));
        // A message ending in ": " is only a prefix, and something must follow it.
        if (message.endsWith(QLatin1String(": ")))
            QVERIFY2(error.startsWith(message) && error.size() > message.size(), qPrintable(error));
        else
            QCOMPARE(error, message);
    }

    void byteOrderMark_data()
    {
        QTest::addColumn<ExchangeFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("partNum");
        const QString mark(QChar(0xFEFF));
        const QString csvHeader = QStringLiteral("Part,Color,Quantity\n");
        const auto brickLinkOf = [](const QString &partNum) {
            return inventory("<ITEM><ITEMID>" + partNum + "</ITEMID></ITEM>");
        };
        const auto brickStoreOf = [](const QString &partNum) {
            return brickStore("<Item><ItemID>" + partNum + "</ItemID></Item>");
        };
        // Each format drops a single U+FEFF at the very start.
        QTest::newRow("BrickLink") << ExchangeFormat::brickLinkXml << mark + brickLinkOf("3001") << "3001";
        QTest::newRow("BrickStore") << ExchangeFormat::brickStore << mark + brickStoreOf("3001") << "3001";
        // 9999 in the CSV colour column is taken as it stands, giving the same lot as the XML
        // rows.
        QTest::newRow("CSV") << ExchangeFormat::rebrickableCsv << mark + csvHeader + "3001,9999,1" << "3001";
        // Only a mark at the very start is one: a U+FEFF anywhere else is part of the value.
        for (const QString &before : {QString(), mark}) {
            const QString with = before.isEmpty() ? QStringLiteral(", no mark") : QStringLiteral(", after a mark");
            QTest::addRow("BrickLink part number holding one%s", qPrintable(with))
                << ExchangeFormat::brickLinkXml << before + brickLinkOf(mark + "3001") << mark + "3001";
            QTest::addRow("BrickStore part number holding one%s", qPrintable(with))
                << ExchangeFormat::brickStore << before + brickStoreOf("30" + mark + "01") << "30" + mark + "01";
            QTest::addRow("CSV part number holding one%s", qPrintable(with))
                << ExchangeFormat::rebrickableCsv << before + csvHeader + "3001" + mark + ",9999,1" << "3001" + mark;
        }
        // One standing before the root element is text outside it, which XML leaves out.
        QTest::newRow("BrickLink, one after blanks")
            << ExchangeFormat::brickLinkXml << "\n " + mark + brickLinkOf(mark + "3001") << mark + "3001";
    }

    void byteOrderMark()
    {
        QFETCH(ExchangeFormat, format);
        QFETCH(QString, text);
        QFETCH(QString, partNum);
        // The string entry point sees the mark as one character and the byte one as its three
        // UTF-8 bytes; both must drop only a leading mark.
        QCOMPARE(readExchange(format, text).lots, Lots{lot(partNum, 9999, 1)});
        QCOMPARE(readExchangeFile(format, text.toUtf8()).lots, Lots{lot(partNum, 9999, 1)});
    }

    // A second mark at the start is no mark: in a CSV it stands in the first column's name.
    void onlyOneMarkIsDropped()
    {
        const QString marks(2, QChar(0xFEFF));
        const QString text = marks + QStringLiteral("Part,Color,Quantity\n3001,9999,1");
        // After one mark is dropped, the second still stands before "Part", so that name no longer
        // matches and the columns count as missing.
        const std::optional<QString> missingColumns(QStringLiteral("Servono le colonne Part, Color e Quantity"));
        QCOMPARE(formatErrorOf([&] { readExchange(ExchangeFormat::rebrickableCsv, text); }), missingColumns);
        QCOMPARE(formatErrorOf([&] { readExchangeFile(ExchangeFormat::rebrickableCsv, text.toUtf8()); }),
                 missingColumns);
    }
};

// No QApplication object is created for these tests.
QTEST_APPLESS_MAIN(TestExchangeReaders)
#include "tst_exchange_readers.moc"
