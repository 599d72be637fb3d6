/*
 * Reads the online service's JSON answers into account, device, pairing, claim and archive
 * records, and maps the service's error codes to OnlineError and back. The small readers in the
 * anonymous namespace treat a missing key and JSON null alike. They return a default or nullopt
 * for optional fields and throw OnlineAnswerError for a required field that is absent or for any
 * field of the wrong type, so a malformed answer surfaces as an OnlineException of kind
 * unexpected. Two tables indexed by the enum value give each error its wire code and its member
 * name. Helpers also parse a Retry-After header and vet device ids.
 */
#include "sync/online/online_answers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <QVariant>

#include "files/strict_values.h"

namespace kelvara::sync {

namespace {

// errorCode reads this table by using the enum value as an index, so each row's position must
// equal the value of the member it names. The empty codes of unreachable and unexpected never
// match a non-empty code in onlineErrorFromCode.
constexpr std::array<std::pair<OnlineError, const char *>, 15> kinds{{
    {OnlineError::invalidRequest, "richiesta-non-valida"},
    {OnlineError::invalidArchive, "archivio-non-valido"},
    {OnlineError::invalidToken, "token-non-valido"},
    {OnlineError::invalidCode, "codice-non-valido"},
    {OnlineError::notFound, "non-trovato"},
    {OnlineError::codeUsed, "codice-usato"},
    {OnlineError::deviceLimit, "limite-dispositivi"},
    {OnlineError::codeExpired, "codice-scaduto"},
    {OnlineError::tooLarge, "troppo-grande"},
    {OnlineError::quotaExceeded, "quota-superata"},
    {OnlineError::tooManyRequests, "troppe-richieste"},
    {OnlineError::uploadLimit, "limite-upload"},
    {OnlineError::server, "errore-server"},
    {OnlineError::unreachable, ""},
    {OnlineError::unexpected, ""},
}};

// Same index rule as kinds: the position in this table is the enum value. It feeds exception text
// and textForm.
constexpr std::array<const char *, 15> memberNames{
    "invalidRequest", "invalidArchive", "invalidToken", "invalidCode",     "notFound",
    "codeUsed",       "deviceLimit",    "codeExpired",  "tooLarge",        "quotaExceeded",
    "tooManyRequests", "uploadLimit",   "server",       "unreachable",     "unexpected",
};

// Example: notFound with status 404 and message "x" gives "OnlineException(notFound, 404: x)";
// without status or message, only "OnlineException(notFound)".
QString exceptionText(OnlineError error, const std::optional<int> &status, const std::optional<QString> &message)
{
    QString text = QStringLiteral("OnlineException(") + memberName(error);
    if (status)
        text += QStringLiteral(", ") + QString::number(*status);
    if (message)
        text += QStringLiteral(": ") + *message;
    return text + QLatin1Char(')');
}

// Every reader failure ends here or in missing, and both throw OnlineAnswerError, so a malformed
// answer becomes an OnlineException of kind unexpected.
[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw OnlineAnswerError(QStringLiteral("Risposta non valida: «%1» non è %2").arg(QLatin1String(key), QLatin1String(expected)));
}

[[noreturn]] void missing(const char *key)
{
    throw OnlineAnswerError(QStringLiteral("Risposta non valida: manca «%1»").arg(QLatin1String(key)));
}

// A key left out and a key set to JSON null are read the same way.
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A present value of the wrong type throws instead of counting as absent, so a wrong type is never
// quietly taken for a missing field.
std::optional<QString> optionalText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "un testo");
    return value.toString();
}

QString text(const QJsonObject &object, const char *key)
{
    return optionalText(object, key).value_or(QString());
}

// An empty string is present and is returned as it is; only an absent key throws.
QString requiredText(const QJsonObject &object, const char *key)
{
    if (const std::optional<QString> value = optionalText(object, key))
        return *value;
    missing(key);
}

// A number with its fraction cut off; `fallback` when missing.
qint64 number(const QJsonObject &object, const char *key, qint64 fallback = 0)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return fallback;
    if (!value.isDouble())
        wrongType(key, "un numero");
    // Qt keeps whole numbers that fit 64 bits exact; anything else arrives as a double.
    const QVariant exact = value.toVariant();
    // A whole number within 64 bits comes back exact here, e.g. 9007199254740993, which a double
    // cannot hold.
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    const double real = std::trunc(value.toDouble());
    // The 9.2e18 bound stays below the qint64 maximum, so the cast cannot overflow. Example: 12.7
    // gives 12, while 1e19, infinity or NaN throw.
    if (!std::isfinite(real) || std::abs(real) >= 9.2e18)
        wrongType(key, "un numero intero");
    return qint64(real);
}

QJsonObject requiredObject(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        missing(key);
    if (!value.isObject())
        wrongType(key, "un oggetto");
    return value.toObject();
}

} // namespace

QString errorCode(OnlineError error)
{
    // unreachable and unexpected give an empty string.
    return QString::fromLatin1(kinds[std::size_t(error)].second);
}

QString memberName(OnlineError error)
{
    return QString::fromLatin1(memberNames[std::size_t(error)]);
}

// Example: "OnlineError.tooLarge".
QString textForm(OnlineError error)
{
    return QStringLiteral("OnlineError.") + memberName(error);
}

// Examples: code "troppo-grande" gives tooLarge; no code, an empty code or an unknown code gives
// server at status 503 and unexpected at status 404.
OnlineError onlineErrorFromCode(const std::optional<QString> &code, int status)
{
    if (code && !code->isEmpty()) {
        for (const auto &[kind, name] : kinds) {
            if (*code == QLatin1String(name))
                return kind;
        }
    }
    return status < 500 ? OnlineError::unexpected : OnlineError::server;
}

