/*
 * Tests the plain-value functions behind the import dialog and the exports, with no window or
 * database: how read lots become import rows, what the dialog and its notices say, how export
 * paths, selections and colour questions are decided, and how reader errors are worded. Most
 * checks are QtTest data-driven pairs, where each `_data` slot fills a table of rows and its twin
 * fetches one row per run and compares. Texts are checked through the English localizations, with
 * German, Spanish, French, Italian and Portuguese where a number must agree with its noun. Lots
 * are built with the exchange and archive fixtures, and inventory rows with the local helper.
 */
#include <QtTest>

#include "data/archive/location_tree.h"
#include "data/archive/place_fixtures.h"
#include "data/exchange/exchange_fixtures.h"
#include "l10n/app_localizations.h"
#include "ui/exchange/exchange_errors.h"
#include "ui/exchange/export_decisions.h"
#include "ui/exchange/import_decisions.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui::exchange;
using kelvara::exchange::fixtures::lot;

using OptionalText = std::optional<QString>;

namespace {

// Every English check shares one set of localizations. The function-local static is built on first
// use and lives to the end of the run, so the returned reference never dangles.
const l10n::AppLocalizations &english()
{
    // Held as a shared pointer to const; only the dereferenced object is handed out.
    static const std::shared_ptr<const l10n::AppLocalizations> texts = test::localizationsFor(QStringLiteral("en"));
    return *texts;
}

// "place|condition|notes" of an import row; "-" for no place.
QString rowText(const archive::LotImportRow &row)
{
    // A row with no place shows "-". Condition and notes go in as they stand, so empty notes leave
    // a trailing "|" (for example "def|U|").
    return row.locationId.value_or(QStringLiteral("-")) + QLatin1Char('|') + row.condition + QLatin1Char('|')
        + row.notes;
}

// Builds the inventory row the export functions read. The lot is copied in, and the path goes in
// as given, so an absent path stays absent.
InventoryRow inventoryRow(const archive::Lot &lot, const OptionalText &path, const OptionalText &partName)
{
    // Fields not set here keep their defaults, so `color` stays empty unless a caller fills it, as
    // `unwritableColorsNamed` and `colorsQuestion` do.
    InventoryRow row;
    row.lot = lot;
    row.locationPath = path;
    // The catalogue part is made only when a name is given. Without one the row carries no part,
    // like a part number the catalogue lacks.
    if (partName) {
        row.part = catalog::CatalogPart();
        // The part number is copied from the lot so that part and lot always agree.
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
    // QtTest runs each `_data` slot first to build its table, then the slot of the same name
    // without the suffix once per row. Both names must stay paired.
    void lotRows_data();
    void lotRows();
    void wantedRows_data();
    void wantedRows();
    void remarksAreMatchedOnce();
    void unknownPartNumbers();
    void unknownPartsList_data();
    void unknownPartsList();
    void summaryAndNotices();
    void countsAgreeWithTheirNumber_data();
    void countsAgreeWithTheirNumber();
    void noticesByKind_data();
    void noticesByKind();
    void unknownColorsList_data();
    void unknownColorsList();
    void titleKeepsBothEndsOfTheName_data();
    void titleKeepsBothEndsOfTheName();
    void exportPath_data();
    void exportPath();
    void exportedLots();
    void exportMessages();
    void unwritableColorsNamed();
    void colorsQuestion_data();
    void colorsQuestion();
    void readerErrorsInTheUsersLanguage_data();
    void readerErrorsInTheUsersLanguage();
};

// Each row is one lot of part 3001, colour 4, quantity 7. Only its notes, condition and remark
// vary, along with whether the file's locations are used and what the matcher found.
void TestExchangeDecisions::lotRows_data()
{
    // Notes of the lot as read from the file.
    QTest::addColumn<QString>("notes");
    // Condition from the file; empty means the file gave none.
    QTest::addColumn<OptionalText>("condition");
    // The lot's remark text, which the matcher tries to read as a place.
    QTest::addColumn<QString>("remarks");
    // The place id the matcher found for the remark, or empty when none was found.
    QTest::addColumn<OptionalText>("matched");
    QTest::addColumn<bool>("useFileLocations");
    QTest::addColumn<QString>("row");

    // The default place is "def", the default condition "U".
    QTest::newRow("unmatched remark after the notes")
        << "x" << OptionalText("N") << "Shelf 9" << OptionalText() << true << "def|N|x · Shelf 9";
    QTest::newRow("unmatched remark alone") << "" << OptionalText("N") << "Shelf 9" << OptionalText() << true
                                            << "def|N|Shelf 9";
    // A matched remark becomes the place and is not copied into the notes.
    QTest::newRow("matched remark") << "x" << OptionalText("N") << "Hall › Box" << OptionalText("box") << true
                                    << "box|N|x";
    // With file locations off, every row goes to the default place and the remark is dropped, even
    // when it matched.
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

    // The matches are built by hand, with one entry per lot, in the order of the lots. The counts
    // describe one lot with a remark, which matched only when `matched` is set.
    const RemarkMatches matches{.places = {matched}, .withRemarks = 1, .matched = matched ? 1 : 0};
    // `lot` takes part, colour, quantity, condition, remarks and notes in that order, as the later
    // calls in this file also show.
    const QList<archive::LotImportRow> rows =
        lotImportRows({lot(QStringLiteral("3001"), 4, 7, condition, remarks, notes)}, matches,
                      {.useFileLocations = useFileLocations,
                       .defaultPlace = QStringLiteral("def"),
                       .defaultCondition = QStringLiteral("U")});
    // One lot in must give exactly one row out; part, colour and quantity pass through unchanged.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rowText(rows.constFirst()), row);
    QCOMPARE(rows.constFirst().partNum, QStringLiteral("3001"));
    QCOMPARE(rows.constFirst().colorId, 4);
    QCOMPARE(rows.constFirst().quantity, 7);
}

// Wanted-list rows have no place and no default condition: remarks fold into the notes, and a
// missing condition becomes "X".
void TestExchangeDecisions::wantedRows_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<OptionalText>("condition");
    QTest::addColumn<QString>("wanted");

    // When notes and remarks are the same text, the text is kept once rather than written as
    // "castle · castle".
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

    // Part 3023, colour 14, quantity 25; only the quantity is checked among these, besides
    // condition and notes.
    const QList<archive::WantedImportRow> rows =
        wantedImportRows({lot(QStringLiteral("3023"), 14, 25, condition, remarks, notes)});
    QCOMPARE(rows.size(), 1);
    // Condition and notes are joined the way the data rows write them.
    QCOMPARE(rows.constFirst().condition + QLatin1Char('|') + rows.constFirst().notes, wanted);
    QCOMPARE(rows.constFirst().quantity, 25);
}

void TestExchangeDecisions::remarksAreMatchedOnce()
{
    using archive::fixtures::place;
    // A two-level tree: "box", named "Box 3", sits inside "hall", named "Hall".
    const archive::LocationTree tree(
        {place(QStringLiteral("hall"), std::nullopt).copyWith([](archive::Location &l) { l.name = QStringLiteral("Hall"); }),
         place(QStringLiteral("box"), QStringLiteral("hall")).copyWith([](archive::Location &l) {
             l.name = QStringLiteral("Box 3");
         })});
    const kelvara::exchange::LocationMatcher matcher(tree);
    // Four lots: a full path, a remark no place has, no remark at all, and the bare name in small
    // letters.
    const RemarkMatches matches =
        matchRemarks({lot("a", 1, 1, {}, QStringLiteral("Hall › Box 3")), lot("b", 1, 1, {}, QStringLiteral("Shelf 9")),
                      lot("c", 1, 1), lot("d", 1, 1, {}, QStringLiteral("box 3"))},
                     matcher);
    // The result has one entry per lot, in order. The full path and the lower-case "box 3" both
    // find the box, so the matcher does not need the path or exact case.
    QCOMPARE(matches.places, (QList<OptionalText>{QStringLiteral("box"), {}, {}, QStringLiteral("box")}));
    // The lot without a remark counts toward neither total: three lots carry a remark, and two of
    // them matched.
    QCOMPARE(matches.withRemarks, 3);
    QCOMPARE(matches.matched, 2);
}

void TestExchangeDecisions::unknownPartNumbers()
{
    // Exact case, each once, in the order of their first lot.
    const QStringList partNums = partNumbersOf(
        {lot("a1", 1, 1), lot("3001", 1, 1), lot("A1", 1, 1), lot("a1", 2, 1), lot("973pr1", 1, 1), lot("3001", 4, 1)});
    // "a1" and "A1" are both kept because the comparison is case-sensitive; the repeated "a1" and
    // "3001" are dropped.
    QCOMPARE(partNums, (QStringList{"a1", "3001", "A1", "973pr1"}));
    // Only the keys matter; the catalogue parts are left default-built.
    const QHash<QString, catalog::CatalogPart> known{{QStringLiteral("3001"), {}}, {QStringLiteral("a1"), {}}};
    // Lookup is exact, so "A1" is unknown even though "a1" is known.
    QCOMPARE(ui::exchange::unknownPartNumbers(partNums, known), (QStringList{"A1", "973pr1"}));
}

void TestExchangeDecisions::unknownPartsList_data()
{
    // The unknown part numbers, in whatever order the caller gives them.
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QString>("list");

    // Built from p12 down to p01, zero-padded to two digits so that string order matches numeric
    // order. The expected text proves the list is sorted before it is cut.
    QStringList twelve;
    for (int i = 12; i >= 1; --i)
        twelve << QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
    // Twelve names give the first five and an ellipsis; "exactly five" shows that no ellipsis
    // appears when nothing is cut.
    QTest::newRow("twelve") << twelve << "p01, p02, p03, p04, p05…";
    QTest::newRow("exactly five") << QStringList{"e", "d", "c", "b", "a"} << "a, b, c, d, e";
    QTest::newRow("six") << QStringList{"f", "e", "d", "c", "b", "a"} << "a, b, c, d, e…";
    // By UTF-16 code units: capitals, then small letters.
    QTest::newRow("capitals first") << QStringList{"a1", "B2", "A1", "b1"} << "A1, B2, a1, b1";
    // A character that shows nothing, or no more than a blank, is named by its code point, so that
    // the number is not taken for one the catalogue has.
    QTest::newRow("byte-order mark") << QStringList{QStringLiteral("3003\uFEFF")} << "3003<U+FEFF>";
    QTest::newRow("format characters inside")
        << QStringList{QStringLiteral("3\u00AD023"), QStringLiteral("30\u200B01")} << "30<U+200B>01, 3<U+00AD>023";
    // This order also shows that sorting happens before escaping: raw tab (9) sorts before "0",
    // but the escaped "<" (0x3C) would sort after "0" (0x30).
    QTest::newRow("control character and a blank that is not one")
        << QStringList{QStringLiteral("30\t01"), QStringLiteral("3001\u00A0b")} << "30<U+0009>01, 3001<U+00A0>b";
    // The plane-14 character is escaped with five hex digits. The visible emoji in the second
    // entry stays as it is, which shows that escaping depends on the kind of character, not on its
    // plane.
    QTest::newRow("beyond the basic plane")
        << QStringList{QStringLiteral("3001") + QString::fromUcs4(U"\U000E0001"), QStringLiteral("4\U0001F9F1")}
        << "3001<U+E0001>, 4\U0001F9F1";
    // A high surrogate with no low one is not a valid pair; it is named by its code unit.
    QTest::newRow("lone surrogate") << QStringList{QStringLiteral("3001") + QChar(0xD800)} << "3001<U+D800>";
    // Non-ASCII letters and a plain space are shown unescaped.
    QTest::newRow("letters beyond ASCII and blanks stay") << QStringList{QStringLiteral("973pb ü")} << "973pb ü";
}

void TestExchangeDecisions::unknownPartsList()
{
    QFETCH(QStringList, unknown);
    QFETCH(QString, list);
    QCOMPARE(ui::exchange::unknownPartsList(unknown), list);
}

void TestExchangeDecisions::summaryAndNotices()
{
    // Two lots of 1200 and 34 pieces, so the summary counts 2 lots and 1,234 pieces. Colour 0 is
    // used for both.
    ExchangeReadResult read;
    read.lots = {lot("3001", 0, 1200), lot("x", 0, 34)};
    read.isWantedList = true;
    read.skippedItems = 2;
    read.unknownColors = 1;
    read.unknownColorLots = {{QStringLiteral("30"), 1}};
    // The wording follows the last argument rather than `isWantedList`: false gives "lots" even
    // though the read says wanted list.
    QCOMPARE(importSummaryText(english(), QStringLiteral("en"), read, false),
             QStringLiteral("2 lots, 1,234 pieces. Identical lots already in the same location are added up."));
    // The number format follows the language-code argument, not the texts: English words with "de"
    // group 1,234 as "1.234".
    QCOMPARE(importSummaryText(english(), QStringLiteral("de"), read, true),
             QStringLiteral("2 rows, 1.234 pieces. Identical rows already in the wanted list are added up."));
    // Notices come in a fixed order: wanted-list note, skipped non-parts, unknown BrickLink
    // colours with their codes, then part numbers the catalogue lacks, named from the list passed
    // in.
    QCOMPARE(importNoticeTexts(english(), read, {QStringLiteral("x")}),
             (QStringList{"The file is a BrickLink wanted list.",
                          "2 items are not parts (sets, minifigures…) and will be skipped.",
                          "1 lot has an unknown BrickLink color (#30) and will be skipped.",
                          "1 part number is not in the catalog (x): imported anyway, without name or image. BrickLink "
                          "and Rebrickable sometimes number the same part differently."}));

    // A default read has no lots and no counts.
    const ExchangeReadResult empty;
    // With nothing to import, the summary is one fixed sentence whatever the flag, and there are
    // no notices.
    QCOMPARE(importSummaryText(english(), QStringLiteral("en"), empty, true),
             QStringLiteral("The file contains no parts to import."));
    QCOMPARE(importNoticeTexts(english(), empty, {}), QStringList());
}

// Each number of the import dialog with the form of its noun, in every language: one lot of one
// piece, a place recognised among one lot, and one recognised among three.
void TestExchangeDecisions::countsAgreeWithTheirNumber_data()
{
    // The text the localizations produced, computed in this data slot.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // One lot of one piece, and three lots of one piece each, cover the singular and plural forms.
    ExchangeReadResult one;
    one.lots = {lot("3001", 0, 1)};
    ExchangeReadResult three;
    three.lots = {lot("3001", 0, 1), lot("3002", 0, 1), lot("3003", 0, 1)};
    // For one language, builds five texts and adds one row per text, named like "de 1 of 3 lots".
    // `what` and `expected` must list their entries in the same order as `texts`.
    const auto add = [&](const char *language, const QStringList &expected) {
        const auto l = test::localizationsFor(QString::fromLatin1(language));
        const QString code = QString::fromLatin1(language);
        // Summary as lots, as rows, and for three lots, then the location sentence for 0 of 1 and
        // for 1 of 3.
        const QStringList texts = {importSummaryText(*l, code, one, false), importSummaryText(*l, code, one, true),
                                   importSummaryText(*l, code, three, false), l->importLocationsMatched(0, 1),
                                   l->importLocationsMatched(1, 3)};
        const char *const what[] = {"1 lot of 1 piece", "1 row of 1 piece", "3 lots of 3 pieces", "0 of 1 lot",
                                    "1 of 3 lots"};
        // A mismatch then reports the language and the form by row name instead of a bare index.
        for (qsizetype i = 0; i < texts.size(); ++i)
            QTest::addRow("%s %s", language, what[i]) << texts.at(i) << expected.at(i);
    };
    add("en", {"1 lot, 1 piece. Identical lots already in the same location are added up.",
               "1 row, 1 piece. Identical rows already in the wanted list are added up.",
               "3 lots, 3 pieces. Identical lots already in the same location are added up.",
               "Recognized for 0 of 1 lot. The others go to the location below, with the text in their notes.",
               "Recognized for 1 of 3 lots. The others go to the location below, with the text in their notes."});
    add("de", {"1 Posten, 1 Teil. Gleiche Posten am selben Lagerort werden addiert.",
               "1 Zeile, 1 Teil. Gleiche Zeilen, die schon auf der Wunschliste stehen, werden addiert.",
               "3 Posten, 3 Teile. Gleiche Posten am selben Lagerort werden addiert.",
               "Für 0 von 1 Posten erkannt. Die anderen kommen an den Lagerort unten, mit dem Text in ihren Notizen.",
               "Für 1 von 3 Posten erkannt. Die anderen kommen an den Lagerort unten, mit dem Text in ihren Notizen."});
    // The Spanish and French forms for 0 of 1 use the plural ("0 lotes de 1", "0 lots sur 1"),
    // unlike the English and Portuguese; this test pins each language's own choice.
    add("es", {"1 lote, 1 pieza. Los lotes idénticos que ya estén en la misma ubicación se suman.",
               "1 fila, 1 pieza. Las filas idénticas que ya estén en la lista de deseos se suman.",
               "3 lotes, 3 piezas. Los lotes idénticos que ya estén en la misma ubicación se suman.",
               "Ubicaciones reconocidas para 0 lotes de 1. Los demás van a la ubicación de abajo, con el texto en sus notas.",
               "Ubicación reconocida para 1 lote de 3. Los demás van a la ubicación de abajo, con el texto en sus notas."});
    add("fr", {"1 lot, 1 pièce. Les lots identiques déjà au même emplacement sont additionnés.",
               "1 ligne, 1 pièce. Les lignes identiques déjà dans la liste de souhaits sont additionnées.",
               "3 lots, 3 pièces. Les lots identiques déjà au même emplacement sont additionnés.",
               "Reconnus pour 0 lots sur 1. Les autres vont à l'emplacement ci-dessous, avec le texte dans leurs notes.",
               "Reconnus pour 1 lot sur 3. Les autres vont à l'emplacement ci-dessous, avec le texte dans leurs notes."});
    add("it", {"1 lotto, 1 pezzo. Quelli uguali già presenti nella stessa posizione vengono sommati.",
               "1 riga, 1 pezzo. Le righe uguali già nella wanted list vengono sommate.",
               "3 lotti, 3 pezzi. Quelli uguali già presenti nella stessa posizione vengono sommati.",
               "Posizioni riconosciute per 0 lotti su 1. Per gli altri si usa la posizione qui sotto e il testo finisce nelle note.",
               "Posizione riconosciuta per 1 lotto su 3. Per gli altri si usa la posizione qui sotto e il testo finisce nelle note."});
    add("pt", {"1 lote, 1 peça. Lotes idênticos já no mesmo local são somados.",
               "1 linha, 1 peça. Linhas idênticas já na lista de desejos são somadas.",
               "3 lotes, 3 peças. Lotes idênticos já no mesmo local são somados.",
               "Reconhecidos para 0 de 1 lote. Os outros vão para o local abaixo, com o texto nas notas.",
               "Reconhecidos para 1 de 3 lotes. Os outros vão para o local abaixo, com o texto nas notas."});
}

void TestExchangeDecisions::countsAgreeWithTheirNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// What the dialog says it leaves out, one line per kind, in a fixed order; colours the catalogue
// lacks are imported and named.
void TestExchangeDecisions::noticesByKind_data()
{
    // The four counts are fed into `skippedItems`, `zeroQuantity`, `unknownColors` and
    // `invalidItems`, in that order.
    QTest::addColumn<QList<qsizetype>>("counts"); // not parts, quantity 0, BrickLink colours, invalid
    // One lot of 3001 per entry; the catalogue given below knows colours 0, 4 and 15.
    QTest::addColumn<QList<int>>("lotColors");
    QTest::addColumn<QStringList>("texts");

    // Known colours only, and no counts, give no notices at all.
    QTest::newRow("nothing left out") << QList<qsizetype>{0, 0, 0, 0} << QList<int>{4, 4} << QStringList();
    QTest::newRow("every kind once")
        << QList<qsizetype>{1, 1, 1, 1} << QList<int>{4}
        << QStringList{"1 item is not a part (sets, minifigures…) and will be skipped.",
                       "1 row has a quantity of 0 or less and will be skipped.",
                       "1 lot has an unknown BrickLink color (#30) and will be skipped.",
                       "1 row has no usable part number and will be skipped."};
    // Zero counts give no line, and large counts are grouped ("1,200").
    QTest::newRow("many, counts grouped")
        << QList<qsizetype>{1200, 3, 0, 2} << QList<int>{4}
        << QStringList{"1,200 items are not parts (sets, minifigures…) and will be skipped.",
                       "3 rows have a quantity of 0 or less and will be skipped.",
                       "2 rows have no usable part number and will be skipped."};
    // The unknown colour is named once but counted per lot: two lots of 123456 give "2 lots …
    // (#123456)".
    QTest::newRow("a colour the catalogue lacks")
        << QList<qsizetype>{0, 0, 0, 0} << QList<int>{4, 123456, 123456}
        << QStringList{"2 lots have colors that are not in the catalog (#123456): imported anyway, shown by their "
                       "number."};
    // Six unknown colours: the first five are named, then "…".
    QTest::newRow("six colours the catalogue lacks")
        << QList<qsizetype>{0, 1, 0, 0} << QList<int>{91, 92, 93, 94, 95, 96}
        << QStringList{"1 row has a quantity of 0 or less and will be skipped.",
                       "6 lots have colors that are not in the catalog (#91, #92, #93, #94, #95…): imported anyway, "
                       "shown by their number."};
}

void TestExchangeDecisions::noticesByKind()
{
    QFETCH(QList<qsizetype>, counts);
    QFETCH(QList<int>, lotColors);
    QFETCH(QStringList, texts);
    ExchangeReadResult read;
    read.skippedItems = counts.at(0);
    read.zeroQuantity = counts.at(1);
    read.unknownColors = counts.at(2);
    // The unknown BrickLink colour is given only when counted, always as code "30" with the same
    // lot count.
    if (counts.at(2) > 0)
        read.unknownColorLots = {{QStringLiteral("30"), counts.at(2)}};
    read.invalidItems = counts.at(3);
    for (const int color : lotColors)
        read.lots.append(lot("3001", color, 1));
    // Colours of the lots that the catalogue set lacks; passed to the notices as their fourth
    // argument.
    const UnknownCatalogColors unknown = unknownCatalogColors(read.lots, {0, 4, 15});
    QCOMPARE(importNoticeTexts(english(), read, {}, unknown), texts);
}

// The BrickLink colours an import leaves out, as the file writes them: the first five, each with
// its lots when there are several.
void TestExchangeDecisions::unknownColorsList_data()
{
    using kelvara::exchange::UnknownColor;
    QTest::addColumn<QList<UnknownColor>>("colors");
    QTest::addColumn<QString>("list");
    // A single colour is shown without its lot count; counts appear only when there are several.
    QTest::newRow("one colour") << QList<UnknownColor>{{"241", 3}} << "#241";
    // Numeric codes get "#" ("-1" becomes "#-1"), while a name such as "Black" is shown as it is.
    QTest::newRow("several")
        << QList<UnknownColor>{{"241", 3}, {"Black", 1}, {"-1", 2}} << "#241: 3 lots, Black: 1 lot, #-1: 2 lots";
    // The sixth colour is dropped for "…", whatever its count.
    QTest::newRow("six")
        << QList<UnknownColor>{{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 9}}
        << "#1: 1 lot, #2: 1 lot, #3: 1 lot, #4: 1 lot, #5: 1 lot…";
    // The text keeps 15 characters ("Light Bluish Gr") and then "…".
    QTest::newRow("a long text cut") << QList<UnknownColor>{{"Light Bluish Gray Metallic", 2}} << "Light Bluish Gr…";
}

void TestExchangeDecisions::unknownColorsList()
{
    QFETCH(QList<kelvara::exchange::UnknownColor>, colors);
    QFETCH(QString, list);
    QCOMPARE(ui::exchange::unknownColorsList(english(), colors), list);
}

void TestExchangeDecisions::titleKeepsBothEndsOfTheName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    // With `whole` false, at least this many characters of the file name must survive at each end.
    QTest::addColumn<int>("kept"); // characters kept at least at either end

