// Every recorded change must equal the difference of whole snapshots of places, lots and
// wanted items taken around the same write: same rows, same sides, same order.
#include <algorithm>
#include <functional>
#include <random>

#include <QTemporaryDir>
#include <QtTest>

#include "data/archive/archive_repository.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::archive;
using kelvara::test::await;
using kelvara::test::failureOf;

namespace {

// Opens the write path to bodies of raw SQL.
class ProbeRepository : public ArchiveRepository
{
public:
    using ArchiveRepository::ArchiveRepository;
    using ArchiveRepository::tracked;
};

// Takes the list by value and sorts the copy by id, so the caller's snapshot keeps its order.
template<class Row>
QList<Row> sortedById(QList<Row> rows)
{
    // Ids are the primary keys, so ordering by id alone gives each table a single fixed order.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    return rows;
}

// The content of a snapshot whatever the order of its rows.
bool sameContent(const ArchiveSnapshot &a, const ArchiveSnapshot &b)
{
    // Sorting every table first makes two snapshots equal whenever they hold the same rows, even
    // if the database returned them in another order.
    return sortedById(a.locations) == sortedById(b.locations) && sortedById(a.lots) == sortedById(b.lots)
        && sortedById(a.wanted) == sortedById(b.wanted);
}

// Prints each row change as its table and id, then the before image or nothing, an arrow, and the
// after image or nothing. An insert therefore shows as "id -> row".
template<class Row>
void describeRows(QDebug &debug, const char *table, const QList<RowChange<Row>> &rows)
{
    for (const RowChange<Row> &c : rows) {
        debug << "\n" << table << c.id;
        if (c.before)
            debug << *c.before;
        debug << "->";
        if (c.after)
            debug << *c.after;
    }
}

// Renders a whole change (op as a number, then places, lots and wanted items) into one string for
// the mismatch message in checkRecorded.
QString describe(const ArchiveChange &change)
{
    QString text;
    QDebug debug(&text);
    debug << "op" << int(change.op);
    describeRows(debug, "place", change.locations);
    describeRows(debug, "lot", change.lots);
    describeRows(debug, "wanted", change.wanted);
    return text;
}

} // namespace

// The rows around one recorded change.
struct Replay
{
    // The three tables as they stood just before the recorded write.
    ArchiveSnapshot before;
    // The three tables just after it. An undo must bring back `before` and a redo `after`.
    ArchiveSnapshot after;
};

