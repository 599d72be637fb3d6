/*
 * Tests the online link, which claims a device with a one-time code, keeps the device's token in
 * secure storage under a key made of the service's host and the device id, and records device,
 * host and account name in the sync state. Each test gets a temporary directory for the state
 * file, a listening fake service and an in-memory storage that counts reads and can fail or hold
 * them. restart() rebuilds the token cache, the client and the link over the same storage and
 * state, which acts like a new run of the program. The client gets its token by calling back into
 * the link, so the link and the client are built and torn down together.
 */
#include <memory>
#include <optional>

#include <QTemporaryDir>
#include <QtTest>

#include "app_version.h"
#include "support/fake_online_service.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/online/online_client.h"
#include "sync/online/online_link.h"
#include "sync/online/token_store.h"
#include "sync/sync_state_store.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::FakeOnlineService;
using kelvara::test::HttpReply;
using kelvara::test::MemorySecureStorage;

namespace {

// Turns a path relative to the service's API into the full path the fake serves, for queueing
// replies and matching recorded requests.
QString linkApi(const QString &relative)
{
    return FakeOnlineService::path(relative);
}

} // namespace

// One computer's link: the fake service, the client whose token comes from the link, the
// token store over a storage in memory and the sync state in a real file.
class TestOnlineLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init before each test function and cleanup after it, so no test sees another's
    // devices, secrets or state file.
    void init();
    void cleanup();

    void linkStoresTheTokenAndTheState();
    void relinkingReplacesThePreviousDevice();
    void relinkingTheSameDeviceKeepsItsToken();
    // Each _data function supplies the rows its test function of the same name runs once per row.
    void aTokenThatCannotBeStoredIsRevoked_data();
    void aTokenThatCannotBeStoredIsRevoked();
    void refusedCodesChangeNothing();
    void unlink_data();
    void unlink();
    void tokensAreReadOncePerRun();
    void aFailingStorageKeepsTheToken();
    void keysFollowTheState_data();
    void keysFollowTheState();
    void aReadBegunBeforeAWriteDoesNotUndoIt();

private:
    // The service's host and port, as the link records it.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_fake->address().port()); }
    QString key(const QString &deviceId) const { return QStringLiteral("kelvara-online/%1/%2").arg(host(), deviceId); }
    const SyncState &state() const { return m_store->value(); }
    // The fake issues a fresh code on every call, so each call claims a new device with its own id
    // and token.
    ClaimResult linkWithNewCode() { return await(m_link->link(m_fake->addCode(), QStringLiteral("Laptop"))); }
    // A new run of the program: an empty token cache over the same storage.
    void restart();

    // The link is emplaced over references to the client, the token store and the sync state
    // store, so those must outlive it. The storage is shared so that each token store made by
    // restart sees the same secrets and counters.
    std::optional<QTemporaryDir> m_dir;
    std::optional<FakeOnlineService> m_fake;
    std::shared_ptr<MemorySecureStorage> m_storage;
    std::optional<SecureTokenStore> m_tokens;
    std::unique_ptr<SyncStateStore> m_store;
    std::optional<OnlineClient> m_client;
    std::optional<OnlineLink> m_link;
};

// A failed listen ends the test at once, before anything is built over an address that serves
// nothing.
void TestOnlineLink::init()
{
    m_dir.emplace();
    m_fake.emplace();
    QVERIFY(m_fake->listen());
    m_storage = std::make_shared<MemorySecureStorage>();
    // Loaded from a file in the fresh directory, so every test starts with no link in its state.
    m_store = SyncStateStore::load(m_dir->filePath(QStringLiteral("sync_state.json")));
    restart();
}

void TestOnlineLink::restart()
{
    // The link refers to the client, so it goes first. The client's token callback reaches the
    // link through this, not through a copy, so it always uses whichever link exists when a
    // request is made.
    m_link.reset();
    m_client.reset();
    // A new token store starts with an empty cache, so the next token lookup reads the storage
    // again and raises its read count.
    m_tokens.emplace(m_storage);
    OnlineServer server;
    server.address = m_fake->address();
    m_client.emplace(server, userAgent(QStringLiteral("2.0")), platformName(), [this] { return m_link->token(); });
    m_link.emplace(*m_client, *m_tokens, *m_store);
}

