#include <QTest>

#include "providers.h"
#include "screen_pages.h"
#include "ui/inventory/inventory_page.h"
#include "ui/routes.h"
#include "ui/shared/filters_toggle.h"
#include "ui/shared/navigator.h"

namespace kelvara::tools {

namespace {

using ui::inventory::InventoryPage;
using ui::lots::LotLayout;

// The inventory of everything (or of `place`) as a page of its own, in `layout`, once it shows
// its lots.
InventoryPage *openInventory(ScreenContext &c, LotLayout layout, const std::optional<QString> &place = std::nullopt)
{
    // The choice lasts for the run: every picture sets the one it shows.
    InventoryPage::setSharedLayout(layout);
    ui::routes::openInventory(c.home(), c.providers, place);
    QWidget *top = ui::Navigator::of(c.home()).top();
    auto *page = qobject_cast<InventoryPage *>(top);
    if (!page)
        page = top->findChild<InventoryPage *>();
    if (!page || !QTest::qWaitFor([page] { return !page->isLoading(); }, 20000))
        qFatal("the inventory did not show");
    return page;
}

const ScreenPageGroup inventoryPages({
    {QStringLiteral("inventory-grid"), [](ScreenContext &c) { openInventory(c, LotLayout::grid); }},
    {QStringLiteral("inventory-drawer"),
     [](ScreenContext &c) { openInventory(c, LotLayout::list, c.placeId(QStringLiteral("Drawer 3"))); }},
    {QStringLiteral("inventory-filters"),
     [](ScreenContext &c) {
         InventoryPage *page = openInventory(c, LotLayout::list);
         page->setFilters({.colors = {4, 1, 14}, .condition = archive::condition::newPart});
         page->setSearchText(QStringLiteral("brick"));
         // On a narrow window the row shows once its button is pressed.
         if (page->filtersButton()->isVisible())
             page->filtersButton()->click();
     }},
    {QStringLiteral("inventory-colors"), [](ScreenContext &c) { openInventory(c, LotLayout::list)->pickColors(); }},
    {QStringLiteral("inventory-places"), [](ScreenContext &c) { openInventory(c, LotLayout::list)->pickPlace(); }},
});

} // namespace

} // namespace kelvara::tools
