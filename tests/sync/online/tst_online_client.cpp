/*
 * These tests run OnlineClient against a FakeOnlineService. They cover the headers and bodies of
 * each request, how error answers map to OnlineError kinds and retry delays, how JSON answers are
 * read or refused, the ETag-based reuse of the archive descriptor, and what network faults,
 * redirects and a missing token lead to. init gives each test a fresh fake with one device, a
 * temporary folder, and a client whose token lookup reads m_token. A test can clear the token, or
 * rebuild the client with other limits through makeClient. onlineDateFromJson and
 * archiveInfoFromJson are also tested directly, including times that fall in a gap of a zone's
 * local time.
 */
#include <optional>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include "app_version.h"
#include "support/fake_online_service.h"
#include "support/local_zone.h"
#include "support/test_support.h"
#include "sync/online/online_backend.h"
#include "sync/online/online_client.h"
#include "sync/online/token_store.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::FakeOnlineService;
using kelvara::test::HttpReply;
using kelvara::test::HttpTestServer;
using kelvara::test::RecordedRequest;

namespace kelvara::sync {
// For QCOMPARE's messages.
char *toString(const OnlineError &error)
{
    // qstrdup, because QtTest frees the string returned by toString with delete[].
    return qstrdup(qPrintable(textForm(error)));
}
} // namespace kelvara::sync

// This makes std::optional<QDateTime> usable as a QFETCH column in dates.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// The OnlineException a future failed with; none when it failed otherwise or not at all.
template<class T>
std::optional<OnlineException> onlineFailure(QFuture<T> future)
{
    // await rethrows the future's exception. An OnlineException is returned by value. Any other
    // std::exception is only logged and gives none, which the callers' QVERIFY(failure) then turns
    // into a failed test.
    try {
        await(future);
    } catch (const OnlineException &e) {
        return e;
    } catch (const std::exception &e) {
        qWarning("Not an OnlineException: %s", e.what());
    }
    return std::nullopt;
}

// This gives the full path under the fake's API prefix, the form that enqueue, route and
// requestsTo match and that the recorded targets show.
QString api(const QString &relative)
{
    return FakeOnlineService::path(relative);
}

} // namespace

class TestOnlineClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void requestsCarryTheirHeaders();
    void errorAnswers_data();
    void errorAnswers();
    void accountAnswers_data();
    void accountAnswers();
    void answersWithoutCharsetAreUtf8_data();
    void answersWithoutCharsetAreUtf8();
    void withoutTokenNothingIsSent();
    void archiveInfoReusesTheKeptDescriptor();
    void uploadSendsTheArchive();
    void refusedUploads_data();
    void refusedUploads();
    void downloadTakesTheBodyAsItIs();
    void networkFailures_data();
    void networkFailures();
    void redirectsAreNotFollowed();
    void devicesPairingAndRevoking();
    void dates_data();
    void dates();
    void descriptors_data();
    void descriptors();
    void localTimesInAGap_data();
    void localTimesInAGap();

private:
    // This replaces any existing client. Both timeouts get the same value, and maxArchiveBytes
    // caps the size of an archive the client will take.
    OnlineClient &makeClient(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000), qint64 maxArchiveBytes = qint64(1) << 30);
    // Packs these bytes as an archive file would be.
    PackedArchive packed(const QByteArray &bytes);

    // These are optionals so that init and cleanup can build and destroy them for each test.
    std::optional<FakeOnlineService> m_fake;
    std::optional<OnlineClient> m_client;
    // The client's token lookup reads this member each time it runs, so resetting it makes later
    // requests go without a token.
    std::optional<QString> m_token;
    std::optional<QTemporaryDir> m_dir;
};

void TestOnlineClient::init()
{
    m_fake.emplace();
    QVERIFY(m_fake->listen());
    // This device is the one the client speaks as. Its token is what the Authorization header
    // carries.
    m_token = m_fake->addDevice(QStringLiteral("Laptop"));
    m_dir.emplace();
    makeClient();
}

void TestOnlineClient::cleanup()
{
    // The client is reset before the fake it was pointed at.
    m_client.reset();
    m_fake.reset();
    m_dir.reset();
}

OnlineClient &TestOnlineClient::makeClient(std::chrono::milliseconds timeout, qint64 maxArchiveBytes)
{
    OnlineServer server;
    server.address = m_fake->address();
    server.requestTimeout = timeout;
    server.archiveTimeout = timeout;
    server.maxArchiveBytes = maxArchiveBytes;
    m_client.reset();
    // The lambda captures this, so each call returns the current m_token, not the value it held at
    // construction.
    m_client.emplace(server, userAgent(QStringLiteral("2.0.3+12")), platformName(),
                     [this] { return QtFuture::makeReadyFuture(m_token); });
    return *m_client;
}

PackedArchive TestOnlineClient::packed(const QByteArray &bytes)
{
    const QString file = m_dir->filePath(QStringLiteral("snapshot.db"));
    test::writeFile(file, bytes);
    return await(OnlineSyncBackend::pack(file));
}

