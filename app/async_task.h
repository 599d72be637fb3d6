#pragma once

// Work of several asynchronous steps is one coroutine: a QCoro::Task that co_awaits each step in
// turn and reads from top to bottom. A task starts at once, runs on the thread that called it and
// resumes there after each wait (through that thread's event loop); one whose caller dropped it
// still runs to its end. An owner that may go while a task waits is checked after each wait, at
// the one guard of that task.
//
// GCC 12 builds some coroutine code wrong; the source_rules test refuses it:
// - a lambda in the expression of a co_await has its captures destroyed twice, and both arms of a
//   conditional operator there are evaluated: hold the future or task in a local first;
// - `co_return member;` moves from the member: return a local copy;
// - a co_await in the condition of an if, a while or a switch, or in an operand of && or ||,
//   resumes at a broken address: wait into a local first;
// - a co_await inside a try block inside a loop corrupts the task's memory: wait with settled(),
//   which gives the failure as a value, and decide after the try;
// - a braced list (std::initializer_list) in a coroutine does not compile: fill the container first.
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

// Waits for the future or the task, then calls `guard` (an object, not a lambda, that throws once
// the owner of the waiting task has gone) before it hands on the result or the failure: the one
// check after each step of a task whose owner may go meanwhile.
template<class T, class Guard>
Task<T> guarded(QFuture<T> future, Guard guard)
{
    Settled<T> ended = co_await settled(std::move(future));
    guard();
    if (ended.failure)
        std::rethrow_exception(ended.failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*ended.value);
}

template<class T, class Guard>
Task<T> guarded(Task<T> task, Guard guard)
{
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            value = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    guard();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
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
