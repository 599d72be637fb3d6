#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include "sync/online/online_answers.h"
#include "sync/sync_backend.h"

namespace kelvara::sync {

// Where the online archive service is, and the limits of its requests.
struct OnlineServer
{
    // The service's address (https, or plain http to this computer); the API lies below it
    // at "/kelvara/api/v1". None: no service is configured, and nothing is ever sent.
    std::optional<QUrl> address;
    // Each wait, for the head of an answer and then for its body.
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds archiveTimeout{300000};
    // The largest archive taken, downloaded or inflated: a larger one is invalidArchive.
    qint64 maxArchiveBytes = qint64(1) << 30;
    // The largest JSON answer read.
    qint64 maxAnswerBytes = qint64(16) << 20;

    // The address of the API, without a final "/"; empty without a service.
    QUrl baseUrl() const;
    // The service's host name, followed by ":" and the port when the address names one that is
    // not its scheme's own ("127.0.0.1:8766"); empty without a service. A device token belongs
    // to it.
    QString host() const;

    bool operator==(const OnlineServer &) const = default;
};

// The service's address at start: the one the environment variable KELVARA_ONLINE_URL gives,
// else `configured` (the settings file's), each only when it is allowed (https, or plain http
// to this computer; a refused one is reported in the log). None: no service. There is no
// built-in default: a made-up host would receive the device tokens.
std::optional<QUrl> onlineServiceAddress(const std::optional<QString> &configured);

// The one component that talks to the online archive service. Every request carries the user
// agent and asks for JSON; all but claim carry the linked device's bearer token, asked anew
// each time, and fail with invalidToken before anything is sent when there is none. Failures
// of the service and the network are OnlineException; an answer that lacks what it must hold
// is OnlineAnswerError. Redirects are not followed, so the token never reaches another address.
// Keeps the last archive descriptor and its ETag to ask for the descriptor conditionally.
// Requests may overlap. UI thread only; lives for the whole run.
class OnlineClient
{
public:
    // The bearer token of the linked device, or none; may fail (a locked keyring), which
    // fails the request the same way.
    using TokenProvider = std::function<QFuture<std::optional<QString>>()>;

    // `platform` is what claim reports as the device's platform.
    OnlineClient(OnlineServer server, QString userAgent, QString platform, TokenProvider tokenProvider);
    ~OnlineClient();

    OnlineClient(const OnlineClient &) = delete;
    OnlineClient &operator=(const OnlineClient &) = delete;

    const OnlineServer &server() const;
    bool isConfigured() const { return server().address.has_value(); }
    QUrl baseUrl() const { return server().baseUrl(); }
    // The service's host (OnlineServer::host): part of the token's storage key and of the sync
    // state.
    QString host() const { return server().host(); }
    QString userAgent() const;

    QFuture<OnlineAccount> account();
    // Links a device with a one-time code; sent without a token.
    QFuture<ClaimResult> claim(const QString &code, const QString &deviceName);
    QFuture<PairingCode> createPairingCode();
    QFuture<QList<OnlineDevice>> devices();
    // Unlinks another device of the account. An id that cannot be one path component fails
    // with invalidRequest, unsent.
    QFuture<void> revokeDevice(const QString &deviceId);
    // Unlinks this device at the service.
    QFuture<void> unlinkThisDevice();
    // The same with this token instead of the provider's: a device just claimed whose token
    // could not be stored.
    QFuture<void> unlinkThisDevice(const QString &token);

    // The descriptor of the account's archive; none when it holds none. Asks with the ETag
    // it holds and reuses the kept descriptor when the service answers 304.
    QFuture<std::optional<RemoteArchiveInfo>> archiveInfo();
    // Uploads the archive as the revision after `baseRevision` (0: the account had none) and
    // gives the new descriptor; fails with RevisionConflict when the service holds another.
    QFuture<RemoteArchiveInfo> uploadArchive(const PackedArchive &archive, const QString &archiveId, qint64 baseRevision);
    // The compressed archive and the digest the service gives for it; any status but 200 fails.
    QFuture<DownloadedArchive> downloadArchive();

    // Drops the kept descriptor and ETag (a device was linked or unlinked).
    void forgetCache();
    // The descriptor the last archiveInfo or upload gave.
    std::optional<RemoteArchiveInfo> cachedInfo() const;

    // The descriptor of an answer: none when the revision is 0 or there is no archive id.
    static std::optional<RemoteArchiveInfo> archiveInfoFromJson(const QJsonObject &object);

    // Shared with the requests in flight, which may end after the client.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kelvara::sync
