// The place list's rows over a large archive: 2,000 places (rooms, furniture, shelves, grid
// cabinets of drawers, series of boxes, compartments) and 20,000 lots. Each figure is the
// median time of one build of the list as the page does it on every change and keystroke:
// the subtree totals, then the visible rows. Generated from a fixed seed.
#include <algorithm>

#include <QHash>

#include "bench_support.h"
#include "data/archive/place_fixtures.h"
#include "support/fixed_random.h"
#include "ui/locations/location_rows.h"
#include "ui/locations/open_locations.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::ui::locations;

namespace {

const int lotCount = bench::sized(20000, 2000);
constexpr int partCount = 400;
const int runs = bench::sized(31, 1);

// Takes the fixture by value and overwrites both fields; a place built with no code argument gets
// an empty code even if place() had set one.
Location named(Location l, const QString &name, const QString &code = {})
{
    l.name = name;
    l.code = code;
    return l;
}

// 4 rooms × 5 pieces of furniture × 3 shelves, each shelf with a cabinet of a 4 × 5 drawer
// grid and a series of 8 alike boxes; the first 44 drawers split into 4 compartments:
// 4 + 20 + 60 + 60 + 1,200 + 480 + 176 = 2,000 places.
QList<Location> makePlaces(QStringList &holders)
{
    // Fills holders with the ids lots may lie in: the 176 compartments, the 1,156 drawers left
    // undivided and the 480 boxes, 1,812 in all; rooms, furniture, shelves, cabinets and split
    // drawers hold no lots.
    QList<Location> places;
    int drawers = 0;
    for (int r = 0; r < 4; ++r) {
        const QString room = QStringLiteral("room%1").arg(r);
        places.append(named(place(room, std::nullopt, LocationKind::warehouse), QStringLiteral("Room %1").arg(r + 1)));
        for (int f = 0; f < 5; ++f) {
            const QString furniture = QStringLiteral("%1-f%2").arg(room).arg(f);
            places.append(named(place(furniture, room, LocationKind::furniture), QStringLiteral("Shelving %1").arg(f + 1)));
            for (int s = 0; s < 3; ++s) {
                const QString shelf = QStringLiteral("%1-s%2").arg(furniture).arg(s);
                places.append(named(place(shelf, furniture, LocationKind::shelf), QStringLiteral("Shelf %1").arg(s + 1)));
                const QString cabinet = shelf + QStringLiteral("-cab");
                places.append(named(measured(withGrid(place(cabinet, shelf, LocationKind::cabinet), 4, 5), 300, 280, 400),
                                    QStringLiteral("Cabinet %1%2").arg(QChar(u'A' + f)).arg(s + 1)));
                for (int d = 0; d < 20; ++d) {
                    const QString drawer = QStringLiteral("%1-d%2").arg(cabinet).arg(d);
                    // d / 5 and d % 5 walk the 4 × 5 grid row by row: drawer index 7 goes to row
                    // 1, column 2.
                    places.append(named(inCell(place(drawer, cabinet, LocationKind::drawer), d / 5, d % 5),
                                        QStringLiteral("Drawer %1").arg(d + 1), gridCellCode(d / 5, d % 5)));
                    // The post-increment counts drawers across all cabinets, so the split ones are
                    // the 40 of the first two cabinets built and the first 4 of the third.
                    if (drawers++ < 44) {
                        for (int k = 0; k < 4; ++k) {
                            const QString compartment = QStringLiteral("%1-k%2").arg(drawer).arg(k);
                            places.append(named(place(compartment, drawer, LocationKind::compartment),
                                                QStringLiteral("Compartment %1").arg(k + 1)));
                            holders.append(compartment);
                        }
                    } else {
                        holders.append(drawer);
                    }
                }
                for (int b = 0; b < 8; ++b) {
                    const QString box = QStringLiteral("%1-b%2").arg(shelf).arg(b);
                    places.append(named(measured(place(box, shelf, LocationKind::box), 120, 80, 60),
                                        QStringLiteral("Box %1").arg(b + 1, 2, 10, QChar(u'0'))));
                    holders.append(box);
                }
            }
        }
    }
    return places;
}

} // namespace

int main()
{
    QStringList holders;
    // makePlaces fills holders before the lots below pick from it.
    const LocationTree tree(makePlaces(holders));
    // The fixed seed gives the same lots, and so the same figures, on every run.
    test::FixedRandom random(20261215);
    QList<Lot> lots;
    lots.reserve(lotCount);
    LocationTotals own;
    for (int i = 0; i < lotCount; ++i) {
        const QString at = holders[random.below(int(holders.size()))];
        const Lot l = lot(QStringLiteral("lot%1").arg(i), QStringLiteral("%1").arg(3000 + random.below(partCount)),
                          random.below(80), 1 + random.below(60), at);
        lots.append(l);
        // own counts only the lots lying directly in each holder; the first lot of a holder
        // inserts a zero total, and subtreeTotals later adds these up through the parents.
        LocationTotal &total = own[at];
        ++total.lots;
        total.pieces += l.quantity;
    }
    // Every other part has a known size.
    const OccupancyModel model(
        lots, tree,
        [](const QString &partNum) { return partNum.toInt() % 2 == 0 ? std::optional(300.0) : std::nullopt; }, 0.6);

    // Everything open, the series too: every place is a row.
    QSet<QString> open = openSet(allParents(tree));
    for (const Location &l : tree.places())
        open.insert(seriesKey(l));

    // Captured by reference, so each build leaves the row count of its last run here; it must be
    // read before the next build overwrites it.
    qsizetype shown = 0;
    const auto build = [&](const LocationFilters &filters, const SortOrder &sort) {
        return bench::medianMs(runs, [&] {
            // The totals are rebuilt inside the timed run, so each figure is the totals plus the
            // rows, as on every change of the page.
            const LocationTotals totals = subtreeTotals(tree, own);
            shown = locationRows(tree, open, totals, &model, filters, sort).size();
        });
    };
    const double allOpen = build({}, {});
    const qsizetype allRows = shown;
    LocationFilters search;
    // Normalised as the page normalises typed text, so the filter sees what a keystroke of 2 would
    // give.
    search.query = LocationFilters::normalizedQuery(QStringLiteral("2"));
    const double searched = build(search, {});
    const qsizetype searchRows = shown;
    // The row count of the sorted build is not kept.
    const double sorted = build({}, SortOrder{SortKey::fill, true});

    bench::report("location_rows_all_open_ms", allOpen, "ms");
    bench::report("location_rows_search_ms", searched, "ms");
    bench::report("location_rows_sorted_ms", sorted, "ms");
    // The slowest of the three builds, as one figure to watch.
    bench::report("location_rows_ms", std::max({allOpen, searched, sorted}), "ms");
    // Should read 2,000 when the tree takes every generated place.
    bench::report("location_rows_places", double(tree.places().size()), "places");
    bench::report("location_rows_visible", double(allRows), "rows");
    bench::report("location_rows_search_visible", double(searchRows), "rows");
    return 0;
}
