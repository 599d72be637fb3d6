/*
 * Checks the overview's sync card at three levels. The first is the pure text functions that turn
 * a sync state into a title and a wide or compact status line. The second is a single card in one
 * window, built by CardScreen. The third is cards on one or two simulated computers, built by
 * ComputerCard over test::SyncComputer, some of them talking to a FakeOnlineService. The card
 * follows the app's SyncStateStore, so tests change that store and then read the labels, and it
 * follows the process-wide SyncBusy flag. Width chooses the form: at 560 pixels the card is wide,
 * at 559 it is compact.
 */
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "providers.h"
#include "support/fake_online_service.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/remote_folder.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/overview/sync_card.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/progress_ring.h"
#include "../file_dialog_driver.h"
#include "../sync_fixture.h"
#include "../view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::overview;

namespace {

// Builds a sync state for the data table: configured fills both the folder path and the online
// device id, so either destination counts as set up, while leaving them empty makes the title Sync
// not set up even when lastSync is given, as the unlinked row shows.
sync::SyncState state(sync::SyncDestination destination, bool configured, std::optional<QDateTime> lastSync)
{
    sync::SyncState s;
    s.destination = destination;
    if (configured) {
        s.folderPath = QStringLiteral("/cloud");
        s.onlineDeviceId = QStringLiteral("device-1");
    }
    s.lastSyncAt = lastSync;
    return s;
}

} // namespace

class TestSyncCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void statusLines_data();
    void statusLines();
    void formFollowsTheWidth();
    void busyShowsTheRingAndIgnoresPresses();
    void compactCardOpensTheSettings();
    void automaticFailureStaysUntilASyncSucceeds();
    void syncWithoutAServiceOffersAFolder();
    void aFolderHoldingAnotherRevisionIsNotSynced();
};

void TestSyncCard::initTestCase()
{
    test::applyTheme();
}

void TestSyncCard::statusLines_data()
{
    using sync::SyncDestination;
    QTest::addColumn<sync::SyncState>("syncState");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("wide");
    QTest::addColumn<QString>("compact");

    // Same day as the now used by statusLines (18:00 on May 1), so the compact line gives only the
    // time, while the Apr 30 row shows its full date; the wide line always gives the date.
    const QDateTime today(QDate(2024, 5, 1), QTime(9, 5));
    QTest::newRow("online today at 09:05") << state(SyncDestination::online, true, today) << false
                                           << "Everything synced" << "Kelvara Online · Last sync: May 1, 2024 09:05"
                                           << "Kelvara Online · 09:05";
    // A folder destination drops the Kelvara Online prefix in the wide line and says Cloud folder
    // in the compact one; dirty is what turns the title into Changes to sync.
    sync::SyncState changed = state(SyncDestination::folder, true, QDateTime(QDate(2024, 4, 30), QTime(9, 5)));
    changed.dirty = true;
    QTest::newRow("folder changed since yesterday") << changed << false << "Changes to sync"
                                                    << "Last sync: Apr 30, 2024 09:05"
                                                    << "Cloud folder · Apr 30, 2024 09:05";
    // Set up but never run: nothing says that both sides hold the same.
    QTest::newRow("never") << state(SyncDestination::online, true, std::nullopt) << false << "Ready to sync"
                           << "Kelvara Online · Never synced" << "Kelvara Online · Never synced";
    // Nothing changed here, but the last run did not reach the other copy.
    QTest::newRow("failed run") << state(SyncDestination::online, true, today) << true << "Sync failed"
                                << "Kelvara Online · Last sync: May 1, 2024 09:05" << "Kelvara Online · 09:05";
    QTest::newRow("folder not chosen") << state(SyncDestination::folder, false, std::nullopt) << false
                                       << "Sync not set up" << "The archive is only on this device."
                                       << "The archive is only on this device.";
    // Synced once, then unlinked: no destination now.
    QTest::newRow("unlinked") << state(SyncDestination::online, false, today) << false << "Sync not set up"
                              << "The archive is only on this device." << "The archive is only on this device.";
}

