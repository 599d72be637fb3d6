// Where the synchronisation stands as the screens lead with it, and the failure they keep until a
// run succeeds.
#include <QSignalSpy>
#include <QtTest>

#include "l10n/app_localizations.h"
#include "support/test_support.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_status.h"
#include "../sync_fixture.h"

using namespace kelvara;
using namespace kelvara::ui;

// Registers both types with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// them as data-row columns.
Q_DECLARE_METATYPE(kelvara::ui::SyncStanding)
Q_DECLARE_METATYPE(kelvara::ui::SyncSight)

namespace {

// The one last-sync moment used by every synced row; each expected line that starts with "Last
// sync:" is its English rendering.
const QDateTime kLastSync(QDate(2024, 5, 1), QTime(9, 5));

// Builds a folder-bound state. Only `chosen` sets a folder path, and the rows show that a folder
// destination without one counts as not set up.
sync::SyncState folderState(bool chosen, std::optional<QDateTime> lastSync, bool dirty)
{
    sync::SyncState state;
    state.destination = sync::SyncDestination::folder;
    if (chosen)
        state.folderPath = QStringLiteral("/cloud");
    state.lastSyncAt = lastSync;
    state.dirty = dirty;
    return state;
}

} // namespace

// Checks how a sync state, together with what was last seen of the destination, maps to a
// standing, a symbol name and a settings line, and how long a recorded failure lasts.
class TestSyncStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standings_data();
    void standings();
    void failureLastsUntilAnotherPlace();
};

// Each row gives a state and a sight, then the expected standing, its symbol and the line for the
// settings.
void TestSyncStatus::standings_data()
{
    QTest::addColumn<sync::SyncState>("syncState");
    QTest::addColumn<SyncSight>("sight");
    QTest::addColumn<SyncStanding>("standing");
    QTest::addColumn<QString>("symbol");
    // A destination's row in the settings (shown once it is set up).
    QTest::addColumn<QString>("line");

    // A default sight has every flag off, and each sight below turns on one designated field.
    const SyncSight nothing;
    const SyncSight failed{.failed = true};
    const SyncSight movedOn{.copyMovedOn = true};
    // Neither withFolder nor withOnline is applied, so the first row shows that a plain state with
    // a last sync is still notSetUp.
    sync::SyncState onlineUnlinked;
    onlineUnlinked.lastSyncAt = kLastSync; // synced before the device was unlinked
    QTest::newRow("not set up") << onlineUnlinked << nothing << SyncStanding::notSetUp << "cloud"
                                << "Last sync: May 1, 2024 09:05";
    // A dirty state adds "Changes to sync" to the line even while the standing stays notSetUp.
    QTest::newRow("not set up, with changes")
        << folderState(false, std::nullopt, true) << nothing << SyncStanding::notSetUp << "cloud"
        << "Never synced · Changes to sync";
    // A non-empty linkAgainAt in the sight turns the same not-set-up state into linkAgain, while
    // the line is unchanged.
    QTest::newRow("linked at the service's old address")
        << onlineUnlinked << SyncSight{.linkAgainAt = QStringLiteral("kelvara.example")} << SyncStanding::linkAgain
        << "link_off" << "Last sync: May 1, 2024 09:05";
    QTest::newRow("never synced") << folderState(true, std::nullopt, false) << nothing << SyncStanding::neverSynced
                                  << "cloud_sync" << "Never synced";
    // copyMovedOn counts for nothing before a first sync: the standing stays neverSynced.
    QTest::newRow("never synced, a copy in the folder") << folderState(true, std::nullopt, false) << movedOn
                                                        << SyncStanding::neverSynced << "cloud_sync" << "Never synced";
    // Pending changes outrank neverSynced, so both the symbol and the line change.
    QTest::newRow("never synced, with changes") << folderState(true, std::nullopt, true) << nothing
                                                << SyncStanding::pendingChanges << "cloud_upload"
                                                << "Never synced · Changes to sync";
    QTest::newRow("up to date") << folderState(true, kLastSync, false) << nothing << SyncStanding::synced
                                << "cloud_done" << "Last sync: May 1, 2024 09:05 · Everything synced";
    // Only a clean state that has synced before turns copyMovedOn into folderChanged.
    QTest::newRow("the folder moved on") << folderState(true, kLastSync, false) << movedOn
                                         << SyncStanding::folderChanged << "cloud_download"
                                         << "Last sync: May 1, 2024 09:05 · Changes in the cloud folder";
    QTest::newRow("changed since") << folderState(true, kLastSync, true) << nothing << SyncStanding::pendingChanges
                                   << "cloud_upload" << "Last sync: May 1, 2024 09:05 · Changes to sync";
    // When both sides changed, dirty wins over copyMovedOn.
    QTest::newRow("changed on both sides") << folderState(true, kLastSync, true) << movedOn
                                           << SyncStanding::pendingChanges << "cloud_upload"
                                           << "Last sync: May 1, 2024 09:05 · Changes to sync";

    // lastSyncAt and dirty are set again after withOnline, so the rows that follow do not depend
    // on which fields withOnline carries over.
    sync::SyncState linked = onlineUnlinked.withOnline(QStringLiteral("Anna"), QStringLiteral("d1"),
                                                       QStringLiteral("127.0.0.1"));
    linked.lastSyncAt = kLastSync;
    linked.dirty = true;
    // A failed sight gives the failed standing and "warning", yet the line still reports the
    // pending changes.
    QTest::newRow("failed automatic online run") << linked << failed << SyncStanding::failed << "warning"
                                                 << "Last sync: May 1, 2024 09:05 · Changes to sync";
    // The same linked state is reused; only dirty flips, so the line loses its changes part while
    // the standing stays failed.
    linked.dirty = false;
    QTest::newRow("unreachable, nothing changed here")
        << linked << failed << SyncStanding::failed << "warning" << "Last sync: May 1, 2024 09:05";
}

