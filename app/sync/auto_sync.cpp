/*
 * Schedules automatic sync runs: local changes, resume, hiding and exit either start a run at once
 * or arm a single wake-up, and each run's SyncRun status decides what follows. Timers come from an
 * injectable factory and time from an injectable clock. execute() starts every run, keeps at most
 * one going, and notes requests made meanwhile in m_again. It then hands the result to finish(),
 * which resets or grows the retry count, sets blocks or arms the next wake-up.
 */
#include "sync/auto_sync.h"

#include <algorithm>

#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

namespace kelvara::sync {

namespace {

AutoSyncScheduler *g_current = nullptr;

class TimerWakeUp : public WakeUp
{
public:
    TimerWakeUp(std::chrono::milliseconds delay, std::function<void()> fire)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
        m_timer->start(delay);
    }
    // Later: the wake-up may be dropped from inside its own timeout.
    ~TimerWakeUp() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

} // namespace

WakeUpFactory eventLoopWakeUps()
{
    return [](std::chrono::milliseconds delay, std::function<void()> fire) -> std::unique_ptr<WakeUp> {
        return std::make_unique<TimerWakeUp>(delay, std::move(fire));
    };
}

AutoSyncScheduler::AutoSyncScheduler(Run run, std::function<bool()> enabled, std::function<bool()> pending)
    : AutoSyncScheduler(std::move(run), std::move(enabled), std::move(pending), Options())
{
}

AutoSyncScheduler::AutoSyncScheduler(Run run, std::function<bool()> enabled, std::function<bool()> pending,
                                     Options options)
    : m_run(std::move(run))
    , m_enabled(std::move(enabled))
    , m_pending(std::move(pending))
    , m_options(std::move(options))
{
    // Empty options fall back: no factory means event-loop timers, and an empty backoff becomes
    // one step equal to debounce, so finish() always has an entry to index.
    if (!m_options.wakeUps)
        m_options.wakeUps = eventLoopWakeUps();
    if (m_options.backoff.isEmpty())
        m_options.backoff = {m_options.debounce};
}

AutoSyncScheduler::~AutoSyncScheduler()
{
    clearCurrent(this);
}

AutoSyncScheduler *AutoSyncScheduler::current()
{
    return g_current;
}

void AutoSyncScheduler::setCurrent(AutoSyncScheduler *scheduler)
{
    g_current = scheduler;
}

void AutoSyncScheduler::clearCurrent(AutoSyncScheduler *scheduler)
{
    if (g_current == scheduler)
        g_current = nullptr;
}

QDateTime AutoSyncScheduler::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

bool AutoSyncScheduler::isBlocked() const
{
    // A manual block lasts until reset(); a timed one ends by itself once the clock passes
    // m_blockedUntil, without being cleared.
    return m_blockedUntilManual || (m_blockedUntil && now() < *m_blockedUntil);
}

std::optional<QDateTime> AutoSyncScheduler::nextWakeUp() const
{
    return m_wakeUp ? m_wakeUpAt : std::nullopt;
}

void AutoSyncScheduler::cancelWakeUp()
{
    m_wakeUp.reset();
    m_wakeUpAt.reset();
}

void AutoSyncScheduler::schedule(std::chrono::milliseconds delay)
{
    // Only one wake-up exists at a time, so repeated local changes keep pushing the run back by
    // debounce.
    cancelWakeUp();
    m_wakeUpAt = now().addMSecs(delay.count());
    m_wakeUp = m_options.wakeUps(delay, [self = this, alive = m_lifetime.guard()] {
        if (alive.alive())
            self->wakeUpFired();
    });
}

void AutoSyncScheduler::wakeUpFired()
{
    // The wake-up is spent: forget it before the run, which may schedule the next one.
    const std::unique_ptr<WakeUp> spent = std::move(m_wakeUp);
    m_wakeUpAt.reset();
    execute();
}

void AutoSyncScheduler::startNow()
{
    // Skipped when disabled or blocked; otherwise the armed wake-up is dropped because this run
    // takes its place.
    if (m_disposed || !m_enabled() || isBlocked())
        return;
    cancelWakeUp();
    execute();
}

void AutoSyncScheduler::onLocalChange()
{
    if (m_disposed)
        return;
    if (m_enabled() && !isBlocked())
        schedule(m_options.debounce);
}

void AutoSyncScheduler::onResume()
{
    startNow();
}

void AutoSyncScheduler::onBackground()
{
    if (!m_disposed && m_enabled() && m_pending())
        startNow();
}

QFuture<void> AutoSyncScheduler::execute()
{
    if (m_disposed || !m_enabled())
        return QtFuture::makeReadyFuture();
    // A request during a run is not queued as a run of its own; m_again makes a done result
    // schedule another after debounce.
    if (m_running) {
        m_again = true;
        return QtFuture::makeReadyFuture();
    }
    m_running = true;

    QFuture<SyncRun> running;
    try {
        // A run that throws before returning a future is handled at once as a retry, so m_running
        // is cleared and backoff applies.
        running = m_run();
    } catch (...) {
        finish(SyncRun{SyncRunStatus::retry, std::nullopt});
        return QtFuture::makeReadyFuture();
    }

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto *watcher = new QFutureWatcher<SyncRun>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, alive = m_lifetime.guard(), watcher, promise] {
        watcher->deleteLater();
        // The default is retry: a cancelled or failed future leaves it unchanged, so both are
        // backed off like a requested retry.
        SyncRun result{SyncRunStatus::retry, std::nullopt};
        QFuture<SyncRun> future = watcher->future();
        try {
            future.waitForFinished(); // a failure first: it also reads as cancelled
            if (!future.isCanceled())
                result = future.result();
        } catch (...) {
            // A failed run is retried like one that asked for it.
        }
        // finish() is skipped once the scheduler is gone, but the promise is still finished so
        // waiters are not left hanging.
        if (alive.alive())
            finish(result);
        promise->finish();
    });
    watcher->setFuture(running);
    return promise->future();
}

