// The import and export of exchange files: the settings page's section, the import dialog over a
// BrickStore backup (for the inventory) and over a BrickLink wanted list, the two export dialogs
// and the question before a BrickLink file that leaves lots out and brings others back in another
// colour, or that none of the lots chosen can be written.
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "data/exchange/exchange_formats.h"
#include "l10n/app_localizations.h"
#include "screen_pages.h"
#include "ui/exchange/exchange_actions.h"
#include "ui/exchange/export_dialogs.h"
#include "ui/exchange/import_dialog.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/settings/settings_page.h"
#include "ui/shared/dialog_host.h"

namespace kelvara::tools {

namespace {

// Lots whose remarks name places of the demo archive, one whose remarks name none, a part the
// catalogue lacks, one it has but for the byte-order mark behind it, and what the import leaves
// out: a minifigure, a colour without a Rebrickable id and a quantity of 0.
const char kBackup[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<BrickStoreXML>
 <Inventory>
  <Item><ItemID>3001</ItemID><ItemTypeID>P</ItemTypeID><ColorID>5</ColorID><Qty>12</Qty><Condition>N</Condition><Remarks>Workshop › Shelving unit › Top shelf</Remarks></Item>
  <Item><ItemID>3023</ItemID><ItemTypeID>P</ItemTypeID><ColorID>11</ColorID><Qty>40</Qty><Condition>U</Condition><Remarks>Drawer 3</Remarks></Item>
  <Item><ItemID>3069b</ItemID><ItemTypeID>P</ItemTypeID><ColorID>1</ColorID><Qty>1250</Qty><Remarks>Garage › Shelf 4</Remarks><Comments>from the castle</Comments></Item>
  <Item><ItemID>973pb1234c01</ItemID><ItemTypeID>P</ItemTypeID><ColorID>1</ColorID><Qty>1</Qty><Condition>N</Condition></Item>
  <Item><ItemID>3003)" "\xEF\xBB\xBF" R"(</ItemID><ItemTypeID>P</ItemTypeID><ColorID>5</ColorID><Qty>4</Qty><Condition>N</Condition></Item>
  <Item><ItemID>sw0001a</ItemID><ItemTypeID>M</ItemTypeID><ColorID>0</ColorID><Qty>1</Qty></Item>
  <Item><ItemID>3004</ItemID><ItemTypeID>P</ItemTypeID><ColorID>30</ColorID><Qty>6</Qty></Item>
  <Item><ItemID>3005</ItemID><ItemTypeID>P</ItemTypeID><ColorID>11</ColorID><Qty>0</Qty></Item>
 </Inventory>
</BrickStoreXML>
)";

const char kWanted[] = R"(<INVENTORY>
 <ITEM><ITEMTYPE>P</ITEMTYPE><ITEMID>3001</ITEMID><COLOR>86</COLOR><MINQTY>25</MINQTY><REMARKS>castle wall</REMARKS><NOTIFY>N</NOTIFY></ITEM>
 <ITEM><ITEMTYPE>P</ITEMTYPE><ITEMID>4073</ITEMID><COLOR>85</COLOR><MINQTY>100</MINQTY><CONDITION>N</CONDITION><NOTIFY>N</NOTIFY></ITEM>
 <ITEM><ITEMTYPE>P</ITEMTYPE><ITEMID>3023</ITEMID><COLOR>3</COLOR><MINQTY>8</MINQTY><NOTIFY>N</NOTIFY></ITEM>
</INVENTORY>
)";

// Opens the import dialog of a file already read and waits until it shows.
void openImport(ScreenContext &c, const QString &fileName, kelvara::exchange::ExchangeFormat format, const char *text,
                bool toWanted)
{
    const kelvara::exchange::ExchangeReadResult read = kelvara::exchange::readExchange(format, QString::fromUtf8(text));
    ui::exchange::showImportDialog(c.home(), c.providers, fileName, read, toWanted);
    if (!QTest::qWaitFor([&c] { return qobject_cast<ui::exchange::ImportDialog *>(ui::DialogHost::of(c.home()).top()); },
                         20000))
        qFatal("the import dialog did not open");
}

const ScreenPageGroup exchangePages({
    {QStringLiteral("settings-exchange"),
     [](ScreenContext &c) {
         c.app.homePage()->setDestination(ui::HomeDestination::settings);
         auto *settings = qobject_cast<ui::SettingsPage *>(c.app.homePage()->currentPage());
         if (!settings)
             qFatal("the settings page did not open");
         settings->scrollArea()->ensureWidgetVisible(settings->importButton(), 0, 240);
     }},
    {QStringLiteral("import-inventory"),
     [](ScreenContext &c) {
         openImport(c, QStringLiteral("mobile_police_station_with_helicopter_backup_60047288.bsx"),
                    kelvara::exchange::ExchangeFormat::brickStore, kBackup, false);
     }},
    {QStringLiteral("import-wanted"),
     [](ScreenContext &c) {
         openImport(c, QStringLiteral("wanted.xml"), kelvara::exchange::ExchangeFormat::brickLinkXml, kWanted, false);
     }},
    {QStringLiteral("export-lots"),
     [](ScreenContext &c) { ui::showDialog(c.home(), new ui::exchange::ExportFormatDialog(1234)); }},
    {QStringLiteral("export-wanted"),
     [](ScreenContext &c) { ui::showDialog(c.home(), new ui::exchange::WantedExportDialog(12)); }},
    {QStringLiteral("export-unwritable"),
     [](ScreenContext &c) {
         const std::optional<ui::exchange::ColorsQuestion> question = ui::exchange::colorsQuestion(
             l10n::AppLocalizations::of(c.home()),
             {.lots = 12,
              .pieces = 80,
              .examples = QStringLiteral("3001 Trans-Light Royal Blue, 3023 Metal, 3710 Chrome Red, …"),
              .writable = 1222},
             {{QStringLiteral("Pearl Titanium"), QStringLiteral("Pearl Dark Gray"), 12},
              {QStringLiteral("Medium Bluish Violet"), QStringLiteral("Medium Violet"), 2},
              {QStringLiteral("Pastel Blue"), QStringLiteral("Maersk Blue"), 1}},
             false);
         ui::exchange::confirmWritingColors(c.home(), *question);
     }},
    // Every lot chosen in a colour no BrickLink file holds: nothing left to write.
    {QStringLiteral("export-nothing-writable"),
     [](ScreenContext &c) {
         const std::optional<ui::exchange::ColorsQuestion> question = ui::exchange::colorsQuestion(
             l10n::AppLocalizations::of(c.home()),
             {.lots = 3, .pieces = 14, .examples = QStringLiteral("3001 Trans-Light Royal Blue, 3023 Metal, 3710 Chrome Red")},
             {}, false);
         ui::exchange::confirmWritingColors(c.home(), *question);
     }},
});

} // namespace

} // namespace kelvara::tools
