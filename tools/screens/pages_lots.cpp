#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "providers.h"
#include "screen_pages.h"
#include "support/test_support.h"
#include "ui/lots/lot_bulk_actions.h"
#include "ui/lots/lot_editor_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "ui/shared/quantity_field.h"

namespace kelvara::tools {

namespace {

QList<InventoryRow> rows(ScreenContext &c)
{
    return test::await(c.providers.inventoryRowsProvider().awaitValue(c.home()));
}

// The first lot of the demo that has a place and is used, else the first one.
InventoryRow placedUsedLot(ScreenContext &c)
{
    const QList<InventoryRow> all = rows(c);
    for (const InventoryRow &row : all) {
        if (row.lot.locationId && row.lot.condition == archive::condition::used)
            return row;
    }
    return all.first();
}

QSet<QString> firstLots(ScreenContext &c, int count)
{
    QSet<QString> ids;
    for (const InventoryRow &row : rows(c).mid(0, count))
        ids.insert(row.lot.id);
    return ids;
}

ui::lots::LotEditorDialog &openLotEditor(ScreenContext &c)
{
    ui::lots::showLotEditor(c.home(), c.providers, placedUsedLot(c));
    auto *editor = qobject_cast<ui::lots::LotEditorDialog *>(ui::DialogHost::of(c.home()).top());
    if (!editor)
        qFatal("the lot editor did not open");
    return *editor;
}

// The editor with a quantity it refuses typed over the lot's: the field says why, Save is off.
void openRefusingLotEditor(ScreenContext &c)
{
    QTest::keyClicks(openLotEditor(c).quantityField()->lineEdit(), QStringLiteral("1000003"));
}

// Save while another program is in the middle of a change of its own: the lot was not saved, said
// with why, and the editor stays open with the edited quantity.
void openLotEditorSaveKeptOut(ScreenContext &c)
{
    ui::lots::LotEditorDialog &editor = openLotEditor(c);
    editor.quantityField()->lineEdit()->setText(QStringLiteral("25"));
    holdArchive(c, test::DatabaseHeldElsewhere::Keeps::writesOut);
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    waitUntil([&] { return !ui::MessageArea::of(c.home()).text().isEmpty() && editor.saveButton()->isEnabled(); },
              "the save refused");
}

const ScreenPageGroup lotsPages({
    {QStringLiteral("lot-editor"),
     [](ScreenContext &c) { ui::lots::showLotEditor(c.home(), c.providers, placedUsedLot(c)); }},
    {QStringLiteral("lot-editor-refused"), openRefusingLotEditor},
    {QStringLiteral("lot-editor-save-kept-out"), openLotEditorSaveKeptOut},
    {QStringLiteral("lots-move"),
     [](ScreenContext &c) { ui::lots::moveSelectedLots(c.home(), c.providers, firstLots(c, 3)); }},
    {QStringLiteral("lots-delete"),
     [](ScreenContext &c) { ui::lots::deleteSelectedLots(c.home(), c.providers, firstLots(c, 3)); }},
});

} // namespace

} // namespace kelvara::tools