// claim goes out without Authorization and adds a second device, so account then reports 2
// devices.
void TestOnlineClient::requestsCarryTheirHeaders()
{
    const QString code = m_fake->addCode();
    const ClaimResult claimed = await(m_client->claim(code, QStringLiteral("Müller's PC")));
    QCOMPARE(claimed.deviceId, m_fake->devices.last().id);
    QCOMPARE(claimed.token, m_fake->devices.last().token);
    QCOMPARE(claimed.account.name, m_fake->accountName);
    QCOMPARE(claimed.account.maxDevices, 5);
    QVERIFY(m_fake->isCodeUsed(code));

    const OnlineAccount account = await(m_client->account());
    QCOMPARE(account.deviceCount, 2);

    const QList<RecordedRequest> requests = m_fake->server.requests();
    QCOMPARE(requests.size(), 2);
    const RecordedRequest &claim = requests[0];
    QCOMPARE(claim.method, QByteArray("POST"));
    QCOMPARE(claim.target, QByteArray("/kelvara/api/v1/devices/claim"));
    QVERIFY(!claim.hasHeader("Authorization"));
    // Bodies go out as JSON with an explicit utf-8 charset. A name with non-ASCII letters and an
    // apostrophe is sent as it stands, without escapes.
    QCOMPARE(claim.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(claim.body, QStringLiteral(R"({"codice":"%1","nome_dispositivo":"Müller's PC","piattaforma":"%2"})")
                             .arg(code, platformName())
                             .toUtf8());
    for (const RecordedRequest &request : requests) {
        // Every request's User-Agent is the version string given to userAgent, followed by the
        // platform name in parentheses.
        QCOMPARE(request.header("User-Agent"), QStringLiteral("Kelvara/2.0.3+12 (%1)").arg(platformName()).toUtf8());
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }
    const RecordedRequest &asked = requests[1];
    QCOMPARE(asked.method, QByteArray("GET"));
    QCOMPARE(asked.target, QByteArray("/kelvara/api/v1/account"));
    QCOMPARE(asked.header("Authorization"), "Bearer " + m_token->toLatin1());
    // A GET without a body carries no Content-Type.
    QVERIFY(!asked.hasHeader("Content-Type"));
}

// Each row enqueues one answer to account(), and retryAfter -1 means none is expected. Retry-After
// is taken only as whole seconds clamped to 0..86400: -30 gives 0, 172800 and an overflowing
// number give 86400, and leading zeros do not count, so "0000000060" gives 60. An HTTP date or
// "60.5" gives none.
void TestOnlineClient::errorAnswers_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<OnlineError>("kind");
    QTest::addColumn<int>("retryAfter"); // seconds; -1: none
    QTest::addColumn<QString>("text");

    using E = OnlineError;
    const auto withBody = [](int status, const QByteArray &body) {
        HttpReply reply = HttpReply::json(body, status);
        return reply;
    };
    const auto empty = [](int status) {
        HttpReply reply;
        reply.status = status;
        return reply;
    };
    // A known error code chooses the kind. A string message follows the status after a colon in
    // the text.
    QTest::newRow("413 quota-superata") << withBody(413, R"({"errore":"quota-superata","messaggio":"pieno"})")
                                        << E::quotaExceeded << -1 << "OnlineException(quotaExceeded, 413: pieno)";
    QTest::newRow("503 without body, Retry-After 120")
        << empty(503).withHeader("Retry-After", "120") << E::server << 120 << "OnlineException(server, 503)";
    // With no known code, a 4xx answer is unexpected and a 5xx answer is server, whatever the body
    // holds.
    QTest::newRow("404 without body") << empty(404) << E::unexpected << -1 << "OnlineException(unexpected, 404)";
    QTest::newRow("400 unknown code") << withBody(400, R"({"errore":"boh"})") << E::unexpected << -1
                                      << "OnlineException(unexpected, 400)";
    // A message that is not a string is left out of the text.
    QTest::newRow("502 unknown code") << withBody(502, R"({"errore":"boh","messaggio":7})") << E::server << -1
                                      << "OnlineException(server, 502)";
    QTest::newRow("500 page, not JSON") << withBody(500, "<html>oops</html>") << E::server << -1
                                        << "OnlineException(server, 500)";
    QTest::newRow("401 token-non-valido") << withBody(401, R"({"errore":"token-non-valido"})") << E::invalidToken << -1
                                          << "OnlineException(invalidToken, 401)";
    QTest::newRow("429, Retry-After as an HTTP date")
        << withBody(429, R"({"errore":"troppe-richieste"})").withHeader("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT")
        << E::tooManyRequests << -1 << "OnlineException(tooManyRequests, 429)";
    // The code can decide the kind for the same status: 429 becomes uploadLimit here and
    // tooManyRequests above.
    QTest::newRow("429 limite-upload, huge Retry-After")
        << withBody(429, R"({"errore":"limite-upload"})").withHeader("Retry-After", "99999999999999999999999")
        << E::uploadLimit << 86400 << "OnlineException(uploadLimit, 429)";
    QTest::newRow("503, Retry-After two days") << empty(503).withHeader("Retry-After", "172800") << E::server << 86400
                                               << "OnlineException(server, 503)";
    QTest::newRow("503, negative Retry-After") << empty(503).withHeader("Retry-After", "-30") << E::server << 0
                                               << "OnlineException(server, 503)";
    QTest::newRow("503, Retry-After with leading zeros")
        << empty(503).withHeader("Retry-After", "0000000060") << E::server << 60 << "OnlineException(server, 503)";
    QTest::newRow("503, Retry-After with many leading zeros")
        << empty(503).withHeader("Retry-After", "000000000000000000000000000090") << E::server << 90
        << "OnlineException(server, 503)";
    QTest::newRow("503, Retry-After with a fraction") << empty(503).withHeader("Retry-After", "60.5") << E::server << -1
                                                      << "OnlineException(server, 503)";
    // A success whose body is not a JSON object fails as unexpected, with the status and the
    // message quoted in the text.
    QTest::newRow("200 with an array") << withBody(200, "[]") << E::unexpected << -1
                                       << "OnlineException(unexpected, 200: JSON non valido)";
    QTest::newRow("200 with text") << withBody(200, "ok") << E::unexpected << -1
                                   << "OnlineException(unexpected, 200: JSON non valido)";
    // Which of the two the service meant cannot be known.
    QTest::newRow("200 with a name given twice") << withBody(200, R"({"nome":"Anna","nome":"Bruno"})") << E::unexpected << -1
                                                 << "OnlineException(unexpected, 200: JSON non valido)";
    // account keeps no descriptor, so a 304 answer to it is an unexpected status.
    QTest::newRow("304 without a kept descriptor") << empty(304) << E::unexpected << -1
                                                   << "OnlineException(unexpected, 304)";
}

void TestOnlineClient::errorAnswers()
{
    QFETCH(HttpReply, reply);
    QFETCH(OnlineError, kind);
    QFETCH(int, retryAfter);
    QFETCH(QString, text);

    // The queued answer is used for the next account request only, ahead of the fake's own route.
    m_fake->server.enqueue("GET", api("/account"), reply);
    const std::optional<OnlineException> failure = onlineFailure(m_client->account());
    QVERIFY(failure);
    QCOMPARE(failure->error(), kind);
    // status holds the HTTP status in every row, since each of these requests got an answer.
    QCOMPARE(failure->status(), std::optional(reply.status));
    QCOMPARE(failure->retryAfter(), retryAfter < 0 ? std::nullopt : std::optional(std::chrono::seconds(retryAfter)));
    QCOMPARE(failure->text(), text);
    // what() gives the same text as text(), encoded as UTF-8.
    QCOMPARE(QString::fromUtf8(failure->what()), text);
}

// quota -1 marks rows where account() must throw OnlineAnswerError. Numbers are cut toward zero:
// 1048576.9 gives 1048576 and -2.5 gives -2. Null fields and absent fields take 0 or empty, while
// a field of the wrong JSON type refuses the whole answer.
void TestOnlineClient::accountAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("quota"); // -1: the answer is refused
    QTest::addColumn<qint64>("used");
    QTest::addColumn<QString>("name");

    // An empty 200 and a 204 both give an account with every field at its default.
    QTest::newRow("200 without body") << 200 << QByteArray() << qint64(0) << qint64(0) << "";
    QTest::newRow("204") << 204 << QByteArray() << qint64(0) << qint64(0) << "";
    QTest::newRow("fractions are cut") << 200 << QByteArray(R"({"nome":"Anna","quota_byte":1048576.9,"usati_byte":-2.5})")
                                       << qint64(1048576) << qint64(-2) << "Anna";
    QTest::newRow("nulls take the defaults") << 200 << QByteArray(R"({"nome":null,"quota_byte":null})") << qint64(0)
                                             << qint64(0) << "";
    QTest::newRow("a number as text") << 200 << QByteArray(R"({"quota_byte":"100"})") << qint64(-1) << qint64(0) << "";
    QTest::newRow("a name as number") << 200 << QByteArray(R"({"nome":5})") << qint64(-1) << qint64(0) << "";
}

