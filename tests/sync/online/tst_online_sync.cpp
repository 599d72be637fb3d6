/*
 * Tests online sync against a fake HTTP service. Each test builds "computers": separate
 * AppServices homes in a temporary folder, each with a preferences file naming the service address
 * and an in-memory keychain kept per name across restarts. Computers link with codes from the
 * fake, run syncs, and compare outcomes, revisions and the fake's archive. To stage races, the
 * tests swap the fake's archive while a request is in flight, either through `requestReceived`
 * connections or by replacing a route. `init` makes a new folder and fake for every test function.
 */
#include <memory>
#include <optional>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "app_version.h"
#include "data/archive/archive_controller.h"
#include "support/fake_online_service.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/online/online_backend.h"
#include "sync/online/online_client.h"
#include "sync/sync_outcome_text.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::FakeOnlineService;
using kelvara::test::MemorySecureStorage;

namespace {

// Awaited so the row exists before the next sync. Each call adds one row to `lots`, which is what
// the later lot counts rely on.
void addLot(AppServices &services, const char *part)
{
    await(services.archive().repository()->addStock(QString::fromLatin1(part), 4, 1, "N", std::nullopt));
}

qint64 lotCount(archive::ArchiveController &archive)
{
    // Runs on the archive's database connection. The dereference assumes `count(*)` always yields
    // a value.
    return await(archive.repository()->database()->run(
        [](db::Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM lots")); }));
}

// Sets an environment variable for as long as it lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QString &value)
        : m_name(name)
    {
        // An empty value unsets the variable rather than setting it to empty, so the data rows' ""
        // means the variable is absent.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    // Unsets the variable on destruction, so the next data row starts without it.
    ~ScopedEnvironment() { qunsetenv(m_name); }

private:
    // Points at the caller's string, which must outlive this object; the tests pass a literal.
    const char *m_name;
};

} // namespace

// The service graph of two computers synchronising through the fake service.
class TestOnlineSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs `init` before and `cleanup` after each test function and each data row.
    void init();
    void cleanup();

    void serviceAddress_data();
    void serviceAddress();
    void twoComputersThroughTheService();
    void theTokenStaysWithTheServiceThatIssuedIt();
    void aCopyReplacedBeforeItsDownload_data();
    void aCopyReplacedBeforeItsDownload();
    void anUploadWhoseAnswerIsLost_data();
    void anUploadWhoseAnswerIsLost();
    void relinkingTheSameAccount_data();
    void relinkingTheSameAccount();

private:
    // A computer whose settings file names `serviceUrl` (none: no key); the same name again is
    // the same computer started anew.
    std::unique_ptr<AppServices> computer(const QString &name, const std::optional<QString> &serviceUrl);
    // A computer of this test linked to the service.
    std::unique_ptr<AppServices> linked(const QString &name)
    {
        // The fake's own address is written into the settings, so the client talks to it.
        auto services = computer(name, m_fake->address().toString());
        // Each link uses a fresh add code; the name doubles as the device name the service
        // records.
        await(services->linkOnline(m_fake->addCode(), name));
        return services;
    }
    SyncResult sync(AppServices &services, std::optional<ConflictChoice> choice = std::nullopt)
    {
        // Without `choice` this is a plain run; with one it answers a conflict met by an earlier
        // run.
        return await(services.syncService().sync(services.backend(), choice));
    }

    // Optional so that `init` can make a new folder for every test and `cleanup` can drop it.
    std::optional<QTemporaryDir> m_dir;
    // A new fake per test, so revisions start again at 1.
    std::optional<FakeOnlineService> m_fake;
    // Keyed by computer name. The shared pointer lets a restarted computer get the same keychain
    // and lets tests read its secrets.
    QHash<QString, std::shared_ptr<MemorySecureStorage>> m_storages;
};

void TestOnlineSync::init()
{
    m_dir.emplace();
    m_fake.emplace();
    // Must listen before any computer reads `address()`.
    QVERIFY(m_fake->listen());
}

void TestOnlineSync::cleanup()
{
    // Dropped in reverse order of creation; the folder goes last because every computer's home
    // lies inside it.
    m_storages.clear();
    m_fake.reset();
    m_dir.reset();
}

std::unique_ptr<AppServices> TestOnlineSync::computer(const QString &name, const std::optional<QString> &serviceUrl)
{
    // The same name gives the same folder, so the archive and sync state survive a restart.
    const QString home = m_dir->filePath(name);
    // Without a URL nothing is written, and a settings file from an earlier start stays as it was.
    if (serviceUrl)
        test::writeFile(QDir(home).filePath(QStringLiteral("preferences.json")),
                        QStringLiteral(R"({"onlineServiceUrl":"%1"})").arg(*serviceUrl).toUtf8());
    // The same keychain when the computer starts again.
    if (!m_storages.contains(name))
        m_storages.insert(name, std::make_shared<MemorySecureStorage>());
    // The storage pointer is shared, not copied, so secrets written here are visible through
    // `m_storages`.
    return AppServices::initialize(home, m_storages.value(name));
}

void TestOnlineSync::serviceAddress_data()
{
    QTest::addColumn<QString>("environment");
    // "-" means no settings file at all.
    QTest::addColumn<QString>("settings"); // "-": no key
    // An empty base URL also expects an empty host and no backend.
    QTest::addColumn<QString>("baseUrl");  // empty: no service
    // What a device token is bound to: the host, and a port that is not the scheme's own.
    QTest::addColumn<QString>("host");

    // With neither source set, the client is unconfigured.
    QTest::newRow("neither: no service") << "" << "-" << "" << "";
    // The API path "/kelvara/api/v1" is appended to whatever base is given, with the trailing
    // slash not doubled.
    QTest::newRow("the settings file") << "" << "https://kelvara.example/" << "https://kelvara.example/kelvara/api/v1"
                                       << "kelvara.example";
    QTest::newRow("below a path") << "" << "https://example.org/services" << "https://example.org/services/kelvara/api/v1"
                                  << "example.org";
    // Port 443 is kept in the URL but dropped from the host, being https's default.
    QTest::newRow("the scheme's own port") << "" << "https://example.org:443" << "https://example.org:443/kelvara/api/v1"
                                           << "example.org";
    // Port 8443 is not the default, so it stays in the host ("example.org:8443").
    QTest::newRow("another port") << "" << "https://example.org:8443" << "https://example.org:8443/kelvara/api/v1"
                                  << "example.org:8443";
    // Plain http is accepted for 127.0.0.1.
    QTest::newRow("this computer over http") << "" << "http://127.0.0.1:8766" << "http://127.0.0.1:8766/kelvara/api/v1"
                                             << "127.0.0.1:8766";
    // The IPv6 loopback keeps its brackets in the host.
    QTest::newRow("this computer over IPv6") << "" << "http://[::1]:8766" << "http://[::1]:8766/kelvara/api/v1"
                                             << "[::1]:8766";
    // When both are set, the environment wins.
    QTest::newRow("the environment first") << "https://a.example" << "https://b.example" << "https://a.example/kelvara/api/v1"
                                           << "a.example";
    // Plain http to a non-local host is refused, so the settings value is used instead.
    QTest::newRow("a refused environment") << "http://a.example" << "https://b.example" << "https://b.example/kelvara/api/v1"
                                           << "b.example";
    // Plain http to another host yields no service at all.
    QTest::newRow("http to another computer") << "" << "http://kelvara.example" << "" << "";
    // A value without a scheme is not taken as an address.
    QTest::newRow("not an address") << "" << "kelvara.example" << "" << "";
}

void TestOnlineSync::serviceAddress()
{
    QFETCH(QString, environment);
    QFETCH(QString, settings);
    QFETCH(QString, baseUrl);
    QFETCH(QString, host);

    // Lives until the end of the function, covering the whole initialisation below.
    const ScopedEnvironment variable("KELVARA_ONLINE_URL", environment);
    // "-" becomes `nullopt`, so no settings file is written.
    const auto services = computer(QStringLiteral("pc"), settings == QLatin1String("-") ? std::nullopt : std::optional(settings));
    const OnlineClient &client = services->onlineClient();
    QCOMPARE(client.isConfigured(), !baseUrl.isEmpty());
    QCOMPARE(client.baseUrl().toString(), baseUrl);
    QCOMPARE(client.host(), host);
    // The agent combines the app's version and the platform name.
    QCOMPARE(client.userAgent(), QStringLiteral("Kelvara/%1 (%2)").arg(services->appVersion(), platformName()));

    // A linked device has an online destination only where there is a service.
    services->syncStateStore().update(SyncState().withOnline(QStringLiteral("Anna"), QStringLiteral("d1"), client.host()));
    // The state now claims an online link to this client's host; the backend exists only when a
    // service is configured.
    const std::shared_ptr<SyncBackend> backend = services->backend();
    // When present, the backend must be the online one, not some other kind.
    QCOMPARE(bool(std::dynamic_pointer_cast<OnlineSyncBackend>(backend)), !baseUrl.isEmpty());
    QCOMPARE(bool(backend), !baseUrl.isEmpty());
}

void TestOnlineSync::twoComputersThroughTheService()
{
    // Both computers name the same fake in their settings.
    const QString service = m_fake->address().toString();
    const auto laptop = computer(QStringLiteral("laptop"), service);
    const auto desktop = computer(QStringLiteral("desktop"), service);
    await(laptop->archive().repository()->addStock("3001", 4, 10, "N", std::nullopt));
    // Before linking there is no destination at all.
    QCOMPARE(laptop->backend(), nullptr);

    const ClaimResult laptopLink = await(laptop->linkOnline(m_fake->addCode(), QStringLiteral("Laptop")));
    // Exactly one secret: "kelvara-online/", the host and port, "/", then the device id.
    QCOMPARE(m_storages[QStringLiteral("laptop")]->secrets.keys(),
             QStringList{QStringLiteral("kelvara-online/127.0.0.1:%1/").arg(m_fake->address().port()) + laptopLink.deviceId});
    // The first upload creates revision 1, stamped with the device name given at linking.
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);
    QCOMPARE(m_fake->archive.revision, 1);
    QCOMPARE(m_fake->archive.device, QStringLiteral("Laptop"));

    await(desktop->linkOnline(m_fake->addCode(), QStringLiteral("Desktop")));
    // The desktop has no archive of the service's yet, so it downloads and adopts the laptop's
    // archive id.
    QCOMPARE(sync(*desktop).outcome, SyncOutcome::downloaded);
    QCOMPARE(await(desktop->archive().archiveId()), await(laptop->archive().archiveId()));
    QCOMPARE(lotCount(desktop->archive()), 1);
    // Immediately syncing again finds nothing to do.
    QCOMPARE(sync(*desktop).outcome, SyncOutcome::upToDate);

    // Both change. The laptop's upload lands while the desktop's is on its way.
    await(laptop->archive().repository()->addStock("3003", 2, 5, "N", std::nullopt));
    // Each side now holds a change the other lacks: 3003 on the laptop, 3004 on the desktop.
    await(desktop->archive().repository()->addStock("3004", 2, 5, "N", std::nullopt));
    // A snapshot of revision 1, used to roll the fake back after the laptop's upload.
    const FakeOnlineService::Archive first = m_fake->archive;
    // The laptop's upload creates revision 2.
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);
    // The fake is reset to revision 1 and revision 2 is held in `second`, so the desktop first
    // sees revision 1.
    const FakeOnlineService::Archive second = std::exchange(m_fake->archive, first);
    // Revision 2 reappears just as the desktop's upload arrives. That upload is based on 1, so the
    // service refuses it.
    const auto landing = connect(&m_fake->server, &test::HttpTestServer::requestReceived, this,
                                 [this, second](const test::RecordedRequest &request) {
                                     if (request.method == "PUT")
                                         m_fake->archive = second;
                                 });
    const SyncResult refused = sync(*desktop);
    // Disconnected so that later uploads are not reset to revision 2.
    disconnect(landing);
    QCOMPARE(refused.outcome, SyncOutcome::conflict);
    // The conflict reports the service's copy: revision 2 from the laptop.
    QCOMPARE(refused.remote->revision, 2);
    QCOMPARE(refused.remote->device, QStringLiteral("Laptop"));
    // The refused run records nothing; the desktop still knows only revision 1 and stays dirty.
    QCOMPARE(desktop->syncStateStore().value().lastRevision, std::optional<qint64>(1));
    QVERIFY(desktop->syncStateStore().value().dirty);

