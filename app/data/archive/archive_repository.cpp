#include "data/archive/archive_repository.h"

#include <algorithm>

namespace kelvara::archive {

namespace {

// The rows one tracked body writes in one table. The first write of each id keeps the row
// as it stood when the body started (none for an id that did not exist), with its rowid:
// the order in which a whole-table read would have met it. Later writes, and statements
// rolled back to a savepoint, leave that image alone; the rows after are read afterwards.
template<class Row>
class TableCapture
{
public:
    // Maps the table's stored column order (older files have added columns last) to the
    // order the row reader expects. Rows written before a column was added read it as NULL
    // in the hook, which is right only because every added column defaults to NULL.
    void prepare(db::Connection &connection)
    {
        const TableInfo &table = RowTable<Row>::table();
        QStringList stored;
        connection.query(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"),
                         [&stored](const db::Statement &row) { stored.append(row.text(0)); }, table.name);
        m_positions.clear();
        for (const QString &name : table.columnNames) {
            const qsizetype position = stored.indexOf(name);
            if (position < 0)
                throw db::DatabaseError(QStringLiteral("The table %1 has no column %2.").arg(table.name, name));
            m_positions.append(int(position));
        }
        m_keyColumn = m_positions.at(table.columnNames.indexOf(table.primaryKey));
        m_name = table.name.toUtf8();
        m_before.clear();
    }

    bool holds(const char *table) const { return m_name == table; }

    void note(const db::RowWrite &write)
    {
        if (write.kind() != db::RowWrite::Kind::insert) {
            const QString id = write.oldValue(m_keyColumn).text();
            if (!m_before.contains(id))
                m_before.insert(id, {write.oldRowId(), storedRow(write)});
        }
        if (write.kind() != db::RowWrite::Kind::remove) {
            const QString id = write.newValue(m_keyColumn).text();
            if (!m_before.contains(id))
                m_before.insert(id, {0, std::nullopt});
        }
    }

    // The rows that differ, in the order of a whole-table comparison: rows that existed
    // before by their rowid then, then new rows by their rowid now.
    QList<RowChange<Row>> changes(db::Connection &connection) const
    {
        if (m_before.isEmpty())
            return {};
        const TableInfo &table = RowTable<Row>::table();
        QHash<QString, std::pair<std::int64_t, Row>> after;
        connection.query(QStringLiteral("SELECT rowid, ") + table.columns + QStringLiteral(" FROM ") + table.name
                             + QStringLiteral(" WHERE ") + table.primaryKey
                             + QStringLiteral(" IN (SELECT value FROM json_each(?1))"),
                         [&after](const db::Statement &row) {
                             Row read = RowTable<Row>::read(row, 1);
                             const QString id = read.id;
                             after.insert(id, {row.integer(0), std::move(read)});
                         },
                         idsParameter(m_before.keys()));

        struct Entry
        {
            bool existed;
            std::int64_t rowId;
            RowChange<Row> change;
        };
        std::vector<Entry> entries;
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            std::optional<Row> before = it->row ? std::optional<Row>(RowTable<Row>::read(*it->row)) : std::nullopt;
            const auto found = after.constFind(it.key());
            std::optional<Row> now = found != after.cend() ? std::optional<Row>(found->second) : std::nullopt;
            if (before == now)
                continue;
            const bool existed = before.has_value();
            const std::int64_t rowId = existed ? it->rowId : found->first;
            const QString id = existed ? before->id : now->id;
            entries.push_back({existed, rowId, {id, std::move(before), std::move(now)}});
        }
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            return a.existed != b.existed ? a.existed : a.rowId < b.rowId;
        });
        QList<RowChange<Row>> result;
        result.reserve(qsizetype(entries.size()));
        for (Entry &entry : entries)
            result.append(std::move(entry.change));
        return result;
    }

private:
    struct Before
    {
        std::int64_t rowId = 0;
        std::optional<StoredRow> row;
    };

    StoredRow storedRow(const db::RowWrite &write) const
    {
        StoredRow row;
        row.reserve(size_t(m_positions.size()));
        for (int position : m_positions)
            row.push_back(write.oldValue(position));
        return row;
    }

    QByteArray m_name;
    QList<int> m_positions;
    int m_keyColumn = 0;
    QHash<QString, Before> m_before;
};

// A place of an unknown kind anywhere fails a tracked operation, before and after its body,
// as a whole read of the places would: the reader names the first such row.
void checkPlaceKinds(db::Connection &connection)
{
    const TableInfo &table = RowTable<Location>::table();
    connection.query(QStringLiteral("SELECT ") + table.columns + QStringLiteral(" FROM ") + table.name
                         + QStringLiteral(" WHERE kind IS NULL OR CAST(kind AS INTEGER) NOT BETWEEN 0 AND ?1"),
                     [](const db::Statement &row) { RowTable<Location>::read(row); }, locationKindCount - 1);
}