void TestOnlineLink::cleanup()
{
    // Torn down in reverse dependence: the link before what it refers to, and the directory last
    // because the state file lives in it.
    m_link.reset();
    m_client.reset();
    m_tokens.reset();
    m_store.reset();
    m_storage.reset();
    m_fake.reset();
    m_dir.reset();
}

void TestOnlineLink::linkStoresTheTokenAndTheState()
{
    // No device is in the state yet, so there is no token.
    QCOMPARE(await(m_link->token()), std::nullopt);

    const ClaimResult claimed = linkWithNewCode();
    const FakeOnlineService::Device device = m_fake->devices.last();
    QCOMPARE(claimed.deviceId, device.id);
    // Exactly one secret, under the key of this host and device.
    QCOMPARE(m_storage->secrets, (QHash<QString, QString>{{key(device.id), device.token}}));
    QCOMPARE(state().onlineDeviceId, std::optional(device.id));
    QCOMPARE(state().onlineHost, std::optional(host()));
    QCOMPARE(state().onlineAccountName, std::optional(m_fake->accountName));
    // Written, not only current: what the next start reads.
    QCOMPARE(SyncStateStore::load(m_store->path())->value(), state());
    // The token never goes into the sync state's file.
    QVERIFY(!test::readFile(m_store->path()).contains(device.token.toLatin1()));

    QCOMPARE(await(m_link->token()), std::optional(device.token));
    QCOMPARE(await(m_client->account()).name, m_fake->accountName);
    QCOMPARE(m_fake->server.requests().last().header("Authorization"), "Bearer " + device.token.toLatin1());
    // The token written while linking is served from the cache, so the storage is never read in
    // this run.
    QCOMPARE(m_storage->reads, 0);
}

void TestOnlineLink::relinkingReplacesThePreviousDevice()
{
    // Marks the archive as already synced at revision 5, then fetches its descriptor so the client
    // caches it for the first device.
    m_fake->archive.revision = 5;
    m_fake->archive.archiveId = QStringLiteral("a");
    const ClaimResult first = linkWithNewCode();
    m_store->update(state().copyWith({.lastRevision = 5, .lastArchiveId = QStringLiteral("a"), .dirty = false}));
    QVERIFY(await(m_client->archiveInfo()));

    const ClaimResult second = linkWithNewCode();
    QVERIFY(first.deviceId != second.deviceId);
    QCOMPARE(m_storage->secrets, (QHash<QString, QString>{{key(second.deviceId), second.token}}));
    QCOMPARE(state().onlineDeviceId, std::optional(second.deviceId));
    // The service is not told about the device replaced.
    QVERIFY(m_fake->deviceWithToken(first.token));
    // The online destination's bookkeeping belonged to the other link.
    QCOMPARE(state().lastRevision, std::nullopt);
    QCOMPARE(state().lastArchiveId, std::nullopt);
    // Dirty after relinking, so the next sync treats the new device's archive as unknown rather
    // than trusting the old revision.
    QCOMPARE(state().dirty, true);
    QCOMPARE(await(m_link->token()), std::optional(second.token));
    // The descriptor kept for the other device is forgotten.
    QCOMPARE(m_client->cachedInfo(), std::nullopt);
    await(m_client->archiveInfo());
    // With the cached descriptor dropped, the fetch is unconditional and carries no validator from
    // the other device.
    QVERIFY(!m_fake->server.requestsTo(linkApi("/archive")).last().hasHeader("If-None-Match"));
}

void TestOnlineLink::relinkingTheSameDeviceKeepsItsToken()
{
    const ClaimResult first = linkWithNewCode();
    // The queued reply answers any code, which is why the code sent below is arbitrary. It returns
    // the first device's id with a new token.
    const QByteArray again = QStringLiteral(R"({"device_id":"%1","token":"renewed-token","account":{"nome":"Anna"}})")
                                 .arg(first.deviceId)
                                 .toUtf8();
    m_fake->server.enqueue("POST", linkApi("/devices/claim"), HttpReply::json(again, 201));
    const ClaimResult second = await(m_link->link(QStringLiteral("ANYCODE23456"), QStringLiteral("Laptop")));

    QCOMPARE(second.deviceId, first.deviceId);
    // The renewed token replaces the old one under the same key instead of adding a second entry.
    // It is then read back from storage after restart.
    QCOMPARE(m_storage->secrets, (QHash<QString, QString>{{key(first.deviceId), QStringLiteral("renewed-token")}}));
    QCOMPARE(await(m_link->token()), std::optional<QString>(QStringLiteral("renewed-token")));
    restart();
    QCOMPARE(await(m_link->token()), std::optional<QString>(QStringLiteral("renewed-token")));
    QCOMPARE(state().onlineAccountName, std::optional<QString>(QStringLiteral("Anna")));
}

