/*
 * Registers the wanted-list screens: each entry pushes a new wanted page onto the home page, then
 * may select rows or open one of the page's dialogs over it. Every row it uses comes from the
 * wanted-rows provider, awaited on the home page, so each open function works on the rows as
 * loaded. The group is a constant at namespace scope, so its pages join screenPages() before
 * main() runs.
 */
#include <QLineEdit>
#include <QTest>

#include "providers.h"
#include "screen_pages.h"
#include "support/test_support.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"
#include "ui/shared/quantity_field.h"
#include "ui/wanted/wanted_dialogs.h"
#include "ui/wanted/wanted_page.h"

namespace kelvara::tools {

namespace {

// Blocks until the provider has a value for the home page, so a page never opens against a read
// still pending.
QList<WantedRow> wantedRows(ScreenContext &c)
{
    return test::await(c.providers.wantedRowsProvider().awaitValue(c.home()));
}

ui::wanted::WantedPage *openPage(ScreenContext &c)
{
    auto *page = new ui::wanted::WantedPage(c.providers);
    ui::pushPage(c.home(), page);
    return page;
}

// The editor of the first row with a quantity it refuses, typed over the row's.
void openRefusingEditor(ScreenContext &c)
{
    openPage(c);
    ui::wanted::showWantedEditor(c.home(), c.providers, wantedRows(c).constFirst());
    // The editor is taken as the top dialog of the home page's host; the run stops when that is
    // not the editor, so no picture shows the wrong state.
    auto *editor = qobject_cast<ui::wanted::WantedEditorDialog *>(ui::DialogHost::of(c.home()).top());
    if (!editor)
        qFatal("the wanted-row editor did not open");
    QTest::keyClicks(editor->quantityField()->lineEdit(), QStringLiteral("1000003"));
}

const ScreenPageGroup wantedPages({
    {QStringLiteral("wanted"), [](ScreenContext &c) { openPage(c); }},
    {QStringLiteral("wanted-selection"),
     [](ScreenContext &c) {
         ui::wanted::WantedPage *page = openPage(c);
         const QList<WantedRow> all = wantedRows(c);
         // Toggles the rows at indices 0, 2 and 4, skipping the odd ones.
         for (int i = 0; i < 3 && i < all.size(); ++i)
             page->toggle(all.at(i * 2).item.id);
     }},
    {QStringLiteral("wanted-editor"),
     [](ScreenContext &c) {
         openPage(c);
         const QList<WantedRow> all = wantedRows(c);
         // A row with notes, if any.
         WantedRow shown = all.first();
         // With no row that has notes, the first row stays the one shown.
         for (const WantedRow &row : all) {
             if (!row.item.notes.isEmpty()) {
                 shown = row;
                 break;
             }
         }
         ui::wanted::showWantedEditor(c.home(), c.providers, shown);
     }},
    {QStringLiteral("wanted-editor-refused"), openRefusingEditor},
    {QStringLiteral("wanted-receive"),
     [](ScreenContext &c) {
         openPage(c);
         const archive::LocationTree tree = test::await(c.providers.locationTreeProvider().awaitValue(c.home()));
         // Two rows and one wanted in any condition, whose condition the dialog asks.
         const QList<WantedRow> all = wantedRows(c);
         // mid gives the first two rows, or fewer on a shorter list; the first row in any
         // condition is then appended, and it may be one of those two.
         QList<WantedRow> received = all.mid(0, 2);
         for (const WantedRow &row : all) {
             if (row.item.condition == archive::condition::any) {
                 received.append(row);
                 break;
             }
         }
         ui::wanted::showReceiveDialog(c.home(), c.providers, received, tree);
     }},
});

} // namespace

} // namespace kelvara::tools
