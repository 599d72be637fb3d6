/*
 * Keeps the online service's account for the device linked in the sync state, fetching it only on
 * demand. of() makes one instance as a direct child of Providers. It follows
 * SyncStateStore::changed for the configured host and, when the linked device id differs, drops
 * the account and invalidates it. load() sends the client's account request through a
 * QFutureWatcher and tags it with m_generation. Whether anything is connected to changed decides
 * if invalidate() fetches now or leaves m_stale for the next watch.
 */
#include "ui/actions/online_account.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>

#include "app_services.h"
#include "providers.h"
#include "sync/online/online_client.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"

namespace kelvara::ui {

OnlineAccountProvider &OnlineAccountProvider::of(Providers &providers)
{
    // Searching only direct children of providers finds the instance the first call parented
    // there.
    if (auto *existing = providers.findChild<OnlineAccountProvider *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new OnlineAccountProvider(providers);
}

OnlineAccountProvider::OnlineAccountProvider(Providers &providers)
    : QObject(&providers)
    , m_providers(providers)
{
    sync::SyncStateStore &store = providers.services().syncStateStore();
    // Only a device linked with the configured service has an account there.
    const QString host = providers.services().onlineClient().host();
    m_deviceId = store.value().forService(host).onlineDeviceId;
    connect(&store, &sync::SyncStateStore::changed, this, [this, host](const sync::SyncState &state) {
        const std::optional<QString> device = state.forService(host).onlineDeviceId;
        if (device == m_deviceId)
            return;
        // Another device (or none): what was shown belongs to the old one.
        m_deviceId = device;
        m_account.reset();
        invalidate();
        if (!isWatched())
            Q_EMIT changed();
    });
}

bool OnlineAccountProvider::isWatched() const
{
    return receivers(SIGNAL(changed())) > 0;
}

void OnlineAccountProvider::invalidate()
{
    m_stale = true;
    ++m_generation; // an answer on its way is out of date
    if (isWatched())
        load();
}

void OnlineAccountProvider::ensureFresh()
{
    if (m_stale)
        load();
}

void OnlineAccountProvider::load()
{
    m_stale = false;
    // Each request takes a new generation, so an older watcher's finished callback returns without
    // touching any state.
    const quint64 generation = ++m_generation;
    m_failure = nullptr;
    // With no linked device there is nothing to ask: the account is cleared and the change
    // reported at once.
    if (!m_deviceId) {
        m_loading = false;
        m_account.reset();
        Q_EMIT changed();
        return;
    }
    m_loading = true;
    Q_EMIT changed();
    auto *watcher = new QFutureWatcher<sync::OnlineAccount>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        m_loading = false;
        try {
            watcher->future().waitForFinished(); // a failure first: it also reads as cancelled
            if (watcher->future().isCanceled())
                throw std::runtime_error("cancelled");
            // The account and its time change only on success, so after a failure the last account
            // stays shown.
            m_account = watcher->future().result();
            m_accountAt = QDateTime::currentDateTime();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Account di Kelvara Online non letto: ") + QString::fromUtf8(error.what());
            m_failure = std::current_exception();
        }
        Q_EMIT changed();
    });
    watcher->setFuture(m_providers.services().onlineClient().account());
}

QString OnlineAccountProvider::failureText(const l10n::AppLocalizations &l) const
{
    return onlineFailureText(l, m_failure);
}

} // namespace kelvara::ui