void TestOnlineLink::aTokenThatCannotBeStoredIsRevoked_data()
{
    // An empty id lets the fake issue its own. The others are returned by the service and cannot
    // form a storage key: dot, dot-dot or a slash.
    QTest::addColumn<QString>("deviceId"); // empty: the service's own
    QTest::addColumn<bool>("storageLocked");

    QTest::newRow("the keyring is locked") << "" << true;
    QTest::newRow("device id ..") << ".." << false;
    QTest::newRow("device id .") << "." << false;
    QTest::newRow("device id with a slash") << "a/../b" << false;
}

void TestOnlineLink::aTokenThatCannotBeStoredIsRevoked()
{
    QFETCH(QString, deviceId);
    QFETCH(bool, storageLocked);

    const QString token = QStringLiteral("fresh-token");
    if (!deviceId.isEmpty()) {
        const QByteArray answer =
            QStringLiteral(R"({"device_id":"%1","token":"%2","account":{}})").arg(deviceId, token).toUtf8();
        m_fake->server.enqueue("POST", linkApi("/devices/claim"), HttpReply::json(answer, 201));
    }
    m_storage->failWrites = storageLocked;
    const SyncState before = state();

    // Linking must fail as a whole: the state file and the storage stay untouched.
    QVERIFY(test::failureOf(m_link->link(m_fake->addCode(), QStringLiteral("Laptop"))));
    QCOMPARE(state(), before);
    QVERIFY(m_storage->secrets.isEmpty());
    // The device just made is unlinked with the token that could not be kept.
    const test::RecordedRequest revoke = m_fake->server.requests().last();
    QCOMPARE(revoke.method, QByteArray("DELETE"));
    QCOMPARE(revoke.path, linkApi("/devices/me"));
    if (storageLocked) {
        // The fake issued this device itself, so the revoke removes it from its list. The queued
        // replies name devices the fake never made, so only the token the revoke carried can be
        // checked.
        QCOMPARE(m_fake->devices.size(), 0);
    } else {
        QCOMPARE(revoke.header("Authorization"), "Bearer " + token.toLatin1());
    }
}

void TestOnlineLink::refusedCodesChangeNothing()
{
    const ClaimResult linked = linkWithNewCode();
    const SyncState before = state();
    const auto secrets = m_storage->secrets;

    // Expired one second ago, so the service refuses it as expired rather than unknown.
    const QString expired = m_fake->addCode(QDateTime::currentDateTimeUtc().addSecs(-1));
    const QString used = m_fake->addCode();
    // A separate client without a token callback spends this code, so the link's own claim below
    // finds it already used.
    await(OnlineClient(m_client->server(), QStringLiteral("Kelvara/2"), platformName(), {}).claim(used, QStringLiteral("PC")));
    for (const auto &[code, kind] : {std::pair(QStringLiteral("UNKNOWN23456"), OnlineError::invalidCode),
                                     std::pair(expired, OnlineError::codeExpired), std::pair(used, OnlineError::codeUsed)}) {
        try {
            await(m_link->link(code, QStringLiteral("Laptop")));
            QFAIL("a refused code linked");
        } catch (const OnlineException &e) {
            QCOMPARE(int(e.error()), int(kind));
        }
    }
    QCOMPARE(state(), before);
    QCOMPARE(m_storage->secrets, secrets);
    QCOMPARE(await(m_link->token()), std::optional(linked.token));
}

