#include "ui/actions/sync_status.h"

#include "app_services.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "sync/sync_state_store.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui {

SyncFailureProvider &SyncFailureProvider::of(Providers &providers)
{
    if (auto *existing = providers.findChild<SyncFailureProvider *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new SyncFailureProvider(providers);
}

SyncFailureProvider::SyncFailureProvider(Providers &providers)
    : QObject(&providers)
    , m_providers(providers)
{
    sync::SyncStateStore &store = providers.services().syncStateStore();
    connect(&store, &sync::SyncStateStore::changed, this, [this](const sync::SyncState &state) {
        if (m_failure
            && (state.destination != m_failure->destination || state.folderPath != m_failure->folderPath
                || state.onlineDeviceId != m_failure->onlineDeviceId))
            clear();
    });
}

QString SyncFailureProvider::text(const l10n::AppLocalizations &l) const
{
    return m_failure && m_failure->describe ? m_failure->describe(l) : QString();
}

void SyncFailureProvider::setFailure(std::function<QString(const l10n::AppLocalizations &)> describe)
{
    const sync::SyncState &state = m_providers.services().syncStateStore().value();
    m_failure = SyncFailure{std::move(describe), state.destination, state.folderPath, state.onlineDeviceId};
    Q_EMIT changed();
}

void SyncFailureProvider::clear()
{
    if (!m_failure)
        return;
    m_failure.reset();
    Q_EMIT changed();
}

SyncStanding syncStanding(const sync::SyncState &state, bool failed)
{
    if (!state.isConfigured())
        return SyncStanding::notSetUp;
    if (failed)
        return SyncStanding::failed;
    if (state.dirty)
        return SyncStanding::pendingChanges;
    if (!state.lastSyncAt)
        return SyncStanding::neverSynced;
    return SyncStanding::synced;
}

QString syncStandingSymbol(SyncStanding standing)
{
    switch (standing) {
    case SyncStanding::notSetUp:
        return QStringLiteral("cloud");
    case SyncStanding::failed:
        return QStringLiteral("warning");
    case SyncStanding::pendingChanges:
        return QStringLiteral("cloud_upload");
    case SyncStanding::neverSynced:
        return QStringLiteral("cloud_sync");
    case SyncStanding::synced:
        break;
    }
    return QStringLiteral("cloud_done");
}

QString destinationSyncLine(const l10n::AppLocalizations &l, const QString &languageCode,
                            const sync::SyncState &state, bool failed)
{
    QString line = state.lastSyncAt ? l.syncLast(formatDateTime(languageCode, *state.lastSyncAt)) : l.syncNever();
    if (state.dirty)
        line += QStringLiteral(" · ") + l.syncPendingChanges();
    else if (syncStanding(state, failed) == SyncStanding::synced)
        line += QStringLiteral(" · ") + l.syncNoPendingChanges();
    return line;
}

} // namespace kelvara::ui