// The three functions are checked as a chain: the standing from state and sight, the symbol from
// the expected standing, and the line rendered with English localizations.
void TestSyncStatus::standings()
{
    QFETCH(sync::SyncState, syncState);
    QFETCH(SyncSight, sight);
    QFETCH(SyncStanding, standing);
    QFETCH(QString, symbol);
    QFETCH(QString, line);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    QCOMPARE(syncStanding(syncState, sight), standing);
    // The expected standing is passed here, not the computed one, so a wrong standing fails on the
    // line above first.
    QCOMPARE(syncStandingSymbol(standing), symbol);
    QCOMPARE(destinationSyncLine(*l, QStringLiteral("en"), syncState, sight), line);
}

// A failure survives store updates that keep the same destination and is dropped when the folder
// or the kind of destination changes.
void TestSyncStatus::failureLastsUntilAnotherPlace()
{
    test::SyncComputer pc(std::nullopt);
    sync::SyncStateStore &store = pc.store();
    QTemporaryDir cloud;
    store.update(store.value().withFolder(cloud.path()));
    // Asking of() twice must give the same object, so the spy and the checks below all watch one
    // provider.
    SyncFailureProvider &failures = SyncFailureProvider::of(*pc.providers);
    QCOMPARE(&SyncFailureProvider::of(*pc.providers), &failures);
    QSignalSpy changed(&failures, &SyncFailureProvider::changed);
    // The failure is stored as a function of the localizations rather than as text, so text()
    // renders it in whatever language is asked for later.
    failures.setFailure([](const l10n::AppLocalizations &l) { return l.syncFailed(QStringLiteral("disk full")); });
    QCOMPARE(changed.size(), 1);
    // In the language of the moment.
    QCOMPARE(failures.text(*test::localizationsFor(QStringLiteral("de"))),
             QStringLiteral("Synchronisierung fehlgeschlagen: disk full"));

    // A change made here, or a run's bookkeeping, concerns the same destination: it stays.
    sync::SyncState dirty = store.value();
    dirty.dirty = true;
    store.update(dirty);
    // After this update the change count is still 1 before the clear, so an update that keeps the
    // destination emits no change.
    QVERIFY(failures.failure().has_value());

    // Another folder is another destination: its failure is not this one's.
    QTemporaryDir other;
    // Another folder path counts as another destination: the failure is cleared, and the emission
    // count goes from 1 to 2.
    store.update(store.value().withFolder(other.path()));
    QVERIFY(!failures.failure().has_value());
    QCOMPARE(changed.size(), 2);
    // With no failure, text() returns an empty string.
    QCOMPARE(failures.text(*test::localizationsFor(QStringLiteral("en"))), QString());

    failures.setFailure([](const l10n::AppLocalizations &l) { return l.syncFolderAccessLost(); });
    // Switching from a folder to the online destination also clears a failure set just before.
    store.update(store.value().withDestination(sync::SyncDestination::online));
    QVERIFY(!failures.failure().has_value());
}

// QTEST_MAIN creates a full application object, unlike the model test's QTEST_APPLESS_MAIN.
QTEST_MAIN(TestSyncStatus)
#include "tst_sync_status.moc"
