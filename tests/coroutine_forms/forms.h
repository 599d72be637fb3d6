#pragma once

// What the programs of this folder share: a coroutine that starts at once and a wait that goes on
// from a queue, as from an event loop, with nothing of Qt or QCoro in between. Each program shows
// one form that app/async_task.h lists as built wrong here; it ends with 0 while the form still
// fails, and with 1, saying so, once it no longer does (the form may then leave the list and the
// source_rules test).

#include <coroutine>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>
#include <utility>

namespace forms {

inline std::deque<std::coroutine_handle<>> &queue()
{
    static std::deque<std::coroutine_handle<>> waiting;
    return waiting;
}

// Goes on with every coroutine that waits, as an event loop would.
inline void runQueue()
{
    while (!queue().empty()) {
        const std::coroutine_handle<> next = queue().front();
        queue().pop_front();
        next.resume();
    }
}

// A wait that ends with `value` once the queue runs.
struct Later
{
    int value = 0;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const { queue().push_back(waiting); }
    int await_resume() const { return value; }
};

// A coroutine giving an int.
struct Task
{
    struct promise_type
    {
        std::optional<int> value;
        std::coroutine_handle<> waiting;

        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct Final
        {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept
            {
                if (done.promise().waiting)
                    return done.promise().waiting;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_value(int result) { value = result; }
        void unhandled_exception() { std::terminate(); }
    };

    explicit Task(std::coroutine_handle<promise_type> handle)
        : handle(handle)
    {
    }
    Task(Task &&other) noexcept
        : handle(std::exchange(other.handle, {}))
    {
    }
    ~Task()
    {
        if (handle)
            handle.destroy();
    }

    bool await_ready() const { return handle.done(); }
    void await_suspend(std::coroutine_handle<> waiting) const { handle.promise().waiting = waiting; }
    int await_resume() const { return *handle.promise().value; }
    // The result, once the queue has run.
    int result() const { return handle.promise().value.value_or(-1); }

    std::coroutine_handle<promise_type> handle;
};

// Ends the program: 0 while the form fails as `failing` says, 1 when it no longer does.
inline int report(const char *form, bool failing)
{
    std::printf(failing ? "%s: still built wrong here\n"
                        : "%s: no longer built wrong here: take it out of app/async_task.h and tests/source_rules.cmake\n",
                form);
    return failing ? 0 : 1;
}

} // namespace forms
