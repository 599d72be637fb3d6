#include <QtTest>

#include "data/archive/location_tree.h"
#include "data/archive/place_fixtures.h"
#include "data/exchange/exchange_fixtures.h"
#include "l10n/app_localizations.h"
#include "ui/exchange/export_decisions.h"
#include "ui/exchange/import_decisions.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui::exchange;
using kelvara::exchange::fixtures::lot;

using OptionalText = std::optional<QString>;

namespace {

const l10n::AppLocalizations &english()
{
    static const std::shared_ptr<const l10n::AppLocalizations> texts = test::localizationsFor(QStringLiteral("en"));
    return *texts;
}

// "place|condition|notes" of an import row; "-" for no place.
QString rowText(const archive::LotImportRow &row)
{
    return row.locationId.value_or(QStringLiteral("-")) + QLatin1Char('|') + row.condition + QLatin1Char('|')
        + row.notes;
}

InventoryRow inventoryRow(const archive::Lot &lot, const OptionalText &path, const OptionalText &partName)
{
    InventoryRow row;
    row.lot = lot;
    row.locationPath = path;
    if (partName) {
        row.part = catalog::CatalogPart();
        row.part->partNum = lot.partNum;
        row.part->name = *partName;
    }
    return row;
}

} // namespace

// What the import dialog and the exports decide, as plain values.
class TestExchangeDecisions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lotRows_data();
    void lotRows();
    void wantedRows_data();
    void wantedRows();
    void remarksAreMatchedOnce();
    void unknownPartNumbers();
    void unknownPartsList_data();
    void unknownPartsList();
    void summaryAndNotices();
    void exportPath_data();
    void exportPath();
    void exportedLots();
    void exportMessages();
};

void TestExchangeDecisions::lotRows_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<OptionalText>("condition");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<OptionalText>("matched");
    QTest::addColumn<bool>("useFileLocations");
    QTest::addColumn<QString>("row");

    // The default place is "def", the default condition "U".
    QTest::newRow("unmatched remark after the notes")
        << "x" << OptionalText("N") << "Shelf 9" << OptionalText() << true << "def|N|x · Shelf 9";
    QTest::newRow("unmatched remark alone") << "" << OptionalText("N") << "Shelf 9" << OptionalText() << true
                                            << "def|N|Shelf 9";
    QTest::newRow("matched remark") << "x" << OptionalText("N") << "Hall › Box" << OptionalText("box") << true
                                    << "box|N|x";
    QTest::newRow("locations off: default place, remarks dropped")
        << "x" << OptionalText("N") << "Hall › Box" << OptionalText("box") << false << "def|N|x";
    QTest::newRow("locations off, unmatched remark dropped")
        << "" << OptionalText("N") << "Shelf 9" << OptionalText() << false << "def|N|";
    QTest::newRow("no condition: the default") << "" << OptionalText() << "" << OptionalText() << true << "def|U|";
    QTest::newRow("own condition kept") << "" << OptionalText("N") << "" << OptionalText() << true << "def|N|";
}

void TestExchangeDecisions::lotRows()
{
    QFETCH(QString, notes);
    QFETCH(OptionalText, condition);
    QFETCH(QString, remarks);
    QFETCH(OptionalText, matched);
    QFETCH(bool, useFileLocations);
    QFETCH(QString, row);

    const RemarkMatches matches{.places = {matched}, .withRemarks = 1, .matched = matched ? 1 : 0};
    const QList<archive::LotImportRow> rows =
        lotImportRows({lot(QStringLiteral("3001"), 4, 7, condition, remarks, notes)}, matches,
                      {.useFileLocations = useFileLocations,
                       .defaultPlace = QStringLiteral("def"),
                       .defaultCondition = QStringLiteral("U")});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rowText(rows.constFirst()), row);
    QCOMPARE(rows.constFirst().partNum, QStringLiteral("3001"));
    QCOMPARE(rows.constFirst().colorId, 4);
    QCOMPARE(rows.constFirst().quantity, 7);
}

void TestExchangeDecisions::wantedRows_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<OptionalText>("condition");
    QTest::addColumn<QString>("wanted");

    QTest::newRow("notes equal to remarks, once") << "castle" << "castle" << OptionalText("N") << "N|castle";
    QTest::newRow("remarks after the notes") << "castle" << "wall" << OptionalText("U") << "U|castle · wall";
    QTest::newRow("remarks alone") << "" << "wall" << OptionalText("N") << "N|wall";
    QTest::newRow("any condition") << "" << "" << OptionalText() << "X|";
}

