#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "providers.h"
#include "support/fake_online_service.h"
#include "support/folder_channel.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/auto_sync.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "sync/sync_world.h"
#include "ui/actions/sync_action.h"
#include "ui/app_lifecycle.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/progress_ring.h"
#include "../sync_fixture.h"

using namespace kelvara;
using namespace std::chrono_literals;
using kelvara::test::await;

namespace {

// One computer, and the program when it runs.
struct Computer : test::SyncComputer
{
    std::unique_ptr<ui::KelvaraApp> app;

    explicit Computer(const QUrl &service)
        : SyncComputer(service, false)
    {
    }
    ~Computer() { app.reset(); }

    void start()
    {
        providers = std::make_unique<Providers>(*services);
        app = std::make_unique<ui::KelvaraApp>(*providers);
        app->resize(1000, 700);
        app->show();
        QApplication::setActiveWindow(app.get());
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }

    // -1 while a download replaces the archive (its old database is closed then).
    qint64 pieces()
    {
        try {
            return await(services->archive().repository()->database()->run([](db::Connection &c) {
                return *c.scalarInteger(QStringLiteral("SELECT coalesce(sum(quantity), 0) FROM lots"));
            }));
        } catch (const std::exception &) {
            return -1;
        }
    }
};

} // namespace

class TestHomeAutoSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startUpRunBringsTheOtherComputersLot();
    void folderDestinationRunsNothingByItself();
    void anotherAddressRunsNothingByItself();
    void changesRunAMinuteLaterAndTheSchedulerGoesWithThePage();
    void exitDuringASlowDownloadLeavesAWholeArchive();
    void exitWaitsForTheLastRunAndSaysSo();
    void exitWithAConflictQuestionOpenClosesAtOnce();
    void exitMeetingAConflictAsksNothing();
    void exitStopsAFolderRunAtItsNextStep_data();
    void exitStopsAFolderRunAtItsNextStep();

private:
    std::unique_ptr<Computer> linkedComputer(const QString &name);

    std::optional<test::FakeOnlineService> m_fake;
};

void TestHomeAutoSync::initTestCase()
{
    test::applyTheme();
    test::pointCatalogServerAtNothing();
}

void TestHomeAutoSync::init()
{
    m_fake.emplace();
    QVERIFY(m_fake->listen());
}

void TestHomeAutoSync::cleanup()
{
    QTRY_VERIFY(!ui::SyncBusy::instance().value());
    m_fake.reset();
}

std::unique_ptr<Computer> TestHomeAutoSync::linkedComputer(const QString &name)
{
    auto computer = std::make_unique<Computer>(m_fake->address());
    await(computer->services->linkOnline(m_fake->addCode(), name));
    return computer;
}

void TestHomeAutoSync::startUpRunBringsTheOtherComputersLot()
{
    auto desk = linkedComputer(QStringLiteral("Desk"));
    await(desk->services->archive().repository()->addStock(QStringLiteral("3001"), 4, 7, QStringLiteral("N"), {}));
    await(desk->services->syncService().sync(desk->services->backend()));
    QCOMPARE(m_fake->archive.revision, 1);

    auto laptop = linkedComputer(QStringLiteral("Laptop"));
    laptop->start();
    QTRY_COMPARE_WITH_TIMEOUT(laptop->pieces(), 7, 20000);
    QTRY_VERIFY(laptop->app->homePage()->autoSync() != nullptr);
    QCOMPARE(sync::AutoSyncScheduler::current(), laptop->app->homePage()->autoSync());
    // The run goes on after the archive is replaced (it records the copy): it ends before the
    // computer goes.
    QTRY_VERIFY(!ui::SyncBusy::instance().value() && !laptop->app->homePage()->autoSync()->isRunning());
    QCOMPARE(laptop->services->syncStateStore().value().lastRevision, std::optional<qint64>(1));
}