void TestOnlineClient::accountAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, quota);
    QFETCH(qint64, used);
    QFETCH(QString, name);

    HttpReply reply = HttpReply::json(body, status);
    m_fake->server.enqueue("GET", api("/account"), reply);
    if (quota < 0) {
        QVERIFY_THROWS_EXCEPTION(OnlineAnswerError, await(m_client->account()));
        return;
    }
    const OnlineAccount account = await(m_client->account());
    QCOMPARE(account.quotaBytes, quota);
    QCOMPARE(account.usedBytes, used);
    QCOMPARE(account.name, name);
    // No row sends this field, so it stays 0.
    QCOMPARE(account.maxUploadsPerDay, 0);
}

// Only a charset named in Content-Type changes how the body is decoded. Without one, or without
// any type, the bytes are read as UTF-8. The latin-1 row sends ü as a single byte, which gives
// back the same name only through the declared charset.
void TestOnlineClient::answersWithoutCharsetAreUtf8_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("no charset") << QByteArray("application/json") << QString(R"({"nome":"Müller"})").toUtf8();
    QTest::newRow("utf-8") << QByteArray("application/json; charset=UTF-8") << QString(R"({"nome":"Müller"})").toUtf8();
    QTest::newRow("latin-1") << QByteArray("application/json; charset=\"ISO-8859-1\"")
                             << QString(R"({"nome":"Müller"})").toLatin1();
    QTest::newRow("no type at all") << QByteArray() << QString(R"({"nome":"Müller"})").toUtf8();
}

void TestOnlineClient::answersWithoutCharsetAreUtf8()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    HttpReply reply;
    reply.body = body;
    // Without one the server says application/octet-stream, which names no charset either.
    if (!contentType.isEmpty())
        reply.withHeader("Content-Type", contentType);
    m_fake->server.enqueue("GET", api("/account"), reply);
    QCOMPARE(await(m_client->account()).name, QStringLiteral("Müller"));
}

