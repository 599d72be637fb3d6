// The labels page over the demo archive: every place on the default sheet, a cabinet with its
// contents on a sheet with cutting outlines, a custom roll turned (its options, and in a narrow
// window its preview tab), and a custom sheet that does not fit its page.
#include <functional>

#include <QTabBar>
#include <QTest>

#include "app_services.h"
#include "preferences_store.h"
#include "providers.h"
#include "screen_pages.h"
#include "support/test_support.h"
#include "ui/labels_page/labels_page.h"
#include "ui/routes.h"
#include "ui/shared/navigator.h"

namespace kelvara::tools {

namespace {

using labels::LabelSettings;
using labels::LabelSettingsChange;
using ui::labels_page::LabelsPage;

// Opens the labels page with these label settings and waits for its preview.
LabelsPage *openLabels(ScreenContext &c, const std::optional<QString> &placeId, const LabelSettingsChange &change)
{
    PreferencesStore &store = c.providers.services().preferencesStore();
    Preferences preferences = store.value();
    preferences.labels = LabelSettings().copyWith(change);
    test::await(store.update(preferences));
    ui::routes::openLabels(c.home(), c.providers, placeId);
    auto *page = qobject_cast<LabelsPage *>(ui::Navigator::of(c.home()).top());
    if (!page)
        qFatal("the labels page did not open");
    const bool shown = QTest::qWaitFor(
        [page] {
            if (page->isLoading())
                return false;
            return !page->isReady() || (page->currentBuild().isFinished() && page->currentPreview() == page->preview());
        },
        60000);
    if (!shown)
        qFatal("the labels page did not show its document");
    return page;
}

const LabelSettingsChange turnedLabelRoll{.layoutId = LabelSettings::customRollId, .showContents = true, .rotate = true};

} // namespace

const ScreenPageGroup labelsPages({
    {QStringLiteral("labels-all"), [](ScreenContext &c) { openLabels(c, std::nullopt, {}); }},
    {QStringLiteral("labels-cabinet-contents"),
     [](ScreenContext &c) {
         openLabels(c, c.placeId(QStringLiteral("Drawer tower")),
                    {.layoutId = QStringLiteral("avery-l7651"), .showContents = true, .outline = true});
     }},
    {QStringLiteral("labels-custom-roll"),
     [](ScreenContext &c) {
         openLabels(c, c.placeId(QStringLiteral("Sorting tub")), turnedLabelRoll);
     }},
    {QStringLiteral("labels-custom-roll-preview"),
     [](ScreenContext &c) {
         // A narrow window shows the options first: the preview is the second tab.
         openLabels(c, c.placeId(QStringLiteral("Sorting tub")), turnedLabelRoll)->tabs()->setCurrentIndex(1);
     }},
    {QStringLiteral("labels-invalid-sheet"),
     [](ScreenContext &c) {
         const labels::LabelLayout tooWide = LabelSettings::defaultCustomSheet().copyWith({.columns = 4});
         openLabels(c, c.placeId(QStringLiteral("Wall rack")),
                    {.layoutId = LabelSettings::customSheetId, .customSheet = tooWide});
     }},
});

} // namespace kelvara::tools