    // The desktop keeps its own; the laptop then takes it.
    QCOMPARE(sync(*desktop, ConflictChoice{ConflictResolution::keepLocal, *refused.remote}).remote->revision, 3);
    // The keep-local upload names revision 2, the copy it answered, as its base; it becomes
    // revision 3.
    QCOMPARE(m_fake->server.requests().last().target, QByteArray("/kelvara/api/v1/archive/db?base=2"));
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::downloaded);
    // Two lots, 3001 and 3004, because keeping the desktop's copy left out the laptop's 3003.
    QCOMPARE(lotCount(laptop->archive()), 2);

    // Unlinked, the laptop has no destination and the service no longer knows it.
    await(laptop->unlinkOnline());
    // After unlinking, the backend is gone, the service forgets the token, and the keychain is
    // emptied.
    QCOMPARE(laptop->backend(), nullptr);
    QVERIFY(!m_fake->deviceWithToken(laptopLink.token));
    QVERIFY(m_storages[QStringLiteral("laptop")]->secrets.isEmpty());
}

void TestOnlineSync::theTokenStaysWithTheServiceThatIssuedIt()
{
    // A computer with a path for `reset` below, so the same home can be started again.
    auto laptop = computer(QStringLiteral("laptop"), m_fake->address().toString());
    await(laptop->archive().repository()->addStock("3001", 4, 10, "N", std::nullopt));
    const ClaimResult link = await(laptop->linkOnline(m_fake->addCode(), QStringLiteral("Laptop")));
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);

    // The settings now name another service: the device is not linked there, and nothing
    // carrying the first service's token reaches it.
    FakeOnlineService other;
    QVERIFY(other.listen());
    // The first instance is released before the same home is opened again.
    laptop.reset();
    // The same home now names the second fake.
    laptop = computer(QStringLiteral("laptop"), other.address().toString());
    // The recorded link belongs to the first host, so there is no destination here.
    QVERIFY(!laptop->backend());
    // The stored token is not offered to the new host; the call fails with `invalidToken` without
    // sending anything, as the next check confirms.
    const std::optional<QString> refused = test::failureOf(laptop->onlineClient().account());
    QVERIFY2(refused && refused->startsWith(QLatin1String("OnlineException(invalidToken")), qPrintable(refused.value_or("none")));
    QCOMPARE(other.server.requests().size(), 0);
    // Unlinking tells neither service and forgets the first service's token.
    await(laptop->unlinkOnline());
    // Unlinking sends nothing to the new service either.
    QCOMPARE(other.server.requests().size(), 0);
    // The first service still knows the device, since it was never told.
    QVERIFY(m_fake->deviceWithToken(link.token));
    // The first service's token is gone from the keychain all the same.
    QVERIFY(m_storages[QStringLiteral("laptop")]->secrets.isEmpty());

    // Linked again there, it syncs with it.
    await(laptop->linkOnline(other.addCode(), QStringLiteral("Laptop")));
    // The state records the new client's host as the online host.
    QCOMPARE(laptop->syncStateStore().value().onlineHost, std::optional(laptop->onlineClient().host()));
    // The new service starts at revision 1.
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);
    QCOMPARE(other.archive.revision, 1);
    // No request to the new service carries the first service's token.
    for (const test::RecordedRequest &request : other.server.requests())
        QVERIFY(request.header("Authorization") != "Bearer " + link.token.toLatin1());
}

