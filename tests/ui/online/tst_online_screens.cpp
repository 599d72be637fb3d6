/*
 * Tests the online-account screens in two ways: pure helpers for texts, expiry and pairing looks
 * are fed data rows, and the link dialog, pairing dialog and devices page are driven in a shown
 * window against a fake online service. init starts a fresh fake before every test and cleanup
 * destroys it, so queued replies, devices and recorded requests never carry over from one test to
 * the next. Each UI test builds a Computer on the fake's address, finds the open dialog with
 * topDialog, clicks its buttons and awaits the future the screen returned.
 */
#include <memory>
#include <optional>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "providers.h"
#include "support/fake_online_service.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/sync_state_store.h"
#include "ui/actions/online_account.h"
#include "ui/online/devices_page.h"
#include "ui/online/link_dialog.h"
#include "ui/online/pairing_dialog.h"
#include "ui/routes.h"
#include "sync/online/link_code.h"
#include "sync/online/online_client.h"
#include "sync/online/token_store.h"
#include "ui/actions/sync_action.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "../sync_fixture.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::online;
using namespace std::chrono_literals;
using kelvara::test::await;

// QTest::addColumn needs these registrations to hold a PairingView and a std::exception_ptr as
// data columns.
Q_DECLARE_METATYPE(kelvara::ui::online::PairingView)
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

struct Computer : test::SyncComputer
{
    // The window is shown at 800×700 so that dialogs opened on the screen have a host to appear
    // in.
    explicit Computer(const QUrl &service)
        : SyncComputer(service)
    {
        showWindow({800, 700});
    }
};

template<class T>
T *topDialog(QWidget *window)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = qobject_cast<T *>(DialogHost::of(window).top())) != nullptr; }, 5000);
    return found;
}

void typeInto(QLineEdit *edit, const QString &text)
{
    // Keys go through the edit's own key handling, so its limits apply: 61 typed characters leave
    // 60 in the name edit.
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestOnlineScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void remaining_data();
    void remaining();
    void expiry();
    void deviceTexts_data();
    void deviceTexts();
    void deviceNameIsCut_data();
    void deviceNameIsCut();

    void linkDialogTypesAndValidates();
    void linkDialogShowsTheServiceError();
    void onlineFailureTexts_data();
    void onlineFailureTexts();
    void linkDialogFailuresInTheUsersWords_data();
    void linkDialogFailuresInTheUsersWords();
    void linkingShowsTheAccountAndSyncs();
    void anotherServiceAsksToLinkAgain();
    void linkingAgainProposesThePreviousName();
    void pairingLooks_data();
    void pairingLooks();
    void pairingCountsDownAndExpires();
    void pairingAfterTheCodeWasUsed();
    void pairingFailureOffersANewCode();
    void devicesPageListsAndRevokes();
    void devicesPageNeverOffersToUnlinkItself();
    void devicesPageRefreshesAfterAFailure();

private:
    // Held in an optional so each test gets a new fake in init and loses it in cleanup.
    std::optional<test::FakeOnlineService> m_fake;
};

void TestOnlineScreens::initTestCase()
{
    test::applyTheme();
}

void TestOnlineScreens::init()
{
    m_fake.emplace();
    QVERIFY(m_fake->listen());
}

void TestOnlineScreens::cleanup()
{
    m_fake.reset();
}

void TestOnlineScreens::remaining_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    // Minutes and seconds, with seconds rounded down and minutes never folded into hours: 65,000
    // ms gives 1:05, 900 ms gives 0:00, and 3,600,000 ms gives 60:00.
    QTest::newRow("299 s") << 299000 << "4:59";
    QTest::newRow("65 s") << 65000 << "1:05";
    QTest::newRow("9 s") << 9000 << "0:09";
    QTest::newRow("an hour") << 3600000 << "60:00";
    QTest::newRow("zero") << 0 << "0:00";
    QTest::newRow("part of a second") << 900 << "0:00";
}

void TestOnlineScreens::remaining()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(remainingText(std::chrono::milliseconds(ms)), text);
}

void TestOnlineScreens::expiry()
{
    const QDateTime now(QDate(2024, 5, 1), QTime(10, 0));
    // The first argument is the expiry and the second the current time; a code is expired only
    // when its expiry lies strictly before now, so an expiry equal to now still counts as valid.
    QVERIFY(!isExpired(now, now));
    QVERIFY(!isExpired(now.addMSecs(500), now));
    QVERIFY(isExpired(now.addMSecs(-500), now));
}