void TestSyncCard::statusLines()
{
    QFETCH(sync::SyncState, syncState);
    QFETCH(bool, failed);
    QFETCH(QString, title);
    QFETCH(QString, wide);
    QFETCH(QString, compact);
    // Texts come from the English localizations, and the same language code goes to the status
    // functions, which format the dates with it.
    const auto l = test::localizationsFor(QStringLiteral("en"));
    const QDateTime now(QDate(2024, 5, 1), QTime(18, 0));
    // The failure is not part of the state: it comes in through SyncSight, so the failed run row
    // shares its state with the first row and differs only in this flag.
    QCOMPARE(syncCardTitle(*l, syncStanding(syncState, SyncSight{.failed = failed})), title);
    QCOMPARE(wideSyncStatus(*l, QStringLiteral("en"), syncState), wide);
    QCOMPARE(compactSyncStatus(*l, QStringLiteral("en"), syncState, now), compact);
}

// Builds one card in an 800 by 300 test window, over fresh services in an empty temporary
// directory with in-memory secure storage. Members are built in declaration order, so dir comes
// before services, which takes its path, and services before providers, which is built from it;
// settingsOpened counts the calls of the card's settings callback.
struct CardScreen
{
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services =
        AppServices::initialize(dir.path(), std::make_shared<test::MemorySecureStorage>());
    Providers providers{*services};
    test::TestWindow window{{800, 300}};
    int settingsOpened = 0;
    SyncCard *card = nullptr;

    CardScreen()
    {
        auto *layout = new QVBoxLayout(&window.window);
        card = new SyncCard(providers, [this] { ++settingsOpened; });
        layout->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
        window.show();
    }
    // Deleting the card in the destructor body runs before any member is destroyed, so the card
    // goes while the window, providers and services it was built with still exist.
    ~CardScreen() { delete card; }
};

void TestSyncCard::formFollowsTheWidth()
{
    CardScreen screen;
    // The form switches between 560 and 559 pixels; QTRY waits because the new form appears only
    // once the resize has been handled.
    screen.card->setFixedWidth(560);
    QTRY_VERIFY(screen.card->isWide());
    screen.card->setFixedWidth(559);
    QTRY_VERIFY(!screen.card->isWide());

    // Pending changes in bold, in both forms.
    sync::SyncStateStore &store = screen.services->syncStateStore();
    QTemporaryDir cloud;
    // A copy of the stored state with a folder destination, marked dirty; storing it changes the
    // title at once, as the plain QCOMPARE after it expects.
    sync::SyncState dirty = store.value().withFolder(cloud.path());
    dirty.dirty = true;
    store.update(dirty);
    QCOMPARE(screen.card->titleLabel()->text(), QStringLiteral("Changes to sync"));
    QVERIFY(screen.card->titleLabel()->font().bold());
}

