/*
 * Simulates the online archive service for tests: every request reaches answer(), which routes by
 * method and path under /kelvara/api/v1, identifies the caller by bearer token against `devices`,
 * and replies in JSON with Italian keys and error codes. Pairing codes live in m_codes and become
 * devices through claim(); the single stored archive is replaced by upload() and described by
 * descriptorReply(), whose revision drives both the ETag and the check that an upload starts from
 * the current revision. Tests may set the public fields (limits, counters, archive, devices)
 * directly between requests.
 */
#include "support/fake_online_service.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace kelvara::test {

namespace {

// Prefix of every served path; requests outside it get 404.
const QString api = QStringLiteral("/kelvara/api/v1");
// The link codes' alphabet: no I, L, O, 0 or 1.
const QString codeAlphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");

// UTC ISO 8601 text with milliseconds, used for every time in replies.
QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

HttpReply jsonReply(const QJsonObject &object, int status = 200)
{
    return HttpReply::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

// Error body for every failure: `errore` holds a code, `messaggio` a text.
HttpReply failure(int status, const QString &code, const QString &message)
{
    return jsonReply({{QStringLiteral("errore"), code}, {QStringLiteral("messaggio"), message}}, status);
}

// 204 with no body, as sent for a revoked device.
HttpReply noContent()
{
    HttpReply reply;
    reply.status = 204;
    return reply;
}

// The inflated gzip body; none when it is not gzip.
std::optional<QByteArray> inflateGzip(const QByteArray &body)
{
    z_stream stream{};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer, so raw zlib or plain data fails.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    QByteArray out;
    char buffer[64 * 1024];
    int result = Z_OK;
    // Inflates in 64 KiB chunks, appending what each round produced; the loop stops on stream end
    // or any error, including input that ends too early.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    // Rejected unless the stream ended cleanly and no bytes follow it.
    if (result != Z_STREAM_END || stream.avail_in != 0)
        return std::nullopt;
    return out;
}

// Each character is drawn uniformly from `alphabet` with the global generator.
QString randomText(const QString &alphabet, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    return text;
}

} // namespace

FakeOnlineService::FakeOnlineService(QObject *parent)
    : QObject(parent)
{
    // No routes are registered: the fallback handles every request, so answer() sees all paths.
    server.setFallback([this](const RecordedRequest &request) { return answer(request); });
}

QString FakeOnlineService::path(const QString &relative)
{
    return api + relative;
}

QString FakeOnlineService::addCode(const std::optional<QDateTime> &expiresAt)
{
    const QString code = randomText(codeAlphabet, 12);
    // New codes start unused and by default expire 600 seconds from now; passing a past time makes
    // a code already expired.
    m_codes.insert(code, Code{expiresAt.value_or(QDateTime::currentDateTimeUtc().addSecs(600)), false});
    return code;
}

QString FakeOnlineService::addDevice(const QString &name)
{
    newDevice(name, QStringLiteral("linux"), QStringLiteral("1.0.0"));
    // Returns the token, not the id: newDevice appended the new device last.
    return devices.last().token;
}

QString FakeOnlineService::newDevice(const QString &name, const QString &platform, const QString &appVersion)
{
    Device device;
    // Ids count up from m_nextDevice as device-N and are not reused after revocation; tokens are
    // 40 lower-case hex characters.
    device.id = QStringLiteral("device-%1").arg(m_nextDevice++);
    device.name = name;
    device.platform = platform;
    device.appVersion = appVersion;
    device.token = randomText(QStringLiteral("0123456789abcdef"), 40);
    devices.append(device);
    return device.id;
}

// Linear search that returns a copy, so changes must be made on `devices` itself.
std::optional<FakeOnlineService::Device> FakeOnlineService::deviceWithToken(const QString &token) const
{
    for (const Device &device : devices) {
        if (device.token == token)
            return device;
    }
    return std::nullopt;
}

void FakeOnlineService::revoke(const QString &deviceId)
{
    // Removes every device with that id; an unknown id changes nothing, which answer() detects by
    // comparing sizes.
    devices.removeIf([&deviceId](const Device &device) { return device.id == deviceId; });
}

HttpReply FakeOnlineService::descriptorReply(int status) const
{
    // Revision 0 means no archive, so only `revisione` is sent; the digest is added only while
    // describesDigest is set.
    QJsonObject descriptor{{QStringLiteral("revisione"), archive.revision}};
    if (archive.revision > 0) {
        descriptor.insert(QStringLiteral("archive_id"), archive.archiveId);
        descriptor.insert(QStringLiteral("schema"), archive.schema);
        descriptor.insert(QStringLiteral("aggiornato_alle"), utcText(archive.updatedAt));
        descriptor.insert(QStringLiteral("dispositivo"), archive.device);
        if (describesDigest)
            descriptor.insert(QStringLiteral("sha256"), archive.sha256);
    }
    HttpReply reply = jsonReply(descriptor, status);
    // The ETag is the revision with an r prefix in quotes: revision 3 gives "r3", the same text
    // GET /archive compares If-None-Match with.
    return reply.withHeader("ETag", "\"r" + QByteArray::number(archive.revision) + '"');
}

HttpReply FakeOnlineService::answer(const RecordedRequest &request)
{
    if (!request.path.startsWith(api + QLatin1Char('/')))
        return failure(404, QStringLiteral("non-trovato"), QStringLiteral("Nessuna risorsa qui"));
    const QString route = request.path.mid(api.size());
    const QByteArray method = request.method.toUpper();
    // Claiming is the only route reachable without a token.
    if (method == "POST" && route == QLatin1String("/devices/claim"))
        return claim(request);

    const QByteArray authorization = request.header("Authorization");
    // The token is whatever follows `Bearer `; no header, another scheme or an unknown token gives
    // 401.
    const std::optional<Device> caller =
        authorization.startsWith("Bearer ") ? deviceWithToken(QString::fromLatin1(authorization.mid(7))) : std::nullopt;
    if (!caller)
        return failure(401, QStringLiteral("token-non-valido"), QStringLiteral("Dispositivo non riconosciuto"));
    // Marks the stored device as seen, since `caller` is a copy; this runs before routing, so even
    // a request that ends in 404 counts.
    for (Device &device : devices) {
        if (device.id == caller->id)
            device.lastSeen = QDateTime::currentDateTimeUtc();
    }

    if (method == "GET" && route == QLatin1String("/account")) {
        return jsonReply({{QStringLiteral("nome"), accountName},
                          {QStringLiteral("quota_byte"), quotaBytes},
                          {QStringLiteral("usati_byte"), archive.body.size()},
                          {QStringLiteral("dispositivi"), devices.size()},
                          {QStringLiteral("dispositivi_max"), maxDevices},
                          {QStringLiteral("upload_oggi"), uploadsToday},
                          {QStringLiteral("upload_max_giorno"), maxUploadsPerDay}});
    }
    if (method == "POST" && route == QLatin1String("/pairing")) {
        const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
        const QString code = addCode(expiresAt);
        // 201 with the new code and its expiry, ten minutes ahead.
        return jsonReply({{QStringLiteral("codice"), code}, {QStringLiteral("scade_alle"), utcText(expiresAt)}}, 201);
    }
    if (method == "GET" && route == QLatin1String("/devices")) {
        QJsonArray list;
        for (const Device &device : devices) {
            // `questo` flags the caller's own entry; a device never seen gets null for
            // `ultimo_accesso`.
            list.append(QJsonObject{
                {QStringLiteral("device_id"), device.id},
                {QStringLiteral("nome"), device.name},
                {QStringLiteral("piattaforma"), device.platform},
                {QStringLiteral("versione_app"), device.appVersion},
                {QStringLiteral("ultimo_accesso"), device.lastSeen ? QJsonValue(utcText(*device.lastSeen)) : QJsonValue()},
                {QStringLiteral("questo"), device.id == caller->id},
            });
        }
        return jsonReply({{QStringLiteral("dispositivi"), list}});
    }
    if (method == "DELETE" && route.startsWith(QLatin1String("/devices/"))) {
        // mid(9) drops `/devices/`; the id `me` targets the caller itself.
        const QString id = route.mid(9);
        const QString target = id == QLatin1String("me") ? caller->id : id;
        const auto before = devices.size();
        revoke(target);
        if (devices.size() == before)
            return failure(404, QStringLiteral("non-trovato"), QStringLiteral("Dispositivo sconosciuto"));
        return noContent();
    }
    if (method == "GET" && route == QLatin1String("/archive")) {
        const QByteArray etag = "\"r" + QByteArray::number(archive.revision) + '"';
        // 304 only on an exact match with the current ETag, quotes included.
        if (request.header("If-None-Match") == etag) {
            HttpReply notModified;
            notModified.status = 304;
            return notModified.withHeader("ETag", etag);
        }
        return descriptorReply();
    }
    if (method == "PUT" && route == QLatin1String("/archive/db"))
        return upload(request, *caller);
    if (method == "GET" && route == QLatin1String("/archive/db")) {
        // No archive exists before the first upload; otherwise the stored gzip body is sent as
        // uploaded, with its digest in x-sha256.
        if (archive.revision == 0)
            return failure(404, QStringLiteral("non-trovato"), QStringLiteral("Nessun archivio"));
        HttpReply reply;
        reply.body = archive.body;
        return reply.withHeader("x-sha256", archive.sha256.toLatin1());
    }
    return failure(404, QStringLiteral("non-trovato"), QStringLiteral("Nessuna risorsa qui"));
}

HttpReply FakeOnlineService::claim(const RecordedRequest &request)
{
    // A body that is not a JSON object reads as empty fields and so fails with 400.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString code = body.value(QLatin1String("codice")).toString();
    const QString name = body.value(QLatin1String("nome_dispositivo")).toString();
    // Checks run in this order, so a code both used and expired answers 409, and a code refused
    // for the device limit stays unused and can be claimed later.
    if (code.isEmpty() || name.isEmpty())
        return failure(400, QStringLiteral("richiesta-non-valida"), QStringLiteral("Codice e nome sono richiesti"));
    const auto found = m_codes.find(code);
    if (found == m_codes.end())
        return failure(404, QStringLiteral("codice-non-valido"), QStringLiteral("Codice sconosciuto"));
    if (found->used)
        return failure(409, QStringLiteral("codice-usato"), QStringLiteral("Codice già usato"));
    if (found->expiresAt < QDateTime::currentDateTimeUtc())
        return failure(410, QStringLiteral("codice-scaduto"), QStringLiteral("Codice scaduto"));
    if (devices.size() >= maxDevices)
        return failure(403, QStringLiteral("limite-dispositivi"), QStringLiteral("Troppi dispositivi"));
    found->used = true;
    // The version is the text after `Kelvara/` up to the first space of User-Agent: `Kelvara/1.2.3
    // (linux)` gives 1.2.3, and no match gives an empty version.
    static const QRegularExpression version(QStringLiteral(R"(^Kelvara/(\S+))"));
    const QString id = newDevice(name, body.value(QLatin1String("piattaforma")).toString(),
                                 version.match(QString::fromUtf8(request.header("User-Agent"))).captured(1));
    // Emitted before the reply is returned.
    Q_EMIT codeClaimed(code);
    // The account summary already counts the device just added.
    return jsonReply({{QStringLiteral("device_id"), id},
                      {QStringLiteral("token"), devices.last().token},
                      {QStringLiteral("account"),
                       QJsonObject{{QStringLiteral("nome"), accountName},
                                   {QStringLiteral("quota_byte"), quotaBytes},
                                   {QStringLiteral("usati_byte"), archive.body.size()},
                                   {QStringLiteral("dispositivi"), devices.size()},
                                   {QStringLiteral("dispositivi_max"), maxDevices},
                                   {QStringLiteral("upload_oggi"), uploadsToday},
                                   {QStringLiteral("upload_max_giorno"), maxUploadsPerDay}}}},
                     201);
}

HttpReply FakeOnlineService::upload(const RecordedRequest &request, const Device &device)
{
    bool ok = false;
    // `base` is the revision the upload starts from; absent or not a number gives 400.
    const qint64 base = request.query.queryItemValue(QStringLiteral("base")).toLongLong(&ok);
    if (!ok)
        return failure(400, QStringLiteral("richiesta-non-valida"), QStringLiteral("Manca la revisione di partenza"));
    // A stale base gets 409 with the current descriptor nested under `archivio`; the descriptor's
    // ETag header is kept, since only the body is replaced.
    if (base != archive.revision) {
        HttpReply conflict = descriptorReply(409);
        QJsonObject answer{{QStringLiteral("errore"), QStringLiteral("revisione-superata")},
                           {QStringLiteral("messaggio"), QStringLiteral("L'archivio è cambiato")},
                           {QStringLiteral("archivio"), QJsonDocument::fromJson(conflict.body).object()}};
        conflict.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        return conflict;
    }
    // The quota is checked against the compressed body size, the same size `usati_byte` reports.
    if (request.body.size() > quotaBytes)
        return failure(413, QStringLiteral("quota-superata"), QStringLiteral("Spazio esaurito"));
    if (uploadsToday >= maxUploadsPerDay)
        return failure(429, QStringLiteral("limite-upload"), QStringLiteral("Troppi upload oggi"));
    // The digest covers the inflated database, not the gzip bytes; toHex is lower case, so
    // lowering the header makes the match ignore case, and a missing header gives an empty digest
    // that cannot match.
    const std::optional<QByteArray> database = inflateGzip(request.body);
    const QString digest = QString::fromLatin1(request.header("X-Sha256")).toLower();
    if (!database || QCryptographicHash::hash(*database, QCryptographicHash::Sha256).toHex() != digest.toLatin1())
        return failure(400, QStringLiteral("archivio-non-valido"), QStringLiteral("Impronta diversa"));
    // State changes only after every check passes, so a rejected upload neither counts towards the
    // daily limit nor changes the revision.
    ++uploadsToday;
    archive.revision += 1;
    archive.archiveId = QString::fromUtf8(request.header("X-Archive-Id"));
    archive.schema = request.header("X-Schema").toInt();
    archive.updatedAt = QDateTime::currentDateTimeUtc();
    archive.device = device.name;
    // The gzip body is stored, not the inflated one, and GET /archive/db sends it back unchanged.
    archive.body = request.body;
    archive.sha256 = digest;
    return descriptorReply();
}

} // namespace kelvara::test
