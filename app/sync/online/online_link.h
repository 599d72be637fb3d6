#pragma once

#include <optional>

#include <QFuture>
#include <QString>

#include "async_task.h"
#include "sync/online/online_client.h"

namespace kelvara::sync {

class SecureTokenStore;
class SyncStateStore;

// Links this computer to an account of the online service and unlinks it, and gives the
// linked device's token. The sync state keeps the device id, the host and the account name;
// the token lives only in the secure storage, under tokenKey(). Holds no state of its own:
// any number of links over the same three objects behave as one. UI thread only. A link or
// unlink still under way when the link goes ends at its next step, failed, touching nothing more.
class OnlineLink
{
public:
    OnlineLink(OnlineClient &client, SecureTokenStore &tokenStore, SyncStateStore &store);
    ~OnlineLink();

    // Claims the code, stores the new token, deletes the previous device's token (unless it
    // is the same key), forgets the client's cache and records the link in the sync state.
    // A refused code changes nothing. When the token cannot be stored, the device just made
    // is unlinked at the service (as far as it can be) before the failure is raised.
    QFuture<ClaimResult> link(const QString &code, const QString &deviceName);
    // Unlinks this device: tells the service when `notifyService` is set (an answer that the
    // token is invalid counts as done; any other failure is raised and nothing changes), then
    // deletes the token and clears the sync state's online fields. Nothing without a link.
    QFuture<void> unlink(bool notifyService);
    // The linked device's token; none without a link, and none when the device was linked with
    // another service than the client's (the address changed since): it is not linked there.
    // Fails when the secure storage cannot be read, which is no reason to unlink.
    QFuture<std::optional<QString>> token();

    // "kelvara-online/" + host + "/" + device id; none for a device id that cannot be one
    // path component (isUsableDeviceId).
    static std::optional<QString> tokenKey(const QString &host, const QString &deviceId);

private:
    Task<ClaimResult> linkSteps(QString code, QString deviceName);
    Task<> unlinkSteps(bool notifyService);

    OnlineClient &m_client;
    SecureTokenStore &m_tokenStore;
    SyncStateStore &m_store;
    // A link or unlink under way checks it after each step.
    Lifetime m_lifetime{"Il collegamento al servizio online non c'è più"};
};

} // namespace kelvara::sync
