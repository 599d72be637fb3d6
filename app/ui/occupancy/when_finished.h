#pragma once

#include <exception>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>

// Steps of an action that waits on futures: each step runs when its future has finished, also
// when it failed or was cancelled. Unlike a continuation bound to a context, such a step is
// never dropped on the way (Qt 6.4 drops those whose context went), so the action always ends.
namespace kelvara::ui::occupancy {

template<class T, class Done>
void whenFinished(const QFuture<T> &future, Done &&done)
{
    auto *watcher = new QFutureWatcher<T>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::forward<Done>(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future());
                     });
    watcher->setFuture(future);
}

// How a finished future ended; `failure` holds the exception of a failed one.
enum class Outcome { value, failed, cancelled };

template<class T>
Outcome outcomeOf(QFuture<T> future, std::exception_ptr *failure = nullptr)
{
    try {
        future.waitForFinished(); // finished already: rethrows a failure
    } catch (...) {
        if (failure)
            *failure = std::current_exception();
        return Outcome::failed;
    }
    if (future.isCanceled())
        return Outcome::cancelled;
    if constexpr (!std::is_void_v<T>) {
        if (future.resultCount() == 0)
            return Outcome::cancelled;
    }
    return Outcome::value;
}

} // namespace kelvara::ui::occupancy