// Three cases leave the client unable to send: no token, a token store that fails, and no service
// address. In none of them does a request reach the fake's server, which its request count shows.
// claim is the one call that works without a token.
void TestOnlineClient::withoutTokenNothingIsSent()
{
    const PackedArchive archive = packed("SQLite format 3");
    // These are closures, so each request is made only when the loop calls it, after m_token has
    // been reset.
    const auto everyRequest = [&]() -> QList<std::function<std::optional<OnlineException>()>> {
        return {
            [&] { return onlineFailure(m_client->account()); },
            [&] { return onlineFailure(m_client->createPairingCode()); },
            [&] { return onlineFailure(m_client->devices()); },
            [&] { return onlineFailure(m_client->revokeDevice(QStringLiteral("device-2"))); },
            [&] { return onlineFailure(m_client->unlinkThisDevice()); },
            [&] { return onlineFailure(m_client->archiveInfo()); },
            [&] { return onlineFailure(m_client->uploadArchive(archive, QStringLiteral("a"), 0)); },
            [&] { return onlineFailure(m_client->downloadArchive()); },
        };
    };
    // From here on, the token lookup yields none.
    m_token.reset();
    for (const auto &request : everyRequest()) {
        const std::optional<OnlineException> failure = request();
        QVERIFY(failure);
        // Every call fails with the same refusal before any request is made.
        QCOMPARE(failure->text(), QStringLiteral("OnlineException(invalidToken: dispositivo non collegato)"));
    }
    QCOMPARE(m_fake->server.requests().size(), 0);

    // A secure storage that cannot be read fails the request with its own failure, unsent.
    m_client.reset();
    OnlineServer server;
    server.address = m_fake->address();
    // Here the lookup fails instead of giving none. That failure reaches the caller as
    // SecureStorageError, not as an OnlineException.
    m_client.emplace(server, QStringLiteral("Kelvara/2"), platformName(), [] {
        return QtFuture::makeExceptionalFuture<std::optional<QString>>(
            std::make_exception_ptr(SecureStorageError(QStringLiteral("NoBackendAvailable"), QStringLiteral("no keyring"))));
    });
    QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(m_client->account()));
    QCOMPARE(m_fake->server.requests().size(), 0);

    // Claiming needs no token.
    await(m_client->claim(m_fake->addCode(), QStringLiteral("Desktop")));
    // claim reached the server despite the failing token store; it is the first request of this
    // test.
    QCOMPARE(m_fake->server.requests().size(), 1);

    // Nor is anything sent without a service.
    OnlineClient nowhere(OnlineServer{}, QStringLiteral("Kelvara/2"), platformName(), [] {
        return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("secret")));
    });
    // A default OnlineServer has no address, so the client is not configured and its host is
    // empty.
    QVERIFY(!nowhere.isConfigured());
    QCOMPARE(nowhere.host(), QString());
    const std::optional<OnlineException> failure = onlineFailure(nowhere.claim(QStringLiteral("ABCD"), QStringLiteral("PC")));
    QVERIFY(failure);
    // Even claim fails, as unreachable, and the count stays at the one claim above.
    QCOMPARE(failure->error(), OnlineError::unreachable);
    QCOMPARE(m_fake->server.requests().size(), 1);
}

// The client keeps the last descriptor together with its ETag and sends that ETag as
// If-None-Match. A 304 answer then gives back the kept descriptor, and forgetCache drops both, so
// the next request goes out unconditional.
void TestOnlineClient::archiveInfoReusesTheKeptDescriptor()
{
    // An account without an archive: none, kept with its ETag.
    QCOMPARE(await(m_client->archiveInfo()), std::nullopt);
    QCOMPARE(await(m_client->archiveInfo()), std::nullopt);
    QList<RecordedRequest> requests = m_fake->server.requestsTo(api("/archive"));
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests[0].hasHeader("If-None-Match"));
    // The fake's "no archive" answer carries the ETag "r0", quotes included, and the client sends
    // it back unchanged.
    QCOMPARE(requests[1].header("If-None-Match"), QByteArray("\"r0\""));

    // This sets the fake's archive to revision 3, so its ETag becomes "r3".
    m_fake->archive = {3, QStringLiteral("archive-1"), 4, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone::utc()),
                       QStringLiteral("Desktop"), QByteArray(), QString()};
    // The client gives the update time back in local time.
    const RemoteArchiveInfo expected{QStringLiteral("archive-1"), 3, 4,
                                     QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone::utc()).toLocalTime(),
                                     QStringLiteral("Desktop")};
    QCOMPARE(await(m_client->archiveInfo()), std::optional(expected));
    // Unchanged: 304, and the same descriptor without a body to parse.
    QCOMPARE(await(m_client->archiveInfo()), std::optional(expected));
    requests = m_fake->server.requestsTo(api("/archive"));
    QCOMPARE(requests.size(), 4);
    // The fourth request carries the ETag of revision 3.
    QCOMPARE(requests[3].header("If-None-Match"), QByteArray("\"r3\""));
    QCOMPARE(m_client->cachedInfo(), std::optional(expected));

    m_client->forgetCache();
    QCOMPARE(m_client->cachedInfo(), std::nullopt);
    QCOMPARE(await(m_client->archiveInfo()), std::optional(expected));
    // After forgetCache, the request goes out without If-None-Match.
    QVERIFY(!m_fake->server.requestsTo(api("/archive")).last().hasHeader("If-None-Match"));
}

// The upload is a PUT with the packed bytes as body and the archive id, schema and digest in
// headers. base 0 goes into the query. The descriptor that comes back is cached, so the next
// archiveInfo is made conditional on its ETag.
void TestOnlineClient::uploadSendsTheArchive()
{
    const PackedArchive archive = packed(QByteArray("SQLite format 3").append(QByteArray(5000, '\0')));
    const RemoteArchiveInfo uploaded = await(m_client->uploadArchive(archive, QStringLiteral("archive-1"), 0));
    QCOMPARE(uploaded.revision, 1);
    QCOMPARE(uploaded.archiveId, QStringLiteral("archive-1"));
    QCOMPARE(uploaded.schemaVersion, 4);
    // The device in the answer is the one that belongs to the token, the device added in init.
    QCOMPARE(uploaded.device, QStringLiteral("Laptop"));
    QCOMPARE(m_client->cachedInfo(), std::optional(uploaded));

    const RecordedRequest put = m_fake->server.requests().last();
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.target, QByteArray("/kelvara/api/v1/archive/db?base=0"));
    QCOMPARE(put.header("Content-Type"), QByteArray("application/octet-stream"));
    QCOMPARE(put.header("X-Archive-Id"), QByteArray("archive-1"));
    QCOMPARE(put.header("X-Schema"), QByteArray("4"));
    QCOMPARE(put.header("X-Sha256"), archive.sha256.toLatin1());
    QCOMPARE(put.header("Authorization"), "Bearer " + m_token->toLatin1());
    QCOMPARE(put.body, archive.bytes);
    // The fake stored exactly the bytes that were sent.
    QCOMPARE(m_fake->archive.body, archive.bytes);

    // The upload's ETag is kept: the next look is answered 304.
    QCOMPARE(await(m_client->archiveInfo()), std::optional(uploaded));
    QCOMPARE(m_fake->server.requestsTo(api("/archive")).last().header("If-None-Match"), QByteArray("\"r1\""));
}