void TestSyncCard::busyShowsTheRingAndIgnoresPresses()
{
    CardScreen screen;
    screen.card->setFixedWidth(700);
    QTRY_VERIFY(screen.card->isWide());
    // SyncBusy is one instance for the whole process, so this test sets it back to false before it
    // ends.
    SyncBusy::instance().setValue(true);
    QAbstractButton *button = screen.card->syncButton();
    QVERIFY(!button->isEnabled());
    auto *ring = button->findChild<ProgressRing *>(QStringLiteral("progressRing"));
    QVERIFY(ring && ring->isVisible());
    // A press on the disabled button starts nothing: no online link dialog appears in the window.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(screen.window.window.findChildren<QWidget *>(QStringLiteral("onlineLinkDialog")).size(), 0);
    SyncBusy::instance().setValue(false);
    QVERIFY(button->isEnabled());
    QVERIFY(!ring->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Sync"));
}

void TestSyncCard::compactCardOpensTheSettings()
{
    CardScreen screen;
    screen.card->setFixedWidth(400);
    QTRY_VERIFY(!screen.card->isWide());
    // A press on the card body, 40 pixels from its left edge at half its height, reaches the
    // settings callback.
    QTest::mouseClick(screen.card, Qt::LeftButton, {}, QPoint(40, screen.card->height() / 2));
    QCOMPARE(screen.settingsOpened, 1);
    // Its button starts a sync instead: the settings stay where they are.
    QTest::mouseClick(screen.card->syncButton(), Qt::LeftButton);
    QCOMPARE(screen.settingsOpened, 1);
}

// The card in the window of one computer.
struct ComputerCard : test::SyncComputer
{
    SyncCard *card = nullptr;

    // Shows the computer's window and puts a 700-pixel card, so the wide form, on its screen;
    // service is the online service address, or nullopt for none, and the settings callback does
    // nothing.
    explicit ComputerCard(const std::optional<QUrl> &service)
        : SyncComputer(service)
    {
        showWindow({800, 300});
        auto *layout = new QVBoxLayout(screen);
        card = new SyncCard(*providers, [] {});
        card->setFixedWidth(700);
        layout->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
        card->show();
    }
};

void TestSyncCard::automaticFailureStaysUntilASyncSucceeds()
{
    test::FakeOnlineService service;
    // listen must succeed before the service's address is handed to the computer.
    QVERIFY(service.listen());
    ComputerCard pc(service.address());
    test::await(pc.services->linkOnline(service.addCode(), QStringLiteral("Desk")));
    // A stock added to the linked archive leaves changes to sync, the title checked below.
    test::await(pc.services->archive().repository()->addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), {}));
    QTRY_VERIFY(pc.card->isWide());
    QCOMPARE(pc.card->titleLabel()->text(), QStringLiteral("Changes to sync"));
    QVERIFY(!pc.card->failureLabel()->isVisible());

    // The scheduler's run finds the service unreachable: no message, but the card keeps saying it.
    service.server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/archive")), test::cutShortReply());
    // A failed automatic run returns retry and shows no message; only the card reports it.
    QCOMPARE(test::await(ui::runSync(pc.screen, *pc.providers, routes::SyncMode::automatic)).status,
             sync::SyncRunStatus::retry);
    QCOMPARE(pc.message(), QString());
    const QString unreachable = QStringLiteral("The Kelvara Online server can't be reached: check your connection.");
    QCOMPARE(pc.card->titleLabel()->text(), QStringLiteral("Sync failed"));
    QVERIFY(pc.card->failureLabel()->isVisible());
    QCOMPARE(pc.card->failureLabel()->text(), unreachable);
    // The compact form has it in place of its status line.
    pc.card->setFixedWidth(400);
    QTRY_VERIFY(!pc.card->isWide());
    QCOMPARE(pc.card->statusLabel()->text(), unreachable);

    // The user's sync goes through: the failure is over.
    QTest::mouseClick(pc.card->syncButton(), Qt::LeftButton);
    QTRY_COMPARE(pc.message(), QStringLiteral("Archive saved to Kelvara Online."));
    // The run is asynchronous: waiting for its message and for SyncBusy to drop means the card is
    // read after the run has ended.
    QTRY_VERIFY(!SyncBusy::instance().value());
    QCOMPARE(pc.card->titleLabel()->text(), QStringLiteral("Everything synced"));
    // Only the prefix is checked, since the rest of the compact line holds the time of this run.
    QCOMPARE(pc.card->statusLabel()->text().left(17), QStringLiteral("Kelvara Online · "));
    pc.card->setFixedWidth(700);
    QTRY_VERIFY(pc.card->isWide());
    QVERIFY(!pc.card->failureLabel()->isVisible());
}

