#include "ui/grid/grid_links.h"

#include <QLabel>

#include "providers.h"
#include "ui/grid/grid_page.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::grid {

GridLinks &gridLinks()
{
    static GridLinks links;
    return links;
}

void pushPage(const QWidget *context, QWidget *page)
{
    if (gridLinks().push)
        gridLinks().push(context, page);
    else
        delete page;
}

void openInventoryPage(const QWidget *context, Providers &providers, const QString &placeId)
{
    if (gridLinks().inventoryPage)
        pushPage(context, gridLinks().inventoryPage(providers, placeId));
}

void GridPage::openInventory(const QString &placeId)
{
    openInventoryPage(this, m_providers, placeId);
}

void GridPage::openLabels(const QString &placeId)
{
    if (gridLinks().labelsPage)
        pushPage(this, gridLinks().labelsPage(m_providers, placeId));
}

void GridPage::quickAdd(const QString &placeId)
{
    if (gridLinks().quickAdd)
        gridLinks().quickAdd(this, m_providers, placeId);
}

void GridPage::editPlace(const archive::Location &place)
{
    if (gridLinks().editPlace)
        gridLinks().editPlace(this, m_providers, place);
}

void GridPage::deletePlace(const archive::Location &place)
{
    if (gridLinks().deletePlace)
        gridLinks().deletePlace(this, m_providers, place);
}

QWidget *GridPage::menuHeader(const archive::Location &place)
{
    if (gridLinks().menuHeader)
        return gridLinks().menuHeader(place);
    QLabel *name = createLabel(TextRole::titleMedium, ColorRole::onSurface);
    name->setText(place.name);
    name->setContentsMargins(24, 8, 24, 8);
    return name;
}

} // namespace kelvara::ui::grid
