/*
 * Qt Test suite that drives the sync settings widgets (the activation block and the destination
 * rows) and, in some tests, the overview's sync card, against a fake online service. Each test
 * builds a Screen on a fixture computer. It may first link that computer to the fake service with
 * an invitation code, or upload to it. It then changes the stored sync state, the service address,
 * the preferences or the sync folder, and checks the labels, buttons, dialogs and messages that
 * result. Some tests also count the requests the fake service received, to show that a screen made
 * no request of its own. Two data-driven tests check the byte formatting and quota fraction
 * helpers without any widget.
 */
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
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
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/online_account.h"
#include "ui/actions/sync_action.h"
#include "ui/overview/sync_card.h"
#include "ui/settings/settings_widgets.h"
#include "ui/settings/sync_section.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/formatting.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "../file_dialog_driver.h"
#include "../sync_fixture.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::settings;
using kelvara::test::await;

namespace {

// Fixture computer that places the two settings widgets in its window. The constructor only passes
// the service address on. build must run before a test reads activation or rows, which stay null
// until then.
struct Screen : test::SyncComputer
{
    SyncActivationSettings *activation = nullptr;
    SyncDestinationRows *rows = nullptr;

    // An empty optional makes a computer with no online service configured, as noServiceConfigured
    // and the folder tests use.
    explicit Screen(const std::optional<QUrl> &service)
        : SyncComputer(service)
    {
    }
    // Shows the window at 800 by 700 first, then stacks the activation block above the destination
    // rows. The stretch takes the remaining height, so both widgets keep their natural height at
    // the top.
    void build()
    {
        showWindow({800, 700});
        auto *layout = new QVBoxLayout(screen);
        // Both widgets are made from the same providers, so a change written to the stored state
        // is seen by each of them.
        activation = new SyncActivationSettings(*providers);
        rows = new SyncDestinationRows(*providers);
        layout->addWidget(activation);
        layout->addWidget(rows);
        layout->addStretch(1);
        // Made after the window was shown: shown by hand.
        activation->show();
        rows->show();
    }
    // Writes the destination through the state store rather than through the widgets, so the tests
    // show that the widgets follow the stored value. The new value is built from the current one.
    void setDestination(sync::SyncDestination destination)
    {
        store().update(store().value().withDestination(destination));
    }
};

} // namespace

// Qt Test runs each private slot below as a test case, with init before it and cleanup after it. A
// slot named with _data fills the table of rows for the slot of the same name.
class TestSyncSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void bytes_data();
    void bytes();
    void quotaBar_data();
    void quotaBar();

    void invitationWithoutALink();
    void noServiceConfigured();
    void accountFiguresByDestination();
    void accountFailureKeepsTheStoredName();
    void accountFailureInTheUsersLanguage_data();
    void accountFailureInTheUsersLanguage();
    void unreachableServiceIsToldUntilASyncSucceeds();
    void unlinkAsksFirst();
    void anotherAddressAsksToLinkAgain_data();
    void anotherAddressAsksToLinkAgain();
    void folderTileWithoutAndWithAFolder();
    void lastSyncBelongsToTheFolder();
    void backInAFolderSyncedBefore();
    void aFolderThatCannotBeMadeIsSaid_data();
    void aFolderThatCannotBeMadeIsSaid();
    void syncButtonsFollowEveryRun();

private:
    // Held in an optional so each test gets a newly constructed service, emplaced in init and
    // destroyed in cleanup. Tests read its request log to show which requests were or were not
    // sent.
    std::optional<test::FakeOnlineService> m_fake;
};

void TestSyncSettings::initTestCase()
{
    // Runs once, before the first test makes any widget.
    test::applyTheme();
}

void TestSyncSettings::init()
{
    // emplace destroys the previous service, if any, before making the next. listen must succeed
    // or the test stops here, since the online tests use its address.
    m_fake.emplace();
    QVERIFY(m_fake->listen());
}

void TestSyncSettings::cleanup()
{
    m_fake.reset();
}

