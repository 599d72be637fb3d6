#include "ui/actions/sync_action.h"

#include <memory>
#include <utility>

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include "app_services.h"
#include "data/db/connection.h"
#include "files/json_file.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "sync/auto_sync.h"
#include "sync/online/online_client.h"
#include "sync/online/token_store.h"
#include "sync/platform_remote_folder.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/online_account.h"
#include "ui/actions/sync_conflict.h"
#include "ui/actions/sync_incomplete.h"
#include "ui/actions/sync_questions.h"
#include "ui/actions/sync_status.h"
#include "ui/app_lifecycle.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/file_dialogs.h"
#include "ui/shared/formatting.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui {

using sync::OnlineError;
using sync::SyncRun;
using sync::SyncRunStatus;
using L = l10n::AppLocalizations;

namespace {

// Keys of the messages an automatic run has shown in this program run; never cleared.
QSet<QString> &shownOnce()
{
    static QSet<QString> keys;
    return keys;
}

std::optional<std::chrono::milliseconds> toWait(std::optional<std::chrono::seconds> seconds)
{
    if (!seconds)
        return std::nullopt;
    return std::chrono::milliseconds(*seconds);
}

// Whether a message with these rules is shown now, noting a once-only key when it is.
bool mayShow(bool automatic, bool shownWhenAutomatic, const QString &onceKey)
{
    if (!automatic)
        return true;
    if (!shownWhenAutomatic)
        return false;
    if (onceKey.isEmpty())
        return true;
    if (shownOnce().contains(onceKey))
        return false;
    shownOnce().insert(onceKey);
    return true;
}

// What a task of the action that outlived the hub of its screens fails with.
constexpr const char *hubGone = "L'azione di sincronizzazione non c'è più";

// Lets the user choose the sync folder and stores it: true when one was chosen. Nothing is stored
// once the hub has gone (the program ends).
Task<bool> chooseAndStoreFolder(QWidget *context, Providers &providers)
{
    const LifetimeGuard hub(&providers, hubGone);
    const std::optional<QString> picked = co_await finished(chooseFolder(context, L::of(context).choose()));
    if (!picked || !hub.alive())
        co_return false;
    const QString folder = sync::syncFolderFor(*picked);
    sync::makeSyncSubfolder(folder);
    sync::SyncStateStore &store = providers.services().syncStateStore();
    store.update(store.value().withFolder(folder));
    co_return true;
}

} // namespace

SyncBusy &SyncBusy::instance()
{
    static SyncBusy *busy = new SyncBusy;
    return *busy;
}

void SyncBusy::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed(value);
}

QString onlineErrorText(const L &l, OnlineError error)
{
    switch (error) {
    case OnlineError::invalidCode:
        return l.onlineErrorInvalidCode();
    case OnlineError::codeUsed:
        return l.onlineErrorCodeUsed();
    case OnlineError::codeExpired:
        return l.onlineErrorCodeExpired();
    case OnlineError::deviceLimit:
        return l.onlineErrorDeviceLimit();
    case OnlineError::quotaExceeded:
    case OnlineError::tooLarge:
        return l.onlineErrorQuota();
    case OnlineError::uploadLimit:
        return l.onlineErrorUploadLimit();
    case OnlineError::tooManyRequests:
        return l.onlineErrorTooManyRequests();
    case OnlineError::unreachable:
        return l.onlineErrorUnreachable();
    case OnlineError::invalidToken:
        return l.onlineErrorTokenInvalid();
    case OnlineError::invalidArchive:
        return l.onlineErrorInvalidArchive();
    case OnlineError::invalidRequest:
        return l.onlineErrorInvalidRequest();
    case OnlineError::notFound:
        return l.onlineErrorNotFound();
    case OnlineError::server:
        return l.onlineErrorServer();
    case OnlineError::unexpected:
        break;
    }
    return l.onlineErrorUnexpected();
}

QString onlineFailureText(const L &l, const std::exception &failure)
{
    if (const auto *online = dynamic_cast<const sync::OnlineException *>(&failure))
        return onlineErrorText(l, online->error());
    if (dynamic_cast<const sync::SecureStorageError *>(&failure))
        return l.onlineErrorKeychain();
    return onlineErrorText(l, OnlineError::unexpected);
}

QString onlineFailureText(const L &l, std::exception_ptr failure)
{
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return onlineFailureText(l, error);
    } catch (...) {
        return onlineErrorText(l, OnlineError::unexpected);
    }
}