class TestChangeCapture : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole class. Each test therefore opens its own numbered file inside
    // it, counted by m_file.
    QTemporaryDir m_dir;
    std::shared_ptr<db::Database> m_db;
    std::unique_ptr<ProbeRepository> m_repo;
    // The repository's clock in stored seconds, moved forward by the random run.
    qint64 m_seconds = 1700000000;
    int m_file = 0;

    // Reads the three tables through the repository's static snapshot, run on the database queue
    // and awaited.
    ArchiveSnapshot snapshot()
    {
        return await(m_db->run([](db::Connection &c) { return ArchiveRepository::snapshot(c); }));
    }

    // Runs one write and checks what it recorded against the snapshots around it: nothing
    // when they are equal or the write failed, else exactly their diff. Gives the mismatch,
    // or "failed: " and the failure; `replay` gets the snapshots of a recorded change.
    template<class Write>
    std::optional<QString> checkRecorded(const Write &write, Replay *replay = nullptr)
    {
        // Both history lists are copied before the write, so any push, pop or clearing shows up as
        // a difference afterwards.
        const ArchiveSnapshot before = snapshot();
        const QList<ArchiveChange> undoBefore = m_repo->history().undoList();
        const QList<ArchiveChange> redoBefore = m_repo->history().redoList();
        // failureOf awaits the write and gives the error text, or nullopt on success.
        const std::optional<QString> failure = failureOf(write());
        const ArchiveSnapshot after = snapshot();
        const auto &undo = m_repo->history().undoList();
        // A failed or ineffective write must leave both lists exactly as they were, including the
        // redo list, which a push would clear.
        if (failure || sameContent(before, after)) {
            if (undo != undoBefore || m_repo->history().redoList() != redoBefore)
                return QStringLiteral("recorded a change without a difference");
            // A failure must roll back everything, so the tables must not differ.
            if (failure && !sameContent(before, after))
                return QStringLiteral("a failed write left rows changed");
            // The "failed: " prefix lets callers tell a refused write apart from a wrong
            // recording.
            return failure ? std::optional<QString>(QStringLiteral("failed: ") + *failure) : std::nullopt;
        }
        // The size alone cannot prove a push when the list length did not grow, so the newest
        // entry is also compared with the old one.
        if (undo.isEmpty() || (undo.size() == undoBefore.size() && undo.last() == undoBefore.last()))
            return QStringLiteral("no change recorded for a difference");
        const ArchiveChange &recorded = undo.last();
        // The expected change is built by ArchiveChange::diff from the whole snapshots with the
        // recorded op. It must equal the recorded change in rows, images and order.
        const ArchiveChange expected = ArchiveChange::diff(recorded.op, before, after);
        if (recorded != expected)
            return QStringLiteral("recorded:\n%1\nexpected:\n%2").arg(describe(recorded), describe(expected));
        // The snapshots are handed out only for a change that matched, so later undo and redo
        // checks rely on verified states.
        if (replay)
            *replay = {before, after};
        return std::nullopt;
    }

    // Returns an empty string only when the write succeeded and recorded correctly. A failure
    // shows up as its "failed: " text.
    template<class Body>
    QString rawMismatch(ArchiveOp op, Body body)
    {
        const auto result = checkRecorded([&] { return m_repo->tracked(op, body); });
        return result.value_or(QString());
    }

