/*
 * Checks the rules behind the wanted-list view against a fixed four-row sample: which rows a
 * search shows and how their pieces add up, the two lines of a row's tile, condition labels, how a
 * selection is pruned and read back in list order, and how selected rows become receipts and stock
 * changes. Each data function supplies inputs with expected results, and its test function fetches
 * them and compares them with the rules' output, using English localizations wherever text is
 * produced.
 */
#include <QtTest>

#include "l10n/app_localizations.h"
#include "ui/view_test_support.h"
#include "ui/wanted/wanted_rules.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::wanted;
using archive::WantedReceipt;

namespace {

// A row of part `partNum` (named when `name` is given) in colour 4 "Red" unless the colour is
// unknown to the catalogue.
WantedRow row(const QString &id, const QString &partNum, qint64 quantity, const QString &condition = QStringLiteral("N"),
              const QString &name = QString(), bool knownColor = true, const QString &notes = QString(), qint64 have = 0)
{
    WantedRow r;
    r.item.id = id;
    r.item.partNum = partNum;
    // Colour 1050 has no catalogue entry, so r.color stays unset and searches and tiles fall back
    // to "#1050".
    r.item.colorId = knownColor ? 4 : 1050;
    r.item.quantity = quantity;
    r.item.condition = condition;
    r.item.notes = notes;
    if (!name.isEmpty())
        r.part = catalog::CatalogPart{partNum, name, 11, QStringLiteral("Plastic")};
    if (knownColor)
        r.color = catalog::CatalogColor{4, QStringLiteral("Red"), QStringLiteral("C91A09"), false, 0};
    r.have = have;
    return r;
}

// Pieces total 15 (5+7+2+1); each search row below sums the quantities of the rows it shows, e.g.
// "brick 2x4" shows a and c for 5+2=7.
const QList<WantedRow> sample = {
    row("a", "3001", 5, "N", "Brick 2 x 4"),
    row("b", "3003", 7, "U", "Brick 2 x 2", true, "for the red house"),
    row("c", "3001", 2, "X", "Brick 2 x 4", false),
    row("d", "99999", 1, "N"),
};

// Collects item ids in the order given, so comparing with a list also checks row order.
QStringList ids(const QList<WantedRow> &rows)
{
    QStringList out;
    for (const WantedRow &r : rows)
        out << r.item.id;
    return out;
}

} // namespace

class TestWantedRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<qint64>("pieces");
        QTest::newRow("empty") << "" << QStringList{"a", "b", "c", "d"} << qint64(15);
        QTest::newRow("blanks only") << " \t  " << QStringList{"a", "b", "c", "d"} << qint64(15);
        // Only "a" holds both words: "b" has "red" only in its notes, "c" has 3001 but no colour
        // name, "d" is red but numbered 99999.
        QTest::newRow("two words, any order and case") << "  red   3001 " << QStringList{"a"} << qint64(5);
        QTest::newRow("a word of the notes") << "HOUSE" << QStringList{"b"} << qint64(7);
        QTest::newRow("an unknown colour by its number") << "#1050" << QStringList{"c"} << qint64(2);
        // "9999" is a substring of 99999, so it matches the nameless row by its part number.
        QTest::newRow("a part without a name by its number") << "9999" << QStringList{"d"} << qint64(1);
        QTest::newRow("nothing matches") << "blue" << QStringList{} << qint64(0);
        // Sizes and blanks as the part search reads them.
        QTest::newRow("a size typed together") << "brick 2x4" << QStringList{"a", "c"} << qint64(7);
        // The no-break space splits the query like a plain blank, so "brick" and "2" match a, b
        // and c: 5+7+2=14.
        QTest::newRow("a pasted no-break space") << QStringLiteral("brick\u00A02") << QStringList{"a", "b", "c"}
                                                 << qint64(14);
        QTest::newRow("a size typed apart") << "2 x 4" << QStringList{"a", "c"} << qint64(7);
    }
    void visibleRows()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, visible);
        QFETCH(qint64, pieces);
        // visibleWantedRows returns indexes into sample, mapped back to ids for the comparison.
        const QList<qsizetype> shown = visibleWantedRows(sample, query);
        QStringList shownIds;
        for (const qsizetype i : shown)
            shownIds << sample.at(i).item.id;
        QCOMPARE(shownIds, visible);
        // The summary counts the shown rows and their pieces, so it must agree with the visible
        // ids.
        QCOMPARE(summarizeWanted(sample, shown), (WantedSummary{visible.size(), pieces}));
    }

    void summarySaturates()
    {
        // (max−1)+5 would overflow qint64; both the summary and wantedPieces must stop at max
        // instead.
        const QList<WantedRow> huge = {row("a", "3001", std::numeric_limits<qint64>::max() - 1), row("b", "3003", 5)};
        QCOMPARE(summarizeWanted(huge, {0, 1}).pieces, std::numeric_limits<qint64>::max());
        QCOMPARE(wantedPieces(huge), std::numeric_limits<qint64>::max());
    }

    void tileLines_data()
    {
        QTest::addColumn<WantedRow>("wantedRow");
        QTest::addColumn<QString>("colorLine");
        QTest::addColumn<QString>("secondLine");
        QTest::newRow("nothing held, no notes: two lines")
            << row("a", "3001", 5, "N", "Brick 2 x 4") << "Red · 3001" << "";
        QTest::newRow("pieces held") << row("a", "3001", 5, "N", "Brick 2 x 4", true, QString(), 12) << "Red · 3001"
                                     << "You already have 12";
        // The held count is grouped in the English locale (1234 → "1,234"), and the notes appear
        // as typed, markup included.
        QTest::newRow("held and notes") << row("a", "3001", 5, "N", QString(), true, "<b>top</b>", 1234)
                                        << "Red · 3001" << "You already have 1,234 · <b>top</b>";
        QTest::newRow("notes only, unknown colour")
            << row("a", "3001", 5, "N", QString(), false, "spare") << "#1050 · 3001" << "spare";
        // The remarks of a real wanted list run over several lines: the row has room for the first.
        QTest::newRow("notes of several lines")
            << row("a", "3001", 5, "N", QString(), true, "For the castle\nsecond line\r\nthird", 3) << "Red · 3001"
            << "You already have 3 · For the castle";
        QTest::newRow("notes starting with a blank line")
            << row("a", "3001", 5, "N", QString(), true, "\n  \n  wall  \nroof") << "Red · 3001" << "wall";
        QTest::newRow("notes of line breaks only: two lines")
            << row("a", "3001", 5, "N", QString(), true, "\r\n\n") << "Red · 3001" << "";
    }
    void tileLines()
    {
        QFETCH(WantedRow, wantedRow);
        QFETCH(QString, colorLine);
        QFETCH(QString, secondLine);
        const auto l = test::localizationsFor(QStringLiteral("en"));
        QCOMPARE(wantedColorLine(wantedRow), colorLine);
        QCOMPARE(wantedSecondLine(*l, QStringLiteral("en"), wantedRow), secondLine);
    }

    void conditionLabels()
    {
        const auto l = test::localizationsFor(QStringLiteral("en"));
        QCOMPARE(wantedConditionLabel(*l, "N"), QStringLiteral("New"));
        QCOMPARE(wantedConditionLabel(*l, "U"), QStringLiteral("Used"));
        QCOMPARE(wantedConditionLabel(*l, "X"), QStringLiteral("Any"));
        // An empty condition reads as Any, the same as "X".
        QCOMPARE(wantedConditionLabel(*l, ""), QStringLiteral("Any"));
    }

    // Ids of rows that went leave the selection; rows only hidden stay; emptied, the mode ends.
    void pruning_data()
    {
        QTest::addColumn<Selection>("before");
        QTest::addColumn<Selection>("after");
        QTest::addColumn<QStringList>("selectedRows");
        QTest::newRow("mode off") << Selection() << Selection() << QStringList();
        QTest::newRow("all still there") << Selection(QSet<QString>{"a", "d"}) << Selection(QSet<QString>{"a", "d"})
                                         << QStringList{"a", "d"};
        QTest::newRow("a row gone") << Selection(QSet<QString>{"b", "gone"}) << Selection(QSet<QString>{"b"})
                                    << QStringList{"b"};
        // Emptying the set gives a default Selection, which the "mode off" row shows is the mode's
        // off state.
        QTest::newRow("every row gone: the mode ends") << Selection(QSet<QString>{"x", "y"}) << Selection()
                                                       << QStringList();
    }
    void pruning()
    {
        QFETCH(Selection, before);
        QFETCH(Selection, after);
        QFETCH(QStringList, selectedRows);
        // sample holds a–d, so only ids outside it, such as "gone", "x" and "y", are dropped.
        QCOMPARE(prunedWantedSelection(before, sample), after);
        // Counted and acted on in list order, whatever the search shows.
        QCOMPARE(ids(selectedWantedRows(sample, before)), selectedRows);
    }

    // New and Used are kept, Any takes the choice; each row whole, into the chosen place.
    void receipts_data()
    {
        QTest::addColumn<QString>("anyCondition");
        QTest::addColumn<WantedReceipt>("forAny");
        QTest::newRow("any received as new") << "N" << WantedReceipt{"N", 2};
        QTest::newRow("any received as used") << "U" << WantedReceipt{"U", 2};
    }
    void receipts()
    {
        QFETCH(QString, anyCondition);
        QFETCH(WantedReceipt, forAny);
        // Rows that vanished are not among those given: only the selected rows that still exist.
        const QList<WantedRow> rows = selectedWantedRows(sample, Selection(QSet<QString>{"a", "b", "c", "gone"}));
        const QMap<QString, WantedReceipt> expected = {
            {"a", WantedReceipt{"N", 5}}, {"b", WantedReceipt{"U", 7}}, {"c", forAny}};
        QCOMPARE(wantedReceipts(rows, anyCondition), expected);
        QVERIFY(hasAnyCondition(rows));
        // The first two rows are N and U, so no Any row remains among them.
        QVERIFY(!hasAnyCondition(rows.mid(0, 2)));
        // 5+7+2=14 across a, b and c.
        QCOMPARE(wantedPieces(rows), 14);
        // One change per row, in row order; index 1 is "b", so its delta is its quantity 7 and it
        // carries the given location.
        const QList<archive::StockChange> changes = receiveChanges(rows, QStringLiteral("box"));
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(1).delta, 7);
        QCOMPARE(changes.at(1).partNum, QStringLiteral("3003"));
        QCOMPARE(changes.at(1).locationId, std::optional<QString>("box"));
    }
};

// Runs the tests under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestWantedRules)
#include "tst_wanted_rules.moc"
