/*
 * Talks HTTP to the online service: each public method builds a Request, send finds the token and
 * starts a Call, and the Call drives one network reply to a raw Answer. The Call enforces a
 * time-out for the head and one for the body, and a byte limit. It resolves its future with an
 * Answer for any HTTP status and fails it only for broken connections, time-outs and oversized
 * answers. decode then turns an error status into an OnlineException built from the service's JSON
 * error body. All calls share one State, which holds the configuration, the network manager and
 * the ETag with its cached descriptor. archiveInfo and uploadArchive refresh that cache and
 * forgetCache empties it.
 */
#include "sync/online/online_client.h"

#include <algorithm>
#include <utility>

#include <QCborMap>
#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include "files/json_file.h"
#include "files/strict_values.h"
#include "net/service_address.h"

namespace kelvara::sync {

namespace {

// Appended to the configured address once its trailing slashes are dropped.
const QString apiPath = QStringLiteral("/kelvara/api/v1");
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// One request as the client means it.
struct Request
{
    // Any verb: every request goes through sendCustomRequest.
    QByteArray method;
    // Below the API's address, percent-encoded, with its query if any.
    QByteArray target;
    // When false, no Authorization header is sent and the token provider is not asked.
    bool withToken = true;
    // Sent instead of the provider's token.
    std::optional<QString> token{};
    // Set after the default headers, so a name given here replaces User-Agent or Accept.
    Headers headers{};
    // None sends no body; an empty array sends an empty one.
    std::optional<QByteArray> body{};
    // Selects the archive time-out, the archive byte limit and invalidArchive as the too-large
    // failure.
    bool archive = false;
};

// An answer as it arrived.
struct Answer
{
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // The header's value (any letter case); none when it is absent.
    std::optional<QByteArray> header(QByteArrayView name) const
    {
        // The first header of that name wins when it is repeated.
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }
};

OnlineException unreachable(const QString &message)
{
    return OnlineException(OnlineError::unreachable, std::nullopt, std::nullopt, message);
}

// The answer's body as text by the charset its Content-Type names: Latin-1 when it names
// that, else UTF-8, which is what JSON is written in.
QByteArray utf8Body(const Answer &answer)
{
    // Example: "application/json; charset=\"ISO-8859-1\"" is lower-cased and split, its charset
    // unquoted to "iso-8859-1", and the body converted from Latin-1; any other charset leaves the
    // bytes as they came.
    const QByteArray type = answer.header("Content-Type").value_or(QByteArray()).toLower();
    for (QByteArray parameter : type.split(';')) {
        parameter = parameter.trimmed();
        if (!parameter.startsWith("charset="))
            continue;
        QByteArray charset = parameter.mid(8).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" || charset == "iso_8859-1"
            || charset == "l1")
            return QString::fromLatin1(answer.body).toUtf8();
    }
    return answer.body;
}

// The JSON object of a body; none when it is anything else, also when it gives a name twice
// (which of the two the service meant cannot be known).
std::optional<QJsonObject> objectOf(const QByteArray &utf8)
{
    if (const std::optional<StrictJsonObject> read = StrictJsonObject::parse(utf8))
        return read->object();
    return std::nullopt;
}

// The failure an error status stands for.
OnlineException failureOf(const Answer &answer)
{
    // A body that is no JSON object gives an empty object, so the kind depends only on the status.
    const QJsonObject object = objectOf(utf8Body(answer)).value_or(QJsonObject());
    const QJsonValue code = object.value(QLatin1String("errore"));
    const QJsonValue message = object.value(QLatin1String("messaggio"));
    // An absent Retry-After is passed on as an empty value.
    return OnlineException(onlineErrorFromCode(code.isString() ? std::optional(code.toString()) : std::nullopt, answer.status),
                           answer.status, retryAfterFromHeader(answer.header("Retry-After").value_or(QByteArray())),
                           message.isString() ? std::optional(message.toString()) : std::nullopt);
}

// The JSON object of a successful answer (an empty one for 204 or no body); fails for an
// error status and for a body that is no object.
QJsonObject decode(const Answer &answer)
{
    // Anything outside 2xx fails here, including 304 and redirects, whose bodies are read as an
    // error.
    if (answer.status < 200 || answer.status > 299)
        throw failureOf(answer);
    if (answer.status == 204 || answer.body.isEmpty())
        return {};
    if (std::optional<QJsonObject> object = objectOf(utf8Body(answer)))
        return *object;
    // Keeps the status, so the caller can see which successful answer held bad JSON.
    throw OnlineException(OnlineError::unexpected, answer.status, std::nullopt, QStringLiteral("JSON non valido"));
}

// Whether a failed reply still carries an HTTP answer (an error status) rather than a broken
// connection.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // In Qt's numbering, 201–299 are content errors and 401–499 server errors, both raised for an
    // HTTP error status, while ProtocolInvalidOperationError stands for a 400. Connection, proxy,
    // TLS and other protocol errors are left out.
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= 401 && code <= 499);
}

} // namespace

