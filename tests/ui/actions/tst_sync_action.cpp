/*
 * Checks how a sync run is turned into what the user sees and into the status the scheduler gets.
 * The first tests call classifySyncFailure, onlineErrorText and reportSyncOutcome directly, with
 * built exceptions and results, in English and German. The later tests run whole syncs through
 * ui::runSync, either against the fake online service, which init starts before each test and
 * cleanup drops after it, or against a local folder channel. Computer adds a shown window and
 * helpers to the shared sync fixture, and linked() activates one with a fresh code. Tests that
 * meet a dialog start runSync as a future, wait for the dialog, press a button, then await the
 * future. SyncBusy and the current AutoSyncScheduler are process-wide, and the tests check that
 * each run leaves them clear.
 */
#include <memory>
#include <optional>

#include <QDesktopServices>
#include <QDir>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "files/json_file.h"
#include "providers.h"
#include "support/fake_online_service.h"
#include "support/folder_channel.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/auto_sync.h"
#include "sync/online/online_link.h"
#include "sync/online/token_store.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/online/link_dialog.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/formatting.h"
#include "ui/shared/message_area.h"
#include "../file_dialog_driver.h"
#include "../sync_fixture.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace std::chrono_literals;
using kelvara::sync::OnlineError;
using kelvara::sync::SyncRun;
using kelvara::sync::SyncRunStatus;
using kelvara::test::await;

// These declarations let QTest::addColumn and QFETCH carry these types through the data rows,
// including an exception_ptr built in a row.
Q_DECLARE_METATYPE(kelvara::sync::SyncRunStatus)
Q_DECLARE_METATYPE(kelvara::ui::SyncFailureReport::Shown)
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(kelvara::sync::OnlineError)

namespace kelvara::sync {
// QCOMPARE finds this overload in the enum's namespace and uses it to print both statuses when
// they differ. QTest frees the returned text with delete[], which is why it is copied with
// qstrdup.
char *toString(const SyncRunStatus &status)
{
    // The name is picked by the enumerator's integer value, so this list must follow the order in
    // which the enum declares its values.
    static const char *const names[] = {"notConfigured", "busy", "done", "retry", "blocked", "pending"};
    return qstrdup(names[int(status)]);
}
} // namespace kelvara::sync

namespace {

// Takes the addresses the program asks the system to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // Registered by the name "open" through setUrlHandler, so QDesktopServices hands the address
    // to this slot instead of opening it.
    void open(const QUrl &url) { urls.append(url); }

public:
    // Addresses in the order they were asked for, read by pressShow after the click.
    QList<QUrl> urls;
};

// Presses the "Show" of the message shown in `window` now: the addresses it asked the system to
// open; none without such a button.
QList<QUrl> pressShow(QWidget *window)
{
    // actionButton is null when the current message has no action, and the check below then
    // returns the empty list.
    QPushButton *show = MessageArea::of(window).actionButton();
    // Only the English label is matched, so this helper is meant for windows in English.
    if (!show || show->text() != QLatin1String("Show"))
        return {};
    UrlCatcher opened;
    // Taking over the "file" scheme means pressing Show opens no folder on the test machine. The
    // handler is unset before `opened` leaves the stack, so a later openUrl cannot reach a
    // destroyed object.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    // The result relies on the button asking for the address during the click itself; an address
    // asked for later would be missed.
    QTest::mouseClick(show, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    return opened.urls;
}

// Wraps an OnlineException the way a failed call to the service would raise it. Status and wait
// default to absent, as for a server that never answered.
std::exception_ptr serviceFailure(OnlineError kind, std::optional<int> status = std::nullopt,
                          std::optional<std::chrono::seconds> retryAfter = std::nullopt)
{
    return std::make_exception_ptr(sync::OnlineException(kind, status, retryAfter));
}

// One computer that knows the fake service, in an English window.
struct Computer : test::SyncComputer
{
    // The window is shown at once, so every Computer has a screen and a message area that run(),
    // message() and pressShow can use.
    explicit Computer(const QUrl &service)
        : SyncComputer(service)
    {
        showWindow();
    }

    // Lets the next check see only the message of the next run.
    void clearMessage() { MessageArea::of(&window->window).clearMessage(); }
    // Runs on this computer's screen and waits for the result. The default user mode shows
    // failures that an automatic run keeps quiet.
    SyncRun run(routes::SyncMode mode = routes::SyncMode::user) { return await(ui::runSync(screen, *providers, mode)); }
    // Adds stock through the archive repository, giving the next run a local change to upload. The
    // quantity is the piece count used later in conflictKeepRemoteDownloads.
    void addLot(int quantity = 1)
    {
        await(services->archive().repository()->addStock(QStringLiteral("3001"), 4, quantity, QStringLiteral("N"), {}));
    }
    // Counts the rows of the lots table straight from the archive database, bypassing the
    // providers.
    qint64 lots()
    {
        // scalarInteger returns an optional; it is dereferenced because count(*) always yields one
        // row.
        return await(services->archive().repository()->database()->run(
            [](db::Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM lots")); }));
    }
};

// Polls the top of the window's dialog stack for up to five seconds. qWaitFor spins the event loop
// meanwhile, so the running sync can get far enough to open the dialog.
template<class T>
T *waitForDialog(QWidget *window)
{
    T *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            Dialog *top = DialogHost::of(window).top();
            // qobject_cast yields null for a dialog of another type, so waiting goes on until the
            // wanted one is on top.
            found = qobject_cast<T *>(top);
            return found != nullptr;
        },
        5000);
    // After a timeout this is null, and the caller's QVERIFY fails instead of hanging.
    return found;
}

} // namespace

// Qt Test calls init before and cleanup after each test function, so every test gets a new fake
// service and no queued replies from the one before.
class TestSyncAction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void failures_data();
    void failures();
    void underWayForAMinute_data();
    void underWayForAMinute();
    void serviceErrorTexts_data();
    void serviceErrorTexts();
    void everyServiceErrorInEveryLanguage();
    void serviceAnswersInTheUsersWords_data();
    void serviceAnswersInTheUsersWords();
    void downloadMessages_data();
    void downloadMessages();
    void uploadOverTakenUploadIsSaid();

    void linkDialogCancelledSetsNothingUp();
    void folderChosenAndUploadedInOneRun();
    void uploadsThenDownloadsOnAnotherComputer();
    void revokedTokenUnlinks();
    void failedUnlinkIsSaid();
    void lockedKeyringIsARetry();
    void quotaIsShownOnceWhenAutomatic();
    void unreachableIsSilentWhenAutomatic();
    void conflictKeepRemoteDownloads();
    void secondRunIsBusy();
    void goneScreenGetsItsRealResult();
    void runOutlivingItsOwnerEndsWithIt_data();
    void runOutlivingItsOwnerEndsWithIt();
    void userSuccessResetsTheScheduler();

private:
    // The next descriptor (of an account without an archive) comes late.
    void slowEmptyArchive()
    {
        // The descriptor of an archive at revision 0. The 300 ms delay keeps a run waiting on this
        // request long enough for the test to act while the run is still under way.
        test::HttpReply slow = test::HttpReply::json(R"({"revisione":0})");
        slow.delay = 300ms;
        // The queued reply answers only the next GET of that path; requests after it get the
        // fake's normal answers.
        m_fake->server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/archive")), slow);
    }

    // An optional so a test can drop the service mid-test to make it unreachable, and bring it
    // back afterwards.
    std::optional<test::FakeOnlineService> m_fake;
    // A linked computer.
    std::unique_ptr<Computer> linked(const QString &name = QStringLiteral("PC"));
};

