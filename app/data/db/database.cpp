#include "data/db/database.h"

#include <deque>

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <sqlite3.h>

namespace kelvara::db {

namespace detail {

struct LiveQuery
{
    QSet<QString> tables;
    const void *group = nullptr;
    std::function<void(LiveQueryId)> start;
    bool reading = false;
    bool dirty = false;
};

// Owns the connection; every member is touched only on the worker thread.
class Worker
{
public:
    Worker(QString path, Schema schema, Database *owner)
        : m_path(std::move(path))
        , m_schema(std::move(schema))
        , m_owner(owner)
    {
    }

    void execute(const std::function<std::function<void()>(Connection *, std::exception_ptr)> &task)
    {
        const std::exception_ptr openFailure = ensureOpen();
        if (openFailure || !m_connection) {
            QMetaObject::invokeMethod(m_owner, task(nullptr, openFailure ? openFailure : closedError()),
                                      Qt::QueuedConnection);
            return;
        }
        const std::function<void()> finish = task(m_connection.get(), nullptr);
        if (!m_connection->inTransaction()) {
            QSet<QString> changed = m_connection->takeChangedTables();
            if (!changed.isEmpty()) {
                Database *owner = m_owner;
                QMetaObject::invokeMethod(owner, [owner, changed] { owner->onTablesChanged(changed); },
                                          Qt::QueuedConnection);
            }
        }
        // After the change notice: whoever waits for the job finds the live queries told.
        QMetaObject::invokeMethod(m_owner, finish, Qt::QueuedConnection);
    }

    void close()
    {
        m_connection.reset();
        m_closed = true;
    }

    static std::exception_ptr closedError()
    {
        return std::make_exception_ptr(DatabaseError(QStringLiteral("The database is closed.")));
    }

private:
    static void onUpdate(void *self, int, const char *, const char *table, sqlite3_int64)
    {
        static_cast<Worker *>(self)->m_connection->noteChangedTable(QString::fromUtf8(table));
    }

    static void onRollback(void *self)
    {
        auto *worker = static_cast<Worker *>(self);
        if (worker->m_connection)
            worker->m_connection->dropChangedTables();
    }

    // A DELETE without WHERE skips the update hook ("truncate optimisation"); answering
    // SQLITE_IGNORE for it makes SQLite delete row by row, so the hook sees it. DROP TABLE
    // asks for the same right on the table it drops, where IGNORE would silently skip the
    // drop, so that one request is allowed.
    static int onAuthorize(void *self, int action, const char *table, const char *, const char *, const char *)
    {
        auto *worker = static_cast<Worker *>(self);
        switch (action) {
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_VTABLE:
            worker->m_dropping = QByteArray(table);
            worker->m_connection->forgetWrittenRows();
            return SQLITE_OK;
        case SQLITE_ALTER_TABLE:
            worker->m_connection->forgetWrittenRows();
            return SQLITE_OK;
        case SQLITE_DELETE:
            if (!table || qstrncmp(table, "sqlite_", 7) == 0)
                return SQLITE_OK;
            if (!worker->m_dropping.isNull() && worker->m_dropping == table) {
                worker->m_dropping = QByteArray();
                return SQLITE_OK;
            }
            return SQLITE_IGNORE;
        default:
            return SQLITE_OK;
        }
    }

    // The failure of opening the file, for the job about to run.
    std::exception_ptr ensureOpen()
    {
        if (m_connection || m_openError || m_closed)
            return m_openError;
        try {
            sqlite3 *handle = nullptr;
            const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &handle,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                           nullptr);
            if (rc != SQLITE_OK) {
                const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                               : QString::fromUtf8(sqlite3_errstr(rc));
                sqlite3_close_v2(handle);
                throw DatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(m_path, message), rc);
            }
            m_connection = std::make_unique<Connection>(handle);
            sqlite3_busy_timeout(handle, 5000);
            sqlite3_extended_result_codes(handle, 1);
            sqlite3_update_hook(handle, &Worker::onUpdate, this);
            sqlite3_rollback_hook(handle, &Worker::onRollback, this);
            sqlite3_set_authorizer(handle, &Worker::onAuthorize, this);
            migrate(*m_connection);
            m_connection->dropChangedTables();
            // Readers start from here.
            m_connection->forgetWrittenRows();
        } catch (...) {
            m_connection.reset();
            // Another program holding the file keeps out this job only: the next one opens it
            // anew. Any other failure stays, for every job of the run.
            const std::exception_ptr failure = std::current_exception();
            if (!isBusyFailure(failure))
                m_openError = failure;
            return failure;
        }
        return nullptr;
    }