void TestOnlineScreens::deviceTexts_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("seen");
    QTest::addColumn<bool>("mine");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("icon");

    // The row expects a version "1.1.1+5" to show as "1.1.1 (5)", and "This device" to come first
    // for the device itself.
    QTest::newRow("this device with its version")
        << "windows" << "1.1.1+5" << false << true << QStringList{"This device", "Windows · Kelvara 1.1.1 (5)"}
        << "desktop_windows";
    QTest::newRow("a phone, last seen") << "android" << "" << true << false
                                        << QStringList{"Android", "Last seen: May 1, 2024 10:30"} << "mobile";
    // An unknown platform keeps its raw name and falls back to the desktop_windows icon.
    QTest::newRow("an unknown platform as it is") << "freebsd" << "2.0" << false << false
                                                  << QStringList{"freebsd · Kelvara 2.0"} << "desktop_windows";
    QTest::newRow("a mac") << "macos" << "" << false << false << QStringList{"macOS"} << "laptop_mac";
}

void TestOnlineScreens::deviceTexts()
{
    QFETCH(QString, platform);
    QFETCH(QString, version);
    QFETCH(bool, seen);
    QFETCH(bool, mine);
    QFETCH(QStringList, lines);
    QFETCH(QString, icon);

    sync::OnlineDevice device;
    device.platform = platform;
    // Fields are left unset for an empty version or an unseen device, so the rows also cover the
    // absent-value paths.
    if (!version.isEmpty())
        device.appVersion = version;
    if (seen)
        device.lastSeen = QDateTime(QDate(2024, 5, 1), QTime(10, 30));
    const auto l = test::localizationsFor(QStringLiteral("en"));
    QCOMPARE(deviceLines(*l, QStringLiteral("en"), device, mine), lines);
    QCOMPARE(platformIcon(platform), icon);
}

void TestOnlineScreens::deviceNameIsCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sent");
    // Sixty 'a's plus one 'b' is 61 units and is cut back to the sixty; the blanks row is trimmed
    // before any cut.
    const QString sixty(60, u'a');
    QTest::newRow("blanks around") << "  Desk  " << "Desk";
    QTest::newRow("61 characters") << sixty + u'b' << sixty;
    // An emoji across the 60th unit is left out whole, not cut in half.
    QTest::newRow("a surrogate pair at the limit") << QString(59, u'a') + QStringLiteral("😀") << QString(59, u'a');
}

void TestOnlineScreens::deviceNameIsCut()
{
    QFETCH(QString, name);
    QFETCH(QString, sent);
    QCOMPARE(cutDeviceName(name), sent);
}

void TestOnlineScreens::linkDialogTypesAndValidates()
{
    Computer pc(m_fake->address());
    // Without a code the dialog opens with an empty code field, the focus in it, and the host's
    // device name cut to 60 as the proposed name.
    showOnlineLinkDialog(pc.screen, *pc.providers, std::nullopt);
    auto *dialog = topDialog<OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->codeEdit()->hasFocus());
    QCOMPARE(dialog->nameEdit()->text(), pc.services->deviceName().left(60));
    QVERIFY(!dialog->linkButton()->isEnabled());

    // Lowercase becomes uppercase and the typed blank and dash are replaced by the edit's own
    // grouping into fours; 11 letters are too few for the button.
    QTest::keyClicks(dialog->codeEdit(), QStringLiteral("abcd efgh-jkm"));
    QCOMPARE(dialog->codeEdit()->text(), QStringLiteral("ABCD-EFGH-JKM"));
    QVERIFY(!dialog->linkButton()->isEnabled());
    // Of the two letters only N is taken, since the code is full at 12 letters: ABCD-EFGH-JKMN,
    // and the button turns on.
    QTest::keyClicks(dialog->codeEdit(), QStringLiteral("np"));
    QCOMPARE(dialog->codeEdit()->text(), QStringLiteral("ABCD-EFGH-JKMN"));
    QVERIFY(dialog->linkButton()->isEnabled());

    // A name of blanks only keeps the button off; 61 characters cannot be typed.
    dialog->nameEdit()->selectAll();
    typeInto(dialog->nameEdit(), QStringLiteral("   "));
    QVERIFY(!dialog->linkButton()->isEnabled());
    dialog->nameEdit()->selectAll();
    typeInto(dialog->nameEdit(), QString(61, u'x'));
    QCOMPARE(dialog->nameEdit()->text().size(), 60);
    QVERIFY(dialog->linkButton()->isEnabled());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
}

