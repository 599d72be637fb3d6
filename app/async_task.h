#pragma once

// Work of several asynchronous steps is one coroutine: a Task (QCoro::Task) that co_awaits each
// step in turn and reads from top to bottom. A task starts at once, runs on the thread that called
// it and goes on there after each wait; one whose caller dropped it still runs to its end.
//
// Tasks inside, futures at the edge: a task awaits the tasks it calls directly. A future is what a
// step done elsewhere gives (a database's worker, the thread pool, the network, a dialog) and what
// a caller that is no task holds (toFuture); a task is never made a future only to be awaited again.
//
// Two kinds of wait, and the one check of an owner that may go meanwhile:
// - A future (`co_await finished(future)`, settled, guarded) goes on through the event loop:
//   anything may have happened in between, the task's owner may have gone or stopped it. After
//   each such wait a task whose owner may go calls its guard.
// - A task goes on at once from the end of the task it awaited, with nothing in between: after a
//   task of the same owner, which guards its own waits, nothing needs checking; a task of another
//   owner (a backend's, a service's) is a wait like a future and is guarded after it.
// The guard is a LifetimeGuard: an owner that is no QObject holds a Lifetime and hands out its
// guard(), a QObject owner is guarded as itself (LifetimeGuard(owner, ...)). A task takes the guard
// at its start and keeps it in its own frame (a local, or a member of a run object living there),
// never reaching it through the owner: a check by a member function of a gone object is no check.
// It waits through `guarded(future_or_task, guard)`, or calls `guard()` after a wait; a task that
// ends quietly instead asks `guard.alive()`. Once the owner has gone, or ended the lifetime (a run
// asked to stop), the guard throws OwnerGone: the task ends there, touching nothing of its owner,
// and its future still finishes, with that failure. A catch in a task passes an OwnerGone on; it is
// never the step's own failure.
//
// GCC 12 and QCoro 0.8, as built here, get these forms wrong; tests/coroutine_forms/ holds the
// smallest program that shows each, and the source_rules test refuses every spelling of them:
// - a temporary made by braced (aggregate) initialisation in the expression of a co_await, a
//   lambda's closure among them, is destroyed twice (aggregate_in_await.cpp): make it a local
//   first, and await the future or task it gives;
// - a conditional operator in the expression of a co_await evaluates both arms where they make
//   objects (conditional_in_await.cpp): choose into a local first;
// - a co_await in the condition of a switch whose cases co_return goes on at a broken address
//   (await_in_switch.cpp): wait into a local first;
// - `co_return x;` moves from x whenever x is not the coroutine's own local: a member, with or
//   without its prefix, or what a reference or pointer reaches, for QCoro's return_value takes a
//   forwarding reference and moves from it (return_member.cpp). Return a local copy. What a call
//   gives by reference is moved from as well, which no rule can see: copy it into a local.
// Parameters of a coroutine are taken by value: a reference would outlive what it names.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorotask.h>

namespace kelvara {

template<class T = void>
using Task = QCoro::Task<T>;

// A future that ended cancelled without a failure of its own: whoever ran it gave it up.
class WorkCancelled : public std::runtime_error
{
public:
    WorkCancelled()
        : std::runtime_error("Lavoro annullato")
    {
    }
};

// A task's owner went, or ended the lifetime the task worked under (a run asked to stop), while the
// task waited: the task ends there, touching nothing of the owner.
class OwnerGone : public std::runtime_error
{
public:
    explicit OwnerGone(const char *what)
        : std::runtime_error(what)
    {
    }
};

class Lifetime;

// The check a task makes after a wait (see above). An object, not a lambda; copies check the same
// owner.
class LifetimeGuard
{
public:
    // A QObject owner: it lives as long as the object. `gone` is what the failure says.
    LifetimeGuard(const QObject *owner, const char *gone)
        : m_object(owner)
        , m_isObject(true)
        , m_gone(gone)
    {
    }

    // Throws OwnerGone once the owner has gone or ended the lifetime.
    void operator()() const
    {
        if (!alive())
            throw OwnerGone(m_gone);
    }
    bool alive() const
    {
        if (m_isObject)
            return !m_object.isNull();
        const std::shared_ptr<const bool> ended = m_ended.lock();
        return ended && !*ended;
    }

private:
    friend class Lifetime;
    LifetimeGuard(std::weak_ptr<const bool> ended, const char *gone)
        : m_ended(std::move(ended))
        , m_gone(gone)
    {
    }

