/*
 * Exercises the widget-free rules of the sets pages with Qt Test data-driven cases. Each `_data`
 * slot builds rows of inputs and an expected value, and the slot of the same name fetches one row
 * and compares one rule function's result. The helpers in the anonymous namespace build catalog
 * sets, inventory lines, wanted items and archive lots, filling only the fields these cases need.
 * Build checks come from catalog::checkBuild over lines and lots. The progress text, the wanted
 * rows and the line filter are then all derived from that one check. Texts are checked in English,
 * and also in French and German where plurals and digit grouping differ.
 */
#include <QtTest>

#include "l10n/app_localizations.h"
#include "ui/sets/set_rules.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui::sets;
using catalog::SetPart;

namespace {

// Builds a set whose name is derived from its number, so "1234-1" is named "Set 1234-1". A year of
// 0 and a theme of nullopt are the cases setDetails leaves out of the description.
catalog::SetInfo setInfo(const QString &setNum, int year, std::optional<QString> theme, int numParts)
{
    catalog::SetInfo info;
    info.set.setNum = setNum;
    info.set.name = QStringLiteral("Set ") + setNum;
    info.set.year = year;
    info.set.numParts = numParts;
    info.themeName = std::move(theme);
    return info;
}

// One inventory line. Spare lines count in part-out totals but not in the pieces a build needs: in
// checkOfAPartlyCoveredSet the 7 spare 3020s never enter the 100 needed pieces.
SetPart line(const QString &partNum, int colorId, qint64 quantity, bool spare = false)
{
    SetPart part;
    part.partNum = partNum;
    part.colorId = colorId;
    part.quantity = quantity;
    part.isSpare = spare;
    return part;
}

// The id is derived from the note, so each distinct note gives a distinct item. The part number is
// the same for every item because wantsPiecesOf only reads the notes.
archive::WantedItem wanted(const QString &notes)
{
    archive::WantedItem item;
    item.id = QStringLiteral("w-") + notes;
    item.partNum = QStringLiteral("3001");
    item.notes = notes;
    return item;
}

// The id joins part, colour and quantity, so lot("3003", 1, 17) and lot("3003", 1, 0) stay
// distinct lots of the same pair. Lots are new and unplaced unless the caller says otherwise.
archive::Lot lot(const QString &partNum, int colorId, qint64 quantity, std::optional<QString> place = std::nullopt,
                 const QString &condition = archive::condition::newPart)
{
    archive::Lot l;
    l.id = partNum + QString::number(colorId) + QString::number(quantity);
    l.partNum = partNum;
    l.colorId = colorId;
    l.quantity = quantity;
    l.locationId = std::move(place);
    l.condition = condition;
    return l;
}

} // namespace

// Registers these types with the meta-type system so QTest::addColumn and QFETCH can carry them
// through data rows.
Q_DECLARE_METATYPE(QList<SetPart>)
Q_DECLARE_METATYPE(PartOutTotals)

// The decisions of the sets pages without widgets: which view the destination shows, the set's
// description, the wanted note and its warning, the build check's filter and texts, and what a
// part-out adds.
class TestSetRules : public QObject
{
    Q_OBJECT

    std::shared_ptr<const l10n::AppLocalizations> en = test::localizationsFor(QStringLiteral("en"));
    // The language code passed next to the `en` localizations wherever a rule formats numbers,
    // such as the grouping in "1,500".
    const QString english = QStringLiteral("en");

private Q_SLOTS:
    void content_data()
    {
        // `known` false stands for a status that has not arrived yet; content() then passes a null
        // pointer instead of the status.
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("parts");
        QTest::addColumn<qint64>("sets");
        QTest::addColumn<SetsContent>("expected");
        QTest::newRow("counts not there: the search") << false << qint64(0) << qint64(0) << SetsContent::search;
        // Any sets at all keep the search view, whatever the parts count is.
        QTest::newRow("sets") << true << qint64(10) << qint64(1) << SetsContent::search;
        // Parts without sets lead to the update panel. Both counts at zero lead to the download
        // panel, the last row.
        QTest::newRow("parts, no sets: update") << true << qint64(10) << qint64(0) << SetsContent::setsMissing;
        QTest::newRow("nothing: download") << true << qint64(0) << qint64(0) << SetsContent::catalogMissing;
    }