void TestOnlineSync::aCopyReplacedBeforeItsDownload_data()
{
    QTest::addColumn<bool>("digest");
    // With a digest, the downloaded bytes can be checked against the description.
    QTest::newRow("described with its digest") << true;
    // Then only the descriptor asked again after the download tells.
    QTest::newRow("described without one") << false;
}

void TestOnlineSync::aCopyReplacedBeforeItsDownload()
{
    QFETCH(bool, digest);
    // Set before linking, so every descriptor of this fake follows the row.
    m_fake->describesDigest = digest;
    const auto laptop = linked(QStringLiteral("Laptop"));
    const auto desktop = linked(QStringLiteral("Desktop"));
    addLot(*laptop, "3001");
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);
    const FakeOnlineService::Archive first = m_fake->archive;
    addLot(*laptop, "3003");
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);
    // The fake is rolled back to revision 1 and holds revision 2 aside.
    const FakeOnlineService::Archive second = std::exchange(m_fake->archive, first);

    // The desktop is told of revision 1; revision 2 lands before the desktop downloads.
    const QString download = FakeOnlineService::path(QStringLiteral("/archive/db"));
    // As the desktop downloads, revision 2 is swapped in, so the bytes differ from the revision 1
    // just described.
    const auto landing = connect(&m_fake->server, &test::HttpTestServer::requestReceived, this,
                                 [this, second, download](const test::RecordedRequest &request) {
                                     if (request.method == "GET" && request.path == download)
                                         m_fake->archive = second;
                                 });
    // The mismatch surfaces as `CopyNotReadyError`, not as a result.
    QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, await(desktop->syncService().sync(desktop->backend())));
    disconnect(landing);
    // Revision 2 was not taken for revision 1: nothing is recorded, nothing replaced.
    QCOMPARE(desktop->syncStateStore().value().lastRevision, std::nullopt);
    // The desktop's archive is left empty as before.
    QCOMPARE(lotCount(desktop->archive()), 0);

    // The next run takes revision 2 for what it is.
    const SyncResult next = sync(*desktop);
    // With the fake steady at revision 2, the download goes through.
    QCOMPARE(next.outcome, SyncOutcome::downloaded);
    QCOMPARE(next.remote->revision, 2);
    QCOMPARE(desktop->syncStateStore().value().lastRevision, std::optional<qint64>(2));
    // Both of the laptop's lots arrive.
    QCOMPARE(lotCount(desktop->archive()), 2);
    QCOMPARE(sync(*desktop).outcome, SyncOutcome::upToDate);
}

