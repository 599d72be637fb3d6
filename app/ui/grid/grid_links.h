#pragma once

#include <functional>

#include <QString>

#include "data/archive/archive_records.h"

class QWidget;

namespace kelvara {
class Providers;
}

// What the grid page and openLocationView open of screens built elsewhere: the page stack of
// the window, the inventory and labels pages of a place, the quick-add panel, the place editor,
// the delete confirmation and the menu header of a place. The program sets each once as its
// screen exists; one left unset opens nothing (a pushed page is then dropped), and the menu
// header falls back to the place's name.
namespace kelvara::ui::grid {

struct GridLinks
{
    // Shows `page` on top of the page `context` is in and takes it over.
    std::function<void(const QWidget *context, QWidget *page)> push;
    std::function<QWidget *(Providers &, const QString &placeId)> inventoryPage;
    std::function<QWidget *(Providers &, const QString &placeId)> labelsPage;
    std::function<void(QWidget *context, Providers &, const QString &placeId)> quickAdd;
    std::function<void(QWidget *context, Providers &, const archive::Location &place)> editPlace;
    std::function<void(QWidget *context, Providers &, const archive::Location &place)> deletePlace;
    std::function<QWidget *(const archive::Location &place)> menuHeader;
};

// The links in use; UI thread only.
GridLinks &gridLinks();

// Pushes `page` through the links; without a page stack it is deleted.
void pushPage(const QWidget *context, QWidget *page);
// Pushes the inventory page of the place, when there is one.
void openInventoryPage(const QWidget *context, Providers &providers, const QString &placeId);

} // namespace kelvara::ui::grid
