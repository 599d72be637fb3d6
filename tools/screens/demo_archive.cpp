#include "demo_archive.h"

#include <QDir>
#include <QFile>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "data/archive/archive_repository.h"
#include "support/fixed_random.h"
#include "support/test_support.h"
#include "ui/scene_demo.h"

namespace kelvara::tools {

namespace {

using namespace kelvara::archive;

constexpr int kLotCount = 2000;
// One lot in this many is in no place.
constexpr int kUnplacedEvery = 25;
constexpr int kWantedCount = 8;

} // namespace

void buildDemoFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        qFatal("cannot create %s", qPrintable(folder));
    const QDir dir(folder);
    for (const QString &name : {QStringLiteral("kelvara.db"), QStringLiteral("kelvara.db-wal"),
                                QStringLiteral("kelvara.db-shm"), QStringLiteral("catalog.db"),
                                QStringLiteral("preferences.json")})
        QFile::remove(dir.filePath(name));
    if (!QFile::copy(bench::cachedRealCatalog(), dir.filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot copy the catalogue into %s", qPrintable(folder));

    const std::unique_ptr<AppServices> services = AppServices::initialize(folder);
    const QList<std::pair<QString, int>> elements = bench::catalogElements(*services);

    // The places of the drawn map's demo storage; its lots say which places hold pieces and
    // how many lots each, which the real parts here follow.
    const test::scene_demo::Storage storage = test::scene_demo::demoStorage();
    QList<QString> holders;
    for (const InventoryRow &row : storage.rows)
        holders.append(*row.lot.locationId);

    test::FixedRandom random(20261214);
    const QDateTime created = fromStoredTime(1765000000);
    QList<Location> places = storage.places;
    for (Location &place : places)
        place.createdAt = place.updatedAt = created;
    QList<Lot> lots;
    for (int i = 0; i < kLotCount; ++i) {
        const std::pair<QString, int> element = elements.at(random.below(int(elements.size())));
        Lot lot;
        lot.id = newId();
        lot.partNum = element.first;
        lot.colorId = element.second;
        const int size = random.below(100);
        lot.quantity = size < 70 ? 1 + random.below(6) : size < 95 ? 6 + random.below(20) : 30 + random.below(100);
        lot.condition = random.below(6) == 0 ? condition::used : condition::newPart;
        if (i % kUnplacedEvery != 0)
            lot.locationId = holders.at(random.below(int(holders.size())));
        lot.createdAt = lot.updatedAt = created.addSecs(i * 60);
        lots.append(lot);
    }
    QList<WantedItem> wanted;
    for (int i = 0; i < kWantedCount; ++i) {
        const std::pair<QString, int> element = elements.at(random.below(int(elements.size())));
        WantedItem item;
        item.id = newId();
        item.partNum = element.first;
        item.colorId = element.second;
        item.quantity = 1 + random.below(20);
        item.createdAt = item.updatedAt = created.addDays(i);
        wanted.append(item);
    }

    // Straight into the file: the demo starts with an empty undo history.
    test::await(services->archive().repository()->database()->write([places, lots, wanted](db::Connection &c) {
        for (const Location &place : places)
            insertRow(c, toCompanion(place));
        for (const Lot &lot : lots)
            insertRow(c, toCompanion(lot));
        for (const WantedItem &item : wanted)
            insertRow(c, toCompanion(item));
    }));
}

} // namespace kelvara::tools
