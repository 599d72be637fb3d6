/*
 * Tests the AutoSyncScheduler against a clock and wake-ups that only move when the test says
 * (FakeTime) and a sync action whose runs the test ends by hand or by script (FakeRuns). Fixture
 * wires both into a scheduler with `enabled` and `pending` flags that the scheduler reads through
 * lambdas, so a test can flip them at any point. Each test fires scheduler events (local change,
 * resume, background, flush, dispose, reset), moves time with advance, and checks when runs
 * started and how far off the next wake-up is. After a run ends, a test calls settle before
 * reading the wait, because the scheduler takes the result in a continuation.
 */
#include <chrono>
#include <map>
#include <memory>

#include <QPromise>
#include <QtTest>

#include "sync/auto_sync.h"

using namespace kelvara::sync;
using namespace std::chrono_literals;

// Lets QFETCH carry a list of runs as a data column of waitsAfterEachResult.
Q_DECLARE_METATYPE(QList<kelvara::sync::SyncRun>)

namespace {

// Time the test moves by hand, with the wake-ups it owes.
class FakeTime
{
public:
    // The fixed start that measured times count from: the first test expects its run 80 s after
    // it.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 0));

    WakeUpFactory wakeUps()
    {
        // Each wake-up is stored under a new id with its due time, counted from the current fake
        // time; destroying the returned handle drops the entry, which is how a wake-up is
        // cancelled.
        return [this](std::chrono::milliseconds delay, std::function<void()> fire) -> std::unique_ptr<WakeUp> {
            const int id = ++m_nextId;
            m_pending.emplace(id, Pending{now.addMSecs(delay.count()), std::move(fire)});
            return std::make_unique<Handle>(this, id);
        };
    }

    // Moves time on by `span`, firing each wake-up when its time comes.
    void advance(std::chrono::milliseconds span)
    {
        const QDateTime end = now.addMSecs(span.count());
        // Picks the earliest wake-up due by `end`; on equal times the strict `<` keeps the first
        // in id order, so wake-ups made earlier fire first.
        for (;;) {
            auto due = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->second.at <= end && (due == m_pending.end() || it->second.at < due->second.at))
                    due = it;
            if (due == m_pending.end())
                break;
            // Time is set to the wake-up's own moment before it fires, so code in `fire` reads
            // that time and any wake-up it makes is counted from it.
            now = due->second.at;
            // The callback is copied before erasing because erase destroys the Pending that holds
            // it; erasing first also means a wake-up made inside `fire` that falls due before
            // `end` is picked up by this same loop. Example: a wake-up at +60 s within
            // advance(100s) fires at 60 s, and one it makes for +60 s (120 s) stays pending.
            const std::function<void()> fire = due->second.fire;
            m_pending.erase(due);
            fire();
            // Runs queued continuations, such as the scheduler taking a ready run's result, before
            // the next wake-up is chosen.
            QCoreApplication::processEvents();
        }
        now = end;
    }

    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending
    {
        QDateTime at;
        std::function<void()> fire;
    };
    struct Handle : WakeUp
    {
        Handle(FakeTime *time, int id) : time(time), id(id) {}
        // Erasing by id is a no-op for a wake-up that has already fired and been erased.
        ~Handle() override { time->m_pending.erase(id); }
        FakeTime *time;
        int id;
    };

    std::map<int, Pending> m_pending;
    int m_nextId = 0;
};

// The sync action as the scheduler sees it: each run is recorded with its start time and ends
// when the test says so (or at once with the next scripted result).
struct FakeRuns
{
    explicit FakeRuns(FakeTime &time)
        : time(time)
    {
    }

    FakeTime &time;
    QList<QDateTime> started;
    QList<SyncRun> script;
    std::shared_ptr<QPromise<SyncRun>> open;
    bool throwNext = false;

    // A run either throws right away (once, when throwNext is set), finishes at once with the next
    // scripted result, or stays open in `open` until end() is called.
    QFuture<SyncRun> run()
    {
        started << time.now;
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("no run");
        }
        if (!script.isEmpty())
            return QtFuture::makeReadyFuture(script.takeFirst());
        open = std::make_shared<QPromise<SyncRun>>();
        open->start();
        return open->future();
    }

    // Needs an open run: QVERIFY fails the test and returns when there is none.
    void end(SyncRun result)
    {
        QVERIFY(open);
        open->addResult(result);
        open->finish();
        open.reset();
    }
};

struct Fixture
{
    FakeTime time;
    FakeRuns runs{time};
    // Both flags are read each time the scheduler asks, so a change takes effect at the next
    // decision.
    bool enabled = true;
    bool pending = true;
    std::unique_ptr<AutoSyncScheduler> scheduler;

