#include "data/archive/archive_repository.h"

namespace kelvara::archive {

namespace {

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
    const ArchiveSnapshot before = snapshot(connection);
    body();
    return ArchiveChange::diff(op, before, snapshot(connection));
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