void TestOnlineScreens::linkDialogShowsTheServiceError()
{
    Computer pc(m_fake->address());
    // The code is given but was never added to the fake, so the service rejects it when Link is
    // pressed.
    QFuture<bool> shown = showOnlineLinkDialog(pc.screen, *pc.providers, QStringLiteral("ABCD-EFGH-JKMN"));
    auto *dialog = topDialog<OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->linkButton(), Qt::LeftButton);
    // While the request runs, the dialog is busy and the code field is locked; QTRY then waits for
    // the answer.
    QVERIFY(dialog->isBusy());
    QVERIFY(!dialog->codeEdit()->isEnabled());
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("Invalid code: check that you typed it correctly."));
    QVERIFY(dialog->errorLabel()->isVisible());
    QCOMPARE(dialog->codeEdit()->text(), QStringLiteral("ABCD-EFGH-JKMN")); // kept for a correction
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Cancelling resolves the dialog's future to false and leaves no message in the window's
    // message area.
    QCOMPARE(await(shown), false);
    QCOMPARE(pc.message(), QString());
}

void TestOnlineScreens::onlineFailureTexts_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");

    // Each row carries a different exception type: only the service's own error kinds and a
    // failing password store get specific texts, and the rest share the general one.
    QTest::newRow("the service's kind") << std::make_exception_ptr(sync::OnlineException(sync::OnlineError::codeUsed, 409))
                                        << "This code has already been used." << "Dieser Code wurde bereits verwendet.";
    // An answer that fails its checks: its Italian diagnostic goes to the log only.
    QTest::newRow("an answer without what it must hold")
        << std::make_exception_ptr(sync::OnlineAnswerError(QStringLiteral("Risposta non valida: manca «token»")))
        << "Something unexpected happened with Kelvara Online: try again later, or update the app."
        << "Bei Kelvara Online ist etwas Unerwartetes passiert: Versuche es später erneut oder aktualisiere die App.";
    QTest::newRow("a locked keyring")
        << std::make_exception_ptr(sync::SecureStorageError(QStringLiteral("AccessDenied"), QStringLiteral("locked")))
        << "The password store of this computer can't be used: unlock it and try again."
        << "Der Passwortspeicher dieses Computers ist nicht verfügbar: entsperre ihn und versuche es erneut.";
    QTest::newRow("anything else")
        << std::make_exception_ptr(std::runtime_error("Scrittura non riuscita"))
        << "Something unexpected happened with Kelvara Online: try again later, or update the app."
        << "Bei Kelvara Online ist etwas Unerwartetes passiert: Versuche es später erneut oder aktualisiere die App.";
}

void TestOnlineScreens::onlineFailureTexts()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, english);
    QFETCH(QString, german);
    try {
        // Rethrowing and catching by reference to the base keeps the dynamic type, which
        // onlineFailureText has to tell apart.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        QCOMPARE(onlineFailureText(*test::localizationsFor(QStringLiteral("en")), error), english);
        QCOMPARE(onlineFailureText(*test::localizationsFor(QStringLiteral("de")), error), german);
    }
}

void TestOnlineScreens::linkDialogFailuresInTheUsersWords_data()
{
    QTest::addColumn<bool>("lockedKeyring");
    QTest::addColumn<QString>("error");
    QTest::newRow("a claim answer without a token") << false
        << "Something unexpected happened with Kelvara Online: try again later, or update the app.";
    QTest::newRow("a locked keyring") << true << "The password store of this computer can't be used: unlock it and try again.";
}

void TestOnlineScreens::linkDialogFailuresInTheUsersWords()
{
    QFETCH(bool, lockedKeyring);
    QFETCH(QString, error);
    Computer pc(m_fake->address());
    // A storage that fails writes stands for a locked keyring; otherwise the claim is answered
    // with a 201 that holds a device id but no token.
    if (lockedKeyring)
        pc.storage->failWrites = true;
    else
        m_fake->server.enqueue("POST", test::FakeOnlineService::path(QStringLiteral("/devices/claim")),
                               test::HttpReply::json(R"({"device_id":"d1","account":{}})", 201));
    // addCode makes a code the fake accepts, so the failure comes only from the case set up above.
    QFuture<bool> shown = showOnlineLinkDialog(pc.screen, *pc.providers, m_fake->addCode());
    auto *dialog = topDialog<OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->linkButton(), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(dialog->errorLabel()->text(), error);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(await(shown), false);
}

