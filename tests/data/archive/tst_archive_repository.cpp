/*
 * Exercises the archive repository's tracked writes and its undo and redo against a real database
 * file. A tracked operation runs a body on a WriteContext whose clock is the injected m_time. The
 * tests expect such an operation to push one ArchiveChange only when rows really differ, and to
 * call the change callback once for that push and once for each undo or redo. Each test gets a
 * fresh temporary directory, database and repository from init. cleanup destroys the repository
 * before awaiting the database's close, and then checks that no callback ran off the test object's
 * thread.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "data/archive/archive_repository.h"
#include "support/test_support.h"

using namespace kelvara::archive;
using kelvara::db::Connection;
using kelvara::test::await;
using kelvara::test::failureOf;

namespace {

// The repository with its write path opened up, standing in for the named operations.
class Repository : public ArchiveRepository
{
public:
    using ArchiveRepository::ArchiveRepository;
    using ArchiveRepository::now;
    using ArchiveRepository::tracked;
};

// Three instants 100 seconds apart, each built from whole seconds so they can equal the times the
// repository clock hands out (see clockIsReadInWholeSeconds).
const QDateTime t1 = fromStoredTime(1700000000);
const QDateTime t2 = fromStoredTime(1700000100);
const QDateTime t3 = fromStoredTime(1700000200);

// Builds the drawer image that a body inserts, so tests can compare a stored row with placeAt(id,
// time). For id "a" the name is "Drawer a" and the code is "A". Both timestamps are the given
// time.
Location placeAt(const QString &id, const QDateTime &time, std::optional<QString> parent = std::nullopt)
{
    Location r;
    r.id = id;
    r.parentId = parent;
    r.kind = LocationKind::drawer;
    r.name = "Drawer " + id;
    r.code = id.toUpper();
    r.createdAt = r.updatedAt = time;
    return r;
}

// Every lot gets part "3001" and color 4. Its notes come from the id, for example "n l" for id
// "l". Only the id, place, quantity and time vary.
Lot repositoryLot(const QString &id, std::optional<QString> location, int quantity, const QDateTime &time)
{
    Lot r;
    r.id = id;
    r.partNum = "3001";
    r.colorId = 4;
    r.locationId = location;
    r.quantity = quantity;
    r.notes = "n " + id;
    r.createdAt = r.updatedAt = time;
    return r;
}

// Reads the three tables into an ArchiveSnapshot in its member order: locations, lots, wanted
// items.
ArchiveSnapshot readAll(Connection &c)
{
    return {selectRows<Location>(c), selectRows<Lot>(c), selectRows<WantedItem>(c)};
}

// Compares the lists element by element, so rows in a different order count as a difference.
bool sameRows(const ArchiveSnapshot &a, const ArchiveSnapshot &b)
{
    return a.locations == b.locations && a.lots == b.lots && a.wanted == b.wanted;
}

qint64 brokenReferences(Connection &c)
{
    return *c.scalarInteger("SELECT count(*) FROM pragma_foreign_key_check");
}

} // namespace

class TestArchiveRepository : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The callback counts every call and flags calls made off this object's thread. The clock
    // lambda returns m_time, so a test moves the repository's time just by assigning m_time.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        m_calls = 0;
        m_callsOffUiThread = 0;
        m_time = t1;
        m_repo = std::make_unique<Repository>(
            m_db,
            [this] {
                ++m_calls;
                // thread() is the thread this test object lives on. Any callback arriving
                // elsewhere is counted here and fails the check in cleanup.
                if (QThread::currentThread() != thread())
                    ++m_callsOffUiThread;
            },
            [this] { return m_time; });
    }

    // The repository holds the database, so it is released first. The close is awaited so the file
    // is no longer in use before the next init replaces the temporary directory.
    void cleanup()
    {
        m_repo.reset();
        await(m_db->close());
        m_db.reset();
        // Checked after teardown, so callbacks fired while the queue drains are counted too.
        QCOMPARE(m_callsOffUiThread, 0);
    }

    // One tracked operation that inserts two places must give exactly one change and one history
    // signal. The change lists both places in insertion order, with no before image and the
    // inserted row as the after image.
    void recordsOneChangePerOperation()
    {
        QSignalSpy historyChanged(&m_repo->history(), &ArchiveHistory::changed);
        auto added = m_repo->tracked(ArchiveOp::addLocation, [](WriteContext &w) {
            insertRow(w.db, toCompanion(placeAt("a", w.now)));
            insertRow(w.db, toCompanion(placeAt("b", w.now, "a")));
            return QStringLiteral("a");
        });
        // await yields the body's return value once the write has finished.
        QCOMPARE(await(added), QStringLiteral("a"));
        QCOMPARE(m_calls, 1);
        QCOMPARE(historyChanged.size(), 1);
        QCOMPARE(m_repo->history().undoList().size(), 1);
        const ArchiveChange change = *m_repo->history().nextUndo();
        QCOMPARE(change.op, ArchiveOp::addLocation);
        QCOMPARE(change.locations.size(), 2);
        QCOMPARE(change.locations[0].id, QStringLiteral("a"));
        QCOMPARE(change.locations[0].before, std::nullopt);
        // The after image carries t1 because w.now came from m_time, which init set to t1.
        QCOMPARE(change.locations[0].after, placeAt("a", t1));
        QCOMPARE(change.locations[1].after, placeAt("b", t1, "a"));
        QVERIFY(change.lots.isEmpty() && change.wanted.isEmpty());
    }

    void clockIsReadInWholeSeconds()
    {
        // 1700000123750 ms is 1700000123.750 s. Both now() and w.now inside a body must drop the
        // 750 ms and give 1700000123 s.
        m_time = QDateTime::fromMSecsSinceEpoch(1700000123750);
        QCOMPARE(m_repo->now(), fromStoredTime(1700000123));
        QCOMPARE(await(m_repo->tracked(ArchiveOp::addLocation, [](WriteContext &w) { return w.now; })),
                 fromStoredTime(1700000123));

        // With an empty clock function the repository reads the system clock. The result must fall
        // between one second before the call and right after it, with no milliseconds.
        Repository onLocalClock(m_db, {});
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QDateTime now = onLocalClock.now();
        QVERIFY(now >= before && now <= QDateTime::currentDateTime());
        QCOMPARE(now.time().msec(), 0);
    }

    // Each row selects a switch case in the test body by number. The recorded column says whether
    // that body leaves a real difference behind.
    void unchangedRowsRecordNothing_data()
    {
        QTest::addColumn<int>("body");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("only reads") << 0 << false;
        QTest::newRow("row written back unchanged") << 1 << false;
        QTest::newRow("update of an id that names no row") << 2 << false;
        QTest::newRow("delete of an empty id set") << 3 << false;
        QTest::newRow("insert then delete in one operation") << 4 << false;
        // Only updatedAt moves, from t1 to t2, yet that is a difference and must be recorded.
        QTest::newRow("only updatedAt changes") << 5 << true;
        QTest::newRow("a wanted item added") << 6 << true;
    }

    void unchangedRowsRecordNothing()
    {
        QFETCH(int, body);
        QFETCH(bool, recorded);
        // One change undone, so that the redo list has something to lose.
        await(addPlace("a"));
        // After two additions and one undo, the undo list holds 1 change and the redo list holds
        // 1. A recorded change would empty the redo list, while a body that changes nothing must
        // leave it alone.
        await(addPlace("b"));
        QCOMPARE(await(m_repo->undo()), ArchiveOp::addLocation);
        // The counter is reset so that only the operation under test counts. The clock is moved to
        // t2 so that case 5 writes a time different from the stored t1.
        m_calls = 0;
        m_time = t2;

        const int result = await(m_repo->tracked(ArchiveOp::editLocation, [body](WriteContext &w) {
            Location a = *selectById<Location>(w.db, "a");
            LocationsCompanion changes;
            switch (body) {
            case 1:
                // Both writes put back the values just read, so the rows end equal.
                upsertRow(w.db, a);
                updateById(w.db, "a", toCompanion(a));
                break;
            case 2:
                changes.name = "Renamed";
                updateById(w.db, "missing", changes);
                break;
            case 3:
                // With an empty id list the json_each subquery yields nothing, so no row is
                // deleted.
                deleteRows<Location>(w.db, "id IN (SELECT value FROM json_each(?1))", idsParameter({}));
                break;
            case 4:
                // Row "c" is created and removed inside one operation, so the net result equals
                // the starting rows.
                insertRow(w.db, toCompanion(placeAt("c", w.now)));
                deleteById<Location>(w.db, "c");
                break;
            case 5:
                changes.updatedAt = w.now;
                updateById(w.db, "a", changes);
                break;
            case 6:
                insertRow(w.db, WantedItemsCompanion::insert("w", "3001", 4, 2, w.now, w.now));
                break;
            }
            return 42;
        }));
        QCOMPARE(result, 42);
        // A recorded change calls back once, grows the undo list to 2 and clears the redo list. An
        // unrecorded one leaves the lists at 1 and 1.
        QCOMPARE(m_calls, recorded ? 1 : 0);
        QCOMPARE(m_repo->history().undoList().size(), recorded ? 2 : 1);
        QCOMPARE(m_repo->history().redoList().size(), recorded ? 0 : 1);
        if (recorded)
            QCOMPARE(m_repo->history().undoOp(), ArchiveOp::editLocation);
    }

    // Three ways a body can fail, each paired with a substring its error message must contain.
    void failedOperationRecordsNothing_data()
    {
        QTest::addColumn<int>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("body throws after writing") << 0 << "no such part";
        QTest::newRow("reference to no place") << 1 << "FOREIGN KEY constraint failed";
        QTest::newRow("one-row read finds none") << 2 << "No row of lots matches";
    }

    void failedOperationRecordsNothing()
    {
        QFETCH(int, body);
        QFETCH(QString, error);
        await(addPlace("a"));
        m_calls = 0;
        const ArchiveSnapshot before = await(m_db->run(readAll));

        const auto failure = failureOf(m_repo->tracked(ArchiveOp::addStock, [body](WriteContext &w) {
            // Every case first inserts lot "l", so each failure has a real write that must be
            // rolled back.
            insertRow(w.db, toCompanion(repositoryLot("l", QStringLiteral("a"), 1, w.now)));
            if (body == 0)
                throw std::runtime_error("no such part");
            if (body == 1)
                insertRow(w.db, toCompanion(repositoryLot("m", QStringLiteral("nowhere"), 1, w.now)));
            if (body == 2)
                selectOne<Lot>(w.db, "WHERE id = ?1", "missing");
            return 1;
        }));
        QVERIFY(failure);
        QVERIFY2(failure->contains(error), qPrintable(*failure));
        // All three tables must read exactly as before. Together with the zero callbacks and the
        // undo list still at 1, this shows the failed body left no trace.
        QVERIFY(sameRows(await(m_db->run(readAll)), before));
        QCOMPARE(m_calls, 0);
        QCOMPARE(m_repo->history().undoList().size(), 1);

        // The queue goes on after a failure.
        await(addPlace("b"));
        QCOMPARE(m_repo->history().undoList().size(), 2);
    }

    void unknownKindFailsTheOperation()
    {
        // A raw write, outside the history, stores a place with kind value 9. The tracked addition
        // afterwards is expected to fail with a message naming that row and its kind, and to
        // record nothing.
        await(m_db->write([](Connection &c) {
            c.exec("INSERT INTO locations (id, kind, name, created_at, updated_at) VALUES ('odd', 9, 'X', 0, 0)");
        }));
        const auto failure = failureOf(addPlace("a"));
        QVERIFY(failure);
        QVERIFY2(failure->contains("place odd has the kind 9"), qPrintable(*failure));
        QCOMPARE(m_calls, 0);
        QVERIFY(m_repo->history().undoList().isEmpty());
    }

    void undoAndRedoOfAnAddition()
    {
        await(addPlace("a"));
        const Location added = placeAt("a", t1);
        // The clock moves to t3 so the check can see whether the redo writes the stored image or a
        // fresh time.
        m_time = t3;

        QCOMPARE(await(m_repo->undo()), ArchiveOp::addLocation);
        QCOMPARE(await(m_db->run([](Connection &c) { return selectById<Location>(c, "a"); })), std::nullopt);
        QCOMPARE(m_repo->history().redoOp(), ArchiveOp::addLocation);

        QCOMPARE(await(m_repo->redo()), ArchiveOp::addLocation);
        // Redo restores the exact t1 image even though the clock now reads t3. The three callbacks
        // are the addition, the undo and the redo.
        QCOMPARE(await(m_db->run([](Connection &c) { return selectById<Location>(c, "a"); })), added);
        QCOMPARE(m_calls, 3);
        QCOMPARE(m_repo->history().undoList().size(), 1);
        QVERIFY(m_repo->history().redoList().isEmpty());
    }

    // An edit of quantity, notes, the optional marker color and updatedAt must be undone to the
    // exact earlier rows and redone to the exact edited rows. updatedAt stays t2 after the redo
    // even with the clock at t3.
    void undoAndRedoRestoreEveryFieldExactly()
    {
        await(addPlace("a"));
        await(m_repo->tracked(ArchiveOp::addStock, [](WriteContext &w) {
            insertRow(w.db, toCompanion(repositoryLot("l", QStringLiteral("a"), 1, w.now)));
        }));
        const ArchiveSnapshot beforeEdit = await(m_db->run(readAll));
        m_time = t2;
        await(m_repo->tracked(ArchiveOp::editLot, [](WriteContext &w) {
            LotsCompanion changes;
            changes.quantity = 5;
            changes.notes = "edited";
            changes.markerColor = std::optional<qint64>(3);
            changes.updatedAt = w.now;
            updateById(w.db, "l", changes);
        }));
        const ArchiveSnapshot afterEdit = await(m_db->run(readAll));
        m_time = t3;

        QCOMPARE(await(m_repo->undo()), ArchiveOp::editLot);
        QVERIFY(sameRows(await(m_db->run(readAll)), beforeEdit));
        QCOMPARE(await(m_repo->redo()), ArchiveOp::editLot);
        const ArchiveSnapshot redone = await(m_db->run(readAll));
        QVERIFY(sameRows(redone, afterEdit));
        QCOMPARE(redone.lots.first().updatedAt, t2);
    }

    void undoOfAPlaceDeletionRestoresItsLots()
    {
        // "a" is created first but lives inside "b", so restoring in table order writes a
        // child before its parent and lots before their places.
        await(m_repo->tracked(ArchiveOp::addLocation, [](WriteContext &w) {
            // "a" is inserted before "b" and only then moved under it. Its parent therefore comes
            // later in both creation and id order.
            insertRow(w.db, toCompanion(placeAt("a", w.now)));
            insertRow(w.db, toCompanion(placeAt("b", w.now)));
            LocationsCompanion move;
            move.parentId = QStringLiteral("b");
            updateById(w.db, "a", move);
            insertRow(w.db, toCompanion(repositoryLot("la", QStringLiteral("a"), 2, w.now)));
            insertRow(w.db, toCompanion(repositoryLot("lb", QStringLiteral("b"), 3, w.now)));
            insertRow(w.db, toCompanion(repositoryLot("free", std::nullopt, 1, w.now)));
        }));
        const ArchiveSnapshot beforeDelete = await(m_db->run(readAll));
        m_time = t2;
        await(m_repo->tracked(ArchiveOp::deleteLocation, [](WriteContext &w) {
            LotsCompanion unplace;
            unplace.locationId = std::optional<QString>();
            unplace.updatedAt = w.now;
            // The two lots are taken out of "a" and "b" before the places are deleted, so the
            // deletes break no reference. The lot "free" has no place and is left untouched.
            updateRows(w.db, unplace, "location_id IN (SELECT value FROM json_each(?))", idsParameter({"a", "b"}));
            deleteById<Location>(w.db, "a");
            deleteById<Location>(w.db, "b");
        }));
        const ArchiveSnapshot afterDelete = await(m_db->run(readAll));
        QVERIFY(afterDelete.locations.isEmpty());
        // The change holds the two deleted places and only the two lots that were unplaced. The
        // untouched lot "free" is not part of it.
        const ArchiveChange change = *m_repo->history().nextUndo();
        QCOMPARE(change.locations.size(), 2);
        QCOMPARE(change.lots.size(), 2);

        QCOMPARE(await(m_repo->undo()), ArchiveOp::deleteLocation);
        QVERIFY(sameRows(await(m_db->run(readAll)), beforeDelete));
        // Undo must write the rows back in an order that keeps every reference valid. Redo must do
        // the same on the way out, which the zero from the foreign key check shows both times.
        QCOMPARE(await(m_db->run(brokenReferences)), 0);
        QCOMPARE(await(m_repo->redo()), ArchiveOp::deleteLocation);
        QVERIFY(sameRows(await(m_db->run(readAll)), afterDelete));
        QCOMPARE(await(m_db->run(brokenReferences)), 0);
    }

    void failedRestoreMovesNothing()
    {
        await(addPlace("a"));
        // A lot written outside the history keeps the place referenced.
        await(m_db->write([](Connection &c) { insertRow(c, toCompanion(repositoryLot("l", QStringLiteral("a"), 1, t1))); }));
        m_calls = 0;
        // The delete fails on the foreign key. The change must stay on the undo list, nothing
        // moves to the redo list, place "a" still exists and no callback runs.
        const auto failure = failureOf(m_repo->undo());
        QVERIFY(failure);
        QVERIFY2(failure->contains("FOREIGN KEY"), qPrintable(*failure));
        QCOMPARE(m_calls, 0);
        QCOMPARE(m_repo->history().undoList().size(), 1);
        QVERIFY(m_repo->history().redoList().isEmpty());
        QVERIFY(await(m_db->run([](Connection &c) { return selectById<Location>(c, "a"); })).has_value());
    }

    void emptyListsGiveNone()
    {
        // Undo and redo on empty lists must return nullopt, call nothing back and, going by the
        // final count, write nothing. After kelvara::test::settle, exactly one tablesChanged
        // emission is expected.
        QSignalSpy tables(m_db.get(), &kelvara::db::Database::tablesChanged);
        QCOMPARE(await(m_repo->undo()), std::nullopt);
        QCOMPARE(await(m_repo->redo()), std::nullopt);
        QCOMPARE(m_calls, 0);
        await(addPlace("a"));
        QCOMPARE(await(m_repo->redo()), std::nullopt);
        QCOMPARE(m_calls, 1);
        kelvara::test::settle();
        QCOMPARE(tables.size(), 1); // the addition alone wrote
    }

    void undoAndRedoCallBackEvenWhenRowsAreEqual()
    {
        await(addPlace("a"));
        m_time = t2;
        await(m_repo->tracked(ArchiveOp::editLocation, [](WriteContext &w) {
            LocationsCompanion changes;
            changes.name = "Renamed";
            updateById(w.db, "a", changes);
        }));
        // Put the old name back behind the history's back: the undo then writes equal rows.
        await(m_db->write([](Connection &c) { upsertRow(c, placeAt("a", t1)); }));
        m_calls = 0;
        QCOMPARE(await(m_repo->undo()), ArchiveOp::editLocation);
        QCOMPARE(m_calls, 1);
        QCOMPARE(await(m_repo->redo()), ArchiveOp::editLocation);
        QCOMPARE(m_calls, 2);
    }

    // undoOp and redoOp report the op at the top of each list and move as changes are undone. A
    // new addition empties the redo list, so redo then returns nullopt.
    void undoOpFollowsTheLists()
    {
        await(addPlace("a"));
        await(m_repo->tracked(ArchiveOp::addStock, [](WriteContext &w) {
            insertRow(w.db, toCompanion(repositoryLot("l", QStringLiteral("a"), 1, w.now)));
        }));
        QCOMPARE(m_repo->history().undoOp(), ArchiveOp::addStock);
        QCOMPARE(await(m_repo->undo()), ArchiveOp::addStock);
        QCOMPARE(m_repo->history().undoOp(), ArchiveOp::addLocation);
        QCOMPARE(m_repo->history().redoOp(), ArchiveOp::addStock);

        // A new change empties the redo list.
        await(addPlace("b"));
        QCOMPARE(m_repo->history().redoOp(), std::nullopt);
        QCOMPARE(await(m_repo->redo()), std::nullopt);
    }

    // Every call is issued before any is awaited, and all run through one queue in call order.
    // Trace: u0 finds nothing; a and b are added; u1 undoes b; failing records nothing; c is
    // added, clearing b from the redo list; u2 undoes c; r1 redoes c; meta writes outside the
    // history; u3 undoes c again. The result is place a only, one change per list, with c on the
    // redo list.
    void writesAndUndosStartedBackToBack()
    {
        QStringList finished;
        auto u0 = m_repo->undo(); // nothing to undo yet
        auto a = addPlace("a");
        auto b = addPlace("b");
        // The undo takes its change when it runs, not when it is called, so it reverts "b".
        auto u1 = m_repo->undo(); // must revert "b", which is not yet pushed when it is called
        auto failing = m_repo->tracked(ArchiveOp::addLocation, [](WriteContext &w) -> int {
            insertRow(w.db, toCompanion(placeAt("x", w.now)));
            throw std::runtime_error("refused");
        });
        auto c = addPlace("c");
        auto u2 = m_repo->undo();
        auto r1 = m_repo->redo();
        // enqueueWrite puts an untracked write into the same queue. Its meta row lies outside the
        // three tables the history follows.
        auto meta = m_repo->enqueueWrite([this] {
            return m_db->write([](Connection &c) {
                upsertRow(c, MetaEntry{{}, QStringLiteral("fill_factor"), QStringLiteral("0.700")});
            });
        });
        auto u3 = m_repo->undo();
        // Each future is converted to QFuture<void>, and a continuation run in this object's
        // context appends its name. The list therefore records the order in which the calls
        // finished. The name is copied into the lambda because a structured binding cannot be
        // captured by reference here.
        for (auto &[future, name] : QList<std::pair<QFuture<void>, QString>>{
                 {QFuture<void>(u0), "u0"}, {QFuture<void>(a), "a"}, {QFuture<void>(b), "b"},
                 {QFuture<void>(u1), "u1"}, {QFuture<void>(failing), "failing"}, {QFuture<void>(c), "c"},
                 {QFuture<void>(u2), "u2"}, {QFuture<void>(r1), "r1"}, {meta, "meta"}, {QFuture<void>(u3), "u3"}})
            future.then(this, [&finished, name = name](QFuture<void>) { finished.append(name); });

        QCOMPARE(await(u3), ArchiveOp::addLocation);
        QCOMPARE(finished, QStringList({"u0", "a", "b", "u1", "failing", "c", "u2", "r1", "meta", "u3"}));
        QCOMPARE(await(u0), std::nullopt);
        QCOMPARE(await(u1), ArchiveOp::addLocation);
        QVERIFY(failureOf(failing));
        QCOMPARE(await(u2), ArchiveOp::addLocation);
        QCOMPARE(await(r1), ArchiveOp::addLocation);

        const ArchiveSnapshot rows = await(m_db->run(readAll));
        QCOMPARE(rows.locations, QList<Location>({placeAt("a", t1)}));
        QCOMPARE(m_repo->history().undoList().size(), 1);
        QCOMPARE(m_repo->history().redoList().size(), 1);
        QCOMPARE(m_repo->history().nextRedo()->locations.first().id, QStringLiteral("c"));
        // Seven callbacks in all: three additions, three undos and one redo. u0 had nothing to do,
        // failing failed, and meta is untracked.
        QCOMPARE(m_calls, 7); // a, b, u1, c, u2, r1, u3
    }

private:
    // A tracked addition of one drawer stamped with the repository's time. Its future yields the
    // given id.
    QFuture<QString> addPlace(const QString &id)
    {
        return m_repo->tracked(ArchiveOp::addLocation, [id](WriteContext &w) {
            insertRow(w.db, toCompanion(placeAt(id, w.now)));
            return id;
        });
    }

    // Held by pointer so that each init builds a new directory and the old one is removed with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared because the repository keeps its own reference to the database.
    std::shared_ptr<kelvara::db::Database> m_db;
    std::unique_ptr<Repository> m_repo;
    // The time the repository's clock returns, set by init and moved by the tests.
    QDateTime m_time;
    // The number of callbacks since the last reset, incremented from init's callback.
    int m_calls = 0;
    // The number of callbacks that did not run on the test object's thread. cleanup requires it to
    // be zero.
    int m_callsOffUiThread = 0;
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestArchiveRepository)
#include "tst_archive_repository.moc"