    QPointer<const QObject> m_object;
    std::weak_ptr<const bool> m_ended;
    bool m_isObject = false;
    const char *m_gone;
};

// What an owner that is no QObject holds for its tasks: their guards fail once it goes with its
// owner, or once the owner ends it. Not copyable: a copy would be another owner's.
class Lifetime
{
public:
    // `gone` is what the failure of a task that outlived it says.
    explicit Lifetime(const char *gone)
        : m_gone(gone)
    {
    }
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    LifetimeGuard guard() const { return LifetimeGuard(m_ended, m_gone); }
    // Ends it while the owner stays: its tasks end at their next check.
    void end() { *m_ended = true; }
    bool ended() const { return *m_ended; }

private:
    std::shared_ptr<bool> m_ended = std::make_shared<bool>(false);
    const char *m_gone;
};

namespace detail {

template<class T>
class FutureAwaiter
{
public:
    explicit FutureAwaiter(QFuture<T> future)
        : m_future(std::move(future))
    {
    }

    bool await_ready() const { return m_future.isFinished(); }

    // The watcher lives on this thread, so the task goes on here, from the event loop: never
    // inside the code that finishes the future. A child of the application, it goes before the
    // events still queued at the end of the program, whose promises tell their watchers that they
    // were dropped (Qt cannot queue that while it deletes those events).
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QCoreApplication *app = QCoreApplication::instance();
        auto *watcher = new QFutureWatcher<T>(app && app->thread() == QThread::currentThread() ? app : nullptr);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, waiting] {
            watcher->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(m_future);
    }

    // The result; the future's failure is thrown, and a future cancelled without one throws
    // WorkCancelled.
    T await_resume()
    {
        m_future.waitForFinished(); // finished already: only throws its failure
        if constexpr (std::is_void_v<T>) {
            if (m_future.isCanceled())
                throw WorkCancelled();
        } else {
            if (m_future.resultCount() == 0)
                throw WorkCancelled();
            return m_future.result();
        }
    }

private:
    QFuture<T> m_future;
};

} // namespace detail

// How a future ended: its result, or its failure (WorkCancelled for one cancelled without its own).
template<class T>
struct Settled
{
    std::optional<T> value;
    std::exception_ptr failure;
};
template<>
struct Settled<void>
{
    std::exception_ptr failure;
};

namespace detail {

template<class T>
class SettledAwaiter : public FutureAwaiter<T>
{
public:
    using FutureAwaiter<T>::FutureAwaiter;

    Settled<T> await_resume()
    {
        Settled<T> settled;
        try {
            if constexpr (std::is_void_v<T>)
                FutureAwaiter<T>::await_resume();
            else
                settled.value = FutureAwaiter<T>::await_resume();
        } catch (...) {
            settled.failure = std::current_exception();
        }
        return settled;
    }
};

} // namespace detail

// `co_await finished(future)`: waits for the future and gives its result.
template<class T>
detail::FutureAwaiter<T> finished(QFuture<T> future)
{
    return detail::FutureAwaiter<T>(std::move(future));
}

// `co_await settled(future)`: waits for the future and gives how it ended, its failure included,
// without throwing: for a step whose failure the task looks at before it goes on.
template<class T>
detail::SettledAwaiter<T> settled(QFuture<T> future)
{
    return detail::SettledAwaiter<T>(std::move(future));
}

// `co_await settled(task)`: the same for a task, which goes on at once from its end.
template<class T>
Task<Settled<T>> settled(Task<T> task)
{
    Settled<T> ended;
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            ended.value = co_await task;
    } catch (...) {
        ended.failure = std::current_exception();
    }
    co_return ended;
}

// Waits for the future or the task, then calls `guard` before it hands on the result or the
// failure: the one check after a wait of a task whose owner may go meanwhile.
template<class T>
Task<T> guarded(QFuture<T> future, LifetimeGuard guard)
{
    Settled<T> ended = co_await settled(std::move(future));
    guard();
    if (ended.failure)
        std::rethrow_exception(ended.failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*ended.value);
}

template<class T>
Task<T> guarded(Task<T> task, LifetimeGuard guard)
{
    Settled<T> ended = co_await settled(std::move(task));
    guard();
    if (ended.failure)
        std::rethrow_exception(ended.failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*ended.value);
}

namespace detail {

template<class T>
Task<> settle(Task<T> task, std::shared_ptr<QPromise<T>> promise)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            promise->addResult(co_await task);
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

} // namespace detail

// The task as a future, for callers that hold a future: it ends as the task ends, with its result
// or its failure.
template<class T>
QFuture<T> toFuture(Task<T> task)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    detail::settle(std::move(task), std::move(promise));
    return future;
}

} // namespace kelvara
