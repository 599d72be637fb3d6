#include "app_thread_future.h"

#include <stdexcept>

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include "support/test_support.h"

using namespace kelvara;

namespace {

struct Refused : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace

class AppThreadFutureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The work is done off the UI thread, but its future finishes only through the UI thread's
    // events: a then() attached meanwhile on the UI thread runs once, there.
    void finishesThroughTheUiThread()
    {
        QSemaphore done;
        QFuture<int> future = runInPool([&done] {
            done.release();
            return 42;
        });
        QVERIFY(done.tryAcquire(1, 20000));
        QDeadlineTimer deadline(20000);
        while (future.resultCount() == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        QCOMPARE(future.resultCount(), 1);
        QVERIFY(!future.isFinished());

        QList<QThread *> ranOn;
        QObject context;
        const QFuture<int> next = future.then(&context, [&ranOn](int value) {
            ranOn << QThread::currentThread();
            return value + 1;
        });
        QCOMPARE(test::await(next), 43);
        QCOMPARE(ranOn, QList<QThread *>{QThread::currentThread()});
    }

    // A failure arrives as itself, not wrapped as QtConcurrent would.
    void failureArrivesAsItself()
    {
        QFuture<void> failed = runInPool([] { throw Refused("no room"); });
        QVERIFY(test::waitFor(failed));
        try {
            failed.waitForFinished();
            QFAIL("no failure");
        } catch (const Refused &refused) {
            QCOMPARE(QString::fromUtf8(refused.what()), QStringLiteral("no room"));
        }
    }
};

QTEST_GUILESS_MAIN(AppThreadFutureTest)
#include "tst_app_thread_future.moc"
