// The synchronisation's screens against a local fake of the online service: the settings' sync
// section (not linked, linked, folder set or not and without a link, the service unreachable), the link dialog with
// an error, pairing valid, expired and used, the devices page, the conflict question (also asked again because another computer synced while
// the user was deciding), the overview's
// sync card (not set up, failed, pending, clean, the folder moved on, linked at an old address), the
// messages of a download that kept this computer's archive (also one another computer's user kept over
// this computer's upload, and another computer's upload left unfinished) and the wait for the last
// sync at exit; the questions about a folder's copy that stays not complete (keep this archive, take
// the copy found in the backups or another computer's upload left unfinished, a whole copy beside an
// outdated descriptor, this archive's changes against an unfinished upload) and the message once this
// archive was kept.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "data/db/connection.h"
#include "files/json_file.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "screen_pages.h"
#include "support/fake_online_service.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/online/online_backend.h"
#include "sync/online/online_client.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/online_account.h"
#include "ui/actions/sync_action.h"
#include "ui/actions/sync_conflict.h"
#include "ui/actions/sync_incomplete.h"
#include "ui/actions/sync_status.h"
#include "ui/app_lifecycle.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/overview/overview_page.h"
#include "ui/overview/sync_card.h"
#include "ui/online/link_dialog.h"
#include "ui/online/pairing_dialog.h"
#include "ui/routes.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/sync_section.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/formatting.h"
#include "ui/shared/message_area.h"
#include "ui/sync_fixture.h"

