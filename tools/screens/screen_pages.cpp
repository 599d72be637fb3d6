#include "screen_pages.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "providers.h"
#include "ui/grid/grid_page.h"
#include "ui/home/home_links.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/locations/location_editor_dialog.h"
#include "ui/locations/location_series_dialog.h"
#include "ui/settings/settings_page.h"
#include "ui/shared/navigator.h"
#include "ui/where_is/where_is_page.h"

namespace kelvara::tools {

QWidget *ScreenContext::home() const
{
    return app.homePage();
}

QString ScreenContext::placeId(const QString &name) const
{
    return place(name).id;
}

archive::Location ScreenContext::place(const QString &name) const
{
    if (const QList<archive::Location> *places = providers.locationsProvider().value())
        for (const archive::Location &place : *places)
            if (place.name == name)
                return place;
    qFatal("the demo archive has no place named %s", qPrintable(name));
}

QList<ScreenPage> screenPages()
{
    return {
        {QStringLiteral("where-is"), [](ScreenContext &c) { ui::openWhereIs(c.home(), c.providers); }},
        {QStringLiteral("where-is-3001"),
         [](ScreenContext &c) {
             ui::pushPage(c.home(), new ui::where_is::WhereIsPage(c.providers, QStringLiteral("3001")));
         }},
        {QStringLiteral("placement"), [](ScreenContext &c) { ui::openPlacement(c.home(), c.providers); }},
        {QStringLiteral("photo-finder"), [](ScreenContext &c) { ui::openPhotoFinder(c.home(), c.providers); }},
        {QStringLiteral("quick-add"), [](ScreenContext &c) { ui::openQuickAdd(c.home(), c.providers); }},
        {QStringLiteral("settings-end"),
         [](ScreenContext &c) {
             // The lower sections: the fill factor and the about block.
             c.app.homePage()->setDestination(ui::HomeDestination::settings);
             QCoreApplication::processEvents();
             auto *page = qobject_cast<ui::SettingsPage *>(c.app.homePage()->currentPage());
             QScrollBar *bar = page->scrollArea()->verticalScrollBar();
             // The content is laid out over the next frames: follow its end.
             QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int end) { bar->setValue(end); });
             bar->setValue(bar->maximum());
         }},
        {QStringLiteral("grid"),
         [](ScreenContext &c) {
             ui::pushPage(c.home(), new ui::grid::GridPage(c.providers, c.placeId(QStringLiteral("Parts cabinet"))));
         }},
        // A cabinet without a grid: the set-up.
        {QStringLiteral("grid-setup"),
         [](ScreenContext &c) {
             ui::pushPage(c.home(), new ui::grid::GridPage(c.providers, c.placeId(QStringLiteral("Drawer tower"))));
         }},
        {QStringLiteral("location-editor"),
         [](ScreenContext &c) {
             ui::locations::showLocationEditor(c.home(), c.providers, std::nullopt, c.place(QStringLiteral("Drawer 2")));
         }},
        {QStringLiteral("location-new"),
         [](ScreenContext &c) {
             ui::locations::showLocationEditor(c.home(), c.providers, c.place(QStringLiteral("Drawer tower")),
                                               std::nullopt);
         }},
        {QStringLiteral("location-series"),
         [](ScreenContext &c) {
             ui::locations::showSeriesDialog(c.home(), c.providers, c.place(QStringLiteral("Drawer tower")));
         }},
    };
}

} // namespace kelvara::tools