void TestHomeAutoSync::folderDestinationRunsNothingByItself()
{
    auto pc = linkedComputer(QStringLiteral("PC"));
    QTemporaryDir cloud;
    sync::SyncStateStore &store = pc->services->syncStateStore();
    store.update(store.value().withFolder(cloud.path()));
    const qsizetype before = m_fake->server.requests().size();
    pc->start();
    QTest::qWait(300);
    QCOMPARE(m_fake->server.requests().size(), before);
    QVERIFY(QDir(cloud.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Linked with the service at another address than the configured one: not linked here, so
// neither the start nor a change runs anything, and no token goes anywhere.
void TestHomeAutoSync::anotherAddressRunsNothingByItself()
{
    auto pc = linkedComputer(QStringLiteral("PC"));
    test::FakeOnlineService moved;
    QVERIFY(moved.listen());
    pc->setService(moved.address());
    pc->restart();
    const qsizetype before = m_fake->server.requests().size();
    pc->start();
    QTRY_VERIFY(pc->app->homePage()->autoSync() != nullptr);
    await(pc->services->archive().repository()->addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), {}));
    QVERIFY(pc->services->syncStateStore().value().dirty);
    QVERIFY(!pc->app->homePage()->autoSync()->nextWakeUp().has_value());
    QVERIFY(!pc->app->homePage()->autoSync()->isRunning());
    QCOMPARE(moved.server.requests().size(), 0);
    QCOMPARE(m_fake->server.requests().size(), before);
}

void TestHomeAutoSync::changesRunAMinuteLaterAndTheSchedulerGoesWithThePage()
{
    auto pc = linkedComputer(QStringLiteral("PC"));
    pc->start();
    sync::AutoSyncScheduler *scheduler = pc->app->homePage()->autoSync();
    QTRY_VERIFY(!ui::SyncBusy::instance().value() && !scheduler->isRunning());
    const QDateTime before = QDateTime::currentDateTime();
    await(pc->services->archive().repository()->addStock(QStringLiteral("3001"), 4, 1, QStringLiteral("N"), {}));
    // A local change asks for the run a minute later.
    QVERIFY(scheduler->nextWakeUp().has_value());
    QVERIFY(before.secsTo(*scheduler->nextWakeUp()) >= 59);

    pc->app.reset();
    QCOMPARE(sync::AutoSyncScheduler::current(), nullptr);
}

void TestHomeAutoSync::exitDuringASlowDownloadLeavesAWholeArchive()
{
    auto desk = linkedComputer(QStringLiteral("Desk"));
    await(desk->services->archive().repository()->addStock(QStringLiteral("3001"), 4, 5, QStringLiteral("N"), {}));
    await(desk->services->syncService().sync(desk->services->backend()));

    auto laptop = linkedComputer(QStringLiteral("Laptop"));
    test::HttpReply slow;
    slow.body = m_fake->archive.body;
    slow.delay = 600ms;
    slow.withHeader("x-sha256", m_fake->archive.sha256.toLatin1());
    m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/archive/db")), slow);
    laptop->start(); // its start-up run downloads, slowly
    QTRY_VERIFY(ui::SyncBusy::instance().value());
    laptop->app->lifecycle()->setExitCap(100ms);
    QSignalSpy ready(laptop->app->lifecycle(), &ui::AppLifecycle::exitReady);
    laptop->app->lifecycle()->requestExit();
    QTRY_COMPARE(ready.size(), 1);
    // The window has gone; the run finishes its replace (or leaves the old archive) on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!ui::SyncBusy::instance().value(), 20000);
    const qint64 pieces = laptop->pieces();
    QVERIFY2(pieces == 0 || pieces == 5, qPrintable(QString::number(pieces)));
}

void TestHomeAutoSync::exitWaitsForTheLastRunAndSaysSo()
{
    auto pc = linkedComputer(QStringLiteral("Desk"));
    pc->start();
    sync::SyncStateStore &store = pc->services->syncStateStore();
    QTRY_VERIFY(store.value().lastSyncAt.has_value() && !ui::SyncBusy::instance().value());
    await(pc->services->archive().repository()->addStock(QStringLiteral("3001"), 4, 1, QStringLiteral("N"), {}));
    QVERIFY(store.value().dirty);

    // The last run takes a while, then finds the service gone.
    m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/archive")), test::cutShortReply(500ms));
    QSignalSpy ready(pc->app->lifecycle(), &ui::AppLifecycle::exitReady);
    QVERIFY(!pc->app->close()); // the window stays while it waits
    ui::Dialog *waiting = ui::DialogHost::of(pc->app.get()).top();
    QVERIFY(waiting);
    QCOMPARE(waiting->objectName(), QStringLiteral("exitWaitDialog"));
    QTRY_VERIFY(waiting->isVisible());
    auto *text = waiting->findChild<QLabel *>(QStringLiteral("exitWaitText"));
    QVERIFY(text && text->isVisible());
    QCOMPARE(text->text(), QStringLiteral("Finishing the sync…"));
    QVERIFY(waiting->findChild<ui::ProgressRing *>());
    QVERIFY(ui::SyncBusy::instance().value());
    QCOMPARE(ready.size(), 0);

    // The run's end, not the 20 s cap, lets the window go.
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 15000);
    QVERIFY(!pc->app->isVisible());
    QVERIFY(store.value().dirty);
    // The window going is no hide: no other run starts behind it.
    QVERIFY(!ui::SyncBusy::instance().value());

    // Nothing due: the window closes at once, without a word.
    auto clean = linkedComputer(QStringLiteral("Laptop"));
    clean->start();
    QTRY_VERIFY(clean->services->syncStateStore().value().lastSyncAt.has_value()
                && !ui::SyncBusy::instance().value());
    QVERIFY(clean->app->close());
    QCOMPARE(ui::DialogHost::of(clean->app.get()).top(), nullptr);
}

