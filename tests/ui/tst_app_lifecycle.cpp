// What the window goes through for the work that follows it: hidden and resumed (minimising
// counts, losing the focus does not), the close questions of screens that hold work, and an exit
// that waits for its work, at most its cap.
#include <QElapsedTimer>
#include <QPromise>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "ui/app_lifecycle.h"

using namespace kelvara::ui;

class TestAppLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hiddenAndResumed();
    void exitWaitsForItsWork_data();
    void exitWaitsForItsWork();
    void closeQuestionsComeFirst();
};

void TestAppLifecycle::hiddenAndResumed()
{
    QWidget window;
    window.resize(300, 200);
    AppLifecycle lifecycle(&window);
    QCOMPARE(AppLifecycle::find(&window), nullptr);
    QSignalSpy hidden(&lifecycle, &AppLifecycle::hidden);
    QSignalSpy resumed(&lifecycle, &AppLifecycle::resumed);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(hidden.size(), 0);

    // Another window takes the focus: still on screen.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(hidden.size(), 0);
    QVERIFY(!lifecycle.isHidden());

    window.showMinimized();
    QTRY_COMPARE(hidden.size(), 1);
    QVERIFY(lifecycle.isHidden());
    window.showNormal();
    QTRY_COMPARE(resumed.size(), 1);
    QVERIFY(!lifecycle.isHidden());

    window.hide();
    QTRY_COMPARE(hidden.size(), 2);
    window.show();
    QTRY_COMPARE(resumed.size(), 2);
}

void TestAppLifecycle::exitWaitsForItsWork_data()
{
    QTest::addColumn<int>("workMs");
    QTest::addColumn<int>("capMs");
    QTest::addColumn<bool>("ownerGone");
    QTest::addColumn<int>("closesAfterMs");
    QTest::newRow("work done before the cap") << 150 << 5000 << false << 150;
    QTest::newRow("work that never ends: the cap") << -1 << 300 << false << 300;
    QTest::newRow("owner gone: no wait") << -1 << 5000 << true << 0;
    QTest::newRow("work done as it starts: no wait") << 0 << 5000 << false << 0;
}

void TestAppLifecycle::exitWaitsForItsWork()
{
    QFETCH(int, workMs);
    QFETCH(int, capMs);
    QFETCH(bool, ownerGone);
    QFETCH(int, closesAfterMs);
    QWidget window;
    AppLifecycle lifecycle(&window);
    lifecycle.setExitCap(std::chrono::milliseconds(capMs));
    auto owner = std::make_unique<QObject>();
    int runs = 0;
    QPromise<void> never;
    lifecycle.addExitWork(owner.get(), [&]() -> QFuture<void> {
        ++runs;
        if (workMs < 0) {
            never.start();
            return never.future();
        }
        if (workMs == 0)
            return QtFuture::makeReadyFuture();
        auto *promise = new QPromise<void>;
        promise->start();
        QTimer::singleShot(workMs, [promise] {
            promise->finish();
            delete promise;
        });
        return promise->future();
    });
    if (ownerGone)
        owner.reset();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy ready(&lifecycle, &AppLifecycle::exitReady);
    QSignalSpy waiting(&lifecycle, &AppLifecycle::exitWaiting);
    QSignalSpy hidden(&lifecycle, &AppLifecycle::hidden);

    QElapsedTimer clock;
    clock.start();
    // Closing the window asks to exit; the window stays until the work is done (at once with none).
    const bool atOnce = closesAfterMs == 0;
    QCOMPARE(window.close(), atOnce);
    QCOMPARE(waiting.size(), atOnce ? 0 : 1);
    QVERIFY(lifecycle.isExiting());
    QCOMPARE(runs, ownerGone ? 0 : 1);
    // A second request while one runs starts nothing more.
    lifecycle.requestExit();
    QCOMPARE(runs, ownerGone ? 0 : 1);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
    const qint64 took = clock.elapsed();
    QCOMPARE(ready.size(), 1);
    QCOMPARE(hidden.size(), 0); // the window going at the end is no hide
    QVERIFY2(took >= closesAfterMs - 20 && took < closesAfterMs + 2000, qPrintable(QString::number(took)));
}

// Closing asks the questions one after another: a "no" keeps the window open and starts no exit
// work; the question of an owner gone is not asked; all "yes" close the window after the work.
void TestAppLifecycle::closeQuestionsComeFirst()
{
    QWidget window;
    AppLifecycle lifecycle(&window);
    QStringList asked;
    bool secondSays = false;
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    lifecycle.addCloseQuestion(first.get(), [&] {
        asked << QStringLiteral("first");
        return QtFuture::makeReadyFuture(true);
    });
    lifecycle.addCloseQuestion(gone.get(), [&] {
        asked << QStringLiteral("gone");
        return QtFuture::makeReadyFuture(false);
    });
    lifecycle.addCloseQuestion(second.get(), [&] {
        asked << QStringLiteral("second");
        return QtFuture::makeReadyFuture(secondSays);
    });
    int works = 0;
    lifecycle.addExitWork(first.get(), [&] {
        ++works;
        return QtFuture::makeReadyFuture();
    });
    gone.reset();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(!window.close());
    QTRY_COMPARE(asked, (QStringList{"first", "second"}));
    QTest::qWait(50);
    QVERIFY(window.isVisible());
    QVERIFY(!lifecycle.isExiting());
    QCOMPARE(works, 0);

    asked.clear();
    secondSays = true;
    QVERIFY(!window.close());
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(asked, (QStringList{"first", "second"}));
    QCOMPARE(works, 1);
}

QTEST_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
