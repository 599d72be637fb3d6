// The sets pages over the demo archive and the real catalogue: the results for "falcon", the set
// that the demo archive partly holds, its part-out dialog, and the wanted-list question with the
// warning that the set's pieces are wanted already.
#include <functional>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/archive/archive_repository.h"
#include "demo_archive.h"
#include "providers.h"
#include "screen_pages.h"
#include "support/test_support.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/routes.h"
#include "ui/sets/part_out_dialog.h"
#include "ui/sets/set_detail_page.h"
#include "ui/sets/set_rules.h"
#include "ui/sets/sets_page.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"

namespace kelvara::tools {

namespace {

using ui::sets::SetDetailPage;

SetDetailPage &openDemoSet(ScreenContext &c)
{
    ui::routes::openSetDetail(c.home(), c.providers, demoSetNum());
    auto *page = qobject_cast<SetDetailPage *>(ui::Navigator::of(c.home()).top());
    if (!page)
        qFatal("the set detail page did not open");
    waitUntil([page] { return page->currentBody() == page->contentView(); }, "the build check");
    if (page->check().complete() || page->check().coveredPieces == 0)
        qFatal("the demo archive does not cover part of %s", qPrintable(demoSetNum()));
    return *page;
}

const ScreenPageGroup setsPages({
    {QStringLiteral("sets-falcon"),
     [](ScreenContext &c) {
         c.app.homePage()->setDestination(ui::HomeDestination::sets);
         auto *page = qobject_cast<ui::sets::SetsPage *>(c.app.homePage()->currentPage());
         if (!page)
             qFatal("the sets page is not the sets destination");
         QTest::keyClicks(page->searchField(), QStringLiteral("falcon"));
         waitUntil([page] { return !page->tiles().isEmpty(); }, "sets for falcon");
     }},
    {QStringLiteral("set-detail"), [](ScreenContext &c) { openDemoSet(c); }},
    {QStringLiteral("set-part-out"),
     [](ScreenContext &c) {
         SetDetailPage &page = openDemoSet(c);
         QTest::mouseClick(page.partOutButton(), Qt::LeftButton);
         if (!qobject_cast<ui::sets::PartOutDialog *>(ui::DialogHost::of(c.home()).top()))
             qFatal("the part-out dialog did not open");
     }},
    {QStringLiteral("set-wanted-again"),
     [](ScreenContext &c) {
         SetDetailPage &page = openDemoSet(c);
         // The set's missing pieces are wanted once already.
         const std::shared_ptr<archive::ArchiveRepository> repository = c.providers.archiveRepoProvider().current();
         test::await(repository->addWanted(
             ui::sets::missingWantedRows(page.check(), ui::sets::wantedNote(demoSetNum(), 1))));
         waitUntil([&c] {
             const QList<archive::WantedItem> *items = c.providers.wantedProvider().value();
             return items && ui::sets::wantsPiecesOf(*items, demoSetNum());
         }, "the wanted rows");
         QTest::mouseClick(page.wantedButton(), Qt::LeftButton);
         waitUntil([&c] { return qobject_cast<ui::AlertDialog *>(ui::DialogHost::of(c.home()).top()); },
                   "the question");
         // The demo archive as it was for the pictures after this one; the question stays.
         test::await(repository->undo());
     }},
});

} // namespace

} // namespace kelvara::tools