// The rows follow the unit steps. Below 1024 the count stays in bytes with grouping, and 1024
// becomes 1.0 KB. From 100 on the decimal is dropped, so 150 × 1024 × 1024 is 150 MB. GB is the
// largest unit, so 2048 GB stays in GB. German writes a decimal comma.
void TestSyncSettings::bytes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << "en" << qint64(0) << "0 B";
    QTest::newRow("grouped bytes") << "en" << qint64(1023) << "1,023 B";
    QTest::newRow("one KB") << "en" << qint64(1024) << "1.0 KB";
    QTest::newRow("a half") << "en" << qint64(1536) << "1.5 KB";
    QTest::newRow("no decimal from 100") << "en" << qint64(150) * 1024 * 1024 << "150 MB";
    // The first factor is qint64, so the product of 2^41 bytes is computed in 64 bits and does not
    // overflow int.
    QTest::newRow("GB is the last unit") << "en" << qint64(2048) * 1024 * 1024 * 1024 << "2,048 GB";
    QTest::newRow("German signs") << "de" << qint64(1536) << "1,5 KB";
}

void TestSyncSettings::bytes()
{
    QFETCH(QString, language);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(language, bytes), text);
}

// The fraction is capped at 1 once usage passes the quota: 150 of 100 gives 1.0. A quota of 0
// gives 0.0 rather than a division by zero.
void TestSyncSettings::quotaBar_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<double>("fraction");
    QTest::newRow("half") << qint64(50) << qint64(100) << 0.5;
    QTest::newRow("above the quota fills it") << qint64(150) << qint64(100) << 1.0;
    QTest::newRow("no quota") << qint64(10) << qint64(0) << 0.0;
}

void TestSyncSettings::quotaBar()
{
    QFETCH(qint64, used);
    QFETCH(qint64, quota);
    QFETCH(double, fraction);
    QCOMPARE(quotaFraction(used, quota), fraction);
}

// Case: a computer with a service but no link. The head asks for a code and the devices button is
// hidden. Enter code opens the link dialog, which is found by its object name on top of the
// window's dialog host.
void TestSyncSettings::invitationWithoutALink()
{
    Screen screen(m_fake->address());
    screen.build();
    QCOMPARE(screen.activation->headTile()->titleLabel()->text(), QStringLiteral("Sync not activated"));
    QCOMPARE(screen.activation->headTile()->subtitleLabel()->text(), QStringLiteral("An invitation code is required."));
    QVERIFY(screen.activation->enterCodeButton()->isVisible());
    QVERIFY(!screen.activation->devicesButton()->isVisible());
    // The online destination without a link has no tile: the block above offers the link.
    QVERIFY(!screen.rows->onlineTile()->isVisible());
    QTest::mouseClick(screen.activation->enterCodeButton(), Qt::LeftButton);
    // QTRY, since the dialog may appear only after the click returns.
    QTRY_VERIFY(DialogHost::of(&screen.window->window).top() != nullptr);
    QCOMPARE(DialogHost::of(&screen.window->window).top()->objectName(), QStringLiteral("onlineLinkDialog"));
}

void TestSyncSettings::noServiceConfigured()
{
    // With no service address the head says so, and no code can be entered.
    Screen screen(std::nullopt);
    screen.build();
    QCOMPARE(screen.activation->headTile()->subtitleLabel()->text(), QStringLiteral("No online service is configured."));
    QVERIFY(!screen.activation->enterCodeButton()->isVisible());
    QCOMPARE(screen.activation->headTile()->titleLabel()->text(), QStringLiteral("Sync not activated"));
    // Once the folder is chosen the online choice is no longer offered, and sync works without it.
    screen.setDestination(sync::SyncDestination::folder);
    // The first segment of the destination choice is taken as the online one. It is disabled once
    // the folder destination is stored.
    QVERIFY(!screen.rows->destinationChoice()->segments().at(0)->isEnabled());
    QVERIFY(screen.rows->folderTile()->isVisible());
    // With the folder in use the title no longer says that sync itself is off, only the online
    // service.
    QCOMPARE(screen.activation->headTile()->titleLabel()->text(), QStringLiteral("Kelvara Online not activated"));
}