void TestSyncAction::initTestCase()
{
    // The theme is applied once for the whole test case, before any window is shown.
    test::applyTheme();
}

void TestSyncAction::init()
{
    // emplace destroys any earlier instance first, so archives, quotas and revoked devices do not
    // carry over between tests.
    m_fake.emplace();
    // If the server cannot listen, the test stops here rather than failing later on a connection.
    QVERIFY(m_fake->listen());
}

void TestSyncAction::cleanup()
{
    m_fake.reset();
}

// The computer is linked before it is returned: addCode issues a fresh activation code, and
// linkOnline is awaited under the given device name.
std::unique_ptr<Computer> TestSyncAction::linked(const QString &name)
{
    auto computer = std::make_unique<Computer>(m_fake->address());
    await(computer->services->linkOnline(m_fake->addCode(), name));
    return computer;
}

void TestSyncAction::failures_data()
{
    using Shown = SyncFailureReport::Shown;
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<SyncRunStatus>("status");
    // retryAfter is compared in seconds, while report.run.retryAfter holds milliseconds;
    // failures() divides by 1000.
    QTest::addColumn<int>("retryAfter"); // seconds, -1: none
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<bool>("unlinks");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("german");

    // A failure with no HTTP status at all: a retry with no wait, told only to a user who started
    // the run.
    QTest::newRow("unreachable") << serviceFailure(OnlineError::unreachable) << SyncRunStatus::retry << -1 << Shown::userOnly
                                 << false << "The Kelvara Online server can't be reached: check your connection."
                                 << "Der Server von Kelvara Online ist nicht erreichbar: Prüfe deine Verbindung.";
    // The server's 120-second wait must come through as the retry delay: 120 s becomes 120000 ms,
    // read back as 120.
    QTest::newRow("server with a wait") << serviceFailure(OnlineError::server, 503, 120s) << SyncRunStatus::retry << 120
                                        << Shown::userOnly << false
                                        << "The Kelvara Online server has a problem: try again later."
                                        << "Der Server von Kelvara Online hat ein Problem: Versuche es später erneut.";
    QTest::newRow("unexpected") << serviceFailure(OnlineError::unexpected, 302) << SyncRunStatus::retry << -1 << Shown::userOnly
                                << false
                                << "Something unexpected happened with Kelvara Online: try again later, or update the app."
                                << "Bei Kelvara Online ist etwas Unerwartetes passiert: Versuche es später erneut oder aktualisiere die App.";
    // This is the only row that unlinks locally and is shown in every mode, because the device
    // must be activated again before any run can succeed.
    QTest::newRow("revoked token") << serviceFailure(OnlineError::invalidToken, 401) << SyncRunStatus::notConfigured << -1
                                   << Shown::always << true << "This device is no longer activated: enter a new code."
                                   << "Dieses Gerät ist nicht mehr aktiviert: Gib einen neuen Code ein.";
    // Quota and upload limit block further runs instead of retrying them. An automatic run shows
    // them only once; quotaIsShownOnceWhenAutomatic drives this end to end.
    QTest::newRow("quota") << serviceFailure(OnlineError::quotaExceeded, 413) << SyncRunStatus::blocked << -1
                           << Shown::oncePerRunWhenAutomatic << false
                           << "The archive is larger than the space available on Kelvara Online."
                           << "Das Archiv ist größer als der auf Kelvara Online verfügbare Platz.";
    QTest::newRow("upload limit with a wait") << serviceFailure(OnlineError::uploadLimit, 429, 3600s) << SyncRunStatus::blocked
                                              << 3600 << Shown::oncePerRunWhenAutomatic << false
                                              << "Maximum number of uploads for today reached: your changes will be "
                                                 "uploaded tomorrow."
                                              << "Höchstzahl an Uploads für heute erreicht: Deine Änderungen werden "
                                                 "morgen hochgeladen.";
    // FolderAccessLostException is left out of the what() check in failures().
    QTest::newRow("folder access lost")
        << std::make_exception_ptr(sync::FolderAccessLostException()) << SyncRunStatus::blocked
        << -1 << Shown::oncePerRunWhenAutomatic << false << "Access to the sync folder was lost: please choose it again."
        << "Der Zugriff auf den Sync-Ordner ist verloren gegangen: Bitte wähle ihn erneut aus.";
    // The sync's own failures: their diagnostics stay in the log.
    QTest::newRow("folder gone") << std::make_exception_ptr(sync::SyncFolderMissingError("/media/usb/Kelvara"))
                                 << SyncRunStatus::retry << -1 << Shown::userOnly << false
                                 << "The sync folder /media/usb/Kelvara cannot be found."
                                 << "Der Sync-Ordner /media/usb/Kelvara wurde nicht gefunden.";
    // The diagnostic "revision 4 differs" must reach the log line and stay out of the message.
    QTest::newRow("copy not complete") << std::make_exception_ptr(sync::CopyNotReadyError("revision 4 differs"))
                                       << SyncRunStatus::retry << -1 << Shown::userOnly << false
                                       << "The cloud copy is not complete yet: sync again in a few minutes."
                                       << "Die Cloud-Kopie ist noch nicht vollständig: Synchronisiere in ein paar "
                                          "Minuten erneut.";
    using Kind = sync::IncompleteCopyKind;
    // A copy is not ready because another computer's temporary upload is in the folder. Just
    // found, this reads as a sync under way; underWayForAMinute covers the same case a minute
    // later.
    QTest::newRow("another computer's upload under way")
        << std::make_exception_ptr(sync::CopyNotReadyError(
               "only another upload", sync::IncompleteCopy{.kind = Kind::uploadUnfinished, .incoming = {"kelvara.db.desk.tmp"}}))
        << SyncRunStatus::retry << -1 << Shown::userOnly << false
        << "Another computer is syncing with the cloud right now: sync again in a moment."
        << "Ein anderer Computer synchronisiert gerade mit der Cloud: Synchronisiere gleich noch einmal.";
    QTest::newRow("the copy moved aside by another upload")
        << std::make_exception_ptr(sync::CopyNotReadyError("copy missing", sync::IncompleteCopy{.kind = Kind::copyMissing}))
        << SyncRunStatus::retry << -1 << Shown::userOnly << false
        << "Another computer is syncing with the cloud right now: sync again in a moment."
        << "Ein anderer Computer synchronisiert gerade mit der Cloud: Synchronisiere gleich noch einmal.";
    // raceLost marks this run's own lost race, which has its own wording apart from a damaged
    // copy.
    QTest::newRow("a race lost") << std::make_exception_ptr(sync::CopyNotReadyError(
                                        "another copy in place", sync::IncompleteCopy{.kind = Kind::copyMismatch, .raceLost = true}))
                                 << SyncRunStatus::retry << -1 << Shown::userOnly << false
                                 << "Another computer synced at the same moment, so nothing was uploaded: sync again."
                                 << "Ein anderer Computer hat im selben Moment synchronisiert, daher wurde nichts "
                                    "hochgeladen: Synchronisiere erneut.";
    // The error carries SyncService::invalidCopyMessage itself, so the row does not repeat that
    // text.
    QTest::newRow("not a database")
        << std::make_exception_ptr(sync::SyncFormatError(sync::SyncService::invalidCopyMessage)) << SyncRunStatus::retry
        << -1 << Shown::userOnly << false << "The remote copy is not a valid database."
        << "Die entfernte Kopie ist keine gültige Datenbank.";
    QTest::newRow("state not saved") << std::make_exception_ptr(sync::SyncStateWriteError("Cannot write sync_state.json"))
                                     << SyncRunStatus::retry << -1 << Shown::userOnly << false
                                     << "Sync failed: the sync state cannot be saved, so nothing is downloaded for now."
                                     << "Synchronisierung fehlgeschlagen: Der Sync-Status kann nicht gespeichert "
                                        "werden, daher wird vorerst nichts heruntergeladen.";
    // The system's reason (no space left) goes to the log. The user gets only that a file failed.
    QTest::newRow("a file") << std::make_exception_ptr(FileError("Cannot write kelvara.db.tmp: No space left on device"))
                            << SyncRunStatus::retry << -1 << Shown::userOnly << false
                            << "Sync failed: a file cannot be read or written."
                            << "Synchronisierung fehlgeschlagen: Eine Datei kann nicht gelesen oder geschrieben werden.";
    QTest::newRow("the archive") << std::make_exception_ptr(db::DatabaseError("disk I/O error"))
                                 << SyncRunStatus::retry << -1 << Shown::userOnly << false
                                 << "Sync failed: the archive cannot be copied."
                                 << "Synchronisierung fehlgeschlagen: Das Archiv kann nicht kopiert werden.";
    // A locked keyring is a retry and does not unlink; lockedKeyringIsARetry checks the same on a
    // linked computer.
    QTest::newRow("a locked keyring")
        << std::make_exception_ptr(sync::SecureStorageError("AccessDenied", "The keyring is locked")) << SyncRunStatus::retry
        << -1 << Shown::userOnly << false << "The password store of this computer can't be used: unlock it and try again."
        << "Der Passwortspeicher dieses Computers ist nicht verfügbar: entsperre ihn und versuche es erneut.";
    // Any exception type not recognized falls through to the generic wording.
    QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("disk full")) << SyncRunStatus::retry
                                   << -1 << Shown::userOnly << false << "Sync failed because of an unexpected error."
                                   << "Synchronisierung wegen eines unerwarteten Fehlers fehlgeschlagen.";
}

