#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/db/connection.h"
#include "future_failure.h"

namespace kelvara::db {

// How the owner creates and upgrades its file. Creation or upgrade and the new
// user_version run in one transaction; `open` runs at every opening, after it.
struct Schema
{
    int version = 1;
    std::function<void(Connection &)> create;
    std::function<void(Connection &, int from)> upgrade;
    std::function<void(Connection &)> open;
};

namespace detail {
class Worker;
struct LiveQuery;
} // namespace detail

using LiveQueryId = quint64;

// One SQLite database file reached from the UI thread. A worker thread of its own alone
// touches the connection; every call posts a job there and returns a QFuture whose
// result or exception is picked up on the UI thread with `.then(context, ...)`. The future
// finishes on the UI thread (see app_thread_future.h for why), after the tablesChanged of its
// job: a live query started once a write is done does not see that write's change again.
// Note (Qt 6.4): when the future has already finished, `.then(context, ...)` called on
// the context's thread runs the continuation before it returns.
// The file is opened by the first job.
class Database : public QObject
{
    Q_OBJECT
public:
    Database(const QString &path, Schema schema, QObject *parent = nullptr);
    ~Database() override;

    QString path() const { return m_path; }
    bool isClosed() const { return m_closed; }

    // Runs job(Connection&) on the worker. Changes it commits are announced afterwards.
    template<class Job>
    auto run(Job &&job) -> QFuture<std::invoke_result_t<Job, Connection &>>
    {
        using R = std::invoke_result_t<Job, Connection &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, job = std::forward<Job>(job)](Connection *connection, std::exception_ptr failure) mutable {
            if (failure) {
                promise->setException(failure);
            } else {
                try {
                    if constexpr (std::is_void_v<R>) {
                        job(*connection);
                    } else {
                        promise->addResult(job(*connection));
                    }
                } catch (...) {
                    promise->setException(std::current_exception());
                }
            }
            return Finish([promise] { promise->finish(); });
        });
        return future;
    }

    // Runs job inside one transaction.
    template<class Job>
    auto write(Job &&job) -> QFuture<std::invoke_result_t<Job, Connection &>>
    {
        return run([job = std::forward<Job>(job)](Connection &connection) mutable {
            return connection.transaction([&] { return job(connection); });
        });
    }

    // Delivers read's result now and again after every committed change of one of
    // `tables`, coalesced: at most one read of a query runs at once, and changes that
    // arrive meanwhile give one more read. A failed read is handed to `onError` as it came
    // (a DatabaseError that may be busy); the query stays. `group` lets an owner cancel all
    // of its queries.
    template<class T>
    LiveQueryId watch(const QStringList &tables, std::function<T(Connection &)> read,
                      std::function<void(const T &)> onResult,
                      std::function<void(const std::exception_ptr &)> onError = {},
                      const void *group = nullptr)
    {
        // Results always arrive through the event loop, never inside watch() itself, so
        // the caller has its id before the first delivery.
        auto start = [this, read, onResult, onError](LiveQueryId id) {
            onFailure(run(read).then(this, [this, id, onResult](const T &value) {
                QMetaObject::invokeMethod(this, [this, id, onResult, value] {
                    if (readFinished(id))
                        onResult(value);
                }, Qt::QueuedConnection);
            }), this, [this, id, onError] {
                const std::exception_ptr failure = std::current_exception();
                QMetaObject::invokeMethod(this, [this, id, onError, failure] {
                    if (readFinished(id) && onError)
                        onError(failure);
                }, Qt::QueuedConnection);
            });
        };
        return addLiveQuery(tables, std::move(start), group);
    }

    void cancel(LiveQueryId id);
    void cancelGroup(const void *group);
    int liveQueryCount() const { return int(m_live.size()); }

    // Lets the jobs already queued finish, then closes the file. Jobs posted afterwards
    // fail with an error.
    QFuture<void> close();

Q_SIGNALS:
    // Tables written by a committed change, on the UI thread.
    void tablesChanged(const QSet<QString> &tables);

private:
    // What a job leaves to the UI thread, after its change is announced: finishing its future.
    using Finish = std::function<void()>;
    using Task = std::function<Finish(Connection *, std::exception_ptr)>;
    void post(Task task);
    LiveQueryId addLiveQuery(const QStringList &tables, std::function<void(LiveQueryId)> start,
                             const void *group);
    // True when the query still exists; starts a pending re-read.
    bool readFinished(LiveQueryId id);
    void onTablesChanged(const QSet<QString> &tables);

    QString m_path;
    std::shared_ptr<detail::Worker> m_worker;
    QThread *m_thread = nullptr;
    bool m_closed = false;
    LiveQueryId m_nextId = 1;
    QHash<LiveQueryId, std::shared_ptr<detail::LiveQuery>> m_live;

    friend class detail::Worker;
};

} // namespace kelvara::db
