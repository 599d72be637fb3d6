#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QtConcurrent>

namespace kelvara::sync {

// Runs `work` on the global thread pool. Through a promise of its own, so that a failure
// reaches the caller as the exception itself and not as QtConcurrent's QUnhandledException.
template<class Work>
auto runInBackground(Work work) -> QFuture<std::invoke_result_t<Work>>
{
    using T = std::invoke_result_t<Work>;
    return QtConcurrent::run([work = std::move(work)](QPromise<T> &promise) mutable {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

// The UI-thread context for the continuations of one asynchronous operation: each step
// keeps it alive by holding it, and it goes (later, never inside its own step) with the last.
inline std::shared_ptr<QObject> makeStepContext()
{
    return std::shared_ptr<QObject>(new QObject(), [](QObject *context) { context->deleteLater(); });
}

} // namespace kelvara::sync