// A 409 with the code revisione-superata and a descriptor whose revision is above 0 becomes a
// RevisionConflict carrying that descriptor. Revision 0, a missing or damaged descriptor, or
// another code gives an OnlineException instead. A 200 without a revision is refused as well.
void TestOnlineClient::refusedUploads_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<qint64>("conflict"); // the revision of the RevisionConflict; 0: an OnlineException
    QTest::addColumn<QString>("text");

    const QByteArray descriptor7 = R"({"revisione":7,"archive_id":"a","schema":4,"aggiornato_alle":"2024-05-01T10:20:30Z","dispositivo":"PC"})";
    QTest::newRow("moved on to 7") << HttpReply::json(R"({"errore":"revisione-superata","archivio":)" + descriptor7 + "}", 409)
                                   << qint64(7) << "RevisionConflict(revision 7)";
    QTest::newRow("moved on to revision 0")
        << HttpReply::json(R"({"errore":"revisione-superata","archivio":{"revisione":0,"archive_id":"a"}})", 409) << qint64(0)
        << "OnlineException(unexpected, 409)";
    QTest::newRow("409 without descriptor") << HttpReply::json(R"({"errore":"revisione-superata"})", 409) << qint64(0)
                                            << "OnlineException(unexpected, 409)";
    QTest::newRow("409 with a damaged descriptor")
        << HttpReply::json(R"({"errore":"revisione-superata","archivio":{"revisione":"7","archive_id":"a"}})", 409) << qint64(0)
        << "OnlineException(unexpected, 409)";
    QTest::newRow("another code") << HttpReply::json(R"({"errore":"quota-superata","archivio":)" + descriptor7 + "}", 409)
                                  << qint64(0) << "OnlineException(quotaExceeded, 409)";
    QTest::newRow("200 without a revision") << HttpReply::json("{}") << qint64(0)
                                            << "OnlineException(unexpected: upload senza revisione)";
}

void TestOnlineClient::refusedUploads()
{
    QFETCH(HttpReply, reply);
    QFETCH(qint64, conflict);
    QFETCH(QString, text);

    m_fake->server.enqueue("PUT", api("/archive/db"), reply);
    const PackedArchive archive = packed("SQLite format 3");
    try {
        // Each row's answer is queued, so the base of 3 sent here has no bearing on the result.
        await(m_client->uploadArchive(archive, QStringLiteral("a"), 3));
        QFAIL("the upload succeeded");
    } catch (const RevisionConflict &e) {
        QCOMPARE(e.remote().revision, conflict);
        QCOMPARE(e.remote().device, QStringLiteral("PC"));
        QCOMPARE(QString::fromUtf8(e.what()), text);
    } catch (const OnlineException &e) {
        QCOMPARE(conflict, 0);
        QCOMPARE(e.text(), text);
    }
    // A refused upload leaves nothing in the cache.
    QCOMPARE(m_client->cachedInfo(), std::nullopt);
}

// The download returns the body's bytes as they were sent, without unpacking them, and takes the
// digest from the answer when the answer has one. Accept-Encoding: identity asks the server not to
// compress the body in transit.
void TestOnlineClient::downloadTakesTheBodyAsItIs()
{
    const PackedArchive archive = packed(QByteArray("SQLite format 3").append(QByteArray(100, 'x')));
    await(m_client->uploadArchive(archive, QStringLiteral("a"), 0));

    DownloadedArchive downloaded = await(m_client->downloadArchive());
    QCOMPARE(downloaded.bytes, archive.bytes);
    QCOMPARE(downloaded.sha256, std::optional(archive.sha256));
    const RecordedRequest get = m_fake->server.requests().last();
    QCOMPARE(get.target, QByteArray("/kelvara/api/v1/archive/db"));
    QCOMPARE(get.header("Accept-Encoding"), QByteArray("identity"));
    QCOMPARE(get.header("Authorization"), "Bearer " + m_token->toLatin1());

    HttpReply unsigned_;
    unsigned_.body = archive.bytes;
    m_fake->server.enqueue("GET", api("/archive/db"), unsigned_);
    downloaded = await(m_client->downloadArchive());
    QCOMPARE(downloaded.bytes, archive.bytes);
    // An answer without a digest still downloads, with sha256 set to none.
    QCOMPARE(downloaded.sha256, std::nullopt);

    HttpReply noContent;
    noContent.status = 204;
    m_fake->server.enqueue("GET", api("/archive/db"), noContent);
    // 204 is a success status, but it carries no archive, so it is refused as unexpected.
    QCOMPARE(onlineFailure(m_client->downloadArchive())->text(), QStringLiteral("OnlineException(unexpected, 204: stato inatteso)"));

    m_fake->server.enqueue("GET", api("/archive/db"), HttpReply::json(R"({"errore":"non-trovato"})", 404));
    QCOMPARE(onlineFailure(m_client->downloadArchive())->error(), OnlineError::notFound);

    // Larger than the client takes.
    makeClient(std::chrono::milliseconds(20000), archive.bytes.size() - 1);
    // The new client takes at most one byte less than the packed size. The queue is empty again,
    // so the fake's own route serves the stored archive, which is then refused as too large.
    QCOMPARE(onlineFailure(m_client->downloadArchive())->text(),
             QStringLiteral("OnlineException(invalidArchive: archivio troppo grande)"));
}

