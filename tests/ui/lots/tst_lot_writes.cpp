/*
 * Checks, without widgets, the pure functions behind moving lots, saving the lot editor and laying
 * out the card grid. A move is traced from selectedLots into moveChanges. An edit is traced from
 * what the editor was opened with and what was typed (editorChanges), applied to the archive's
 * current lot (editedLot), and then compared against that lot (editChanges). Each case turns its
 * result into short strings through the helpers below, so one QCOMPARE checks a whole row. There
 * is no application object, so the tests need no event loop.
 */
#include <QtTest>

#include "ui/lots/lot_geometry.h"
#include "ui/lots/lot_writes.h"

// QTest::addColumn and QFETCH accept only types known to the meta-type system, so the editor's
// input needs this declaration before it can be a data column.
Q_DECLARE_METATYPE(kelvara::ui::lots::LotEditorInput)

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::lots;

namespace {

// Every lot gets colour 4, so the change strings below differ only by part, quantity and place.
// The condition defaults to a new part.
Lot lot(const QString &id, const QString &part, qint64 quantity, const std::optional<QString> &place,
        const QString &condition = condition::newPart, const QString &notes = {})
{
    Lot l;
    l.id = id;
    l.partNum = part;
    l.colorId = 4;
    l.quantity = quantity;
    l.locationId = place;
    l.condition = condition;
    l.notes = notes;
    return l;
}

// The changes as "delta part@place", place "-" for none.
QStringList texts(const QList<StockChange> &changes)
{
    QStringList list;
    for (const StockChange &change : changes)
        list.append(QStringLiteral("%1 %2@%3").arg(change.delta).arg(change.partNum, change.locationId.value_or("-")));
    return list;
}

// A lot as "quantity condition place notes".
QString text(const Lot &l)
{
    // Notes come last, so any trimming of typed notes shows at the end of the string. The expected
    // strings spell condition::newPart and condition::used as N and U.
    return QStringLiteral("%1 %2 %3 %4").arg(l.quantity).arg(l.condition, l.locationId.value_or("-"), l.notes);
}

} // namespace

// What moving lots and saving the lot editor ask and write, and the grid's columns.
class TestLotWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moveChangesPerLot_data();
    void moveChangesPerLot();
    void editorMergesTypedAndCurrent_data();
    void editorMergesTypedAndCurrent();
    void gridColumns_data();
    void gridColumns();
};

void TestLotWrites::moveChangesPerLot_data()
{
    // This order of lots (1, 2, 3, 4) is the order that moveChanges' output follows.
    const QList<Lot> lots{lot("1", "3001", 3, "A"), lot("2", "3003", 4, std::nullopt), lot("3", "3004", 5, "B"),
                          lot("4", "3005", 6, "C")};
    QTest::addColumn<QList<Lot>>("lots");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<std::optional<QString>>("destination");
    QTest::addColumn<QStringList>("changes");
    // The selection names 2 before 1, yet lot 1's pair comes first. Each moved lot gives a pair:
    // minus its quantity at the old place ("-" when it had none), then plus at the destination.
    QTest::newRow("3 at A and 4 unplaced to B")
        << lots << QStringList{"2", "1"} << std::optional<QString>("B")
        << QStringList{"-3 3001@A", "3 3001@B", "-4 3003@-", "4 3003@B"};
    // A lot already at the destination still yields its pair, and the two cancel out.
    QTest::newRow("one already at B cancels out")
        << lots << QStringList{"3"} << std::optional<QString>("B") << QStringList{"-5 3004@B", "5 3004@B"};
    // An empty destination puts the plus half at "-".
    QTest::newRow("to no place: only minus at places")
        << lots << QStringList{"1", "4"} << std::optional<QString>()
        << QStringList{"-3 3001@A", "3 3001@-", "-6 3005@C", "6 3005@-"};
    // An id not among the lots is skipped, so the selection yields no changes at all.
    QTest::newRow("a vanished id asks nothing") << lots << QStringList{"9"} << std::optional<QString>("B") << QStringList{};
}

void TestLotWrites::moveChangesPerLot()
{
    QFETCH(QList<Lot>, lots);
    QFETCH(QStringList, selected);
    QFETCH(std::optional<QString>, destination);
    QFETCH(QStringList, changes);
    // The selection is a set, so a repeated id would count once.
    const QSet<QString> ids(selected.cbegin(), selected.cend());
    // In the order of the lots (most recently changed first), not of the selection.
    QCOMPARE(texts(moveChanges(selectedLots(lots, ids), destination)), changes);
}