void TestOnlineLink::unlink_data()
{
    QTest::addColumn<bool>("notify");
    // A status of 0 leaves the fake's own handler in place. A dropped reply closes the connection
    // without an answer.
    QTest::addColumn<HttpReply>("answer"); // status 0: the service's own
    QTest::addColumn<bool>("unlinked");

    HttpReply own;
    own.status = 0;
    HttpReply dropped;
    dropped.fault = HttpReply::Fault::drop;
    QTest::newRow("without telling the service") << false << own << true;
    QTest::newRow("the service forgets the device") << true << own << true;
    // A 401 still counts as unlinked: the service already no longer accepts the token.
    QTest::newRow("the service no longer knows the token")
        << true << HttpReply::json(R"({"errore":"token-non-valido"})", 401) << true;
    QTest::newRow("the service cannot be reached") << true << dropped << false;
    QTest::newRow("the service fails") << true << HttpReply::json(R"({"errore":"errore-server"})", 500) << false;
}

void TestOnlineLink::unlink()
{
    QFETCH(bool, notify);
    QFETCH(HttpReply, answer);
    QFETCH(bool, unlinked);

    const ClaimResult linked = linkWithNewCode();
    m_store->update(state().copyWith({.lastRevision = 3, .lastArchiveId = QStringLiteral("a"), .dirty = false}));
    const SyncState before = state();
    if (answer.status != 0)
        m_fake->server.route("DELETE", linkApi("/devices/me"), answer);
    // Clears linking's requests, so the counts below cover only the unlink.
    m_fake->server.clearRequests();

    const std::optional<QString> failure = test::failureOf(m_link->unlink(notify));
    QCOMPARE(m_fake->server.requests().isEmpty(), !notify);
    if (notify)
        QCOMPARE(m_fake->server.requests().first().header("Authorization"), "Bearer " + linked.token.toLatin1());
    if (!unlinked) {
        QVERIFY(failure);
        QCOMPARE(state(), before);
        QCOMPARE(m_storage->secrets.value(key(linked.deviceId)), linked.token);
        QCOMPARE(await(m_link->token()), std::optional(linked.token));
        return;
    }
    QCOMPARE(failure, std::nullopt);
    // On success only the online fields are cleared, and that is also what the file now holds.
    QCOMPARE(state(), before.withoutOnline());
    QCOMPARE(SyncStateStore::load(m_store->path())->value(), state());
    QVERIFY(m_storage->secrets.isEmpty());
    QCOMPARE(await(m_link->token()), std::nullopt);
    // Nothing more to do the second time.
    await(m_link->unlink(notify));
    // The second unlink finds no link and sends nothing, so the count stays at 1 or 0.
    QCOMPARE(m_fake->server.requests().size(), notify ? 1 : 0);
}

void TestOnlineLink::tokensAreReadOncePerRun()
{
    const ClaimResult linked = linkWithNewCode();
    restart();
    // Three requests and one direct lookup each need the token, yet the storage is read once, on
    // the first.
    for (int i = 0; i < 3; ++i)
        await(m_client->account());
    QCOMPARE(await(m_link->token()), std::optional(linked.token));
    QCOMPARE(m_storage->reads, 1);

    // After a delete the token is known to be gone: no read asks the storage.
    await(m_tokens->remove(key(linked.deviceId)));
    QCOMPARE(await(m_tokens->read(key(linked.deviceId))), std::nullopt);
    QCOMPARE(m_storage->reads, 1);
    // Nor is the storage asked without a link.
    m_store->update(state().withoutOnline());
    restart();
    QCOMPARE(await(m_link->token()), std::nullopt);
    QCOMPARE(m_storage->reads, 1);
}

void TestOnlineLink::aFailingStorageKeepsTheToken()
{
    const ClaimResult linked = linkWithNewCode();
    restart();
    m_storage->failReads = true;
    m_fake->server.clearRequests();

    // The keyring is locked: a failure, not "no token", so the device stays linked...
    QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(m_link->token()));
    // The client's request also fails on the token lookup, before anything is sent.
    QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(m_client->account()));
    QCOMPARE(m_fake->server.requests().size(), 0);
    QCOMPARE(m_storage->secrets.value(key(linked.deviceId)), linked.token);
    QCOMPARE(state().onlineDeviceId, std::optional(linked.deviceId));

    // ...and the next try asks the storage again.
    m_storage->failReads = false;
    QCOMPARE(await(m_link->token()), std::optional(linked.token));
    // Three reads: the failed lookup, the failed lookup behind the account request, and the
    // successful one. A failure is not cached, so each try asks again.
    QCOMPARE(m_storage->reads, 3);
}