void TestOnlineSync::anUploadWhoseAnswerIsLost_data()
{
    QTest::addColumn<bool>("resent");
    // Whether a change is made after the lost upload, before the next run.
    QTest::addColumn<bool>("changedSince");
    // Every answer of the run is lost: the run fails, and the next one finds the copy.
    QTest::newRow("lost, nothing changed since") << false << false;
    // The copy is lost as before, and the laptop changes again before its next run.
    QTest::newRow("lost, changed again since") << false << true;
    // The upload is sent again (as the network layer does after a broken connection) and
    // refused: the service already holds it.
    QTest::newRow("sent again and refused") << true << false;
}

// Establishes revision 1 first, so the lost upload would become revision 2.
void TestOnlineSync::anUploadWhoseAnswerIsLost()
{
    QFETCH(bool, resent);
    QFETCH(bool, changedSince);
    const auto laptop = linked(QStringLiteral("Laptop"));
    addLot(*laptop, "3001");
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);

    // The service takes the next upload, and its answer never comes back.
    addLot(*laptop, "3003");
    // Shared so the route sees it cleared after the lost run.
    auto losing = std::make_shared<bool>(true);
    m_fake->server.route("PUT", FakeOnlineService::path(QStringLiteral("/archive/db")),
                         [this, losing, resent](const test::RecordedRequest &request) {
                             // The fake applies the upload whatever becomes of the reply.
                             test::HttpReply reply = m_fake->answer(request);
                             // Answering the same request a second time is the resend; the service
                             // already holds this copy, so the reply is the refusal that the
                             // client receives.
                             if (*losing && resent)
                                 return m_fake->answer(request);
                             // Drops the connection so the client never receives an answer.
                             if (*losing)
                                 reply.fault = test::HttpReply::Fault::drop;
                             return reply;
                         });
    if (resent) {
        const SyncResult taken = sync(*laptop);
        // The client recognises the refused resend as its own copy, revision 2.
        QCOMPARE(taken.outcome, SyncOutcome::uploaded);
        QCOMPARE(taken.remote->revision, 2);
    } else {
        // Without a reply, the run fails as unreachable, and the recorded revision stays at 1.
        const std::optional<QString> failure = test::failureOf(laptop->syncService().sync(laptop->backend()));
        QVERIFY2(failure && failure->startsWith(QLatin1String("OnlineException(unreachable")), qPrintable(failure.value_or("none")));
        QCOMPARE(laptop->syncStateStore().value().lastRevision, std::optional<qint64>(1));
    }
    // In every row the service holds revision 2.
    QCOMPARE(m_fake->archive.revision, 2);
    *losing = false;

    // The next run knows that copy as its own: no conflict, and nothing left behind.
    if (changedSince)
        addLot(*laptop, "3004");
    // The next run must treat revision 2 as its own and not raise a conflict.
    const SyncResult next = sync(*laptop);
    QCOMPARE(next.outcome, changedSince ? SyncOutcome::uploaded : SyncOutcome::upToDate);
    QCOMPARE(m_fake->archive.revision, changedSince ? 3 : 2);
    QVERIFY(!laptop->syncStateStore().value().dirty);
    // A fresh computer checks what the service actually holds: 2 lots, or 3 with the later change.
    const auto desktop = linked(QStringLiteral("Desktop"));
    QCOMPARE(sync(*desktop).outcome, SyncOutcome::downloaded);
    QCOMPARE(lotCount(desktop->archive()), changedSince ? 3 : 2);
}