private Q_SLOTS:
    void init()
    {
        // The counter makes the file names kelvara-1.db, kelvara-2.db and so on, because the
        // shared directory keeps earlier files.
        m_db = ArchiveDatabase::make(m_dir.filePath(QStringLiteral("kelvara-%1.db").arg(++m_file)));
        // The change callback does nothing, and the clock turns m_seconds into a time.
        m_repo = std::make_unique<ProbeRepository>(m_db, [] {}, [this] { return fromStoredTime(m_seconds); });
        // Seeds places p1 and p2 with kind 2 and four lots with quantity 1, all stamped with time
        // 1. The lot's color is its position n, 1 to 4. Odd n puts the lot in p1, so l1 and l3 go
        // to p1 and l2 and l4 to p2.
        await(m_db->write([](db::Connection &c) {
            for (const char *id : {"p1", "p2"}) {
                c.execute(QStringLiteral("INSERT INTO locations (id, kind, name, created_at, updated_at) "
                                         "VALUES (?1, 2, ?1, 1, 1)"),
                          QString::fromLatin1(id));
            }
            int n = 0;
            for (const char *id : {"l1", "l2", "l3", "l4"}) {
                ++n;
                c.execute(QStringLiteral("INSERT INTO lots (id, part_num, color_id, location_id, quantity, "
                                         "created_at, updated_at) VALUES (?1, '3001', ?2, ?3, 1, 1, 1)"),
                          QString::fromLatin1(id), n, n % 2 ? QStringLiteral("p1") : QStringLiteral("p2"));
            }
        }));
    }

    void cleanup()
    {
        // The repository goes before the database closes, as in the other test class.
        m_repo.reset();
        await(m_db->close());
        m_db.reset();
    }

    // Writes the high-level operations never make, each checked against the snapshots.
    void rawWrites_data()
    {
        using Body = std::function<void(WriteContext &)>;
        // Bodies are type-erased so that raw SQL and hand-written bodies fit one data column.
        QTest::addColumn<Body>("body");
        // Wraps one string of SQL, which may hold several statements run by one exec call.
        auto sql = [](const char *text) {
            return Body([text](WriteContext &w) { w.db.exec(QString::fromUtf8(text)); });
        };
        // The same id is deleted and inserted with other values (no place, quantity 9). This must
        // show as one lot change from the old image to the new one.
        QTest::newRow("delete and insert again under the same id")
            << sql("DELETE FROM lots WHERE id = 'l1';"
                   "INSERT INTO lots (id, part_num, color_id, quantity, created_at, updated_at) "
                   "VALUES ('l1', '3001', 1, 9, 1, 1)");
        // The reinserted row equals the seeded l2 in every stored column, so nothing may be
        // recorded.
        QTest::newRow("delete and insert again unchanged")
            << sql("DELETE FROM lots WHERE id = 'l2';"
                   "INSERT INTO lots (id, part_num, color_id, location_id, quantity, created_at, updated_at) "
                   "VALUES ('l2', '3001', 2, 'p2', 1, 1, 1)");
        // l2 becomes l9 and a new l2 with other values appears. The capture must key rows by id,
        // giving a changed l2 and a new l9.
        QTest::newRow("an id renamed, another taking the old one")
            << sql("UPDATE lots SET id = 'l9' WHERE id = 'l2';"
                   "INSERT INTO lots (id, part_num, color_id, quantity, created_at, updated_at) "
                   "VALUES ('l2', '3002', 1, 1, 1, 1)");
        // Moving rowids must not confuse the capture: l1 is unchanged in content and only l3's
        // quantity differs.
        QTest::newRow("rowids moved") << sql("UPDATE lots SET rowid = rowid + 100 WHERE id IN ('l1', 'l3');"
                                             "UPDATE lots SET quantity = 5 WHERE id = 'l3'");
        // REPLACE removes the old l2 and inserts a new one with color 7, and it also inserts place
        // p3. Both must match the diff.
        QTest::newRow("replace on the key") << sql("INSERT OR REPLACE INTO lots (id, part_num, color_id, quantity, "
                                                   "created_at, updated_at) VALUES ('l2', '3001', 7, 1, 1, 1);"
                                                   "INSERT OR REPLACE INTO locations (id, kind, name, created_at, "
                                                   "updated_at) VALUES ('p3', 1, 'new', 1, 1)");
        // Some chains of writes end at the value they started from. Only rows whose final values
        // differ from the start may appear in the change.
        QTest::newRow("written back with equal values")
            << sql("UPDATE lots SET quantity = 7 WHERE id = 'l4'; UPDATE lots SET quantity = 1 WHERE id = 'l4';"
                   "UPDATE locations SET name = name; UPDATE lots SET notes = 'n' WHERE id = 'l1'");
        // w1 is added and removed within the write, so only the deletion of l3 may be recorded.
        QTest::newRow("inserted and deleted again")
            << sql("INSERT INTO wanted_items (id, part_num, color_id, quantity, created_at, updated_at) "
                   "VALUES ('w1', '3001', 1, 1, 1, 1); DELETE FROM wanted_items; DELETE FROM lots WHERE id = 'l3'");
        // A statement that fails half-way inside a savepoint leaves no stale image: the row
        // it touched first is later changed for good.
        QTest::newRow("failed statement in a savepoint") << Body([](WriteContext &w) {
            try {
                // The second update collides with the existing key l1 and throws. The transaction
                // is rolled back, so the quantity 50 write does not stay.
                w.db.transaction([&] {
                    w.db.exec(QStringLiteral("UPDATE lots SET quantity = 50 WHERE id = 'l1'"));
                    w.db.exec(QStringLiteral("UPDATE lots SET id = 'l1' WHERE id = 'l2'")); // key conflict
                });
            } catch (const db::DatabaseError &) {
            }
            try {
                // Renaming l4 to l3 collides with l3, so the whole statement fails, including the
                // quantity increments.
                w.db.exec(QStringLiteral("UPDATE lots SET quantity = quantity + 1, id = CASE id WHEN 'l4' THEN 'l3' "
                                         "ELSE id END WHERE id IN ('l3', 'l4')"));
            } catch (const db::DatabaseError &) {
            }
            // Only these writes survive: l1 and l4 get quantity 60, and the AND 0 delete matches
            // nothing. The change must hold just l1 and l4 with their seeded images.
            w.db.exec(QStringLiteral("UPDATE lots SET quantity = 60 WHERE id IN ('l1', 'l4');"
                                     "DELETE FROM locations WHERE id = 'p1' AND 0"));
        });
        // l1, l3 and p1 are deleted and "z" is inserted before "a". The recorded order must equal
        // the diff's order whatever order the statements ran in.
        QTest::newRow("deletes across the tables and new rows in reverse id order")
            << sql("DELETE FROM lots WHERE location_id = 'p1'; DELETE FROM locations WHERE id = 'p1';"
                   "INSERT INTO locations (id, kind, name, created_at, updated_at) VALUES ('z', 1, 'z', 1, 1), "
                   "('a', 1, 'a', 1, 1)");
    }

    void rawWrites()
    {
        QFETCH(std::function<void(WriteContext &)>, body);
        // Every raw body is recorded under editLot. An empty result means it succeeded and matched
        // the diff.
        QCOMPARE(rawMismatch(ArchiveOp::editLot, body), QString());
    }

    // A file from before the grid and size columns keeps them last, after the times, and
    // its old rows do not store them at all: the images of those rows must still match.
    void upgradedFileWithColumnsInAnotherOrder()
    {
        // The database that init opened is closed, and this test works on a file of its own.
        cleanup();
        const QString path = m_dir.filePath(QStringLiteral("old-%1.db").arg(++m_file));
        {
            // A version-1 schema without the grid and size columns. old1 has times 5 and 6, old2
            // has 7 and 8.
            db::Schema first;
            first.version = 1;
            first.create = [](db::Connection &c) {
                c.exec(QStringLiteral(
                    "CREATE TABLE locations (id TEXT NOT NULL, parent_id TEXT NULL REFERENCES locations (id), "
                    "kind INTEGER NOT NULL, name TEXT NOT NULL, code TEXT NOT NULL DEFAULT '', "
                    "sort_order INTEGER NOT NULL DEFAULT 0, notes TEXT NOT NULL DEFAULT '', "
                    "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY (id));"
                    "CREATE TABLE lots (id TEXT NOT NULL, part_num TEXT NOT NULL, color_id INTEGER NOT NULL, "
                    "location_id TEXT NULL REFERENCES locations (id), quantity INTEGER NOT NULL, "
                    "condition TEXT NOT NULL DEFAULT 'N', notes TEXT NOT NULL DEFAULT '', "
                    "marker_text TEXT NOT NULL DEFAULT '', marker_color INTEGER NULL, created_at INTEGER NOT NULL, "
                    "updated_at INTEGER NOT NULL, PRIMARY KEY (id));"
                    "CREATE TABLE meta (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key));"
                    "INSERT INTO locations (id, kind, name, created_at, updated_at) VALUES "
                    "('old1', 1, 'Cabinet', 5, 6), ('old2', 2, 'Drawer', 7, 8)"));
            };
            db::Database old(path, first);
            // The empty run makes the database open and create the file before it is closed.
            await(old.run([](db::Connection &) {}));
            await(old.close());
        }
        // The file is opened with the current archive schema, which the test expects to add the
        // newer columns after the old ones.
        m_db = ArchiveDatabase::make(path);
        m_repo = std::make_unique<ProbeRepository>(m_db, [] {}, [this] { return fromStoredTime(m_seconds); });
        // old1 is renamed and given grid and size values, and old2 is deleted. The images must
        // still match the diff.
        QCOMPARE(rawMismatch(ArchiveOp::editGrid, [](WriteContext &w) {
                     w.db.exec(QStringLiteral("UPDATE locations SET name = 'Cupboard', grid_rows = 2, grid_cols = 3, "
                                              "inner_width = 1.5 WHERE id = 'old1';"
                                              "DELETE FROM locations WHERE id = 'old2'"));
                 }),
                 QString());
        const ArchiveChange change = m_repo->history().undoList().last();
        QCOMPARE(change.locations.size(), 2);
        // The entries come in the order old1, old2. old1's before image has no grid rows, because
        // the old row never stored them.
        QCOMPARE(change.locations.at(0).before->gridRows, std::nullopt);
        QCOMPARE(change.locations.at(0).after->gridCols, 3);
        // old2's before image keeps its stored updatedAt of 8.
        QCOMPARE(change.locations.at(1).before->updatedAt, fromStoredTime(8));
    }

    void failingBodyRecordsNothing()
    {
        const ArchiveSnapshot before = snapshot();
        const auto failure = failureOf(m_repo->tracked(ArchiveOp::editLot, [](WriteContext &w) {
            // The update succeeds, and then the body throws DatabaseError. The failure text must
            // be exactly "stop", with all rows rolled back and nothing recorded.
            w.db.exec(QStringLiteral("UPDATE lots SET quantity = 3"));
            throw db::DatabaseError(QStringLiteral("stop"));
        }));
        QCOMPARE(failure, std::optional<QString>(QStringLiteral("stop")));
        QVERIFY(sameContent(before, snapshot()));
        QVERIFY(m_repo->history().undoList().isEmpty());
        // The hook is gone with the body: a later untracked write records nothing.
        await(m_db->write([](db::Connection &c) { c.exec(QStringLiteral("UPDATE lots SET quantity = 4")); }));
        // Only l2 moves, from 4 to 5, so the one recorded change must hold a single lot.
        QCOMPARE(rawMismatch(ArchiveOp::editLot, [](WriteContext &w) {
                     w.db.exec(QStringLiteral("UPDATE lots SET quantity = 5 WHERE id = 'l2'"));
                 }),
                 QString());
        QCOMPARE(m_repo->history().undoList().size(), 1);
        QCOMPARE(m_repo->history().undoList().last().lots.size(), 1);
    }

    // A fixed random run of the named operations with undo and redo between them. Each
    // write must record its snapshot diff; each undo or redo must give back the rows as
    // they stood before or after the change it replays.
    void randomOperationsMatchTheSnapshotDiff()
    {
        // The fixed seed makes every run take the same sequence of operations.
        std::mt19937 random(20261214);
        // Gives a number from 0 to n-1. For n below 1 the divisor becomes 1, so the result is 0.
        auto pick = [&](int n) { return int(random() % unsigned(std::max(n, 1))); };
        const QStringList parts{"3001", "3002", "3003"};
        const QStringList lotConditions{condition::newPart, condition::used};
        const QStringList wantedConditions{condition::newPart, condition::used, condition::any};
        // Parallel to the history lists: each entry holds the snapshots around one recorded
        // change, so an undo can be checked against `before` and a redo against `after`.
        QList<Replay> undoReplays;
        QList<Replay> redoReplays;
        int recorded = 0;
        int undone = 0;
        // The largest table sizes seen during the run, used at the end to show the run built real
        // data.
        struct
        {
            qsizetype locations = 0, lots = 0, wanted = 0;
        } peak;

        for (int step = 0; step < 400; ++step) {
            // Some steps share a second, so rows can be written back unchanged.
            m_seconds += pick(3);
            const ArchiveSnapshot now = snapshot();
            peak.locations = std::max(peak.locations, now.locations.size());
            peak.lots = std::max(peak.lots, now.lots.size());
            peak.wanted = std::max(peak.wanted, now.wanted.size());
            QStringList places;
            for (const Location &l : now.locations)
                places << l.id;
            QStringList lots;
            for (const Lot &l : now.lots)
                lots << l.id;
            QStringList wanted;
            for (const WantedItem &w : now.wanted)
                wanted << w.id;
            // Gives no place when none exist, or with chance 1 in 4, so operations also run with
            // an empty place.
            auto place = [&]() -> std::optional<QString> {
                if (places.isEmpty() || pick(4) == 0)
                    return std::nullopt;
                return places.at(pick(int(places.size())));
            };
            // With no places it returns "none", an id that names no row, so the operation may
            // fail. That is allowed.
            auto somePlace = [&] {
                return places.isEmpty() ? QStringLiteral("none") : places.at(pick(int(places.size())));
            };
            // Keeps each id with chance 1 in 3, so the result may be empty.
            auto some = [&](const QStringList &ids) {
                QStringList chosen;
                for (const QString &id : ids) {
                    if (pick(3) == 0)
                        chosen << id;
                }
                return chosen;
            };
            auto part = [&] { return parts.at(pick(int(parts.size()))); };
            auto lotCondition = [&] { return lotConditions.at(pick(2)); };

            // 23 kinds: 0 to 18 are named operations, 19 and 20 are undo, 21 and 22 are redo.
            const int kind = pick(23);
            const QString label = QStringLiteral("step %1 (kind %2)").arg(step).arg(kind);
            if (kind >= 19) {
                const bool redo = kind >= 21;
                QList<Replay> &from = redo ? redoReplays : undoReplays;
                QList<Replay> &to = redo ? undoReplays : redoReplays;
                const std::optional<ArchiveOp> op = await(redo ? m_repo->redo() : m_repo->undo());
                // The repository must return an op exactly when the test's own list for that side
                // is non-empty.
                QCOMPARE(op.has_value(), !from.isEmpty());
                if (!op)
                    continue;
                // The replay moves to the other list just as the change moves between the history
                // lists.
                const Replay replay = from.takeLast();
                QVERIFY2(sameContent(snapshot(), redo ? replay.after : replay.before), qPrintable(label));
                to.append(replay);
                ++undone;
                continue;
            }

            std::optional<Replay> replay;
            // A replay is kept only for a write that matched its diff and changed rows, which are
            // the writes that push a change.
            auto run = [&](auto call) {
                Replay done;
                const std::optional<QString> result = checkRecorded(call, &done);
                if (!result && !sameContent(done.before, done.after))
                    replay = done;
                return result;
            };
            std::optional<QString> outcome;
            switch (kind) {
            case 0:
                outcome = run([&] { return m_repo->addStock(part(), pick(3), 1 + pick(5), lotCondition(), place()); });
                break;
            case 1:
                outcome = run([&] {
                    return m_repo->addStockBatch({{part(), pick(3), pick(4)}, {part(), pick(3), 2}}, lotCondition(),
                                                 place());
                });
                break;
            case 2:
                outcome = run([&] { return m_repo->moveLots(some(lots), place()); });
                break;
            case 3:
                outcome = run([&] { return m_repo->deleteLots(some(lots)); });
                break;
            case 4:
                outcome = run([&] {
                    QList<LotImportRow> rows;
                    for (int i = 0; i < 3; ++i)
                        rows.append({part(), pick(3), lotCondition(), place(),
                                     pick(2) ? QStringLiteral("n%1").arg(i) : QString(), pick(4) - 1});
                    return m_repo->importLots(rows);
                });
                break;
            case 5:
                if (!lots.isEmpty())
                    outcome = run([&] {
                        return m_repo->updateLot(lots.at(pick(int(lots.size()))), pick(4), lotCondition(), place(),
                                                 pick(2) ? QStringLiteral("edited") : QString());
                    });
                break;
            case 6:
                outcome = run([&] {
                    QList<WantedImportRow> rows;
                    for (int i = 0; i < 2; ++i)
                        rows.append({part(), pick(3), wantedConditions.at(pick(3)),
                                     pick(2) ? QStringLiteral("w") : QString(), pick(5) - 1});
                    return m_repo->addWanted(rows);
                });
                break;
            case 7:
                outcome = run([&] {
                    QMap<QString, WantedReceipt> receipts;
                    for (const QString &id : some(wanted))
                        receipts.insert(id, {lotCondition(), 1 + pick(3)});
                    return m_repo->receiveWanted(receipts, place());
                });
                break;
            case 8:
                if (!wanted.isEmpty())
                    outcome = run([&] {
                        return m_repo->updateWanted(wanted.at(pick(int(wanted.size()))), pick(4),
                                                    wantedConditions.at(pick(3)), QStringLiteral("u"));
                    });
                break;
            case 9:
                outcome = run([&] { return m_repo->deleteWanted(some(wanted)); });
                break;
            case 10:
                outcome = run([&] {
                    return m_repo->addLocationSeries(QStringLiteral("S%1-").arg(step), 1, 1 + pick(3),
                                                     LocationKind::drawer, place());
                });
                break;
            case 11:
                outcome = run([&] { return m_repo->deleteLocation(somePlace()); });
                break;
            case 12:
                outcome = run([&] {
                    return m_repo->mergeLocations(somePlace(), some(places), GridCell{pick(2), pick(2), 1, 1});
                });
                break;
            case 13:
                outcome = run([&] { return m_repo->splitLocation(somePlace()); });
                break;
            case 14:
                outcome = run([&] { return m_repo->setGrid(somePlace(), 1 + pick(3), 1 + pick(3)); });
                break;
            case 15:
                outcome = run([&] {
                    std::optional<GridCell> cell;
                    if (pick(3))
                        cell = GridCell{pick(2), pick(2), 1 + pick(2), 1 + pick(2)};
                    return m_repo->placeInGrid(somePlace(), cell);
                });
                break;
            case 16:
                outcome = run([&] {
                    LocationInput input;
                    input.name = QStringLiteral("Box %1").arg(step);
                    input.parentId = place();
                    input.sameSizeIds = some(places);
                    if (pick(2))
                        input.innerSize = InnerSize{10, 20, 30};
                    return m_repo->addLocation(input);
                });
                break;
            case 17:
                outcome = run([&] { return m_repo->moveLocation(somePlace(), place()); });
                break;
            case 18:
                outcome = run([&] {
                    return m_repo->addGridCells(somePlace(), {{pick(3), pick(3)}}, LocationKind::compartment);
                });
                break;
            }
            // Refused writes are allowed, since random arguments can be invalid. Any other text is
            // a mismatch and fails the run.
            if (outcome && !outcome->startsWith(QLatin1String("failed: ")))
                QFAIL(qPrintable(label + QStringLiteral(": ") + *outcome));
            if (replay) {
                undoReplays.append(*replay);
                // If the history holds fewer changes than the test has kept, the oldest replays
                // are dropped, so the two lists stay aligned from the newest end.
                while (undoReplays.size() > m_repo->history().undoList().size())
                    undoReplays.removeFirst();
                // A new change empties the history's redo list, so the test's redo replays go too.
                redoReplays.clear();
                ++recorded;
            }
        }
        // The run must have exercised the paths it checks.
        qInfo("%d changes recorded, %d undone or redone", recorded, undone);
        // These minimums show the seeded run recorded, undid and redid enough to make the checks
        // above meaningful.
        QVERIFY2(recorded > 150, qPrintable(QString::number(recorded)));
        QVERIFY2(undone > 20, qPrintable(QString::number(undone)));
        QVERIFY2(peak.locations > 5 && peak.lots > 5 && peak.wanted > 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(peak.locations).arg(peak.lots).arg(peak.wanted)));
    }
};

QTEST_GUILESS_MAIN(TestChangeCapture)
#include "tst_change_capture.moc"