namespace kelvara::tools {

test::FakeOnlineService &screenOnlineService()
{
    static test::FakeOnlineService *service = [] {
        auto *fake = new test::FakeOnlineService;
        fake->accountName = QStringLiteral("Anna");
        fake->quotaBytes = qint64(100) << 20;
        fake->uploadsToday = 3;
        fake->maxDevices = 50;
        if (!fake->listen())
            qFatal("the fake online service cannot listen");
        return fake;
    }();
    return *service;
}

namespace {

using sync::SyncDestination;

sync::SyncStateStore &store(ScreenContext &c)
{
    return c.providers.services().syncStateStore();
}

// This computer linked to the fake's account ("Anna"), with a laptop beside it.
void link(ScreenContext &c)
{
    test::FakeOnlineService &service = screenOnlineService();
    if (!store(c).value().onlineDeviceId) {
        test::await(c.providers.services().linkOnline(service.addCode(), QStringLiteral("Desk")));
        service.archive.revision = 0;
    }
    // After the page of a link made at another address.
    const QString host = c.providers.services().onlineClient().host();
    if (store(c).value().onlineHost != host) {
        sync::SyncState state = store(c).value();
        state.onlineHost = host;
        store(c).update(state);
    }
    if (service.devices.size() < 2) {
        service.addDevice(QStringLiteral("Anna's laptop"));
        service.devices.last().platform = QStringLiteral("macos");
        service.devices.last().appVersion = QStringLiteral("1.1.1+5");
        service.devices.last().lastSeen = QDateTime::currentDateTime().addDays(-2);
    }
}

// Unlinked at the service too, so that the devices page lists each computer once.
void unlink(ScreenContext &c)
{
    if (store(c).value().onlineDeviceId)
        test::await(c.providers.services().unlinkOnline(true));
}

// The overview scrolled to its sync card.
void showSyncCard(ScreenContext &c)
{
    auto *overview = qobject_cast<ui::OverviewPage *>(static_cast<ui::HomePage *>(c.home())->currentPage());
    if (overview && overview->syncCard())
        overview->scrollArea()->ensureWidgetVisible(overview->syncCard(), 0, 120);
}

void setState(ScreenContext &c, SyncDestination destination, bool dirty, const std::optional<QString> &folder = {})
{
    // A failure or a message shown by a page before is not this one's.
    ui::SyncFailureProvider::of(c.providers).clear();
    ui::MessageArea::of(c.home()).clearMessage();
    sync::SyncState state = store(c).value().withDestination(destination);
    if (folder)
        state = state.withFolder(*folder);
    state.dirty = dirty;
    state.lastSyncAt = QDateTime::currentDateTime().addSecs(-3600);
    store(c).update(state);
}

// Linked, but with the service at the address it had before: the link no longer holds there.
void linkAtAnOldAddress(ScreenContext &c)
{
    link(c);
    setState(c, SyncDestination::online, false);
    sync::SyncState state = store(c).value();
    state.onlineHost = QStringLiteral("kelvara-old.example");
    store(c).update(state);
}

// A folder's copy that has stayed not complete since half an hour ago, as a run reports it: this
// computer's archive (2,034 lots) against what the folder holds.
sync::IncompleteCopyReport incompleteReport(sync::IncompleteCopyKind kind, std::optional<qint64> foundLots)
{
    sync::IncompleteCopyReport report;
    report.copy.kind = kind;
    report.copy.described = sync::RemoteArchiveInfo(QStringLiteral("archive-1"), 12, archive::ArchiveDatabase::schemaVersion,
                                                   QDateTime::currentDateTime().addSecs(-7200), QStringLiteral("Anna's laptop"));
    report.copy.foundLots = foundLots;
    report.copy.foundPieces = foundLots ? std::optional<qint64>(*foundLots * 5) : std::nullopt;
    report.local = sync::ArchiveSummary{2034, 10228, QDateTime::currentDateTime().addSecs(-900)};
    report.runs = 2;
    report.since = QDateTime::currentDateTime().addSecs(-1800);
    report.told = true;
    return report;
}

// The message of the download `result`, with this computer's archive kept in the local backups
// and Show.
void showDownloaded(ScreenContext &c, sync::SyncResult result, bool online)
{
    showSyncCard(c);
    result.outcome = sync::SyncOutcome::downloaded;
    result.backupPath = QDir(c.providers.services().syncService().backupFolder())
                            .filePath(sync::FolderSyncBackend::backupName(7, QDateTime::currentDateTime()));
    const ui::SyncOutcomeReport report = ui::reportSyncOutcome(c.home(), result, online);
    ui::MessageArea::of(c.home()).showMessage(report.message, 2 * ui::MessageArea::defaultDuration,
                                              l10n::AppLocalizations::of(c.home()).syncShowBackup(), [] {});
}

// Waits for a dialog's answer from the local fake; a picture without it still gets taken.
template<class Condition>
void waitUntil(Condition condition, int timeoutMs)
{
    if (!QTest::qWaitFor(condition, timeoutMs))
        qWarning("the online screen did not settle in time");
}

void openSettings(ScreenContext &c)
{
    static_cast<ui::HomePage *>(c.home())->setDestination(ui::HomeDestination::settings);
}

// The settings scrolled to their view of type T.
template<class T>
void showInSettings(ScreenContext &c)
{
    auto *page = qobject_cast<ui::SettingsPage *>(static_cast<ui::HomePage *>(c.home())->currentPage());
    if (auto *view = page ? page->findChild<T *>() : nullptr) {
        // Wrapped texts settle their heights over a few layout passes: scroll once they have.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        page->scrollArea()->ensureWidgetVisible(view, 0, 40);
    }
}

// An automatic run (and the account request after it) that finds nobody at the service's address.
void runUnreachable(ScreenContext &c)
{
    test::FakeOnlineService &service = screenOnlineService();
    service.server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/archive")), test::cutShortReply());
    service.server.enqueue("GET", test::FakeOnlineService::path(QStringLiteral("/account")), test::cutShortReply());
    test::await(ui::routes::runSync(c.home(), c.providers, ui::routes::SyncMode::automatic));
}

const ScreenPageGroup syncPages({
    {QStringLiteral("sync-settings-not-linked"),
     [](ScreenContext &c) {
         unlink(c);
         setState(c, SyncDestination::online, false);
         openSettings(c);
     }},
    {QStringLiteral("sync-settings-linked"),
     [](ScreenContext &c) {
         link(c);
         setState(c, SyncDestination::online, true);
         openSettings(c);
     }},
    {QStringLiteral("sync-settings-folder-none"),
     [](ScreenContext &c) {
         sync::SyncState state = store(c).value().withDestination(SyncDestination::folder);
         state.folderPath.reset();
         store(c).update(state);
         openSettings(c);
     }},
    {QStringLiteral("sync-settings-folder"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, false, QStringLiteral("/home/anna/Dropbox"));
         openSettings(c);
     }},
    {QStringLiteral("online-link-error"),
     [](ScreenContext &c) {
         unlink(c);
         setState(c, SyncDestination::online, false);
         ui::routes::showOnlineLinkDialog(c.home(), c.providers, QStringLiteral("ABCD-EFGH-JKMN"));
         if (auto *dialog = qobject_cast<ui::online::OnlineLinkDialog *>(ui::DialogHost::of(c.home()).top())) {
             QTest::mouseClick(dialog->linkButton(), Qt::LeftButton);
             waitUntil([dialog] { return !dialog->isBusy(); }, 5000);
         }
     }},
    {QStringLiteral("online-pairing"),
     [](ScreenContext &c) {
         link(c);
         auto *dialog = new ui::online::PairingDialog(c.providers);
         ui::showDialog(c.home(), dialog);
         waitUntil([dialog] { return dialog->code().has_value(); }, 5000);
     }},
    {QStringLiteral("online-pairing-expired"),
     [](ScreenContext &c) {
         link(c);
         auto *dialog = new ui::online::PairingDialog(c.providers, [] { return QDateTime::currentDateTime().addSecs(660); });
         ui::showDialog(c.home(), dialog);
         waitUntil([dialog] { return dialog->code().has_value(); }, 5000);
     }},
    {QStringLiteral("online-pairing-used"),
     [](ScreenContext &c) {
         link(c);
         test::FakeOnlineService &service = screenOnlineService();
         const QString devices = test::FakeOnlineService::path(QStringLiteral("/devices"));
         const int looked = service.server.requestCount(devices);
         auto *dialog = new ui::online::PairingDialog(c.providers);
         ui::showDialog(c.home(), dialog);
         waitUntil([dialog] { return dialog->code().has_value(); }, 5000);
         // Once the dialog knows the devices before the code, a phone uses it.
         waitUntil([&] { return service.server.requestCount(devices) > looked; }, 5000);
         sync::OnlineServer server;
         server.address = service.address();
         sync::OnlineClient phone(server, QStringLiteral("Kelvara/1.1.1"), QStringLiteral("android"), {});
         const sync::ClaimResult claimed = test::await(phone.claim(dialog->code()->code, QStringLiteral("Anna's phone")));
         waitUntil([dialog] { return dialog->doneLabel()->isVisible(); }, 10000);
         // The devices page shows the account without it.
         service.revoke(claimed.deviceId);
     }},
    {QStringLiteral("online-devices"),
     [](ScreenContext &c) {
         link(c);
         ui::routes::openOnlineDevices(c.home(), c.providers);
     }},
    {QStringLiteral("sync-conflict"),
     [](ScreenContext &c) {
         link(c);
         // The service holds a newer copy from the laptop while this computer has changes.
         test::FakeOnlineService &service = screenOnlineService();
         const QString archiveId = test::await(c.providers.services().archive().archiveId());
         // The laptop's copy: this archive with a third of its lots gone, counted in the question.
         QTemporaryDir scratch;
         test::await(c.providers.services().archive().exportSnapshot(scratch.filePath(QStringLiteral("copy.db"))));
         {
             archive::ArchiveController copy(scratch.filePath(QStringLiteral("copy.db")), {});
             test::await(copy.repository()->database()->run(
                 [](db::Connection &db) { db.exec(QStringLiteral("DELETE FROM lots WHERE rowid % 3 = 0")); }));
             test::await(copy.exportSnapshot(scratch.filePath(QStringLiteral("laptop.db"))));
         }
         const sync::PackedArchive packed =
             test::await(sync::OnlineSyncBackend::pack(scratch.filePath(QStringLiteral("laptop.db"))));
         service.archive.body = packed.bytes;
         service.archive.sha256 = packed.sha256;
         service.archive.revision = 3;
         service.archive.archiveId = archiveId;
         service.archive.schema = archive::ArchiveDatabase::schemaVersion;
         service.archive.device = QStringLiteral("Anna's laptop");
         service.archive.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
         sync::SyncState state = store(c).value().withDestination(SyncDestination::online);
         state.dirty = true;
         state.lastRevision = 2;
         state.lastArchiveId = archiveId;
         store(c).update(state);
         ui::routes::runSync(c.home(), c.providers, ui::routes::SyncMode::user);
         waitUntil([&c] { return ui::DialogHost::of(c.home()).top() != nullptr; }, 5000);
         service.archive.revision = 0;
     }},
    // Asked again: the answer was about a copy that another computer replaced meanwhile. Only a race
    // between two computers makes it, so the question is asked here as that run words it.
    {QStringLiteral("sync-conflict-moved-on"),
     [](ScreenContext &c) {
         link(c);
         setState(c, SyncDestination::online, true);
         waitUntil([&c] { return c.providers.statsProvider().isReady(); }, 5000);
         const archive::ArchiveStats stats = c.providers.statsProvider().valueOr({});
         sync::SyncResult result;
         result.outcome = sync::SyncOutcome::conflict;
         result.remote = sync::RemoteArchiveInfo(QStringLiteral("archive-1"), 4, archive::ArchiveDatabase::schemaVersion,
                                                 QDateTime::currentDateTime().addSecs(-60), QStringLiteral("Anna's laptop"));
         // The laptop's copy, which came in meanwhile, holds a few lots more.
         sync::SyncConflict sides;
         sides.local = {stats.lots, stats.pieces, QDateTime::currentDateTime().addSecs(-900)};
         sides.remote = {stats.lots + 12, stats.pieces + 230, result.remote->updatedAt};
         result.conflict = sides;
         const l10n::AppLocalizations &l = l10n::AppLocalizations::of(c.home());
         const QString language = ui::languageOf(c.home());
         ui::ConflictQuestion question = ui::conflictQuestion(l, language, result, true);
         question.reason = l.syncConflictMovedOn();
         (void)ui::askAboutConflict(c.home(), question, ui::largerCopyQuestion(l, language, result, true));
     }},
    {QStringLiteral("sync-settings-unreachable"),
     [](ScreenContext &c) {
         link(c);
         setState(c, SyncDestination::online, true);
         openSettings(c);
         // The account's figures first, then a run that cannot reach the service.
         ui::OnlineAccountProvider &account = ui::OnlineAccountProvider::of(c.providers);
         waitUntil([&account] { return account.account().has_value() && !account.isLoading(); }, 5000);
         runUnreachable(c);
         waitUntil([&account] { return account.hasFailed(); }, 5000);
         // Down to the online destination's row, with the failure below it.
         showInSettings<ui::settings::OnlineDestinationTile>(c);
     }},
    // Folder sync works: the online service's block says only that it is not activated.
    {QStringLiteral("sync-settings-folder-not-linked"),
     [](ScreenContext &c) {
         unlink(c);
         setState(c, SyncDestination::folder, false, QStringLiteral("/home/anna/Dropbox"));
         openSettings(c);
         showInSettings<ui::settings::SyncActivationSettings>(c);
     }},
    {QStringLiteral("sync-card-not-set-up"),
     [](ScreenContext &c) {
         sync::SyncState state = store(c).value().withDestination(SyncDestination::folder);
         state.folderPath.reset();
         state.dirty = true;
         store(c).update(state);
         ui::SyncFailureProvider::of(c.providers).clear();
         showSyncCard(c);
     }},
    {QStringLiteral("sync-card-failed"),
     [](ScreenContext &c) {
         link(c);
         setState(c, SyncDestination::online, true);
         runUnreachable(c);
         showSyncCard(c);
     }},
    {QStringLiteral("sync-exit-waiting"),
     [](ScreenContext &c) {
         // What a window shows while its exit waits for the last sync; it does not close here.
         link(c);
         setState(c, SyncDestination::online, true);
         Q_EMIT c.app.lifecycle()->exitWaiting();
     }},
    {QStringLiteral("sync-card-pending"),
     [](ScreenContext &c) {
         link(c);
         setState(c, SyncDestination::online, true);
         showSyncCard(c);
     }},
    {QStringLiteral("sync-card-clean"),
     [](ScreenContext &c) {
         link(c);
         setState(c, SyncDestination::online, false);
         showSyncCard(c);
     }},
    // The folder holds the revision another computer saved after this one's last sync.
    {QStringLiteral("sync-card-folder-changed"),
     [](ScreenContext &c) {
         static QTemporaryDir cloud;
         sync::makeSyncSubfolder(cloud.path());
         const sync::RemoteArchiveInfo laptops(QStringLiteral("archive-1"), 8, archive::ArchiveDatabase::schemaVersion,
                                               QDateTime::currentDateTime().addSecs(-600), QStringLiteral("Anna's laptop"));
         test::writeFile(QDir(cloud.path()).filePath(QStringLiteral("Kelvara/kelvara.json")),
                         indentedJson(laptops.toJson()));
         setState(c, SyncDestination::folder, false, cloud.path());
         sync::SyncState state = store(c).value();
         state.lastRevision = 7;
         state.lastArchiveId = QStringLiteral("archive-1");
         state.lastSyncAt = QDateTime::currentDateTime().addSecs(-3600);
         store(c).update(state);
         showSyncCard(c);
         ui::FolderCopyProvider &copy = ui::FolderCopyProvider::of(c.providers);
         copy.refresh();
         waitUntil([&] { return copy.movedOn(store(c).value()); }, 5000);
     }},
    // Another computer's version came down: the message names where this computer's archive is kept.
    {QStringLiteral("sync-downloaded-kept"),
     [](ScreenContext &c) {
         link(c);
         setState(c, SyncDestination::online, false);
         sync::SyncResult result;
         result.remote = sync::RemoteArchiveInfo(QStringLiteral("archive-1"), 8, archive::ArchiveDatabase::schemaVersion,
                                                 QDateTime::currentDateTime().addSecs(-600),
                                                 QStringLiteral("Anna's laptop"));
         showDownloaded(c, result, true);
     }},
    // Another computer's user kept its archive over this computer's upload: said with the download.
    {QStringLiteral("sync-downloaded-kept-over"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, false, QStringLiteral("/home/anna/Dropbox"));
         sync::SyncResult result;
         result.remote = sync::RemoteArchiveInfo(QStringLiteral("archive-1"), 9, archive::ArchiveDatabase::schemaVersion,
                                                 QDateTime::currentDateTime().addSecs(-600),
                                                 QStringLiteral("Anna's laptop"));
         result.keptOver = true;
         showDownloaded(c, result, false);
     }},
    // Another computer's upload left unfinished was taken: this computer's archive is kept, with Show.
    {QStringLiteral("sync-taken-unfinished"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, true, QStringLiteral("/home/anna/Dropbox"));
         sync::SyncResult result;
         result.takenFrom = QStringLiteral("kelvara.db.laptop.tmp");
         showDownloaded(c, result, false);
     }},
    // The folder's copy cut short for good: keep this computer's archive, or wait.
    {QStringLiteral("sync-incomplete-keep"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, true, QStringLiteral("/home/anna/Dropbox"));
         const sync::IncompleteCopyReport report = incompleteReport(sync::IncompleteCopyKind::copyMismatch, std::nullopt);
         (void)ui::confirm(c.home(), ui::incompleteCopyQuestion(l10n::AppLocalizations::of(c.home()),
                                                                ui::languageOf(c.home()), report, false));
     }},
    // An upload cut short put the described copy aside; this computer, unchanged and behind, can take it.
    {QStringLiteral("sync-incomplete-take"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, false, QStringLiteral("/home/anna/Dropbox"));
         sync::IncompleteCopyReport report = incompleteReport(sync::IncompleteCopyKind::copyMissing, 2041);
         report.localChanged = false;
         report.behind = true;
         report.copy.describedCopyAt = QStringLiteral("backup/kelvara-20261216-101010-r000012.db");
         report.copy.takeFrom = report.copy.describedCopyAt;
         report.copy.incoming = {QStringLiteral("kelvara.db.laptop.tmp")};
         (void)ui::confirm(c.home(), ui::incompleteCopyQuestion(l10n::AppLocalizations::of(c.home()),
                                                                ui::languageOf(c.home()), report, false));
     }},
    // Another computer's upload left unfinished for good; this computer, unchanged, can take it.
    {QStringLiteral("sync-incomplete-take-unfinished"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, false, QStringLiteral("/home/anna/Dropbox"));
         sync::IncompleteCopyReport report = incompleteReport(sync::IncompleteCopyKind::uploadUnfinished, 2041);
         report.copy.described.reset();
         report.localChanged = false;
         report.copy.incoming = {QStringLiteral("kelvara.db.laptop.tmp")};
         report.copy.takeFrom = report.copy.incoming.first();
         (void)ui::confirm(c.home(), ui::incompleteCopyQuestion(l10n::AppLocalizations::of(c.home()),
                                                                ui::languageOf(c.home()), report, false));
     }},
    // This computer's changes against another computer's upload left unfinished: keep, take or wait.
    {QStringLiteral("sync-unfinished-conflict"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, true, QStringLiteral("/home/anna/Dropbox"));
         sync::IncompleteCopyReport report = incompleteReport(sync::IncompleteCopyKind::copyMissing, 2041);
         report.copy.incoming = {QStringLiteral("kelvara.db.laptop.tmp")};
         report.copy.takeFrom = report.copy.incoming.first();
         const l10n::AppLocalizations &l = l10n::AppLocalizations::of(c.home());
         const QString language = ui::languageOf(c.home());
         (void)ui::askAboutConflict(c.home(), ui::unfinishedUploadQuestion(l, language, report),
                                    ui::largerUnfinishedQuestion(l, language, report));
     }},
    // A whole copy beside an older descriptor put back by a cloud client: which one to keep.
    {QStringLiteral("sync-outdated-conflict"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, true, QStringLiteral("/home/anna/Dropbox"));
         sync::IncompleteCopyReport report = incompleteReport(sync::IncompleteCopyKind::descriptorOutdated, 2041);
         report.copy.foundSha256 = QString(64, QLatin1Char('a'));
         (void)ui::askAboutConflict(c.home(), ui::incompleteCopyConflict(report), false);
     }},
    // This computer's archive kept over the copy not complete: the files set aside, with Show.
    {QStringLiteral("sync-incomplete-kept"),
     [](ScreenContext &c) {
         setState(c, SyncDestination::folder, false, QStringLiteral("/home/anna/Dropbox"));
         showSyncCard(c);
         const QStringList aside{QStringLiteral("/home/anna/Dropbox/Kelvara/backup/incomplete-20261216-101010-kelvara.db"),
                                 QStringLiteral("/home/anna/Dropbox/Kelvara/backup/incomplete-20261216-101010-kelvara.json")};
         const l10n::AppLocalizations &l = l10n::AppLocalizations::of(c.home());
         ui::MessageArea::of(c.home()).showMessage(ui::incompleteCopyKeptMessage(l, false, aside),
                                                   2 * ui::MessageArea::defaultDuration, l.syncShowBackup(), [] {});
     }},
    // The service moved to another address: the link made at the old one no longer holds.
    {QStringLiteral("sync-card-link-again"),
     [](ScreenContext &c) {
         linkAtAnOldAddress(c);
         showSyncCard(c);
     }},
    {QStringLiteral("sync-settings-link-again"),
     [](ScreenContext &c) {
         linkAtAnOldAddress(c);
         openSettings(c);
         showInSettings<ui::settings::SyncActivationSettings>(c);
     }},
});

} // namespace

} // namespace kelvara::tools
