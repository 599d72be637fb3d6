#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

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

// Where the synchronisation stands, as the screens lead with it.
enum class SyncStanding {
    notSetUp,       // no destination is ready: the archive is only here
    failed,         // the last run failed
    pendingChanges, // changes made here wait for the next run
    neverSynced,    // a destination is ready, nothing changed, never synchronised with it
    synced,         // the last run left both copies alike, nothing changed since
};

// The first that holds, in the order above: "Everything synced" only with a destination ready,
// a last run that succeeded and no change since.
SyncStanding syncStanding(const sync::SyncState &state, bool failed);

// The symbol of a standing: "cloud", "warning", "cloud_upload", "cloud_sync", "cloud_done".
QString syncStandingSymbol(SyncStanding standing);

// "Last sync: …" or "Never synced", then " · Changes to sync" while changes wait, or
// " · Everything synced" when synced; the line of a destination's row in the settings.
QString destinationSyncLine(const l10n::AppLocalizations &l, const QString &languageCode,
                            const sync::SyncState &state, bool failed);

} // namespace kelvara::ui