SyncFailureReport classifySyncFailure(const L *words, std::exception_ptr failure, bool online, bool lasted)
{
    using Shown = SyncFailureReport::Shown;
    SyncFailureReport report;
    // Without a window to show it in the message stays empty; the rest still counts.
    auto say = [words](auto text) { return words ? text(*words) : QString(); };
    // The sync's own failures, in the user's words; their diagnostics go to the debug log.
    const auto failed = [&report](const std::exception &error, QString message) {
        report.logLine = QStringLiteral("Sync non riuscito: ") + QString::fromUtf8(error.what());
        report.message = std::move(message);
        report.run = SyncRun{SyncRunStatus::retry, std::nullopt};
    };
    try {
        std::rethrow_exception(failure);
    } catch (const sync::FolderAccessLostException &) {
        report.message = say([](const L &l) { return l.syncFolderAccessLost(); });
        report.shown = Shown::oncePerRunWhenAutomatic;
        report.onceKey = QStringLiteral("folderAccessLost");
        report.run = SyncRun{SyncRunStatus::blocked, std::nullopt};
    } catch (const sync::OnlineException &error) {
        report.logLine = QStringLiteral("Kelvara Online: ") + error.text();
        report.message = say([&error](const L &l) { return onlineErrorText(l, error.error()); });
        switch (error.error()) {
        case OnlineError::unreachable:
        case OnlineError::server:
        case OnlineError::tooManyRequests:
        case OnlineError::unexpected:
            report.shown = Shown::userOnly;
            report.run = SyncRun{SyncRunStatus::retry, toWait(error.retryAfter())};
            break;
        case OnlineError::invalidToken:
            report.shown = Shown::always;
            report.unlinkLocally = true;
            report.run = SyncRun{SyncRunStatus::notConfigured, std::nullopt};
            break;
        default:
            report.shown = Shown::oncePerRunWhenAutomatic;
            report.onceKey = sync::textForm(error.error());
            report.run = SyncRun{SyncRunStatus::blocked, toWait(error.retryAfter())};
            break;
        }
    } catch (const sync::SyncFolderMissingError &error) {
        failed(error, say([&error](const L &l) { return l.syncFolderMissing(error.folder()); }));
    } catch (const sync::CopyNotReadyError &error) {
        // Another computer's upload under way, or one that won a race with this run, is no copy
        // stuck: said so, for a minute; an upload that long under way was left unfinished.
        const sync::IncompleteCopy &found = error.incomplete();
        failed(error, say([online, lasted, &found](const L &l) {
                   if (online)
                       return l.onlineCopyNotReady();
                   if (found.raceLost)
                       return l.syncRaceLost();
                   return found.mayBeUnderWay() && !lasted ? l.syncAnotherSyncing() : l.syncCopyNotReady();
               }));
    } catch (const sync::SyncFormatError &error) {
        failed(error, say([](const L &l) { return l.syncInvalidCopy(); }));
    } catch (const sync::SyncStateWriteError &error) {
        failed(error, say([](const L &l) { return l.syncStateNotSaved(); }));
    } catch (const sync::SecureStorageError &error) {
        failed(error, say([](const L &l) { return l.onlineErrorKeychain(); }));
    } catch (const FileError &error) {
        failed(error, say([](const L &l) { return l.syncFileFailed(); }));
    } catch (const db::DatabaseError &error) {
        failed(error, say([](const L &l) { return l.syncArchiveFailed(); }));
    } catch (const std::exception &error) {
        failed(error, say([](const L &l) { return l.syncFailedUnexpected(); }));
    } catch (...) {
        report.logLine = QStringLiteral("Sync non riuscito");
        report.message = say([](const L &l) { return l.syncFailedUnexpected(); });
        report.run = SyncRun{SyncRunStatus::retry, std::nullopt};
    }
    return report;
}

namespace {

// The first of the files set aside where it is a path of this computer, for Show; else none.
QString firstLocal(const QStringList &setAside)
{
    return !setAside.isEmpty() && QFileInfo(setAside.first()).isAbsolute() ? setAside.first() : QString();
}

} // namespace