    void content()
    {
        QFETCH(bool, known);
        QFETCH(qint64, parts);
        QFETCH(qint64, sets);
        QFETCH(SetsContent, expected);
        // A default status with only the two counts set; the other fields don't take part in the
        // choice.
        catalog::CatalogStatus status;
        status.parts = parts;
        status.sets = sets;
        QCOMPARE(setsContent(known ? &status : nullptr), expected);
    }

    void results_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("hasResults");
        QTest::addColumn<SetsResults>("expected");
        // A blank or empty query shows the start state before anything else, even when results are
        // still held from an earlier query.
        QTest::newRow("empty, whatever is under way") << "" << false << false << true << SetsResults::start;
        QTest::newRow("blanks only count as empty") << "   " << true << false << true << SetsResults::start;
        // With no answer yet, the choice depends on whether earlier results exist: none gives
        // loading and some give the list (next row). So a new query never flashes "No results".
        QTest::newRow("first letter, no answer yet: progress, not no results")
            << "f" << false << false << false << SetsResults::loading;
        QTest::newRow("longer text, earlier answer still shown") << "fa" << false << false << true << SetsResults::list;
        QTest::newRow("answered, nothing") << "zzz" << true << false << false << SetsResults::noResults;
        QTest::newRow("answered with sets") << "falcon" << true << false << true << SetsResults::list;
        // A failure wins over held results: `hasResults` is true and the page still shows the
        // error.
        QTest::newRow("failed: the error, not the earlier sets") << "x" << true << true << true << SetsResults::failed;
    }

    void results()
    {
        QFETCH(QString, query);
        QFETCH(bool, answered);
        QFETCH(bool, failed);
        QFETCH(bool, hasResults);
        QFETCH(SetsResults, expected);
        QCOMPARE(setsResults(query, answered, failed, hasResults), expected);
    }

    void details_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("year");
        QTest::addColumn<std::optional<QString>>("theme");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("expected");
        // A year of 0 and a missing theme drop out of the joined text, while year 1 is kept (third
        // row). So only 0 means "no year".
        QTest::newRow("year 0, no theme") << "en" << 0 << std::optional<QString>() << 250 << "1234-1 · 250 pieces";
        QTest::newRow("year and theme") << "en" << 2019 << std::optional<QString>(QStringLiteral("Space")) << 250
                                        << "1234-1 · 2019 · Space · 250 pieces";
        QTest::newRow("year 1 counts") << "en" << 1 << std::optional<QString>() << 3 << "1234-1 · 1 · 3 pieces";
        // The piece count is grouped and pluralised by the language passed in: 1500 becomes
        // "1,500" in English and "1.500" in German, and a count of 1 takes the singular.
        QTest::newRow("grouped pieces") << "en" << 0 << std::optional<QString>() << 1500 << "1234-1 · 1,500 pieces";
        QTest::newRow("one piece") << "en" << 0 << std::optional<QString>() << 1 << "1234-1 · 1 piece";
        QTest::newRow("one piece in French") << "fr" << 0 << std::optional<QString>() << 1 << "1234-1 · 1 pièce";
        QTest::newRow("grouped in German") << "de" << 0 << std::optional<QString>() << 1500 << "1234-1 · 1.500 Teile";
    }

    void details()
    {
        QFETCH(QString, language);
        QFETCH(int, year);
        QFETCH(std::optional<QString>, theme);
        QFETCH(int, pieces);
        QFETCH(QString, expected);
        // Each row loads the localizations for its own language, so the plural forms come from
        // that language's table.
        const auto l = test::localizationsFor(language);
        QCOMPARE(setDetails(*l, language, setInfo(QStringLiteral("1234-1"), year, theme, pieces)), expected);
    }

    void note_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("expected");
        // One copy gives the bare set number. Any higher count appends " ×n", as in "1234-1 ×2".
        QTest::newRow("one copy: the bare number") << 1 << "1234-1";
        QTest::newRow("two") << 2 << "1234-1 ×2";
        QTest::newRow("three") << 3 << "1234-1 ×3";
        QTest::newRow("ninety-nine") << 99 << "1234-1 ×99";
    }

    void note()
    {
        QFETCH(int, copies);
        QFETCH(QString, expected);
        QCOMPARE(wantedNote(QStringLiteral("1234-1"), copies), expected);
    }

    void warning_data()
    {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<bool>("expected");
        // A note counts when one of its " · "-separated segments is exactly the set number, alone
        // or followed by a copy count.
        QTest::newRow("joined with another set, two copies") << QStringList{"9999-1 · 1234-1 ×2"} << true;
        QTest::newRow("the bare number") << QStringList{"1234-1"} << true;
        // Longer numbers that start with the same digits, and the number appearing inside free
        // text, don't count. So the match is on the whole segment, not on a prefix or a substring.
        QTest::newRow("a longer number with the same start") << QStringList{"1234-10"} << false;
        QTest::newRow("a longer number with copies") << QStringList{"1234-10 ×2"} << false;
        QTest::newRow("only inside a note") << QStringList{"for 1234-1"} << false;
        QTest::newRow("other sets and an empty note") << QStringList{"9999-1", ""} << false;
        QTest::newRow("second item") << QStringList{"9999-1", "1234-1 ×3"} << true;
        // With no wanted items the answer is false.
        QTest::newRow("empty list") << QStringList{} << false;
    }

    void warning()
    {
        QFETCH(QStringList, notes);
        QFETCH(bool, expected);
        QList<archive::WantedItem> items;
        // Each note becomes one wanted item, so the list's order and size follow the data row.
        for (const QString &note : notes)
            items.append(wanted(note));
        QCOMPARE(wantsPiecesOf(items, QStringLiteral("1234-1")), expected);
    }

    // The rows for the missing pieces, and the check's filter and texts over one check: 29 of 100
    // pieces covered in two lines of three.
    void checkOfAPartlyCoveredSet()
    {
        // Needed: 10 of 3001/4, 40 of 3003/1 and 50 of 3020/2, which is 100 pieces; the spare line
        // is not among them. Held: 12 of 3001, which covers only its 10, and 17 + 0 of 3003.
        // Covered is 10 + 17 = 27.
        const catalog::BuildCheck check =
            catalog::checkBuild({line("3001", 4, 10), line("3003", 1, 40), line("3020", 2, 50), line("3020", 2, 7, true)},
                                {lot("3001", 4, 12), lot("3003", 1, 17), lot("3003", 1, 0)}, 1);
        QCOMPARE(check.coveredPieces, 27);
        // 27 of 100 gives 27%, and 100 − 27 = 73 missing over two kinds (3003 and 3020). The fully
        // covered 3001 is not counted as a kind.
        QCOMPARE(buildProgressText(*en, english, check), QStringLiteral("27% of the pieces · 73 missing (2 kinds)"));

        // Only the lines still short become rows, each asking for its shortfall: 40 − 17 = 23 of
        // 3003, and all 50 of 3020. The spare 3020s add nothing.
        const QList<archive::WantedImportRow> rows = missingWantedRows(check, QStringLiteral("1234-1 ×2"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].partNum, QStringLiteral("3003"));
        QCOMPARE(rows[0].quantity, 23);
        QCOMPARE(rows[1].partNum, QStringLiteral("3020"));
        QCOMPARE(rows[1].colorId, 2);
        QCOMPARE(rows[1].quantity, 50);
        for (const archive::WantedImportRow &row : rows) {
            // Rows accept any condition and carry the note they were given, so wantsPiecesOf can
            // later find them by the set number.
            QCOMPARE(row.condition, archive::condition::any);
            QCOMPARE(row.notes, QStringLiteral("1234-1 ×2"));
        }

        // Automatic: missing only; the user's choice holds while pieces are missing.
        QVERIFY(showsMissingOnly(std::nullopt, check));
        QVERIFY(!showsMissingOnly(false, check));
        // Of the three lines shown unfiltered, the filter keeps the two short ones, in the check's
        // order with 3003 first.
        QCOMPARE(shownLines(check, true).size(), 2);
        QCOMPARE(shownLines(check, false).size(), 3);
        QCOMPARE(shownLines(check, true).constFirst().part.partNum, QStringLiteral("3003"));
    }

    void completeSet()
    {
        // Twelve held against four needed still counts as complete; the surplus is not reported.
        const catalog::BuildCheck check = catalog::checkBuild({line("3001", 4, 4)}, {lot("3001", 4, 12)}, 1);
        QCOMPARE(buildProgressText(*en, english, check), QStringLiteral("You have every piece!"));
        QVERIFY(missingWantedRows(check, QStringLiteral("1234-1")).isEmpty());
        // Even after choosing "Missing": a complete set shows all its lines.
        QVERIFY(!showsMissingOnly(true, check));
        QVERIFY(!showsMissingOnly(std::nullopt, check));
        QCOMPARE(shownLines(check, false).size(), 1);
    }

    void progressPercent_data()
    {
        QTest::addColumn<qint64>("have");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<QString>("expected");
        // The percentage is rounded down: 999 of 1000 is 99.9 and shows 99, so 100% only appears
        // when nothing is missing.
        QTest::newRow("29 of 100 is 29") << qint64(29) << qint64(100) << "29% of the pieces · 71 missing (1 kind)";
        QTest::newRow("999 of 1,000 is 99, never 100")
            << qint64(999) << qint64(1000) << "99% of the pieces · 1 missing (1 kind)";
        QTest::newRow("none") << qint64(0) << qint64(1500) << "0% of the pieces · 1,500 missing (1 kind)";
    }

    void progressPercent()
    {
        QFETCH(qint64, have);
        QFETCH(qint64, needed);
        QFETCH(QString, expected);
        QList<archive::Lot> lots;
        // A lot of quantity 0 is not added, so the "none" row checks a check with no lots at all.
        if (have > 0)
            lots.append(lot("3001", 4, have));
        // A single needed line, so every row reports one kind.
        const catalog::BuildCheck check = catalog::checkBuild({line("3001", 4, needed)}, lots, 1);
        QCOMPARE(buildProgressText(*en, english, check), expected);
    }

    void chipText_data()
    {
        QTest::addColumn<std::optional<QString>>("place");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("expected");
        // The place is a location id resolved through the tree into a path from the root, "Shelf ›
        // Box". Condition "N" adds nothing to the text, and "U" appends "Used" (next row).
        QTest::newRow("placed, new") << std::optional<QString>(QStringLiteral("box")) << "N" << qint64(12)
                                     << "Shelf › Box · 12";
        QTest::newRow("placed, used") << std::optional<QString>(QStringLiteral("box")) << "U" << qint64(1200)
                                      << "Shelf › Box · 1,200 · Used";
        // A lot with no location reads "No location", and `placed` is false; the test checks
        // `placed` against whether a place was given.
        QTest::newRow("no place") << std::optional<QString>() << "N" << qint64(3) << "No location · 3";
    }

    void chipText()
    {
        QFETCH(std::optional<QString>, place);
        QFETCH(QString, condition);
        QFETCH(qint64, quantity);
        QFETCH(QString, expected);
        archive::Location shelf;
        shelf.id = QStringLiteral("shelf");
        shelf.name = QStringLiteral("Shelf");
        archive::Location box;
        box.id = QStringLiteral("box");
        box.name = QStringLiteral("Box");
        // Box hangs under shelf, which gives the two-level path.
        box.parentId = shelf.id;
        const archive::LocationTree tree({shelf, box});
        const LotChipLabel label = lotChipLabel(*en, english, tree, lot("3001", 4, quantity, place, condition));
        QCOMPARE(label.text(), expected);
        QCOMPARE(label.placed, place.has_value());
    }

    void partOut_data()
    {
        QTest::addColumn<QList<SetPart>>("parts");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("spares");
        QTest::addColumn<PartOutTotals>("expected");
        // Four lines over three colour pairs: 3001/4, 3003/1 (normal and spare) and 4073/2, which
        // appears only as a spare.
        const QList<SetPart> withSpares{line("3001", 4, 10), line("3003", 1, 2), line("3003", 1, 1, true),
                                        line("4073", 2, 2, true)};
        // Two copies: pieces (10 + 2 + 1 + 2) × 2 = 30, lots 3 (one per pair), spares (1 + 2) × 2
        // = 6.
        QTest::newRow("2 copies with 3 spare pieces: 6 spares")
            << withSpares << 2 << true << PartOutTotals{30, 3, 6};
        // Without spares: pieces (10 + 2) × 2 = 24, and lots 2 because 4073/2 has only a spare
        // line. The spare total stays at 6 whether spares are added or not.
        QTest::newRow("unticked: spares still counted, an only-spare pair drops from the lots")
            << withSpares << 2 << false << PartOutTotals{24, 2, 6};
        // A spare and a non-spare line of the same pair make one lot: pieces 3, lots 1, spares 1.
        QTest::newRow("a pair as spare and non-spare is one lot")
            << QList<SetPart>{line("3003", 1, 2), line("3003", 1, 1, true)} << 1 << true << PartOutTotals{3, 1, 1};
        QTest::newRow("3 copies triple every line")
            << QList<SetPart>{line("3001", 4, 5), line("3020", 2, 1)} << 3 << true << PartOutTotals{18, 2, 0};
        // A line of quantity 0 still counts as a lot, although it adds no pieces.
        QTest::newRow("lines that add up to nothing")
            << QList<SetPart>{line("3001", 4, 0)} << 2 << true << PartOutTotals{0, 1, 0};
        // An empty inventory gives the default totals.
        QTest::newRow("empty inventory") << QList<SetPart>{} << 1 << true << PartOutTotals{};
    }

    void partOut()
    {
        QFETCH(QList<SetPart>, parts);
        QFETCH(int, copies);
        QFETCH(bool, spares);
        QFETCH(PartOutTotals, expected);
        QCOMPARE(partOutTotals(parts, copies, spares), expected);
    }

    // The items keep the inventory's lines (the repository sums them per pair) and the capacity
    // question gets the same quantities at the chosen place.
    void partOutItemsAndChanges()
    {
        // Two 3003/1 lines, one of them spare, show that items are not merged per pair.
        const QList<SetPart> parts{line("3001", 4, 10), line("3003", 1, 2), line("3003", 1, 1, true)};
        const QList<archive::StockBatchItem> items = partOutItems(parts, 3, true);
        // Each line's quantity times 3, kept line by line: 10 × 3 = 30, 2 × 3 = 6, 1 × 3 = 3.
        QCOMPARE(items, (QList<archive::StockBatchItem>{{QStringLiteral("3001"), 4, 30},
                                                         {QStringLiteral("3003"), 1, 6},
                                                         {QStringLiteral("3003"), 1, 3}}));
        // Without spares the spare 3003 line is left out, so two items remain.
        QCOMPARE(partOutItems(parts, 3, false).size(), 2);

        // One change per item, in the same order, with the item's quantity as the delta and the
        // chosen place as the location.
        const QList<archive::StockChange> changes = partOutChanges(items, QStringLiteral("box"));
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes[0].delta, 30);
        QCOMPARE(changes[0].partNum, QStringLiteral("3001"));
        QCOMPARE(changes[2].locationId, std::optional<QString>(QStringLiteral("box")));
        // With no place the changes carry no location.
        QCOMPARE(partOutChanges(items, std::nullopt)[1].locationId, std::nullopt);
    }
};

QTEST_MAIN(TestSetRules)
#include "tst_set_rules.moc"
