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
    , m_lifetime(std::make_unique<QObject>())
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
    OnlineClient *client = &m_client;
    SecureTokenStore *tokens = &m_tokenStore;
    SyncStateStore *store = &m_store;
    // Steps in the link's own context: none reaches the client, the tokens or the state after
    // the link (and with it the services) has gone.
    QObject *context = m_lifetime.get();
    return client->claim(code, deviceName)
        .then(context,
              [client, tokens, store, context](const ClaimResult &claim) {
                  const std::optional<QString> key = tokenKey(client->host(), claim.deviceId);
                  QFuture<void> written = key ? tokens->write(*key, claim.token)
                                              : QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(OnlineAnswerError(
                                                    QStringLiteral("Risposta non valida: id dispositivo inutilizzabile"))));
                  return written
                      .then(context,
                            [client, tokens, store, claim, key, context](QFuture<void> done) -> QFuture<ClaimResult> {
                                try {
                                    done.waitForFinished();
                                } catch (...) {
                                    // The account would count a device whose token is lost.
                                    const std::exception_ptr failure = std::current_exception();
                                    return client->unlinkThisDevice(claim.token)
                                        .then(context, [failure](QFuture<void> revoked) -> ClaimResult {
                                            try {
                                                revoked.waitForFinished();
                                            } catch (const std::exception &e) {
                                                qWarning("Dispositivo appena collegato non revocato: %s", e.what());
                                            }
                                            std::rethrow_exception(failure);
                                        });
                                }
                                const std::optional<QString> previous = stateTokenKey(store->value(), client->host());
                                // Relinking the same device must keep the token just written.
                                QFuture<void> forgotten =
                                    previous && previous != key ? tokens->remove(*previous) : QtFuture::makeReadyFuture();
                                return forgotten.then(context, [client, store, claim] {
                                    client->forgetCache();
                                    store->update(store->value().withOnline(claim.account.name, claim.deviceId, client->host()));
                                    return claim;
                                });
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<void> OnlineLink::unlink(bool notifyService)
{
    if (!m_store.value().onlineDeviceId)
        return QtFuture::makeReadyFuture();
    OnlineClient *client = &m_client;
    SecureTokenStore *tokens = &m_tokenStore;
    SyncStateStore *store = &m_store;
    QObject *context = m_lifetime.get();
    QFuture<void> told = QtFuture::makeReadyFuture();
    if (notifyService) {
        told = client->unlinkThisDevice().then(context, [](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (const OnlineException &e) {
                // The service has forgotten this device already.
                if (e.error() != OnlineError::invalidToken)
                    throw;
            }
        });
    }
    return told
        .then(context,
              [client, tokens, store, context] {
                  const std::optional<QString> key = stateTokenKey(store->value(), client->host());
                  QFuture<void> removed = key ? tokens->remove(*key) : QtFuture::makeReadyFuture();
                  return removed.then(context, [client, store] {
                      client->forgetCache();
                      store->update(store->value().withoutOnline());
                  });
              })
        .unwrap();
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
