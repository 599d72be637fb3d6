// The quick-add panel over the demo archive and the real catalogue: empty, with the results of
// searches, with a family and its categories, with 3001 in Red after an add (the suggestion's note
// and the done line), asking before it is closed with a part chosen, refusing pieces that would
// take a lot past the most it holds, without a suggested place while another program holds the
// archive, and in wanted mode.
#include <functional>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_repository.h"
#include "providers.h"
#include "screen_pages.h"
#include "support/test_support.h"
#include "ui/quick_add/quick_add_panel.h"
#include "ui/routes.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/quantity_field.h"

namespace kelvara::tools {

namespace {

using ui::quick_add::QuickAddPanel;

QuickAddPanel &openPanel(ScreenContext &c, bool wanted = false)
{
    ui::routes::openQuickAdd(c.home(), c.providers, {std::nullopt, wanted});
    auto *panel = qobject_cast<QuickAddPanel *>(ui::DialogHost::of(c.home()).top());
    if (!panel)
        qFatal("the quick-add panel did not open");
    return *panel;
}

// 3001 in Red, found by its element number as a user would type it.
void choose3001InRed(ScreenContext &c, QuickAddPanel &panel)
{
    const QList<catalog::PartSearchResult> found =
        test::await(c.providers.catalogRepoProvider().current()->search(QStringLiteral("300121")));
    if (found.isEmpty())
        qFatal("the catalogue has no element 300121");
    panel.selectPart(found.constFirst());
    waitUntil([&] { return panel.colorId() == found.constFirst().colorId; }, "3001 in Red");
}

void addThreeToRack(ScreenContext &c, QuickAddPanel &panel)
{
    QComboBox *places = panel.locationDropdown()->comboBox();
    const int box = places->findData(c.placeId(QStringLiteral("Wall rack")));
    places->setCurrentIndex(box);
    Q_EMIT places->activated(box);
    panel.quantityField()->lineEdit()->setText(QStringLiteral("3"));
    QTest::mouseClick(panel.addAndContinueButton(), Qt::LeftButton);
    waitUntil([&] { return panel.doneMessage().has_value() && !panel.part(); }, "the done line");
}

const ScreenPageGroup quickAddPages({
    {QStringLiteral("quick-add"), [](ScreenContext &c) { openPanel(c); }},
    {QStringLiteral("quick-add-brick-2x4"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c);
         QTest::keyClicks(panel.finder()->searchEdit(), QStringLiteral("brick 2x4"));
         waitUntil([&] { return !panel.finder()->results().isEmpty(); }, "results for brick 2x4");
     }},
    {QStringLiteral("quick-add-tile-1x2"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c);
         QTest::keyClicks(panel.finder()->searchEdit(), QStringLiteral("tile 1x2"));
         waitUntil([&] { return !panel.finder()->results().isEmpty(); }, "results for tile 1x2");
     }},
    {QStringLiteral("quick-add-close-question"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c);
         choose3001InRed(c, panel);
         QTest::mouseClick(panel.closeButton(), Qt::LeftButton);
         waitUntil([&] { return ui::DialogHost::of(c.home()).top() != &panel; }, "the question");
     }},
    {QStringLiteral("quick-add-bricks"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c);
         waitUntil([&] { return panel.finder()->familyStrip()->chips().size() > 1; }, "the families");
         QPushButton *bricks = nullptr;
         for (QWidget *chip : panel.finder()->familyStrip()->chips())
             if (auto *button = qobject_cast<QPushButton *>(chip); button && button->text() == QLatin1String("Bricks"))
                 bricks = button;
         if (!bricks)
             qFatal("the catalogue has no family Bricks");
         QTest::mouseClick(bricks, Qt::LeftButton);
         waitUntil([&] { return !panel.finder()->results().isEmpty(); }, "the parts of the bricks");
     }},
    {QStringLiteral("quick-add-3001-red"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c);
         choose3001InRed(c, panel);
         addThreeToRack(c, panel);
         // Chosen again: the place where those pieces now lie is suggested.
         choose3001InRed(c, panel);
         waitUntil([&] { return panel.isLocationSuggested(); }, "the suggested place");
         // The demo archive as it was for the pictures after this one; the panel keeps its state.
         test::await(c.providers.archiveRepoProvider().current()->undo());
     }},
    // Nine pieces for the lot of 3001 in Red without a place, which holds 999,995: refused, with
    // the total they would make.
    {QStringLiteral("quick-add-past-the-limit"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c);
         choose3001InRed(c, panel);
         QComboBox *places = panel.locationDropdown()->comboBox();
         places->setCurrentIndex(0);
         Q_EMIT places->activated(0);
         qint64 held = 0;
         for (const archive::Lot &lot : c.providers.lotsProvider().valueOr({}))
             if (lot.partNum == QLatin1String("3001") && lot.colorId == panel.colorId() && !lot.locationId
                 && lot.condition == panel.condition())
                 held = lot.quantity;
         const std::shared_ptr<archive::ArchiveRepository> repository = c.providers.archiveRepoProvider().current();
         test::await(repository->addStock(QStringLiteral("3001"), *panel.colorId(), 999995 - held, panel.condition(),
                                          std::nullopt));
         panel.quantityField()->lineEdit()->setText(QStringLiteral("9"));
         QTest::mouseClick(panel.addAndContinueButton(), Qt::LeftButton);
         waitUntil([&] { return !ui::MessageArea::of(c.home()).text().isEmpty() && !panel.isBusy(); }, "the refusal");
         // The demo archive as it was for the pictures after this one.
         test::await(repository->undo());
     }},
    // 3001 in Red chosen while another program keeps the archive from being read: no place is
    // suggested, and the message says why.
    {QStringLiteral("quick-add-suggestion-kept-out"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c);
         waitUntil([&] { return panel.locationDropdown() != nullptr; }, "the places of the panel");
         holdArchive(c, test::DatabaseHeldElsewhere::Keeps::readsOut);
         choose3001InRed(c, panel);
         waitUntil([&] { return !ui::MessageArea::of(c.home()).text().isEmpty(); }, "no place suggested");
     }},
    {QStringLiteral("quick-add-wanted"),
     [](ScreenContext &c) {
         QuickAddPanel &panel = openPanel(c, true);
         choose3001InRed(c, panel);
     }},
});

} // namespace

} // namespace kelvara::tools