void TestExchangeDecisions::wantedRows()
{
    QFETCH(QString, notes);
    QFETCH(QString, remarks);
    QFETCH(OptionalText, condition);
    QFETCH(QString, wanted);

    const QList<archive::WantedImportRow> rows =
        wantedImportRows({lot(QStringLiteral("3023"), 14, 25, condition, remarks, notes)});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.constFirst().condition + QLatin1Char('|') + rows.constFirst().notes, wanted);
    QCOMPARE(rows.constFirst().quantity, 25);
}

void TestExchangeDecisions::remarksAreMatchedOnce()
{
    using archive::fixtures::place;
    const archive::LocationTree tree(
        {place(QStringLiteral("hall"), std::nullopt).copyWith([](archive::Location &l) { l.name = QStringLiteral("Hall"); }),
         place(QStringLiteral("box"), QStringLiteral("hall")).copyWith([](archive::Location &l) {
             l.name = QStringLiteral("Box 3");
         })});
    const kelvara::exchange::LocationMatcher matcher(tree);
    const RemarkMatches matches =
        matchRemarks({lot("a", 1, 1, {}, QStringLiteral("Hall › Box 3")), lot("b", 1, 1, {}, QStringLiteral("Shelf 9")),
                      lot("c", 1, 1), lot("d", 1, 1, {}, QStringLiteral("box 3"))},
                     matcher);
    QCOMPARE(matches.places, (QList<OptionalText>{QStringLiteral("box"), {}, {}, QStringLiteral("box")}));
    QCOMPARE(matches.withRemarks, 3);
    QCOMPARE(matches.matched, 2);
}

void TestExchangeDecisions::unknownPartNumbers()
{
    // Exact case, each once, in the order of their first lot.
    const QStringList partNums = partNumbersOf(
        {lot("a1", 1, 1), lot("3001", 1, 1), lot("A1", 1, 1), lot("a1", 2, 1), lot("973pr1", 1, 1), lot("3001", 4, 1)});
    QCOMPARE(partNums, (QStringList{"a1", "3001", "A1", "973pr1"}));
    const QHash<QString, catalog::CatalogPart> known{{QStringLiteral("3001"), {}}, {QStringLiteral("a1"), {}}};
    QCOMPARE(ui::exchange::unknownPartNumbers(partNums, known), (QStringList{"A1", "973pr1"}));
}

void TestExchangeDecisions::unknownPartsList_data()
{
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QString>("list");

    QStringList twelve;
    for (int i = 12; i >= 1; --i)
        twelve << QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("twelve") << twelve << "p01, p02, p03, p04, p05…";
    QTest::newRow("exactly five") << QStringList{"e", "d", "c", "b", "a"} << "a, b, c, d, e";
    QTest::newRow("six") << QStringList{"f", "e", "d", "c", "b", "a"} << "a, b, c, d, e…";
    // By UTF-16 code units: capitals, then small letters.
    QTest::newRow("capitals first") << QStringList{"a1", "B2", "A1", "b1"} << "A1, B2, a1, b1";
}

void TestExchangeDecisions::unknownPartsList()
{
    QFETCH(QStringList, unknown);
    QFETCH(QString, list);
    QCOMPARE(ui::exchange::unknownPartsList(unknown), list);
}

void TestExchangeDecisions::summaryAndNotices()
{
    ExchangeReadResult read;
    read.lots = {lot("3001", 0, 1200), lot("x", 0, 34)};
    read.isWantedList = true;
    read.skippedItems = 2;
    read.unknownColors = 1;
    QCOMPARE(importSummaryText(english(), QStringLiteral("en"), read, false),
             QStringLiteral("2 lots, 1,234 pieces. Identical lots already in the same location are added up."));
    QCOMPARE(importSummaryText(english(), QStringLiteral("de"), read, true),
             QStringLiteral("2 rows, 1.234 pieces. Identical rows already in the wanted list are added up."));
    QCOMPARE(importNotices(english(), read, {QStringLiteral("x")}),
             (QStringList{"The file is a BrickLink wanted list.",
                          "2 items are not parts (sets, minifigures…) and will be skipped.",
                          "1 lot has an unknown BrickLink color and will be skipped.",
                          "1 part number is not in the catalog (x): imported anyway, without name or image. BrickLink "
                          "and Rebrickable sometimes number the same part differently."}));

    const ExchangeReadResult empty;
    QCOMPARE(importSummaryText(english(), QStringLiteral("en"), empty, true),
             QStringLiteral("The file contains no parts to import."));
    QCOMPARE(importNotices(english(), empty, {}), QStringList());
}

