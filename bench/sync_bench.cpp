// Synchronising a large archive, 20,000 lots in 2,000 places (seedArchive), through a folder and
// through the online service (a local fake of it). Medians of 5.
// sync_folder_upload_ms: one run after a change that exports a snapshot, reads its digest, checks
// the copy in the folder against its descriptor and puts the snapshot in its place, the copy it
// replaces moved to the backups; sync_folder_download_ms: one run on another computer that exports
// and reads its own snapshot, fetches the copy, checks it against its descriptor, keeps its own
// archive in the backups, installs the copy and reads the digest of the archive it now is.
// sync_pack_ms: a snapshot of the archive, gzipped and hashed as it is uploaded.
// sync_online_round_trip_ms: one run that uploads the archive to the service, then one on
// another computer that downloads it, checks it, backs up its own archive and installs it.
// sync_now_ms: "Sync" pressed on the online destination's row of the settings until its message
// shows, the archive changed; sync_max_ui_block_ms: the longest the window's thread was kept
// from its events meanwhile (sync_max_ui_busy_ms: of that, its own work at one go).
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "support/fake_online_service.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/remote_folder.h"
#include "sync/online/online_backend.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "providers.h"
#include "ui/settings/sync_section.h"
#include "ui/shared/message_area.h"
#include "ui/view_test_support.h"

using namespace kelvara;

namespace {

const int lotCount = bench::sized(20000, 2000);
const int runs = bench::sized(5, 1);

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

// A change of the archive, as the user makes one between two syncs: a run that finds the
// archive as the destination holds it has nothing to upload.
void changeArchive(AppServices &services)
{
    static int changes = 0;
    test::await(services.archive().repository()->addStock(QStringLiteral("bench-%1").arg(++changes), 4, 1,
                                                          QStringLiteral("N"), std::nullopt),
                120000);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString catalogPath = bench::cachedRealCatalog();
    QTemporaryDir dir;
    const QString laptopHome = dir.filePath(QStringLiteral("laptop"));
    QDir().mkpath(laptopHome);
    if (!QFile::link(catalogPath, QDir(laptopHome).filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot link the catalogue");
    const QString syncFolder = dir.filePath(QStringLiteral("Sync"));
    sync::makeSyncSubfolder(syncFolder);
    const QString desktopHome = dir.filePath(QStringLiteral("desktop"));

    // The fake service answers on a thread of its own, as a real one does elsewhere: its work
    // (inflating and hashing each upload) is not the program's and stays off the measured thread.
    QThread serviceThread;
    serviceThread.start();
    QObject serviceContext;
    serviceContext.moveToThread(&serviceThread);
    const auto onService = [&serviceContext](auto work) {
        decltype(work()) result{};
        QMetaObject::invokeMethod(&serviceContext, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    };
    test::FakeOnlineService *servicePointer = onService([] {
        auto *fake = new test::FakeOnlineService;
        if (!fake->listen())
            qFatal("sync_bench: the fake online service cannot listen");
        return fake;
    });
    test::FakeOnlineService &service = *servicePointer;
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
        if (run == 0)
            store.update(sync::SyncState().withFolder(syncFolder));
        else
            changeArchive(*laptop);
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
        test::await(computer->linkOnline(onService([&service] { return service.addCode(); }), computer == laptop.get() ? QStringLiteral("Laptop") : QStringLiteral("Desktop")));
    }
    std::vector<double> roundTrips;
    for (int run = 0; run < runs; ++run) {
        changeArchive(*laptop);
        // Never synchronised with the service, nothing changed: the desktop takes the copy.
        sync::SyncState fresh = desktop->syncStateStore().value();
        fresh.lastRevision.reset();
        fresh.lastArchiveId.reset();
        fresh.dirty = false;
        desktop->syncStateStore().update(fresh);
        roundTrips.push_back(timedSync(*laptop, sync::SyncOutcome::uploaded) + timedSync(*desktop, sync::SyncOutcome::downloaded));
    }

    // Sync pressed in the settings: the online tile's button, the run, its message.
    {
        bench::applyTheme();
        test::TestWindow window({1000, 800});
        Providers providers(*laptop);
        auto *rows = new ui::settings::SyncDestinationRows(providers);
        auto *layout = new QVBoxLayout(&window.window);
        layout->addWidget(rows);
        window.show();
        QPushButton *press = rows->onlineTile()->syncButton();
        ui::MessageArea &messages = ui::MessageArea::of(&window.window);
        std::vector<double> presses;
        bench::UiBlockMonitor monitor;
        for (int run = 0; run < runs; ++run) {
            changeArchive(*laptop);
            QEventLoop loop;
            const QMetaObject::Connection shown =
                QObject::connect(&messages, &ui::MessageArea::messageShown, &loop, &QEventLoop::quit);
            QTimer::singleShot(120000, &loop, [] { qFatal("sync_bench: no message after Sync"); });
            QElapsedTimer timer;
            monitor.start();
            timer.start();
            QTest::mouseClick(press, Qt::LeftButton);
            loop.exec();
            presses.push_back(double(timer.nsecsElapsed()) / 1e6);
            monitor.stop();
            QObject::disconnect(shown);
            if (messages.text() != QStringLiteral("Archive saved to Kelvara Online."))
                qFatal("sync_bench: Sync said %s", qPrintable(messages.text()));
            QTest::qWait(50);
        }
        bench::report("sync_now_ms", bench::median(presses), "ms");
        bench::report("sync_max_ui_block_ms", monitor.longestMs(), "ms");
        bench::report("sync_max_ui_busy_ms", monitor.longestBusyMs(), "ms");
        delete rows;
    }

    bench::report("sync_folder_upload_ms", bench::median(uploads), "ms");
    bench::report("sync_folder_download_ms", bench::median(downloads), "ms");
    bench::report("sync_pack_ms", packMs, "ms");
    bench::report("sync_online_round_trip_ms", bench::median(roundTrips), "ms");
    std::fprintf(stderr, "(archive %.1f MB, %.1f MB gzipped)\n", double(QFileInfo(snapshot).size()) / 1e6,
                double(onService([&service] { return service.archive.body.size(); })) / 1e6);
    onService([servicePointer] {
        delete servicePointer;
        return 0;
    });
    serviceThread.quit();
    serviceThread.wait();
    return 0;
}