    Fixture()
    {
        AutoSyncScheduler::Options options;
        options.clock = [this] { return time.now; };
        options.wakeUps = time.wakeUps();
        scheduler = std::make_unique<AutoSyncScheduler>([this] { return runs.run(); }, [this] { return enabled; },
                                                        [this] { return pending; }, options);
    }

    // Seconds from now to the one wake-up; -1 without one.
    qint64 wait() const
    {
        const std::optional<QDateTime> next = scheduler->nextWakeUp();
        return next ? time.now.secsTo(*next) : -1;
    }

    void settle()
    {
        // Spins the event loop until the scheduler has taken the run's result, even one that was
        // ready at once.
        QTRY_VERIFY(!scheduler->isRunning());
    }
};

SyncRun result(SyncRunStatus status, std::optional<std::chrono::seconds> retryAfter = std::nullopt)
{
    // Converts the retry wait to the milliseconds that SyncRun holds.
    return SyncRun{status, retryAfter ? std::optional<std::chrono::milliseconds>(*retryAfter) : std::nullopt};
}

} // namespace

class TestAutoSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesRunOnceAMinuteAfterTheLast();
    void waitsAfterEachResult_data();
    void waitsAfterEachResult();
    void blockedWithAWaitIgnoresChangesUntilItEnds();
    void blockedWithoutAWaitHoldsUntilReset();
    void askedDuringARunRunsAgainAfterIt();
    void changeDuringARunKeepsItsWakeUp();
    void nothingRunsWhenDisabled();
    void backgroundRunsOnlyWithChangesPending();
    void failingRunIsRetried();
    void disposeStopsEverything();
    void flushBeforeExit_data();
    void flushBeforeExit();
    void currentIsClearedOnlyByItsOwner();
};

void TestAutoSync::changesRunOnceAMinuteAfterTheLast()
{
    Fixture f;
    // Changes at 0, 10 and 20 s each move the wake-up to a minute after the latest, so the run
    // starts at 20 + 60 = 80 s and not before.
    f.scheduler->onLocalChange();
    f.time.advance(10s);
    f.scheduler->onLocalChange();
    f.time.advance(10s);
    f.scheduler->onLocalChange();
    f.time.advance(59s);
    QVERIFY(f.runs.started.isEmpty());
    f.time.advance(1s);
    QCOMPARE(f.runs.started.size(), 1);
    QCOMPARE(QDateTime(QDate(2024, 5, 1), QTime(9, 0)).secsTo(f.runs.started.first()), 80);
    // The run is still open, and no wake-up stands while it runs.
    QCOMPARE(f.time.pendingCount(), 0);
}

// Each row is a series of runs: the first starts on resume, each next one at the wake-up of the
// one before (or on resume when there is none); after each the wait in seconds (-1: none).
void TestAutoSync::waitsAfterEachResult_data()
{
    QTest::addColumn<QList<SyncRun>>("results");
    QTest::addColumn<QList<qint64>>("waits");

    const SyncRun retry = result(SyncRunStatus::retry);
    const SyncRun done = result(SyncRunStatus::done);
    // Back-off steps 60, 120, 300, 600 and then stays at 600; a done clears it, so the next retry
    // waits 60 again.
    QTest::newRow("back-off grows, then a done starts it again")
        << QList<SyncRun>{retry, retry, retry, retry, retry, done, retry}
        << QList<qint64>{60, 120, 300, 600, 600, -1, 60};
    // 900 s from the service beats the first step of 60; the next 30 s loses to the second step of
    // 120.
    QTest::newRow("the service's longer wait wins")
        << QList<SyncRun>{result(SyncRunStatus::retry, 900s), result(SyncRunStatus::retry, 30s)}
        << QList<qint64>{900, 120};
    QTest::newRow("a shorter wait of the service keeps the back-off")
        << QList<SyncRun>{result(SyncRunStatus::retry, 30s)} << QList<qint64>{60};
    QTest::newRow("busy tries again in 5 s") << QList<SyncRun>{result(SyncRunStatus::busy)} << QList<qint64>{5};
    QTest::newRow("blocked for an hour runs once after it")
        << QList<SyncRun>{result(SyncRunStatus::blocked, 3600s), done} << QList<qint64>{3600, -1};
    QTest::newRow("not configured and pending wait for nothing")
        << QList<SyncRun>{result(SyncRunStatus::notConfigured), result(SyncRunStatus::pending)}
        << QList<qint64>{-1, -1};
}