// Shared by the client and every Call in flight, so a Call can finish after the client is gone.
struct OnlineClient::State
{
    OnlineServer server;
    QString userAgent;
    QString platform;
    TokenProvider tokenProvider;
    // Never closed: it lives as long as the client and its last request.
    QNetworkAccessManager manager;
    // The ETag and descriptor are set together by archiveInfo and uploadArchive and cleared
    // together by forgetCache.
    std::optional<QByteArray> etag;
    std::optional<RemoteArchiveInfo> cachedInfo;
};

namespace {

using State = OnlineClient::State;

// One request in flight: waits for the head of the answer, then for its body, each within
// the request's time-out; ends exactly once, then frees itself and its reply.
class Call : public QObject
{
public:
    Call(std::shared_ptr<State> state, Request request)
        : m_state(std::move(state))
        , m_request(std::move(request))
    {
        // Archive transfers get their own, separate time-out.
        const std::chrono::milliseconds timeout =
            m_request.archive ? m_state->server.archiveTimeout : m_state->server.requestTimeout;
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeout);
        connect(&m_timer, &QTimer::timeout, this, [this] { fail(unreachable(QStringLiteral("timeout"))); });
    }

    QFuture<Answer> start(const std::optional<QString> &token)
    {
        // The promise is started before its future is handed out, so the caller never sees a
        // future that has not started.
        m_promise.start();
        QFuture<Answer> future = m_promise.future();
        // The target is already percent-encoded and is appended to the encoded base; strict
        // parsing refuses a malformed result.
        const QByteArray address = m_state->server.baseUrl().toEncoded() + m_request.target;
        QNetworkRequest request(QUrl::fromEncoded(address, QUrl::StrictMode));
        // Our own timer watches the head and then the body.
        request.setTransferTimeout(0);
        // A redirect is an answer like any other: the token goes nowhere else.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("User-Agent", m_state->userAgent.toUtf8());
        request.setRawHeader("Accept", "application/json");
        // The token goes out as Latin-1 bytes; ClaimResult only accepts printable ASCII.
        if (token)
            request.setRawHeader("Authorization", "Bearer " + token->toLatin1());
        for (const auto &[name, value] : m_request.headers)
            request.setRawHeader(name, value);
        // Sending with a body, even an empty one, is what gives a POST its length.
        m_reply = m_request.body ? m_state->manager.sendCustomRequest(request, m_request.method, *m_request.body)
                                 : m_state->manager.sendCustomRequest(request, m_request.method);
        // Each handler checks m_done, so signals arriving after the end are ignored.
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Call::onHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &Call::onChunk);
        connect(m_reply, &QNetworkReply::finished, this, &Call::onFinished);
        m_timer.start();
        return future;
    }

