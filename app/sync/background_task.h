#pragma once

#include <memory>

#include <QObject>

namespace kelvara::sync {

// The UI-thread context for the continuations of one asynchronous operation: each step
// keeps it alive by holding it, and it goes (later, never inside its own step) with the last.
inline std::shared_ptr<QObject> makeStepContext()
{
    return std::shared_ptr<QObject>(new QObject(), [](QObject *context) { context->deleteLater(); });
}

} // namespace kelvara::sync