// The desk saved its change online after the laptop's last sync; the laptop changed too.
static void conflictPending(Computer &desk, Computer &laptop)
{
    await(laptop.services->syncService().sync(laptop.services->backend()));
    QCOMPARE(laptop.services->syncStateStore().value().lastRevision, std::optional<qint64>(1));
    await(desk.services->archive().repository()->addStock(QStringLiteral("3002"), 4, 2, QStringLiteral("N"), {}));
    QCOMPARE(await(desk.services->syncService().sync(desk.services->backend())).outcome, sync::SyncOutcome::uploaded);
    await(laptop.services->archive().repository()->addStock(QStringLiteral("3003"), 4, 3, QStringLiteral("N"), {}));
}

// The laptop's start-up run asks about the conflict; the user closes the window instead of
// answering. It closes at once, the question goes unanswered and the change stays marked.
void TestHomeAutoSync::exitWithAConflictQuestionOpenClosesAtOnce()
{
    auto desk = linkedComputer(QStringLiteral("Desk"));
    await(desk->services->archive().repository()->addStock(QStringLiteral("3001"), 4, 1, QStringLiteral("N"), {}));
    await(desk->services->syncService().sync(desk->services->backend()));
    auto laptop = linkedComputer(QStringLiteral("Laptop"));
    conflictPending(*desk, *laptop);

    laptop->start();
    QTRY_VERIFY_WITH_TIMEOUT(ui::DialogHost::of(laptop->app.get()).top() != nullptr, 20000);
    const QPointer<ui::Dialog> question = ui::DialogHost::of(laptop->app.get()).top();
    QCOMPARE(question->objectName(), QStringLiteral("syncConflictDialog"));
    sync::AutoSyncScheduler *scheduler = laptop->app->homePage()->autoSync();
    QVERIFY(scheduler->isRunning());
    laptop->app->lifecycle()->setExitCap(std::chrono::minutes(10));
    const qsizetype requests = m_fake->server.requests().size();

    QVERIFY(laptop->app->close());
    QVERIFY(!laptop->app->isVisible());
    QTRY_VERIFY(!question);
    // The run that asked ends as pending; nothing more is sent.
    QTRY_VERIFY(!scheduler->isRunning());
    QCOMPARE(m_fake->server.requests().size(), requests);
    QCOMPARE(m_fake->archive.revision, 2);
    const sync::SyncState state = laptop->services->syncStateStore().value();
    QVERIFY(state.dirty);
    QCOMPARE(state.lastRevision, std::optional<qint64>(1));
}

