/*
 * Qt Test cases for kelvara::db::Database, which opens a SQLite file from a Schema and runs jobs
 * handed to run() or write(). The tests wait on the futures those jobs return with the await,
 * failureOf, settle and waitFor helpers. They cover schema creation and upgrade, failed and
 * refused opens, busy retries, foreign keys, which thread errors arrive on, rollback,
 * tablesChanged notices, write hooks, text round trips, the writtenRows journal, live queries,
 * close and destruction. Helpers in the anonymous namespace build a three-step schema and read
 * back user_version, table names and column names through ordinary jobs. Each test uses its own
 * QTemporaryDir, and a Database on a shared path is scoped in a block so it is destroyed before
 * the next one opens that file.
 */
#include <algorithm>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "data/db/database.h"
#include "future_failure.h"
#include "support/test_support.h"

using namespace kelvara::db;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::settle;

namespace {

// Version 1 has table a; version 2 adds b; version 3 adds a column to a.
Schema threeVersions(int version, int failAt = 0)
{
    // Built fresh for each Database, so one file can be opened at different target versions in
    // turn.
    Schema schema;
    schema.version = version;
    // from is the version stored in the file. A step runs only when from is below that step's
    // number and the target version reaches it. For example, version 3 opened from 1 skips table
    // a, creates b and adds y.
    auto steps = [version, failAt](Connection &c, int from) {
        // Every version has table a, so this step checks only from.
        if (from < 1)
            c.exec(QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, x TEXT)"));
        if (from < 2 && version >= 2)
            c.exec(QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a (id))"));
        // This check sits between steps 2 and 3 and does not look at from. With failAt 3 it throws
        // after table b is made in the same run, which is what failedUpgradeLeavesFileUnchanged
        // relies on.
        if (failAt == 3)
            throw DatabaseError(QStringLiteral("step 3 failed"));
        if (from < 3 && version >= 3)
            c.exec(QStringLiteral("ALTER TABLE a ADD COLUMN y INTEGER NULL;"));
    };
    // Creating a new file is the same as upgrading from 0, so new and upgraded files end with one
    // shape.
    schema.create = [steps](Connection &c) { steps(c, 0); };
    schema.upgrade = steps;
    return schema;
}

int userVersion(Database &db)
{
    return int(*await(db.run([](Connection &c) { return c.scalarInteger(QStringLiteral("PRAGMA user_version")); })));
}

QStringList tablesOf(Database &db)
{
    // The names are sorted by name, so comparisons with lists such as {"a", "b"} do not depend on
    // creation order.
    return await(db.run([](Connection &c) {
        QStringList names;
        c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                [&](Statement &s) { names << s.text(0); });
        return names;
    }));
}

QStringList columnsOf(Database &db, const QString &table)
{
    return await(db.run([table](Connection &c) {
        QStringList names;
        c.query(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), [&](Statement &s) { names << s.text(0); },
                table);
        return names;
    }));
}