private:
    qint64 limit() const { return m_request.archive ? m_state->server.maxArchiveBytes : m_state->server.maxAnswerBytes; }

    void failTooLarge()
    {
        if (m_request.archive)
            fail(OnlineException(OnlineError::invalidArchive, std::nullopt, std::nullopt, QStringLiteral("archivio troppo grande")));
        else
            fail(OnlineException(OnlineError::unexpected, std::nullopt, std::nullopt, QStringLiteral("risposta troppo grande")));
    }

    void onHead()
    {
        // Metadata can change before a status exists, and again later; only the first change with
        // a status counts as the head.
        if (m_done || m_headSeen || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        m_headSeen = true;
        // The body gets the time-out anew.
        m_timer.start();
        bool known = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A Content-Length that is missing or unparsable skips this check; the running total in
        // onChunk still applies.
        if (known && length > limit())
            failTooLarge();
    }

    void onChunk()
    {
        if (m_done)
            return;
        // Runs the head's checks first; after the head they do nothing.
        onHead();
        if (m_done)
            return;
        // Checked before reading: with a limit of 1000, 900 bytes kept and 200 more available, the
        // answer fails and those bytes are never read.
        if (m_body.size() + m_reply->bytesAvailable() > limit()) {
            failTooLarge();
            return;
        }
        m_body += m_reply->readAll();
    }

    void onFinished()
    {
        if (m_done)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A missing status or a connection-level error makes the request unreachable, with Qt's
        // error text as the message.
        if (!status.isValid() || !isStatusError(m_reply->error())) {
            fail(unreachable(m_reply->errorString()));
            return;
        }
        // Drains what is left of the body, which may still fail as too large.
        onChunk();
        if (m_done)
            return;
        m_done = true;
        // Error statuses such as 404 resolve here as an Answer too; decode turns them into
        // failures.
        m_promise.addResult(Answer{status.toInt(), std::move(m_body), m_reply->rawHeaderPairs()});
        m_promise.finish();
        release();
    }

    void fail(const OnlineException &failure)
    {
        // The first of the timer, the size checks and the reply's end decides the outcome; later
        // calls do nothing.
        if (m_done)
            return;
        m_done = true;
        m_promise.setException(std::make_exception_ptr(failure));
        m_promise.finish();
        release();
    }

    void release()
    {
        m_timer.stop();
        // Cuts the reply's signals to this Call, so nothing runs between the end and the deletion.
        m_reply->disconnect(this);
        // Not from inside the reply's own signal.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A Call ended by its timer or a size check aborts the transfer that is still
                // running.
                if (!m_reply->isFinished())
                    m_reply->abort();
                m_reply->deleteLater();
                // The Call was created with new and no parent; this is where it frees itself.
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
    Request m_request;
    QNetworkReply *m_reply = nullptr;
    QTimer m_timer;
    QPromise<Answer> m_promise;
    QByteArray m_body;
    bool m_headSeen = false;
    bool m_done = false;
};

// Continuations run in the application object's thread, where the Calls and the State's cache are
// touched.
QObject *uiContext()
{
    return QCoreApplication::instance();
}

// Sends the request with the token it needs; network failures and a missing token fail the
// future with OnlineException, a failing token provider with its own failure.
QFuture<Answer> send(const std::shared_ptr<State> &state, Request request)
{
    // Without an address nothing is sent: the future fails at once as unreachable.
    if (!state->server.address)
        return QtFuture::makeExceptionalFuture<Answer>(
            std::make_exception_ptr(unreachable(QStringLiteral("nessun servizio online configurato"))));
    if (!request.withToken)
        return (new Call(state, std::move(request)))->start(std::nullopt);
    // Precedence: the request's own token, then the provider's, then none.
    QFuture<std::optional<QString>> token = request.token ? QtFuture::makeReadyFuture(request.token)
                                          : state->tokenProvider ? state->tokenProvider()
                                                                 : QtFuture::makeReadyFuture(std::optional<QString>());
    return token
        .then(uiContext(),
              [state, request = std::move(request)](const std::optional<QString> &token) mutable {
                  // A missing or empty token fails the request before any connection is made.
                  if (!token || token->isEmpty())
                      throw OnlineException(OnlineError::invalidToken, std::nullopt, std::nullopt,
                                            QStringLiteral("dispositivo non collegato"));
                  return (new Call(state, std::move(request)))->start(token);
              })
        .unwrap();
}

Request jsonRequest(const QByteArray &method, const QByteArray &target, const std::optional<QCborMap> &body = std::nullopt)
{
    // The body is serialised compactly from the CBOR map.
    Request request{method, target};
    if (body) {
        request.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
        request.body = compactJson(*body);
    } else if (method == "POST") {
        // An empty body, said so: some servers refuse a POST without a length.
        request.body = QByteArray();
    }
    return request;
}

QFuture<QJsonObject> sendJson(const std::shared_ptr<State> &state, Request request)
{
    return send(state, std::move(request)).then(uiContext(), [](const Answer &answer) { return decode(answer); });
}

} // namespace

QUrl OnlineServer::baseUrl() const
{
    if (!address)
        return {};
    QUrl url = *address;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + apiPath);
    return url;
}

// IPv6 hosts are bracketed; any scheme other than http is taken to default to 443.
QString OnlineServer::host() const
{
    if (!address)
        return {};
    QString host = address->host();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // Another port is another service, which must not receive this one's tokens.
    const int schemePort = address->scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443;
    const int port = address->port(schemePort);
    // Example: https on 8443 gives "host:8443", plain https gives "host".
    return port == schemePort ? host : QStringLiteral("%1:%2").arg(host).arg(port);
}

