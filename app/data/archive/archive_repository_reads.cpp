/*
 * Serves the archive's reads. One-off reads run through m_db->run and return futures, while live
 * queries register a read with m_db->watch together with the tables whose changes rerun it. live()
 * wraps each listener so that a destroyed context is never called, and ties the watch to the
 * context's destruction through a connection kept in m_live, which cancelWatch and detach remove.
 * Lots and wanted items use NewestFirstRows, which keeps its last result and merges in only the
 * rows that the write journal reports as changed. The fill factor is the one write here, queued
 * among the other writes.
 */
#include "data/archive/archive_repository.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <QPointer>

namespace kelvara::archive {

namespace {

// Keys of rows in the meta table.
const QString fillFactorKey = QStringLiteral("fill_factor");
const QString archiveIdKey = QStringLiteral("archive_id");

// The tables a live query names, so that a change to any of them reruns its read.
const QString locationsTableName = QStringLiteral("locations");
const QString lotsTableName = QStringLiteral("lots");
const QString wantedTableName = QStringLiteral("wanted_items");
const QString metaTableName = QStringLiteral("meta");

// Reads every overview number in one statement, which must give exactly one row; the two bound
// kinds make drawers count drawers and compartments together.
ArchiveStats readStats(db::Connection &connection)
{
    // The overview's first frame waits for these. The parts and their colours come from one walk
    // of the (part_num, color_id) index, in its order; counted as distinct values of the whole
    // table, every lot went through three temporary trees, which took three times as long.
    db::Statement row = connection.prepare(QStringLiteral(
        "SELECT totals.pieces, totals.lots, pairs.parts, pairs.part_colors, "
        "(SELECT COUNT(DISTINCT color_id) FROM lots) AS colors, totals.unassigned, "
        "(SELECT COUNT(*) FROM locations WHERE kind IN (?, ?)) AS drawers "
        "FROM (SELECT COALESCE(saturating_sum(quantity), 0) AS pieces, COUNT(*) AS lots, "
        "COALESCE(saturating_sum(CASE WHEN location_id IS NULL THEN quantity ELSE 0 END), 0) AS unassigned "
        "FROM lots) AS totals, "
        "(SELECT COUNT(*) AS parts, COALESCE(SUM(colors), 0) AS part_colors "
        "FROM (SELECT COUNT(DISTINCT color_id) AS colors FROM lots GROUP BY part_num)) AS pairs"));
    // part_colors adds up the distinct colours of each part, so it counts part and colour pairs:
    // part A in red and blue plus part B in red give parts 2, part_colors 3 and colors 2. COALESCE
    // turns an empty lots table into zeros instead of nulls.
    row.bindAll(toStoredKind(LocationKind::drawer), toStoredKind(LocationKind::compartment));
    if (!row.next())
        throw db::DatabaseError(QStringLiteral("The archive totals gave no row."));
    // Pieces and unassigned stay 64-bit; the counts are narrowed to int.
    ArchiveStats stats;
    stats.pieces = row.integer(0);
    stats.lots = int(row.integer(1));
    stats.parts = int(row.integer(2));
    stats.partColors = int(row.integer(3));
    stats.colors = int(row.integer(4));
    stats.unassigned = row.integer(5);
    stats.drawers = int(row.integer(6));
    if (row.next())
        throw db::DatabaseError(QStringLiteral("The archive totals gave more than one row."));
    return stats;
}

// One entry for each colour that has lots, most pieces first; columns 0, 2 and 1 fill the entry as
// colour, lot count and pieces.
QList<ColorTotal> readColorTotals(db::Connection &connection)
{
    QList<ColorTotal> totals;
    connection.query(QStringLiteral("SELECT color_id, saturating_sum(quantity) AS pieces, COUNT(*) AS lots "
                                    "FROM lots GROUP BY color_id ORDER BY pieces DESC"),
                     [&totals](const db::Statement &row) {
                         totals.append({int(row.integer(0)), int(row.integer(2)), row.integer(1)});
                     });
    return totals;
}

// Totals keyed by place id; lots without a place are left out, and a place without lots has no
// entry.
QHash<QString, LocationTotal> readLocationTotals(db::Connection &connection)
{
    QHash<QString, LocationTotal> totals;
    connection.query(QStringLiteral("SELECT location_id, saturating_sum(quantity) AS pieces, COUNT(*) AS lots "
                                    "FROM lots WHERE location_id IS NOT NULL GROUP BY location_id"),
                     [&totals](const db::Statement &row) {
                         totals.insert(row.text(0), {int(row.integer(2)), row.integer(1)});
                     });
    return totals;
}

// A missing entry, or one that does not parse or is not usable, reads as the default; only a
// repeated entry is an error.
double readFillFactor(db::Connection &connection)
{
    const QList<MetaEntry> rows = selectRows<MetaEntry>(connection, QStringLiteral("WHERE key = ?1"), fillFactorKey);
    if (rows.size() > 1)
        throw db::DatabaseError(QStringLiteral("The archive holds more than one fill factor."));
    if (rows.isEmpty())
        return defaultFillFactor;
    bool ok = false;
    const double value = rows.first().value.toDouble(&ok);
    return ok && isUsableFillFactor(value) ? value : defaultFillFactor;
}

// A table's rows newest change first, rows changed in the same second in the order they
// were inserted, kept across the reads of one live query: after the first, a read takes
// only the rows that the changes since its last read wrote and merges them into the list it
// gave then, which gives exactly what a whole read would. A whole read again when the
// journal does not know what changed, or when much did. Worker side; the reads of one live
// query never overlap.
template<class Row>
class NewestFirstRows
{
public:
    QList<Row> read(db::Connection &connection)
    {
        try {
            // Tries the merge first and falls back to a whole read when the merge is refused.
            if (!update(connection))
                readWhole(connection);
            return m_rows;
        } catch (...) {
            // What was merged so far is no longer known to be right.
            m_known = false;
            // With m_known false, the next call starts with a whole read.
            m_rows = {};
            m_keys = {};
            throw;
        }
    }

private:
    // Sort key of one row: its updated_at when stored as an integer, and its rowid.
    struct Key
    {
        std::int64_t updated;
        std::int64_t rowId;
    };

