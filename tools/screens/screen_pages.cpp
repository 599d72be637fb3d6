#include "screen_pages.h"

#include "providers.h"
#include "ui/grid/grid_page.h"
#include "ui/home/home_links.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/shared/navigator.h"

namespace kelvara::tools {

QWidget *ScreenContext::home() const
{
    return app.homePage();
}

QString ScreenContext::placeId(const QString &name) const
{
    if (const QList<archive::Location> *places = providers.locationsProvider().value())
        for (const archive::Location &place : *places)
            if (place.name == name)
                return place.id;
    qFatal("the demo archive has no place named %s", qPrintable(name));
}

QList<ScreenPage> screenPages()
{
    return {
        {QStringLiteral("where-is"), [](ScreenContext &c) { ui::openWhereIs(c.home(), c.providers); }},
        {QStringLiteral("photo-finder"), [](ScreenContext &c) { ui::openPhotoFinder(c.home(), c.providers); }},
        {QStringLiteral("quick-add"), [](ScreenContext &c) { ui::openQuickAdd(c.home(), c.providers); }},
        {QStringLiteral("grid"),
         [](ScreenContext &c) {
             ui::pushPage(c.home(), new ui::grid::GridPage(c.providers, c.placeId(QStringLiteral("Parts cabinet"))));
         }},
        // A cabinet without a grid: the set-up.
        {QStringLiteral("grid-setup"),
         [](ScreenContext &c) {
             ui::pushPage(c.home(), new ui::grid::GridPage(c.providers, c.placeId(QStringLiteral("Drawer tower"))));
         }},
    };
}

} // namespace kelvara::tools
