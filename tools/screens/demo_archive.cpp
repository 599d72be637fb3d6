#include "demo_archive.h"

#include <QDir>
#include <QFile>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "data/archive/archive_repository.h"
#include "data/archive/fill_factor.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_repository.h"
#include "data/catalog/part_sizes.h"
#include "providers.h"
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

// Random lots overfill small drawers many times over. A kept collection's places are mostly
// 10-95 % full and a few over: each place holding lots is brought down to such a fill by
// taking pieces from its lots (never below one). Places already below their fill keep theirs.
void keepFillsRealistic(QList<Lot> &lots, const QList<Location> &places, test::FixedRandom &random)
{
    QFile file(Providers::shippedPartSizes);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("No part sizes in %s: the demo's fills are left as they come", qPrintable(file.fileName()));
        return;
    }
    const catalog::PartSizes sizes = catalog::PartSizes::parse(file.readAll());
    const OccupancyModel model(lots, LocationTree(places), sizes.volumeLookup(), defaultFillFactor);
    QHash<QString, double> share;
    for (const Lot &lot : std::as_const(lots)) {
        if (!lot.locationId || share.contains(*lot.locationId))
            continue;
        const std::optional<Occupancy> occupancy = model.of(*lot.locationId);
        const double fill = occupancy ? occupancy->fraction() : 0;
        const double target = random.below(12) == 0 ? 1.0 + random.below(30) / 100.0 : 0.10 + random.below(86) / 100.0;
        share.insert(*lot.locationId, fill > target ? target / fill : 1.0);
    }
    for (Lot &lot : lots) {
        if (lot.locationId)
            lot.quantity = std::max<qint64>(1, qRound64(double(lot.quantity) * share.value(*lot.locationId, 1.0)));
    }
}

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
    keepFillsRealistic(lots, places, random);
    // Every other line of the demo set, some of them short of what the set needs.
    const QList<catalog::SetPart> setParts =
        test::await(services->catalog().repository()->setParts(demoSetNum(), true));
    for (qsizetype i = 0; i < setParts.size(); i += 2) {
        const catalog::SetPart &part = setParts[i];
        Lot lot;
        lot.id = newId();
        lot.partNum = part.partNum;
        lot.colorId = part.colorId;
        lot.quantity = i % 6 == 4 ? std::max<qint64>(1, part.quantity / 2) : part.quantity;
        lot.locationId = holders.at(random.below(int(holders.size())));
        lot.createdAt = lot.updatedAt = created.addSecs((kLotCount + i) * 60);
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
        // Some of a part and colour held already, some with notes, in every condition.
        if (i % 3 == 0) {
            item.partNum = lots.at(i * 7).partNum;
            item.colorId = lots.at(i * 7).colorId;
        }
        item.condition = QList<QString>{condition::any, condition::newPart, condition::used}.at(i % 3);
        if (i % 4 == 1)
            item.notes = i % 8 == 1 ? QStringLiteral("For the castle gate") : QStringLiteral("Spare");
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
