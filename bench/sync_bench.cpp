// Synchronising a large archive through a folder: 20,000 lots in 2,000 places (seedArchive).
// sync_folder_upload_ms: one run that exports a snapshot and puts it in the folder, the copy it
// replaces moved to the backups; sync_folder_download_ms: one run on another computer that
// fetches the copy, validates it, backs up its own archive and installs the copy. Median of 5.
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "app_services.h"
#include "bench_support.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"

using namespace kelvara;

namespace {

constexpr int lotCount = 20000;
constexpr int runs = 5;

// One run with the computer's folder destination; its time in milliseconds.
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

    const std::unique_ptr<AppServices> laptop = AppServices::initialize(laptopHome);
    bench::seedArchive(*laptop, lotCount);
    const std::unique_ptr<AppServices> desktop = AppServices::initialize(dir.filePath(QStringLiteral("desktop")));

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

    bench::report("sync_folder_upload_ms", bench::median(uploads), "ms");
    bench::report("sync_folder_download_ms", bench::median(downloads), "ms");
    return 0;
}
