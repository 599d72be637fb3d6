/*
 * Tests the read side of the archive repository: live queries that deliver locations, lots, wanted
 * items, totals and the fill factor when they subscribe and again after each committed write to
 * their tables, plus one-shot reads such as the archive id, a suggested place for a part and
 * recent colours. Each test gets a fresh database in a temporary directory, with a repository
 * whose change callback counts into m_calls and whose clock always reads at(9). Fixture rows go in
 * through a raw write job followed by announced(), so live queries see them. Listener records what
 * a query delivers. ReadHistory checks long random runs against whole reads taken after each
 * write.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <QTemporaryDir>
#include <QtTest>

#include "data/archive/archive_repository.h"
#include "data/archive/occupancy.h"
#include "support/test_support.h"

using namespace kelvara::archive;
using kelvara::db::Connection;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::settle;

namespace {

// Gives fixtures times as small offsets from one base, so row order can be set with small
// integers; init gives the repository at(9), which is later than every fixture update.
QDateTime at(int seconds)
{
    return fromStoredTime(1700000000 + seconds);
}

// Both timestamps are at(0), so place order in these tests depends only on sortOrder and name.
Location readPlace(const QString &id, LocationKind kind, const QString &name, int sortOrder,
               std::optional<QString> parent = std::nullopt)
{
    Location r;
    r.id = id;
    r.parentId = parent;
    r.kind = kind;
    r.name = name;
    r.sortOrder = sortOrder;
    r.createdAt = r.updatedAt = at(0);
    return r;
}

// Only updatedAt varies, so the `updated` argument alone decides where a lot falls in a
// newest-first list.
Lot readLot(const QString &id, const QString &partNum, int colorId, std::optional<QString> location, qint64 quantity,
        int updated)
{
    Lot r;
    r.id = id;
    r.partNum = partNum;
    r.colorId = colorId;
    r.locationId = location;
    r.quantity = quantity;
    r.createdAt = at(0);
    r.updatedAt = at(updated);
    return r;
}

// Every wanted item has the same part, colour and quantity; only id and update time tell them
// apart.
WantedItem wanted(const QString &id, int updated)
{
    WantedItem r;
    r.id = id;
    r.partNum = "3001";
    r.colorId = 4;
    r.quantity = 2;
    r.createdAt = at(0);
    r.updatedAt = at(updated);
    return r;
}

// A cabinet with two drawers, a compartment in one of them and a box at the top level.
// Names with equal sort orders compare byte by byte: "Cabinet" < "box" < "c".
const QList<Location> fixturePlaces = {
    readPlace("cab", LocationKind::cabinet, "Cabinet", 0),
    readPlace("d1", LocationKind::drawer, "Drawer B", 1, "cab"),
    readPlace("d2", LocationKind::drawer, "Drawer A", 1, "cab"),
    readPlace("c1", LocationKind::compartment, "c", 0, "d1"),
    readPlace("box", LocationKind::box, "box", 0),
};

// Totals traced in the tests: pieces 10+5+7+3+0 = 25; parts 3001 to 3004 = 4; part and colour
// pairs = 5; colours 4, 1, 15 and 2 = 4; unplaced pieces from L4 and L5 = 3. Newest first by
// update time gives L2, L4, L3, L5, L1.
const QList<Lot> fixtureLots = {
    readLot("L1", "3001", 4, "d1", 10, 1),
    readLot("L2", "3001", 1, "d1", 5, 5),
    readLot("L3", "3002", 4, "c1", 7, 3),
    readLot("L4", "3003", 15, std::nullopt, 3, 4),
    readLot("L5", "3004", 2, std::nullopt, 0, 2), // no pieces, but still a lot, part and colour
};

// Collects what a live query delivers.
template<class T>
struct Listener
{
    // Each delivery is appended in arrival order, so results[0] is always the first read.
    QList<T> results;
    QStringList errors;

    // The lambda holds `this`, so the listener must outlive every delivery the query can still
    // make.
    LiveResult<T> onResult()
    {
        return [this](const T &value) { results.append(value); };
    }
    LiveError onError()
    {
        // Errors arrive as exception_ptr; rethrowing is the only way to reach the message, which
        // is stored as UTF-8 text.
        return [this](const std::exception_ptr &failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &error) {
                errors.append(QString::fromUtf8(error.what()));
            }
        };
    }
};

using LocationTotals = QHash<QString, LocationTotal>;

// Keeps row order, so a comparison of the ids also checks the order of the list.
template<class Rows>
QStringList idsOf(const Rows &rows)
{
    QStringList ids;
    for (const auto &row : rows)
        ids.append(row.id);
    return ids;
}

// The order every live list of lots or wanted items keeps.
const QString newestFirst = QStringLiteral("ORDER BY updated_at DESC, rowid");

// The lists a whole read gave, one after each write of a run, and a check that each list a
// live query delivered is one of them: never one that no whole read gave, never one older
// than the list delivered before it.
template<class Row>
struct ReadHistory
{
    QList<QList<Row>> reads;
    QList<QList<Row>> deliveries; // not checked yet: a delivery may come before its read
    // Index into reads of the last delivery that matched; -1 until one has.
    qsizetype matched = -1;
    QStringList faults;

    // Checks the deliveries so far; true when the latest of them is the latest read.
    bool caughtUp()
    {
        // std::exchange empties deliveries, so each delivery is checked once, in arrival order.
        for (const QList<Row> &rows : std::exchange(deliveries, {})) {
            // The search starts at the last match, not after it, so a repeated delivery of the
            // same list is accepted; anything found only before it is a fault. Example: reads A,
            // B, C and matched 1: a delivery of A searches B and C, finds nothing and is a fault;
            // a delivery of C sets matched to 2.
            qsizetype found = std::max<qsizetype>(matched, 0);
            while (found < reads.size() && reads[found] != rows)
                ++found;
            if (found == reads.size()) {
                QString text;
                QDebug(&text) << "delivered" << idsOf(rows) << "after read" << matched << "of" << reads.size()
                              << ", last read" << idsOf(reads.last());
                faults.append(text);
            } else {
                matched = found;
            }
        }
        // Compares contents, not indices, so catching up also counts when an earlier read equals
        // the latest one.
        return matched >= 0 && reads[matched] == reads.last();
    }
};

} // namespace

class TestArchiveReads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A new directory per test, so no test sees another's rows.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        m_calls = 0;
        // The callback counts every change the repository reports, and the clock is fixed, so rows
        // it writes get at(9) as their time.
        m_repo = std::make_unique<ArchiveRepository>(m_db, [this] { ++m_calls; }, [] { return at(9); });
    }

    void cleanup()
    {
        // Torn down in reverse order of creation: the repository first, then the database is
        // closed and released.
        m_repo.reset();
        await(m_db->close());
        m_db.reset();
    }

    void listsComeInTheirOrder()
    {
        insertFixture();
        insertRows(QList<Location>{}, QList<Lot>{}, QList<WantedItem>{wanted("W1", 1), wanted("W2", 7), wanted("W3", 3)});
        Listener<QList<Location>> places;
        Listener<QList<Lot>> lots;
        Listener<QList<WantedItem>> wantedList;
        m_repo->watchLocations(this, places.onResult());
        m_repo->watchLots(this, lots.onResult());
        m_repo->watchWanted(this, wantedList.onResult());
        QTRY_COMPARE(places.results.size(), 1);
        QTRY_COMPARE(lots.results.size(), 1);
        QTRY_COMPARE(wantedList.results.size(), 1);

        // Ordered by sortOrder, then name byte by byte, across all levels rather than as a tree:
        // cab (0, "Cabinet"), box (0, "box"), c1 (0, "c"), then d2 (1, "Drawer A") before d1 (1,
        // "Drawer B").
        QCOMPARE(idsOf(places.results[0]), QStringList({"cab", "box", "c1", "d2", "d1"}));
        // Index 3 is d2; comparing the whole row checks every field survives the round trip, not
        // only the order.
        QCOMPARE(places.results[0][3], fixturePlaces[2]);
        QCOMPARE(idsOf(lots.results[0]), QStringList({"L2", "L4", "L3", "L5", "L1"}));
        QCOMPARE(lots.results[0][4], fixtureLots[0]);
        // By update time: W2 at 7, W3 at 3, W1 at 1.
        QCOMPARE(idsOf(wantedList.results[0]), QStringList({"W2", "W3", "W1"}));
    }

    void totalsAreComputedByTheDatabase_data()
    {
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<ArchiveStats>("stats");
        QTest::addColumn<QList<ColorTotal>>("colors");
        // ColorTotal reads as colour, lots, pieces, and LocationTotals maps a place id to lots and
        // pieces.
        QTest::addColumn<LocationTotals>("places");
        // pieces, lots, parts, part colours, colours, drawers, unassigned pieces. The cabinet's
        // lots are all in its drawers, so it has no entry of its own.
        QTest::newRow("fixture") << fixtureLots << ArchiveStats{25, 5, 4, 5, 4, 3, 3}
                                 << QList<ColorTotal>{{4, 2, 17}, {1, 1, 5}, {15, 1, 3}, {2, 1, 0}}
                                 << LocationTotals{{"d1", {2, 15}}, {"c1", {1, 7}}};
        // The drawer count comes from the places alone, so it stays 3 with no lots: d1, d2 and the
        // compartment c1.
        QTest::newRow("no lots, drawers still counted")
            << QList<Lot>() << ArchiveStats{0, 0, 0, 0, 0, 3, 0} << QList<ColorTotal>() << LocationTotals();
        // 3000000000 fits in 32 bits but the sum of 6000000000 does not, so any 32-bit step in the
        // sums would show up here.
        QTest::newRow("past 32 bits")
            << QList<Lot>{readLot("L1", "3001", 4, "d1", 3000000000, 1), readLot("L2", "3001", 4, std::nullopt, 3000000000, 1)}
            << ArchiveStats{6000000000, 2, 1, 1, 1, 3, 3000000000} << QList<ColorTotal>{{4, 2, 6000000000}}
            << LocationTotals{{"d1", {1, 3000000000}}};
        // SQLite's SUM() fails the whole statement on an overflow.
        const qint64 most = std::numeric_limits<qint64>::max();
        // Colour 4 sums most + most and is held at most; colour 1 and the unplaced pieces both
        // give most - 10 + 5 = most - 5, so the sums must saturate rather than fail or wrap.
        QTest::newRow("sums held at the 64-bit limit")
            << QList<Lot>{readLot("L1", "3001", 4, "d1", most, 1), readLot("L2", "3002", 4, "d1", most, 1),
                          readLot("L3", "3003", 1, std::nullopt, most - 10, 1), readLot("L4", "3004", 1, std::nullopt, 5, 1)}
            << ArchiveStats{most, 4, 4, 4, 2, 3, most - 5} << QList<ColorTotal>{{4, 2, most}, {1, 2, most - 5}}
            << LocationTotals{{"d1", {2, most}}};
    }

    void totalsAreComputedByTheDatabase()
    {
        QFETCH(QList<Lot>, lots);
        QFETCH(ArchiveStats, stats);
        QFETCH(QList<ColorTotal>, colors);
        QFETCH(LocationTotals, places);
        // The fixture places are always present, so the drawer count is 3 in every row.
        insertRows(fixturePlaces, lots, QList<WantedItem>{});
        Listener<ArchiveStats> statsListener;
        Listener<QList<ColorTotal>> colorsListener;
        Listener<LocationTotals> placesListener;
        m_repo->watchStats(this, statsListener.onResult());
        m_repo->watchColorTotals(this, colorsListener.onResult());
        m_repo->watchLocationTotals(this, placesListener.onResult());
        QTRY_COMPARE(statsListener.results.size(), 1);
        QTRY_COMPARE(colorsListener.results.size(), 1);
        QTRY_COMPARE(placesListener.results.size(), 1);
        QCOMPARE(statsListener.results[0], stats);
        QCOMPARE(colorsListener.results[0], colors);
        QCOMPARE(placesListener.results[0], places);
    }

    void redeliversAfterCommittedChangesOfItsTables()
    {
        insertFixture();
        Listener<QList<Lot>> lots;
        Listener<ArchiveStats> stats;
        Listener<QList<Location>> places;
        Listener<QList<WantedItem>> wantedList;
        m_repo->watchLots(this, lots.onResult());
        m_repo->watchStats(this, stats.onResult());
        m_repo->watchLocations(this, places.onResult());
        m_repo->watchWanted(this, wantedList.onResult());
        QTRY_COMPARE(lots.results.size(), 1);
        QTRY_COMPARE(stats.results.size(), 1);
        QTRY_COMPARE(places.results.size(), 1);
        QTRY_COMPARE(wantedList.results.size(), 1);

        // A new lot: the lots and the totals read again, the places and the wanted list do not.
        await(m_repo->addStock("3005", 4, 4, condition::newPart, QStringLiteral("d2")));
        QTRY_COMPARE(lots.results.size(), 2);
        QTRY_COMPARE(stats.results.size(), 2);
        QCOMPARE(lots.results[1].first().partNum, QStringLiteral("3005"));
        // One lot of 4 pieces in the existing colour 4: pieces 25 + 4 = 29, lots 6, parts 5, pairs
        // 6, colours still 4. It comes first in the new list because its time at(9) is newer than
        // any fixture lot.
        QCOMPARE(stats.results[1], (ArchiveStats{29, 6, 5, 6, 4, 3, 3}));

        // The totals also follow the places: a new compartment counts as a drawer.
        await(m_repo->addLocationSeries("c", 2, 2, LocationKind::compartment, QStringLiteral("d2")));
        // Drawers go from 3 to 4, so the series added one compartment, and both the totals and the
        // places read again.
        QTRY_COMPARE(stats.results.size(), 3);
        QTRY_COMPARE(places.results.size(), 2);
        QCOMPARE(stats.results[2].drawers, 4);

        // A failed write is rolled back: nothing to deliver.
        QVERIFY(failureOf(m_repo->addStock("3006", 4, 4, condition::newPart, QStringLiteral("no such place"))));
        // Waits long enough for a stray delivery to arrive before the counts are checked.
        settle(100);
        QCOMPARE(lots.results.size(), 2);
        QCOMPARE(stats.results.size(), 3);

        // Undo writes the tables back, and the lists follow.
        QCOMPARE(await(m_repo->undo()), ArchiveOp::addLocation);
        QCOMPARE(await(m_repo->undo()), ArchiveOp::addStock);
        QTRY_COMPARE(places.results.size(), 3);
        QTRY_COMPARE(lots.results.size(), 3);
        QTRY_COMPARE(stats.results.last(), (ArchiveStats{25, 5, 4, 5, 4, 3, 3}));
        // The lots after undo equal the first read, times included, so undo puts rows back as they
        // were.
        QCOMPARE(lots.results[2], lots.results[0]);
        QCOMPARE(places.results.last(), places.results[0]);
        // The wanted table was never written, so its query never read again.
        QCOMPARE(wantedList.results.size(), 1);
        QVERIFY(lots.errors.isEmpty() && stats.errors.isEmpty());
    }

    // A fixed random run of writes of every kind, with undo and redo, single statements
    // that replace or re-date rows, and bursts that commit many changes before the live
    // queries read again: after the first whole read they re-read only the rows written,
    // and every list they deliver must still be one a whole read gave.
    void listsFollowEveryWrite()
    {
        insertFixture();
        qint64 seconds = 1700000000;
        // A repository of its own with no change callback, whose clock reads `seconds`, so the
        // loop controls the times it writes.
        ArchiveRepository repo(m_db, {}, [&seconds] { return fromStoredTime(seconds); });
        // A fixed seed makes the run the same every time, so a failing step can be repeated.
        std::mt19937 random(20261215);
        // Returns 0 to n-1; n below 1 counts as 1, so pick(0) is always 0 and an empty list still
        // yields index 0.
        auto pick = [&](int n) { return int(random() % unsigned(std::max(n, 1))); };
        const QStringList parts{"3001", "3002", "3003", "3004"};
        const QStringList places{"cab", "d1", "d2", "c1", "box"};
        // Shadows the file-level readPlace; one time in four no place, otherwise any place,
        // including the cabinet and the box.
        auto readPlace = [&]() -> std::optional<QString> {
            return pick(4) == 0 ? std::nullopt : std::optional(places.at(pick(int(places.size()))));
        };
        auto part = [&] { return parts.at(pick(int(parts.size()))); };
        auto lotCondition = [&] { return pick(2) ? condition::newPart : condition::used; };

        ReadHistory<Lot> lots;
        ReadHistory<WantedItem> wantedItems;
        // The same ORDER BY the live lists keep, so whole reads and deliveries can be compared
        // list for list.
        const auto readBoth = [](Connection &c) {
            return std::make_pair(selectRows<Lot>(c, newestFirst), selectRows<WantedItem>(c, newestFirst));
        };
        const auto recordRead = [&](const std::pair<QList<Lot>, QList<WantedItem>> &read) {
            lots.reads.append(read.first);
            wantedItems.reads.append(read.second);
        };
        // A whole read of the starting state, so the first delivery has a read to match.
        recordRead(await(m_db->run(readBoth)));
        repo.watchLots(this, [&lots](const QList<Lot> &rows) { lots.deliveries.append(rows); });
        repo.watchWanted(this, [&wantedItems](const QList<WantedItem> &rows) { wantedItems.deliveries.append(rows); });

        const auto someIds = [&](const QString &table) {
            return await(m_db->run([table](Connection &c) {
                QStringList ids;
                // The table name is joined into the SQL and is only ever a literal from this test.
                // Ids come in rowid order, so pick() draws the same ids on every run.
                c.query(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY rowid"),
                        [&ids](const kelvara::db::Statement &row) { ids.append(row.text(0)); });
                return ids;
            }));
        };
        const auto chosen = [&](const QStringList &ids) {
            QStringList some;
            for (const QString &id : ids) {
                if (pick(4) == 0)
                    some.append(id);
            }
            return some;
        };
        // One raw statement on a random lot: a new time (possibly older, or, when `text`, no
        // integer at all, which only SQLite can place among the others), a REPLACE that gives
        // the lot a new rowid, an insert or a delete.
        const auto rawLotWrite = [&](const QStringList &ids, bool text) -> std::function<void(Connection &)> {
            // With no lots the id "none" matches no row, so the update and delete cases do
            // nothing.
            const QString id = ids.isEmpty() ? QStringLiteral("none") : ids.at(pick(int(ids.size())));
            const std::int64_t time = seconds - pick(5);
            // The choice and the time are drawn when the lambda is built, not when it runs, so a
            // burst draws every statement from the ids read before it.
            switch (pick(6)) {
            case 0:
                return [id, time](Connection &c) {
                    c.execute(QStringLiteral("UPDATE lots SET updated_at = ?2 WHERE id = ?1"), id, time);
                };
            case 1:
                if (text) {
                    return [id](Connection &c) {
                        // SQLite sorts integers before text, so under DESC a lot timed 'soon'
                        // comes ahead of every integer time.
                        c.execute(QStringLiteral("UPDATE lots SET updated_at = 'soon' WHERE id = ?1"), id);
                    };
                }
                return [time](Connection &c) {
                    // Without `text`, this case turns every non-integer time back into an integer,
                    // so bursts never add text times and do clear them.
                    c.execute(QStringLiteral("UPDATE lots SET updated_at = ?1 WHERE typeof(updated_at) <> 'integer'"),
                              time);
                };
            case 2:
                return [id](Connection &c) {
                    c.execute(QStringLiteral("INSERT OR REPLACE INTO lots SELECT * FROM lots WHERE id = ?1"), id);
                };
            case 3:
                return [id](Connection &c) { c.execute(QStringLiteral("DELETE FROM lots WHERE id = ?1"), id); };
            default: {
                // Cases 4 and 5 both land here: an unplaced lot of colour 0 to 2 and 1 to 4
                // pieces, dated at `time`.
                const Lot row = readLot(newId(), part(), pick(3), std::nullopt, 1 + pick(4), int(time - 1700000000));
                return [row](Connection &c) { insertRow(c, toCompanion(row)); };
            }
            }
        };

        // Each step makes one write or one burst, then checks that both live lists catch up with
        // the latest whole read and never went backwards.
        for (int step = 0; step < 300; ++step) {
            const QString label = QStringLiteral("step %1").arg(step);
            // Most writes share their second with the one before, so order among equal
            // times counts.
            if (pick(3) == 0)
                ++seconds;
            const QStringList lotIds = someIds(QStringLiteral("lots"));
            const QStringList wantedIds = someIds(QStringLiteral("wanted_items"));
            // Now and then more rows than a re-read of single rows takes.
            const bool large = step % 60 == 30;
            // 16 kinds: 0 to 13 as listed below, 14 a raw write that may use text times, 15 a
            // burst.
            const int kind = large ? 3 : pick(16);
            if (kind == 15) {
                // A burst: each statement committed on its own, each followed by a whole
                // read, all queued before the first of them runs.
                QList<QFuture<void>> writes;
                QList<QFuture<std::pair<QList<Lot>, QList<WantedItem>>>> reads;
                // 1 to 90 write and read pairs; each read is queued right after its write, so it
                // sees the state after that write and nothing later.
                for (int i = 0, count = 1 + pick(90); i < count; ++i) {
                    writes.append(m_db->write(rawLotWrite(lotIds, false)));
                    reads.append(m_db->run(readBoth));
                }
                // Awaited in queue order, so reads are recorded in commit order, as ReadHistory
                // needs.
                for (qsizetype i = 0; i < writes.size(); ++i) {
                    await(writes[i]);
                    recordRead(await(reads[i]));
                }
            } else {
                std::optional<QString> failure;
                switch (kind) {
                case 0:
                case 1:
                    failure = failureOf(repo.addStock(part(), pick(3), 1 + pick(5), lotCondition(), readPlace()));
                    break;
                case 2:
                    failure = failureOf(repo.addStockBatch({{part(), pick(3), 1 + pick(4)}, {part(), pick(3), 2}},
                                                           lotCondition(), readPlace()));
                    break;
                case 3: {
                    QList<LotImportRow> rows;
                    for (int i = 0, count = large ? 400 : 3; i < count; ++i)
                        rows.append({QStringLiteral("9%1").arg(pick(count)), pick(3), lotCondition(), readPlace(),
                                     QString(), 1 + pick(3)});
                    failure = failureOf(repo.importLots(rows));
                    break;
                }
                case 4:
                    failure = failureOf(repo.moveLots(chosen(lotIds), readPlace()));
                    break;
                case 5:
                    failure = failureOf(repo.deleteLots(chosen(lotIds)));
                    break;
                case 6:
                    // Skipped with no lots, since there is no id to edit.
                    if (!lotIds.isEmpty())
                        failure = failureOf(repo.updateLot(lotIds.at(pick(int(lotIds.size()))), pick(4),
                                                           lotCondition(), readPlace(), QStringLiteral("edited")));
                    break;
                case 7:
                    failure = failureOf(repo.addWanted({{part(), pick(3), condition::any, QString(), 1 + pick(4)},
                                                        {part(), pick(3), condition::newPart, QString(), 2}}));
                    break;
                case 8: {
                    QMap<QString, WantedReceipt> receipts;
                    for (const QString &id : chosen(wantedIds))
                        receipts.insert(id, {lotCondition(), 1 + pick(3)});
                    failure = failureOf(repo.receiveWanted(receipts, readPlace()));
                    break;
                }
                case 9:
                    failure = failureOf(repo.deleteWanted(chosen(wantedIds)));
                    break;
                case 10:
                    // A failed write: rolled back, nothing to follow.
                    failure = failureOf(repo.addStock(part(), 1, 1, condition::newPart, QStringLiteral("nowhere")));
                    QVERIFY2(failure, qPrintable(label));
                    // Expected here, so it is cleared before the shared check below.
                    failure.reset();
                    break;
                case 11:
                case 12:
                    // Two kinds undo and one redoes, so undo happens about twice as often.
                    await(repo.undo());
                    break;
                case 13:
                    await(repo.redo());
                    break;
                default:
                    await(m_db->write(rawLotWrite(lotIds, true)));
                    break;
                }
                QVERIFY2(!failure, qPrintable(label + QStringLiteral(": ") + failure.value_or(QString())));
                // One whole read after every single write, matching what the live queries should
                // deliver next.
                recordRead(await(m_db->run(readBoth)));
            }
            // Polled because deliveries arrive through the event loop after the write commits;
            // faults are printed if it times out.
            QTRY_VERIFY2(lots.caughtUp() && wantedItems.caughtUp(),
                         qPrintable(label + QLatin1Char(' ') + (lots.faults + wantedItems.faults).join('\n')));
            QVERIFY2(lots.faults.isEmpty(), qPrintable(label + QLatin1Char(' ') + lots.faults.join('\n')));
            QVERIFY2(wantedItems.faults.isEmpty(), qPrintable(label + QLatin1Char(' ') + wantedItems.faults.join('\n')));
        }
        const auto longest = [](const auto &reads) {
            qsizetype most = 0;
            for (const auto &rows : reads)
                most = std::max(most, rows.size());
            return most;
        };
        // Proves the run reached lists longer than 256 lots, the size the large imports are there
        // to pass.
        QVERIFY(longest(lots.reads) > 256);
        QVERIFY(longest(wantedItems.reads) > 0);
    }

    void cancelledQueriesDeliverNothing()
    {
        Listener<QList<Lot>> kept;
        Listener<QList<Lot>> cancelled;
        Listener<QList<Lot>> detached;
        Listener<QList<Lot>> gone;
        auto context = std::make_unique<QObject>();
        m_repo->watchLots(this, kept.onResult());
        // Only this query keeps its id; the others are ended by their context or by detach.
        const auto id = m_repo->watchLots(this, cancelled.onResult());
        m_repo->watchLots(context.get(), gone.onResult());
        QCOMPARE(m_repo->liveQueryCount(), 3);

        // A listener that goes away is dropped like one that cancels. (The first result may
        // already have come while subscribing.)
        context.reset();
        m_repo->cancelWatch(id);
        QCOMPARE(m_repo->liveQueryCount(), 1);
        // Counted after cancelling, since a first result may already have arrived while
        // subscribing.
        const qsizetype cancelledBefore = cancelled.results.size();
        const qsizetype goneBefore = gone.results.size();
        QTRY_COMPARE(kept.results.size(), 1);
        // A committed lot change that must reach only the query still alive.
        addLot("L1");
        QTRY_COMPARE(kept.results.size(), 2);
        QCOMPARE(cancelled.results.size(), cancelledBefore);
        QCOMPARE(gone.results.size(), goneBefore);

        // detach ends every query of the repository, also one whose first read is on its way.
        m_repo->watchLots(this, detached.onResult());
        await(m_repo->detach());
        QCOMPARE(m_repo->liveQueryCount(), 0);
        // Both counts fall to zero, so detach ends the queries in the database too, not just the
        // repository's records.
        QCOMPARE(m_db->liveQueryCount(), 0);
        const qsizetype detachedBefore = detached.results.size();
        addLot("L2");
        settle(100);
        QCOMPARE(kept.results.size(), 2);
        QCOMPARE(detached.results.size(), detachedBefore);
    }

    void failedReadReachesTheListenerAndTheQueryStays()
    {
        // The database is closed before subscribing, so the first read fails.
        await(m_db->close());
        Listener<ArchiveStats> stats;
        m_repo->watchStats(this, stats.onResult(), stats.onError());
        QTRY_COMPARE(stats.errors.size(), 1);
        QVERIFY2(stats.errors[0].contains("closed"), qPrintable(stats.errors[0]));
        QVERIFY(stats.results.isEmpty());
        // The failure goes to the listener, and the query stays registered.
        QCOMPARE(m_repo->liveQueryCount(), 1);
    }

    void fillFactorIsStoredAsText_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<double>("delivered");
        // Stored with three decimals; the delivered value is parsed back from that text, so 1.2345
        // comes back as 1.234.
        QTest::newRow("0.75") << std::optional<double>(0.75) << std::optional<QString>("0.750") << 0.75;
        QTest::newRow("0.655") << std::optional<double>(0.655) << std::optional<QString>("0.655") << 0.655;
        QTest::newRow("0.6") << std::optional<double>(0.6) << std::optional<QString>("0.600") << 0.6;
        QTest::newRow("1.2345 rounds") << std::optional<double>(1.2345) << std::optional<QString>("1.234") << 1.234;
        // No value removes the stored row, and the query falls back to 0.6.
        QTest::newRow("none") << std::optional<double>() << std::optional<QString>() << 0.6;
    }

    void fillFactorIsStoredAsText()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(std::optional<QString>, stored);
        QFETCH(double, delivered);
        await(m_repo->setFillFactor(0.9)); // something to replace or remove
        // Lets the notice of the 0.9 write pass first, so the first delivery is 0.9 alone.
        announced();
        Listener<double> fill;
        m_repo->watchFillFactor(this, fill.onResult());
        QTRY_COMPARE(fill.results.size(), 1);
        QCOMPARE(fill.results[0], 0.9);
        const int callsBefore = m_calls;

        await(m_repo->setFillFactor(value));
        QTRY_COMPARE(fill.results.size(), 2);
        QCOMPARE(fill.results[1], delivered);
        QCOMPARE(storedFillFactor(), stored);
        // Counts as a change of the archive, but not one that undo offers.
        QCOMPARE(m_calls, callsBefore + 1);
        QVERIFY(m_repo->history().undoList().isEmpty());
        // Undo has nothing to undo and leaves the stored text as it was.
        QCOMPARE(await(m_repo->undo()), std::nullopt);
        QCOMPARE(storedFillFactor(), stored);
    }

    void fillFactorDefaultsWhenMissingOrUnusable_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<double>("delivered");
        QTest::newRow("absent") << std::optional<QString>() << 0.6;
        QTest::newRow("a number") << std::optional<QString>("0.800") << 0.8;
        QTest::newRow("not a number") << std::optional<QString>("abc") << 0.6;
        QTest::newRow("empty") << std::optional<QString>("") << 0.6;
        // Any text that is not a finite number above 0 gives the default 0.6.
        QTest::newRow("zero") << std::optional<QString>("0") << 0.6;
        QTest::newRow("negative") << std::optional<QString>("-0.5") << 0.6;
        QTest::newRow("infinite") << std::optional<QString>("inf") << 0.6;
    }

    void fillFactorDefaultsWhenMissingOrUnusable()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(double, delivered);
        if (stored) {
            await(m_db->run([value = *stored](Connection &c) {
                // Written straight into meta, skipping the repository's checks, so unusable texts
                // can be stored.
                upsertRow(c, MetaEntry{{}, "fill_factor", value});
            }));
            announced();
        }
        Listener<double> fill;
        m_repo->watchFillFactor(this, fill.onResult(), fill.onError());
        QTRY_COMPARE(fill.results.size(), 1);
        QCOMPARE(fill.results[0], delivered);
        // Nothing is repaired.
        QCOMPARE(storedFillFactor(), stored);
        // The occupancy model takes the delivered value as it stands.
        QCOMPARE(OccupancyModel({}, LocationTree(QList<Location>()), {}, fill.results[0]).fillFactor(), delivered);
    }

    void unusableFillFactorIsRefused_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -0.6;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }

    void unusableFillFactorIsRefused()
    {
        QFETCH(double, value);
        await(m_repo->setFillFactor(0.7));
        const int callsBefore = m_calls;
        // Zero, negative, NaN and infinite values are all refused with the same message.
        const auto failure = failureOf(m_repo->setFillFactor(value));
        QVERIFY(failure);
        QVERIFY2(failure->contains("fill factor must be a number above 0"), qPrintable(*failure));
        QCOMPARE(storedFillFactor(), std::optional<QString>("0.700"));
        // A refused value reports no change and leaves "0.700" in place.
        QCOMPARE(m_calls, callsBefore);
    }

    void archiveIdIsReadFromMeta()
    {
        const QString id = await(m_repo->archiveId());
        // The id has the textual form of a version 4 UUID in lowercase hex.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(id)
                    .hasMatch());
        // A second call returns the same id, so it is stored, not made up on each call.
        QCOMPARE(await(m_repo->archiveId()), id);

        await(m_db->run([](Connection &c) { deleteById<MetaEntry>(c, "archive_id"); }));
        // With the meta row gone, the call fails and no new id is made.
        QVERIFY(failureOf(m_repo->archiveId()));
    }

    void existingLocationFor_data()
    {
        QTest::addColumn<QString>("partNum");
        QTest::addColumn<std::optional<int>>("colorId");
        QTest::addColumn<std::optional<QString>>("expected");
        // 3010: 10 pieces in colour 1 in d1, 2 in colour 4 in d2, and 50 unplaced in colour 7.
        QTest::newRow("the place holding that colour") << "3010" << std::optional<int>(4) << std::optional<QString>("d2");
        QTest::newRow("the colour held in most pieces") << "3010" << std::optional<int>(1) << std::optional<QString>("d1");
        // Colour 7 is only unplaced, so the choice falls back to the place with most pieces: d1
        // with 10 against d2 with 2.
        QTest::newRow("colour held nowhere: most pieces") << "3010" << std::optional<int>(7) << std::optional<QString>("d1");
        QTest::newRow("no colour: most pieces") << "3010" << std::optional<int>() << std::optional<QString>("d1");
        // 3011: 3 pieces in colours 1 and 2 in d1, 5 in colour 3 in d2: pieces are summed per place.
        QTest::newRow("all colours of a place count") << "3011" << std::optional<int>(9) << std::optional<QString>("d1");
        // 3012: 5 pieces in d1 changed at 1, 5 in d2 changed at 8.
        QTest::newRow("equal pieces: latest change") << "3012" << std::optional<int>() << std::optional<QString>("d2");
        // Unplaced lots never give a place, so the result is empty.
        QTest::newRow("only unplaced lots") << "3013" << std::optional<int>(4) << std::optional<QString>();
        QTest::newRow("unknown part") << "9999" << std::optional<int>(4) << std::optional<QString>();
        // 3014: two lots at the 64-bit limit in d1, one more piece in d2.
        QTest::newRow("sums past the 64-bit limit") << "3014" << std::optional<int>() << std::optional<QString>("d1");
    }

    void existingLocationFor()
    {
        QFETCH(QString, partNum);
        QFETCH(std::optional<int>, colorId);
        QFETCH(std::optional<QString>, expected);
        insertRows(fixturePlaces,
                   QList<Lot>{readLot("a", "3010", 1, "d1", 10, 1), readLot("b", "3010", 4, "d2", 2, 2),
                              readLot("c", "3010", 7, std::nullopt, 50, 3), readLot("d", "3011", 1, "d1", 3, 1),
                              readLot("e", "3011", 2, "d1", 3, 1), readLot("f", "3011", 3, "d2", 5, 1),
                              readLot("g", "3012", 1, "d1", 5, 1), readLot("h", "3012", 1, "d2", 5, 8),
                              readLot("i", "3013", 4, std::nullopt, 5, 1),
                              readLot("j", "3014", 1, "d1", std::numeric_limits<qint64>::max(), 1),
                              readLot("k", "3014", 2, "d1", std::numeric_limits<qint64>::max(), 1),
                              readLot("l", "3014", 1, "d2", 1, 1)},
                   QList<WantedItem>{});
        QCOMPARE(await(m_repo->existingLocationFor(partNum, colorId)), expected);
    }

    void recentColorIdsNewestFirst()
    {
        // No lots gives an empty list, not a failure.
        QCOMPARE(await(m_repo->recentColorIds()), QList<int>());

        QList<Lot> lots;
        for (int color = 1; color <= 15; ++color)
            lots.append(readLot(QString::number(color), "3001", color, std::nullopt, 1, color));
        // An old lot of colour 20 and a new one of colour 3: a colour counts by its newest lot.
        lots.append(readLot("old", "3002", 20, std::nullopt, 1, 0));
        lots.append(readLot("new", "3002", 3, std::nullopt, 1, 100));
        insertRows(QList<Location>{}, lots, QList<WantedItem>{});
        // Colour 3 appears once and first, by its lot at 100; colour 20 and colours 4 down to 1
        // fall off, since the list stops at twelve here.
        QCOMPARE(await(m_repo->recentColorIds()), QList<int>({3, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5}));
    }

private:
    void insertFixture() { insertRows(fixturePlaces, fixtureLots, QList<WantedItem>{}); }

    // One write job, so all rows commit together; places go in first so lots can point at them.
    void insertRows(const QList<Location> &places, const QList<Lot> &lots, const QList<WantedItem> &wantedItems)
    {
        await(m_db->write([=](Connection &c) {
            for (const Location &row : places)
                insertRow(c, toCompanion(row));
            for (const Lot &row : lots)
                insertRow(c, toCompanion(row));
            for (const WantedItem &row : wantedItems)
                insertRow(c, toCompanion(row));
        }));
        announced();
    }

    // Lets the announcement of the last committed change reach the live queries: it is
    // posted before any later job of the worker finishes.
    void announced()
    {
        // An empty job is enough, since it cannot finish before the announcement is posted.
        await(m_db->run([](Connection &) {}));
    }

    void addLot(const QString &id)
    {
        // An unplaced lot of one piece, a change to the lots table alone.
        insertRows(QList<Location>{}, QList<Lot>{readLot(id, "3001", 4, std::nullopt, 1, 1)}, QList<WantedItem>{});
    }

    std::optional<QString> storedFillFactor()
    {
        return await(m_db->run([](Connection &c) {
            // Reads the raw text, so the stored form can be checked, such as "0.750" or no row at
            // all.
            return c.scalarText(QStringLiteral("SELECT value FROM meta WHERE key = 'fill_factor'"));
        }));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<kelvara::db::Database> m_db;
    std::unique_ptr<ArchiveRepository> m_repo;
    // Count of changes the repository reported; reset in each init.
    int m_calls = 0;
};

// Runs without a GUI; the QTRY macros spin this application's event loop while waiting for
// deliveries.
QTEST_GUILESS_MAIN(TestArchiveReads)
#include "tst_archive_reads.moc"