std::optional<QUrl> onlineServiceAddress(const std::optional<QString> &configured)
{
    // The environment override wins over the settings.
    if (std::optional<QUrl> url = net::serviceUrlOverride("KELVARA_ONLINE_URL"))
        return url;
    if (!configured || configured->trimmed().isEmpty())
        return std::nullopt;
    QString why;
    std::optional<QUrl> url = net::serviceUrlFromText(*configured, &why);
    // An unreadable address is warned about and treated as none.
    if (!url)
        qWarning("The online service's address in the settings is ignored: %s", qPrintable(why));
    return url;
}

OnlineClient::OnlineClient(OnlineServer server, QString userAgent, QString platform, TokenProvider tokenProvider)
    : m_state(std::make_shared<State>())
{
    // A refused address is dropped, so every later request fails as unreachable.
    if (server.address && !net::isAllowedNetworkUrl(*server.address)) {
        qWarning("The online service's address is refused: only https, or plain http to this computer");
        server.address.reset();
    }
    m_state->server = std::move(server);
    m_state->userAgent = std::move(userAgent);
    m_state->platform = std::move(platform);
    m_state->tokenProvider = std::move(tokenProvider);
}

OnlineClient::~OnlineClient() = default;

const OnlineServer &OnlineClient::server() const
{
    return m_state->server;
}

QString OnlineClient::userAgent() const
{
    return m_state->userAgent;
}

QFuture<OnlineAccount> OnlineClient::account()
{
    return sendJson(m_state, jsonRequest("GET", "/account")).then(uiContext(), &OnlineAccount::fromJson);
}

QFuture<ClaimResult> OnlineClient::claim(const QString &code, const QString &deviceName)
{
    QCborMap body;
    body.insert(QStringLiteral("codice"), code);
    body.insert(QStringLiteral("nome_dispositivo"), deviceName);
    body.insert(QStringLiteral("piattaforma"), m_state->platform);
    Request request = jsonRequest("POST", "/devices/claim", body);
    // A device that is claiming a code has no token yet.
    request.withToken = false;
    return sendJson(m_state, std::move(request)).then(uiContext(), &ClaimResult::fromJson);
}

QFuture<PairingCode> OnlineClient::createPairingCode()
{
    // A POST with no body, sent with an explicit empty one.
    return sendJson(m_state, jsonRequest("POST", "/pairing")).then(uiContext(), &PairingCode::fromJson);
}

QFuture<QList<OnlineDevice>> OnlineClient::devices()
{
    return sendJson(m_state, jsonRequest("GET", "/devices")).then(uiContext(), [](const QJsonObject &answer) {
        const QJsonValue list = answer.value(QLatin1String("dispositivi"));
        // A missing or non-array list fails the whole answer, and so does any single entry that is
        // no object.
        if (!list.isArray())
            throw OnlineAnswerError(QStringLiteral("Risposta non valida: «dispositivi» non è un elenco"));
        QList<OnlineDevice> devices;
        for (const QJsonValue &entry : list.toArray()) {
            if (!entry.isObject())
                throw OnlineAnswerError(QStringLiteral("Risposta non valida: un dispositivo non è un oggetto"));
            devices.append(OnlineDevice::fromJson(entry.toObject()));
        }
        return devices;
    });
}

QFuture<void> OnlineClient::revokeDevice(const QString &deviceId)
{
    // "." and ".." would name another path once the address is resolved.
    if (deviceId.isEmpty() || deviceId == QLatin1String(".") || deviceId == QLatin1String(".."))
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(
            OnlineException(OnlineError::invalidRequest, std::nullopt, std::nullopt, QStringLiteral("id dispositivo non valido"))));
    // The answer's content is discarded; only success or failure is passed on.
    return sendJson(m_state, jsonRequest("DELETE", "/devices/" + QUrl::toPercentEncoding(deviceId))).then([](const QJsonObject &) {});
}

QFuture<void> OnlineClient::unlinkThisDevice()
{
    return sendJson(m_state, jsonRequest("DELETE", "/devices/me")).then([](const QJsonObject &) {});
}

QFuture<void> OnlineClient::unlinkThisDevice(const QString &token)
{
    Request request = jsonRequest("DELETE", "/devices/me");
    // Uses the given token instead of asking the provider.
    request.token = token;
    return sendJson(m_state, std::move(request)).then([](const QJsonObject &) {});
}

