// The provider hub over the real catalogue and an archive of 20,000 lots in 2,000 places:
// the time from a new hub to inventory rows, occupancy and planner all ready (median of 5
// hubs, and the first of them alone), the time from an addStock call to all three recomputed (median of 30 calls; the
// write itself included), and the longest stretch the UI thread went without returning to its
// event loop during both (wall time, and the thread's own processor time within it).
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "providers.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::archive;

namespace {

constexpr int lotCount = 20000;

// The longest gap between two ticks of a 1 ms timer on the UI thread while it runs: how long
// the thread was kept from its event loop (the timer's own millisecond included). On a busy
// machine that includes time the thread waited for a core, so the thread's own processor
// time within each gap is kept too: the longest stretch of work it did at one go.
class UiBlockMonitor
{
public:
    UiBlockMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_clock.start();
        m_cpuAtTick = threadCpuMs();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longestMs() const { return m_longest; }
    double longestBusyMs() const { return m_longestBusy; }

private:
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    void tick()
    {
        const double cpu = threadCpuMs();
        m_longest = std::max(m_longest, double(m_clock.nsecsElapsed()) / 1e6);
        m_longestBusy = std::max(m_longestBusy, cpu - m_cpuAtTick);
        m_clock.start();
        m_cpuAtTick = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_cpuAtTick = 0;
    double m_longest = 0;
    double m_longestBusy = 0;
};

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
    if (const std::optional<QString> missing = test::missingSharedData({QStringLiteral("rebrickable/parts.csv.gz")}))
        qFatal("%s", qPrintable(*missing));
    const QString catalogPath = bench::cachedRealCatalog();

    QTemporaryDir home;
    if (!QFile::link(catalogPath, home.filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot link the catalogue");
    const std::unique_ptr<AppServices> services = AppServices::initialize(home.path());
    qint64 pieces = bench::seedArchive(*services, lotCount);

    UiBlockMonitor monitor;
    const auto allReady = [](Providers &p) {
        return p.inventoryRowsProvider().isReady() && p.occupancyProvider().isReady() &&
               p.placementPlannerProvider().isReady();
    };
    const auto watched = [](Providers &p) {
        return QList<ProviderBase *>{&p.inventoryRowsProvider(), &p.occupancyProvider(), &p.placementPlannerProvider()};
    };

    std::vector<double> firstReady;
    for (int run = 0; run < 5; ++run) {
        monitor.start();
        QElapsedTimer timer;
        timer.start();
        Providers providers(*services);
        runUntil(watched(providers), [&] { return allReady(providers); });
        firstReady.push_back(double(timer.nsecsElapsed()) / 1e6);
        monitor.stop();
        if (piecesOf(*providers.inventoryRowsProvider().value()) != pieces)
            qFatal("the rows do not hold every lot");
    }
    const double firstReadyBlock = monitor.longestMs();
    const double firstReadyBusy = monitor.longestBusyMs();

    Providers providers(*services);
    runUntil(watched(providers), [&] { return allReady(providers); });
    const std::shared_ptr<ArchiveRepository> repository = providers.archiveRepoProvider().current();
    const bench::Storage storage = bench::makeStorage();
    std::vector<double> recompute;
    for (int i = 0; i < 30; ++i) {
        // Counts the estimates' deliveries after the call: they had nothing running before it.
        int occupancyDone = 0;
        int plannerDone = 0;
        QObject counting;
        providers.occupancyProvider().watch(&counting, [&] {
            occupancyDone += providers.occupancyProvider().isReady();
        });
        providers.placementPlannerProvider().watch(&counting, [&] {
            plannerDone += providers.placementPlannerProvider().isReady();
        });
        const qint64 added = 1 + i % 7;
        pieces += added;
        const std::optional<QString> place =
            i % 2 == 0 ? std::nullopt : std::optional(storage.containers.at(i * 61 % storage.containers.size()));
        monitor.start();
        QElapsedTimer timer;
        timer.start();
        repository->addStock(QStringLiteral("3001"), 4 + i, added, QStringLiteral("N"), place);
        runUntil(watched(providers), [&] {
            return allReady(providers) && occupancyDone > 0 && plannerDone > 0 &&
                   piecesOf(*providers.inventoryRowsProvider().value()) == pieces;
        });
        recompute.push_back(double(timer.nsecsElapsed()) / 1e6);
        monitor.stop();
    }

    bench::report("providers_first_ready_ms", bench::median(firstReady), "ms");
    // The first hub of the run also reads both files for the first time: the catalogue's pages
    // come in from the disk, and the archive worker builds every lot's times.
    bench::report("providers_first_ready_first_hub_ms", firstReady.front(), "ms");
    bench::report("providers_recompute_ms", bench::median(recompute), "ms");
    bench::report("providers_max_ui_block_ms", std::max(firstReadyBlock, monitor.longestMs()), "ms");
    bench::report("providers_max_ui_busy_ms", std::max(firstReadyBusy, monitor.longestBusyMs()), "ms");
    std::fprintf(stderr, "slowest recompute %.0f ms\n", *std::max_element(recompute.begin(), recompute.end()));
    return 0;
}
