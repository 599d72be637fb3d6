#pragma once

#include <exception>
#include <type_traits>

#include <QFuture>
#include <QObject>
#include <QString>

// QFuture::onFailed crashes in Qt 6.4 when the future it follows was cancelled: it rethrows an
// exception that is not there. onFailure does the same job through then(), which leaves a
// cancelled future alone and passes the cancellation on. Use it in place of onFailed:
//
//   onFailure(future, context, [](const DatabaseError &error) { ...; return fallback; });
//   onFailure(future, context, [] { ...std::current_exception()...; return fallback; });
//
// As with onFailed, the handler runs only for a failure of its argument's type (any failure when
// it takes none) and gives the value of the future in place of the failure; other failures pass on.
namespace kelvara {

namespace detail {

template <typename F>
struct HandlerArgument : HandlerArgument<decltype(&F::operator())>
{};
template <typename C, typename R, typename A>
struct HandlerArgument<R (C::*)(A) const>
{
    using type = std::remove_cvref_t<A>;
};
template <typename C, typename R, typename A>
struct HandlerArgument<R (C::*)(A)>
{
    using type = std::remove_cvref_t<A>;
};

template <typename T>
T valueOf(QFuture<T> &future)
{
    if constexpr (std::is_void_v<T>)
        future.waitForFinished(); // throws what the future failed with
    else
        return future.result();
}

template <typename T, typename Handler>
auto failureContinuation(Handler handler)
{
    return [handler = std::move(handler)](QFuture<T> future) mutable -> T {
        if constexpr (std::is_invocable_v<Handler &>) {
            try {
                return valueOf(future);
            } catch (...) {
                return handler();
            }
        } else {
            using Error = typename HandlerArgument<Handler>::type;
            try {
                return valueOf(future);
            } catch (const Error &error) {
                return handler(error);
            }
        }
    };
}

} // namespace detail

// The handler runs on the thread of `context` and not at all once `context` is gone.
template <typename T, typename Handler>
QFuture<T> onFailure(QFuture<T> future, QObject *context, Handler handler)
{
    return future.then(context, detail::failureContinuation<T>(std::move(handler)));
}

// The handler runs where the future finished.
template <typename T, typename Handler>
QFuture<T> onFailure(QFuture<T> future, Handler handler)
{
    return future.then(QtFuture::Launch::Sync, detail::failureContinuation<T>(std::move(handler)));
}

// The text a failed future failed with, or an empty text when it did not fail (or failed with
// something that is not an exception).
template <typename T>
QString failureText(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return QString();
}

} // namespace kelvara
