/*
 * Builds location trees and inventory rows that the map drawing tests read. Builder appends each
 * Location with a sequential id ("p1", "p2", …) and a sortOrder equal to its insertion index, then
 * fills places with lots drawn from its FixedRandom. demoStorage lays out a hand-made storage with
 * the default seed; largeStorage generates a sized one with seed 42 and sixty extra colours. The
 * random draws follow the order of the Builder calls, so reordering or inserting any call changes
 * every lot generated after it. A parent must be added before its children, because add returns
 * the id that the children then refer to.
 */
#pragma once

// Storages for the drawn map: a small realistic one to look at, and a large generated one
// (a fixed seed: every run measures the same) for the benchmark.

#include <cstdint>
#include <optional>

#include <QList>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/catalog/catalog_database.h"
#include "support/fixed_random.h"
#include "read_models.h"

namespace kelvara::test::scene_demo {

using archive::Location;
using archive::LocationKind;

// places come in insertion order with parents ahead of children; each row points at its place
// through lot.locationId.
struct Storage
{
    QList<Location> places;
    QList<InventoryRow> rows;
};


// The palette order matters: lots favour low indices, so Red, Blue and Yellow end up the most
// common colours in the demo.
inline QList<catalog::CatalogColor> demoColors()
{
    const auto color = [](int id, const char *name, const char *rgb, bool trans = false) {
        catalog::CatalogColor c;
        c.id = id;
        c.name = QString::fromLatin1(name);
        c.rgb = QString::fromLatin1(rgb);
        c.isTrans = trans;
        return c;
    };
    return {color(4, "Red", "C91A09"),           color(1, "Blue", "0055BF"),
            color(14, "Yellow", "F2CD37"),       color(0, "Black", "05131D"),
            color(15, "White", "FFFFFF"),        color(71, "Light Bluish Gray", "A0A5A9"),
            color(72, "Dark Bluish Gray", "6C6E68"), color(2, "Green", "237841"),
            color(19, "Tan", "E4CD9E"),          color(47, "Trans-Clear", "FCFCFC", true),
            color(25, "Orange", "FE8A18"),       color(70, "Reddish Brown", "582A12")};
}

class Builder
{
public:
    // The same seed and the same calls always give the same storage.
    explicit Builder(std::uint64_t seed = 7)
        : random(seed)
        , colors(demoColors())
    {
    }

    QString add(LocationKind kind, const QString &name, const std::optional<QString> &parent = std::nullopt,
                const QString &code = QString())
    {
        Location l;
        // The id counts from one and sortOrder from zero: the first place is "p1" with sortOrder
        // 0.
        l.id = QStringLiteral("p%1").arg(storage.places.size() + 1);
        l.parentId = parent;
        l.kind = kind;
        l.name = name;
        l.code = code;
        l.sortOrder = int(storage.places.size());
        storage.places.append(l);
        return l.id;
    }

    // The reference points into storage.places and is only good until the next append, which may
    // reallocate the list.
    Location &last() { return storage.places.last(); }

    // Interior sizes are set only when a width is given: depth 150 and 40 per row of height, so 4
    // rows give 160.
    QString cabinet(const QString &name, const QString &parent, int rows, int cols, double width = 0)
    {
        const QString id = add(LocationKind::cabinet, name, parent);
        last().gridRows = rows;
        last().gridCols = cols;
        if (width > 0) {
            last().innerWidth = width;
            last().innerDepth = 150;
            last().innerHeight = rows * 40.0;
        }
        return id;
    }

    QString cell(const QString &cabinet, int row, int col, int rowSpan = 1, int colSpan = 1)
    {
        // The name and the code are both the grid code of the cell; the spans record how many rows
        // and columns the drawer covers.
        const QString id = add(LocationKind::drawer, archive::gridCellCode(row, col), cabinet, archive::gridCellCode(row, col));
        last().cellRow = row;
        last().cellCol = col;
        last().cellRowSpan = rowSpan;
        last().cellColSpan = colSpan;
        return id;
    }

    // `count` lots of random parts and colours (`palette` of the colours, most used first).
    void lots(const QString &place, int count, int palette = 6)
    {
        for (int k = 0; k < count; ++k) {
            InventoryRow entry;
            entry.lot.id = QStringLiteral("l%1").arg(storage.rows.size() + 1);
            entry.lot.partNum = QString::number(3001 + random.below(40));
            // Taking the smaller of two draws skews the choice towards low palette indices.
            const int pick = std::min(random.below(palette), random.below(palette));
            // The modulo keeps the index inside the colour list even when palette is larger than
            // it.
            entry.color = colors[pick % colors.size()];
            entry.lot.colorId = entry.color->id;
            // Quantity is always at least one.
            entry.lot.quantity = 1 + random.below(60);
            entry.lot.locationId = place;
            storage.rows.append(entry);
        }
    }