void TestSyncAction::failures()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(SyncRunStatus, status);
    QFETCH(int, retryAfter);
    QFETCH(SyncFailureReport::Shown, shown);
    QFETCH(bool, unlinks);
    QFETCH(QString, message);
    QFETCH(QString, german);

    // The localizations are kept in `l` for as long as the report is used, since the report is
    // built from a pointer to them.
    const auto l = test::localizationsFor(QStringLiteral("en"));
    const SyncFailureReport report = classifySyncFailure(l.get(), failure);
    QCOMPARE(report.run.status, status);
    // A delay of 120 s is held as 120000 ms, and dividing by 1000 gives 120; an absent delay
    // becomes -1, which matches the rows without a wait.
    QCOMPARE(report.run.retryAfter ? int(report.run.retryAfter->count() / 1000) : -1, retryAfter);
    QCOMPARE(report.shown, shown);
    QCOMPARE(report.unlinkLocally, unlinks);
    QCOMPARE(report.message, message);
    // Every row is classified again with German localizations, and only the message is compared;
    // status and the other fields must not depend on the language.
    QCOMPARE(classifySyncFailure(test::localizationsFor(QStringLiteral("de")).get(), failure).message, german);
    // The token never reaches a message or the log; a diagnostic reaches the log, not the message.
    QVERIFY(!report.logLine.contains(QLatin1String("Bearer")));
    // Rethrowing is how the test reaches what(). Online failures are excluded because their text
    // comes from their kind, not from a diagnostic.
    try {
        std::rethrow_exception(failure);
    } catch (const sync::OnlineException &) {
    } catch (const std::exception &e) {
        if (!dynamic_cast<const sync::FolderAccessLostException *>(&e)) {
            // For example, "disk full" in the last row must appear in the log line and not in the
            // message.
            QVERIFY(report.logLine.contains(QString::fromUtf8(e.what())));
            QVERIFY(!report.message.contains(QString::fromUtf8(e.what())));
        }
    }
}