    QTest::newRow("short name, whole") << "parts.bsx" << 480 << true << 9;
    QTest::newRow("long name, cut in the middle")
        << "mobile_police_station_and_helicopter_complete_inventory_60047288.bsx" << 300 << false << 4;
    QTest::newRow("narrow window") << "mobile_police_station_60047288.bsx" << 160 << false << 1;
}

void TestExchangeDecisions::titleKeepsBothEndsOfTheName()
{
    QFETCH(QString, fileName);
    QFETCH(int, width);
    QFETCH(bool, whole);
    QFETCH(int, kept);
    // The function and the check measure with the same metrics, so the width test holds whichever
    // font the system substitutes for Nunito.
    const QFontMetrics metrics(QFont(QStringLiteral("Nunito"), 16));
    const QString title = fittedImportTitle(english(), fileName, metrics, width);
    // The title must fit the width in every case, whole or cut.
    QVERIFY2(metrics.horizontalAdvance(title) <= width, qPrintable(title));
    if (whole) {
        QCOMPARE(title, QStringLiteral("Import ") + fileName);
        return;
    }
    // The cut is in the middle: the "Import " prefix and the start of the name come first, and the
    // end of the name, with its extension, stays.
    QVERIFY2(title.startsWith(QStringLiteral("Import ") + fileName.left(kept)), qPrintable(title));
    QVERIFY2(title.endsWith(fileName.right(kept)), qPrintable(title));
    QVERIFY(title.contains(QStringLiteral("…")));
}