// The conflict arises while the window is open; the window is closed before any run met it. The
// last run meets it and asks nothing: the window closes when that run ends, not when the exit's
// time is up, and the change stays marked.
void TestHomeAutoSync::exitMeetingAConflictAsksNothing()
{
    auto desk = linkedComputer(QStringLiteral("Desk"));
    await(desk->services->archive().repository()->addStock(QStringLiteral("3001"), 4, 1, QStringLiteral("N"), {}));
    await(desk->services->syncService().sync(desk->services->backend()));
    auto laptop = linkedComputer(QStringLiteral("Laptop"));
    laptop->start();
    sync::SyncStateStore &store = laptop->services->syncStateStore();
    QTRY_VERIFY_WITH_TIMEOUT(store.value().lastRevision == std::optional<qint64>(1) && !ui::SyncBusy::instance().value()
                                 && !laptop->app->homePage()->autoSync()->isRunning(),
                             20000);
    conflictPending(*desk, *laptop);
    QVERIFY(store.value().dirty);

    laptop->app->lifecycle()->setExitCap(std::chrono::minutes(10));
    QSignalSpy ready(laptop->app->lifecycle(), &ui::AppLifecycle::exitReady);
    bool asked = false;
    connect(laptop->app->lifecycle(), &ui::AppLifecycle::exitReady, this, [&] {
        // Whatever was shown while the window waited is still there as it goes.
        for (ui::Dialog *dialog : ui::DialogHost::of(laptop->app.get()).dialogs())
            asked = asked || dialog->objectName() == QStringLiteral("syncConflictDialog");
    });
    laptop->app->close();
    // Well before the last run's 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 15000);
    QVERIFY(!asked);
    QVERIFY(!laptop->app->isVisible());
    QVERIFY(store.value().dirty);
    QCOMPARE(store.value().lastRevision, std::optional<qint64>(1));
    QCOMPARE(m_fake->archive.revision, 2);
}

void TestHomeAutoSync::exitStopsAFolderRunAtItsNextStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("looking at the folder") << "list ";
    QTest::newRow("uploading the copy") << "uploadFile";
    QTest::newRow("putting the copy aside") << "move kelvara.db";
    QTest::newRow("writing the descriptor") << "writeText kelvara.json";
}

// The user closes the window while a run they started waits on a slow folder step: the window
// goes at once, the run ends at its next step without starting another, and the folder is left
// as a run killed there leaves it: the next start goes on from it and nothing is lost.
void TestHomeAutoSync::exitStopsAFolderRunAtItsNextStep()
{
    QFETCH(QString, step);
    QTemporaryDir dir;
    test::FolderComputer desk(dir.filePath(QStringLiteral("desk")), dir.filePath(QStringLiteral("cloud")));
    test::FolderComputer laptop(dir.filePath(QStringLiteral("laptop")), dir.filePath(QStringLiteral("cloud")));
    test::startTogether(desk, laptop, QStringLiteral("D0"));
    QVERIFY(!QTest::currentTestFailed());
    laptop.change(QStringLiteral("L1"));
    laptop.services.reset();

    QPromise<void> gate;
    gate.start();
    QString held;
    auto channel = std::make_shared<test::LocalFolderChannel>([&](const QString &name) {
        if (!held.isEmpty() || !name.startsWith(step))
            return QtFuture::makeReadyFuture();
        held = name;
        return gate.future();
    });
    {
        // The laptop's program, reaching the folder through the platform's channel.
        std::unique_ptr<AppServices> services = AppServices::initialize(laptop.home);
        services->setFolderChannel(channel);
        sync::SyncStateStore &store = services->syncStateStore();
        store.update(test::LocalFolderChannel::picking(store.value(), laptop.cloud));
        auto providers = std::make_unique<Providers>(*services);
        auto app = std::make_unique<ui::KelvaraApp>(*providers);
        app->resize(1000, 700);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QAbstractButton *syncNow = nullptr;
        QTRY_VERIFY((syncNow = app->findChild<QAbstractButton *>(QStringLiteral("syncNow"))) && syncNow->isVisible()
                    && syncNow->isEnabled());
        QTest::mouseClick(syncNow, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 20000);
        QVERIFY(ui::SyncBusy::instance().value());

        QSignalSpy ready(app->lifecycle(), &ui::AppLifecycle::exitReady);
        app->close();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
        // The window and its screens go; the slow step ends after them: the run ends there.
        app.reset();
        providers.reset();
        const QStringList steps = channel->steps();
        QCOMPARE(steps.last(), held);
        gate.finish();
        QTRY_VERIFY_WITH_TIMEOUT(!ui::SyncBusy::instance().value(), 20000);
        QVERIFY2(channel->steps().size() == steps.size(),
                 qPrintable(QStringLiteral("after the exit: ") + channel->steps().mid(steps.size()).join(QStringLiteral(", "))));
    }

    // The next start goes on from what the run left.
    laptop.start();
    desk.change(QStringLiteral("D2"));
    desk.settle(sync::ConflictResolution::keepLocal);
    QVERIFY(test::converge({&laptop, &desk}, sync::ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
    QCOMPARE(QDir(laptop.folder()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("kelvara.db"), QStringLiteral("kelvara.json")}));
}

QTEST_MAIN(TestHomeAutoSync)
#include "tst_home_auto_sync.moc"