void TestSyncAction::underWayForAMinute_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("lasted"); // the same state for a minute
    QTest::addColumn<QString>("message");

    using Kind = sync::IncompleteCopyKind;
    // Builds a not-ready copy with the same diagnostic each time, so only the IncompleteCopy
    // fields and the two flags change the result.
    const auto notReady = [](sync::IncompleteCopy copy) {
        return std::make_exception_ptr(sync::CopyNotReadyError("not complete", copy));
    };
    const QString syncing = QStringLiteral("Another computer is syncing with the cloud right now: sync again in a moment.");
    const QString stuck = QStringLiteral("The cloud copy is not complete yet: sync again in a few minutes.");
    const auto onlyUpload = notReady({.kind = Kind::uploadUnfinished, .incoming = {"kelvara.db.desk.tmp"}});
    // Two cases read as another computer still uploading: an unfinished upload, or a copy moved
    // aside while a temporary file is incoming. Once the same state has lasted a minute, they read
    // like any copy not complete.
    QTest::newRow("only an upload, just found") << onlyUpload << false << false << syncing;
    QTest::newRow("only an upload, a minute on") << onlyUpload << false << true << stuck;
    const auto aside = notReady({.kind = Kind::copyMissing, .incoming = {"kelvara.db.desk.tmp"}});
    QTest::newRow("the copy moved aside, just found") << aside << false << false << syncing;
    QTest::newRow("the copy moved aside, a minute on") << aside << false << true << stuck;
    const auto outdated = notReady({.kind = Kind::descriptorOutdated});
    // An outdated descriptor never reads as a sync under way, so a minute on it gets the
    // not-complete wording.
    QTest::newRow("an old descriptor beside a copy, a minute on") << outdated << false << true << stuck;
    const auto damaged = notReady({.kind = Kind::copyMismatch});
    // A mismatch that is not this run's race is not complete even when just found.
    QTest::newRow("a damaged copy, just found") << damaged << false << false << stuck;
    // This run's own race, whenever it happens.
    const auto race = notReady({.kind = Kind::copyMismatch, .raceLost = true});
    // This run's lost race keeps its own wording however long it lasted.
    QTest::newRow("a race lost, a minute on")
        << race << false << true << "Another computer synced at the same moment, so nothing was uploaded: sync again.";
    // With the online flag set, the not-ready state reads as the service's copy changing during
    // the read, whichever kind it has.
    QTest::newRow("online, a minute on") << onlyUpload << true << true
                                         << "The copy on Kelvara Online changed while it was being read: sync again.";
}

// A copy not complete that may be another computer's upload under way is said so only for a
// minute; after that it is a copy not complete like the others.
void TestSyncAction::underWayForAMinute()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(bool, online);
    QFETCH(bool, lasted);
    QFETCH(QString, message);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    // online and lasted are passed explicitly here, so the minute is decided by the caller and not
    // by a clock in this test.
    const SyncFailureReport report = classifySyncFailure(l.get(), failure, online, lasted);
    QCOMPARE(report.message, message);
    QCOMPARE(report.run.status, SyncRunStatus::retry);
    // Every row is a retry, told only to the user, whichever wording it gets.
    QCOMPARE(report.shown, SyncFailureReport::Shown::userOnly);
}

void TestSyncAction::serviceErrorTexts_data()
{
    QTest::addColumn<OnlineError>("kind");
    QTest::addColumn<QString>("text");
    // tooLarge and quotaExceeded are distinct kinds but share the quota wording.
    QTest::newRow("too large reads as the quota") << OnlineError::tooLarge
                                                  << "The archive is larger than the space available on Kelvara Online.";
    QTest::newRow("not found") << OnlineError::notFound
                               << "What was asked for is no longer on Kelvara Online: refresh and try again.";
    QTest::newRow("invalid request")
        << OnlineError::invalidRequest
        << "Kelvara Online did not understand the request: update the app, or try again later.";
    QTest::newRow("server") << OnlineError::server << "The Kelvara Online server has a problem: try again later.";
    QTest::newRow("unexpected") << OnlineError::unexpected
                                << "Something unexpected happened with Kelvara Online: try again later, or update the app.";
    QTest::newRow("used code") << OnlineError::codeUsed << "This code has already been used.";
}

void TestSyncAction::serviceErrorTexts()
{
    QFETCH(OnlineError, kind);
    QFETCH(QString, text);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    // onlineErrorText is called directly, with no exception or run around it.
    QCOMPARE(onlineErrorText(*l, kind), text);
}