void AutoSyncScheduler::finish(const SyncRun &result)
{
    m_running = false;
    if (m_disposed)
        return;
    using namespace std::chrono;
    switch (result.status) {
    case SyncRunStatus::done:
        m_retries = 0;
        if (m_again || m_pending())
            schedule(m_options.debounce);
        break;
    case SyncRunStatus::busy:
        schedule(m_options.busyWait);
        break;
    case SyncRunStatus::retry: {
        // The index is clamped to the last step: with the default list, retries 0, 1, 2, 3 wait
        // 60, 120, 300 and 600 s, and every later one 600 s; a larger retryAfter wins, e.g. 900 s
        // over 120 s.
        const int position = std::min<int>(m_retries, int(m_options.backoff.size()) - 1);
        milliseconds wait = m_options.backoff.at(position);
        ++m_retries;
        if (result.retryAfter && *result.retryAfter > wait)
            wait = *result.retryAfter;
        schedule(wait);
        break;
    }
    case SyncRunStatus::blocked:
        // A timed block also arms a wake-up for its end, so syncing resumes by itself; without
        // retryAfter nothing is scheduled until reset().
        if (result.retryAfter) {
            m_blockedUntil = now().addMSecs(result.retryAfter->count());
            schedule(*result.retryAfter);
        } else {
            m_blockedUntilManual = true;
        }
        break;
    case SyncRunStatus::notConfigured:
    case SyncRunStatus::pending:
        break;
    }
    m_again = false;
}

QFuture<void> AutoSyncScheduler::flushBeforeExit()
{
    // The armed wake-up is cancelled even when no run follows, so nothing fires during the exit.
    cancelWakeUp();
    if (m_disposed || !m_enabled() || !m_pending() || isBlocked())
        return QtFuture::makeReadyFuture();
    QFuture<void> run = execute();
    // A ready future means no run is left to wait for, e.g. when one was already going and only
    // m_again was set.
    if (run.isFinished())
        return run;

    // Whichever ends first, the run or the cap, lets the exit go on; the run is not stopped.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Both the cap and the end of the run call this; the check makes the second call do nothing.
    auto finishOnce = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    // The cap is held in a shared_ptr so the copyable lambda can own it; resetting it when the run
    // ends cancels the cap's timer.
    std::shared_ptr<WakeUp> cap = m_options.wakeUps(m_options.exitCap, finishOnce);
    auto *watcher = new QFutureWatcher<void>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, finishOnce, cap]() mutable {
        watcher->deleteLater();
        cap.reset();
        finishOnce();
    });
    watcher->setFuture(run);
    return promise->future();
}

void AutoSyncScheduler::reset()
{
    m_blockedUntilManual = false;
    m_blockedUntil.reset();
    m_retries = 0;
}

void AutoSyncScheduler::dispose()
{
    // A run already going is not stopped; when it ends, finish() only clears m_running.
    m_disposed = true;
    cancelWakeUp();
}

} // namespace kelvara::sync