void TestExchangeDecisions::exportPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");

    // The extension is added unless the file name already ends in ".bsx", compared without regard
    // to case.
    QTest::newRow("bare name") << "/d/inv" << "/d/inv.bsx";
    QTest::newRow("own extension in capitals") << "/d/INV.BSX" << "/d/INV.BSX";
    // Another extension is kept, and ".bsx" is appended after it.
    QTest::newRow("another extension") << "/d/inv.txt" << "/d/inv.txt.bsx";
    // A ".bsx" in the folder name does not count; only the file name is examined.
    QTest::newRow("extension only in the folder") << "/d.bsx/inv" << "/d.bsx/inv.bsx";
    // "bsx" without its dot is not an extension.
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
    // A placed lot: part 3001, colour 0, four pieces, in "box", with condition U and notes "old".
    const archive::Lot placed = archive::fixtures::lot("a", "3001", 0, 4, QStringLiteral("box")).copyWith([](archive::Lot &l) {
        l.condition = QStringLiteral("U");
        l.notes = QStringLiteral("old");
    });
    // A loose lot with no place. `inventoryRow` gives it no path and no catalogue part.
    const archive::Lot loose = archive::fixtures::lot("b", "x99", 4, 1, std::nullopt);
    const QList<InventoryRow> rows{inventoryRow(placed, QStringLiteral("Hall › Box 3"), QStringLiteral("Brick 2 x 4")),
                                   inventoryRow(loose, std::nullopt, std::nullopt)};
    // The placed row exports its path as remarks and the part name as the name. The loose one has
    // neither, and its condition comes out as "N".
    QCOMPARE(exchangeLotsOf(rows), (QList<ExchangeLot>{lot("3001", 0, 4, QStringLiteral("U"), "Hall › Box 3", "old",
                                                           "Brick 2 x 4"),
                                                       lot("x99", 4, 1, QStringLiteral("N"))}));
    // The selection keeps the rows' order, whatever the order of the ids.
    const QList<InventoryRow> chosen = selectedLots(rows, QSet<QString>{"b", "a", "gone"});
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.at(0).lot.id, QStringLiteral("a"));
    QCOMPARE(selectedLots(rows, QSet<QString>{"b"}).constFirst().lot.id, QStringLiteral("b"));

    // Condition "X" exports as no condition; any other condition, such as "U", is written as it
    // is.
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
    // Nothing written: the count still reads "0 lots", followed by the reason for the two skipped
    // lots.
    const ExchangeWriteResult allSkipped{.text = {}, .written = 0, .skippedColors = 2, .skippedParts = 0};
    QCOMPARE(exportDoneText(english(), allSkipped, QStringLiteral("/d/inv.bsx")),
             QStringLiteral("Exported 0 lots to /d/inv.bsx. 2 lots skipped: color without a BrickLink equivalent."));
    // Skipped parts have their own reason, and in the wanted-list text the unit is "rows".
    const ExchangeWriteResult some{.text = {}, .written = 3, .skippedColors = 0, .skippedParts = 1};
    QCOMPARE(wantedCopiedText(english(), some),
             QStringLiteral("3 rows copied to the clipboard. 1 row skipped: part number that no file can hold."));
    // The wanted list counts rows, never lots.
    const ExchangeWriteResult wanted{.text = {}, .written = 1234, .skippedColors = 2, .skippedParts = 0};
    QCOMPARE(wantedSavedText(english(), wanted, QStringLiteral("/d/wanted.xml")),
             QStringLiteral("Exported 1,234 rows to /d/wanted.xml. 2 rows skipped: color without a BrickLink "
                            "equivalent."));
    // With nothing skipped there is no second sentence, and a count of 1 takes the singular.
    QCOMPARE(exportDoneText(english(), {.text = {}, .written = 1, .skippedColors = 0, .skippedParts = 0},
                            QStringLiteral("/d/w.xml")),
             QStringLiteral("Exported 1 lot to /d/w.xml."));
}