// Every kind has words of its own in every language, and no screen shows the service's code or
// the kind's name.
void TestSyncAction::everyServiceErrorInEveryLanguage()
{
    // The six languages are each checked against every kind.
    for (const QString language : {"de", "en", "es", "fr", "it", "pt"}) {
        const auto l = test::localizationsFor(language);
        // The loop covers each integer from 0 up to unexpected, so it reaches all kinds that lie
        // in that range.
        for (int k = 0; k <= int(OnlineError::unexpected); ++k) {
            const auto kind = OnlineError(k);
            const QString text = onlineErrorText(*l, kind);
            const QString where = language + QLatin1Char(' ') + sync::memberName(kind) + QStringLiteral(": ") + text;
            // More than 20 characters rules out an empty text or a bare code standing in for a
            // sentence.
            QVERIFY2(text.size() > 20, qPrintable(where));
            // Where a kind's name would stand in a diagnostic; the word "server" may be in a sentence.
            QVERIFY2(!text.contains(QStringLiteral(": ") + sync::memberName(kind)), qPrintable(where));
            QVERIFY2(!text.endsWith(sync::memberName(kind)), qPrintable(where));
            // Some kinds have no error code; for those the check passes at once.
            QVERIFY2(sync::errorCode(kind).isEmpty() || !text.contains(sync::errorCode(kind)), qPrintable(where));
            QVERIFY2(!text.contains(QLatin1String("OnlineError")), qPrintable(where));
            // A text identical to the English one would mean the language has no translation for
            // that kind.
            if (language != QLatin1String("en")) // translated, not the English words
                QVERIFY2(text != onlineErrorText(*test::localizationsFor(QStringLiteral("en")), kind), qPrintable(where));
        }
    }
}

void TestSyncAction::serviceAnswersInTheUsersWords_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<test::HttpReply>("reply");
    QTest::addColumn<QString>("message");
    // The fake answers the next matching request with this reply, which carries the status alone
    // and no body.
    QTest::newRow("503 without a body") << QByteArray("GET") << "/archive" << test::HttpReply{.status = 503}
                                        << "The Kelvara Online server has a problem: try again later.";
    // The status and the body's code both lead to the same server wording as a bare 503.
    QTest::newRow("503 with its code") << QByteArray("GET") << "/archive"
                                       << test::HttpReply::json(R"({"errore":"errore-server"})", 503)
                                       << "The Kelvara Online server has a problem: try again later.";
    // A 200 answer to the upload with an empty object is not a usable answer, so it reads as
    // unexpected.
    QTest::newRow("an upload answered with {}")
        << QByteArray("PUT") << "/archive/db" << test::HttpReply::json("{}")
        << "Something unexpected happened with Kelvara Online: try again later, or update the app.";
    QTest::newRow("404 with its code") << QByteArray("GET") << "/archive"
                                       << test::HttpReply::json(R"({"errore":"non-trovato"})", 404)
                                       << "What was asked for is no longer on Kelvara Online: refresh and try again.";
}

// The service's failures, as a user's sync meets them, reach the screen in the user's words.
void TestSyncAction::serviceAnswersInTheUsersWords()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(test::HttpReply, reply);
    QFETCH(QString, message);
    auto pc = linked();
    // The added lot makes the run upload, so the PUT row is actually reached.
    pc->addLot();
    m_fake->server.enqueue(method, test::FakeOnlineService::path(path), reply);
    // A user run is used because it shows these failures, whereas an automatic run might not.
    pc->run();
    QCOMPARE(pc->message(), message);
}

void TestSyncAction::downloadMessages_data()
{
    QTest::addColumn<bool>("keptOver");
    QTest::addColumn<QString>("takenFrom");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("device"); // the computer that saved the copy

    QTest::newRow("a download") << false << QString() << false
                                << "Downloaded the version saved by Desk on May 1, 2024 10:20. This computer's previous "
                                   "archive is kept as kelvara-20240501-102030-r000007.db."
                                << "Desk";
    // A copy described anew where no descriptor of it was left: only its time is known.
    QTest::newRow("a copy whose computer is not known")
        << false << QString() << false
        << "Downloaded the version saved by another computer on May 1, 2024 10:20. This computer's previous archive "
           "is kept as kelvara-20240501-102030-r000007.db."
        << QString();
    const QString keptOver = QStringLiteral("Another computer kept its archive over this computer's; this computer's "
                                            "archive is kept in kelvara-20240501-102030-r000007.db.");
    QTest::newRow("kept over this computer's upload") << true << QString() << false << keptOver << "Desk";
    QTest::newRow("kept over this computer's upload, online") << true << QString() << true << keptOver << "Desk";
    QTest::newRow("another computer's upload left unfinished")
        << false << "kelvara.db.6f1c.tmp" << false
        << "Downloaded the upload another computer left unfinished. This computer's previous archive is kept as "
           "kelvara-20240501-102030-r000007.db."
        << "Desk";
}

// What a download says, in either mode, with Show for the backup of this computer's archive.
void TestSyncAction::downloadMessages()
{
    QFETCH(bool, keptOver);
    QFETCH(QString, takenFrom);
    QFETCH(bool, online);
    QFETCH(QString, message);
    QFETCH(QString, device);
    // Only the file name of this path appears in the message; the whole path is returned as
    // backupPath for Show.
    const QString backup = QStringLiteral("/home/anna/.kelvara/sync/backup/kelvara-20240501-102030-r000007.db");
    sync::SyncResult result;
    result.outcome = sync::SyncOutcome::downloaded;
    // An unfinished upload has no descriptor.
    if (takenFrom.isEmpty())
        result.remote = sync::RemoteArchiveInfo(QStringLiteral("archive-1"), 8, 4,
                                                QDateTime(QDate(2024, 5, 1), QTime(10, 20)), device);
    result.backupPath = backup;
    result.keptOver = keptOver;
    result.takenFrom = takenFrom;
    Computer pc(m_fake->address());
    // reportSyncOutcome only formats the result with the screen's localizations; no sync runs
    // here.
    const SyncOutcomeReport report = reportSyncOutcome(pc.screen, result, online);
    QCOMPARE(report.message, message);
    QCOMPARE(report.backupPath, backup);
    // A download is reported in automatic mode as well, because it replaced this computer's
    // archive.
    QVERIFY(report.shownWhenAutomatic);
    QCOMPARE(report.run.status, SyncRunStatus::done);
}