void TestSyncSettings::accountFiguresByDestination()
{
    // quotaBytes of 0 makes the space read 0 B of 0 B and hides the quota bar. Linking happens
    // before build, so the widgets fetch the account as they are made.
    Screen screen(m_fake->address());
    m_fake->accountName = QStringLiteral("Anna");
    m_fake->quotaBytes = 0;
    await(screen.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    screen.build();
    // QTRY, because the account arrives after an asynchronous request. Devices 1/5 is this single
    // linked device.
    QTRY_COMPARE(screen.activation->figuresLabel()->text(),
                 QStringLiteral("Space: 0 B of 0 B · Uploads today: 0/100 · Devices: 1/5"));
    QCOMPARE(screen.activation->headTile()->titleLabel()->text(), QStringLiteral("Anna"));
    QVERIFY(!screen.activation->quotaBar()->isVisible()); // a quota of 0 has no bar
    QVERIFY(screen.rows->onlineTile()->isVisible());

    // The folder destination shows the devices only; the account is not asked again for it.
    const int requests = int(m_fake->server.requests().size());
    screen.setDestination(sync::SyncDestination::folder);
    QCOMPARE(screen.activation->figuresLabel()->text(), QStringLiteral("Devices: 1/5"));
    QCOMPARE(int(m_fake->server.requests().size()), requests);
}

void TestSyncSettings::accountFailureKeepsTheStoredName()
{
    Screen screen(m_fake->address());
    m_fake->accountName = QStringLiteral("Anna");
    await(screen.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    // Queues a 503 reply for the next GET of the account path, so the fetch made by the widgets
    // fails. The title still shows the name from linking.
    m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/account")),
                           test::HttpReply::json(R"({"errore":"errore-server"})", 503));
    screen.build();
    QTRY_COMPARE(screen.activation->headTile()->subtitleLabel()->text(), QStringLiteral("The Kelvara Online server has a problem: try again later."));
    QCOMPARE(screen.activation->headTile()->titleLabel()->text(), QStringLiteral("Anna"));
    // The failure does not unlink: the devices button stays.
    QVERIFY(screen.activation->devicesButton()->isVisible());
}

void TestSyncSettings::accountFailureInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("English") << "en"
                             << "The password store of this computer can't be used: unlock it and try again.";
    QTest::newRow("German")
        << "de" << "Der Passwortspeicher dieses Computers ist nicht verfügbar: entsperre ihn und versuche es erneut.";
}

// A failure that is not the service's answer (here the keychain, locked since the last start) is
// told in the user's words, never in its diagnostic.
void TestSyncSettings::accountFailureInTheUsersLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, subtitle);
    Screen screen(m_fake->address());
    await(screen.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    // restart comes before failReads, so the link above was written while storage worked. Only the
    // reads made after the restart fail.
    screen.restart();
    screen.storage->failReads = true;
    screen.build();
    // The language is set after build, so the subtitle must follow a language change and not only
    // the language at creation.
    screen.window->scope.setPreferredLanguage(language);
    // Waits on the provider's failed state before reading the subtitle, which is filled
    // asynchronously.
    QTRY_VERIFY(OnlineAccountProvider::of(*screen.providers).hasFailed());
    QCOMPARE(screen.activation->headTile()->subtitleLabel()->text(), subtitle);
    QVERIFY(screen.activation->devicesButton()->isVisible()); // still linked: nothing was unlinked
}

void TestSyncSettings::unreachableServiceIsToldUntilASyncSucceeds()
{
    Screen screen(m_fake->address());
    await(screen.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    // Adds stock so the archive has content and a run has something to upload.
    await(screen.services->archive().repository()->addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), {}));
    screen.build();
    // With no quota set by the test, the fake service reports 100 MB.
    const QString figures = QStringLiteral("Space: 0 B of 100 MB · Uploads today: 0/100 · Devices: 1/5");
    QTRY_COMPARE(screen.activation->figuresLabel()->text(), figures);
    QVERIFY(!screen.activation->figuresAgeLabel()->isVisible());
    OnlineDestinationTile *tile = screen.rows->onlineTile();
    QVERIFY(!tile->failureLabel()->isVisible());

    // An automatic run and the account request after it find nobody at the address.
    m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/archive")), test::cutShortReply());
    m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/account")), test::cutShortReply());
    QCOMPARE(await(ui::runSync(screen.screen, *screen.providers, routes::SyncMode::automatic)).status,
             sync::SyncRunStatus::retry);
    const QString unreachable = QStringLiteral("The Kelvara Online server can't be reached: check your connection.");
    QTRY_COMPARE(screen.activation->headTile()->subtitleLabel()->text(), unreachable);
    // The figures of the last look stay, marked with its time.
    QCOMPARE(screen.activation->figuresLabel()->text(), figures);
    QVERIFY(screen.activation->figuresAgeLabel()->isVisible());
    // accountAt is the time of the last successful account look. The age label shows it formatted
    // in English.
    const QDateTime lookedAt = OnlineAccountProvider::of(*screen.providers).accountAt();
    QVERIFY(lookedAt.isValid());
    QCOMPARE(screen.activation->figuresAgeLabel()->text(),
             QStringLiteral("Last checked: ") + formatDateTime(QStringLiteral("en"), lookedAt));
    // The run's own failure stays below the destination, whose changes still wait.
    QVERIFY(tile->failureLabel()->isVisible());
    QCOMPARE(tile->failureLabel()->text(), unreachable);
    // The failed run recorded no sync, so the tile still reads Never synced with changes waiting.
    QCOMPARE(tile->subtitleLabel()->text(), QStringLiteral("Never synced · Changes to sync"));

    // The user's sync reaches the service again.
    QTest::mouseClick(tile->syncButton(), Qt::LeftButton);
    QTRY_COMPARE(MessageArea::of(&screen.window->window).text(), QStringLiteral("Archive saved to Kelvara Online."));
    QVERIFY(!tile->failureLabel()->isVisible());
    QVERIFY(tile->subtitleLabel()->text().endsWith(QStringLiteral(" · Everything synced")));
    QTRY_COMPARE(screen.activation->headTile()->subtitleLabel()->text(), QString());
    QVERIFY(!screen.activation->figuresAgeLabel()->isVisible());
    // Space used is now the size of the uploaded archive body, and today's upload count is 1.
    QCOMPARE(screen.activation->figuresLabel()->text(),
             QStringLiteral("Space: ") + formatBytes(QStringLiteral("en"), m_fake->archive.body.size())
                 + QStringLiteral(" of 100 MB · Uploads today: 1/100 · Devices: 1/5"));
}

