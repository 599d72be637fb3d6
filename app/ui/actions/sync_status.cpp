/*
 * Gives the sync status the screens show. SyncFailureProvider keeps a function that describes the
 * last failure, tied to the destination, folder and device it happened at. FolderCopyProvider
 * reads the folder's copy description after each run, to tell whether another computer has moved
 * it on. syncSight, syncStanding and destinationSyncLine combine these with the stored SyncState
 * into a standing, a symbol and a status line. Each provider exists once per Providers as its
 * child and emits changed only when what it holds changes.
 */
#include "ui/actions/sync_status.h"

#include <QFutureWatcher>

#include "app_services.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "sync/folder_sync_backend.h"
#include "sync/online/online_client.h"
#include "sync/remote_folder.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui {

SyncFailureProvider &SyncFailureProvider::of(Providers &providers)
{
    // Found by type among the direct children; the first call makes it, parented to providers.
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
        // The failure belongs to the destination, folder path and device it was set at; a change
        // to any of them drops it.
        if (m_failure
            && (state.destination != m_failure->destination || state.folderPath != m_failure->folderPath
                || state.onlineDeviceId != m_failure->onlineDeviceId))
            clear();
    });
}

QString SyncFailureProvider::text(const l10n::AppLocalizations &l) const
{
    // The description is built on each call with the given localizations, so it follows the
    // current language.
    return m_failure && m_failure->describe ? m_failure->describe(l) : QString();
}

void SyncFailureProvider::setFailure(std::function<QString(const l10n::AppLocalizations &)> describe)
{
    const sync::SyncState &state = m_providers.services().syncStateStore().value();
    // The current place is recorded with the failure so the store listener can tell when it no
    // longer applies.
    m_failure = SyncFailure{std::move(describe), state.destination, state.folderPath, state.onlineDeviceId};
    Q_EMIT changed();
}

void SyncFailureProvider::clear()
{
    // Nothing held means no changed signal.
    if (!m_failure)
        return;
    m_failure.reset();
    Q_EMIT changed();
}

FolderCopyProvider &FolderCopyProvider::of(Providers &providers)
{
    if (auto *existing = providers.findChild<FolderCopyProvider *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new FolderCopyProvider(providers);
}

FolderCopyProvider::FolderCopyProvider(Providers &providers)
    : QObject(&providers)
    , m_providers(providers)
{
    // After each run: the run may have moved the folder on, or found it moved.
    connect(&SyncBusy::instance(), &SyncBusy::changed, this, [this](bool busy) {
        if (!busy)
            refresh();
    });
    // Another folder: what was read of the last one says nothing about it.
    sync::SyncStateStore &store = providers.services().syncStateStore();
    connect(&store, &sync::SyncStateStore::changed, this, [this](const sync::SyncState &state) {
        const bool folder = state.destination == sync::SyncDestination::folder;
        // Outside a folder destination the path compares as none. A state change that keeps the
        // same folder does not read it again.
        if ((folder ? state.folderPath : std::nullopt) != m_asked)
            refresh();
    });
}

void FolderCopyProvider::refresh()
{
    // Each read gets a number, and only the newest one's result is applied. If reads 3 and 4 are
    // under way and 3 finishes last, it is ignored, since m_reads is already 4.
    const quint64 read = ++m_reads;
    const sync::SyncState &state = m_providers.services().syncStateStore().value();
    std::shared_ptr<sync::RemoteFolder> folder = m_providers.services().remoteFolder();
    // Without a folder destination, a path or a remote folder, any held folder is dropped, and
    // changed is emitted only if one was held.
    const bool inFolder = state.destination == sync::SyncDestination::folder && state.folderPath && folder;
    m_asked = inFolder ? state.folderPath : std::nullopt;
    if (!inFolder) {
        if (m_folder) {
            m_folder.reset();
            Q_EMIT changed();
        }
        return;
    }
    const QString path = *state.folderPath;
    auto *watcher = new QFutureWatcher<std::optional<sync::RemoteArchiveInfo>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, read, path] {
        watcher->deleteLater();
        if (read != m_reads)
            return; // a later read answers for the folder as it is now
        const std::optional<QString> before = m_folder;
        const std::optional<sync::RemoteArchiveInfo> copyBefore = m_copy;
        try {
            // The future is already finished; waiting rethrows an exception stored in it, which
            // the catch below takes. A cancelled read counts as no copy found.
            watcher->future().waitForFinished();
            m_copy = watcher->future().isCanceled() ? std::nullopt : watcher->future().result();
            m_folder = path;
        } catch (...) {
            // A folder that cannot be read now (gone, access lost) is the next run's to report.
            m_folder.reset();
        }
        // Equal results after a reread emit nothing.
        if (m_folder != before || m_copy != copyBefore)
            Q_EMIT changed();
    });
    watcher->setFuture(toFuture(sync::FolderSyncBackend::peekInfo(folder)));
}

