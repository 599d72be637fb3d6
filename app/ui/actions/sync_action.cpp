#include "ui/actions/sync_action.h"

#include <memory>
#include <utility>

#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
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

// Calls `handle` with the future once it ends, however it ends (also cancelled), on the UI
// thread, as long as `context` lives.
template<class T, class Handle>
void whenEnded(QFuture<T> future, QObject *context, Handle handle)
{
    if (!context)
        return;
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle = std::move(handle)]() mutable {
        watcher->deleteLater();
        handle(watcher->future());
    });
    watcher->setFuture(future);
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

// Without an online service to link with, the folder destination is the one way to sync: offers
// to choose a folder, which becomes the destination; true when one was chosen.
QFuture<bool> offerFolderWithoutService(QWidget *context, Providers &providers)
{
    const L &l = L::of(context);
    Confirmation question;
    question.icon = QStringLiteral("folder");
    question.title = l.syncNotConfigured();
    question.message = l.syncOfferFolder();
    question.confirmLabel = l.syncChooseFolder();
    QPointer<QWidget> screen = context;
    return confirm(context, question)
        .then(context,
              [screen, &providers](bool yes) {
                  if (!yes || !screen)
                      return QtFuture::makeReadyFuture(false);
                  return chooseSyncFolder(screen, providers);
              })
        .unwrap();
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

SyncFailureReport classifySyncFailure(const L *words, std::exception_ptr failure, bool online)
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
        // stuck: said so.
        const sync::IncompleteCopy &found = error.incomplete();
        failed(error, say([online, &found](const L &l) {
                   if (online)
                       return l.onlineCopyNotReady();
                   if (found.raceLost)
                       return l.syncRaceLost();
                   return found.mayBeUnderWay() ? l.syncAnotherSyncing() : l.syncCopyNotReady();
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
        return {say([online](const L &l) { return online ? l.onlineUploaded() : l.syncUploaded(); }), false,
                QString(), done, QString()};
    case sync::SyncOutcome::downloaded:
        return {say([&](const L &l) {
                    const QString device = result.remote ? result.remote->device : QString();
                    const QString saved = result.remote ? formatDateTime(context, result.remote->updatedAt) : QString();
                    // The archive it replaced is kept: said with where, so that it can be found.
                    if (!result.backupPath.isEmpty())
                        return l.syncDownloadedKept(device, saved, QFileInfo(result.backupPath).fileName());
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

// The sync questions open on the screens of one hub, each bound to the place it was asked about:
// one conflict question and one about a copy not complete at a time. A run that meets the same
// conflict leaves it open; one that meets another copy, other figures or no conflict at all
// closes it, for its answer would no longer hold. Another destination, folder or device link
// closes both: their answers are about a place the sync no longer goes to.
class OpenSyncQuestions : public QObject
{
public:
    static OpenSyncQuestions &of(Providers &providers)
    {
        const QString name = QStringLiteral("kelvaraOpenSyncQuestions");
        if (QObject *existing = providers.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return *static_cast<OpenSyncQuestions *>(existing);
        auto *made = new OpenSyncQuestions(providers);
        made->setObjectName(name);
        return *made;
    }

    bool conflictOpen() const { return m_conflict.withdraw && !m_conflict.answer.isFinished(); }
    // Whether the open conflict question is the one `question` about `remote` at `place` would be.
    bool asks(const ConflictQuestion &question, const sync::RemoteArchiveInfo &remote, const sync::SyncPlace &place) const
    {
        return conflictOpen() && m_conflictPlace == place && m_question == question && m_remote.sameCopyAs(remote);
    }
    void openedConflict(const ConflictQuestion &question, const sync::RemoteArchiveInfo &remote,
                        const sync::SyncPlace &place, const AskedConflict &asked)
    {
        m_question = question;
        m_remote = remote;
        m_conflictPlace = place;
        m_conflict = asked;
    }
    // Closes the open conflict question without an answer; the run that asked it ends as pending.
    void withdrawConflict()
    {
        if (!conflictOpen())
            return;
        const std::function<void()> withdraw = std::exchange(m_conflict.withdraw, nullptr);
        withdraw();
    }

    // The question about a copy not complete is open: `withdraw` closes it.
    void openedIncomplete(const sync::SyncPlace &place, const QFuture<bool> &answer, std::function<void()> withdraw)
    {
        m_incompletePlace = place;
        m_incompleteAnswer = answer;
        m_withdrawIncomplete = std::move(withdraw);
    }

    // Closes every open question without an answer; whether one was open.
    bool withdrawAll()
    {
        const bool open = conflictOpen() || incompleteOpen();
        withdrawConflict();
        withdrawIncomplete();
        return open;
    }

private:
    explicit OpenSyncQuestions(Providers &providers)
        : QObject(&providers)
    {
        connect(&providers.services().syncStateStore(), &sync::SyncStateStore::changed, this,
                [this](const sync::SyncState &state) {
                    const sync::SyncPlace now = state.place();
                    if (conflictOpen() && m_conflictPlace != now)
                        withdrawConflict();
                    if (incompleteOpen() && m_incompletePlace != now)
                        withdrawIncomplete();
                });
    }

    bool incompleteOpen() const { return m_withdrawIncomplete && !m_incompleteAnswer.isFinished(); }
    void withdrawIncomplete()
    {
        if (!incompleteOpen())
            return;
        const std::function<void()> withdraw = std::exchange(m_withdrawIncomplete, nullptr);
        withdraw();
    }

    ConflictQuestion m_question;
    sync::RemoteArchiveInfo m_remote;
    sync::SyncPlace m_conflictPlace;
    AskedConflict m_conflict;
    sync::SyncPlace m_incompletePlace;
    QFuture<bool> m_incompleteAnswer;
    std::function<void()> m_withdrawIncomplete;
};

// One run of the sync action, from finding the destination to its result.
class SyncActionRun : public std::enable_shared_from_this<SyncActionRun>
{
public:
    // `setAside` with `offer`: the user's way past that copy not complete (keep this archive, or
    // take the copy described). `askedAt`: the run carries out an answer given about that place,
    // and acts nowhere else.
    SyncActionRun(QWidget *context, Providers &providers, routes::SyncMode mode,
                  std::optional<sync::ConflictChoice> resolution, std::optional<sync::IncompleteCopy> setAside = std::nullopt,
                  std::optional<sync::SyncPlace> askedAt = std::nullopt,
                  IncompleteCopyOffer offer = IncompleteCopyOffer::keepLocal)
        : m_context(context)
        , m_messages(context ? &MessageArea::of(context) : nullptr)
        , m_providers(providers)
        , m_automatic(mode == routes::SyncMode::automatic)
        , m_mode(mode)
        , m_resolution(resolution)
        , m_setAside(std::move(setAside))
        , m_askedAt(std::move(askedAt))
        , m_offer(offer)
        // A child of the hub: when the services go (the program ends), the run's steps go too.
        , m_step(new QObject(&providers))
    {
        m_promise.start();
    }

    ~SyncActionRun()
    {
        if (m_busy)
            SyncBusy::instance().setValue(false); // ended with the services, halfway
        if (m_step)
            m_step->deleteLater();
    }

    QFuture<SyncRun> start()
    {
        QFuture<SyncRun> future = m_promise.future();
        if (SyncBusy::instance().value()) {
            finish(SyncRun{SyncRunStatus::busy, std::nullopt});
            return future;
        }
        AppServices &services = m_providers.services();
        // An answer about a place the sync no longer goes to holds nowhere.
        if (m_askedAt && place() != *m_askedAt) {
            finish(SyncRun{SyncRunStatus::pending, std::nullopt});
            return future;
        }
        m_online = services.syncStateStore().value().destination == sync::SyncDestination::online;
        if (std::shared_ptr<sync::SyncBackend> backend = services.backend()) {
            run(std::move(backend));
            return future;
        }
        if (m_automatic || !m_context) {
            finish(SyncRun{});
            return future;
        }
        QFuture<bool> setUp;
        if (m_online && !services.onlineClient().isConfigured())
            setUp = offerFolderWithoutService(m_context, m_providers); // no service to link with
        else if (m_online)
            setUp = routes::showOnlineLinkDialog(m_context, m_providers);
        else
            setUp = chooseSyncFolder(m_context, m_providers);
        whenEnded(setUp, m_step, [self = shared_from_this()](QFuture<bool> answer) {
            bool ready = false;
            try {
                answer.waitForFinished(); // a failure first: a failed future also reads as cancelled
                ready = !answer.isCanceled() && answer.result();
            } catch (...) {
                // The set-up failed (the folder could not be made or stored): say so and stop here.
                const L *words = self->m_context ? &L::of(self->m_context.data()) : nullptr;
                const SyncFailureReport report = classifySyncFailure(words, std::current_exception(), self->m_online);
                qDebug().noquote() << report.logLine;
                if (self->m_context)
                    self->show(report.message);
            }
            std::shared_ptr<sync::SyncBackend> backend = ready ? self->m_providers.services().backend() : nullptr;
            // A folder chosen instead of the online service is the destination now.
            self->m_online =
                self->m_providers.services().syncStateStore().value().destination == sync::SyncDestination::online;
            if (!backend || !self->m_context)
                self->finish(SyncRun{});
            else
                self->run(std::move(backend));
        });
        return future;
    }

private:
    // Where the sync goes now.
    sync::SyncPlace place() const { return m_providers.services().syncStateStore().value().place(); }
    // The window is closing: no question is asked any more.
    bool exiting() const
    {
        const AppLifecycle *lifecycle = m_context ? AppLifecycle::find(m_context.data()) : nullptr;
        return lifecycle && lifecycle->isExiting();
    }

    void run(std::shared_ptr<sync::SyncBackend> backend)
    {
        m_place = place();
        m_busy = true;
        SyncBusy::instance().setValue(true);
        AppServices &services = m_providers.services();
        QFuture<void> access = QtFuture::makeReadyFuture();
        if (auto folder = std::dynamic_pointer_cast<sync::PlatformRemoteFolder>(services.remoteFolder());
            folder && services.syncStateStore().value().destination == sync::SyncDestination::folder) {
            // The platform may hand out a new grant for the same folder: keep it for next time.
            access = folder->checkAccess().then(m_step, [&services](const sync::PickedFolder &picked) {
                sync::SyncStateStore &store = services.syncStateStore();
                if (store.value().folderToken != picked.token) {
                    sync::SyncStateChange change;
                    change.folderToken = picked.token;
                    store.update(store.value().copyWith(change));
                }
            });
        }
        auto self = shared_from_this();
        whenEnded(access, m_step, [self, backend](QFuture<void> checked) {
            try {
                checked.waitForFinished();
            } catch (...) {
                self->failed(std::current_exception());
                return;
            }
            if (checked.isCanceled()) {
                self->failed(std::make_exception_ptr(std::runtime_error("cancelled")));
                return;
            }
            // The destination changed meanwhile: its backend is for a place the sync left.
            if (self->place() != self->m_place) {
                self->endBusy();
                self->finish(SyncRun{SyncRunStatus::pending, std::nullopt});
                return;
            }
            sync::SyncService &service = self->m_providers.services().syncService();
            QFuture<sync::SyncResult> syncing;
            if (!self->m_setAside)
                syncing = service.sync(backend, self->m_resolution);
            else if (self->m_offer == IncompleteCopyOffer::takeDescribed)
                syncing = service.takeDescribedCopy(backend, *self->m_setAside);
            else
                syncing = service.keepArchiveOverIncompleteCopy(backend, *self->m_setAside);
            whenEnded(syncing, self->m_step, [self](QFuture<sync::SyncResult> ended) {
                try {
                    ended.waitForFinished(); // a failure first: a failed future also reads as cancelled
                    if (ended.isCanceled())
                        throw std::runtime_error("cancelled");
                    const sync::SyncResult result = ended.result();
                    self->succeeded(result);
                } catch (...) {
                    self->failed(std::current_exception());
                }
            });
        });
    }

    // Step 8 of every run that was busy: the flag down, the account figures fetched again.
    void endBusy()
    {
        m_busy = false;
        SyncBusy::instance().setValue(false);
        if (m_context)
            OnlineAccountProvider::of(m_providers).invalidate();
    }

    void succeeded(const sync::SyncResult &result)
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
        if (result.outcome == sync::SyncOutcome::conflict) {
            askAboutConflict(result);
            return;
        }
        // The conflict an open question was about is over: its answer would not hold.
        OpenSyncQuestions::of(m_providers).withdrawConflict();
        const std::optional<sync::ConflictResolution> choice =
            m_resolution ? std::optional(m_resolution->resolution) : std::nullopt;
        SyncOutcomeReport report = reportSyncOutcome(m_messages ? m_messages.data() : nullptr, result, m_online, choice);
        // This archive in place of the copy not complete: said in either mode, with the files set
        // aside, which Show finds where they are on this computer.
        if (m_setAside && result.outcome == sync::SyncOutcome::uploaded && m_messages) {
            report.message = incompleteCopyKeptMessage(L::of(m_messages.data()), m_online, result.setAside);
            report.shownWhenAutomatic = true;
            report.backupPath.clear();
            if (!result.setAside.isEmpty() && QFileInfo(result.setAside.first()).isAbsolute())
                report.backupPath = result.setAside.first();
        }
        if (m_context && !report.message.isEmpty() && mayShow(m_automatic, report.shownWhenAutomatic, report.onceKey))
            show(report.message, report.backupPath);
        if (!m_automatic && report.run.status == SyncRunStatus::done) {
            if (sync::AutoSyncScheduler *scheduler = sync::AutoSyncScheduler::current())
                scheduler->reset();
        }
        finish(report.run);
    }

    void failed(std::exception_ptr failure)
    {
        const SyncFailureReport report =
            classifySyncFailure(m_messages ? &L::of(m_messages.data()) : nullptr, failure, m_online);
        if (!report.logLine.isEmpty())
            qDebug().noquote() << report.logLine;
        if (report.unlinkLocally) {
            // The service no longer knows this device: forget the link here, with its token.
            auto self = shared_from_this();
            QFuture<void> unlinking = m_providers.services().unlinkOnline(false);
            whenEnded(unlinking, m_step, [self, report, failure](QFuture<void> unlinked) {
                self->endBusy();
                try {
                    unlinked.waitForFinished();
                } catch (...) {
                    self->m_promise.setException(std::current_exception());
                    self->m_promise.finish();
                    return;
                }
                self->keepFailure(failure); // once unlinked: it stays with the state it left
                if (self->m_context)
                    self->show(report.message);
                self->finish(report.run);
            });
            return;
        }
        endBusy();
        keepFailure(failure);
        const std::optional<sync::IncompleteCopyReport> incomplete = incompleteCopyOf(failure);
        if (incomplete && m_context
            && asksAboutIncompleteCopy(*incomplete, m_providers.services().syncService().now(), m_automatic)) {
            askAboutIncompleteCopy(*incomplete);
            return;
        }
        using Shown = SyncFailureReport::Shown;
        const bool show = report.shown == Shown::always
                          || mayShow(m_automatic, report.shown == Shown::oncePerRunWhenAutomatic, report.onceKey);
        if (m_context && show) {
            this->show(report.message);
            if (incomplete)
                m_providers.services().syncService().noteIncompleteCopyTold();
        }
        finish(report.run);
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
        return m_providers.services().syncService().incompleteCopy();
    }

    // The copy stays not complete: keep this archive over it or take the copy described, or wait;
    // a whole copy beside an outdated descriptor is a choice of sides, as in a conflict.
    void askAboutIncompleteCopy(const sync::IncompleteCopyReport &incomplete)
    {
        if (!mayAsk()) {
            finish(SyncRun{SyncRunStatus::pending, std::nullopt});
            return;
        }
        const IncompleteCopyOffer offer = incompleteCopyOffer(incomplete);
        if (offer == IncompleteCopyOffer::chooseSide) {
            askAboutConflict(incompleteCopyConflict(incomplete));
            return;
        }
        const QFuture<bool> asked = ui::askAboutIncompleteCopy(m_context, incomplete, m_online);
        // Unless another run's question is open (which answers this one no at once).
        if (!asked.isFinished())
            OpenSyncQuestions::of(m_providers).openedIncomplete(m_place, asked, [] { withdrawIncompleteCopyQuestion(); });
        auto self = shared_from_this();
        whenEnded(asked, m_step,
                  [self, incomplete, offer](QFuture<bool> answer) {
                      if (answer.isCanceled() || answer.resultCount() == 0 || !answer.result() || !self->m_context
                          || self->place() != self->m_place) {
                          // Waiting, the screen went with the question, or the sync goes elsewhere now.
                          self->finish(SyncRun{SyncRunStatus::pending, std::nullopt});
                          return;
                      }
                      auto keeping = std::make_shared<SyncActionRun>(self->m_context, self->m_providers, self->m_mode,
                                                                     std::nullopt, incomplete.copy, self->m_place, offer);
                      whenEnded(keeping->start(), self->m_step,
                                [self](QFuture<SyncRun> again) { self->finishAs(std::move(again)); });
                  });
    }

    // Whether a question may be asked now: the screen is there, the window is not closing (a
    // question then stays unanswered and the changes marked), and the sync still goes where this
    // run went.
    bool mayAsk() const { return m_context && !exiting() && place() == m_place; }

    // Ends as the run started after an answer ended: pending when it was cancelled.
    void finishAs(QFuture<SyncRun> again)
    {
        try {
            again.waitForFinished();
            finish(again.isCanceled() ? SyncRun{SyncRunStatus::pending, std::nullopt} : again.result());
        } catch (...) {
            m_promise.setException(std::current_exception());
            m_promise.finish();
        }
    }

    // Kept for the screens, in the words of the language they show, also when no message is.
    void keepFailure(std::exception_ptr failure)
    {
        SyncFailureProvider::of(m_providers).setFailure(
            [failure, online = m_online](const L &l) { return classifySyncFailure(&l, failure, online).message; });
    }

    void askAboutConflict(const sync::SyncResult &result)
    {
        if (!result.remote || !mayAsk()) {
            finish(SyncRun{SyncRunStatus::pending, std::nullopt});
            return;
        }
        // One question at a time: the same one stays open, one about another copy or other
        // figures makes way for this one.
        OpenSyncQuestions &open = OpenSyncQuestions::of(m_providers);
        const ConflictQuestion question =
            conflictQuestion(L::of(m_context.data()), languageOf(m_context.data()), result, m_online);
        if (open.asks(question, *result.remote, m_place)) {
            finish(SyncRun{SyncRunStatus::pending, std::nullopt});
            return;
        }
        open.withdrawConflict();
        const AskedConflict asked = ui::askAboutConflict(m_context, result, m_online);
        open.openedConflict(question, *result.remote, m_place, asked);
        auto self = shared_from_this();
        whenEnded(asked.answer, m_step,
                  [self, result](QFuture<std::optional<sync::ConflictResolution>> answer) {
                      if (answer.isCanceled() || answer.resultCount() == 0 || !answer.result() || !self->m_context
                          || self->place() != self->m_place) {
                          // Dismissed, the screen went with the question, or the sync goes elsewhere now.
                          self->finish(SyncRun{SyncRunStatus::pending, std::nullopt});
                          return;
                      }
                      // The answer holds for the copy the question showed, there, and for no other.
                      const ConflictAnswer given{{*answer.result(), *result.remote}, self->m_place};
                      whenEnded(runSync(self->m_context, self->m_providers, self->m_mode, given), self->m_step,
                                [self](QFuture<SyncRun> again) { self->finishAs(std::move(again)); });
                  });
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

    void finish(const SyncRun &run)
    {
        m_promise.addResult(run);
        m_promise.finish();
    }

    QPointer<QWidget> m_context;
    QPointer<MessageArea> m_messages;
    Providers &m_providers;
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
    QPointer<QObject> m_step;
    QPromise<SyncRun> m_promise;
};

} // namespace

QFuture<SyncRun> runSync(QWidget *context, Providers &providers, routes::SyncMode mode,
                         std::optional<ConflictAnswer> answer)
{
    if (!answer)
        return std::make_shared<SyncActionRun>(context, providers, mode, std::nullopt)->start();
    return std::make_shared<SyncActionRun>(context, providers, mode, answer->choice, std::nullopt, answer->askedAt)->start();
}

bool closeSyncQuestions(Providers &providers)
{
    return OpenSyncQuestions::of(providers).withdrawAll();
}

QFuture<bool> chooseSyncFolder(QWidget *context, Providers &providers)
{
    AppServices &services = providers.services();
    // In the hub's context: the services outlive it.
    return chooseFolder(context, L::of(context).choose()).then(&providers, [&services](const std::optional<QString> &picked) {
        if (!picked)
            return false;
        const QString folder = sync::syncFolderFor(*picked);
        sync::makeSyncSubfolder(folder);
        sync::SyncStateStore &store = services.syncStateStore();
        store.update(store.value().withFolder(folder));
        return true;
    });
}

} // namespace kelvara::ui
