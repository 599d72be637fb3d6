// What the page opens of other screens and the capacity questions it asks: seams that the
// screens and the capacity guard connect as they come.
#include "ui/grid/grid_page.h"

#include <QLabel>

#include "providers.h"
#include "ui/occupancy/capacity_check.h"

namespace kelvara::ui::grid {

QFuture<bool> GridPage::askLayoutCapacity(int, int, const QHash<QString, archive::GridCell> &)
{
    return QtFuture::makeReadyFuture(true);
}

QFuture<bool> GridPage::askMergeCapacity(const QString &, const QStringList &, const archive::GridCell &)
{
    return QtFuture::makeReadyFuture(true);
}

void GridPage::pushPage(QWidget *page)
{
    page->deleteLater();
}

void GridPage::openInventory(const QString &) {}
void GridPage::openLabels(const QString &) {}
void GridPage::quickAdd(const QString &) {}
void GridPage::editPlace(const archive::Location &) {}
void GridPage::deletePlace(const archive::Location &) {}

QWidget *GridPage::menuHeader(const archive::Location &place)
{
    return new QLabel(place.name);
}

} // namespace kelvara::ui::grid