SyncOutcomeReport reportSyncOutcome(const QObject *context, const sync::SyncResult &result, bool online,
                                    std::optional<sync::ConflictResolution> choice)
{
    const SyncRun done{SyncRunStatus::done, std::nullopt};
    // Without a window to show it in the message stays empty; the result still counts.
    const L *l = context ? &L::of(context) : nullptr;
    auto say = [l](auto text) { return l ? text(*l) : QString(); };
    const bool replacedSomething = result.outcome == sync::SyncOutcome::uploaded
                                   || result.outcome == sync::SyncOutcome::downloaded;
    // A choice carried out says where the side it replaced is kept, in either mode.
    if (choice && replacedSomething && !result.backupPath.isEmpty())
        return {say([&](const L &l) { return choiceMessage(l, *choice, result.backupPath); }), true, QString(), done,
                result.backupPath};
    switch (result.outcome) {
    case sync::SyncOutcome::upToDate:
        return {say([](const L &l) { return l.syncUpToDate(); }), false, QString(), done, QString()};
    case sync::SyncOutcome::uploaded:
        // Over another computer's unfinished upload this computer took: its files set aside, said
        // as after the user's keep, in either mode.
        if (result.unfinishedSetAside)
            return {say([&](const L &l) { return incompleteCopyKeptMessage(l, online, result.setAside, true); }), true,
                    QString(), done, firstLocal(result.setAside)};
        return {say([online](const L &l) { return online ? l.onlineUploaded() : l.syncUploaded(); }), false,
                QString(), done, QString()};
    case sync::SyncOutcome::downloaded:
        return {say([&](const L &l) {
                    const QString kept = QFileInfo(result.backupPath).fileName();
                    // Not simply another version: another computer's upload left unfinished, or a
                    // copy another computer's user kept over this computer's own.
                    if (!result.takenFrom.isEmpty() && !kept.isEmpty())
                        return l.syncTakenUnfinished(kept);
                    if (result.keptOver && !kept.isEmpty())
                        return l.syncDownloadedKeptOver(kept);
                    const QString device = savedByName(l, result.remote ? result.remote->device : QString());
                    const QString saved = result.remote ? formatDateTime(context, result.remote->updatedAt) : QString();
                    // The archive it replaced is kept: said with where, so that it can be found.
                    if (!kept.isEmpty())
                        return l.syncDownloadedKept(device, saved, kept);
                    return l.syncDownloaded(device, saved);
                }),
                true, QString(), done, result.backupPath};
    case sync::SyncOutcome::remoteTooNew:
        return {say([online](const L &l) { return online ? l.onlineRemoteTooNew() : l.syncRemoteTooNew(); }), true,
                QStringLiteral("remoteTooNew"), SyncRun{SyncRunStatus::blocked, std::nullopt}, QString()};
    case sync::SyncOutcome::conflict:
        break;
    }
    return {QString(), false, QString(), SyncRun{SyncRunStatus::pending, std::nullopt}, QString()};
}

namespace {

const SyncRun pendingRun{SyncRunStatus::pending, std::nullopt};

Task<SyncRun> runAction(QWidget *context, Providers &providers, routes::SyncMode mode,
                        std::optional<sync::ConflictChoice> resolution, std::optional<sync::IncompleteCopy> setAside,
                        std::optional<sync::SyncPlace> askedAt, IncompleteCopyOffer offer);

// One run of the sync action, from finding the destination to its result, in the order of its
// steps. After each wait it goes on only while the hub lives; a screen gone meanwhile only takes
// away its messages and questions.
class SyncActionRun
{
public:
    // `setAside` with `offer`: the user's way past that copy not complete (keep this archive, or
    // take the copy described). `askedAt`: the run carries out an answer given about that place,
    // and acts nowhere else.
    SyncActionRun(QWidget *context, Providers &providers, routes::SyncMode mode,
                  std::optional<sync::ConflictChoice> resolution, std::optional<sync::IncompleteCopy> setAside,
                  std::optional<sync::SyncPlace> askedAt, IncompleteCopyOffer offer)
        : m_context(context)
        , m_messages(context ? &MessageArea::of(context) : nullptr)
        , m_providers(providers)
        , m_guard(&providers, hubGone)
        , m_automatic(mode == routes::SyncMode::automatic)
        , m_mode(mode)
        , m_resolution(std::move(resolution))
        , m_setAside(std::move(setAside))
        , m_askedAt(std::move(askedAt))
        , m_offer(offer)
    {
    }

    ~SyncActionRun()
    {
        if (m_busy)
            SyncBusy::instance().setValue(false); // ended with the hub, halfway
    }