void TestAutoSync::waitsAfterEachResult()
{
    QFETCH(QList<SyncRun>, results);
    QFETCH(QList<qint64>, waits);

    Fixture f;
    // With nothing pending, a done or an event-free result leaves no wake-up, as the -1 entries in
    // the rows expect.
    f.pending = false;
    f.runs.script = results;
    QList<qint64> seen;
    for (qsizetype i = 0; i < results.size(); ++i) {
        // Advancing exactly to the scheduled wake-up starts the next run at that moment; without a
        // wake-up, a resume starts it.
        if (f.scheduler->nextWakeUp())
            f.time.advance(std::chrono::seconds(f.wait()));
        else
            f.scheduler->onResume();
        QCOMPARE(f.runs.started.size(), i + 1);
        f.settle();
        seen << f.wait();
    }
    QCOMPARE(seen, waits);
}

void TestAutoSync::blockedWithAWaitIgnoresChangesUntilItEnds()
{
    Fixture f;
    f.runs.script = {result(SyncRunStatus::blocked, 3600s)};
    f.scheduler->onResume();
    f.settle();
    QVERIFY(f.scheduler->isBlocked());

    // Halfway through the hour, a change, a resume and a backgrounding each start nothing, and the
    // remaining 1800 s wait stays.
    f.time.advance(1800s);
    f.scheduler->onLocalChange();
    f.scheduler->onResume();
    f.scheduler->onBackground();
    QCOMPARE(f.runs.started.size(), 1);
    QCOMPARE(f.wait(), 1800); // the blocking's own wake-up, not moved by the change

    f.runs.script = {result(SyncRunStatus::done)};
    f.pending = false;
    f.time.advance(1800s);
    QCOMPARE(f.runs.started.size(), 2);
    f.settle();
    QVERIFY(!f.scheduler->isBlocked());
}

void TestAutoSync::blockedWithoutAWaitHoldsUntilReset()
{
    Fixture f;
    f.runs.script = {result(SyncRunStatus::blocked)};
    f.scheduler->onResume();
    f.settle();
    QCOMPARE(f.wait(), -1);

    // Blocked with no wait leaves no wake-up, so even a day later events start nothing and flush
    // finishes at once without a run.
    f.time.advance(std::chrono::hours(24));
    f.scheduler->onLocalChange();
    f.scheduler->onResume();
    QVERIFY(f.scheduler->isBlocked());
    QCOMPARE(f.runs.started.size(), 1);
    QCOMPARE(f.scheduler->flushBeforeExit().isFinished(), true);
    QCOMPARE(f.runs.started.size(), 1);

    f.scheduler->reset();
    QVERIFY(!f.scheduler->isBlocked());
    QCOMPARE(f.runs.started.size(), 1); // reset starts nothing itself
    f.scheduler->onResume();
    QCOMPARE(f.runs.started.size(), 2);
}

void TestAutoSync::askedDuringARunRunsAgainAfterIt()
{
    Fixture f;
    f.scheduler->onResume();
    QCOMPARE(f.runs.started.size(), 1);
    // A resume while a run is open is recorded and then answered by a wake-up 60 s after that run
    // ends.
    f.scheduler->onResume(); // during the run: remembered, not started
    QCOMPARE(f.runs.started.size(), 1);

    f.pending = false;
    f.runs.end(result(SyncRunStatus::done));
    f.settle();
    QCOMPARE(f.wait(), 60); // even though nothing is pending any more
    f.runs.script = {result(SyncRunStatus::done)};
    f.time.advance(60s);
    QCOMPARE(f.runs.started.size(), 2);
    f.settle();
    QCOMPARE(f.wait(), -1);
}

void TestAutoSync::changeDuringARunKeepsItsWakeUp()
{
    Fixture f;
    f.scheduler->onResume();
    f.time.advance(30s);
    // The run started at 0 and the change at 30 s sets a wake-up for 90 s; the run ends blocked at
    // 40 s, so 90 - 40 = 50 remains.
    f.scheduler->onLocalChange();
    f.time.advance(10s);
    f.runs.end(result(SyncRunStatus::blocked));
    f.settle();
    // The run ended blocked, but the change's wake-up was already due and still runs.
    QCOMPARE(f.wait(), 50);
    f.runs.script = {result(SyncRunStatus::done)};
    f.time.advance(50s);
    QCOMPARE(f.runs.started.size(), 2);
}

void TestAutoSync::nothingRunsWhenDisabled()
{
    Fixture f;
    f.enabled = false;
    f.scheduler->onLocalChange();
    f.scheduler->onResume();
    f.scheduler->onBackground();
    QVERIFY(f.scheduler->flushBeforeExit().isFinished());
    f.time.advance(std::chrono::hours(1));
    QVERIFY(f.runs.started.isEmpty());
    QCOMPARE(f.time.pendingCount(), 0);
}

