#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "sync/sync_backend.h"
#include "sync/sync_state.h"

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

// What the sync card and the settings say about the synchronisation: the failure of the last
// run, kept until a run succeeds, and the one line they lead with.
namespace kelvara::ui {

// The last run failed, where it was run.
struct SyncFailure
{
    // The failure in the user's words, in the language shown at the time it is read.
    std::function<QString(const l10n::AppLocalizations &)> describe;
    sync::SyncDestination destination = sync::SyncDestination::online;
    std::optional<QString> folderPath;
    std::optional<QString> onlineDeviceId;
};

// The failure of the last sync run, automatic runs' included, from the moment it ends until a
// run reaches the destination again, so that the screens keep showing it after its 4-second
// message (or, automatic, without one). Another destination, folder or linked device is not
// concerned by it: choosing one forgets it. Kept for this run of the program only: the next
// start's sync (the online service's at once, a folder's when the user asks) finds it again.
// UI thread only.
class SyncFailureProvider : public QObject
{
    Q_OBJECT
public:
    // The one of `providers`, made at first use.
    static SyncFailureProvider &of(Providers &providers);

    const std::optional<SyncFailure> &failure() const { return m_failure; }
    // The failure in `l`'s words; empty without one.
    QString text(const l10n::AppLocalizations &l) const;

    // A run failed: `describe` says how; the place is the sync state's now.
    void setFailure(std::function<QString(const l10n::AppLocalizations &)> describe);
    // A run reached the destination.
    void clear();

Q_SIGNALS:
    void changed();

private:
    explicit SyncFailureProvider(Providers &providers);

    Providers &m_providers;
    std::optional<SyncFailure> m_failure;
};

// The copy the sync folder holds now, as its descriptor says, read in the background when a
// screen that shows the synchronisation appears and after each run: a folder another computer has
// moved on is never called synced. Nothing is read for the online service. UI thread only.
class FolderCopyProvider : public QObject
{
    Q_OBJECT
public:
    // The one of `providers`, made at first use.
    static FolderCopyProvider &of(Providers &providers);

    // Reads the descriptor of the chosen folder again.
    void refresh();
    // Whether, as last read, the folder of `state` holds another copy than the one last synced
    // with it (another revision or archive, or none at all); false while nothing is known.
    bool movedOn(const sync::SyncState &state) const;

Q_SIGNALS:
    void changed();

private:
    explicit FolderCopyProvider(Providers &providers);

    Providers &m_providers;
    // The folder asked about last (none: no folder destination).
    std::optional<QString> m_asked;
    // The folder read last, when its read succeeded, and what its descriptor said.
    std::optional<QString> m_folder;
    std::optional<sync::RemoteArchiveInfo> m_copy;
    // Reads started: only the last one's answer counts.
    quint64 m_reads = 0;
};

// What the screens know of the synchronisation beyond the sync state they show.
struct SyncSight
{
    // The last run failed.
    bool failed = false;
    // The device is linked with the online service at an address it no longer has: the address
    // configured now, where it must be linked again; empty otherwise.
    QString linkAgainAt{};
    // The sync folder holds another copy than the one last synced with it.
    bool copyMovedOn = false;
};

// What the screens of `providers` know now; `failed` as they show the last failure.
SyncSight syncSight(Providers &providers, bool failed);

// Where the synchronisation stands, as the screens lead with it.
enum class SyncStanding {
    linkAgain,      // linked with the online service at an earlier address: link again at the new one
    notSetUp,       // no destination is ready: the archive is only here
    failed,         // the last run failed
    pendingChanges, // changes made here wait for the next run
    neverSynced,    // a destination is ready, nothing changed, never synchronised with it
    folderChanged,  // nothing changed here, but the folder holds another copy than the last synced
    synced,         // the last run left both copies alike, nothing changed since
};

// The first that holds, in the order above: "Everything synced" only with a destination ready,
// a last run that succeeded, no change since on either side as far as is known.
SyncStanding syncStanding(const sync::SyncState &state, const SyncSight &sight);

// The symbol of a standing: "link_off", "cloud", "warning", "cloud_upload", "cloud_sync",
// "cloud_download", "cloud_done".
QString syncStandingSymbol(SyncStanding standing);

// "Last sync: …" or "Never synced", then " · Changes to sync" while changes wait, " · Changes in
// the cloud folder" when the folder moved on, or " · Everything synced" when synced; the line of a
// destination's row in the settings.
QString destinationSyncLine(const l10n::AppLocalizations &l, const QString &languageCode,
                            const sync::SyncState &state, const SyncSight &sight);

} // namespace kelvara::ui