// Before writing, the lots whose colour no BrickLink file can hold are counted and the first of them
// named, each part and colour once.
void TestExchangeDecisions::unwritableColorsNamed()
{
    // Builds an inventory row whose catalogue colour carries the given id and name, so examples
    // name the colour rather than its number.
    const auto row = [](const char *id, const char *part, int color, qint64 quantity, const char *colorName) {
        InventoryRow r = inventoryRow(archive::fixtures::lot(id, part, color, quantity, std::nullopt), std::nullopt,
                                      std::nullopt);
        r.color = catalog::CatalogColor();
        r.color->id = color;
        r.color->name = QString::fromUtf8(colorName);
        return r;
    };
    // Pearl Titanium is written through its write-only pair; the others have no BrickLink id.
    const QList<InventoryRow> rows{row("a", "3001", 1103, 10, "Pearl Titanium"), row("b", "3001", 0, 5, "Black"),
                                   row("c", "3023", 1006, 1000, "Trans-Light Royal Blue"),
                                   row("d", "3710", 1135, 4, "Metal"), row("e", "3023", 1006, 2, "Trans-Light Royal Blue"),
                                   row("f", "3666", 1144, 4, "Chrome Red"), row("g", "3001", 1006, 1, "Trans-Light Royal Blue")};
    const UnwritableColors found = unwritableColors(rows);
    QCOMPARE(found.lots, 5);
    QCOMPARE(found.pieces, 1011);
    // Examples are part and colour pairs, each once: e repeats c's pair and is not named again. At
    // most three are named, so g's new pair becomes "…".
    QCOMPARE(found.examples, QStringLiteral("3023 Trans-Light Royal Blue, 3710 Metal, 3666 Chrome Red, …"));
    QCOMPARE(unwritableColorsText(english(), found, false),
             QStringLiteral("5 lots (1,011 pieces) have colors that BrickLink files cannot hold: 3023 Trans-Light "
                            "Royal Blue, 3710 Metal, 3666 Chrome Red, …"));
    QCOMPARE(found.writable, 2);
    UnwritableColors none;
    none.writable = 2;
    // Only writable lots: every other field stays at its default.
    QCOMPARE(unwritableColors(rows.mid(0, 2)), none);
    // The two BrickLink formats limit colours; Rebrickable CSV does not.
    QVERIFY(limitsColors(ExchangeFormat::brickStore));
    QVERIFY(limitsColors(ExchangeFormat::brickLinkXml));
    QVERIFY(!limitsColors(ExchangeFormat::rebrickableCsv));

    // The wanted row has no catalogue colour, so the example names it "#1006". Two identical rows
    // are named once but counted twice, and `true` words them as rows.
    WantedRow wanted;
    wanted.item.partNum = QStringLiteral("3001");
    wanted.item.colorId = 1006;
    wanted.item.quantity = 1;
    QCOMPARE(unwritableColorsText(english(), unwritableColors(QList<WantedRow>{wanted, wanted}), true),
             QStringLiteral("2 rows (2 pieces) have colors that BrickLink files cannot hold: 3001 #1006"));
}