void TestSyncCard::syncWithoutAServiceOffersAFolder()
{
    ComputerCard pc(std::nullopt); // the online destination, as on a first start, and no service
    test::await(pc.services->archive().repository()->addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), {}));
    QTRY_VERIFY(pc.card->isWide());
    QCOMPARE(pc.card->titleLabel()->text(), QStringLiteral("Sync not set up"));

    // With no service and the online destination, the sync button opens an offer whose last button
    // chooses a folder.
    QTest::mouseClick(pc.card->syncButton(), Qt::LeftButton);
    AlertDialog *offer = nullptr;
    QTRY_VERIFY((offer = qobject_cast<AlertDialog *>(DialogHost::of(&pc.window->window).top())));
    QVERIFY(offer->messageLabel()->text().startsWith(QStringLiteral("No online service is configured. You can sync")));
    QCOMPARE(offer->buttons().last()->text(), QStringLiteral("Choose folder"));
    QTest::mouseClick(offer->buttons().last(), Qt::LeftButton);

    QTemporaryDir cloud;
    QFileDialog *chooser = nullptr;
    // The folder dialog is found by its object name and is given up to 5000 ms to appear.
    QVERIFY(QTest::qWaitFor(
        [&] { return (chooser = test::visibleFileDialog(QStringLiteral("kelvaraFolderDialog"))) != nullptr; }, 5000));
    chooser->setDirectory(cloud.path());
    QTest::mouseClick(test::acceptButton(chooser), Qt::LeftButton);
    // The same run goes on into the sync, through the folder.
    QTRY_COMPARE(pc.message(), QStringLiteral("Archive uploaded to the cloud."));
    // Choosing the folder switched the destination and wrote the archive into a Kelvara subfolder
    // of it.
    QCOMPARE(pc.store().value().destination, sync::SyncDestination::folder);
    QVERIFY(QFileInfo::exists(QDir(cloud.path()).filePath(QStringLiteral("Kelvara/kelvara.json"))));
    QTRY_COMPARE(pc.card->titleLabel()->text(), QStringLiteral("Everything synced"));

    // Declined, nothing changes.
    pc.store().update(pc.store().value().withDestination(sync::SyncDestination::online));
    QTest::mouseClick(pc.card->syncButton(), Qt::LeftButton);
    QTRY_VERIFY((offer = qobject_cast<AlertDialog *>(DialogHost::of(&pc.window->window).top())));
    QTest::mouseClick(offer->buttons().first(), Qt::LeftButton);
    QTRY_COMPARE(DialogHost::of(&pc.window->window).top(), nullptr);
    QCOMPARE(pc.store().value().destination, sync::SyncDestination::online);
    // Declining ends the run as well: SyncBusy is back to false.
    QVERIFY(!SyncBusy::instance().value());
}

// The laptop synced with the folder; then the desk saved a new revision there. The laptop's card,
// shown again, reads the folder's descriptor and no longer says that everything is synced.
void TestSyncCard::aFolderHoldingAnotherRevisionIsNotSynced()
{
    // Both computers have no online service and share one temporary folder, prepared by
    // makeSyncSubfolder before either state points at it.
    QTemporaryDir cloud;
    ComputerCard desk(std::nullopt);
    ComputerCard laptop(std::nullopt);
    sync::makeSyncSubfolder(cloud.path());
    for (ComputerCard *pc : {&desk, &laptop})
        pc->store().update(pc->store().value().withFolder(cloud.path()));
    test::await(desk.services->archive().repository()->addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), {}));
    // The desk syncs first, in user mode, so the folder holds its revision before the laptop
    // syncs.
    QCOMPARE(test::await(ui::runSync(desk.screen, *desk.providers, routes::SyncMode::user)).status,
             sync::SyncRunStatus::done);
    QTRY_VERIFY(laptop.card->isWide());
    QTest::mouseClick(laptop.card->syncButton(), Qt::LeftButton);
    // The laptop's press downloads the desk's revision; folder runs get 20000 ms timeouts.
    QTRY_VERIFY_WITH_TIMEOUT(laptop.message().startsWith(QStringLiteral("Downloaded the version saved by ")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!SyncBusy::instance().value(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(laptop.card->titleLabel()->text(), QStringLiteral("Everything synced"), 20000);

    test::await(desk.services->archive().repository()->addStock(QStringLiteral("3002"), 4, 2, QStringLiteral("N"), {}));
    QCOMPARE(test::await(ui::runSync(desk.screen, *desk.providers, routes::SyncMode::user)).status,
             sync::SyncRunStatus::done);
    // The overview is shown again.
    laptop.card->hide();
    laptop.card->show();
    QTRY_COMPARE_WITH_TIMEOUT(laptop.card->titleLabel()->text(), QStringLiteral("Changes in the cloud folder"), 20000);
    // Not tinted like changes made here: those are what the title would say first.
    QVERIFY(!laptop.card->titleLabel()->font().bold());

    // Its sync brings the revision, and the card says so again.
    QTest::mouseClick(laptop.card->syncButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!SyncBusy::instance().value(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(laptop.card->titleLabel()->text(), QStringLiteral("Everything synced"), 20000);
}

// QTEST_MAIN supplies main for the test class, and the moc include is needed because TestSyncCard
// is declared with Q_OBJECT in this source file.
QTEST_MAIN(TestSyncCard)
#include "tst_sync_card.moc"
