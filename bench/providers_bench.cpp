// The provider hub over the real catalogue and an archive of 20,000 lots in 2,000 places (and
// 300 wanted items), with the views of the inventory, the wanted list and the estimates
// watching: the time from a new hub to inventory rows, wanted rows, occupancy and planner all
// ready (median of 5 hubs, and the first of them alone); after each of 30 addStock calls, the
// time from the write's commit to all four recomputed (median), and the rows' share of it: from
// the new list of lots to the inventory rows made from it (median); and the longest stretch
// the UI thread went without returning to its event loop during all of it (wall time, and the
// thread's own processor time within it).
#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "providers.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::archive;

namespace {

const int lotCount = bench::sized(20000, 2000);

// Runs the event loop until `done` holds, checking it after every change of the providers.
void runUntil(const QList<ProviderBase *> &providers, const std::function<bool()> &done)
{
    if (done())
        return;
    QEventLoop loop;
    QObject context;
    for (ProviderBase *p : providers) {
        p->watch(&context, [&] {
            if (done())
                loop.quit();
        });
    }
    QTimer::singleShot(120000, &loop, [] { qFatal("the providers did not get ready"); });
    loop.exec();
}

// Processor time of the whole process so far (every thread).
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

qint64 piecesOf(const QList<InventoryRow> &rows)
{
    qint64 pieces = 0;
    for (const InventoryRow &row : rows)
        pieces += row.lot.quantity;
    return pieces;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::requireSharedData({QStringLiteral("rebrickable/parts.csv.gz")});
    const bench::SeededHome home(lotCount);
    AppServices &services = home.services();
    qint64 pieces = home.pieces();

    // Wanted items of parts the archive holds, so that the wanted rows count pieces too.
    {
        QList<WantedImportRow> wanted;
        const QList<std::pair<QString, int>> pairs = bench::catalogElements(services);
        for (int i = 0; i < 300; ++i) {
            const std::pair<QString, int> &pair = pairs.at(i * 7919 % pairs.size());
            wanted.append({pair.first, pair.second, QStringLiteral("X"), QString(), 1 + i % 5});
        }
        test::await(services.archive().repository()->addWanted(wanted));
    }

    bench::UiBlockMonitor monitor;
    const auto watched = [](Providers &p) {
        return QList<ProviderBase *>{&p.inventoryRowsProvider(), &p.wantedRowsProvider(), &p.occupancyProvider(),
                                     &p.placementPlannerProvider()};
    };
    const auto allReady = [&](Providers &p) {
        const QList<ProviderBase *> cells = watched(p);
        return std::all_of(cells.cbegin(), cells.cend(), [](ProviderBase *cell) { return cell->isReady(); });
    };

    std::vector<double> firstReady;
    for (int run = 0; run < bench::sized(5, 1); ++run) {
        monitor.start();
        QElapsedTimer timer;
        timer.start();
        Providers providers(services);
        runUntil(watched(providers), [&] { return allReady(providers); });
        firstReady.push_back(double(timer.nsecsElapsed()) / 1e6);
        monitor.stop();
        if (piecesOf(*providers.inventoryRowsProvider().value()) != pieces)
            qFatal("the rows do not hold every lot");
    }
    const double firstReadyBlock = monitor.longestMs();
    const double firstReadyBusy = monitor.longestBusyMs();

    Providers providers(services);
    runUntil(watched(providers), [&] { return allReady(providers); });
    const std::shared_ptr<ArchiveRepository> repository = providers.archiveRepoProvider().current();
    const bench::Storage storage = bench::makeStorage();
    // One clock for both threads: the archive's worker reads it when the write has committed.
    QElapsedTimer clock;
    clock.start();
    std::vector<double> recompute;
    std::vector<double> recomputeCpu;
    std::vector<double> rowsUpdate;
    for (int i = 0; i < bench::sized(30, 1); ++i) {
        // Counts the deliveries after the call: nothing was running before it.
        int occupancyDone = 0;
        int plannerDone = 0;
        int wantedDone = 0;
        qint64 lotsAt = -1;
        qint64 rowsAt = -1;
        const qint64 added = 1 + i % 7;
        pieces += added;
        QObject counting;
        providers.occupancyProvider().watch(&counting, [&] {
            occupancyDone += providers.occupancyProvider().isReady();
        });
        providers.placementPlannerProvider().watch(&counting, [&] {
            plannerDone += providers.placementPlannerProvider().isReady();
        });
        providers.wantedRowsProvider().watch(&counting, [&] {
            wantedDone += providers.wantedRowsProvider().isReady();
        });
        providers.lotsProvider().watch(&counting, [&] {
            if (lotsAt < 0 && providers.lotsProvider().isReady())
                lotsAt = clock.nsecsElapsed();
        });
        providers.inventoryRowsProvider().watch(&counting, [&] {
            if (rowsAt < 0 && providers.inventoryRowsProvider().isReady() &&
                piecesOf(*providers.inventoryRowsProvider().value()) == pieces)
                rowsAt = clock.nsecsElapsed();
        });
        const std::optional<QString> place =
            i % 2 == 0 ? std::nullopt : std::optional(storage.containers.at(i * 61 % storage.containers.size()));
        monitor.start();
        const double cpuBefore = processCpuMs();
        repository->addStock(QStringLiteral("3001"), 4 + i, added, QStringLiteral("N"), place);
        // Queued behind the write on the archive's worker: runs as soon as it has committed.
        auto committedAt = std::make_shared<std::atomic<qint64>>(-1);
        repository->database()->run([committedAt, &clock](db::Connection &) { *committedAt = clock.nsecsElapsed(); });
        runUntil(watched(providers), [&] {
            return allReady(providers) && occupancyDone > 0 && plannerDone > 0 && wantedDone > 0 &&
                   piecesOf(*providers.inventoryRowsProvider().value()) == pieces;
        });
        const qint64 readyAt = clock.nsecsElapsed();
        monitor.stop();
        recompute.push_back(double(readyAt - *committedAt) / 1e6);
        recomputeCpu.push_back(processCpuMs() - cpuBefore);
        rowsUpdate.push_back(double(rowsAt - lotsAt) / 1e6);
    }

    bench::report("providers_first_ready_ms", bench::median(firstReady), "ms");
    // The first hub of the run also reads both files for the first time: the catalogue's pages
    // come in from the disk, and the archive worker builds every lot's times.
    bench::report("providers_first_ready_first_hub_ms", firstReady.front(), "ms");
    bench::report("providers_recompute_ms", bench::median(recompute), "ms");
    bench::report("providers_rows_update_ms", bench::median(rowsUpdate), "ms");
    // All threads together, write and re-read included: what a change costs on a busy machine.
    bench::report("providers_recompute_cpu_ms", bench::median(recomputeCpu), "ms");
    bench::report("providers_max_ui_block_ms", std::max(firstReadyBlock, monitor.longestMs()), "ms");
    bench::report("providers_max_ui_busy_ms", std::max(firstReadyBusy, monitor.longestBusyMs()), "ms");
    std::fprintf(stderr, "slowest recompute %.0f ms\n", *std::max_element(recompute.begin(), recompute.end()));
    return 0;
}