// An upload over another computer's unfinished upload this computer took names the files it set
// aside, with Show for the first, in either mode.
void TestSyncAction::uploadOverTakenUploadIsSaid()
{
    // The message names only the last path segment, and backupPath keeps the full path for the
    // Show button.
    const QString aside = QStringLiteral("/home/anna/Cloud/Kelvara/backup/incomplete-20240501-102030-kelvara.db.6f1c.tmp");
    sync::SyncResult result;
    result.outcome = sync::SyncOutcome::uploaded;
    result.setAside = {aside};
    // unfinishedSetAside picks the wording about the other computer's upload instead of a plain
    // upload message.
    result.unfinishedSetAside = true;
    Computer pc(m_fake->address());
    const SyncOutcomeReport report = reportSyncOutcome(pc.screen, result, false);
    QCOMPARE(report.message, "This computer's archive is now the cloud copy. The other computer's unfinished upload is "
                             "kept in the backup folder of the sync folder: incomplete-20240501-102030-kelvara.db.6f1c.tmp.");
    QCOMPARE(report.backupPath, aside);
    QVERIFY(report.shownWhenAutomatic);
    QCOMPARE(report.run.status, SyncRunStatus::done);
}

void TestSyncAction::linkDialogCancelledSetsNothingUp()
{
    Computer pc(m_fake->address());
    // This computer is not linked, so the user run has to ask for an activation code first.
    QFuture<SyncRun> running = ui::runSync(pc.screen, *pc.providers, routes::SyncMode::user);
    auto *dialog = waitForDialog<online::OnlineLinkDialog>(&pc.window->window);
    QVERIFY(dialog);
    // The busy flag is raised only once the run really starts, so nothing is blocked while the
    // dialog is asking.
    QVERIFY(!SyncBusy::instance().value()); // not busy while the dialog asks
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Cancelling ends the run as not configured and says nothing, because the user chose it.
    QCOMPARE(await(running).status, SyncRunStatus::notConfigured);
    QCOMPARE(pc.message(), QString());

    // An automatic run asks nobody.
    QCOMPARE(pc.run(routes::SyncMode::automatic).status, SyncRunStatus::notConfigured);
    QCOMPARE(DialogHost::of(&pc.window->window).top(), nullptr);
}

void TestSyncAction::folderChosenAndUploadedInOneRun()
{
    Computer pc(m_fake->address());
    // The folder destination is chosen before any folder is known, so the run must ask for one.
    pc.store().update(pc.store().value().withDestination(sync::SyncDestination::folder));
    pc.addLot();
    QTemporaryDir cloud;
    QFuture<SyncRun> running = ui::runSync(pc.screen, *pc.providers, routes::SyncMode::user);
    QFileDialog *chooser = nullptr;
    // The folder dialog is found by its object name; the assignment inside the lambda keeps the
    // pointer for the following lines.
    QVERIFY(QTest::qWaitFor([&] { return (chooser = test::visibleFileDialog(QStringLiteral("kelvaraFolderDialog"))); }, 5000));
    chooser->setDirectory(cloud.path());
    QTest::mouseClick(test::acceptButton(chooser), Qt::LeftButton);
    QCOMPARE(await(running).status, SyncRunStatus::done);
    // The chosen folder is saved into the sync state by the same run that uploads to it.
    QCOMPARE(pc.store().value().folderPath.value_or(QString()), cloud.path());
    // The upload wrote the descriptor file into the program's subfolder of the chosen folder.
    QVERIFY(QFileInfo::exists(QDir(cloud.path()).filePath(QStringLiteral("Kelvara/kelvara.json"))));
    QCOMPARE(pc.message(), QStringLiteral("Archive uploaded to the cloud."));
    // A successful upload clears the dirty flag that the added lot raised.
    QVERIFY(!pc.store().value().dirty);
}

void TestSyncAction::uploadsThenDownloadsOnAnotherComputer()
{
    auto first = linked(QStringLiteral("Desk"));
    // Five pieces in one lot. The first computer uploads quietly in automatic mode, and the fake's
    // archive moves to revision 1.
    first->addLot(5);
    QCOMPARE(first->run(routes::SyncMode::automatic).status, SyncRunStatus::done);
    QCOMPARE(first->message(), QString()); // an upload is silent when automatic
    QCOMPARE(m_fake->archive.revision, 1);

    auto second = linked(QStringLiteral("Laptop"));
    // The second computer's first automatic run downloads the copy, and its own archive is backed
    // up.
    QCOMPARE(second->run(routes::SyncMode::automatic).status, SyncRunStatus::done);
    QCOMPARE(second->lots(), 1);
    // A download is told in both modes, with where this computer's archive is kept.
    const QDir backups(second->services->syncService().backupFolder());
    // Exactly one backup means one file for the archive that the download replaced.
    const QStringList kept = backups.entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    // The expected time is formatted from the fake's updatedAt in local time, exactly as the
    // message formats it.
    const QString saved = formatDateTime(QStringLiteral("en"), m_fake->archive.updatedAt.toLocalTime());
    QCOMPARE(second->message(), QStringLiteral("Downloaded the version saved by Desk on %1. This computer's previous "
                                               "archive is kept as %2.")
                                    .arg(saved, kept.first()));
    // Show opens the backup folder, not the backup file itself.
    QCOMPARE(pressShow(&second->window->window), QList<QUrl>{QUrl::fromLocalFile(backups.absolutePath())});
    second->clearMessage();
    // With nothing changed on either side, a user run reports that it is already up to date.
    QCOMPARE(second->run().status, SyncRunStatus::done);
    QCOMPARE(second->message(), QStringLiteral("Already up to date."));
}

void TestSyncAction::revokedTokenUnlinks()
{
    auto pc = linked();
    // The service forgets this device, so its next request is answered as an invalid token.
    m_fake->revoke(*pc->store().value().onlineDeviceId);
    pc->addLot();
    // Even an automatic run unlinks the device: its id is cleared, its secret is removed, and the
    // message is shown.
    QCOMPARE(pc->run(routes::SyncMode::automatic).status, SyncRunStatus::notConfigured);
    QVERIFY(!pc->store().value().onlineDeviceId.has_value());
    QVERIFY(pc->storage->secrets.isEmpty());
    QCOMPARE(pc->message(), QStringLiteral("This device is no longer activated: enter a new code."));
}