// Table t, keyed by text, with rows a (rowid 1) and b (rowid 2).
void addTwoRowTable(Database &db)
{
    // exec is given two statements in one string here. Because k is a TEXT primary key, the rows
    // get implicit rowids 1 and 2, which the expected strings of the hook and journal tests rely
    // on.
    await(db.write([](Connection &c) {
        c.exec(QStringLiteral("CREATE TABLE t (k TEXT NOT NULL PRIMARY KEY, v INTEGER);"
                              "INSERT INTO t VALUES ('a', 1), ('b', 2)"));
    }));
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The constructor does not create the file. It appears only once the first job, here the
    // user_version read, makes the Database open it.
    void opensLazily()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lazy.db"));
        Database db(path, threeVersions(3));
        // Lets queued events run for a while, so the check below would catch an open started by
        // the event loop rather than by a job.
        settle(20);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(userVersion(db), 3);
        QVERIFY(QFile::exists(path));
    }

    void createsAndUpgrades_data()
    {
        QTest::addColumn<int>("storedVersion");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("columnsOfA");
        const QStringList all{QStringLiteral("id"), QStringLiteral("x"), QStringLiteral("y")};
        // Every row expects the same final tables and columns. Only the version the file starts at
        // differs, with 0 meaning no file yet.
        QTest::newRow("new file") << 0 << QStringList{"a", "b"} << all;
        QTest::newRow("from 1") << 1 << QStringList{"a", "b"} << all;
        QTest::newRow("from 2") << 2 << QStringList{"a", "b"} << all;
        QTest::newRow("current") << 3 << QStringList{"a", "b"} << all;
    }

    void createsAndUpgrades()
    {
        QFETCH(int, storedVersion);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, columnsOfA);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.db"));
        // With version 0 no earlier Database runs, so the opening below goes through create rather
        // than upgrade.
        if (storedVersion > 0) {
            Database old(path, threeVersions(storedVersion));
            // This row, written at the old version, is read back below to show that upgrading
            // keeps existing data.
            await(old.write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO a (id, x) VALUES (1, 'kept')")); }));
            QCOMPARE(userVersion(old), storedVersion);
        }
        Database db(path, threeVersions(3));
        QCOMPARE(userVersion(db), 3);
        QCOMPARE(tablesOf(db), tables);
        QCOMPARE(columnsOf(db, QStringLiteral("a")), columnsOfA);
        if (storedVersion > 0) {
            QCOMPARE(await(db.run([](Connection &c) { return c.scalarText(QStringLiteral("SELECT x FROM a")); })),
                     std::optional<QString>(QStringLiteral("kept")));
        }
    }

    void failedUpgradeLeavesFileUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("half.db"));
        {
            // Scoped so this connection closes before the failing one opens the same file.
            Database v1(path, threeVersions(1));
            await(v1.write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO a (id, x) VALUES (7, 'seven')")); }));
        }
        {
            // Step 2 runs, step 3 throws: nothing of step 2 may survive.
            Database failing(path, threeVersions(3, 3));
            // A trivial job is enough to make the Database open the file and run the upgrade.
            // failureOf yields the error message, or nothing on success.
            const auto error = failureOf(failing.run([](Connection &) { return 1; }));
            QCOMPARE(error, std::optional<QString>(QStringLiteral("step 3 failed")));
            // Every later job fails with the same error.
            QCOMPARE(failureOf(failing.run([](Connection &) { return 2; })), error);
        }
        {
            // Reopening at version 1 shows the failed upgrade left the version at 1 and did not
            // keep table b from step 2.
            Database v1(path, threeVersions(1));
            QCOMPARE(userVersion(v1), 1);
            QCOMPARE(tablesOf(v1), QStringList{QStringLiteral("a")});
        }
        // Once the failing step is gone the same file upgrades to 3 and keeps row 7 from before.
        Database fixed(path, threeVersions(3));
        QCOMPARE(userVersion(fixed), 3);
        QCOMPARE(await(fixed.run([](Connection &c) { return c.scalarText(QStringLiteral("SELECT x FROM a WHERE id = 7")); })),
                 std::optional<QString>(QStringLiteral("seven")));
    }

    void refusesNewerVersion()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("newer.db"));
        {
            // Stores version 3 in the file so the later opening at 2 meets a newer file.
            Database newer(path, threeVersions(3));
            QCOMPARE(userVersion(newer), 3);
        }
        {
            Database older(path, threeVersions(2));
            const auto error = failureOf(older.run([](Connection &) { return 0; }));
            QVERIFY(error);
            // The message is printed on failure so a changed wording is easy to see.
            QVERIFY2(error->contains(QStringLiteral("newer version")), qPrintable(*error));
        }
        // The refused opening did not damage the file: version 3 still opens it.
        Database again(path, threeVersions(3));
        QCOMPARE(userVersion(again), 3);
    }

    // Another program held the file when it was first opened: refused as busy, and opened at the
    // next job once the file is free, rather than failing every job of the run.
    void openingKeptOutIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("held.db"));
        {
            Database first(path, threeVersions(3));
            addTwoRowTable(first);
        }
        Database db(path, threeVersions(3));
        // Constructed after db but before any job, which works because db opens lazily. With
        // readsOut the other holder keeps db's first read from starting.
        kelvara::test::DatabaseHeldElsewhere otherProgram(path, kelvara::test::DatabaseHeldElsewhere::Keeps::readsOut);
        QVERIFY(otherProgram.isHeld());
        const auto read = [](Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM t")); };
        bool busy = false;
        try {
            // Waits up to 30000 ms. The busy error is expected to come back as a DatabaseError
            // thrown by await.
            await(db.run(read), 30000);
        } catch (const DatabaseError &error) {
            busy = error.isBusy();
        }
        QVERIFY(busy);
        otherProgram.release();
        // The same Database opens at this job instead of repeating the earlier refusal, and sees
        // the two rows from addTwoRowTable.
        QCOMPARE(await(db.run(read)), 2);
    }

    void foreignKeysAreEnforced()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("fk.db")), threeVersions(3));
        // b.a_id references a(id) and no row 99 exists in a. SQLite rejects this only when foreign
        // keys are enabled on the connection, since they are off by default.
        const auto error = failureOf(db.write([](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO b (id, a_id) VALUES (1, 99)"));
        }));
        QVERIFY(error);
        QVERIFY2(error->contains(QStringLiteral("FOREIGN KEY")), qPrintable(*error));
    }

    void errorsArriveOnTheUiThread()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("e.db")), threeVersions(3));
        QThread *uiThread = QThread::currentThread();
        QThread *seenOn = nullptr;
        QString message;
        bool valueSeen = false;
        // then() is attached before onFailure. A failed job skips the value continuation, and the
        // failure handler runs with the DatabaseError in the context of this.
        auto future = kelvara::onFailure(db.run([](Connection &c) {
                                             c.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
                                             return 1;
                                         }).then(this, [&](int) { valueSeen = true; }),
                                         this, [&](const DatabaseError &e) {
                                             seenOn = QThread::currentThread();
                                             message = e.message();
                                         });
        // Runs events until the combined future finishes, since both handlers need the event loop.
        QVERIFY(kelvara::test::waitFor(future));
        QVERIFY(!valueSeen);
        // The test runs on the main thread, so the failure handler must run there and not on the
        // worker that ran the job.
        QCOMPARE(seenOn, uiThread);
        QVERIFY2(message.contains(QStringLiteral("no such table: nowhere")), qPrintable(message));
    }

    void transactionRollsBackOnException()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("tx.db")), threeVersions(3));
        // The spy is created before the write so any notice for table a, even a wrong one, would
        // be counted.
        QSignalSpy changed(&db, &Database::tablesChanged);
        const auto error = failureOf(db.write([](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO a (id, x) VALUES (1, 'gone')"));
            // The nested transaction finishes normally before the throw. The test expects the
            // write's rollback to undo its row as well as row 1.
            c.transaction([&] { c.execute(QStringLiteral("INSERT INTO a (id, x) VALUES (2, 'gone too')")); });
            throw DatabaseError(QStringLiteral("abort"));
        }));
        QCOMPARE(error, std::optional<QString>(QStringLiteral("abort")));
        // Notices are queued, so events must run before the count can show that none came.
        settle();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(await(db.run([](Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM a")); })), 0);
    }

    void announcesCommittedTables_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("insert") << "INSERT INTO a (x) VALUES ('n')" << QStringList{"a"};
        QTest::newRow("update") << "UPDATE a SET x = 'u'" << QStringList{"a"};
        QTest::newRow("delete with where") << "DELETE FROM a WHERE id > 0" << QStringList{"a"};
        QTest::newRow("delete without where") << "DELETE FROM a" << QStringList{"a"};
        // b's a_id of 1 points at the row inserted in the test body, so the foreign key holds and
        // both tables change.
        QTest::newRow("two tables") << "INSERT INTO b (a_id) VALUES (1); UPDATE a SET x = 'v'" << QStringList{"a", "b"};
        // Dropping b changes no rows of a watched table, so no table is announced.
        QTest::newRow("drop table") << "DROP TABLE b" << QStringList{};
        // A statement that matches no row writes nothing, so no notice is expected.
        QTest::newRow("nothing matched") << "UPDATE a SET x = 'u' WHERE id = 999" << QStringList{};
    }

    void announcesCommittedTables()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("n.db")), threeVersions(3));
        // Row 1 gives the update and delete rows something to match. Its notice is drained before
        // the spy exists so it is not counted.
        await(db.write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO a (id, x) VALUES (1, 'one')")); }));
        settle();
        QSignalSpy changed(&db, &Database::tablesChanged);
        await(db.write([sql](Connection &c) { c.exec(sql); }));
        settle();
        // Row-by-row deletion must not turn a DROP into a no-op.
        if (sql.startsWith(QStringLiteral("DROP")))
            QCOMPARE(tablesOf(db), QStringList{QStringLiteral("a")});
        if (expected.isEmpty()) {
            QCOMPARE(changed.count(), 0);
            return;
        }
        QCOMPARE(changed.count(), 1);
        // The first argument of tablesChanged is a QSet<QString> of table names. Order is ignored
        // by comparing as a set.
        const auto tables = changed.at(0).at(0).value<QSet<QString>>();
        QCOMPARE(tables, QSet<QString>(expected.begin(), expected.end()));
    }

    void writeHookSeesEveryRow_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        // Each line reads as rowid:k=v, with the new row after the arrow. A new row gets rowid 3,
        // one past the largest of 1 and 2.
        QTest::newRow("insert") << "INSERT INTO t VALUES ('c', 3)" << QStringList{"insert -> 3:c=3"};
        QTest::newRow("update") << "UPDATE t SET v = 5 WHERE k = 'a'" << QStringList{"update 1:a=1 -> 1:a=5"};
        // A change of both key and rowid is one update, carrying old rowid 2 and new rowid 9.
        QTest::newRow("key and rowid change")
            << "UPDATE t SET k = 'z', rowid = 9 WHERE k = 'b'" << QStringList{"update 2:b=2 -> 9:z=2"};
        // The upsert is reported as an update that keeps rowid 1, not as a remove and insert.
        QTest::newRow("upsert") << "INSERT INTO t VALUES ('a', 7) ON CONFLICT (k) DO UPDATE SET v = excluded.v"
                                << QStringList{"update 1:a=1 -> 1:a=7"};
        // The row with key a conflicts and is reported as removed. The new row then takes rowid 3,
        // so the key no longer keeps rowid 1.
        QTest::newRow("replace on the key")
            << "INSERT OR REPLACE INTO t VALUES ('a', 8)" << QStringList{"remove 1:a=1", "insert -> 3:a=8"};
        QTest::newRow("delete without where") << "DELETE FROM t" << QStringList{"remove 1:a=1", "remove 2:b=2"};
        QTest::newRow("nothing matched") << "UPDATE t SET v = 0 WHERE k = 'q'" << QStringList{};
    }

    // Every row a statement writes reaches the hook with the values before and after;
    // the change announcements keep working beside it.
    void writeHookSeesEveryRow()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("hook.db")), threeVersions(3));
        addTwoRowTable(db);
        settle();
        QSignalSpy changed(&db, &Database::tablesChanged);
        const QStringList seen = await(db.write([sql](Connection &c) {
            QStringList lines;
            // Formats one row as rowid:k=v from the hook's values, matching the data rows.
            auto row = [](std::int64_t rowId, const Value &k, const Value &v) {
                return QStringLiteral("%1:%2=%3").arg(rowId).arg(k.text(), v.text());
            };
            c.setWriteHook([&](const RowWrite &w) {
                // A write to any other table, or a row shape other than two columns, adds a line
                // that makes the comparison fail.
                if (QByteArray(w.table()) != "t" || w.columnCount() != 2)
                    lines << QStringLiteral("unexpected table %1").arg(QLatin1String(w.table()));
                switch (w.kind()) {
                case RowWrite::Kind::insert:
                    lines << "insert -> " + row(w.newRowId(), w.newValue(0), w.newValue(1));
                    break;
                case RowWrite::Kind::update:
                    lines << "update " + row(w.oldRowId(), w.oldValue(0), w.oldValue(1)) + " -> "
                                 + row(w.newRowId(), w.newValue(0), w.newValue(1));
                    break;
                case RowWrite::Kind::remove:
                    lines << "remove " + row(w.oldRowId(), w.oldValue(0), w.oldValue(1));
                    break;
                }
            });
            c.exec(sql);
            // The hook is cleared first, so this insert into a adds no line but still shows up in
            // the tablesChanged notice.
            c.setWriteHook({});
            c.execute(QStringLiteral("INSERT INTO a (x) VALUES ('after the hook')"));
            return lines;
        }));
        QCOMPARE(seen, expected);
        settle();
        // All of the job's writes produce a single notice, so a is always in it and t only when
        // the statement changed a row.
        QCOMPARE(changed.count(), 1);
        QSet<QString> tables{QStringLiteral("a")};
        if (!expected.isEmpty())
            tables << QStringLiteral("t");
        QCOMPARE(changed.at(0).at(0).value<QSet<QString>>(), tables);
    }

    void textsReadAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("3001");
        // A null QString, to see that empty text reads back equal rather than changed.
        QTest::newRow("empty") << QString();
        // A U+FEFF at the start is a character of the value, not a byte-order mark to drop.
        QTest::newRow("mark first") << QStringLiteral("\uFEFF3001");
        QTest::newRow("mark last") << QStringLiteral("3001\uFEFF");
        QTest::newRow("two marks first") << QStringLiteral("\uFEFF\uFEFFa");
        QTest::newRow("a mark alone") << QStringLiteral("\uFEFF");
        // Holds a character beyond U+FFFF, stored as a surrogate pair in QString.
        QTest::newRow("beyond ASCII") << QStringLiteral("Kiste ü \U0001F9F1");
    }

    // A text reads back as it was bound, from a row and from the values a write hook sees.
    void textsReadAsWritten()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("texts.db")), threeVersions(3));
        const QStringList read = await(db.write([text](Connection &c) {
            // The same text is read back three ways: by the SELECT, then as the hook's old and new
            // values of column 1.
            c.execute(QStringLiteral("INSERT INTO a (id, x) VALUES (1, ?1)"), text);
            QStringList texts;
            c.query(QStringLiteral("SELECT x FROM a"), [&](Statement &s) { texts << s.text(0); });
            c.setWriteHook([&](const RowWrite &w) { texts << w.oldValue(1).text() << w.newValue(1).text(); });
            // Concatenating an empty string leaves x equal but still writes the row, so the hook
            // fires once.
            c.execute(QStringLiteral("UPDATE a SET x = x || '' WHERE id = 1"));
            c.setWriteHook({});
            return texts;
        }));
        // Three copies of the bound text: one from the row and two from the hook.
        QCOMPARE(read, QStringList(3, text));
    }

    void writtenRowsNameWhatCommitsWrote_data()
    {
        QTest::addColumn<QStringList>("jobs"); // each its own write; "fail" rolls the one before back
        QTest::addColumn<QString>("expected"); // the rowids of t written since, or "unknown"
        QTest::newRow("insert") << QStringList{"INSERT INTO t VALUES ('c', 3)"} << "3";
        QTest::newRow("update") << QStringList{"UPDATE t SET v = 5 WHERE k = 'a'"} << "1";
        QTest::newRow("rowid change") << QStringList{"UPDATE t SET rowid = 9 WHERE k = 'b'"} << "2 9";
        QTest::newRow("replace deletes the old row")
            << QStringList{"INSERT OR REPLACE INTO t VALUES ('a', 8)"} << "1 3";
        QTest::newRow("delete without where") << QStringList{"DELETE FROM t"} << "1 2";
        QTest::newRow("several commits") << QStringList{"UPDATE t SET v = 0 WHERE k = 'a'", "DELETE FROM t WHERE k = 'b'"}
                                         << "1 2";
        QTest::newRow("other tables only") << QStringList{"INSERT INTO a (x) VALUES ('n')"} << "";
        // The "fail" entry makes the insert before it throw, so its write rolls back and must not
        // be listed.
        QTest::newRow("rolled back") << QStringList{"INSERT INTO t VALUES ('c', 3)", "fail"} << "";
        QTest::newRow("rolled back after a commit")
            << QStringList{"UPDATE t SET v = 0 WHERE k = 'b'", "INSERT INTO t VALUES ('c', 3)", "fail"} << "2";
        QTest::newRow("table altered") << QStringList{"ALTER TABLE t ADD COLUMN w TEXT"} << "unknown";
        QTest::newRow("table dropped") << QStringList{"DROP TABLE t"} << "unknown";
        // The recursive CTE yields i from 1 to tableLimit plus 1, because the WHERE lets one more
        // step through. That is one row over the limit in one commit.
        QTest::newRow("too many rows in one commit")
            << QStringList{QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i <= %1) "
                                          "INSERT INTO t SELECT 'k' || i, i FROM n")
                               .arg(WrittenRows::tableLimit)}
            << "unknown";
        QStringList many;
        // Runs keptChanges plus 1 times, one commit more than the journal keeps, so an older mark
        // can no longer be answered.
        for (int i = 0; i <= WrittenRows::keptChanges; ++i)
            many << QStringLiteral("UPDATE t SET v = %1 WHERE k = 'a'").arg(i);
        QTest::newRow("more commits than kept") << many << "unknown";
    }

    // What a reader that read before the jobs learns from the journal afterwards: every rowid
    // of the table a committed write touched (both, when a row moves), nothing a rollback
    // undid, and "unknown" where a list kept by rowid could be wrong.
    void writtenRowsNameWhatCommitsWrote()
    {
        QFETCH(QStringList, jobs);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("rows.db")), threeVersions(3));
        addTwoRowTable(db);
        // The mark is taken after the two setup rows, so only the jobs below count toward what
        // since() returns.
        const std::uint64_t mark = await(db.run([](Connection &c) { return c.writtenRows().lastChange(); }));
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            // A job is made to throw, and so roll back, when the entry after it is "fail".
            const bool fails = i + 1 < jobs.size() && jobs[i + 1] == QLatin1String("fail");
            // The marker itself runs no SQL.
            if (jobs[i] == QLatin1String("fail"))
                continue;
            const std::optional<QString> failure = failureOf(db.write([sql = jobs[i], fails](Connection &c) {
                c.exec(sql);
                if (fails)
                    throw DatabaseError(QStringLiteral("rolled back"));
            }));
            // Each job must fail exactly when it was meant to, so a wrongly failing job does not
            // hide behind the journal check.
            QCOMPARE(failure.has_value(), fails);
        }
        const QString written = await(db.run([mark](Connection &c) {
            // nullopt means the journal cannot tell which rows changed. It is shown as "unknown".
            const std::optional<QSet<std::int64_t>> rows = c.writtenRows().since(QStringLiteral("t"), mark);
            if (!rows)
                return QStringLiteral("unknown");
            // since() returns a set, so it is sorted to give a stable text such as "1 2".
            QList<std::int64_t> sorted(rows->begin(), rows->end());
            std::sort(sorted.begin(), sorted.end());
            QStringList text;
            for (std::int64_t id : sorted)
                text << QString::number(id);
            return text.join(QLatin1Char(' '));
        }));
        QCOMPARE(written, expected);
    }

    // A hook's exception cannot cross SQLite: the statement completes and the first
    // failure waits to be taken; asking for a value the write lacks is one.
    void writeHookFailureIsKept()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("hookfail.db")), threeVersions(3));
        const auto result = await(db.write([](Connection &c) {
            int calls = 0;
            c.setWriteHook([&](const RowWrite &w) {
                ++calls;
                // oldValue on an insert throws inside the hook. The expected message below names
                // the column and the table.
                w.oldValue(0); // an insert has no earlier values
            });
            c.exec(QStringLiteral("INSERT INTO a (x) VALUES ('one'), ('two')"));
            // The first failure is kept through the two-row statement. A second take returns an
            // empty pointer.
            std::exception_ptr failure = c.takeWriteHookError();
            const bool clearedAfterTaking = !c.takeWriteHookError();
            c.setWriteHook({});
            QString message;
            try {
                // Rethrown only to read the DatabaseError's message inside the job.
                std::rethrow_exception(failure);
            } catch (const DatabaseError &e) {
                message = e.message();
            }
            // The hook is expected to run for both rows and both rows are kept, showing the
            // failure did not stop the statement.
            return std::make_tuple(calls, message, clearedAfterTaking,
                                   *c.scalarInteger(QStringLiteral("SELECT count(*) FROM a")));
        }));
        QCOMPARE(std::get<0>(result), 2);
        QCOMPARE(std::get<1>(result), QStringLiteral("No earlier value of column 0 of a."));
        QVERIFY(std::get<2>(result));
        QCOMPARE(std::get<3>(result), 2);
    }

    void liveQueryFollowsCommittedChanges()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("live.db")), threeVersions(3));
        QList<qint64> seen;
        int reads = 0;
        // The read runs on the worker and each result is delivered on the main thread. The first
        // read happens without any write.
        db.watch<qint64>(
            {QStringLiteral("a")},
            [&reads](Connection &c) {
                ++reads; // on the worker, but never at the same time as the UI reads it
                return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM a"));
            },
            [&seen](const qint64 &count) { seen << count; });
        QTRY_COMPARE(seen, QList<qint64>{0});

        // One batch of 5,000 inserts: one re-read.
        await(db.write([](Connection &c) {
            for (int i = 0; i < 5000; ++i)
                c.execute(QStringLiteral("INSERT INTO a (x) VALUES (?1)"), QString::number(i));
        }));
        QTRY_COMPARE(seen, (QList<qint64>{0, 5000}));

        // A rolled-back write and a write of another table give nothing.
        failureOf(db.write([](Connection &c) {
            c.execute(QStringLiteral("DELETE FROM a"));
            throw DatabaseError(QStringLiteral("no"));
        }));
        await(db.write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO b (a_id) VALUES (1)")); }));
        settle(100);
        QCOMPARE(seen, (QList<qint64>{0, 5000}));
        QCOMPARE(reads, 2);
    }

    void liveQueryCoalescesChangesDuringARead()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("co.db")), threeVersions(3));
        QList<qint64> seen;
        db.watch<qint64>(
            {QStringLiteral("a")}, [](Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM a")); },
            [&seen](const qint64 &count) { seen << count; });
        QTRY_COMPARE(seen.size(), 1);
        // Ten separate commits posted at once: the last delivery is the final state and far
        // fewer than ten reads happen.
        QFuture<void> last;
        // Ten write jobs are queued without waiting, so several commits can land while a read is
        // running.
        for (int i = 0; i < 10; ++i)
            last = db.write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO a (x) VALUES ('z')")); });
        await(last);
        QTRY_COMPARE(seen.last(), qint64(10));
        settle(100);
        // The limit of 4 allows the initial delivery plus a few merged re-reads, far fewer than
        // one per commit.
        QVERIFY2(seen.size() <= 4, qPrintable(QString::number(seen.size())));
    }

    // A job's future finishes on the UI thread, after the change notice of its write: a live
    // query started once the write is awaited reads it once, and a then() attached while the
    // worker is done with the job cannot race the finishing.
    void jobFinishesOnTheUiThreadAfterItsChangeNotice()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("order.db")), threeVersions(3));
        // Opens the database first so the opening does not affect the timing below.
        await(db.run([](Connection &) {}));
        QSignalSpy changed(&db, &Database::tablesChanged);
        QFuture<int> written = db.write([](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO a (x) VALUES ('z')"));
            return 7;
        });
        // The worker hands its result over; the future waits for the UI thread's events.
        QDeadlineTimer deadline(20000);
        // Spins without processing events, so the worker can post its result while the future
        // cannot finish.
        while (written.resultCount() == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        QCOMPARE(written.resultCount(), 1);
        // A result present while the future is unfinished shows finishing waits for the main
        // thread's events.
        QVERIFY(!written.isFinished());
        int noticesAtFinish = -1;
        // Records how many tablesChanged notices had arrived when the future finished.
        written.then(&db, [&](int) { noticesAtFinish = int(changed.count()); });
        QCOMPARE(await(written), 7);
        QCOMPARE(noticesAtFinish, 1);

        int deliveries = 0;
        // Started after the write was awaited, so that write's notice is already past and must not
        // cause a second read.
        db.watch<qint64>(
            {QStringLiteral("a")}, [](Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM a")); },
            [&deliveries](const qint64 &) { ++deliveries; });
        QTRY_COMPARE(deliveries, 1);
        settle(100);
        QCOMPARE(deliveries, 1);
    }

    void cancelledQueriesDeliverNothing()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("cancel.db")), threeVersions(3));
        // Only the address of group is used, as a key that binds two watches together.
        int group = 0;
        int first = 0, second = 0, third = 0;
        auto read = [](Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM a")); };
        const LiveQueryId id = db.watch<qint64>({QStringLiteral("a")}, read, [&](const qint64 &) { ++first; });
        // The empty braces fill the parameter before the group pointer, leaving it at its empty
        // value.
        db.watch<qint64>({QStringLiteral("a")}, read, [&](const qint64 &) { ++second; }, {}, &group);
        db.watch<qint64>({QStringLiteral("a")}, read, [&](const qint64 &) { ++third; }, {}, &group);
        // Never delivered inside watch(), even when the read finishes at once; cancelled
        // before the first result arrives, it never comes.
        QCOMPARE(first + second + third, 0);
        // Cancelled before events run, so the first watch's pending result is dropped.
        db.cancel(id);
        QTRY_COMPARE(second, 1);
        QTRY_COMPARE(third, 1);
        // Removes both grouped watches, leaving no live query.
        db.cancelGroup(&group);
        QCOMPARE(db.liveQueryCount(), 0);
        // A write to a after the cancels checks that no removed query reads or delivers again.
        await(db.write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO a (x) VALUES ('q')")); }));
        settle(100);
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QCOMPARE(third, 1);
    }

    void closeFinishesQueuedJobsThenRefuses()
    {
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("close.db")), threeVersions(3));
        QList<QFuture<int>> queued;
        for (int i = 0; i < 20; ++i) {
            queued << db.write([i](Connection &c) {
                c.execute(QStringLiteral("INSERT INTO a (x) VALUES (?1)"), QString::number(i));
                return i;
            });
        }
        // close() returns a future of its own. Jobs queued before it still run, and run() calls
        // after it fail with a message mentioning "closed".
        QFuture<void> closed = db.close();
        const auto late = failureOf(db.run([](Connection &) { return 0; }));
        QVERIFY(late && late->contains(QStringLiteral("closed")));
        await(closed);
        // Each queued write returns its own index, in order.
        for (int i = 0; i < queued.size(); ++i)
            QCOMPARE(await(queued[i]), i);

        Database reopened(dir.filePath(QStringLiteral("close.db")), threeVersions(3));
        // All 20 rows queued before close() were committed to the file.
        QCOMPARE(await(reopened.run([](Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM a")); })),
                 20);
    }

    void destroyingWithJobsPendingIsSafe()
    {
        QTemporaryDir dir;
        QFuture<int> pending;
        {
            // The scope ends while the job below is still running.
            Database db(dir.filePath(QStringLiteral("gone.db")), threeVersions(3));
            pending = db.run([](Connection &c) {
                // The sleep keeps the job busy past the end of the scope.
                QThread::msleep(50);
                return int(*c.scalarInteger(QStringLiteral("SELECT 42")));
            });
        }
        // The future is already finished with 42 after the destructor, so destruction waited for
        // the pending job.
        QVERIFY(pending.isFinished());
        QCOMPARE(pending.result(), 42);
    }
};

// Runs the tests without a GUI application, so the main thread plays the role of the UI thread.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