// The question before a BrickLink file: the lots it leaves out and those that read back in another
// colour, each colour once with its lots; nothing to ask when there are neither.
void TestExchangeDecisions::colorsQuestion_data()
{
    // Each colour becomes one lot or row of part 3001 with quantity 1.
    QTest::addColumn<QList<int>>("colors"); // one lot each
    QTest::addColumn<bool>("wantedRows");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // Empty: nothing can be written, and the question offers only to close.
    QTest::addColumn<QString>("confirm");

    // Ends every message that includes a recoloured colour.
    const QString note = QStringLiteral("BrickLink files hold one number for both colors: read back, they come in "
                                        "BrickLink's.");
    // All three colours are writable without recolouring, so there is no question at all.
    QTest::newRow("nothing to ask") << QList<int>{0, 4, 1089} << false << "" << "" << "";
    // 1103 appears three times, giving "3 lots"; 0 needs neither a warning nor a recolour.
    QTest::newRow("other colours only")
        << QList<int>{1103, 0, 112, 1103, 1103} << false << "Export with other colors?"
        << "3 lots of Pearl Titanium are written as BrickLink's Pearl Dark Gray.\n1 lot of Medium Bluish Violet is "
           "written as BrickLink's Medium Violet.\n" + note
        << "Export";
    // Both parts appear: the left-out lots first, then a blank line, then the recolouring.
    // Something can still be written, so the confirm button is "Write the rest".
    QTest::newRow("left out and other colours")
        << QList<int>{1006, 1051} << false << "Write without some lots?"
        << "1 lot (1 piece) has a color that BrickLink files cannot hold: 3001 #1006\n\n1 lot of Pastel Blue is "
           "written as BrickLink's #313.\n" + note
        << "Write the rest";
    // 1076 has no name in the catalogue, so it is shown as "#1076".
    QTest::newRow("wanted rows")
        << QList<int>{1076, 1076} << true << "Export with other colors?"
        << "2 rows of #1076 are written as BrickLink's Vibrant Yellow.\n" + note << "Export";
    // Nothing can be written, so `writesSomething` is false and no confirm label is checked.
    QTest::newRow("no lot left")
        << QList<int>{1006, 10000} << false << "No lot can be written"
        << "2 lots (2 pieces) have colors that BrickLink files cannot hold: 3001 #1006, 3001 #10000" << "";
    QTest::newRow("no wanted row left")
        << QList<int>{1006} << true << "No row can be written"
        << "1 row (1 piece) has a color that BrickLink files cannot hold: 3001 #1006" << "";
}