// Every row must end as unreachable with no status. A late head or a stalled body runs into the
// 400 ms client timeout and carries "timeout". A dropped connection carries a non-empty message
// from the network layer.
void TestOnlineClient::networkFailures_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<QString>("message"); // empty: the network's own

    HttpReply late = HttpReply::json("{}");
    // 5000 ms is far beyond the 400 ms timeout that networkFailures sets.
    late.delay = std::chrono::milliseconds(5000);
    QTest::newRow("the head comes late") << late << "timeout";
    HttpReply stalled = HttpReply::json(QByteArray(R"({"nome":")") + QByteArray(2000, 'x') + "\"}");
    stalled.fault = HttpReply::Fault::stall;
    // The stall comes after 10 bytes, inside the JSON name, so part of the body has already
    // arrived.
    stalled.faultAfter = 10;
    QTest::newRow("the body stalls") << stalled << "timeout";
    HttpReply dropped;
    dropped.fault = HttpReply::Fault::drop;
    QTest::newRow("dropped before the head") << dropped << "";
    // The same 10 bytes are sent, and then the connection closes.
    HttpReply cut = stalled;
    cut.fault = HttpReply::Fault::drop;
    QTest::newRow("dropped in the body") << cut << "";
}

void TestOnlineClient::networkFailures()
{
    QFETCH(HttpReply, reply);
    QFETCH(QString, message);

    // 400 ms for both timeouts keeps the timeout rows short.
    makeClient(std::chrono::milliseconds(400));
    // Every time: the network layer sends a request again once when a connection breaks early.
    m_fake->server.route("GET", api("/account"), reply);
    const std::optional<OnlineException> failure = onlineFailure(m_client->account());
    QVERIFY(failure);
    QCOMPARE(failure->error(), OnlineError::unreachable);
    QCOMPARE(failure->status(), std::nullopt);
    // Every row's failure carries a message.
    QVERIFY(failure->message());
    if (message.isEmpty())
        QVERIFY2(!failure->message()->isEmpty() && *failure->message() != QLatin1String("timeout"), qPrintable(failure->text()));
    else
        QCOMPARE(*failure->message(), message);
    // The token never appears in the failure's text.
    QVERIFY(!failure->text().contains(*m_token));
}

// A 307 pointing at a second server ends as unexpected with status 307, and the second server
// never sees a request.
void TestOnlineClient::redirectsAreNotFollowed()
{
    HttpTestServer elsewhere;
    QVERIFY(elsewhere.listen());
    HttpReply moved;
    moved.status = 307;
    moved.withHeader("Location", elsewhere.url(api("/account")).toEncoded());
    m_fake->server.enqueue("GET", api("/account"), moved);

    const std::optional<OnlineException> failure = onlineFailure(m_client->account());
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("OnlineException(unexpected, 307)"));
    // Time passes so that a request, had one been sent, would have arrived before the count is
    // read.
    test::settle(100);
    QCOMPARE(elsewhere.requests().size(), 0);
}

// In the device list, "questo" counts only as the JSON value true; the string "true" reads as
// false. Missing name, platform, version and last access stay empty or none. An entry without
// device_id, or an answer without the list, is refused with OnlineAnswerError.
void TestOnlineClient::devicesPairingAndRevoking()
{
    m_fake->server.enqueue(
        "GET", api("/devices"),
        HttpReply::json(R"({"dispositivi":[{"device_id":"b","nome":"Desktop","piattaforma":"windows","versione_app":"1.1.1+5",)"
                        R"("ultimo_accesso":"2024-05-01T10:20:30Z","questo":true},{"device_id":"a","questo":"true"}]})"));
    const QList<OnlineDevice> devices = await(m_client->devices());
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices[0], (OnlineDevice{QStringLiteral("b"), QStringLiteral("Desktop"), QStringLiteral("windows"),
                                       QStringLiteral("1.1.1+5"),
                                       QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone::utc()).toLocalTime(), true}));
    QCOMPARE(devices[1], (OnlineDevice{QStringLiteral("a"), QString(), QString(), std::nullopt, std::nullopt, false}));

    m_fake->server.enqueue("GET", api("/devices"), HttpReply::json(R"({"dispositivi":[{"nome":"no id"}]})"));
    QVERIFY_THROWS_EXCEPTION(OnlineAnswerError, await(m_client->devices()));
    m_fake->server.enqueue("GET", api("/devices"), HttpReply::json("{}"));
    QVERIFY_THROWS_EXCEPTION(OnlineAnswerError, await(m_client->devices()));

    const PairingCode pairing = await(m_client->createPairingCode());
    // The code has 12 characters and no hyphens.
    QCOMPARE(pairing.code.size(), 12);
    QVERIFY(pairing.expiresAt > QDateTime::currentDateTime());
    const QString desktopToken = m_fake->addDevice(QStringLiteral("Desktop"));
    const QString desktop = m_fake->deviceWithToken(desktopToken)->id;
    // Revoking removes the device from the fake, so its token no longer finds one.
    await(m_client->revokeDevice(desktop));
    QVERIFY(!m_fake->deviceWithToken(desktopToken));

    // An id goes as one path component; "." and ".." would climb out of it and are not sent.
    m_fake->server.clearRequests();
    // "a/b c" goes as a single path segment, with the slash as %2F and the blank as %20. The fake
    // has no such device, so the answer is notFound.
    QCOMPARE(onlineFailure(m_client->revokeDevice(QStringLiteral("a/b c")))->error(), OnlineError::notFound);
    QCOMPARE(m_fake->server.requests().last().target, QByteArray("/kelvara/api/v1/devices/a%2Fb%20c"));
    // ".", ".." and the empty id are refused as invalidRequest before anything is sent, so only
    // the one request above is recorded.
    for (const QString &id : {QStringLiteral("."), QStringLiteral(".."), QString()})
        QCOMPARE(onlineFailure(m_client->revokeDevice(id))->error(), OnlineError::invalidRequest);
    QCOMPARE(m_fake->server.requests().size(), 1);
}