    Task<SyncRun> run()
    {
        if (SyncBusy::instance().value())
            co_return SyncRun{SyncRunStatus::busy, std::nullopt};
        // An answer about a place the sync no longer goes to holds nowhere.
        if (m_askedAt && place() != *m_askedAt)
            co_return pendingRun;
        m_online = isOnline();
        std::shared_ptr<sync::SyncBackend> backend = services().backend();
        if (!backend) {
            if (m_automatic || !m_context)
                co_return SyncRun{};
            backend = co_await setUp();
            if (!backend || !m_context)
                co_return SyncRun{};
        }
        co_return co_await sync(std::move(backend));
    }

private:
    AppServices &services() const { return m_providers.services(); }
    // Where the sync goes now.
    sync::SyncPlace place() const { return services().syncStateStore().value().place(); }
    bool isOnline() const { return services().syncStateStore().value().destination == sync::SyncDestination::online; }
    // The window is closing: no question is asked any more.
    bool exiting() const
    {
        const AppLifecycle *lifecycle = m_context ? AppLifecycle::find(m_context.data()) : nullptr;
        return lifecycle && lifecycle->isExiting();
    }
    // Whether a question may be asked now: the screen is there, the window is not closing (a
    // question then stays unanswered and the changes marked), and the sync still goes where this
    // run went.
    bool mayAsk() const { return m_context && !exiting() && place() == m_place; }

    // The guard of every wait: the hub gone (the program ends), the run ends there, touching
    // nothing more.
    template<class T>
    Task<T> step(QFuture<T> future)
    {
        return guarded(std::move(future), m_guard);
    }
    template<class T>
    Task<T> step(Task<T> task)
    {
        return guarded(std::move(task), m_guard);
    }
    void guard() const { m_guard(); }
    // The answer to a question: none when it was closed without one or failed.
    template<class T>
    Task<std::optional<T>> answerOf(QFuture<T> asked)
    {
        std::optional<T> answer;
        try {
            answer = co_await finished(std::move(asked));
        } catch (const std::exception &e) {
            qDebug("Domanda chiusa senza risposta: %s", e.what());
        }
        guard();
        co_return answer;
    }

    // No destination yet: the user is offered to set one up; the backend of what was set up.
    Task<std::shared_ptr<sync::SyncBackend>> setUp()
    {
        Settled<bool> setUp;
        if (m_online && !services().onlineClient().isConfigured())
            setUp = co_await settled(offerFolderWithoutService()); // no service to link with
        else if (m_online)
            setUp = co_await settled(routes::showOnlineLinkDialog(m_context, m_providers));
        else
            setUp = co_await settled(chooseAndStoreFolder(m_context, m_providers));
        guard();
        // A dialog closed with its screen sets nothing up, and says nothing.
        std::exception_ptr failure;
        try {
            if (setUp.failure)
                std::rethrow_exception(setUp.failure);
        } catch (const WorkCancelled &) {
        } catch (...) {
            failure = std::current_exception();
        }
        const bool ready = setUp.value.value_or(false);
        if (failure) {
            // The set-up failed (the folder could not be made or stored): said, and the run ends.
            const SyncFailureReport report =
                classifySyncFailure(m_context ? &L::of(m_context.data()) : nullptr, failure, m_online);
            qDebug().noquote() << report.logLine;
            if (m_context)
                show(report.message);
        }
        // A folder chosen instead of the online service is the destination now.
        m_online = isOnline();
        if (!ready)
            co_return std::shared_ptr<sync::SyncBackend>();
        co_return services().backend();
    }

    // Without an online service to link with, the folder destination is the one way to sync: offers
    // to choose a folder, which becomes the destination; true when one was chosen.
    Task<bool> offerFolderWithoutService()
    {
        const L &l = L::of(m_context.data());
        Confirmation question;
        question.icon = QStringLiteral("folder");
        question.title = l.syncNotConfigured();
        question.message = l.syncOfferFolder();
        question.confirmLabel = l.syncChooseFolder();
        const std::optional<bool> yes = co_await answerOf(confirm(m_context, question));
        if (!yes || !*yes || !m_context)
            co_return false;
        co_return co_await step(chooseAndStoreFolder(m_context, m_providers));
    }

