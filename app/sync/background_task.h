#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QObject>
#include <QPromise>

#include "app_thread_future.h"

namespace kelvara::sync {

// Runs `work` on the global thread pool (runInPool): a failure reaches the caller as the
// exception itself, and the future finishes on the UI thread.
template<class Work>
auto runInBackground(Work work) -> QFuture<std::invoke_result_t<Work>>
{
    return runInPool(std::move(work));
}

// The UI-thread context for the continuations of one asynchronous operation: each step
// keeps it alive by holding it, and it goes (later, never inside its own step) with the last.
inline std::shared_ptr<QObject> makeStepContext()
{
    return std::shared_ptr<QObject>(new QObject(), [](QObject *context) { context->deleteLater(); });
}

} // namespace kelvara::sync