    // Every place with this id is updated; an unknown id leaves the storage unchanged.
    void measure(const QString &id, double w, double d, double h)
    {
        for (Location &l : storage.places) {
            if (l.id == id) {
                l.innerWidth = w;
                l.innerDepth = d;
                l.innerHeight = h;
            }
        }
    }

    Storage storage;
    FixedRandom random;
    QList<catalog::CatalogColor> colors;
};

// Two rooms and a few things on the floor: shelving with shelves of boxes, bags and cabinets
// with drawer grids, a free-standing cabinet with stacked drawers, a shelf standing in a room.
inline Storage demoStorage()
{
    Builder b;
    const QString workshop = b.add(LocationKind::warehouse, QStringLiteral("Workshop"));
    const QString shelving = b.add(LocationKind::furniture, QStringLiteral("Shelving unit"), workshop);
    const QString top = b.add(LocationKind::shelf, QStringLiteral("Top shelf"), shelving, QStringLiteral("S1"));
    const QString parts = b.cabinet(QStringLiteral("Small parts"), top, 4, 8, 300);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 8; ++c) {
            // The cells (3,6) and (3,7) stay free, and (0,1) is skipped because the 1 x 2 drawer
            // at (0,0) covers it.
            if ((r == 3 && c >= 6) || (r == 0 && c == 1))
                continue;
            const QString drawer = r == 0 && c == 0 ? b.cell(parts, 0, 0, 1, 2) : b.cell(parts, r, c);
            // A drawer whose index r*8+c leaves remainder 2 by 3 stays empty; the others get 1 to
            // 4 lots. For example (1,2) has index 10, remainder 1, so it gets 1+3%4 = 4 lots.
            if ((r * 8 + c) % 3 != 2)
                b.lots(drawer, 1 + (r + c) % 4);
        }
    }
    const QString tall = b.cabinet(QStringLiteral("Plates"), top, 3, 4, 200);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            b.lots(b.cell(tall, r, c), 2);
    const QString middle = b.add(LocationKind::shelf, QStringLiteral("Middle shelf"), shelving, QStringLiteral("S2"));
    for (int k = 1; k <= 3; ++k) {
        const QString box = b.add(LocationKind::box, QStringLiteral("Box %1").arg(k), middle, QStringLiteral("B%1").arg(k));
        b.measure(box, 180, 120, 80);
        // Box 2 is split into four compartments of three lots each, while boxes 1 and 3 hold 8 and
        // 24 lots loose.
        if (k == 2) {
            for (int c = 1; c <= 4; ++c)
                b.lots(b.add(LocationKind::compartment, QStringLiteral("C%1").arg(c), box, QStringLiteral("C%1").arg(c)), 3);
        } else {
            b.lots(box, 8 * k);
        }
    }
    for (int k = 1; k <= 3; ++k)
        b.lots(b.add(LocationKind::bag, QStringLiteral("Bag %1").arg(k), middle), 2 + k);
    const QString bottom = b.add(LocationKind::shelf, QStringLiteral("Bottom shelf"), shelving, QStringLiteral("S3"));
    const QString wide = b.cabinet(QStringLiteral("Technic"), bottom, 5, 10, 400);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 10; c += 2)
            b.lots(b.cell(wide, r, c), 2);
    // This drawer spans rows 1 and 2 in the otherwise empty odd columns.
    b.lots(b.cell(wide, 1, 1, 2, 1), 4);

    const QString tower = b.add(LocationKind::cabinet, QStringLiteral("Drawer tower"), workshop);
    for (int k = 1; k <= 4; ++k)
        b.lots(b.add(LocationKind::drawer, QStringLiteral("Drawer %1").arg(k), tower, QStringLiteral("T%1").arg(k)), 2 * k);
    const QString rack = b.add(LocationKind::shelf, QStringLiteral("Wall rack"), workshop, QStringLiteral("W"));
    b.lots(b.add(LocationKind::drawer, QStringLiteral("Loose drawer"), rack, QStringLiteral("LD")), 4);
    const QString tub = b.add(LocationKind::box, QStringLiteral("Sorting tub"), rack, QStringLiteral("Tub"));
    b.lots(tub, 20, 12);
    b.measure(tub, 300, 200, 150);
    // A place with no lots, like the "Spare room" below.
    b.add(LocationKind::furniture, QStringLiteral("Empty shelving"), workshop);

    const QString attic = b.add(LocationKind::warehouse, QStringLiteral("Attic"));
    for (int k = 1; k <= 5; ++k) {
        const QString box = b.add(LocationKind::box, QStringLiteral("Moving box %1").arg(k), attic);
        b.measure(box, 400, 300, 300);
        b.lots(box, 6 * k, 10);
    }
    b.add(LocationKind::warehouse, QStringLiteral("Spare room"));

    // A nullopt parent puts the place at the top level, outside any room.
    const QString loose = b.add(LocationKind::box, QStringLiteral("Unsorted"), std::nullopt, QStringLiteral("U"));
    b.lots(loose, 12, 12);
    b.lots(b.add(LocationKind::bag, QStringLiteral("New set"), std::nullopt), 6);

    // A cabinet of 8 x 6 drawers on the workshop floor: one drawer over four cells, one cell
    // free, most drawers holding pieces.
    const QString drawers = b.cabinet(QStringLiteral("Parts cabinet"), workshop, 8, 6);
    b.measure(drawers, 480, 200, 480);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 6; ++c) {
            // (0,1), (1,0) and (1,1) are covered by the 2 x 2 drawer at (0,0), and (7,5) is left
            // free.
            if ((r < 2 && c < 2 && (r || c)) || (r == 7 && c == 5))
                continue;
            const QString drawer = r == 0 && c == 0 ? b.cell(drawers, 0, 0, 2, 2) : b.cell(drawers, r, c);
            // An index r*6+c that leaves remainder 3 by 4 stays empty; for example (0,3) gets no
            // lots.
            if ((r * 6 + c) % 4 != 3)
                b.lots(drawer, 1 + (r * 5 + c) % 4);
        }
    }
    return b.storage;
}