    Task<SyncRun> sync(std::shared_ptr<sync::SyncBackend> backend)
    {
        m_place = place();
        m_busy = true;
        SyncBusy::instance().setValue(true);
        std::optional<sync::SyncResult> result;
        std::exception_ptr failure;
        try {
            co_await checkFolderAccess();
            // The destination changed meanwhile: its backend is for a place the sync left. Or the
            // window is closing, which stops the runs the user started: this one starts nothing.
            if (place() != m_place || (!m_automatic && exiting())) {
                endBusy();
                co_return pendingRun;
            }
            sync::SyncService &service = services().syncService();
            if (!m_setAside)
                result = co_await step(service.sync(backend, m_resolution));
            else if (m_offer == IncompleteCopyOffer::takeDescribed)
                result = co_await step(service.takeDescribedCopy(backend, *m_setAside));
            else
                result = co_await step(service.keepArchiveOverIncompleteCopy(backend, *m_setAside));
        } catch (const OwnerGone &) {
            throw; // the program ends: nothing is said
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            co_return co_await failed(failure);
        co_return co_await succeeded(*result);
    }

    // The platform may hand out a new grant for the same folder: kept for next time.
    Task<> checkFolderAccess()
    {
        const auto folder = std::dynamic_pointer_cast<sync::PlatformRemoteFolder>(services().remoteFolder());
        if (!folder || services().syncStateStore().value().destination != sync::SyncDestination::folder)
            co_return;
        const sync::PickedFolder picked = co_await step(folder->checkAccess());
        sync::SyncStateStore &store = services().syncStateStore();
        if (store.value().folderToken != picked.token) {
            sync::SyncStateChange change;
            change.folderToken = picked.token;
            store.update(store.value().copyWith(change));
        }
    }

    // Step 8 of every run that was busy: the flag down, the account figures fetched again.
    void endBusy()
    {
        m_busy = false;
        SyncBusy::instance().setValue(false);
        if (m_context)
            OnlineAccountProvider::of(m_providers).invalidate();
    }

    Task<SyncRun> succeeded(sync::SyncResult result)
    {
        endBusy();
        // The screens keep a failure until a run reaches the destination again.
        SyncFailureProvider &failures = SyncFailureProvider::of(m_providers);
        if (result.outcome == sync::SyncOutcome::remoteTooNew)
            failures.setFailure([online = m_online](const L &l) {
                return online ? l.onlineRemoteTooNew() : l.syncRemoteTooNew();
            });
        else
            failures.clear();
        if (result.outcome == sync::SyncOutcome::conflict)
            co_return co_await askAboutConflict(result);
        // The conflict an open question was about is over: its answer would not hold.
        OpenSyncQuestions::of(m_providers).withdrawConflict();
        const std::optional<sync::ConflictResolution> choice =
            m_resolution ? std::optional(m_resolution->resolution) : std::nullopt;
        SyncOutcomeReport report = reportSyncOutcome(m_messages ? m_messages.data() : nullptr, result, m_online, choice);
        // This archive in place of the copy not complete: said in either mode, with the files set
        // aside, which Show finds where they are on this computer.
        if (m_setAside && result.outcome == sync::SyncOutcome::uploaded && m_messages) {
            report.message =
                incompleteCopyKeptMessage(L::of(m_messages.data()), m_online, result.setAside, m_setAside->wholeUpload);
            report.shownWhenAutomatic = true;
            report.backupPath = firstLocal(result.setAside);
        }
        if (m_context && !report.message.isEmpty() && mayShow(m_automatic, report.shownWhenAutomatic, report.onceKey))
            show(report.message, report.backupPath);
        if (!m_automatic && report.run.status == SyncRunStatus::done) {
            if (sync::AutoSyncScheduler *scheduler = sync::AutoSyncScheduler::current())
                scheduler->reset();
        }
        co_return report.run;
    }

    Task<SyncRun> failed(std::exception_ptr failure)
    {
        const std::optional<sync::IncompleteCopyReport> incomplete = incompleteCopyOf(failure);
        const bool lasted = incomplete && incomplete->lasted(services().syncService().now());
        const SyncFailureReport report =
            classifySyncFailure(m_messages ? &L::of(m_messages.data()) : nullptr, failure, m_online, lasted);
        if (!report.logLine.isEmpty())
            qDebug().noquote() << report.logLine;
        if (report.unlinkLocally) {
            // The service no longer knows this device: forget the link here, with its token.
            std::exception_ptr unlinking;
            try {
                co_await step(services().unlinkOnline(false));
            } catch (const OwnerGone &) {
                throw;
            } catch (...) {
                unlinking = std::current_exception();
            }
            endBusy();
            keepFailure(failure, lasted); // once unlinked: it stays with the state it left
            // Said also when the unlinking failed here: the service no longer knows this device
            // either way. That failure goes on to the caller.
            if (m_context)
                show(report.message);
            if (unlinking)
                std::rethrow_exception(unlinking);
            co_return report.run;
        }
        endBusy();
        keepFailure(failure, lasted);
        if (incomplete && m_context && asksAboutIncompleteCopy(*incomplete, services().syncService().now(), m_automatic))
            co_return co_await askAboutIncompleteCopy(*incomplete);
        using Shown = SyncFailureReport::Shown;
        const bool shown = report.shown == Shown::always
                           || mayShow(m_automatic, report.shown == Shown::oncePerRunWhenAutomatic, report.onceKey);
        if (m_context && shown) {
            show(report.message);
            if (incomplete)
                services().syncService().noteIncompleteCopyTold();
        }
        co_return report.run;
    }

    // The copy not complete that ended this run, as the service has seen it run after run; none
    // for any other failure.
    std::optional<sync::IncompleteCopyReport> incompleteCopyOf(std::exception_ptr failure) const
    {
        try {
            std::rethrow_exception(failure);
        } catch (const sync::CopyNotReadyError &) {
        } catch (const sync::SyncFormatError &) {
        } catch (...) {
            return std::nullopt;
        }
        return services().syncService().incompleteCopy();
    }

    // The copy stays not complete: keep this archive over it or take the copy described, or wait;
    // a whole copy beside an outdated descriptor is a choice of sides, as in a conflict.
    Task<SyncRun> askAboutIncompleteCopy(sync::IncompleteCopyReport incomplete)
    {
        if (!mayAsk())
            co_return pendingRun;
        const IncompleteCopyOffer offer = incompleteCopyOffer(incomplete);
        if (offer == IncompleteCopyOffer::chooseSide)
            co_return co_await askAboutConflict(incompleteCopyConflict(incomplete));
        if (offer == IncompleteCopyOffer::chooseUnfinished)
            co_return co_await askAboutUnfinishedUpload(incomplete);
        const QFuture<bool> asked = ui::askAboutIncompleteCopy(m_context, incomplete, m_online);
        // Unless another run's question is open (which answers this one no at once).
        if (!asked.isFinished())
            OpenSyncQuestions::of(m_providers).openedIncomplete(m_place, asked, [] { withdrawIncompleteCopyQuestion(); });
        const std::optional<bool> answer = co_await answerOf(asked);
        // Waiting, the screen went with the question, or the sync goes elsewhere now.
        if (!answer || !*answer || !m_context || place() != m_place)
            co_return pendingRun;
        co_return co_await runAction(m_context, m_providers, m_mode, std::nullopt, incomplete.copy, m_place, offer);
    }

    // This archive against another computer's upload left unfinished, as a conflict: keeping this
    // one sets the files aside, taking the upload downloads it; each runs as the offers do.
    Task<SyncRun> askAboutUnfinishedUpload(sync::IncompleteCopyReport incomplete)
    {
        OpenSyncQuestions &open = OpenSyncQuestions::of(m_providers);
        const L &l = L::of(m_context.data());
        const QString language = languageOf(m_context.data());
        const ConflictQuestion question = unfinishedUploadQuestion(l, language, incomplete);
        // The upload is known by its digest only.
        sync::RemoteArchiveInfo upload;
        upload.sha256 = incomplete.copy.takeSha256;
        if (open.asks(question, upload, m_place))
            co_return pendingRun;
        open.withdrawConflict();
        const AskedConflict asked =
            ui::askAboutConflict(m_context, question, largerUnfinishedQuestion(l, language, incomplete));
        open.openedConflict(question, upload, m_place, asked);
        const std::optional<std::optional<sync::ConflictResolution>> answer = co_await answerOf(asked.answer);
        if (!answer || !*answer || !m_context || place() != m_place)
            co_return pendingRun;
        const IncompleteCopyOffer offer = **answer == sync::ConflictResolution::keepLocal
                                              ? IncompleteCopyOffer::keepLocal
                                              : IncompleteCopyOffer::takeDescribed;
        co_return co_await runAction(m_context, m_providers, m_mode, std::nullopt, incomplete.copy, m_place, offer);
    }

    // Kept for the screens, in the words of the language they show, also when no message is.
    void keepFailure(std::exception_ptr failure, bool lasted)
    {
        SyncFailureProvider::of(m_providers).setFailure([failure, online = m_online, lasted](const L &l) {
            return classifySyncFailure(&l, failure, online, lasted).message;
        });
    }

    Task<SyncRun> askAboutConflict(sync::SyncResult result)
    {
        if (!result.remote || !mayAsk())
            co_return pendingRun;
        // One question at a time: the same one stays open, one about another copy or other
        // figures makes way for this one.
        OpenSyncQuestions &open = OpenSyncQuestions::of(m_providers);
        const L &l = L::of(m_context.data());
        const QString language = languageOf(m_context.data());
        ConflictQuestion question = conflictQuestion(l, language, result, m_online);
        // The answer given was about another copy: another computer synced in between.
        if (m_resolution && !m_resolution->shown.sameCopyAs(*result.remote))
            question.reason = l.syncConflictMovedOn();
        if (open.asks(question, *result.remote, m_place))
            co_return pendingRun;
        open.withdrawConflict();
        const AskedConflict asked =
            ui::askAboutConflict(m_context, question, largerCopyQuestion(l, language, result, m_online));
        open.openedConflict(question, *result.remote, m_place, asked);
        const std::optional<std::optional<sync::ConflictResolution>> answer = co_await answerOf(asked.answer);
        // Dismissed, the screen went with the question, or the sync goes elsewhere now.
        if (!answer || !*answer || !m_context || place() != m_place)
            co_return pendingRun;
        // The answer holds for the copy the question showed, there, and for no other.
        const sync::ConflictChoice choice{**answer, *result.remote};
        co_return co_await runAction(m_context, m_providers, m_mode, choice, std::nullopt, m_place,
                                     IncompleteCopyOffer::keepLocal);
    }

    // With a backup, the message offers to show its folder, for longer than a plain one.
    void show(const QString &text, const QString &backupPath = QString())
    {
        if (!m_messages)
            return;
        if (backupPath.isEmpty()) {
            m_messages->showMessage(text);
            return;
        }
        m_messages->showMessage(text, 2 * MessageArea::defaultDuration, L::of(m_messages.data()).syncShowBackup(),
                                [backupPath] { showBackupFolder(backupPath); });
    }

    QPointer<QWidget> m_context;
    QPointer<MessageArea> m_messages;
    Providers &m_providers;
    LifetimeGuard m_guard;
    bool m_automatic;
    routes::SyncMode m_mode;
    std::optional<sync::ConflictChoice> m_resolution;
    std::optional<sync::IncompleteCopy> m_setAside;
    std::optional<sync::SyncPlace> m_askedAt;
    IncompleteCopyOffer m_offer = IncompleteCopyOffer::keepLocal;
    // Where the run syncs, from the moment it takes its backend.
    sync::SyncPlace m_place;
    bool m_online = false;
    bool m_busy = false;
};

Task<SyncRun> runAction(QWidget *context, Providers &providers, routes::SyncMode mode,
                        std::optional<sync::ConflictChoice> resolution, std::optional<sync::IncompleteCopy> setAside,
                        std::optional<sync::SyncPlace> askedAt, IncompleteCopyOffer offer)
{
    SyncActionRun run(context, providers, mode, std::move(resolution), std::move(setAside), std::move(askedAt), offer);
    co_return co_await run.run();
}

} // namespace

QFuture<SyncRun> runSync(QWidget *context, Providers &providers, routes::SyncMode mode,
                         std::optional<ConflictAnswer> answer)
{
    if (!answer)
        return toFuture(runAction(context, providers, mode, std::nullopt, std::nullopt, std::nullopt,
                                  IncompleteCopyOffer::keepLocal));
    return toFuture(runAction(context, providers, mode, answer->choice, std::nullopt, answer->askedAt,
                              IncompleteCopyOffer::keepLocal));
}

bool closeSyncQuestions(Providers &providers)
{
    return OpenSyncQuestions::of(providers).withdrawAll();
}

QFuture<bool> chooseSyncFolder(QWidget *context, Providers &providers)
{
    return toFuture(chooseAndStoreFolder(context, providers));
}

} // namespace kelvara::ui