    // Newer time first, and among equal times the lower rowid first, matching ORDER BY updated_at
    // DESC, rowid: (5, 9) comes before (4, 1), and (5, 2) before (5, 9).
    static bool before(const Key &a, const Key &b)
    {
        return a.updated != b.updated ? a.updated > b.updated : a.rowId < b.rowId;
    }

    // The rows of `clause` with their keys; false when a row's time is no integer (a damaged
    // file), whose place among the others only SQLite's own ordering knows.
    template<class... Args>
    static bool readRows(db::Connection &connection, const QString &clause, QList<Row> &rows, std::vector<Key> &keys,
                         const Args &...args)
    {
        const TableInfo &table = RowTable<Row>::table();
        bool integers = true;
        // Column 0 holds the rowid, column 1 the time, or NULL when it is not stored as an
        // integer, and the table's own columns start at 2.
        connection.query(QStringLiteral("SELECT rowid, CASE WHEN typeof(updated_at) = 'integer' THEN updated_at END, ")
                             + table.columns + QStringLiteral(" FROM ") + table.name + QLatin1Char(' ') + clause,
                         [&](const db::Statement &row) {
                             // One NULL time marks the whole result as unorderable.
                             integers = integers && !row.isNull(1);
                             keys.push_back({row.integer(1), row.integer(0)});
                             rows.append(RowTable<Row>::read(row, 2));
                         },
                         args...);
        return integers;
    }

    void readWhole(db::Connection &connection)
    {
        // The journal position is taken before the read, so a change written during the read is
        // reported again by since() and merged the next time instead of being missed.
        m_seen = connection.writtenRows().lastChange();
        m_rows = {};
        m_keys = {};
        // When some time is not an integer, m_known stays false and later reads are whole until
        // one reads only integer times.
        m_known = readRows(connection, QStringLiteral("ORDER BY updated_at DESC, rowid"), m_rows, m_keys);
    }