void TestExchangeDecisions::colorsQuestion()
{
    QFETCH(QList<int>, colors);
    QFETCH(bool, wantedRows);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, confirm);
    // The catalogue names some colours; 313 and 1076 it lacks.
    QHash<int, catalog::CatalogColor> names;
    // The first element spells out `std::pair`, which fixes the list's type for the rest.
    for (const auto &[id, name] : {std::pair{148, "Pearl Dark Gray"}, {1001, "Medium Violet"}, {1062, "Vibrant Yellow"},
                                   {1103, "Pearl Titanium"}, {112, "Medium Bluish Violet"}, {1051, "Pastel Blue"}}) {
        // `operator[]` inserts a default colour on first use, which is then filled in.
        names[id].id = id;
        names[id].name = QString::fromUtf8(name);
    }
    std::optional<ColorsQuestion> question;
    // Both branches build the same rows, as wanted rows or as inventory rows, and ask the same
    // question; the last argument picks "rows" or "lots".
    if (wantedRows) {
        QList<WantedRow> rows;
        for (const int color : colors) {
            WantedRow row;
            row.item.partNum = QStringLiteral("3001");
            row.item.colorId = color;
            row.item.quantity = 1;
            // Rows get a catalogue colour only when the catalogue names it; otherwise they are
            // shown by number.
            if (names.contains(color))
                row.color = names.value(color);
            rows.append(row);
        }
        question = ui::exchange::colorsQuestion(english(), unwritableColors(rows), recoloredColors(rows, names), true);
    } else {
        QList<InventoryRow> rows;
        for (const int color : colors) {
            InventoryRow row = inventoryRow(archive::fixtures::lot("a", "3001", color, 1, std::nullopt), std::nullopt,
                                            std::nullopt);
            if (names.contains(color))
                row.color = names.value(color);
            rows.append(row);
        }
        question = ui::exchange::colorsQuestion(english(), unwritableColors(rows), recoloredColors(rows, names), false);
    }
    // An empty title in the data means that no question may be returned.
    if (title.isEmpty()) {
        QVERIFY(!question);
        return;
    }
    QVERIFY(question);
    QCOMPARE(question->title, title);
    QCOMPARE(question->message, message);
    // An empty confirm label stands for a question that can only be closed.
    QCOMPARE(question->writesSomething, !confirm.isEmpty());
    if (question->writesSomething)
        QCOMPARE(question->confirmLabel, confirm);
}