    void migrate(Connection &connection)
    {
        const int stored = int(connection.scalarInteger(QStringLiteral("PRAGMA user_version")).value_or(0));
        if (stored > m_schema.version) {
            throw DatabaseError(QStringLiteral("The database %1 was written by a newer version of Kelvara "
                                               "(schema version %2; this version reads up to %3). "
                                               "It was left unchanged.")
                                    .arg(m_path)
                                    .arg(stored)
                                    .arg(m_schema.version));
        }
        if (stored != m_schema.version) {
            connection.transaction([&] {
                if (stored == 0) {
                    if (m_schema.create)
                        m_schema.create(connection);
                } else {
                    if (!m_schema.upgrade)
                        throw DatabaseError(QStringLiteral("The database %1 has schema version %2, "
                                                           "which this version cannot upgrade.")
                                                .arg(m_path)
                                                .arg(stored));
                    m_schema.upgrade(connection, stored);
                }
                connection.exec(QStringLiteral("PRAGMA user_version = %1").arg(m_schema.version));
            });
        }
        // Has no effect inside a transaction, so it runs after the migration.
        connection.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        if (m_schema.open)
            m_schema.open(connection);
    }

    QString m_path;
    Schema m_schema;
    Database *m_owner;
    std::unique_ptr<Connection> m_connection;
    std::exception_ptr m_openError;
    bool m_closed = false;
    QByteArray m_dropping; // the table a DROP being prepared removes
};

} // namespace detail

namespace {

// Runs the jobs posted to it one after the other, in order. It has no event loop: ending it
// needs no event delivery, so a database can be destroyed at any time, even while the
// application object is being taken down and delivers no more events.
class JobThread : public QThread
{
public:
    using Job = std::function<void()>;

    void post(Job job)
    {
        QMutexLocker lock(&m_mutex);
        m_jobs.push_back(std::move(job));
        m_wake.wakeOne();
    }

    // The thread ends once the jobs posted before have run.
    void finish()
    {
        QMutexLocker lock(&m_mutex);
        m_finishing = true;
        m_wake.wakeOne();
    }

protected:
    void run() override
    {
        for (;;) {
            Job job;
            {
                QMutexLocker lock(&m_mutex);
                while (m_jobs.empty() && !m_finishing)
                    m_wake.wait(&m_mutex);
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Job> m_jobs;
    bool m_finishing = false;
};

JobThread *jobThread(QThread *thread)
{
    return static_cast<JobThread *>(thread);
}

} // namespace

Database::Database(const QString &path, Schema schema, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_worker(std::make_shared<detail::Worker>(path, std::move(schema), this))
{
    auto *thread = new JobThread();
    thread->setObjectName(QStringLiteral("db:") + path.section(QLatin1Char('/'), -1));
    thread->start();
    m_thread = thread;
}

Database::~Database()
{
    close();
    m_thread->wait();
    delete m_thread;
    // The jobs that ran meanwhile finish their futures now, not never.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void Database::post(Task task)
{
    if (m_closed) {
        QMetaObject::invokeMethod(this, task(nullptr, detail::Worker::closedError()), Qt::QueuedConnection);
        return;
    }
    auto worker = m_worker;
    jobThread(m_thread)->post([worker, task = std::move(task)] { worker->execute(task); });
}

QFuture<void> Database::close()
{
    if (m_closed) {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Jobs queued before this one still run; then the handle closes and the thread ends.
    auto worker = m_worker;
    JobThread *thread = jobThread(m_thread);
    thread->post([worker, promise, owner = this] {
        worker->close();
        QMetaObject::invokeMethod(owner, [promise] { promise->finish(); }, Qt::QueuedConnection);
    });
    thread->finish();
    m_closed = true;
    m_live.clear();
    return future;
}

LiveQueryId Database::addLiveQuery(const QStringList &tables, std::function<void(LiveQueryId)> start,
                                   const void *group)
{
    const LiveQueryId id = m_nextId++;
    auto query = std::make_shared<detail::LiveQuery>();
    query->tables = QSet<QString>(tables.begin(), tables.end());
    query->group = group;
    query->start = std::move(start);
    query->reading = true;
    m_live.insert(id, query);
    query->start(id);
    return id;
}

bool Database::readFinished(LiveQueryId id)
{
    const auto query = m_live.value(id);
    if (!query)
        return false;
    query->reading = false;
    if (query->dirty) {
        query->dirty = false;
        query->reading = true;
        query->start(id);
    }
    return true;
}

void Database::cancel(LiveQueryId id)
{
    m_live.remove(id);
}

void Database::cancelGroup(const void *group)
{
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (it.value()->group == group)
            it = m_live.erase(it);
        else
            ++it;
    }
}

void Database::onTablesChanged(const QSet<QString> &tables)
{
    if (m_closed)
        return;
    const QList<LiveQueryId> ids = m_live.keys();
    for (LiveQueryId id : ids) {
        const auto query = m_live.value(id);
        if (!query || !query->tables.intersects(tables))
            continue;
        if (query->reading) {
            query->dirty = true;
        } else {
            query->reading = true;
            query->start(id);
        }
    }
    Q_EMIT tablesChanged(tables);
}

} // namespace kelvara::db