void TestAutoSync::backgroundRunsOnlyWithChangesPending()
{
    Fixture f;
    f.pending = false;
    f.scheduler->onBackground();
    QVERIFY(f.runs.started.isEmpty());
    f.pending = true;
    f.scheduler->onBackground();
    QCOMPARE(f.runs.started.size(), 1);
}

void TestAutoSync::failingRunIsRetried()
{
    Fixture f;
    // A run that throws on being called is treated as a failure and retried after the first
    // back-off step of 60 s.
    f.runs.throwNext = true;
    f.scheduler->onResume();
    QVERIFY(!f.scheduler->isRunning());
    QCOMPARE(f.wait(), 60);

    // A run whose future fails is taken the same way.
    f.time.advance(60s);
    // The run started at the 60 s wake-up is open (the script is empty); failing its future moves
    // the back-off on to 120 s.
    f.runs.open->setException(std::make_exception_ptr(std::runtime_error("lost")));
    f.runs.open->finish();
    f.runs.open.reset();
    f.settle();
    QCOMPARE(f.wait(), 120);
}

void TestAutoSync::disposeStopsEverything()
{
    Fixture f;
    f.scheduler->onResume();
    f.scheduler->onLocalChange();
    // After dispose, no wake-up stands, a run that ends later schedules none, and new events start
    // nothing, so only the first run is ever counted.
    f.scheduler->dispose();
    QCOMPARE(f.time.pendingCount(), 0);
    f.runs.end(result(SyncRunStatus::retry));
    // Gives the ended run's continuation its chance to run before checking that it left nothing
    // behind.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(f.time.pendingCount(), 0);
    f.scheduler->onResume();
    f.scheduler->onLocalChange();
    f.time.advance(std::chrono::hours(1));
    QCOMPARE(f.runs.started.size(), 1);
}

void TestAutoSync::flushBeforeExit_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("runEnds");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("waitedSeconds");

    // A run ending at the third second releases the flush at 3 s; a run that never ends is left at
    // the 20 s cap; with nothing pending, no run starts and the flush is already finished.
    QTest::newRow("a quick run is waited for") << true << true << 1 << 3;
    QTest::newRow("a slow run is left at the cap") << true << false << 1 << 20;
    QTest::newRow("nothing pending, nothing run") << false << false << 0 << 0;
}

void TestAutoSync::flushBeforeExit()
{
    QFETCH(bool, pending);
    QFETCH(bool, runEnds);
    QFETCH(int, runs);
    QFETCH(int, waitedSeconds);

    Fixture f;
    f.pending = pending;
    f.scheduler->onLocalChange();
    const QDateTime asked = f.time.now;
    QFuture<void> flush = f.scheduler->flushBeforeExit();
    QCOMPARE(f.runs.started.size(), runs);
    // Stays invalid until the flush finishes; a flush already finished counts as released at once.
    QDateTime released = flush.isFinished() ? asked : QDateTime();
    // Goes on past the 20 s cap, so a flush that is never released shows up as an invalid time and
    // a failed compare.
    for (int second = 1; second <= 30 && !released.isValid(); ++second) {
        f.time.advance(1s);
        if (runEnds && second == 3)
            f.runs.end(result(SyncRunStatus::done));
        QCoreApplication::processEvents();
        // The release can come through a queued continuation once the run ends, hence the retrying
        // check from the third second on.
        QTRY_VERIFY(!runEnds || second < 3 || flush.isFinished());
        if (flush.isFinished())
            released = f.time.now;
    }
    QCOMPARE(asked.secsTo(released), waitedSeconds);
    if (runs > 0 && !runEnds) {
        QVERIFY(f.scheduler->isRunning()); // the run goes on while the program exits
        // Ends the run that outlived the flush, so no open run is left behind.
        f.runs.end(result(SyncRunStatus::done));
    }
}

void TestAutoSync::currentIsClearedOnlyByItsOwner()
{
    Fixture a;
    Fixture b;
    AutoSyncScheduler::setCurrent(a.scheduler.get());
    // Clearing with a scheduler that is not the current one leaves `a` in place.
    AutoSyncScheduler::clearCurrent(b.scheduler.get());
    QCOMPARE(AutoSyncScheduler::current(), a.scheduler.get());
    // Destroying the current scheduler clears it as current.
    a.scheduler.reset();
    QCOMPARE(AutoSyncScheduler::current(), nullptr);
}

QTEST_GUILESS_MAIN(TestAutoSync)
#include "tst_auto_sync.moc"