// Every accepted text gives a local time. Offsets may go up to ±14:00 and no further:
// 12:20:30+02:00 is 10:20:30 UTC, and 07:50:30-0230 reaches the same instant by adding 2 h 30 min.
// Fractions beyond milliseconds are cut off. A bare date or a time without a zone is read as local
// time. A blank or line break around the text, an impossible day, a number, null, or an instant
// outside years 1 to 9999 once moved to UTC all give none.
void TestOnlineClient::dates_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<QDateTime>>("expected");

    const QDate day(2024, 5, 1);
    const auto utc = [day](QTime time) { return std::optional(QDateTime(day, time, QTimeZone::utc()).toLocalTime()); };
    QTest::newRow("bare date: that day at midnight") << QJsonValue("2024-05-01") << std::optional(QDateTime(day, QTime(0, 0)));
    QTest::newRow("UTC") << QJsonValue("2024-05-01T10:20:30Z") << utc(QTime(10, 20, 30));
    QTest::newRow("milliseconds") << QJsonValue("2024-05-01T10:20:30.123Z") << utc(QTime(10, 20, 30, 123));
    QTest::newRow("nanoseconds") << QJsonValue("2024-05-01T10:20:30.123456789Z") << utc(QTime(10, 20, 30, 123));
    QTest::newRow("no seconds") << QJsonValue("2024-05-01T10:20Z") << utc(QTime(10, 20));
    QTest::newRow("offset") << QJsonValue("2024-05-01T12:20:30+02:00") << utc(QTime(10, 20, 30));
    QTest::newRow("offset without colon") << QJsonValue("2024-05-01T07:50:30-0230") << utc(QTime(10, 20, 30));
    QTest::newRow("no zone: local") << QJsonValue("2024-05-01T10:20:30") << std::optional(QDateTime(day, QTime(10, 20, 30)));
    QTest::newRow("offset of 14 hours") << QJsonValue("2024-05-02T00:20:30+14:00") << utc(QTime(10, 20, 30));
    QTest::newRow("offset of -14 hours") << QJsonValue("2024-04-30T20:20:30-14:00") << utc(QTime(10, 20, 30));
    QTest::newRow("offset past 14 hours") << QJsonValue("2024-05-02T01:20:30+15:00") << std::optional<QDateTime>();
    QTest::newRow("offset past -14 hours") << QJsonValue("2024-04-30T19:50:30-14:30") << std::optional<QDateTime>();
    QTest::newRow("offset of 14 hours and minutes") << QJsonValue("2024-05-02T00:21:30+14:01") << std::optional<QDateTime>();
    QTest::newRow("a line break after") << QJsonValue("2024-05-01T10:20:30Z\n") << std::optional<QDateTime>();
    QTest::newRow("a bare date with a line break") << QJsonValue("2024-05-01\n") << std::optional<QDateTime>();
    QTest::newRow("a blank after") << QJsonValue("2024-05-01T10:20:30Z ") << std::optional<QDateTime>();
    QTest::newRow("a blank before") << QJsonValue(" 2024-05-01T10:20:30Z") << std::optional<QDateTime>();
    QTest::newRow("empty") << QJsonValue("") << std::optional<QDateTime>();
    QTest::newRow("not a date") << QJsonValue("yesterday") << std::optional<QDateTime>();
    QTest::newRow("no such day") << QJsonValue("2024-02-30") << std::optional<QDateTime>();
    // 23:00 at -01:00 on the last day of 9999 is midnight of the following year in UTC, so it is
    // refused.
    QTest::newRow("after the year 9999 in UTC") << QJsonValue("9999-12-31T23:00:00-01:00") << std::optional<QDateTime>();
    QTest::newRow("before the year 1 in UTC") << QJsonValue("0001-01-01T00:30:00+01:00") << std::optional<QDateTime>();
    QTest::newRow("a number") << QJsonValue(1714558830) << std::optional<QDateTime>();
    QTest::newRow("null") << QJsonValue() << std::optional<QDateTime>();
}

void TestOnlineClient::dates()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<QDateTime>, expected);
    const std::optional<QDateTime> read = onlineDateFromJson(value);
    QCOMPARE(read, expected);
    // Each accepted value has the Qt::LocalTime spec, not an offset or UTC spec.
    if (read)
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
}

