// The colour chooser for part 3001 over the whole catalogue: the part's colours, all colours with
// the family ring, and filtered by "trans". The narrow pictures show it as a sheet.
#include <functional>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include "data/catalog/catalog_repository.h"
#include "providers.h"
#include "screen_pages.h"
#include "support/test_support.h"
#include "ui/color_wheel/color_wheel.h"
#include "ui/color_wheel/color_wheel_sheet.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/segmented_switch.h"

namespace kelvara::tools {

namespace {

using ui::color_wheel::ColorWheelSheet;

void openChooser(ScreenContext &c, const std::function<void(ColorWheelSheet &)> &then = {})
{
    QObject context;
    const QList<catalog::CatalogColor> colors = test::await(c.providers.catalogColorsProvider().awaitValue(&context));
    const std::shared_ptr<catalog::CatalogRepository> repo = c.providers.catalogRepoProvider().current();
    const QList<int> ids = test::await(repo->colorIdsForPart(QStringLiteral("3001")));
    // Red chosen before; white, black, blue and the greys used lately.
    ui::showColorWheel(c.home(), colors, QSet<int>(ids.cbegin(), ids.cend()), {15, 0, 1, 71, 72, 4}, 4);
    auto *sheet = qobject_cast<ColorWheelSheet *>(ui::DialogHost::of(c.home()).top());
    if (!sheet)
        qFatal("the colour chooser did not open");
    QCoreApplication::processEvents();
    if (then)
        then(*sheet);
}

const ScreenPageGroup colorWheelPages({
    {QStringLiteral("color-wheel"), [](ScreenContext &c) { openChooser(c); }},
    {QStringLiteral("color-wheel-all"),
     [](ScreenContext &c) {
         openChooser(c, [](ColorWheelSheet &sheet) {
             ui::SegmentedSwitch *parts = sheet.partSwitch();
             QTest::mouseClick(parts, Qt::LeftButton, {}, parts->segmentCenter(1));
         });
     }},
    {QStringLiteral("color-wheel-trans"),
     [](ScreenContext &c) { openChooser(c, [](ColorWheelSheet &sheet) { sheet.filterEdit()->setText(QStringLiteral("trans")); }); }},
});

} // namespace

} // namespace kelvara::tools
