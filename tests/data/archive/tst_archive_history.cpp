/*
 * Tests ArchiveChange::diff and ArchiveHistory. The diff tests pass lot lists through data rows
 * and check which ids come out as inserts, deletes or updates, in what order, and that each side
 * carries the whole row. The history tests push changes told apart only by their quantity. They
 * then check the limit of fifty, how undone and redone move the newest entry between the lists,
 * and how many times changed fires.
 */
#include <QSignalSpy>
#include <QtTest>

#include "data/archive/archive_history.h"

using namespace kelvara::archive;

namespace {

// Part and colour are fixed and createdAt is always 100, so rows differ only by id, quantity and
// updatedAt.
Lot historyLot(const QString &id, int quantity = 1, qint64 updated = 100)
{
    Lot r;
    r.id = id;
    r.partNum = "3001";
    r.colorId = 4;
    r.quantity = quantity;
    r.createdAt = fromStoredTime(100);
    r.updatedAt = fromStoredTime(updated);
    return r;
}

// A change that only names which push it was (in its quantity).
ArchiveChange numbered(int n, ArchiveOp op = ArchiveOp::addStock)
{
    ArchiveChange change;
    change.op = op;
    change.lots.append({"l", std::nullopt, historyLot("l", n)});
    return change;
}

int numberOf(const ArchiveChange &change)
{
    // Only valid for changes built by numbered, whose first row always has an after side.
    return change.lots.first().after->quantity;
}

} // namespace

class TestArchiveHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void diff_data()
    {
        QTest::addColumn<QList<Lot>>("before");
        QTest::addColumn<QList<Lot>>("after");
        QTest::addColumn<QStringList>("changed"); // id:kind in the change's order

        QTest::newRow("nothing") << QList<Lot>() << QList<Lot>() << QStringList();
        QTest::newRow("same rows, other order")
            << QList<Lot>{historyLot("a"), historyLot("b")} << QList<Lot>{historyLot("b"), historyLot("a")} << QStringList();
        // Identical rows on both sides must give no row at all, even with a later updatedAt than
        // the default.
        QTest::newRow("written back unchanged") << QList<Lot>{historyLot("a", 3, 200)} << QList<Lot>{historyLot("a", 3, 200)}
                                                << QStringList();
        // The whole row is compared, so a later updatedAt alone makes an update.
        QTest::newRow("only updatedAt differs")
            << QList<Lot>{historyLot("a", 3, 200)} << QList<Lot>{historyLot("a", 3, 201)} << QStringList{"a:update"};
        QTest::newRow("marker colour set")
            << QList<Lot>{historyLot("a")} << QList<Lot>{historyLot("a").copyWith([](Lot &l) { l.markerColor = 0; })}
            << QStringList{"a:update"};
        QTest::newRow("insert and delete")
            << QList<Lot>{historyLot("a"), historyLot("b")} << QList<Lot>{historyLot("c"), historyLot("b")} << QStringList{"a:delete", "c:insert"};
        // Traced: z exists only before, so it is a delete; y and x go from quantity 1 to 2, so
        // they are updates, in before's order z, y, x. Then n and m follow in after's order.
        QTest::newRow("before order first, then new rows in after order")
            << QList<Lot>{historyLot("z", 1), historyLot("y", 1), historyLot("x", 1)}
            << QList<Lot>{historyLot("n"), historyLot("x", 2), historyLot("m"), historyLot("y", 2)}
            << QStringList{"z:delete", "y:update", "x:update", "n:insert", "m:insert"};
    }

    void diff()
    {
        QFETCH(QList<Lot>, before);
        QFETCH(QList<Lot>, after);
        QFETCH(QStringList, changed);
        // The lists go in the middle slot, which diffKeepsTablesApart shows is lots, between
        // locations and wanted.
        const ArchiveChange change = ArchiveChange::diff(ArchiveOp::editLot, {{}, before, {}}, {{}, after, {}});
        QCOMPARE(change.op, ArchiveOp::editLot);
        QCOMPARE(change.isEmpty(), changed.isEmpty());
        QStringList actual;
        for (const RowChange<Lot> &row : change.lots) {
            // An empty before means the row is new, and an empty after means it was removed.
            const QString kind = !row.before ? "insert" : !row.after ? "delete" : "update";
            actual.append(row.id + ':' + kind);
            // Each side is the whole row as it was.
            for (const Lot &l : before) {
                if (l.id == row.id)
                    QCOMPARE(row.before, l);
            }
            for (const Lot &l : after) {
                if (l.id == row.id)
                    QCOMPARE(row.after, l);
            }
        }
        QCOMPARE(actual, changed);
    }

    void diffKeepsTablesApart()
    {
        Location place;
        place.id = "same";
        WantedItem wanted;
        wanted.id = "same";
        // Location and wanted item share the id "same". Only the wanted table gets a row, because
        // ids are matched within each table, never across them.
        const ArchiveChange change = ArchiveChange::diff(ArchiveOp::addWanted, {{place}, {}, {}}, {{place}, {}, {wanted}});
        QVERIFY(change.locations.isEmpty());
        QVERIFY(change.lots.isEmpty());
        QCOMPARE(change.wanted.size(), 1);
        QCOMPARE(change.wanted.first().after, wanted);
    }

    void keepsTheNewestFifty()
    {
        ArchiveHistory history;
        QSignalSpy changed(&history, &ArchiveHistory::changed);
        for (int n = 1; n <= 51; ++n)
            history.push(numbered(n));
        // Each push signals, including the one that drops the oldest entry.
        QCOMPARE(changed.size(), 51);
        QCOMPARE(history.undoList().size(), ArchiveHistory::limit);
        // The undo list runs from oldest to newest. After 51 pushes, 1 has been dropped, so it
        // starts at 2 and nextUndo is 51.
        QCOMPARE(numberOf(history.undoList().first()), 2);
        QCOMPARE(numberOf(*history.nextUndo()), 51);

        // The first change can no longer be undone.
        for (int n = 0; n < 50; ++n)
            history.undone();
        QVERIFY(!history.nextUndo());
        QCOMPARE(history.redoList().size(), 50);
        // Undone moves changes newest first, so the last one moved, 2, is the next redo.
        QCOMPARE(numberOf(*history.nextRedo()), 2);
    }

    void undoneAndRedoneMoveTheNewest()
    {
        ArchiveHistory history;
        QSignalSpy changed(&history, &ArchiveHistory::changed);
        // An empty history has no op either way.
        QVERIFY(!history.undoOp());
        QVERIFY(!history.redoOp());
        history.push(numbered(1, ArchiveOp::addLocation));
        history.push(numbered(2, ArchiveOp::addStock));
        QCOMPARE(history.undoOp(), ArchiveOp::addStock);

        history.undone();
        QCOMPARE(history.undoOp(), ArchiveOp::addLocation);
        QCOMPARE(history.redoOp(), ArchiveOp::addStock);
        history.undone();
        QCOMPARE(history.undoOp(), std::nullopt);
        QCOMPARE(numberOf(*history.nextRedo()), 1);
        history.redone();
        QCOMPARE(history.undoOp(), ArchiveOp::addLocation);
        QCOMPARE(history.redoOp(), ArchiveOp::addStock);
        // Five signals: two pushes, two undones and one redone.
        QCOMPARE(changed.size(), 5);

        // A new change empties the redo list.
        history.push(numbered(3, ArchiveOp::editLot));
        QCOMPARE(history.redoOp(), std::nullopt);
        QVERIFY(history.redoList().isEmpty());
        // Holds 1 and 3, while 2, which was waiting to be redone, is gone.
        QCOMPARE(history.undoList().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestArchiveHistory)
#include "tst_archive_history.moc"