void TestOnlineLink::keysFollowTheState_data()
{
    QTest::addColumn<QString>("deviceId");
    // "%client" in the key column is replaced by the fake's host and port.
    QTest::addColumn<QString>("stateHost"); // empty: none in the state; "client": the client's
    QTest::addColumn<QString>("key");       // the key of the state's device; empty: none
    QTest::addColumn<bool>("sent");         // whether its token is given to the client

    QTest::newRow("the client's host") << "d7" << "client" << "kelvara-online/%client/d7" << true;
    QTest::newRow("no host: the client's") << "d7" << "" << "kelvara-online/%client/d7" << true;
    // The token goes only to the service that issued it: at another address the device is not
    // linked, and the storage is not even asked.
    QTest::newRow("another host") << "d7" << "kelvara.example" << "kelvara-online/kelvara.example/d7" << false;
    // Without the port, the host recorded in the state differs from the client's host and port, so
    // the token is not sent.
    QTest::newRow("the same host at another port") << "d7" << "127.0.0.1" << "kelvara-online/127.0.0.1/d7" << false;
    QTest::newRow("device id ..") << ".." << "client" << "" << false;
    QTest::newRow("device id with a slash") << "a/b" << "client" << "" << false;
}

void TestOnlineLink::keysFollowTheState()
{
    QFETCH(QString, deviceId);
    QFETCH(QString, stateHost);
    QFETCH(QString, key);
    QFETCH(bool, sent);

    key.replace(QLatin1String("%client"), host());
    // The rows with an unusable device id have no key, so nothing is stored for them.
    if (!key.isEmpty())
        m_storage->secrets.insert(key, QStringLiteral("stored"));
    SyncState linked;
    linked.onlineDeviceId = deviceId;
    if (!stateHost.isEmpty())
        linked.onlineHost = stateHost == QLatin1String("client") ? host() : stateHost;
    m_store->update(linked);
    QCOMPARE(await(m_link->token()), sent ? std::optional<QString>(QStringLiteral("stored")) : std::nullopt);
    QCOMPARE(m_storage->reads, sent ? 1 : 0);
    m_fake->server.clearRequests();
    if (!sent) {
        // Without a token for this service, the client refuses locally with invalidToken and sends
        // nothing.
        const std::optional<QString> refused = test::failureOf(m_client->archiveInfo());
        QVERIFY2(refused && refused->startsWith(QLatin1String("OnlineException(invalidToken")), qPrintable(refused.value_or("none")));
        QCOMPARE(m_fake->server.requests().size(), 0);
    }

    // Unlinking deletes that key, and only it; the other service is not told.
    m_storage->secrets.insert(QStringLiteral("kelvara-online/other/d7"), QStringLiteral("other"));
    await(m_link->unlink(true));
    QCOMPARE(m_storage->secrets.keys(), QStringList{QStringLiteral("kelvara-online/other/d7")});
    QCOMPARE(state().onlineDeviceId, std::nullopt);
    // Only when the token was sent may the unlink's notice carry it. Otherwise the service is not
    // told.
    for (const test::RecordedRequest &request : m_fake->server.requests())
        QVERIFY(!request.hasHeader("Authorization") || sent);
}

void TestOnlineLink::aReadBegunBeforeAWriteDoesNotUndoIt()
{
    const QString key = this->key(QStringLiteral("d1"));
    m_storage->secrets.insert(key, QStringLiteral("old"));
    // The read is held before the storage answers, so the write below completes while the read is
    // still pending.
    m_storage->holdReads = true;
    QFuture<std::optional<QString>> reading = m_tokens->read(key);
    await(m_tokens->write(key, QStringLiteral("new")));
    m_storage->releaseReads();
    await(reading);

    m_storage->holdReads = false;
    // The late read of "old" must not overwrite the cached "new". The single read counted is the
    // held one, and this lookup comes from the cache.
    QCOMPARE(await(m_tokens->read(key)), std::optional<QString>(QStringLiteral("new")));
    QCOMPARE(m_storage->reads, 1);
}

// Runs the tests without a GUI application. The generated moc file is included because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOnlineLink)
#include "tst_online_link.moc"
