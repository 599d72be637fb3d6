// Synchronising a large archive, 20,000 lots in 2,000 places (seedArchive), through a folder and
// through the online service (a local fake of it). Medians of 5.
// sync_folder_upload_ms: one run that exports a snapshot and puts it in the folder, the copy it
// replaces moved to the backups; sync_folder_download_ms: one run on another computer that
// fetches the copy, validates it, backs up its own archive and installs the copy.
// sync_pack_ms: a snapshot of the archive, gzipped and hashed as it is uploaded.
// sync_online_round_trip_ms: one run that uploads the archive to the service, then one on
// another computer that downloads it, checks it, backs up its own archive and installs it.
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "support/fake_online_service.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/online/online_backend.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"

using namespace kelvara;

namespace {

constexpr int lotCount = 20000;
constexpr int runs = 5;

// One run with the computer's destination; its time in milliseconds.
double timedSync(AppServices &services, sync::SyncOutcome expected)
{
    QElapsedTimer timer;
    timer.start();
    const sync::SyncResult result = test::await(services.syncService().sync(services.backend()), 120000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (result.outcome != expected)
        qFatal("sync_bench: the run gave %s", qPrintable(sync::textForm(result.outcome)));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString catalogPath = bench::cachedRealCatalog();
    QTemporaryDir dir;
    const QString laptopHome = dir.filePath(QStringLiteral("laptop"));
    QDir().mkpath(laptopHome);
    if (!QFile::link(catalogPath, QDir(laptopHome).filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot link the catalogue");
    const QString syncFolder = dir.filePath(QStringLiteral("Sync"));
    const QString desktopHome = dir.filePath(QStringLiteral("desktop"));

    test::FakeOnlineService service;
    if (!service.listen())
        qFatal("sync_bench: the fake online service cannot listen");
    const QByteArray settings = R"({"onlineServiceUrl":")" + service.address().toEncoded() + R"("})";
    test::writeFile(QDir(laptopHome).filePath(QStringLiteral("preferences.json")), settings);
    test::writeFile(QDir(desktopHome).filePath(QStringLiteral("preferences.json")), settings);

    const std::unique_ptr<AppServices> laptop =
        AppServices::initialize(laptopHome, std::make_shared<test::MemorySecureStorage>());
    bench::seedArchive(*laptop, lotCount);
    const std::unique_ptr<AppServices> desktop =
        AppServices::initialize(desktopHome, std::make_shared<test::MemorySecureStorage>());

    std::vector<double> uploads;
    for (int run = 0; run < runs; ++run) {
        sync::SyncStateStore &store = laptop->syncStateStore();
        store.update(run == 0 ? sync::SyncState().withFolder(syncFolder) : store.value().copyWith({.dirty = true}));
        uploads.push_back(timedSync(*laptop, sync::SyncOutcome::uploaded));
    }

    std::vector<double> downloads;
    for (int run = 0; run < runs; ++run) {
        // A computer that has never synchronised, with nothing changed: it takes the copy.
        desktop->syncStateStore().update(sync::SyncState().withFolder(syncFolder));
        downloads.push_back(timedSync(*desktop, sync::SyncOutcome::downloaded));
    }

    const QString snapshot = dir.filePath(QStringLiteral("snapshot.db"));
    const double packMs = bench::medianMs(runs, [&] {
        QFile::remove(snapshot);
        test::await(laptop->archive().exportSnapshot(snapshot), 120000);
        test::await(sync::OnlineSyncBackend::pack(snapshot), 120000);
    });

    for (AppServices *computer : {laptop.get(), desktop.get()}) {
        computer->syncStateStore().update(computer->syncStateStore().value().withDestination(sync::SyncDestination::online));
        test::await(computer->linkOnline(service.addCode(), computer == laptop.get() ? QStringLiteral("Laptop") : QStringLiteral("Desktop")));
    }
    std::vector<double> roundTrips;
    for (int run = 0; run < runs; ++run) {
        laptop->syncStateStore().update(laptop->syncStateStore().value().copyWith({.dirty = true}));
        // Never synchronised with the service, nothing changed: the desktop takes the copy.
        sync::SyncState fresh = desktop->syncStateStore().value();
        fresh.lastRevision.reset();
        fresh.lastArchiveId.reset();
        fresh.dirty = false;
        desktop->syncStateStore().update(fresh);
        roundTrips.push_back(timedSync(*laptop, sync::SyncOutcome::uploaded) + timedSync(*desktop, sync::SyncOutcome::downloaded));
    }

    bench::report("sync_folder_upload_ms", bench::median(uploads), "ms");
    bench::report("sync_folder_download_ms", bench::median(downloads), "ms");
    bench::report("sync_pack_ms", packMs, "ms");
    bench::report("sync_online_round_trip_ms", bench::median(roundTrips), "ms");
    std::fprintf(stderr, "(archive %.1f MB, %.1f MB gzipped)\n", double(QFileInfo(snapshot).size()) / 1e6,
                double(service.archive.body.size()) / 1e6);
    return 0;
}