void TestOnlineScreens::linkingShowsTheAccountAndSyncs()
{
    Computer pc(m_fake->address());
    m_fake->accountName = QStringLiteral("Anna");
    const QString code = m_fake->addCode();
    // The code is prefilled and Return in the code field submits the dialog; done completes only
    // after the link and the sync that follows it.
    QFuture<void> done = routes::linkAndSync(pc.screen, *pc.providers, code);
    auto *dialog = topDialog<OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    QTest::keyClick(dialog->codeEdit(), Qt::Key_Return);
    await(done);
    // After linking, the stored sync state holds the device id that the service gave.
    QVERIFY(pc.services->syncStateStore().value().onlineDeviceId.has_value());
    // The sync after the link asked the service for its archive.
    bool askedArchive = false;
    for (const test::RecordedRequest &request : m_fake->server.requests())
        askedArchive = askedArchive || request.path == test::FakeOnlineService::path(QStringLiteral("/archive"));
    QVERIFY(askedArchive);
}

void TestOnlineScreens::anotherServiceAsksToLinkAgain()
{
    Computer pc(m_fake->address());
    // The link is made with the first fake; preferences.json is then rewritten to point at a
    // second one, and the restart reads it.
    const sync::ClaimResult link = await(pc.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    test::FakeOnlineService other;
    QVERIFY(other.listen());
    test::writeFile(pc.dir.filePath(QStringLiteral("preferences.json")),
                    QStringLiteral(R"({"onlineServiceUrl":"%1","languageCode":"en"})").arg(other.address().toString()).toUtf8());
    pc.restart();

    // The device counts as unlinked there from the start: no automatic run, nothing sent...
    QCOMPARE(await(routes::runSync(pc.screen, *pc.providers, routes::SyncMode::automatic)).status,
             sync::SyncRunStatus::notConfigured);
    QCOMPARE(pc.message(), QString());
    QCOMPARE(other.server.requests().size(), 0);
    // The token of the first link is still known to the first fake, since switching address did
    // not unlink.
    QVERIFY(m_fake->deviceWithToken(link.token));
    // (the link stays recorded for the first address, and holds again with it)
    QCOMPARE(pc.store().value().onlineDeviceId, std::optional(link.deviceId));
    // ...and the user's run asks for a code.
    QFuture<sync::SyncRun> run = routes::runSync(pc.screen, *pc.providers, routes::SyncMode::user);
    auto *dialog = topDialog<OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(await(run).status, sync::SyncRunStatus::notConfigured);
}

void TestOnlineScreens::linkingAgainProposesThePreviousName()
{
    Computer pc(m_fake->address());
    QFuture<bool> shown = showOnlineLinkDialog(pc.screen, *pc.providers, m_fake->addCode());
    auto *dialog = topDialog<OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    dialog->nameEdit()->selectAll();
    // Blanks around the name are trimmed before it is sent, as the device recorded by the fake
    // shows.
    typeInto(dialog->nameEdit(), QStringLiteral("  Anna's desk  "));
    QTest::mouseClick(dialog->linkButton(), Qt::LeftButton);
    QVERIFY(await(shown));
    QCOMPARE(m_fake->devices.last().name, QStringLiteral("Anna's desk"));

    // Unlinked, and the program started again: the next link proposes that name, not the host's.
    await(pc.services->unlinkOnline());
    pc.restart();
    shown = showOnlineLinkDialog(pc.screen, *pc.providers, std::nullopt);
    dialog = topDialog<OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Anna's desk"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(await(shown), false);
}

void TestOnlineScreens::pairingLooks_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("code");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("used");
    QTest::addColumn<PairingView>("view");
    QTest::addColumn<bool>("newCode");

    // busy without a code shows loading; an expired code is still shown, with a new one offered; a
    // failure with no code shows the error; no flag at all shows nothing.
    QTest::newRow("the first request") << true << false << false << false << false << PairingView::loading << false;
    QTest::newRow("a valid code") << false << true << false << false << false << PairingView::code << false;
    QTest::newRow("an expired code") << false << true << false << true << false << PairingView::code << true;
    QTest::newRow("a new code asked after expiry") << true << true << false << true << false << PairingView::code << true;
    QTest::newRow("a failed request") << false << false << true << false << false << PairingView::error << true;
    QTest::newRow("a failure without a message") << false << false << false << false << false << PairingView::nothing
                                                 << false;
    // A used code is never shown again: the device it added is, with another code on offer.
    QTest::newRow("a used code") << false << true << false << false << true << PairingView::added << true;
    // A used code wins over expiry and over a new request in progress: the view stays on the added
    // device.
    QTest::newRow("a used code, expired since") << false << true << false << true << true << PairingView::added << true;
    QTest::newRow("a new code asked after use") << true << true << false << false << true << PairingView::added << true;
}

