#include <QSet>

#include "providers.h"
#include "screen_pages.h"
#include "support/test_support.h"
#include "ui/lots/lot_bulk_actions.h"
#include "ui/lots/lot_editor_dialog.h"

namespace kelvara::tools {

namespace {

QList<InventoryRow> rows(ScreenContext &c)
{
    return test::await(c.providers.inventoryRowsProvider().awaitValue(c.home()));
}

// The first lot of the demo that has a place and is used, else the first one.
InventoryRow placedUsedLot(ScreenContext &c)
{
    const QList<InventoryRow> all = rows(c);
    for (const InventoryRow &row : all) {
        if (row.lot.locationId && row.lot.condition == archive::condition::used)
            return row;
    }
    return all.first();
}

QSet<QString> firstLots(ScreenContext &c, int count)
{
    QSet<QString> ids;
    for (const InventoryRow &row : rows(c).mid(0, count))
        ids.insert(row.lot.id);
    return ids;
}

const ScreenPageGroup lotsPages({
    {QStringLiteral("lot-editor"),
     [](ScreenContext &c) { ui::lots::showLotEditor(c.home(), c.providers, placedUsedLot(c)); }},
    {QStringLiteral("lots-move"),
     [](ScreenContext &c) { ui::lots::moveSelectedLots(c.home(), c.providers, firstLots(c, 3)); }},
    {QStringLiteral("lots-delete"),
     [](ScreenContext &c) { ui::lots::deleteSelectedLots(c.home(), c.providers, firstLots(c, 3)); }},
});

} // namespace

} // namespace kelvara::tools
