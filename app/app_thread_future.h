#pragma once

// Futures that the UI thread follows are finished on the UI thread.
//
// Qt 6.4 can run a continuation twice when then() attaches it on one thread while another
// thread is finishing the future: then() sees the future finished, runs the continuation at
// once and keeps it; the finishing thread, a moment later, runs the kept one again with the
// promise the first run used up, and crashes. Work off the UI thread therefore only adds its
// result or failure, and the future finishes through the application's event loop, where no
// then() can be attaching at the same time.

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

namespace kelvara {

// Finishes `promise` on the application's thread, after the events posted there before. (Without
// an application object there is no event loop to wait for: it finishes at once.)
template<class T>
void finishOnAppThread(std::shared_ptr<QPromise<T>> promise)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        promise->finish();
        return;
    }
    QMetaObject::invokeMethod(app, [promise = std::move(promise)] { promise->finish(); }, Qt::QueuedConnection);
}

// Runs `work` on the global thread pool; its future finishes on the application's thread. A
// failure reaches the caller as the exception itself (QtConcurrent would wrap it in a
// QUnhandledException).
template<class Work>
auto runInPool(Work work) -> QFuture<std::invoke_result_t<Work>>
{
    using T = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        finishOnAppThread(std::move(promise));
    });
    return future;
}

} // namespace kelvara
