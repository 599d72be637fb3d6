/*
 * Checks onFailure, which hooks a failure handler onto a QFuture chain. A handler that takes one
 * exception type catches only that type. A handler with no parameter catches whatever failure gets
 * past it. Values and cancellations pass on untouched. Each row of endings() builds the same
 * two-layer chain over one promise, ends the promise one way, then compares the chain's result and
 * which handler ran. The last test covers the void-future overload: a handler whose context object
 * is destroyed first never runs, while the overload without a context does run.
 */
#include "future_failure.h"

#include <stdexcept>

#include <QPromise>
#include <QtTest>

#include "support/test_support.h"

using namespace kelvara;

namespace {

// The exception the first handler in endings() catches by its parameter type; any other exception
// must go past it to the catch-all.
struct RefusedFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// How endings() ends the promise; kept as an int in the data table and cast back there.
enum class Ending { value, refused, otherFailure, cancelled };

} // namespace

class FutureFailureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endings_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("handled");
        QTest::addColumn<int>("result");
        // 21 doubled by the then() step gives 42, and no handler runs, so the seen text stays
        // empty.
        QTest::newRow("a value passes") << int(Ending::value) << QString() << 42;
        QTest::newRow("the handler's own failure") << int(Ending::refused) << QStringLiteral("refused:no") << -1;
        // -1 and -2 are what the typed handler and the catch-all return; a RefusedFailure stops at
        // the first handler, so the catch-all never overwrites seen.
        QTest::newRow("another failure reaches the catch-all")
            << int(Ending::otherFailure) << QStringLiteral("any") << -2;
        // QFuture::onFailed crashes here in Qt 6.4.
        QTest::newRow("a cancellation passes on") << int(Ending::cancelled) << QString() << -3;
    }
    void endings()
    {
        QFETCH(int, ending);
        QFETCH(QString, handled);
        QFETCH(int, result);
        QPromise<int> promise;
        promise.start();
        QString seen;
        // then() doubles the value; onFailure with a handler taking RefusedFailure turns only that
        // exception into the value -1.
        QFuture<int> chain = onFailure(promise.future().then(this, [](int v) { return v * 2; }), this,
                                       [&](const RefusedFailure &e) {
                                           seen = QStringLiteral("refused:") + QString::fromUtf8(e.what());
                                           return -1;
                                       });
        // Second layer: the parameterless handler takes whatever the first let through, and
        // onCanceled, placed last, maps a cancellation to -3 while seen stays empty.
        chain = onFailure(chain, this, [&] {
                    seen = QStringLiteral("any");
                    return -2;
                }).onCanceled(this, [] { return -3; });
        switch (Ending(ending)) {
        case Ending::value:
            promise.addResult(21);
            break;
        case Ending::refused:
            promise.setException(std::make_exception_ptr(RefusedFailure("no")));
            break;
        case Ending::otherFailure:
            promise.setException(std::make_exception_ptr(std::logic_error("x")));
            break;
        case Ending::cancelled:
            // Cancelling through a future of the promise marks the shared state cancelled;
            // finish() below still completes it.
            promise.future().cancel();
            break;
        }
        promise.finish();
        // Continuations bound to this run through its thread's event loop, so the chain is waited
        // for by the helper instead of read at once.
        QVERIFY(test::waitFor(chain));
        QCOMPARE(chain.result(), result);
        QCOMPARE(seen, handled);
    }

    void voidFutureAndGoneContext()
    {
        QPromise<void> promise;
        promise.start();
        bool handled = false;
        auto context = std::make_unique<QObject>();
        QFuture<void> chain = onFailure(promise.future(), context.get(), [&] { handled = true; });
        // The context dies before the failure arrives: the handler bound to it must not run, yet
        // the chain must still finish.
        context.reset();
        promise.setException(std::make_exception_ptr(RefusedFailure("late")));
        promise.finish();
        QTRY_VERIFY(chain.isFinished());
        QVERIFY(!handled);

        QPromise<void> second;
        second.start();
        // No context here, and the test waits only with waitForFinished, so this handler has to
        // run without an event loop.
        QFuture<void> caught = onFailure(second.future(), [&](const RefusedFailure &) { handled = true; });
        second.setException(std::make_exception_ptr(RefusedFailure("now")));
        second.finish();
        caught.waitForFinished();
        QVERIFY(handled);
    }
};

QTEST_GUILESS_MAIN(FutureFailureTest)
#include "tst_future_failure.moc"