    // False when a whole read must do.
    bool update(db::Connection &connection)
    {
        if (!m_known)
            return false;
        // Taken before since() for the same reason as in readWhole.
        const std::uint64_t last = connection.writtenRows().lastChange();
        const std::optional<QSet<std::int64_t>> written =
            connection.writtenRows().since(RowTable<Row>::table().name, m_seen);
        // No record of what changed, or more changes than the larger of 256 and a quarter of the
        // list, calls for a whole read: with 2000 rows the limit is 500, with 100 rows it is 256.
        if (!written || written->size() > std::max<qsizetype>(256, m_rows.size() / 4))
            return false;
        m_seen = last;
        // Nothing was written to this table, so the kept list still holds.
        if (written->isEmpty())
            return true;

        // Builds a JSON array of the rowids: 3 and 8 give "[3,8," and the last comma becomes the
        // closing bracket, "[3,8]". written is not empty here, so there is always a comma to
        // replace.
        QByteArray ids = "[";
        for (const std::int64_t id : *written)
            ids += QByteArray::number(id) + ',';
        ids.back() = ']';
        QList<Row> fresh;
        std::vector<Key> freshKeys;
        // A rowid that was deleted finds no row here, so it drops out of the merged list.
        if (!readRows(connection, QStringLiteral("WHERE rowid IN (SELECT value FROM json_each(?1))"), fresh, freshKeys,
                      QString::fromLatin1(ids)))
            return false;
        // Sorts indexes into the fresh rows by key, not the rows themselves, so fresh and
        // freshKeys stay paired.
        std::vector<qsizetype> order(freshKeys.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&freshKeys](qsizetype a, qsizetype b) { return before(freshKeys[a], freshKeys[b]); });

        QList<Row> rows;
        rows.reserve(m_rows.size() + fresh.size());
        std::vector<Key> keys;
        keys.reserve(size_t(rows.capacity()));
        auto next = order.cbegin();
        const auto takeFresh = [&] {
            rows.append(fresh.at(*next));
            keys.push_back(freshKeys[size_t(*next)]);
            ++next;
        };
        // Merges two sorted lists. Old rows whose rowid was written are dropped, each kept old row
        // is preceded by the fresh rows that sort before it, and fresh rows left at the end sort
        // after every kept row.
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const Key &key = m_keys[size_t(i)];
            if (written->contains(key.rowId))
                continue;
            while (next != order.cend() && before(freshKeys[size_t(*next)], key))
                takeFresh();
            rows.append(std::as_const(m_rows).at(i));
            keys.push_back(key);
        }
        while (next != order.cend())
            takeFresh();
        m_rows = std::move(rows);
        m_keys = std::move(keys);
        return true;
    }

    QList<Row> m_rows;
    std::vector<Key> m_keys; // m_rows' keys, one for one
    std::uint64_t m_seen = 0; // the journal's last change at the last read
    // False before the first read, after a failure, or when a time could not be ordered; only a
    // whole read is used then.
    bool m_known = false;
};

template<class Row>
std::function<QList<Row>(db::Connection &)> newestFirstReader()
{
    // The state sits behind a shared pointer, so copies of the function share one list; each call
    // makes a new state, so each live query keeps its own.
    return [rows = std::make_shared<NewestFirstRows<Row>>()](db::Connection &c) { return rows->read(c); };
}

// Returns a future that is already finished and carries the given exception.
template<class T>
QFuture<T> failedFuture(std::exception_ptr error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

} // namespace

template<class T>
db::LiveQueryId ArchiveRepository::live(const QObject *context, const QStringList &tables,
                                        std::function<T(db::Connection &)> read, LiveResult<T> onResult,
                                        LiveError onError)
{
    // A listener that goes away without cancelling is never called again.
    const QPointer<const QObject> listener(context);
    // Both callbacks check the pointer before calling. onError may be empty, while onResult is
    // called as given.
    const db::LiveQueryId id = m_db->watch<T>(
        tables, std::move(read),
        [listener, onResult = std::move(onResult)](const T &value) {
            if (listener)
                onResult(value);
        },
        [listener, onError = std::move(onError)](const std::exception_ptr &failure) {
            if (listener && onError)
                onError(failure);
        },
        this);
    // The connection is kept under the query id so that cancelWatch and detach can undo it; if the
    // context is destroyed first, its signal cancels the watch.
    m_live.insert(id, connect(context, &QObject::destroyed, this, [this, id] { cancelWatch(id); }));
    return id;
}

