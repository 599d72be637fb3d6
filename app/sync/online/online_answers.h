#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "sync/sync_backend.h"

// The failures and the answers of the online archive service. Its JSON keys and error codes
// are Italian words, as the service writes them.
namespace kelvara::sync {

// Why a request to the online service failed. Every kind but the last two is an error code
// the service sends in "errore"; unreachable and unexpected are the client's own.
enum class OnlineError {
    invalidRequest,
    invalidArchive,
    invalidToken,
    invalidCode,
    notFound,
    codeUsed,
    deviceLimit,
    codeExpired,
    tooLarge,
    quotaExceeded,
    tooManyRequests,
    uploadLimit,
    server,
    unreachable,
    unexpected,
};

// The service's code of a kind ("token-non-valido"); empty for unreachable and unexpected.
QString errorCode(OnlineError error);
// The kind's own name ("invalidToken").
QString memberName(OnlineError error);
// "OnlineError.invalidToken".
QString textForm(OnlineError error);
// The kind whose code the service sent; for a code no kind has (or none), unexpected below
// status 500 and server from 500 on.
OnlineError onlineErrorFromCode(const std::optional<QString> &code, int status);

// A request to the online service that failed: on the service's side (with the HTTP status),
// on the way there (unreachable, no status) or in the client's own checks.
class OnlineException : public std::runtime_error
{
public:
    explicit OnlineException(OnlineError error, std::optional<int> status = std::nullopt,
                             std::optional<std::chrono::seconds> retryAfter = std::nullopt,
                             std::optional<QString> message = std::nullopt);

    OnlineError error() const { return m_error; }
    std::optional<int> status() const { return m_status; }
    // How long the service asked to wait before trying again; within 0 s to 24 h.
    std::optional<std::chrono::seconds> retryAfter() const { return m_retryAfter; }
    std::optional<QString> message() const { return m_message; }
    // "OnlineException(quotaExceeded, 413: pieno)", "OnlineException(unreachable: timeout)";
    // also what().
    QString text() const { return QString::fromUtf8(what()); }

private:
    OnlineError m_error;
    std::optional<int> m_status;
    std::optional<std::chrono::seconds> m_retryAfter;
    std::optional<QString> m_message;
};

// An answer of the service that lacks a required key or holds a value of the wrong type: the
// service answered unexpectedly. The message is the diagnostic.
class OnlineAnswerError : public OnlineException
{
public:
    explicit OnlineAnswerError(const QString &message);
};

// The account of the linked device.
struct OnlineAccount
{
    QString name;
    qint64 quotaBytes = 0;
    qint64 usedBytes = 0;
    qint64 deviceCount = 0;
    qint64 maxDevices = 0;
    qint64 uploadsToday = 0;
    qint64 maxUploadsPerDay = 0;

    // Missing keys take their defaults; numbers lose their fraction.
    static OnlineAccount fromJson(const QJsonObject &object);
    bool operator==(const OnlineAccount &) const = default;
};

// One device of the account.
struct OnlineDevice
{
    QString deviceId;
    QString name;
    QString platform;
    std::optional<QString> appVersion;
    std::optional<QDateTime> lastSeen;
    // The device that asked.
    bool isThisDevice = false;

    static OnlineDevice fromJson(const QJsonObject &object);
    bool operator==(const OnlineDevice &) const = default;
};

// A one-time code that links another device to the account.
struct PairingCode
{
    QString code;
    QDateTime expiresAt;

    static PairingCode fromJson(const QJsonObject &object);
    bool operator==(const PairingCode &) const = default;
};

// What claiming a code gives: this device's id, its token and the account.
struct ClaimResult
{
    QString deviceId;
    // The device's secret: kept only in the secure storage, never shown or logged.
    QString token;
    OnlineAccount account;

    // The token must be printable ASCII without blanks, as a bearer token is.
    static ClaimResult fromJson(const QJsonObject &object);
    bool operator==(const ClaimResult &) const = default;
};

// The archive as it is uploaded: the gzip-compressed snapshot and the lower-case hexadecimal
// SHA-256 of the snapshot itself.
struct PackedArchive
{
    QByteArray bytes;
    QString sha256;
};

// The archive as it was downloaded: the body as received and the digest the service gave.
struct DownloadedArchive
{
    QByteArray bytes;
    std::optional<QString> sha256;
};

// The archive descriptor of an answer: revisione and schema with their fractions cut (0 when
// missing), archive_id, aggiornato_alle (the start of the epoch when missing), dispositivo
// (empty when missing), sha256 (the database's digest in lower case; none when missing or not
// exactly 64 hexadecimal digits). None when the revision is 0 or there is no archive id; a
// negative revision fails as an answer of the wrong type.
std::optional<RemoteArchiveInfo> archiveDescriptorFromJson(const QJsonObject &object);

// A date of an answer: a text that readIsoDateTime reads (a bare date as that day at midnight,
// any other converted to local time). None for anything else.
std::optional<QDateTime> onlineDateFromJson(const QJsonValue &value);

// The whole number of seconds a Retry-After header gives (leading zeros read as the number),
// held to 0 s … 24 h; none for an HTTP date or any other text.
std::optional<std::chrono::seconds> retryAfterFromHeader(const QByteArray &value);

// Whether a device id can stand as one component of a path or key: not empty, not "." or
// "..", without slashes or control characters.
bool isUsableDeviceId(const QString &deviceId);

} // namespace kelvara::sync