void TestLotWrites::editorMergesTypedAndCurrent_data()
{
    // Opened as 12 used at P with notes "box"; the archive may have moved on since.
    const Lot opened = lot("1", "3001", 12, "P", condition::used, "box");
    // The fields are quantity text, condition, whether the place chooser was shown, chosen place
    // and notes. These values match the opened lot exactly.
    const LotEditorInput untouched{"12", condition::used, true, "P", "box"};
    QTest::addColumn<Lot>("opened");
    QTest::addColumn<Lot>("current");
    QTest::addColumn<LotEditorInput>("input");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("unchanged: the lot as it is")
        << opened << opened << untouched << "12 U P box" << QStringList{"-12 3001@P", "12 3001@P"};
    // Only the notes differ from what was opened, so the typed quantity 12 is ignored and the
    // archive's 20 is kept. The notes lose their outer spaces.
    QTest::newRow("notes typed while 8 pieces arrived")
        << opened << lot("1", "3001", 20, "P", condition::used, "box")
        << LotEditorInput{"12", condition::used, true, "P", "  top shelf "} << "20 U P top shelf"
        << QStringList{"-20 3001@P", "20 3001@P"};
    // " 7 " is trimmed and differs from the opened 12, so it overrides the current 5. The place P
    // matches what was opened, so the archive's Q stands.
    QTest::newRow("quantity typed over an undo")
        << opened << lot("1", "3001", 5, "Q", condition::used, "box")
        << LotEditorInput{" 7 ", condition::used, true, "P", "box"} << "7 U Q box" << QStringList{"-5 3001@Q", "7 3001@Q"};
    QTest::newRow("place chosen") << opened << opened << LotEditorInput{"12", condition::used, true, "R", "box"}
                                  << "12 U R box" << QStringList{"-12 3001@P", "12 3001@R"};
    // With the chooser shown, an empty choice differs from the opened P and clears the place.
    QTest::newRow("place gone from the chooser writes none")
        << opened << opened << LotEditorInput{"12", condition::used, true, std::nullopt, "box"} << "12 U - box"
        << QStringList{"-12 3001@P", "12 3001@-"};
    // With the chooser hidden, the empty place is ignored and the current Q stays. The condition,
    // though, differs and is written as N.
    QTest::newRow("without the chooser the place is the archive's")
        << opened << lot("1", "3001", 12, "Q", condition::used, "box")
        << LotEditorInput{"12", condition::newPart, false, std::nullopt, "box"} << "12 N Q box"
        << QStringList{"-12 3001@Q", "12 3001@Q"};
    QTest::newRow("zero is a quantity") << opened << opened << LotEditorInput{"0", condition::used, true, "P", "box"}
                                        << "0 U P box" << QStringList{"-12 3001@P", "0 3001@P"};
    // An empty written string marks input that editorChanges refuses (returns no value).
    QTest::newRow("letters refused") << opened << opened << LotEditorInput{"abc", condition::used, true, "P", "box"}
                                     << QString() << QStringList{};
    QTest::newRow("negative refused") << opened << opened << LotEditorInput{"-1", condition::used, true, "P", "box"}
                                      << QString() << QStringList{};
    QTest::newRow("past 999,999 refused")
        << opened << opened << LotEditorInput{"1000000", condition::used, true, "P", "box"} << QString() << QStringList{};
    const Lot huge = lot("1", "3001", 2000000, "P", condition::used, "box");
    // The 999,999 limit applies only to a quantity the user changed. Here the text equals the
    // opened quantity, so only the condition is written.
    QTest::newRow("an untouched big quantity is never refused")
        << huge << huge << LotEditorInput{"2000000", condition::newPart, true, "P", "box"} << "2000000 N P box"
        << QStringList{"-2000000 3001@P", "2000000 3001@P"};
}

void TestLotWrites::editorMergesTypedAndCurrent()
{
    QFETCH(Lot, opened);
    QFETCH(Lot, current);
    QFETCH(LotEditorInput, input);
    QFETCH(QString, written);
    QFETCH(QStringList, asked);
    // Typed values are compared with the lot as opened, not as it is now. editedLot then applies
    // only the differences to the current lot, so untouched fields follow the archive.
    const std::optional<LotFieldChanges> changes = editorChanges(opened, input);
    QCOMPARE(changes.has_value(), !written.isEmpty());
    if (!changes)
        return;
    const Lot edited = editedLot(current, *changes);
    QCOMPARE(text(edited), written);
    QCOMPARE(edited.id, current.id);
    // The unchanged row shows that editChanges always asks a minus/plus pair, even when the pair
    // nets to zero.
    QCOMPARE(texts(editChanges(current, edited)), asked);
}

void TestLotWrites::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // The test's own comment gives 200 as the card limit and 12 as the gap. At 1100, five columns
    // would give cards of (1100 - 4·12)/5 ≈ 210, over 200, so six.
    QTest::newRow("1100") << 1100 << 6;
    QTest::newRow("412: two of 200") << 412 << 2;
    // Two columns at 420 would be (420 - 12)/2 = 204 wide, over 200, so a third column is added.
    // At 412 two columns fit exactly at 200.
    QTest::newRow("420: three, not two of 204") << 420 << 3;
    QTest::newRow("narrow") << 150 << 1;
}

void TestLotWrites::gridColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(ui::lots::gridColumns(width), columns);
    // The cells the view lays the cards in hold them at most 200 wide with 12 between them.
    const QSize cell = gridCellSize(width + gridGap);
    QVERIFY(cell.width() - gridGap <= maxCardWidth);
    // Integer division by the cell width, which includes the gap, recovers the column count. For
    // example, (412 + 12) / 212 = 2.
    QCOMPARE((width + gridGap) / cell.width(), columns);
}

QTEST_APPLESS_MAIN(TestLotWrites)
#include "tst_lot_writes.moc"
