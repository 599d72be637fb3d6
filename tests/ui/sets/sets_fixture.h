#pragma once

// The program's window over a real archive and a small catalogue of two sets:
//
// - 1234-1 "Space Cruiser" (2019, Space): 3001 Red ×4, 3003 Blue ×60, 3020 Green ×36, 3039 Red ×3
//   as spares, and one minifigure whose only part is 973 Red ×1; with the minifigure 101 pieces
//   in four lines, without it 100 in three;
// - 5678-1 "Castle Gate" (no year, an unknown theme): no inventory at all.
//
// The archive starts with the places Shelf › Box A and the lots 3001 Red ×12 and 3003 Blue ×20 in
// Box A and 3003 Blue ×5 used without a place: 29 of the 100 pieces without the minifigure.

#include <optional>

#include <QtTest>

#include "data/archive/archive_repository.h"
#include "data/archive/place_inputs.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_fixture.h"
#include "ui/home/app_fixture.h"
#include "ui/home/home_page.h"
#include "ui/routes.h"
#include "ui/sets/set_detail_page.h"
#include "ui/sets/sets_page.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"

namespace kelvara::test {

constexpr int blue = 1;
constexpr int green = 2;
constexpr int red = 4;

// How much of the catalogue there is.
enum class SetsCatalog { full, partsOnly, empty };

inline void writeSetsCatalog(const QString &folder, SetsCatalog kind)
{
    auto database = catalog::openCatalogDatabase(folder + QStringLiteral("/catalog.db"));
    await(database->write([kind](db::Connection &c) {
        if (kind == SetsCatalog::empty)
            return;
        for (const auto &[id, name, rgb] : {std::tuple{blue, "Blue", "0055BF"}, std::tuple{green, "Green", "237841"},
                                            std::tuple{red, "Red", "C91A09"}})
            c.execute(QStringLiteral("INSERT INTO colors (id, name, rgb, is_trans) VALUES (?1, ?2, ?3, 0)"), id,
                      QString::fromLatin1(name), QString::fromLatin1(rgb));
        CatalogFixture::addCategory(c, 3, QStringLiteral("Bricks Sloped"));
        CatalogFixture::addCategory(c, 11, QStringLiteral("Bricks"));
        CatalogFixture::addCategory(c, 14, QStringLiteral("Plates"));
        CatalogFixture::addCategory(c, 65, QStringLiteral("Minifig Upper Body"));
        CatalogFixture::addPart(c, QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 11);
        CatalogFixture::addPart(c, QStringLiteral("3003"), QStringLiteral("Brick 2 x 2"), 11);
        CatalogFixture::addPart(c, QStringLiteral("3020"), QStringLiteral("Plate 2 x 4"), 14);
        CatalogFixture::addPart(c, QStringLiteral("3039"), QStringLiteral("Slope 45 2 x 2"), 3);
        CatalogFixture::addPart(c, QStringLiteral("973"), QStringLiteral("Torso"), 65);
        if (kind == SetsCatalog::partsOnly)
            return;
        c.execute(QStringLiteral("INSERT INTO themes (id, name) VALUES (1, 'Space')"));
        c.execute(QStringLiteral("INSERT INTO sets (set_num, name, year, theme_id, num_parts) VALUES "
                                 "('1234-1', 'Space Cruiser', 2019, 1, 101), ('5678-1', 'Castle Gate', 0, 99, 0)"));
        c.execute(QStringLiteral("INSERT INTO inventories (id, set_num) VALUES (1, '1234-1'), (2, 'fig-000001')"));
        c.execute(QStringLiteral("INSERT INTO inventory_minifigs (inventory_id, fig_num, quantity) "
                                 "VALUES (1, 'fig-000001', 1)"));
        c.execute(QStringLiteral("INSERT INTO inventory_parts (inventory_id, part_num, color_id, is_spare, quantity) "
                                 "VALUES (1, '3001', 4, 0, 4), (1, '3003', 1, 0, 60), (1, '3020', 2, 0, 36), "
                                 "(1, '3039', 4, 1, 3), (2, '973', 4, 0, 1)"));
    }));
    await(database->close());
}

struct SetsApp : AppFixture
{
    QString shelf;
    QString boxA;

    explicit SetsApp(SetsCatalog kind = SetsCatalog::full, QSize size = {1000, 760},
                     const QString &language = QStringLiteral("en"))
        : AppFixture(size, language, [kind](const QString &folder) { writeSetsCatalog(folder, kind); })
    {
        shelf = addPlace(QStringLiteral("Shelf"));
        boxA = addPlace(QStringLiteral("Box A"), shelf);
        addLot(QStringLiteral("3001"), red, 12, boxA);
        addLot(QStringLiteral("3003"), blue, 20, boxA);
        addLot(QStringLiteral("3003"), blue, 5, std::nullopt, QStringLiteral("U"));
    }

    QString addPlace(const QString &name, const std::optional<QString> &parent = std::nullopt,
                     std::optional<archive::InnerSize> innerSize = std::nullopt)
    {
        ++places;
        return await(repo().addLocation(
            {.kind = archive::LocationKind::box, .name = name, .parentId = parent, .innerSize = innerSize}));
    }

    void addLot(const QString &partNum, int colorId, qint64 quantity, const std::optional<QString> &place,
                const QString &condition = QStringLiteral("N"))
    {
        await(repo().addStock(partNum, colorId, quantity, condition, place));
    }

    // Shows the window with the place tree loaded.
    bool ready()
    {
        return show() && QTest::qWaitFor([this] {
                   const archive::LocationTree *tree = providers->locationTreeProvider().value();
                   return tree && tree->places().size() == places;
               }, 20000);
    }

    ui::sets::SetsPage *openSets()
    {
        home()->setDestination(ui::HomeDestination::sets);
        return qobject_cast<ui::sets::SetsPage *>(home()->currentPage());
    }

    // The detail page of the set, pushed as the sets page pushes it.
    ui::sets::SetDetailPage *openDetail(const QString &setNum)
    {
        ui::routes::openSetDetail(home(), *providers, setNum);
        return qobject_cast<ui::sets::SetDetailPage *>(ui::Navigator::of(home()).top());
    }

    ui::Dialog *topDialog() const { return ui::DialogHost::of(app.get()).top(); }

    // What the providers hold now (compare with QTRY_*: they follow a write a moment later).
    // The pieces of the lots of a part and colour at `place` in `condition`; -1 before the lots came.
    qint64 quantityOf(const QString &partNum, int colorId, const std::optional<QString> &place,
                      const QString &condition = QStringLiteral("N"))
    {
        const QList<archive::Lot> *all = providers->lotsProvider().value();
        if (!all)
            return -1;
        qint64 sum = 0;
        for (const archive::Lot &lot : *all) {
            if (lot.partNum == partNum && lot.colorId == colorId && lot.locationId == place
                && lot.condition == condition)
                sum += lot.quantity;
        }
        return sum;
    }
    qsizetype lotCount() { return providers->lotsProvider().valueOr({}).size(); }
    QList<archive::WantedItem> wanted() { return providers->wantedProvider().valueOr({}); }

    int places = 0;
};

} // namespace kelvara::test