// Every way a reader refuses a file, read from real bytes, in English and German through the
// catalogue; the Italian text is the debug log's diagnostic word for word, which alone keeps the
// byte offset of a fault.
void TestExchangeDecisions::readerErrorsInTheUsersLanguage_data()
{
    using kelvara::exchange::ExchangeFormat;
    QTest::addColumn<ExchangeFormat>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inEnglish");
    QTest::addColumn<QString>("inGerman");
    QTest::addColumn<QString>("offset"); // the byte the log names; empty when it names none

    const ExchangeFormat bl = ExchangeFormat::brickLinkXml;
    const ExchangeFormat bs = ExchangeFormat::brickStore;
    const ExchangeFormat csv = ExchangeFormat::rebrickableCsv;
    // Offset 25: the 19-byte header and its newline take 20 bytes, and "3001," takes 5 more, so
    // the invalid 0xFF byte is at index 25.
    QTest::newRow("not UTF-8") << csv << QByteArray("Part,Color,Quantity\n3001,\xff,1")
                               << "The file is not valid UTF-8" << "Die Datei ist kein gültiges UTF-8" << "25";
    // The explicit length is needed because a char-pointer constructor would stop at the null. The
    // 11 bytes of "<INVENTORY>" put it at index 11.
    QTest::newRow("null character") << bl << QByteArray("<INVENTORY>\0</INVENTORY>", 24)
                                    << "Invalid XML: null character" << "Ungültiges XML: Nullzeichen" << "11";
    // Index 19 is the ">" straight after "a=", where a value is missing.
    QTest::newRow("malformed") << bl << QByteArray("<INVENTORY><ITEM a=></ITEM></INVENTORY>")
                               << "Invalid XML: malformed markup" << "Ungültiges XML: fehlerhaftes Markup" << "19";
    // The input is 38 bytes long; the offset 37 named by the log is its last byte.
    QTest::newRow("cut file") << bl << QByteArray("<INVENTORY><ITEM><ITEMID>3001</ITEMID>")
                              << "Invalid XML: an end tag does not match its start tag"
                              << "Ungültiges XML: Ein End-Tag passt nicht zu seinem Start-Tag" << "37";
    QTest::newRow("no element") << bs << QByteArray("  ") << "Invalid XML: no element" << "Ungültiges XML: kein Element"
                                << "";
    QTest::newRow("entity declaration")
        << bl << QByteArray("<!DOCTYPE x [<!ENTITY a \"b\">]><INVENTORY/>")
        << "Invalid XML: entity declarations are not allowed" << "Ungültiges XML: Entity-Deklarationen sind nicht erlaubt"
        << "";
    QTest::newRow("forbidden reference")
        << bl << QByteArray("<INVENTORY><ITEM><ITEMID>&#1;</ITEMID></ITEM></INVENTORY>")
        << "Invalid XML: reference to a character that is not allowed &#1;"
        << "Ungültiges XML: Verweis auf ein nicht erlaubtes Zeichen &#1;" << "";
    QTest::newRow("no INVENTORY") << bl << QByteArray("<WANTED/>") << "The INVENTORY element is missing"
                                  << "Das Element INVENTORY fehlt" << "";
    QTest::newRow("not BrickStore") << bs << QByteArray("<BrickStoreXML/>") << "Not a BrickStore file"
                                    << "Keine BrickStore-Datei" << "";
    QTest::newRow("item without part number")
        << bl << QByteArray("<INVENTORY><ITEM><ITEMID> </ITEMID></ITEM></INVENTORY>") << "Item without a part number"
        << "Eintrag ohne Teilenummer" << "";
    QTest::newRow("empty CSV") << csv << QByteArray() << "Empty file" << "Leere Datei" << "";
    QTest::newRow("CSV columns") << csv << QByteArray("Part,Colour,Qty\n") << "The Part, Color and Quantity columns are needed"
                                 << "Die Spalten Part, Color und Quantity werden benötigt" << "";
    QTest::newRow("CSV with semicolons")
        << csv << QByteArray("Part;Color;Quantity\r\n3001;4;2\r\n")
        << "The file is separated by semicolons (Part;Color;Quantity) and must be separated by commas"
        << "Die Datei ist durch Semikolons getrennt (Part;Color;Quantity) und muss durch Kommas getrennt sein" << "";
    QTest::newRow("CSV row") << csv << QByteArray("Part,Color,Quantity\n3001,red,2\n") << "Invalid row: 3001,red,2"
                             << "Ungültige Zeile: 3001,red,2" << "";
    // The first quantity is the largest qint64, so adding the second lot's one piece would
    // overflow the total.
    QTest::newRow("too many pieces")
        << csv << QByteArray("Part,Color,Quantity\n3001,0,9223372036854775807\n3002,0,1\n") << "Total quantity too large"
        << "Gesamtmenge zu groß" << "";
}

void TestExchangeDecisions::readerErrorsInTheUsersLanguage()
{
    QFETCH(kelvara::exchange::ExchangeFormat, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inEnglish);
    QFETCH(QString, inGerman);
    QFETCH(QString, offset);
    // Every row must throw; a file that reads fails the test.
    try {
        kelvara::exchange::readExchangeFile(format, bytes);
        QFAIL("the file was read");
    } catch (const kelvara::exchange::ExchangeFormatError &error) {
        QCOMPARE(exchangeErrorText(english(), error), inEnglish);
        QCOMPARE(exchangeErrorText(*test::localizationsFor(QStringLiteral("de")), error), inGerman);
        const QString italian = exchangeErrorText(*test::localizationsFor(QStringLiteral("it")), error);
        // The log's text is the Italian wording, with " (byte N)" appended only when an offset
        // applies.
        QCOMPARE(error.message(), offset.isEmpty() ? italian : italian + QStringLiteral(" (byte %1)").arg(offset));
    }
}

// QTEST_MAIN with a GUI application, which the QFont and QFontMetrics in the title test need.
QTEST_MAIN(TestExchangeDecisions)
#include "tst_exchange_decisions.moc"
