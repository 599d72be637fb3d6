#pragma once

#include <chrono>
#include <exception>
#include <optional>

#include <QFuture>
#include <QObject>
#include <QString>

#include "sync/online/online_answers.h"
#include "sync/sync_backend.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"
#include "ui/routes.h"

class QWidget;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// Whether a sync run is going on (between finding its destination and its result); every sync
// button follows it. Process-wide, UI thread only.
class SyncBusy : public QObject
{
    Q_OBJECT
public:
    static SyncBusy &instance();

    bool value() const { return m_value; }
    void setValue(bool value);

Q_SIGNALS:
    void changed(bool busy);

private:
    SyncBusy() = default;
    bool m_value = false;
};

// The user's words for a failure of the online service.
QString onlineErrorText(const l10n::AppLocalizations &l, sync::OnlineError error);
// The user's words for any failure of a request to the online service: the service's kind, the
// keychain that cannot be used, else the unexpected kind's; no diagnostic text is shown.
QString onlineFailureText(const l10n::AppLocalizations &l, const std::exception &failure);
// The same for a failure kept to be shown later (null: no text).
QString onlineFailureText(const l10n::AppLocalizations &l, std::exception_ptr failure);

// How the sync action takes one failure of a run: what it says, whether an automatic run says
// it only once per program run (under `onceKey`), and how the scheduler goes on.
struct SyncFailureReport
{
    enum class Shown { userOnly, always, oncePerRunWhenAutomatic };

    QString message;
    Shown shown = Shown::userOnly;
    // The key of a message an automatic run shows once; empty for none.
    QString onceKey;
    sync::SyncRun run;
    // The service no longer knows this device: unlink it here before anything is shown.
    bool unlinkLocally = false;
    // The line for the debug log.
    QString logLine;
};

// `l` gives the message (none leaves it empty); `online` is the destination. `lasted`: the copy not
// complete that the failure found has stayed so for a minute (sync::IncompleteCopyReport::lasted),
// too long for another computer's upload under way: it is said as a copy not complete.
SyncFailureReport classifySyncFailure(const l10n::AppLocalizations *l, std::exception_ptr failure, bool online = false,
                                      bool lasted = false);

// What a run that ended with `result` shows (empty: nothing, also without `context`) and gives
// back; `online` is the destination; a conflict is not handled here.
struct SyncOutcomeReport
{
    QString message;
    bool shownWhenAutomatic = false;
    QString onceKey;
    sync::SyncRun run;
    // A backup the message offers to show ("Show" opens its folder); empty for none.
    QString backupPath;
};

// `choice` is the conflict answer the run carried out, if any: its message says where the side
// it replaced is kept.
SyncOutcomeReport reportSyncOutcome(const QObject *context, const sync::SyncResult &result, bool online,
                                    std::optional<sync::ConflictResolution> choice = std::nullopt);

// The user's answer to a conflict question, and the place it was asked about.
struct ConflictAnswer
{
    sync::ConflictChoice choice;
    sync::SyncPlace askedAt;
};

// The one driver of a sync run (the route routes::runSync): finds the destination (a user's run
// offers to set one up), runs the sync service, shows the outcome or the failure at the bottom of
// the window, asks about a conflict, and tells the scheduler how to go on. A run whose `context`
// has gone meanwhile still gives its real result, only without messages and dialogs. One conflict
// question is open at a time: a run that meets the conflict already asked about ends as pending
// and leaves the question be; one that finds the copy moved on, other figures or no conflict any
// more closes it (its run ends as pending) and asks anew where there is still a conflict.
//
// A question belongs to the place it was asked about (the destination with its folder, or the
// service with the device linked there): choosing another destination, folder or link closes it
// unanswered, and its run ends as pending. A run that carries out `answer` acts only at the place
// it was asked about: elsewhere it ends as pending, uploading and downloading nothing. While the
// window closes no question is asked: a run that would ask ends as pending, and a run the user
// started that has not reached the destination yet starts nothing there. A question asked again
// because another computer synced while the user decided says so above its counts.
QFuture<sync::SyncRun> runSync(QWidget *context, Providers &providers, routes::SyncMode mode,
                               std::optional<ConflictAnswer> answer = std::nullopt);

// Closes the sync questions open on the screens of `providers` (the window is closing) without an
// answer: their runs end as pending, and the changes stay marked. Whether one was open.
bool closeSyncQuestions(Providers &providers);

// Lets the user choose the sync folder and stores it: true when one was chosen.
QFuture<bool> chooseSyncFolder(QWidget *context, Providers &providers);

} // namespace kelvara::ui