// The unlink question comes first. Its first button leaves the device id stored, and its last
// button unlinks.
void TestSyncSettings::unlinkAsksFirst()
{
    Screen screen(m_fake->address());
    await(screen.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    screen.build();
    QTest::mouseClick(screen.activation->unlinkButton(), Qt::LeftButton);
    auto *question = qobject_cast<AlertDialog *>(DialogHost::of(&screen.window->window).top());
    QVERIFY(question);
    QTest::mouseClick(question->buttons().first(), Qt::LeftButton);
    QTRY_COMPARE(DialogHost::of(&screen.window->window).top(), nullptr);
    QVERIFY(screen.store().value().onlineDeviceId.has_value());

    QTest::mouseClick(screen.activation->unlinkButton(), Qt::LeftButton);
    question = qobject_cast<AlertDialog *>(DialogHost::of(&screen.window->window).top());
    QTest::mouseClick(question->buttons().last(), Qt::LeftButton);
    QTRY_COMPARE(MessageArea::of(&screen.window->window).text(), QStringLiteral("Device unlinked."));
    // After confirming, the stored device id is gone and the fake service has no device left.
    QVERIFY(!screen.store().value().onlineDeviceId.has_value());
    QVERIFY(m_fake->devices.isEmpty());
    QCOMPARE(screen.activation->headTile()->titleLabel()->text(), QStringLiteral("Sync not activated"));
}

void TestSyncSettings::anotherAddressAsksToLinkAgain_data()
{
    QTest::addColumn<bool>("serviceMoved");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("note"); // under the head; %1: the new address
    QTest::addColumn<QString>("cardTitle");
    QTest::addColumn<QString>("cardStatus");
    // What the card's Sync opens: the link dialog, or the offer of a folder.
    QTest::addColumn<bool>("asksForACode");
    // The moved text serves as both the note and the card's status, with %1 replaced by the new
    // address's authority (host and port). In the row without a service the note is empty, so its
    // label is hidden. The card status has no %1, so arg leaves it as it is.
    const QString moved = QStringLiteral("Kelvara Online has a new address (%1): this device must be linked there again.");
    QTest::newRow("another address") << true << "An invitation code is required." << moved << "Link this device again"
                                     << moved << true;
    QTest::newRow("no service any more") << false << "No online service is configured." << QString()
                                         << "Sync not set up" << "The archive is only on this device." << false;
}

// The device's token belongs to the service that issued it: at another address (or with none) the
// settings and the sync card show the device unlinked at once, before any run finds out, and say
// that it must be linked again at the new address, where the card's Sync asks for a code.
void TestSyncSettings::anotherAddressAsksToLinkAgain()
{
    QFETCH(bool, serviceMoved);
    QFETCH(QString, subtitle);
    QFETCH(QString, note);
    QFETCH(QString, cardTitle);
    QFETCH(QString, cardStatus);
    QFETCH(bool, asksForACode);
    Screen screen(m_fake->address());
    await(screen.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    // A first upload shows that the link works with the first address before that address changes.
    QCOMPARE(await(screen.services->syncService().sync(screen.services->backend())).outcome,
             sync::SyncOutcome::uploaded);
    const int requestsBefore = int(m_fake->server.requests().size());
    // A second fake service whose port must differ, so its address is truly another one.
    test::FakeOnlineService moved;
    QVERIFY(moved.listen());
    QVERIFY(moved.address().port() != m_fake->address().port());
    // serviceMoved switches the configured address. Otherwise preferences.json is removed, which
    // leaves no service configured, as the subtitle column expects.
    if (serviceMoved)
        screen.setService(moved.address());
    else
        QFile::remove(screen.dir.filePath(QStringLiteral("preferences.json")));
    // restart then build, so the widgets start from the changed configuration rather than from
    // state already loaded.
    screen.restart();
    screen.build();
    // The card gets an empty callback and a fixed width of 700. QTRY then waits until it lays
    // itself out in its wide form, where title and status are read.
    auto *card = new overview::SyncCard(*screen.providers, [] {});
    card->setFixedWidth(700);
    screen.screen->layout()->addWidget(card);
    card->show();

    const QString newAddress = moved.address().authority();
    QCOMPARE(screen.activation->headTile()->titleLabel()->text(), QStringLiteral("Sync not activated"));
    QCOMPARE(screen.activation->headTile()->subtitleLabel()->text(), subtitle);
    QCOMPARE(screen.activation->linkAgainLabel()->text(), note.arg(newAddress));
    QCOMPARE(screen.activation->linkAgainLabel()->isVisible(), !note.isEmpty());
    QCOMPARE(screen.activation->enterCodeButton()->isVisible(), serviceMoved);
    QVERIFY(!screen.activation->devicesButton()->isVisible());
    QVERIFY(!screen.rows->onlineTile()->isVisible());
    QTRY_VERIFY(card->isWide());
    QCOMPARE(card->titleLabel()->text(), cardTitle); // not "Everything synced"
    QCOMPARE(card->statusLabel()->text(), cardStatus.arg(newAddress));
    // No service was asked about the account, the old one not with the new one's link.
    QCOMPARE(int(moved.server.requests().size()), 0);
    QCOMPARE(int(m_fake->server.requests().size()), requestsBefore);
    // The link is still recorded for the first address: it holds again with it.
    QVERIFY(screen.store().value().onlineDeviceId.has_value());

    // The card's Sync opens the link dialog when a code can be entered, or else an alert. Neither
    // service gets a request from it.
    QTest::mouseClick(card->syncButton(), Qt::LeftButton);
    QTRY_VERIFY(DialogHost::of(&screen.window->window).top() != nullptr);
    QWidget *asked = DialogHost::of(&screen.window->window).top();
    if (asksForACode)
        QCOMPARE(asked->objectName(), QStringLiteral("onlineLinkDialog"));
    else
        QVERIFY(qobject_cast<AlertDialog *>(asked)); // a folder instead
    QCOMPARE(int(moved.server.requests().size()), 0);
    QCOMPARE(int(m_fake->server.requests().size()), requestsBefore);
}

// With the folder destination and no folder, the tile offers to choose one and hides the change
// button.
void TestSyncSettings::folderTileWithoutAndWithAFolder()
{
    Screen screen(m_fake->address());
    screen.build();
    screen.setDestination(sync::SyncDestination::folder);
    FolderDestinationTile *tile = screen.rows->folderTile();
    QVERIFY(tile->isVisible());
    QCOMPARE(tile->titleLabel()->text(), QStringLiteral("No folder chosen"));
    QCOMPARE(tile->actionButton()->text(), QStringLiteral("Choose folder"));
    QVERIFY(!tile->changeFolderButton()->isVisible());

    QTemporaryDir cloud;
    screen.store().update(screen.store().value().withFolder(cloud.path()));
    // The title is the chosen folder joined with the Kelvara subfolder, not the chosen folder
    // itself.
    QCOMPARE(tile->titleLabel()->text(), QDir(cloud.path()).filePath(QStringLiteral("Kelvara")));
    QCOMPARE(tile->actionButton()->text(), QStringLiteral("Sync"));
    QVERIFY(tile->changeFolderButton()->isVisible());
}

void TestSyncSettings::aFolderThatCannotBeMadeIsSaid_data()
{
    QTest::addColumn<bool>("fromTheCard");
    QTest::addColumn<QString>("message"); // %1: the folder that cannot be made
    QTest::newRow("the settings' Choose folder") << false << "Could not read or write %1.";
    QTest::newRow("the sync card's Sync") << true << "Sync failed: a file cannot be read or written.";
}

// The chosen folder's "Kelvara" cannot be made (a file has that name): said in the user's words,
// never in the diagnostic's, and nothing is stored.
void TestSyncSettings::aFolderThatCannotBeMadeIsSaid()
{
    QFETCH(bool, fromTheCard);
    QFETCH(QString, message);
    // No service, and the folder destination stored before build, so both the card and the tile
    // lead to the folder chooser.
    Screen screen(std::nullopt);
    screen.setDestination(sync::SyncDestination::folder);
    screen.build();
    auto *card = new overview::SyncCard(*screen.providers, [] {});
    card->setFixedWidth(700);
    screen.screen->layout()->addWidget(card);
    card->show();
    QTemporaryDir cloud;
    // A file named Kelvara inside the chosen folder means the subfolder cannot be made there.
    test::writeFile(QDir(cloud.path()).filePath(QStringLiteral("Kelvara")), "a file, not a folder");

    QTRY_VERIFY(card->isWide());
    // The two branches return different button types, so the card's button is cast to their common
    // base for the ternary.
    QTest::mouseClick(fromTheCard ? static_cast<QAbstractButton *>(card->syncButton())
                                  : screen.rows->folderTile()->actionButton(),
                      Qt::LeftButton);
    QFileDialog *chooser = nullptr;
    // Waits up to 5 s for the folder dialog by its object name, since it opens after the click.
    QVERIFY(QTest::qWaitFor(
        [&] { return (chooser = test::visibleFileDialog(QStringLiteral("kelvaraFolderDialog"))) != nullptr; }, 5000));
    chooser->setDirectory(cloud.path());
    QTest::mouseClick(test::acceptButton(chooser), Qt::LeftButton);
    // The settings message shows the path with native separators, so the expected text is built
    // the same way.
    const QString blocked = QDir::toNativeSeparators(QDir(cloud.path()).filePath(QStringLiteral("Kelvara")));
    // replace rather than arg: the card's text has no %1 and passes through unchanged, and nothing
    // in the path is read as a placeholder.
    QTRY_COMPARE(screen.message(), message.replace(QStringLiteral("%1"), blocked));
    QVERIFY(!screen.store().value().folderPath.has_value());
    // The busy flag must be clear again after the failure, or the sync buttons would stay off.
    QVERIFY(!SyncBusy::instance().value());
}

// SyncBusy is a single shared flag. The button is checked with QVERIFY right after each change, so
// it must follow the flag at once.
void TestSyncSettings::syncButtonsFollowEveryRun()
{
    Screen screen(m_fake->address());
    await(screen.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    screen.build();
    QPushButton *online = screen.rows->onlineTile()->syncButton();
    QVERIFY(online->isEnabled());
    // Any run, also an automatic one, turns the buttons off.
    SyncBusy::instance().setValue(true);
    QVERIFY(!online->isEnabled());
    SyncBusy::instance().setValue(false);
    QVERIFY(online->isEnabled());
}

// "Last sync" is the last sync with this folder: another folder chosen has never been synced
// with, and a folder whose descriptor names another revision is not "Everything synced".
void TestSyncSettings::lastSyncBelongsToTheFolder()
{
    // makeSyncSubfolder prepares the Kelvara subfolder before the folder is stored. The long
    // timeouts allow for the upload to the folder.
    Screen screen(std::nullopt);
    QTemporaryDir cloud;
    sync::makeSyncSubfolder(cloud.path());
    screen.store().update(screen.store().value().withFolder(cloud.path()));
    await(screen.services->archive().repository()->addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), {}));
    screen.build();
    FolderDestinationTile *tile = screen.rows->folderTile();
    QTest::mouseClick(tile->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(screen.message(), QStringLiteral("Archive uploaded to the cloud."), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!SyncBusy::instance().value(), 20000);
    const QString synced = QStringLiteral("Last sync: ")
                           + formatDateTime(QStringLiteral("en"), *screen.store().value().lastSyncAt)
                           + QStringLiteral(" · Everything synced");
    QTRY_COMPARE_WITH_TIMEOUT(tile->subtitleLabel()->text(), synced, 20000);

    // Another computer saves the next revision there: the tile, drawn again, says so.
    const QString descriptor = QDir(cloud.path()).filePath(QStringLiteral("Kelvara/kelvara.json"));
    // The first upload leaves revision 1 in the descriptor. Writing 2 makes the folder name a
    // revision this computer did not save.
    QJsonObject json = QJsonDocument::fromJson(test::readFile(descriptor)).object();
    QCOMPARE(json.value(QStringLiteral("revision")).toInt(), 1);
    json.insert(QStringLiteral("revision"), 2);
    test::writeFile(descriptor, QJsonDocument(json).toJson());
    // Hiding and showing makes the tile read the folder again, since nothing else tells it that
    // the file changed.
    tile->hide();
    tile->show();
    // chopped(17) removes "Everything synced" (17 characters) and keeps "Last sync: <time> · ", to
    // which the new status is added.
    QTRY_COMPARE_WITH_TIMEOUT(tile->subtitleLabel()->text(), synced.chopped(17) + QStringLiteral("Changes in the cloud folder"), 20000);

    // Another folder: never synced with it.
    QTemporaryDir other;
    QTest::mouseClick(tile->changeFolderButton(), Qt::LeftButton);
    QFileDialog *chooser = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] { return (chooser = test::visibleFileDialog(QStringLiteral("kelvaraFolderDialog"))) != nullptr; }, 5000));
    chooser->setDirectory(other.path());
    QTest::mouseClick(test::acceptButton(chooser), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tile->titleLabel()->text(), QDir(other.path()).filePath(QStringLiteral("Kelvara")), 20000);
    // Choosing another folder clears the last sync time, so the tile reads Never synced.
    QVERIFY(!screen.store().value().lastSyncAt.has_value());
    QCOMPARE(tile->subtitleLabel()->text(), QStringLiteral("Never synced · Changes to sync"));
}