void TestOnlineSync::relinkingTheSameAccount_data()
{
    // Whether the archive changes between the first upload and linking again.
    QTest::addColumn<bool>("changedBefore");
    QTest::newRow("nothing changed") << false;
    QTest::newRow("a change made before linking again") << true;
}

void TestOnlineSync::relinkingTheSameAccount()
{
    QFETCH(bool, changedBefore);
    const auto laptop = linked(QStringLiteral("Laptop"));
    addLot(*laptop, "3001");
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::uploaded);
    if (changedBefore)
        addLot(*laptop, "3003");

    // Linked again (another device of the same account): the copy there is the one this
    // computer uploaded, so there is no conflict to ask about.
    await(laptop->linkOnline(m_fake->addCode(), QStringLiteral("Laptop")));
    // Linking again clears the recorded revision.
    QCOMPARE(laptop->syncStateStore().value().lastRevision, std::nullopt);
    const SyncResult again = sync(*laptop);
    // Even with no recorded revision, the copy is recognised as this computer's: a change uploads
    // revision 2, otherwise nothing happens.
    QCOMPARE(again.outcome, changedBefore ? SyncOutcome::uploaded : SyncOutcome::upToDate);
    QCOMPARE(m_fake->archive.revision, changedBefore ? 2 : 1);
    QVERIFY(!laptop->syncStateStore().value().dirty);
    QCOMPARE(sync(*laptop).outcome, SyncOutcome::upToDate);
}

// A main without a GUI application; the moc include below is needed for `Q_OBJECT` in a .cpp file.
QTEST_GUILESS_MAIN(TestOnlineSync)
#include "tst_online_sync.moc"