// The service no longer knows the device, and the sync state cannot be written as this computer
// unlinks it: the run the user started still ends with a word, and its failure reaches the caller.
void TestSyncAction::failedUnlinkIsSaid()
{
    auto pc = linked();
    m_fake->revoke(*pc->store().value().onlineDeviceId);
    pc->addLot();
    const QString stateFile = pc->dir.filePath(QStringLiteral("sync_state.json"));
    // The state file is replaced by a folder of the same name, so writing the unlinked state
    // fails.
    QVERIFY(QFile::remove(stateFile));
    QVERIFY(QDir().mkdir(stateFile));
    QFuture<SyncRun> running = ui::runSync(pc->screen, *pc->providers, routes::SyncMode::user);
    QVERIFY(test::waitFor(running));
    // The run's future carries the failure to the caller, yet the user still sees the unlink
    // message and the busy flag is cleared.
    QVERIFY(test::failureOf(running).has_value());
    QCOMPARE(pc->message(), QStringLiteral("This device is no longer activated: enter a new code."));
    QVERIFY(!SyncBusy::instance().value());
    // rmdir only succeeds on an empty folder, which also confirms that nothing was written into
    // it.
    QVERIFY(QDir().rmdir(stateFile));
}

void TestSyncAction::lockedKeyringIsARetry()
{
    auto pc = linked();
    pc->addLot();
    pc->restart(); // the token is read from the storage again
    // Reading the token from storage fails on the next run only, and this setting is reset further
    // down.
    pc->storage->failReads = true;
    const SyncRun run = pc->run(routes::SyncMode::automatic);
    QCOMPARE(run.status, SyncRunStatus::retry);
    // A storage failure keeps both the link and the stored secret, unlike a revoked token, and an
    // automatic run says nothing about it.
    QVERIFY(pc->store().value().onlineDeviceId.has_value());
    QCOMPARE(pc->storage->secrets.size(), 1);
    QCOMPARE(pc->message(), QString());
    pc->storage->failReads = false;
    // Once reads work again, the same link syncs normally.
    QCOMPARE(pc->run(routes::SyncMode::automatic).status, SyncRunStatus::done);
}

void TestSyncAction::quotaIsShownOnceWhenAutomatic()
{
    auto pc = linked();
    // A 10-byte quota makes the upload too large for the service.
    m_fake->quotaBytes = 10;
    pc->addLot();
    const QString quota = QStringLiteral("The archive is larger than the space available on Kelvara Online.");
    QCOMPARE(pc->run(routes::SyncMode::automatic).status, SyncRunStatus::blocked);
    // The first automatic run shows the quota. A second automatic run after clearing stays silent,
    // while a user run shows it again.
    QCOMPARE(pc->message(), quota);
    pc->clearMessage();
    QCOMPARE(pc->run(routes::SyncMode::automatic).status, SyncRunStatus::blocked);
    QCOMPARE(pc->message(), QString());
    QCOMPARE(pc->run(routes::SyncMode::user).status, SyncRunStatus::blocked);
    QCOMPARE(pc->message(), quota);
}

void TestSyncAction::unreachableIsSilentWhenAutomatic()
{
    auto pc = linked();
    pc->addLot();
    // Dropping the fake closes its port, so the saved address gets no answer.
    m_fake.reset(); // nobody answers at its address any more
    // Automatic mode retries silently; user mode gives the same status but shows the message.
    QCOMPARE(pc->run(routes::SyncMode::automatic).status, SyncRunStatus::retry);
    QCOMPARE(pc->message(), QString());
    QCOMPARE(pc->run(routes::SyncMode::user).status, SyncRunStatus::retry);
    QCOMPARE(pc->message(), QStringLiteral("The Kelvara Online server can't be reached: check your connection."));
    m_fake.emplace(); // for cleanup
}

void TestSyncAction::conflictKeepRemoteDownloads()
{
    auto desk = linked(QStringLiteral("Desk"));
    auto laptop = linked(QStringLiteral("Laptop"));
    // Desk uploads one piece and Laptop downloads it. Desk then adds 2 and uploads, so the copy
    // holds 1+2 = 3 pieces, while Laptop's local archive grows to 1+7+8 = 16 pieces.
    desk->addLot(1);
    QCOMPARE(desk->run().status, SyncRunStatus::done);
    QCOMPARE(laptop->run().status, SyncRunStatus::done);
    desk->addLot(2);
    QCOMPARE(desk->run().status, SyncRunStatus::done);
    laptop->addLot(7);
    laptop->addLot(8);

    // The backup folder is built from workDir here, as a separate path from backupFolder() used in
    // the earlier test.
    const QDir backups(QDir(laptop->services->syncService().workDir()).filePath(QStringLiteral("backup")));
    const qsizetype backupsBefore = backups.entryList(QDir::Files).size();
    // A conflict opens its dialog even in an automatic run, since only the user can choose which
    // archive to keep.
    QFuture<SyncRun> running = ui::runSync(laptop->screen, *laptop->providers, routes::SyncMode::automatic);
    auto *dialog = waitForDialog<AlertDialog>(&laptop->window->window);
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), QStringLiteral("syncConflictDialog"));
    QVERIFY(dialog->messageLabel()->text().contains(QLatin1String("saved by Desk")));
    // One lot on either side: the copy is the filled answer, last in the row.
    QPushButton *keepRemote = dialog->buttons().last();
    QCOMPARE(keepRemote->text(), QStringLiteral("Keep the online one"));
    QTest::mouseClick(keepRemote, Qt::LeftButton);
    QCOMPARE(await(running).status, SyncRunStatus::done);
    // After keeping the online copy, Laptop holds Desk's single lot.
    QCOMPARE(laptop->lots(), 1); // the desk's archive: one lot of 3 pieces
    // This computer's changes are kept aside, and the message says where.
    QCOMPARE(backups.entryList(QDir::Files).size(), backupsBefore + 1);
    const QString prefix = QStringLiteral("The other copy is kept. This computer's archive is saved as ");
    QVERIFY2(laptop->message().startsWith(prefix), qPrintable(laptop->message()));
    // The message ends with the backup file name followed by a period; chopping the period leaves
    // the name.
    const QString named = laptop->message().mid(prefix.size()).chopped(1);
    // The laptop's lot with its own 7 and 8 pieces.
    QCOMPARE(archive::inspectArchiveCopy(backups.filePath(named)).pieces, 16);

    // Its "Show" opens the folder of the backups.
    QCOMPARE(pressShow(&laptop->window->window), QList<QUrl>{QUrl::fromLocalFile(backups.absolutePath())});
    // Pressing Show also clears the message.
    QCOMPARE(laptop->message(), QString());
}

