#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QList>

#include "async_task.h"
#include "sync/sync_run.h"

namespace kelvara::sync {

// One pending wake-up; destroying it cancels it.
class WakeUp
{
public:
    virtual ~WakeUp() = default;
};

// Starts one-shot wake-ups. The scheduler's timers come from here, so that tests can drive time.
using WakeUpFactory = std::function<std::unique_ptr<WakeUp>(std::chrono::milliseconds delay, std::function<void()> fire)>;

// Wake-ups on the event loop of the calling thread (QTimer).
WakeUpFactory eventLoopWakeUps();

// Decides when the archive is synchronised without the user asking: a while after local changes,
// when the program comes back or is hidden with changes pending, before it exits, and again after
// failures with growing waits. It runs nothing itself: `run` is the sync action in its automatic
// mode, and the SyncRun it gives says how to go on. One run at a time; one wake-up at a time.
// UI thread only.
class AutoSyncScheduler
{
public:
    using Run = std::function<QFuture<SyncRun>()>;
    using Clock = std::function<QDateTime()>;

    struct Options
    {
        std::chrono::milliseconds debounce{60000};
        QList<std::chrono::milliseconds> backoff{std::chrono::seconds(60), std::chrono::seconds(120),
                                                 std::chrono::seconds(300), std::chrono::seconds(600)};
        // How long a run after a `busy` answer waits.
        std::chrono::milliseconds busyWait{5000};
        // How long the exit waits for its last run at most.
        std::chrono::milliseconds exitCap{20000};
        // The current time; the system clock when empty.
        Clock clock;
        // The timers; the event loop's when empty.
        WakeUpFactory wakeUps;
    };

    // `enabled`: whether automatic sync is on now; `pending`: whether local changes wait.
    AutoSyncScheduler(Run run, std::function<bool()> enabled, std::function<bool()> pending);
    AutoSyncScheduler(Run run, std::function<bool()> enabled, std::function<bool()> pending, Options options);
    ~AutoSyncScheduler();

    AutoSyncScheduler(const AutoSyncScheduler &) = delete;
    AutoSyncScheduler &operator=(const AutoSyncScheduler &) = delete;

    // The process's current scheduler (the home page's), or null.
    static AutoSyncScheduler *current();
    static void setCurrent(AutoSyncScheduler *scheduler);
    // Clears the current scheduler only when it is still `scheduler`.
    static void clearCurrent(AutoSyncScheduler *scheduler);

    // After every local change: a run `debounce` after the last of a series.
    void onLocalChange();
    // The program is back on screen (and its first frame): a run at once.
    void onResume();
    // The program was hidden: a run at once when changes are pending.
    void onBackground();
    // Before the program exits: one last run when one is due, waited for at most exitCap. Never
    // fails; a run already going on is not waited for.
    QFuture<void> flushBeforeExit();
    // Lifts any blocking and the failure count; starts nothing.
    void reset();
    // Stops for good: nothing runs from now on.
    void dispose();

    bool isBlocked() const;
    bool isRunning() const { return m_running; }
    bool isDisposed() const { return m_disposed; }
    int retries() const { return m_retries; }
    // When the one wake-up fires, none without one.
    std::optional<QDateTime> nextWakeUp() const;

private:

    void startNow();
    void schedule(std::chrono::milliseconds delay);
    void cancelWakeUp();
    void wakeUpFired();
    // One run and the reaction to its end; the future ends with it.
    QFuture<void> execute();
    void finish(const SyncRun &result);
    QDateTime now() const;

    Run m_run;
    std::function<bool()> m_enabled;
    std::function<bool()> m_pending;
    Options m_options;
    std::unique_ptr<WakeUp> m_wakeUp;
    std::optional<QDateTime> m_wakeUpAt;
    int m_retries = 0;
    bool m_running = false;
    bool m_again = false;
    bool m_disposed = false;
    std::optional<QDateTime> m_blockedUntil;
    bool m_blockedUntilManual = false;
    // Checked by the wake-ups and the ends of runs, which may come after the scheduler.
    Lifetime m_lifetime{"Il pianificatore della sincronizzazione non c'è più"};
};

} // namespace kelvara::sync