// Another folder and back to the one synced before: the row and the sync card tell that sync again,
// with nothing to sync, as long as neither side changed.
void TestSyncSettings::backInAFolderSyncedBefore()
{
    Screen screen(std::nullopt);
    QTemporaryDir cloud;
    sync::makeSyncSubfolder(cloud.path());
    screen.store().update(screen.store().value().withFolder(cloud.path()));
    await(screen.services->archive().repository()->addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), {}));
    // The sync runs through the sync service before build, so the widgets start from a folder that
    // is already synced.
    QCOMPARE(await(screen.services->syncService().sync(screen.services->backend())).outcome,
             sync::SyncOutcome::uploaded);
    screen.build();
    auto *card = new overview::SyncCard(*screen.providers, [] {});
    card->setFixedWidth(700);
    screen.screen->layout()->addWidget(card);
    card->show();
    FolderDestinationTile *tile = screen.rows->folderTile();
    const QString synced = QStringLiteral("Last sync: ")
                           + formatDateTime(QStringLiteral("en"), *screen.store().value().lastSyncAt)
                           + QStringLiteral(" · Everything synced");
    QTRY_COMPARE(tile->subtitleLabel()->text(), synced);

    QTemporaryDir other;
    sync::makeSyncSubfolder(other.path());
    // The folder is changed through the store directly, with no dialog. The tile and card update
    // synchronously.
    screen.store().update(screen.store().value().withFolder(other.path()));
    QCOMPARE(tile->subtitleLabel()->text(), QStringLiteral("Never synced · Changes to sync"));
    QCOMPARE(card->titleLabel()->text(), QStringLiteral("Changes to sync"));

    screen.store().update(screen.store().value().withFolder(cloud.path()));
    QCOMPARE(tile->titleLabel()->text(), QDir(cloud.path()).filePath(QStringLiteral("Kelvara")));
    // QTRY, because seeing the earlier sync again may take a read of the folder. The final sync
    // then reports upToDate, showing that nothing changed on either side.
    QTRY_COMPARE(tile->subtitleLabel()->text(), synced);
    QCOMPARE(card->titleLabel()->text(), QStringLiteral("Everything synced"));
    QCOMPARE(await(screen.services->syncService().sync(screen.services->backend())).outcome,
             sync::SyncOutcome::upToDate);
}

// QTEST_MAIN creates the application and runs the test object. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(TestSyncSettings)
#include "tst_sync_settings.moc"