// refused marks answers that must throw, and none marks answers read as no archive. Fractions are
// cut: 5.9 gives 5 and 3.5 gives 3. Missing fields take defaults such as schema 0 and the epoch.
// An upper-case digest of 64 hex digits is kept in lower case. A short digest, a number, or a
// digest with a line break or blank after it loses the digest but keeps the descriptor.
void TestOnlineClient::descriptors_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<std::optional<RemoteArchiveInfo>>("expected");
    QTest::addColumn<bool>("refused");

    // The epoch, 0 ms, is the time a descriptor gets when it carries no update time.
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    const auto read = [](const RemoteArchiveInfo &info) { return std::optional(info); };
    const std::optional<RemoteArchiveInfo> none;
    QTest::newRow("whole") << QByteArray(R"({"revisione":5,"archive_id":"a","schema":4,"aggiornato_alle":"2024-05-01T10:20:30Z","dispositivo":"PC"})")
                           << read(RemoteArchiveInfo{QStringLiteral("a"), 5, 4,
                                                     QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone::utc()).toLocalTime(),
                                                     QStringLiteral("PC")})
                           << false;
    QTest::newRow("fractions cut, defaults") << QByteArray(R"({"revisione":5.9,"archive_id":"a","schema":3.5})")
                                             << read(RemoteArchiveInfo{QStringLiteral("a"), 5, 3, epoch, QString()}) << false;
    const QString digest(64, u'a');
    // This is what the digest rows expect when the digest is dropped: schema 0, the epoch and no
    // device.
    const RemoteArchiveInfo withoutDigest{QStringLiteral("a"), 5, 0, epoch, QString()};
    QTest::newRow("with the copy's digest")
        << QStringLiteral(R"({"revisione":5,"archive_id":"a","sha256":"%1"})").arg(digest.toUpper()).toUtf8()
        << read(RemoteArchiveInfo{QStringLiteral("a"), 5, 0, epoch, QString(), std::nullopt, digest}) << false;
    QTest::newRow("a digest too short is none") << QByteArray(R"({"revisione":5,"archive_id":"a","sha256":"abc"})")
                                                << read(withoutDigest) << false;
    QTest::newRow("a digest that is no text is none") << QByteArray(R"({"revisione":5,"archive_id":"a","sha256":7})")
                                                      << read(withoutDigest) << false;
    // Taken as it stood, every download would fail its check.
    QTest::newRow("a digest with a line break after it is none")
        << QStringLiteral(R"({"revisione":5,"archive_id":"a","sha256":"%1\n"})").arg(digest).toUtf8() << read(withoutDigest)
        << false;
    QTest::newRow("a digest with a blank after it is none")
        << QStringLiteral(R"({"revisione":5,"archive_id":"a","sha256":"%1 "})").arg(digest).toUtf8() << read(withoutDigest)
        << false;
    // A time that could not be written back is as none.
    QTest::newRow("time after the year 9999 in UTC")
        << QByteArray(R"({"revisione":5,"archive_id":"a","aggiornato_alle":"9999-12-31T23:00:00-01:00"})")
        << read(withoutDigest) << false;
    // Revision 0, or a missing revision or archive id, reads as no archive.
    QTest::newRow("revision 0") << QByteArray(R"({"revisione":0,"archive_id":"a"})") << none << false;
    QTest::newRow("no revision") << QByteArray(R"({"archive_id":"a"})") << none << false;
    QTest::newRow("no archive id") << QByteArray(R"({"revisione":5})") << none << false;
    // No copy has a revision below 0; such an answer is no answer to trust, not "no archive".
    QTest::newRow("negative revision") << QByteArray(R"({"revisione":-3,"archive_id":"a"})") << none << true;
    // This is refused even though cutting -0.5 toward zero gives 0, which would read as no
    // archive; the sign is checked on the number as sent.
    QTest::newRow("negative revision with a fraction") << QByteArray(R"({"revisione":-0.5,"archive_id":"a"})") << none << true;
}

void TestOnlineClient::descriptors()
{
    QFETCH(QByteArray, answer);
    QFETCH(std::optional<RemoteArchiveInfo>, expected);
    QFETCH(bool, refused);
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(OnlineAnswerError, OnlineClient::archiveInfoFromJson(object));
        return;
    }
    QCOMPARE(OnlineClient::archiveInfoFromJson(object), expected);
}

// These are times that fall in a gap of a zone's local time, each with the local reading and the
// UTC instant expected. A time in the gap moves forward by the gap's length: 02:30 in a one-hour
// gap reads as 03:30, which is 01:30 UTC at +02:00. A bare date whose midnight is skipped reads as
// 01:00. A skipped whole day moves noon forward by 24 hours.
void TestOnlineClient::localTimesInAGap_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("local"); // as read, in the zone's local time
    QTest::addColumn<QString>("utc");

    // Moved forward by the length of the gap, as the platform's clock functions do.
    QTest::newRow("spring gap") << QByteArray("Europe/Berlin") << "2024-03-31T02:30:00" << "2024-03-31T03:30:00"
                                << "2024-03-31T01:30:00Z";
    QTest::newRow("start of the gap") << QByteArray("Europe/Berlin") << "2024-03-31T02:00" << "2024-03-31T03:00:00"
                                      << "2024-03-31T01:00:00Z";
    // The one second before the gap and the first second after it are read unchanged.
    QTest::newRow("just before the gap") << QByteArray("Europe/Berlin") << "2024-03-31T01:59:59" << "2024-03-31T01:59:59"
                                         << "2024-03-31T00:59:59Z";
    QTest::newRow("just after the gap") << QByteArray("Europe/Berlin") << "2024-03-31T03:00:00" << "2024-03-31T03:00:00"
                                        << "2024-03-31T01:00:00Z";
    QTest::newRow("bare date whose midnight is skipped") << QByteArray("America/Santiago") << "2024-09-08"
                                                         << "2024-09-08T01:00:00" << "2024-09-08T04:00:00Z";
    QTest::newRow("a whole day skipped") << QByteArray("Pacific/Apia") << "2011-12-30T12:00:00" << "2011-12-31T12:00:00"
                                         << "2011-12-30T22:00:00Z";
}

void TestOnlineClient::localTimesInAGap()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(QString, local);
    QFETCH(QString, utc);
    // inZone is kept for the whole test, and the expected strings are in the row's zone.
    const test::LocalZone inZone(zone.constData());

    const std::optional<QDateTime> read = onlineDateFromJson(QJsonValue(text));
    QVERIFY(read);
    QVERIFY(read->isValid());
    QCOMPARE(read->timeSpec(), Qt::LocalTime);
    QCOMPARE(read->toString(Qt::ISODate), local);
    QCOMPARE(read->toUTC().toString(Qt::ISODate), utc);
    // Where the screens show it: when a pairing code expires, when a device was last seen.
    const PairingCode pairing = PairingCode::fromJson({{"codice", "ABCD-EFGH"}, {"scade_alle", text}});
    // PairingCode and OnlineDevice read their times by the same rule, so each must equal read
    // exactly.
    QVERIFY(pairing.expiresAt.isValid());
    QCOMPARE(pairing.expiresAt, *read);
    const OnlineDevice device = OnlineDevice::fromJson({{"device_id", "d"}, {"ultimo_accesso", text}});
    QVERIFY(device.lastSeen && device.lastSeen->isValid());
    QCOMPARE(device.lastSeen, read);
}

QTEST_GUILESS_MAIN(TestOnlineClient)
#include "tst_online_client.moc"