// A large storage of exactly `placeCount` places: rooms of shelving with cabinets of 4 x 6
// drawers, boxes of compartments and bags, and `lotCount` lots in 60 colours spread over them.
inline Storage largeStorage(int placeCount = 2000, int lotCount = 20000)
{
    // A seed other than the demo's, so the large storage does not repeat its draws.
    Builder b(42);
    for (int k = 0; k < 60; ++k) {
        catalog::CatalogColor c;
        c.id = 100 + k;
        c.name = QStringLiteral("Colour %1").arg(k);
        // A random value written as six zero-padded hexadecimal digits.
        c.rgb = QStringLiteral("%1").arg(b.random.below(0x1000000), 6, 16, QLatin1Char('0'));
        // Every twelfth colour (k = 11, 23, …) is transparent, five of the sixty.
        c.isTrans = k % 12 == 11;
        b.colors.append(c);
    }
    QList<QString> holders;
    // full() is checked at every loop level, so generation stops at exactly placeCount places,
    // even partway through a cabinet or box.
    const auto full = [&] { return b.storage.places.size() >= placeCount; };
    for (int room = 1; !full(); ++room) {
        const QString r = b.add(LocationKind::warehouse, QStringLiteral("Room %1").arg(room));
        for (int f = 1; f <= 3 && !full(); ++f) {
            const QString furniture = b.add(LocationKind::furniture, QStringLiteral("Shelving %1").arg(f), r);
            for (int s = 1; s <= 3 && !full(); ++s) {
                const QString shelf = b.add(LocationKind::shelf, QStringLiteral("Shelf %1").arg(s), furniture,
                                            QStringLiteral("S%1").arg(s));
                for (int c = 1; c <= 2 && !full(); ++c) {
                    const QString cabinet = b.cabinet(QStringLiteral("Cabinet %1").arg(c), shelf, 4, 6, 240);
                    // Cells 0 to 23 map row-major onto the 4 x 6 grid: cell 13 becomes row 2,
                    // column 1.
                    for (int cell = 0; cell < 24 && !full(); ++cell)
                        holders.append(b.cell(cabinet, cell / 6, cell % 6));
                }
            }
        }
        for (int x = 1; x <= 10 && !full(); ++x) {
            const QString box = b.add(LocationKind::box, QStringLiteral("Box %1").arg(x), r, QStringLiteral("B%1").arg(x));
            b.measure(box, 300, 200, 150);
            for (int c = 1; c <= 3 && !full(); ++c)
                holders.append(b.add(LocationKind::compartment, QStringLiteral("C%1").arg(c), box, QStringLiteral("C%1").arg(c)));
        }
        for (int g = 1; g <= 5 && !full(); ++g)
            holders.append(b.add(LocationKind::bag, QStringLiteral("Bag %1").arg(g), r));
    }
    // Lots go only to the collected holders (drawers, compartments and bags), and the palette
    // spans all 72 colours: the 12 demo colours plus the 60 added above.
    for (int k = 0; k < lotCount; ++k)
        b.lots(holders[b.random.below(int(holders.size()))], 1, int(b.colors.size()));
    return b.storage;
}

} // namespace kelvara::test::scene_demo