void TestOnlineScreens::pairingLooks()
{
    QFETCH(bool, busy);
    QFETCH(bool, code);
    QFETCH(bool, error);
    QFETCH(bool, expired);
    QFETCH(bool, used);
    QFETCH(PairingView, view);
    QFETCH(bool, newCode);

    const PairingLook look = pairingLook({.busy = busy, .hasCode = code, .failed = error, .expired = expired, .used = used});
    QCOMPARE(look.view, view);
    QCOMPARE(look.newCodeOffered, newCode);
}

void TestOnlineScreens::pairingCountsDownAndExpires()
{
    Computer pc(m_fake->address());
    await(pc.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    QDateTime now = QDateTime::currentDateTime();
    // The dialog reads the time from this lambda, which captures now by reference, so moving now
    // and calling tick() drives the countdown without waiting.
    auto *dialog = new PairingDialog(*pc.providers, [&now] { return now; });
    showDialog(pc.screen, dialog);
    QTRY_VERIFY(dialog->code().has_value());
    const QDateTime expires = dialog->code()->expiresAt;
    // 65 s before expiry the label reads 1:05, the grouped code is shown, and no new code is
    // offered yet.
    now = expires.addSecs(-65);
    dialog->tick();
    QCOMPARE(dialog->validityLabel()->text(), QStringLiteral("Valid for 1:05"));
    QCOMPARE(dialog->codeLabel()->text(), sync::OnlineLinkUri::grouped(dialog->code()->code));
    QVERIFY(!dialog->newCodeButton()->isVisible());
    // The QR code holds the device-link URI.
    const QImage qr = dialog->qrCode()->render();
    // A pixel outside the image would be an invalid colour, so this checks that the render is at
    // least 101×101.
    QVERIFY(qr.pixelColor(100, 100).isValid());

    // Half a second past expiry the code is struck out and the new-code button appears; pressing
    // it must bring a different code.
    now = expires.addMSecs(500);
    dialog->tick();
    QCOMPARE(dialog->validityLabel()->text(), QStringLiteral("Code expired"));
    QVERIFY(dialog->codeLabel()->font().strikeOut());
    QVERIFY(dialog->newCodeButton()->isVisible());
    const QString old = dialog->code()->code;
    QTest::mouseClick(dialog->newCodeButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->code()->code != old);
}

void TestOnlineScreens::pairingAfterTheCodeWasUsed()
{
    Computer pc(m_fake->address());
    await(pc.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    auto *dialog = new PairingDialog(*pc.providers);
    showDialog(pc.screen, dialog);
    QTRY_VERIFY(dialog->code().has_value());
    QTRY_VERIFY(dialog->codeLabel()->isVisible());
    QVERIFY(!dialog->doneLabel()->isVisible());

    // The other device links itself with the code shown.
    sync::OnlineServer server;
    server.address = m_fake->address();
    // A second client on the same fake plays the other device and claims the code that the dialog
    // shows.
    sync::OnlineClient laptop(server, QStringLiteral("Kelvara/2"), QStringLiteral("linux"), {});
    await(laptop.claim(dialog->code()->code, QStringLiteral("Laptop")));

    // The dialog only learns of the claim by asking the service again, hence the long timeout.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->doneLabel()->isVisible(), 20000);
    QCOMPARE(dialog->doneLabel()->text(), QStringLiteral("\"Laptop\" is now linked to this account."));
    QVERIFY(!dialog->codeLabel()->isVisible());
    QVERIFY(!dialog->qrCode()->isVisible());
    QVERIFY(dialog->newCodeButton()->isVisible());
    // No more asking once the device is known.
    QVERIFY(!dialog->isWatchingForUse());

    // Another code for another device.
    const QString used = dialog->code()->code;
    // A new code brings back the code view and hides both the done text and the new-code button.
    QTest::mouseClick(dialog->newCodeButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->code()->code != used);
    QVERIFY(dialog->codeLabel()->isVisible());
    QVERIFY(!dialog->doneLabel()->isVisible());
    QVERIFY(!dialog->newCodeButton()->isVisible());
}

void TestOnlineScreens::pairingFailureOffersANewCode()
{
    Computer pc(m_fake->address());
    await(pc.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    // The queued 503 answers only the first pairing request: the new-code click then gets a real
    // code from the fake.
    m_fake->server.enqueue("POST", test::FakeOnlineService::path(QStringLiteral("/pairing")),
                           test::HttpReply::json(R"({"errore":"errore-server"})", 503));
    auto *dialog = new PairingDialog(*pc.providers);
    showDialog(pc.screen, dialog);
    QTRY_VERIFY(!dialog->isBusy());
    // The 503 is shown as the server-problem text, with a new code on offer.
    QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("The Kelvara Online server has a problem: try again later."));
    QVERIFY(dialog->newCodeButton()->isVisible());
    QTest::mouseClick(dialog->newCodeButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->code().has_value());
    QVERIFY(!dialog->errorLabel()->isVisible());
}

void TestOnlineScreens::devicesPageListsAndRevokes()
{
    Computer pc(m_fake->address());
    await(pc.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    m_fake->addDevice(QStringLiteral("Laptop"));
    auto *page = new OnlineDevicesPage(*pc.providers, pc.screen);
    page->resize(700, 600);
    page->show();
    QTRY_VERIFY(!page->isLoading());
    // The two devices are this PC, linked just above, and the added Laptop; the first card, this
    // device, has no revoke button.
    QCOMPARE(page->devices().size(), 2);
    QCOMPARE(page->cards().at(0)->findChildren<QPushButton *>(QStringLiteral("revokeDevice")).size(), 0);
    QPushButton *revoke = page->cards().at(1)->findChild<QPushButton *>(QStringLiteral("revokeDevice"));
    QVERIFY(revoke);

    // Cancelled: nothing sent, nothing reloaded.
    const int before = int(m_fake->server.requests().size());
    QTest::mouseClick(revoke, Qt::LeftButton);
    auto *question = topDialog<AlertDialog>(&pc.window->window);
    QVERIFY(question);
    QCOMPARE(question->messageLabel()->text(), QStringLiteral("Unlink \"Laptop\"? A new code will be needed to link it again."));
    // The first button cancels: the host must close the question and no request may reach the
    // fake.
    QTest::mouseClick(question->buttons().first(), Qt::LeftButton);
    QTRY_COMPARE(DialogHost::of(&pc.window->window).top(), nullptr);
    QCOMPARE(int(m_fake->server.requests().size()), before);

    QTest::mouseClick(revoke, Qt::LeftButton);
    question = topDialog<AlertDialog>(&pc.window->window);
    // The last button confirms: the fake drops the Laptop and the page reloads its list to one
    // device.
    QTest::mouseClick(question->buttons().last(), Qt::LeftButton);
    QTRY_COMPARE(m_fake->devices.size(), 1);
    QTRY_COMPARE(page->devices().size(), 1);
}

void TestOnlineScreens::devicesPageNeverOffersToUnlinkItself()
{
    Computer pc(m_fake->address());
    await(pc.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    // The service forgets to mark this device: its id still tells.
    m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/devices")),
                           test::HttpReply::json(
                               QStringLiteral(R"({"dispositivi":[{"device_id":"%1","nome":"PC","piattaforma":"linux"}]})")
                                   .arg(*pc.services->syncStateStore().value().onlineDeviceId)
                                   .toUtf8()));
    auto *page = new OnlineDevicesPage(*pc.providers, pc.screen);
    page->show();
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->cards().size(), 1);
    QVERIFY(!page->cards().first()->findChild<QPushButton *>(QStringLiteral("revokeDevice")));
}

void TestOnlineScreens::devicesPageRefreshesAfterAFailure()
{
    Computer pc(m_fake->address());
    await(pc.services->linkOnline(m_fake->addCode(), QStringLiteral("PC")));
    // Only the first device list fails with a 503; the refresh gets the fake's real list, which
    // holds just this PC.
    m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/devices")),
                           test::HttpReply::json(R"({"errore":"errore-server"})", 503));
    auto *page = new OnlineDevicesPage(*pc.providers, pc.screen);
    page->show();
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->errorLabel()->text(), QStringLiteral("The Kelvara Online server has a problem: try again later."));
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->devices().size(), 1);
}

QTEST_MAIN(TestOnlineScreens)
#include "tst_online_screens.moc"
