/*
 * Shared helpers for the benchmarks: quick-mode sizing, interpolated percentiles and one-line
 * reports; a UI-thread stall monitor driven by a 1 ms timer and the thread's CPU clock; a fixed
 * storage tree with lots seeded straight into the archive file; and a real catalogue built once
 * per schema version and mode, then cached. SeededHome ties these together: the cached catalogue
 * must be linked into the fresh home before AppServices::initialize opens it, and seeding runs
 * only after that, because it writes through the services' archive database.
 */
#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <zlib.h>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "data/archive/archive_repository.h"
#include "data/archive/place_fixtures.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_repository.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/catalog_importer.h"
#include "support/fixed_random.h"
#include "support/test_support.h"
#include "ui/view_test_support.h"

namespace kelvara::bench {

namespace {

// Processor time used so far by the calling thread alone, in milliseconds, so UiBlockMonitor,
// which ticks on the UI thread, counts only that thread's work and not time spent waiting for a
// core.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// An unreadable file ends the whole run through qFatal instead of returning an empty array, so
// callers never parse empty data by mistake.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Parses one compressed dump from the shared reference data; used only for the inventory ids and
// part and colour pairs that generateInventoryParts draws from.
catalog::DumpRecords realRecords(const QString &name)
{
    return catalog::readDumpFile(readAll(test::sharedDataPath("rebrickable/" + name + ".csv.gz")), name + ".csv.gz",
                                 qint64(1) << 31);
}

} // namespace

UiBlockMonitor::UiBlockMonitor()
{
    // A precise 1 ms timer keeps the timer's own slack small, so a long gap between ticks reflects
    // the thread being kept from its event loop.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

void UiBlockMonitor::start()
{
    // The wall clock and the CPU baseline are reset together just before the timer starts, so the
    // first gap is measured from this call.
    m_clock.start();
    m_cpuAtTick = threadCpuMs();
    m_timer.start();
}

void UiBlockMonitor::stop()
{
    // A last tick before stopping counts the gap since the previous tick; without it, a block just
    // before stop() would never be recorded.
    tick();
    m_timer.stop();
}

void UiBlockMonitor::tick()
{
    const double cpu = threadCpuMs();
    // Example: if 12 ms of wall time passed since the last tick and the thread used 3 ms of
    // processor time, the gap counts as 12 ms for longestMs() and 3 ms for longestBusyMs();
    // start() never clears these maxima, so they span every start and stop.
    m_longest = std::max(m_longest, double(m_clock.nsecsElapsed()) / 1e6);
    m_longestBusy = std::max(m_longestBusy, cpu - m_cpuAtTick);
    m_clock.start();
    m_cpuAtTick = cpu;
}

// Interpolates linearly between the two nearest ranks of a sorted copy; empty input gives 0.
// Example: {10, 20, 30, 40} at p = 50 gives rank 1.5, so lo = 1, hi = 2 and the result is 20 + (30
// - 20) * 0.5 = 25.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * double(values.size() - 1);
    const auto lo = std::size_t(std::floor(rank));
    const auto hi = std::size_t(std::ceil(rank));
    return values[lo] + (values[hi] - values[lo]) * (rank - double(lo));
}

bool quick()
{
    // Read once per process through a function-local static; an unset or non-numeric variable
    // reads as 0, so quick mode is off unless it holds a nonzero integer.
    static const bool on = qEnvironmentVariableIntValue("KELVARA_BENCH_QUICK") != 0;
    return on;
}

int sized(int full, int small)
{
    return quick() ? small : full;
}

double median(std::vector<double> values)
{
    // With an even count this averages the two middle values, by the interpolation in
    // percentile().
    return percentile(std::move(values), 50);
}

void report(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    // Flushed at once so each figure reaches a pipe or file even if a later step ends the process
    // through qFatal.
    std::fflush(stdout);
}


// Counts from the loops: 1 room, 40 cabinets, 1,000 drawers (7 per cabinet split, 18 undivided),
// 1,120 compartments, 25 shelves, 250 boxes and 250 bags, 2,686 places in all; containers are 720
// drawers, 1,120 compartments and 250 bags, 2,090 in all. Each parent is appended before its
// children, so inserting the rows in list order never names a parent that is not yet written.
Storage makeStorage()
{
    using namespace kelvara::archive;
    using namespace kelvara::archive::fixtures;
    Storage s;
    s.places.append(place("room", std::nullopt, LocationKind::warehouse));
    for (int c = 0; c < 40; ++c) {
        const QString cabinet = QStringLiteral("cab%1").arg(c);
        s.places.append(measured(place(cabinet, "room", LocationKind::cabinet), 300, 280, 700));
        for (int d = 0; d < 25; ++d) {
            const QString drawer = QStringLiteral("%1-d%2").arg(cabinet).arg(d);
            const Location row = measured(place(drawer, cabinet, LocationKind::drawer), 130, 260, 60);
            // Drawers whose index is not a multiple of 4 (18 of the 25) hold lots directly;
            // drawers 0, 4, 8, 12, 16, 20 and 24 get the 2 x 2 grid and hold lots only through
            // their compartments.
            if (d % 4 != 0) {
                s.places.append(row);
                s.containers.append(drawer);
                continue;
            }
            s.places.append(withGrid(row, 2, 2));
            for (int k = 0; k < 4; ++k) {
                const QString compartment = QStringLiteral("%1-k%2").arg(drawer).arg(k);
                // k = 0, 1, 2, 3 gives the argument pairs (0, 0), (0, 1), (1, 0), (1, 1), one
                // compartment per grid cell.
                s.places.append(inCell(place(compartment, drawer, LocationKind::compartment), k / 2, k % 2));
                s.containers.append(compartment);
            }
        }
    }
    for (int shelf = 0; shelf < 25; ++shelf) {
        const QString shelfId = QStringLiteral("shelf%1").arg(shelf);
        s.places.append(place(shelfId, "room", LocationKind::shelf));
        for (int b = 0; b < 10; ++b) {
            const QString box = QStringLiteral("%1-b%2").arg(shelfId).arg(b);
            s.places.append(measured(place(box, shelfId, LocationKind::box), 400, 300, 200));
            const QString bag = box + QStringLiteral("-bag");
            s.places.append(measured(place(bag, box, LocationKind::bag), 150, 100, 40));
            s.containers.append(bag);
        }
    }
    return s;
}

void generateInventoryParts(const QString &path, qint64 lines)
{
    std::vector<QByteArray> inventories;
    const catalog::DumpRecords inventoryRecords = realRecords("inventories");
    for (qsizetype row = 0; row < inventoryRecords.size(); ++row)
        inventories.push_back(inventoryRecords.value(row, "id").toUtf8());
    std::vector<QByteArray> pairs;
    const catalog::DumpRecords elements = realRecords("elements");
    for (qsizetype row = 0; row < elements.size(); ++row)
        pairs.push_back(elements.value(row, "part_num").toUtf8() + ',' + elements.value(row, "color_id").toUtf8());

    // A fixed seed, so repeated runs on the same reference data and standard library write the
    // same file.
    std::mt19937 random(20260402);
    std::uniform_int_distribution<std::size_t> pickPair(0, pairs.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    // zlib mode string: write, binary, compression level 6; the file cannot be opened, the run
    // ends.
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb6");
    if (!out)
        qFatal("cannot write %s", qPrintable(path));
    QByteArray buffer = "inventory_id,part_num,color_id,quantity,is_spare,img_url\n";
    for (qint64 i = 0; i < lines; ++i) {
        // The index i * count / lines never decreases as i grows, so lines stay grouped by
        // inventory and are spread evenly: 1,000 inventories over 20,000 lines gives 20 lines
        // each; with fewer lines than inventories, some inventories get none.
        const QByteArray &inventory = inventories[std::size_t(i * qint64(inventories.size()) / lines)];
        const QByteArray &pair = pairs[pickPair(random)];
        const int p = percent(random);
        // Thresholds on 0 to 99 give quantity 1 for 55 %, 2 for 20 %, 4 for 13 %, 8 for 9 % and 32
        // for 3 % of lines; 8 % are spares and 70 % get a picture address.
        const int quantity = p < 55 ? 1 : p < 75 ? 2 : p < 88 ? 4 : p < 97 ? 8 : 32;
        const bool spare = percent(random) < 8;
        buffer += inventory + ',' + pair + ',' + QByteArray::number(quantity) + (spare ? ",True," : ",False,");
        if (percent(random) < 70)
            buffer += "https://cdn.rebrickable.com/media/parts/elements/" + QByteArray::number(4000000 + i % 900000) +
                      ".jpg";
        buffer += '\n';
        // Writing in chunks of about 1 MiB bounds memory; the write after the loop stores the
        // remainder, which is only the header line when `lines` is 0.
        if (buffer.size() > (1 << 20)) {
            gzwrite(out, buffer.constData(), unsigned(buffer.size()));
            buffer.clear();
        }
    }
    gzwrite(out, buffer.constData(), unsigned(buffer.size()));
    gzclose(out);
}

QList<std::pair<QString, int>> catalogElements(AppServices &services)
{
    const std::shared_ptr<catalog::CatalogRepository> catalog = services.catalog().repository();
    // The query runs through the catalogue database and the caller blocks in test::await until its
    // result arrives.
    return test::await(catalog->database()->run([](db::Connection &c) {
        QList<std::pair<QString, int>> all;
        c.query(QStringLiteral("SELECT part_num, color_id FROM elements ORDER BY element_id"),
                [&](db::Statement &row) { all.append({row.text(0), int(row.integer(1))}); });
        return all;
    }));
}

// Lot i is stamped 1700000000 + i, so creation order follows the loop; places get one shared stamp
// and a name built from their id. Places and lots go into one write call, places first, so every
// lot's location row is already written.
void seedStorageLots(AppServices &services, int lotCount, const QStringList &parts, quint32 seed)
{
    using namespace kelvara::archive;
    const Storage storage = makeStorage();
    test::FixedRandom random(seed);
    QList<Lot> lots;
    for (int i = 0; i < lotCount; ++i) {
        Lot lot;
        lot.id = newId();
        lot.partNum = parts.at(random.below(int(parts.size())));
        lot.colorId = 1 + random.below(40);
        lot.quantity = 1 + random.below(20);
        lot.locationId = storage.containers.at(random.below(int(storage.containers.size())));
        lot.createdAt = lot.updatedAt = fromStoredTime(1700000000 + i);
        lots.append(lot);
    }
    QList<Location> places = storage.places;
    for (Location &place : places) {
        place.createdAt = place.updatedAt = fromStoredTime(1700000000);
        place.name = QStringLiteral("Place %1").arg(place.id);
    }
    test::await(services.archive().repository()->database()->write([places, lots](db::Connection &c) {
        for (const Location &place : places)
            insertRow(c, toCompanion(place));
        for (const Lot &lot : lots)
            insertRow(c, toCompanion(lot));
    }));
}

// A fixed seed makes every run seed the same lots for the same catalogue. Lots 0, 40, 80 and so on
// get no place, and since that skips a draw, the random sequence shifts after each of them but
// stays the same from run to run. The returned piece count is the sum of all quantities.
qint64 seedArchive(AppServices &services, int lotCount)
{
    using namespace kelvara::archive;
    const QList<std::pair<QString, int>> pairs = catalogElements(services);
    const Storage storage = makeStorage();
    test::FixedRandom random(20261215);
    QList<Lot> lots;
    qint64 pieces = 0;
    for (int i = 0; i < lotCount; ++i) {
        const std::pair<QString, int> pair = pairs.at(random.below(int(pairs.size())));
        Lot lot;
        lot.id = newId();
        // A part name of the form x and the index replaces the catalogue part but keeps that
        // element's colour.
        lot.partNum = random.below(20) == 0 ? QStringLiteral("x%1").arg(i) : pair.first;
        lot.colorId = pair.second;
        lot.quantity = 1 + random.below(20);
        lot.locationId = i % 40 == 0 ? std::nullopt
                                     : std::optional(storage.containers.at(random.below(int(storage.containers.size()))));
        lot.createdAt = lot.updatedAt = fromStoredTime(1700000000 + i);
        pieces += lot.quantity;
        lots.append(lot);
    }
    QList<Location> places = storage.places;
    for (Location &place : places)
        place.createdAt = place.updatedAt = fromStoredTime(1700000000);
    test::await(services.archive().repository()->database()->write([places, lots](db::Connection &c) {
        for (const Location &place : places)
            insertRow(c, toCompanion(place));
        for (const Lot &lot : lots)
            insertRow(c, toCompanion(lot));
    }));
    return pieces;
}

QString cachedRealCatalog()
{
    const QDir cache(QStringLiteral(KELVARA_BENCH_DIR "/cache"));
    // The file name carries the schema version and a quick marker, so a schema change or a switch
    // of mode builds a new file instead of reusing one that does not match.
    const QString path = cache.filePath(
        QStringLiteral("catalog-%1v%2.db").arg(quick() ? QStringLiteral("quick-") : QString()).arg(catalog::catalogSchemaVersion));
    if (QFile::exists(path))
        return path;
    if (!cache.mkpath(QStringLiteral(".")))
        qFatal("cannot create %s", qPrintable(cache.path()));
    // Benchmarks started together build it once: the others wait here. A lock left by a build that
    // died is taken over; one held by a long build is not.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        qFatal("cannot lock %s", qPrintable(lock.fileName()));
    // Checked again under the lock: another process may have finished the build while this one
    // waited.
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "Building the real catalogue once into %s\n", qPrintable(path));

    QTemporaryDir work;
    const QString generated = work.filePath(QStringLiteral("inventory_parts.csv.gz"));
    // In quick mode the generated inventory parts file is small, so quick runs build a small
    // catalogue of their own.
    generateInventoryParts(generated, quick() ? quickInventoryPartLines : realInventoryPartLines);
    const QString partial = work.filePath(QStringLiteral("catalog.db"));
    auto database = catalog::openCatalogDatabase(partial);
    // Every file is handed over as a ready future: the generated inventory parts from the
    // temporary folder, all others from the shared reference data.
    const catalog::CatalogImporter importer([generated](const QString &fileName) {
        const bool inventoryParts = fileName == QLatin1String("inventory_parts.csv.gz");
        return QtFuture::makeReadyFuture(
            readAll(inventoryParts ? generated : test::sharedDataPath(QStringLiteral("rebrickable/") + fileName)));
    });
    // Progress steps are ignored; the build may take up to ten minutes before test::await gives
    // up.
    test::await(importer.buildInto(database, [](catalog::CatalogImportStep, const QString &) {}), 600000);
    test::await(database->close());
    // Moved in only when complete, so an interrupted build is never reused.
    QFile::remove(path + QStringLiteral(".partial"));
    if (!QFile::copy(partial, path + QStringLiteral(".partial")) ||
        !QFile::rename(path + QStringLiteral(".partial"), path))
        qFatal("cannot store %s", qPrintable(path));
    return path;
}

void applyTheme()
{
    test::applyTheme();
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void waitUntil(const std::function<bool()> &done, const char *what)
{
    QElapsedTimer timer;
    timer.start();
    // Events are processed for at most 5 ms per pass, so the two-minute limit is checked at least
    // that often while events keep arriving.
    while (!done()) {
        if (timer.elapsed() > 120000)
            qFatal("timed out waiting for %s", what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

PaintCounter::PaintCounter(QWidget *widget)
{
    // The filter watches only this widget, so paints of its children are not counted.
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        ++paints;
    // Returning false lets every paint through; the filter only counts.
    return false;
}

void requireSharedData(const QStringList &relatives)
{
    if (const std::optional<QString> missing = test::missingSharedData(relatives))
        qFatal("%s", qPrintable(*missing));
}

SeededHome::SeededHome(int lotCount)
{
    // QFile::link makes a symbolic link, so every home shares the one cached catalogue file; it
    // must exist before AppServices::initialize opens the home.
    if (!QFile::link(cachedRealCatalog(), m_home.filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot link the catalogue");
    m_services = AppServices::initialize(m_home.path());
    m_pieces = seedArchive(*m_services, lotCount);
}

// Defined here, where AppServices is a complete type, so the unique_ptr can delete it; members go
// in reverse order, the services before the temporary home they live in.
SeededHome::~SeededHome() = default;

PictureFreePages::PictureFreePages()
{
    applyTheme();
    test::pointCatalogServerAtNothing();
    // The shared loader points at this object's member; the destructor clears it, so nothing keeps
    // using the loader after it is destroyed.
    ui::ImageLoader::setShared(&m_images);
}

PictureFreePages::~PictureFreePages()
{
    ui::ImageLoader::setShared(nullptr);
}

BenchWindow::BenchWindow()
{
    scope.setSystemLanguages({QStringLiteral("en-US")});
    scope.setPreferredLanguage(QStringLiteral("en"));
    scope.attach(&window);
    window.resize(1280, 800);
}

void BenchWindow::show()
{
    window.show();
    // One pass of the event loop so the window's first layout and paint events are handled before
    // any timing starts.
    QCoreApplication::processEvents();
}

} // namespace kelvara::bench