db::LiveQueryId ArchiveRepository::watchLocations(const QObject *context, LiveResult<QList<Location>> onResult,
                                                  LiveError onError)
{
    // Locations are read whole on every change, by sort order and then by name.
    return live<QList<Location>>(
        context, {locationsTableName},
        [](db::Connection &c) { return selectRows<Location>(c, QStringLiteral("ORDER BY sort_order, name")); },
        std::move(onResult), std::move(onError));
}

db::LiveQueryId ArchiveRepository::watchLots(const QObject *context, LiveResult<QList<Lot>> onResult,
                                             LiveError onError)
{
    // Lots and wanted items each get a fresh merging reader, so their changes are read
    // incrementally.
    return live<QList<Lot>>(context, {lotsTableName}, newestFirstReader<Lot>(), std::move(onResult), std::move(onError));
}

db::LiveQueryId ArchiveRepository::watchWanted(const QObject *context, LiveResult<QList<WantedItem>> onResult,
                                               LiveError onError)
{
    return live<QList<WantedItem>>(context, {wantedTableName}, newestFirstReader<WantedItem>(), std::move(onResult),
                                   std::move(onError));
}

db::LiveQueryId ArchiveRepository::watchStats(const QObject *context, LiveResult<ArchiveStats> onResult,
                                              LiveError onError)
{
    // The drawer count comes from locations, so this read also reruns when places change.
    return live<ArchiveStats>(context, {lotsTableName, locationsTableName}, readStats, std::move(onResult),
                              std::move(onError));
}

db::LiveQueryId ArchiveRepository::watchColorTotals(const QObject *context, LiveResult<QList<ColorTotal>> onResult,
                                                    LiveError onError)
{
    return live<QList<ColorTotal>>(context, {lotsTableName}, readColorTotals, std::move(onResult), std::move(onError));
}

db::LiveQueryId ArchiveRepository::watchLocationTotals(const QObject *context,
                                                       LiveResult<QHash<QString, LocationTotal>> onResult,
                                                       LiveError onError)
{
    // Place totals depend only on lots, so place edits do not rerun this read.
    return live<QHash<QString, LocationTotal>>(context, {lotsTableName}, readLocationTotals, std::move(onResult),
                                               std::move(onError));
}

db::LiveQueryId ArchiveRepository::watchFillFactor(const QObject *context, LiveResult<double> onResult,
                                                   LiveError onError)
{
    return live<double>(context, {metaTableName}, readFillFactor, std::move(onResult), std::move(onError));
}

void ArchiveRepository::cancelWatch(db::LiveQueryId id)
{
    const auto it = m_live.constFind(id);
    // An unknown or already cancelled id does nothing, so cancelling twice, or after the context's
    // destruction already did, is harmless.
    if (it == m_live.constEnd())
        return;
    disconnect(it.value());
    m_live.erase(it);
    m_db->cancel(id);
}