QFuture<std::optional<RemoteArchiveInfo>> OnlineClient::archiveInfo()
{
    Request request = jsonRequest("GET", "/archive");
    // Without a stored ETag the service always answers in full.
    if (m_state->etag)
        request.headers.emplaceBack("If-None-Match", *m_state->etag);
    return send(m_state, std::move(request)).then(uiContext(), [state = m_state](const Answer &answer) {
        // A 304 after the ETag was cleared, for example by forgetCache, goes on to decode and
        // fails as an error status.
        if (answer.status == 304 && state->etag)
            return state->cachedInfo;
        const std::optional<RemoteArchiveInfo> info = archiveInfoFromJson(decode(answer));
        // The stored ETag is replaced by the answer's, or removed when the answer has none.
        state->etag = answer.header("ETag");
        state->cachedInfo = info;
        return info;
    });
}

QFuture<RemoteArchiveInfo> OnlineClient::uploadArchive(const PackedArchive &archive, const QString &archiveId,
                                                       qint64 baseRevision)
{
    // The id goes into a header: nothing that could end it.
    if (std::any_of(archiveId.cbegin(), archiveId.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return QtFuture::makeExceptionalFuture<RemoteArchiveInfo>(std::make_exception_ptr(
            OnlineException(OnlineError::invalidRequest, std::nullopt, std::nullopt, QStringLiteral("id archivio non valido"))));
    // The base revision travels in the query; 0 means no base.
    Request request{"PUT", "/archive/db?base=" + QByteArray::number(baseRevision)};
    request.headers = {{"Content-Type", "application/octet-stream"},
                       {"X-Archive-Id", archiveId.toUtf8()},
                       {"X-Schema", QByteArray::number(supportedSchemaVersion)},
                       {"X-Sha256", archive.sha256.toLatin1()}};
    request.body = archive.bytes;
    request.archive = true;
    return send(m_state, std::move(request)).then(uiContext(), [state = m_state](const Answer &answer) {
        // A conflict becomes RevisionConflict only with the code "revisione-superata" and a
        // readable, non-empty descriptor; any other 409 fails through decode with its error code.
        if (answer.status == 409) {
            const QJsonObject object = objectOf(utf8Body(answer)).value_or(QJsonObject());
            const QJsonValue remote = object.value(QLatin1String("archivio"));
            if (object.value(QLatin1String("errore")) == QJsonValue(QStringLiteral("revisione-superata")) && remote.isObject()) {
                std::optional<RemoteArchiveInfo> current;
                try {
                    current = archiveInfoFromJson(remote.toObject());
                } catch (const OnlineAnswerError &) {
                    // Reported as the error status it is, below.
                }
                if (current)
                    throw RevisionConflict(*current);
            }
        }
        const std::optional<RemoteArchiveInfo> info = archiveInfoFromJson(decode(answer));
        if (!info)
            throw OnlineException(OnlineError::unexpected, std::nullopt, std::nullopt, QStringLiteral("upload senza revisione"));
        // The uploaded copy becomes the cached descriptor, so a later 304 returns it.
        state->etag = answer.header("ETag");
        state->cachedInfo = info;
        return *info;
    });
}

QFuture<DownloadedArchive> OnlineClient::downloadArchive()
{
    Request request{"GET", "/archive/db"};
    // The archive is gzip already; a transfer encoding on top would be inflated unchecked.
    request.headers.emplaceBack("Accept-Encoding", "identity");
    request.archive = true;
    return send(m_state, std::move(request)).then(uiContext(), [](const Answer &answer) {
        if (answer.status != 200) {
            // An error status throws from decode; a 2xx other than 200 gets through decode and
            // fails just below.
            decode(answer);
            throw OnlineException(OnlineError::unexpected, answer.status, std::nullopt, QStringLiteral("stato inatteso"));
        }
        std::optional<QString> digest;
        // An empty X-Sha256 header counts as no digest; the body is handed on as received, still
        // compressed.
        if (const std::optional<QByteArray> header = answer.header("x-sha256"); header && !header->isEmpty())
            digest = QString::fromLatin1(*header);
        return DownloadedArchive{answer.body, digest};
    });
}

void OnlineClient::forgetCache()
{
    // The next archiveInfo then sends no If-None-Match and gets a full answer.
    m_state->etag.reset();
    m_state->cachedInfo.reset();
}

std::optional<RemoteArchiveInfo> OnlineClient::cachedInfo() const
{
    return m_state->cachedInfo;
}

std::optional<RemoteArchiveInfo> OnlineClient::archiveInfoFromJson(const QJsonObject &object)
{
    return archiveDescriptorFromJson(object);
}

} // namespace kelvara::sync
