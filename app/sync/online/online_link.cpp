#include "sync/online/online_link.h"

#include "sync/online/token_store.h"
#include "sync/sync_state_store.h"

namespace kelvara::sync {

namespace {

// The key of the device the state names: with the host it was linked with, or the client's
// when the state does not say.
std::optional<QString> stateTokenKey(const SyncState &state, const QString &clientHost)
{
    if (!state.onlineDeviceId)
        return std::nullopt;
    return OnlineLink::tokenKey(state.onlineHost.value_or(clientHost), *state.onlineDeviceId);
}

} // namespace

OnlineLink::OnlineLink(OnlineClient &client, SecureTokenStore &tokenStore, SyncStateStore &store)
    : m_client(client)
    , m_tokenStore(tokenStore)
    , m_store(store)
{
}

OnlineLink::~OnlineLink() = default;

std::optional<QString> OnlineLink::tokenKey(const QString &host, const QString &deviceId)
{
    if (!isUsableDeviceId(deviceId))
        return std::nullopt;
    return QStringLiteral("kelvara-online/%1/%2").arg(host, deviceId);
}

QFuture<ClaimResult> OnlineLink::link(const QString &code, const QString &deviceName)
{
    return toFuture(linkSteps(code, deviceName));
}

Task<ClaimResult> OnlineLink::linkSteps(QString code, QString deviceName)
{
    const LifetimeGuard alive = m_lifetime.guard();
    const ClaimResult claim = co_await guarded(m_client.claim(code, deviceName), alive);
    const std::optional<QString> key = tokenKey(m_client.host(), claim.deviceId);
    std::exception_ptr failure;
    try {
        if (!key)
            throw OnlineAnswerError(QStringLiteral("Risposta non valida: id dispositivo inutilizzabile"));
        co_await finished(m_tokenStore.write(*key, claim.token));
    } catch (...) {
        failure = std::current_exception();
    }
    alive();
    if (failure) {
        // The account would count a device whose token is lost.
        try {
            co_await finished(m_client.unlinkThisDevice(claim.token));
        } catch (const std::exception &e) {
            qWarning("Dispositivo appena collegato non revocato: %s", e.what());
        }
        std::rethrow_exception(failure);
    }
    // Relinking the same device must keep the token just written.
    const std::optional<QString> previous = stateTokenKey(m_store.value(), m_client.host());
    if (previous && previous != key)
        co_await guarded(m_tokenStore.remove(*previous), alive);
    m_client.forgetCache();
    m_store.update(m_store.value().withOnline(claim.account.name, claim.deviceId, m_client.host()));
    co_return claim;
}

QFuture<void> OnlineLink::unlink(bool notifyService)
{
    return toFuture(unlinkSteps(notifyService));
}

Task<> OnlineLink::unlinkSteps(bool notifyService)
{
    if (!m_store.value().onlineDeviceId)
        co_return;
    const LifetimeGuard alive = m_lifetime.guard();
    if (notifyService) {
        try {
            co_await guarded(m_client.unlinkThisDevice(), alive);
        } catch (const OnlineException &e) {
            // The service has forgotten this device already.
            if (e.error() != OnlineError::invalidToken)
                throw;
        }
    }
    if (const std::optional<QString> key = stateTokenKey(m_store.value(), m_client.host()))
        co_await guarded(m_tokenStore.remove(*key), alive);
    m_client.forgetCache();
    m_store.update(m_store.value().withoutOnline());
}

QFuture<std::optional<QString>> OnlineLink::token()
{
    const SyncState &state = m_store.value();
    // A token goes only to the service that issued it: at another address this device is not
    // linked, and the request fails unsent.
    const std::optional<QString> key =
        state.isLinkedWith(m_client.host()) ? stateTokenKey(state, m_client.host()) : std::nullopt;
    if (!key)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    return m_tokenStore.read(*key);
}

} // namespace kelvara::sync