bool FolderCopyProvider::movedOn(const sync::SyncState &state) const
{
    // Only a folder destination whose path matches the last folder read can have moved on.
    if (state.destination != sync::SyncDestination::folder || !m_folder || state.folderPath != m_folder)
        return false;
    // No copy found where this computer has synced a revision counts as moved on.
    if (!m_copy)
        return state.lastRevision.has_value();
    // Otherwise, a different revision or archive id than this computer last synced means another
    // run changed the folder's copy.
    return state.lastRevision != m_copy->revision || state.lastArchiveId != m_copy->archiveId;
}

SyncSight syncSight(Providers &providers, bool failed)
{
    SyncSight sight;
    sight.failed = failed;
    AppServices &services = providers.services();
    // The file keeps the link, but the screens' state drops it at another address.
    const sync::SyncState &kept = services.syncStateStore().value();
    const QString host = services.onlineClient().host();
    // All four are needed: an online destination, a device id, a known host, and a state not
    // linked with that host.
    if (kept.destination == sync::SyncDestination::online && kept.onlineDeviceId && !host.isEmpty()
        && !kept.isLinkedWith(host))
        sight.linkAgainAt = host;
    sight.copyMovedOn = FolderCopyProvider::of(providers).movedOn(kept);
    return sight;
}

SyncStanding syncStanding(const sync::SyncState &state, const SyncSight &sight)
{
    // The order sets precedence. For example, a configured state that failed and has pending
    // changes shows failed, and linkAgain shows only while nothing is configured.
    if (!sight.linkAgainAt.isEmpty() && !state.isConfigured())
        return SyncStanding::linkAgain;
    if (!state.isConfigured())
        return SyncStanding::notSetUp;
    if (sight.failed)
        return SyncStanding::failed;
    if (state.dirty)
        return SyncStanding::pendingChanges;
    if (!state.lastSyncAt)
        return SyncStanding::neverSynced;
    if (sight.copyMovedOn)
        return SyncStanding::folderChanged;
    return SyncStanding::synced;
}

QString syncStandingSymbol(SyncStanding standing)
{
    // Each standing maps to one symbol name; synced falls through to the one after the switch.
    switch (standing) {
    case SyncStanding::linkAgain:
        return QStringLiteral("link_off");
    case SyncStanding::notSetUp:
        return QStringLiteral("cloud");
    case SyncStanding::failed:
        return QStringLiteral("warning");
    case SyncStanding::pendingChanges:
        return QStringLiteral("cloud_upload");
    case SyncStanding::neverSynced:
        return QStringLiteral("cloud_sync");
    case SyncStanding::folderChanged:
        return QStringLiteral("cloud_download");
    case SyncStanding::synced:
        break;
    }
    return QStringLiteral("cloud_done");
}

QString destinationSyncLine(const l10n::AppLocalizations &l, const QString &languageCode,
                            const sync::SyncState &state, const SyncSight &sight)
{
    QString line = state.lastSyncAt ? l.syncLast(formatDateTime(languageCode, *state.lastSyncAt)) : l.syncNever();
    // Pending changes are added whenever the state is dirty, whatever its standing. Otherwise only
    // synced and folderChanged add a part, so a failed, clean state shows the last-sync text
    // alone.
    if (state.dirty)
        line += QStringLiteral(" · ") + l.syncPendingChanges();
    else if (const SyncStanding standing = syncStanding(state, sight); standing == SyncStanding::synced)
        line += QStringLiteral(" · ") + l.syncNoPendingChanges();
    else if (standing == SyncStanding::folderChanged)
        line += QStringLiteral(" · ") + l.syncFolderChanged();
    return line;
}

} // namespace kelvara::ui