QFuture<void> ArchiveRepository::detach()
{
    // Takes every watch out of m_live at once, then disconnects and cancels each one.
    const QHash<db::LiveQueryId, QMetaObject::Connection> running = std::exchange(m_live, {});
    for (auto it = running.begin(); it != running.end(); ++it) {
        disconnect(it.value());
        m_db->cancel(it.key());
    }
    // Cancelling takes effect at once: a read still on its way is dropped when it arrives.
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

QFuture<void> ArchiveRepository::setFillFactor(std::optional<double> value)
{
    // A bad value fails at once with invalid_argument in the returned future, and nothing is
    // queued.
    if (value && !isUsableFillFactor(*value)) {
        return failedFuture<void>(std::make_exception_ptr(std::invalid_argument(
            QStringLiteral("The fill factor must be a number above 0, not %1.").arg(*value).toStdString())));
    }
    // Not a recorded change, but still one write among the others, in order.
    return enqueueWrite([this, value]() {
        return m_db
            ->run([value](db::Connection &c) {
                // The value is stored with three decimals, 1.25 as 1.250; an empty value deletes
                // the entry, so reads fall back to the default.
                if (value)
                    upsertRow(c, MetaEntry{{}, fillFactorKey, QString::number(*value, 'f', 3)});
                else
                    deleteById<MetaEntry>(c, fillFactorKey);
            })
            .then(this, [this] { notifyChanged(); });
    });
}

QFuture<QString> ArchiveRepository::archiveId()
{
    return m_db->run([](db::Connection &c) {
        return selectOne<MetaEntry>(c, QStringLiteral("WHERE key = ?1"), archiveIdKey).value;
    });
}

template<class Row>
QFuture<std::optional<Row>> ArchiveRepository::rowWithId(const QString &id)
{
    // No matching row gives an empty optional; when several rows share the id, the first is
    // returned.
    return m_db->run([id](db::Connection &c) -> std::optional<Row> {
        const QList<Row> rows = selectRows<Row>(c, QStringLiteral("WHERE id = ?1"), id);
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    });
}

QFuture<std::optional<Lot>> ArchiveRepository::lotWithId(const QString &id)
{
    return rowWithId<Lot>(id);
}

QFuture<std::optional<WantedItem>> ArchiveRepository::wantedItemWithId(const QString &id)
{
    return rowWithId<WantedItem>(id);
}

// Picks one place among those holding lots of the part: first a place with a lot in the asked
// colour, then the one with the most pieces, then the latest change. With red in A at 5 pieces and
// blue in B at 40, asking for red gives A and asking with no colour gives B.
std::optional<QString> ArchiveRepository::existingLocationIn(db::Connection &c, const QString &partNum,
                                                             std::optional<int> colorId)
{
    // Colour -1 matches no lot, so without a colour only the piece counts decide.
    return c.scalarText(QStringLiteral("SELECT location_id, saturating_sum(quantity) AS pieces, MAX(updated_at) AS updated, "
                                       "MAX(color_id = ?) AS same_color FROM lots "
                                       "WHERE part_num = ? AND location_id IS NOT NULL GROUP BY location_id "
                                       "ORDER BY same_color DESC, pieces DESC, updated DESC LIMIT 1"),
                        colorId.value_or(-1), partNum);
}

QFuture<std::optional<QString>> ArchiveRepository::existingLocationFor(const QString &partNum,
                                                                       std::optional<int> colorId)
{
    return m_db->run([partNum, colorId](db::Connection &c) { return existingLocationIn(c, partNum, colorId); });
}

QFuture<QList<std::optional<QString>>> ArchiveRepository::existingLocationsFor(const QList<PartInColor> &parts)
{
    // All parts are looked up in one run, and the results keep the order of parts.
    return m_db->run([parts](db::Connection &c) {
        QList<std::optional<QString>> places;
        places.reserve(parts.size());
        for (const PartInColor &part : parts)
            places.append(existingLocationIn(c, part.partNum, part.colorId));
        return places;
    });
}

QFuture<QList<int>> ArchiveRepository::recentColorIds()
{
    return m_db->run([](db::Connection &c) {
        QList<int> colors;
        // Colours ordered by their most recently changed lot, at most recentColorLimit of them.
        c.query(QStringLiteral("SELECT color_id FROM lots GROUP BY color_id ORDER BY MAX(updated_at) DESC LIMIT ?"),
                [&colors](const db::Statement &row) { colors.append(int(row.integer(0))); }, recentColorLimit);
        return colors;
    });
}

QDebug operator<<(QDebug debug, const ArchiveStats &stats)
{
    // The saver restores the stream's spacing when the operator returns, so nospace does not carry
    // over to the caller.
    QDebugStateSaver saver(debug);
    debug.nospace() << "ArchiveStats(pieces " << stats.pieces << ", lots " << stats.lots << ", parts " << stats.parts
                    << ", partColors " << stats.partColors << ", colors " << stats.colors << ", drawers "
                    << stats.drawers << ", unassigned " << stats.unassigned << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const ColorTotal &total)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ColorTotal(" << total.colorId << ": " << total.lots << " lots, " << total.pieces << " pieces)";
    return debug;
}

QDebug operator<<(QDebug debug, const LocationTotal &total)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "LocationTotal(" << total.lots << " lots, " << total.pieces << " pieces)";
    return debug;
}

} // namespace kelvara::archive
