// Fill estimate and placement figures over a large archive: 20,000 lots in 2,000 containers.
// The data is generated from a fixed seed, so every run measures the same archive.
#include <functional>

#include <QHash>

#include "bench_support.h"
#include "data/archive/occupancy.h"
#include "data/archive/placement_planner.h"
#include "support/fixed_random.h"

using namespace kelvara;
using namespace kelvara::archive;

namespace {

const int placedLots = bench::sized(20000, 2000);
const int unplacedLots = bench::sized(500, 50);
constexpr int partCount = 3000;

struct Archive
{
    QList<Location> places;
    QList<QString> containers; // where lots lie: undivided drawers, compartments, bags
    QList<Lot> lots;           // the placed ones first, then the unplaced
    QHash<QString, double> volumes;
    QHash<QString, int> categories;
};

// The storage of bench::makeStorage() with generated lots, part volumes and categories.
Archive makeArchive()
{
    Archive a;
    test::FixedRandom random(20261214);
    const bench::Storage storage = bench::makeStorage();
    a.places = storage.places;
    a.containers = storage.containers;

    // Piece volumes from a 1 x 1 plate to a large brick, one part in ten without a size;
    // 60 categories, one part in twenty without one.
    for (int p = 0; p < partCount; ++p) {
        const QString part = QString::number(3000 + p);
        if (random.below(10) != 0)
            a.volumes.insert(part, 150.0 * (1 + random.below(40)) + random.below(100));
        if (random.below(20) != 0)
            a.categories.insert(part, 1 + random.below(60));
    }

    const auto makeLot = [&](int i, std::optional<QString> placeId) {
        Lot lot;
        lot.id = QStringLiteral("lot%1").arg(i);
        // Popular parts turn up more often.
        const int p = random.below(3) == 0 ? random.below(200) : random.below(partCount);
        lot.partNum = QString::number(3000 + p);
        lot.colorId = random.below(40);
        lot.quantity = 1 + random.below(4) * random.below(6);
        lot.locationId = std::move(placeId);
        return lot;
    };
    for (int i = 0; i < placedLots; ++i)
        a.lots.append(makeLot(i, a.containers[random.below(int(a.containers.size()))]));
    for (int i = 0; i < unplacedLots; ++i)
        a.lots.append(makeLot(placedLots + i, std::nullopt));
    return a;
}

} // namespace

int main()
{
    const Archive archive = makeArchive();
    const LocationTree tree(archive.places);
    const PartVolumeLookup volumeOf = [&](const QString &part) -> std::optional<double> {
        const auto it = archive.volumes.constFind(part);
        return it == archive.volumes.cend() ? std::nullopt : std::optional(*it);
    };
    const PartCategoryLookup categoryOf = [&](const QString &part) -> std::optional<int> {
        const auto it = archive.categories.constFind(part);
        return it == archive.categories.cend() ? std::nullopt : std::optional(*it);
    };
    const QList<Lot> placed = archive.lots.mid(0, placedLots);

    bench::report("occupancy_build_ms",
                  bench::medianMs(bench::sized(21, 1), [&] { OccupancyModel model(placed, tree, volumeOf, defaultFillFactor); }), "ms");

    // 20 changes over as many places, on a fresh model each time (volumes not yet cached).
    QList<StockChange> changes;
    for (int i = 0; i < 20; ++i)
        changes.append({25 + i, archive.containers[i * 97 % archive.containers.size()], QString::number(3000 + i)});
    std::vector<double> checks;
    qsizetype reported = 0;
    for (int i = 0; i < bench::sized(51, 1); ++i) {
        const OccupancyModel model(placed, tree, volumeOf, defaultFillFactor);
        checks.push_back(bench::medianMs(1, [&] { reported = model.overfilledBy(changes).size(); }));
    }
    bench::report("overfill_check_ms", bench::median(checks), "ms");
    if (reported < 0)
        return 1;

    // Suggestions as the view asks for them after a change: build the planner, then plan.
    const auto placementMs = [&](int unplaced, int runs) {
        const QList<Lot> lots = archive.lots.mid(0, placedLots + unplaced);
        const OccupancyModel model(lots, tree, volumeOf, defaultFillFactor);
        return bench::medianMs(runs, [&] {
            const PlacementPlanner planner(categoryOf, lots, model);
            if (planner.plan().size() != unplaced)
                qFatal("wrong number of placements");
        });
    };
    bench::report("placement_one_ms", placementMs(1, bench::sized(21, 1)), "ms");
    bench::report("placement_500_ms", placementMs(unplacedLots, bench::sized(5, 1)), "ms");
    return 0;
}