OnlineException::OnlineException(OnlineError error, std::optional<int> status, std::optional<std::chrono::seconds> retryAfter,
                                 std::optional<QString> message)
    : std::runtime_error(exceptionText(error, status, message).toStdString())
    , m_error(error)
    , m_status(status)
    , m_retryAfter(retryAfter)
    , m_message(std::move(message))
{
}

// Answer errors carry no status and no retry delay; the message holds the reader's text.
OnlineAnswerError::OnlineAnswerError(const QString &message)
    : OnlineException(OnlineError::unexpected, std::nullopt, std::nullopt, message)
{
}

// Every field is optional and defaults to an empty name or 0; only a present value of the wrong
// type throws.
OnlineAccount OnlineAccount::fromJson(const QJsonObject &o)
{
    OnlineAccount account;
    account.name = text(o, "nome");
    account.quotaBytes = number(o, "quota_byte");
    account.usedBytes = number(o, "usati_byte");
    account.deviceCount = number(o, "dispositivi");
    account.maxDevices = number(o, "dispositivi_max");
    account.uploadsToday = number(o, "upload_oggi");
    account.maxUploadsPerDay = number(o, "upload_max_giorno");
    return account;
}

OnlineDevice OnlineDevice::fromJson(const QJsonObject &o)
{
    OnlineDevice device;
    device.deviceId = requiredText(o, "device_id");
    device.name = text(o, "nome");
    device.platform = text(o, "piattaforma");
    device.appVersion = optionalText(o, "versione_app");
    device.lastSeen = onlineDateFromJson(o.value(QLatin1String("ultimo_accesso")));
    // True only for the JSON value true itself; a missing key, a string or the number 1 all give
    // false.
    device.isThisDevice = o.value(QLatin1String("questo")) == QJsonValue(true);
    return device;
}

PairingCode PairingCode::fromJson(const QJsonObject &o)
{
    PairingCode pairing;
    pairing.code = requiredText(o, "codice");
    const std::optional<QDateTime> expiresAt = onlineDateFromJson(o.value(QLatin1String("scade_alle")));
    // A present but unreadable date also ends here and is reported as missing.
    if (!expiresAt)
        missing("scade_alle");
    pairing.expiresAt = *expiresAt;
    return pairing;
}

ClaimResult ClaimResult::fromJson(const QJsonObject &o)
{
    ClaimResult claim;
    claim.deviceId = requiredText(o, "device_id");
    claim.token = requiredText(o, "token");
    // The token goes into a header: nothing that could end it or start another.
    if (claim.token.isEmpty()
        || std::any_of(claim.token.cbegin(), claim.token.cend(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() >= 0x7f; }))
        wrongType("token", "un token valido");
    // The account object is required, and the same rules as OnlineAccount::fromJson apply to its
    // fields.
    claim.account = OnlineAccount::fromJson(requiredObject(o, "account"));
    return claim;
}

std::optional<RemoteArchiveInfo> archiveDescriptorFromJson(const QJsonObject &o)
{
    const qint64 revision = number(o, "revisione");
    // No copy has a revision below 0: such an answer is not taken for "no archive" either.
    if (o.value(QLatin1String("revisione")).toDouble() < 0)
        wrongType("revisione", "un numero non negativo");
    const std::optional<QString> archiveId = optionalText(o, "archive_id");
    // Revision 0 or a missing archive_id means the folder holds no archive, which is returned as
    // nullopt rather than thrown.
    if (revision == 0 || !archiveId)
        return std::nullopt;
    RemoteArchiveInfo info;
    info.archiveId = *archiveId;
    info.revision = revision;
    // A schema outside the int range is clamped, e.g. 5e9 becomes the int maximum instead of
    // wrapping.
    info.schemaVersion = int(qBound(qint64(std::numeric_limits<int>::min()), number(o, "schema"), qint64(std::numeric_limits<int>::max())));
    // A missing or unreadable date falls back to the epoch, so updatedAt is always set.
    info.updatedAt = onlineDateFromJson(o.value(QLatin1String("aggiornato_alle"))).value_or(QDateTime::fromMSecsSinceEpoch(0));
    info.device = text(o, "dispositivo");
    // The digest of the copy's database, by which a download is checked whole and the copy this
    // computer uploaded is known again. A value that is no digest is as none: a service that
    // says nothing of it is served all the same.
    if (const QJsonValue sha256 = o.value(QLatin1String("sha256")); sha256.isString() && isSha256Hex(sha256.toString()))
        info.sha256 = sha256.toString().toLower();
    return info;
}

std::optional<QDateTime> onlineDateFromJson(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return readIsoDateTime(value.toString());
}

// A leading minus gives zero seconds, so "-30" means retry now. The digits are read by readDigits
// with one day, 86400 seconds, as its limit; if readDigits rejects them, nullopt is returned.
std::optional<std::chrono::seconds> retryAfterFromHeader(const QByteArray &value)
{
    constexpr qint64 longest = 24 * 3600;
    const QString text = QString::fromLatin1(value.trimmed());
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(text).sliced(negative || text.startsWith(QLatin1Char('+')) ? 1 : 0);
    const std::optional<qint64> seconds = readDigits(digits, longest);
    if (!seconds)
        return std::nullopt;
    return std::chrono::seconds(negative ? 0 : *seconds);
}

bool isUsableDeviceId(const QString &deviceId)
{
    // The id is refused when empty or when it is "." or "..". Example: "a.b" passes, while "a/b",
    // "a\b" and any id with a control character fail.
    if (deviceId.isEmpty() || deviceId == QLatin1String(".") || deviceId == QLatin1String(".."))
        return false;
    return std::none_of(deviceId.cbegin(), deviceId.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

} // namespace kelvara::sync