void TestSyncAction::secondRunIsBusy()
{
    auto pc = linked();
    pc->addLot();
    // The delayed descriptor keeps the first run waiting for about 300 ms.
    slowEmptyArchive();
    QFuture<SyncRun> first = ui::runSync(pc->screen, *pc->providers, routes::SyncMode::user);
    // The flag is raised before runSync returns, so a run started right after sees it.
    QVERIFY(SyncBusy::instance().value());
    // The second run returns busy at once, without waiting for the first or queueing behind it.
    QCOMPARE(pc->run(routes::SyncMode::automatic).status, SyncRunStatus::busy);
    QCOMPARE(await(first).status, SyncRunStatus::done);
    QVERIFY(!SyncBusy::instance().value());
}

void TestSyncAction::goneScreenGetsItsRealResult()
{
    auto pc = linked();
    pc->addLot();
    slowEmptyArchive();
    QFuture<SyncRun> running = ui::runSync(pc->screen, *pc->providers, routes::SyncMode::user);
    // The screen goes away while the run waits on the delayed descriptor, and the run still
    // uploads (revision 1) and reports done to its future, with no message shown.
    delete pc->screen;
    pc->screen = nullptr;
    QCOMPARE(await(running).status, SyncRunStatus::done);
    QCOMPARE(m_fake->archive.revision, 1);
    QCOMPARE(pc->message(), QString());
}

void TestSyncAction::runOutlivingItsOwnerEndsWithIt_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("servicesGo");
    // Each step is tried twice: once with only the providers gone, and once with the services gone
    // as well.
    for (const bool servicesGo : {false, true}) {
        const char *owner = servicesGo ? "the program ends" : "the hub goes";
        // Each step string is a prefix of the name that the folder channel receives for that
        // operation.
        QTest::addRow("%s while the folder is checked", owner) << "checkAccess" << servicesGo;
        QTest::addRow("%s while the descriptor is read", owner) << "readText kelvara.json" << servicesGo;
        QTest::addRow("%s while the copy is uploaded", owner) << "uploadFile" << servicesGo;
        QTest::addRow("%s while the descriptor is written", owner) << "writeText kelvara.json" << servicesGo;
    }
}

// The hub of the screens goes (or the whole program, as when its window closes) while a run the
// user started waits for the folder: the run ends with it, without a crash, a message or a flag
// left raised, and its future finishes.
void TestSyncAction::runOutlivingItsOwnerEndsWithIt()
{
    QFETCH(QString, step);
    QFETCH(bool, servicesGo);
    QTemporaryDir cloud;
    // The subfolder exists beforehand so the run reaches the held step instead of failing on a
    // missing folder.
    sync::makeSyncSubfolder(cloud.path());
    QPromise<void> gate;
    // Starting the promise leaves its future pending until finish(), which holds the chosen
    // operation.
    gate.start();
    bool held = false;
    // The channel calls this for each operation. Only the first one whose name starts with the
    // step gets the pending future; `held` makes every later one, including repeats, complete at
    // once.
    auto channel = std::make_shared<test::LocalFolderChannel>([&](const QString &name) {
        if (held || !name.startsWith(step))
            return QtFuture::makeReadyFuture();
        held = true;
        return gate.future();
    });
    // No online service; this computer syncs to the local folder only.
    test::SyncComputer pc(std::nullopt);
    pc.showWindow();
    pc.services->setFolderChannel(channel);
    // picking returns the sync state with the folder destination set to the cloud path.
    pc.store().update(test::LocalFolderChannel::picking(pc.store().value(), cloud.path()));
    await(pc.services->archive().repository()->addStock(QStringLiteral("3001"), 4, 1, QStringLiteral("N"), {}));

    QFuture<SyncRun> running = ui::runSync(pc.screen, *pc.providers, routes::SyncMode::user);
    // QTRY_VERIFY spins the event loop until the run reaches the held operation, and the busy flag
    // must be raised by then.
    QTRY_VERIFY(held);
    QVERIFY(SyncBusy::instance().value());
    // The providers, and in half of the rows the services too, are destroyed while the run waits
    // on the gate.
    pc.providers.reset();
    if (servicesGo)
        pc.services.reset();
    // Releasing the gate lets the run resume and find its owner gone. The run must end cancelled,
    // with the busy flag down and no message.
    gate.finish();
    QVERIFY(test::waitFor(running));
    QVERIFY(running.isCanceled());
    QVERIFY(!SyncBusy::instance().value());
    QCOMPARE(pc.message(), QString());
}

void TestSyncAction::userSuccessResetsTheScheduler()
{
    auto pc = linked();
    int runs = 0;
    // A scheduler whose run always reports blocked and counts its calls; both predicates always
    // answer true.
    sync::AutoSyncScheduler scheduler([&runs] {
        ++runs;
        return QtFuture::makeReadyFuture(SyncRun{SyncRunStatus::blocked, std::nullopt});
    }, [] { return true; }, [] { return true; });
    // setCurrent lets runSync reach this scheduler; clearCurrent at the end keeps later tests away
    // from this stack object.
    sync::AutoSyncScheduler::setCurrent(&scheduler);
    // onResume starts a scheduled run, which reports blocked and so blocks the scheduler.
    scheduler.onResume();
    QTRY_VERIFY(scheduler.isBlocked());
    QCOMPARE(pc->run(routes::SyncMode::automatic).status, SyncRunStatus::done);
    QVERIFY(scheduler.isBlocked()); // only a run of the user lifts it
    QCOMPARE(pc->run(routes::SyncMode::user).status, SyncRunStatus::done);
    QVERIFY(!scheduler.isBlocked());
    sync::AutoSyncScheduler::clearCurrent(&scheduler);
}

QTEST_MAIN(TestSyncAction)
#include "tst_sync_action.moc"