// Records the rows a tracked body writes through the connection's write hook, which it
// holds for its own lifetime only.
class ChangeCapture
{
public:
    explicit ChangeCapture(db::Connection &connection)
        : m_connection(connection)
    {
        checkPlaceKinds(connection);
        m_locations.prepare(connection);
        m_lots.prepare(connection);
        m_wanted.prepare(connection);
        connection.setWriteHook([this](const db::RowWrite &write) { note(write); });
    }

    ~ChangeCapture() { m_connection.setWriteHook({}); }

    ChangeCapture(const ChangeCapture &) = delete;
    ChangeCapture &operator=(const ChangeCapture &) = delete;

    ArchiveChange finish(ArchiveOp op)
    {
        m_connection.setWriteHook({});
        if (const std::exception_ptr failure = m_connection.takeWriteHookError())
            std::rethrow_exception(failure);
        checkPlaceKinds(m_connection);
        ArchiveChange change;
        change.op = op;
        change.locations = m_locations.changes(m_connection);
        change.lots = m_lots.changes(m_connection);
        change.wanted = m_wanted.changes(m_connection);
        return change;
    }

private:
    void note(const db::RowWrite &write)
    {
        const char *table = write.table();
        if (m_locations.holds(table))
            m_locations.note(write);
        else if (m_lots.holds(table))
            m_lots.note(write);
        else if (m_wanted.holds(table))
            m_wanted.note(write);
    }

    db::Connection &m_connection;
    TableCapture<Location> m_locations;
    TableCapture<Lot> m_lots;
    TableCapture<WantedItem> m_wanted;
};

// Writes each recorded row back, or deletes it where the target side has none.
template<class Row>
void restoreRows(db::Connection &connection, const QList<RowChange<Row>> &rows, bool redo)
{
    for (const RowChange<Row> &entry : rows) {
        const std::optional<Row> &target = redo ? entry.after : entry.before;
        if (target)
            upsertRow(connection, *target);
        else
            deleteById<Row>(connection, entry.id);
    }
}

QFuture<std::optional<ArchiveOp>> noStep()
{
    QPromise<std::optional<ArchiveOp>> promise;
    promise.start();
    promise.addResult(std::optional<ArchiveOp>());
    promise.finish();
    return promise.future();
}

} // namespace

ArchiveRepository::ArchiveRepository(std::shared_ptr<db::Database> database, ChangeCallback onChanged, Clock clock,
                                     QObject *parent)
    : QObject(parent)
    , m_db(std::move(database))
    , m_onChanged(std::move(onChanged))
    , m_clock(std::move(clock))
    , m_history(new ArchiveHistory(this))
{
}

ArchiveRepository::~ArchiveRepository() = default;

QFuture<std::optional<ArchiveOp>> ArchiveRepository::undo()
{
    return step(false);
}

QFuture<std::optional<ArchiveOp>> ArchiveRepository::redo()
{
    return step(true);
}

QFuture<std::optional<ArchiveOp>> ArchiveRepository::step(bool redo)
{
    return enqueueWrite([this, redo]() -> QFuture<std::optional<ArchiveOp>> {
        // Taken only now: every write queued earlier has pushed its change by this time.
        const std::optional<ArchiveChange> change = redo ? m_history->nextRedo() : m_history->nextUndo();
        if (!change)
            return noStep();
        return m_db->write([change = *change, redo](db::Connection &connection) { restore(connection, change, redo); })
            .then(this, [this, redo, op = change->op]() {
                if (redo)
                    m_history->redone();
                else
                    m_history->undone();
                notifyChanged();
                return std::optional<ArchiveOp>(op);
            });
    });
}

QDateTime ArchiveRepository::now() const
{
    const QDateTime time = m_clock ? m_clock() : QDateTime::currentDateTime();
    return fromStoredTime(toStoredTime(time));
}

void ArchiveRepository::notifyChanged()
{
    if (m_onChanged)
        m_onChanged();
}

ArchiveChange ArchiveRepository::trackChange(ArchiveOp op, db::Connection &connection,
                                             const std::function<void()> &body)
{
    ChangeCapture capture(connection);
    body();
    return capture.finish(op);
}

ArchiveSnapshot ArchiveRepository::snapshot(db::Connection &connection)
{
    return {selectRows<Location>(connection), selectRows<Lot>(connection), selectRows<WantedItem>(connection)};
}

void ArchiveRepository::restore(db::Connection &connection, const ArchiveChange &change, bool redo)
{
    // References are checked at commit, so the order of the rows does not matter.
    connection.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    restoreRows(connection, change.lots, redo);
    restoreRows(connection, change.wanted, redo);
    restoreRows(connection, change.locations, redo);
}

void ArchiveRepository::record(const ArchiveChange &change)
{
    if (change.isEmpty())
        return;
    m_history->push(change);
    notifyChanged();
}

void ArchiveRepository::pushWrite(std::function<void()> write)
{
    m_writes.enqueue(std::move(write));
    if (!m_writing)
        startNextWrite();
}

void ArchiveRepository::writeFinished()
{
    m_writing = false;
    startNextWrite();
}

void ArchiveRepository::startNextWrite()
{
    if (m_writes.isEmpty())
        return;
    m_writing = true;
    const std::function<void()> write = m_writes.dequeue();
    write();
}

} // namespace kelvara::archive