void TestExchangeDecisions::exportPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");

    QTest::newRow("bare name") << "/d/inv" << "/d/inv.bsx";
    QTest::newRow("own extension in capitals") << "/d/INV.BSX" << "/d/INV.BSX";
    QTest::newRow("another extension") << "/d/inv.txt" << "/d/inv.txt.bsx";
    QTest::newRow("extension only in the folder") << "/d.bsx/inv" << "/d.bsx/inv.bsx";
    QTest::newRow("extension without its dot") << "/d/invbsx" << "/d/invbsx.bsx";
}

void TestExchangeDecisions::exportPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QCOMPARE(ui::exchange::exportPath(chosen, QStringLiteral("bsx")), path);
}

void TestExchangeDecisions::exportedLots()
{
    const archive::Lot placed = archive::fixtures::lot("a", "3001", 0, 4, QStringLiteral("box")).copyWith([](archive::Lot &l) {
        l.condition = QStringLiteral("U");
        l.notes = QStringLiteral("old");
    });
    const archive::Lot loose = archive::fixtures::lot("b", "x99", 4, 1, std::nullopt);
    const QList<InventoryRow> rows{inventoryRow(placed, QStringLiteral("Hall › Box 3"), QStringLiteral("Brick 2 x 4")),
                                   inventoryRow(loose, std::nullopt, std::nullopt)};
    QCOMPARE(exchangeLotsOf(rows), (QList<ExchangeLot>{lot("3001", 0, 4, QStringLiteral("U"), "Hall › Box 3", "old",
                                                           "Brick 2 x 4"),
                                                       lot("x99", 4, 1, QStringLiteral("N"))}));
    // The selection keeps the rows' order, whatever the order of the ids.
    const QList<InventoryRow> chosen = selectedLots(rows, QSet<QString>{"b", "a", "gone"});
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.at(0).lot.id, QStringLiteral("a"));
    QCOMPARE(selectedLots(rows, QSet<QString>{"b"}).constFirst().lot.id, QStringLiteral("b"));

    WantedRow any;
    any.item.id = QStringLiteral("w");
    any.item.partNum = QStringLiteral("3023");
    any.item.colorId = 14;
    any.item.quantity = 25;
    any.item.condition = QStringLiteral("X");
    any.item.notes = QStringLiteral("wall");
    WantedRow used = any;
    used.item.condition = QStringLiteral("U");
    QCOMPARE(exchangeLotsOf(QList<WantedRow>{any, used}),
             (QList<ExchangeLot>{lot("3023", 14, 25, std::nullopt, {}, "wall"), lot("3023", 14, 25, "U", {}, "wall")}));
}

void TestExchangeDecisions::exportMessages()
{
    const ExchangeWriteResult allSkipped{.text = {}, .written = 0, .skippedColors = 2, .skippedParts = 0};
    QCOMPARE(exportDoneText(english(), allSkipped, QStringLiteral("/d/inv.bsx")),
             QStringLiteral("Exported 0 lots to /d/inv.bsx. 2 lots skipped: color without a BrickLink equivalent."));
    const ExchangeWriteResult some{.text = {}, .written = 3, .skippedColors = 0, .skippedParts = 1};
    QCOMPARE(wantedCopiedText(english(), some),
             QStringLiteral("3 rows copied to the clipboard. 1 lot skipped: part number that no file can hold."));
    QCOMPARE(exportDoneText(english(), {.text = {}, .written = 1, .skippedColors = 0, .skippedParts = 0},
                            QStringLiteral("/d/w.xml")),
             QStringLiteral("Exported 1 lot to /d/w.xml."));
}

QTEST_MAIN(TestExchangeDecisions)
#include "tst_exchange_decisions.moc"
