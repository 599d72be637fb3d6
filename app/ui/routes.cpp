/*
 * Each route here is a thin call into the module that owns the screen, so only this file depends
 * on those modules. Pages are built with the provider hub and handed to pushPage together with the
 * starting widget. Dialogs and actions are forwarded, and their futures are returned as they come
 * back. Two routes hold logic of their own: openLocationView maps a place to its grid cell once
 * the location tree is there, and linkAndSync chains the link dialog into a sync started by the
 * user.
 */
#include "ui/routes.h"

#include "future_failure.h"
#include <QBoxLayout>
#include <QPointer>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/actions/sync_action.h"
#include "ui/color_wheel/color_wheel.h"
#include "ui/exchange/exchange_actions.h"
#include "ui/grid/grid_page.h"
#include "ui/inventory/inventory_page.h"
#include "ui/labels_page/labels_page.h"
#include "ui/locations/location_editor_dialog.h"
#include "ui/locations/location_menu.h"
#include "ui/locations/location_series_dialog.h"
#include "ui/locations/locations_page.h"
#include "ui/online/devices_page.h"
#include "ui/online/link_dialog.h"
#include "ui/placement/placement_page.h"
#include "ui/quick_add/quick_add_panel.h"
#include "ui/recognition/photo_batch_page.h"
#include "ui/recognition/photo_recognition_page.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/sets/set_detail_page.h"
#include "ui/shared/grid_place.h"
#include "ui/shared/language.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/top_bar.h"
#include "ui/wanted/wanted_page.h"
#include "ui/where_is/where_is_page.h"

namespace kelvara::ui::routes {

namespace {

using L = l10n::AppLocalizations;

} // namespace

// --- pages ---

void openWhereIs(QWidget *context, Providers &providers, const QString &query)
{
    pushPage(context, new where_is::WhereIsPage(providers, query));
}

void openPlacement(QWidget *context, Providers &providers)
{
    pushPage(context, new placement::PlacementPage(providers));
}

void openWantedList(QWidget *context, Providers &providers)
{
    pushPage(context, new wanted::WantedPage(providers));
}

void openInventory(QWidget *context, Providers &providers, const std::optional<QString> &placeId)
{
    // A given place pushes the inventory page itself. Without one, the page is wrapped below a top
    // bar of its own.
    if (placeId) {
        pushPage(context, new inventory::InventoryPage(providers, placeId));
        return;
    }
    // Every lot, as the home page shows them, under a bar of its own.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // Zero margins and spacing keep the bar and the page flush against each other and against the
    // window.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new TopBar(page);
    column->addWidget(bar);
    // A stretch of 1 gives the inventory all the height that the bar leaves.
    column->addWidget(new inventory::InventoryPage(providers), 1);
    // The catalogue's "Inventory", the same word in every language.
    onLanguageChanged(bar, [bar](const L &l) { bar->setTitle(l.importToInventory()); });
    pushPage(context, page);
}

QWidget *createInventoryPanel(Providers &providers, const QString &placeId, std::function<void()> onClose)
{
    return new inventory::InventoryPage(providers, placeId, std::move(onClose));
}

void openLabels(QWidget *context, Providers &providers, const std::optional<QString> &placeId)
{
    pushPage(context, new labels_page::LabelsPage(providers, placeId));
}

void openGrid(QWidget *context, Providers &providers, const QString &placeId, const std::optional<QString> &highlightId)
{
    pushPage(context, new grid::GridPage(providers, placeId, highlightId));
}

void openLocationView(QWidget *context, Providers &providers, const QString &placeId)
{
    // The lambda captures `providers` by reference, so the hub must outlive any wait for the tree.
    // When gridPlaceOf finds a cell, the lambda opens that cell's grid with the cell highlighted;
    // otherwise it opens the place's inventory.
    const auto open = [context, &providers, placeId](const archive::LocationTree &tree) {
        if (const std::optional<GridPlace> cell = gridPlaceOf(tree, placeId))
            openGrid(context, providers, cell->gridId, cell->cellId);
        else
            openInventory(context, providers, placeId);
    };
    FutureProvider<archive::LocationTree> &trees = providers.locationTreeProvider();
    // Not the last tree while a newer one is being made: the place may be new.
    if (trees.isReady()) {
        // A ready provider is used at once, with no wait and no failure path.
        open(*trees.value());
        return;
    }
    // The continuation runs in `context`'s context. A provider error goes to `context`'s message
    // area, and nothing is opened in that case.
    onFailure(trees.awaitValue(context).then(context, open), context, [context](const ProviderError &error) {
        MessageArea::of(context).showFailure(error);
    });
}

void openSetDetail(QWidget *context, Providers &providers, const QString &setNum)
{
    pushPage(context, new sets::SetDetailPage(providers, setNum));
}

void openPhotoFinder(QWidget *context, Providers &providers)
{
    where_is::findPartFromPhoto(context, providers);
}

void openPhotoBatch(QWidget *context, Providers &providers, const std::optional<QString> &placeId, bool wanted)
{
    pushPage(context, new recognition::PhotoBatchPage(providers, placeId, wanted));
}

// --- panels and dialogs ---

QFuture<void> openQuickAdd(QWidget *context, Providers &providers, const QuickAddOptions &options)
{
    // Only the place and the wanted flag are passed on, in that order.
    return quick_add::showQuickAdd(context, providers, {options.placeId, options.wanted});
}

void openPlaceEditor(QWidget *context, Providers &providers, const std::optional<archive::Location> &parent,
                     const std::optional<archive::Location> &existing)
{
    locations::showLocationEditor(context, providers, parent, existing);
}

void openSeriesDialog(QWidget *context, Providers &providers, const archive::Location &parent)
{
    locations::showSeriesDialog(context, providers, parent);
}

void confirmDeletePlace(QWidget *context, Providers &providers, const archive::Location &place)
{
    locations::confirmDeleteLocation(context, providers, place);
}

QFuture<std::optional<int>> showColorWheel(QWidget *context, Providers &,
                                           const QList<catalog::CatalogColor> &colors, const QSet<int> &partColors,
                                           const QList<int> &recentColorIds, std::optional<int> selectedId)
{
    // The provider hub is not passed on; the colour wheel gets only the colour lists and the
    // selection.
    return ui::showColorWheel(context, colors, partColors, recentColorIds, selectedId);
}

QWidget *placeMenuHeader(QWidget *, Providers &, const archive::Location &place)
{
    // The header is built from the place alone; `context` and the hub are not used.
    return new locations::LocationMenuHeader(place);
}

// --- actions ---

QFuture<bool> confirmPhotoUpload(QWidget *context, Providers &providers)
{
    return recognition::confirmPhotoUpload(context, providers);
}

QFuture<std::optional<catalog::PartSearchResult>> recognizePart(QWidget *context, Providers &providers)
{
    return recognition::recognizePartFromPhoto(context, providers);
}

QFuture<void> importFile(QWidget *context, Providers &providers, const ImportOptions &options)
{
    return exchange::importFile(context, providers, options);
}

QFuture<void> exportLots(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &lotIds)
{
    return exchange::exportLots(context, providers, lotIds);
}

QFuture<void> exportWanted(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &ids)
{
    return exchange::exportWanted(context, providers, ids);
}

QFuture<sync::SyncRun> runSync(QWidget *context, Providers &providers, SyncMode mode)
{
    return ui::runSync(context, providers, mode);
}

QFuture<bool> showOnlineLinkDialog(QWidget *context, Providers &providers, const std::optional<QString> &code)
{
    return online::showOnlineLinkDialog(context, providers, code);
}

QFuture<void> linkAndSync(QWidget *context, Providers &providers, const std::optional<QString> &code)
{
    // A QPointer becomes null when the widget is destroyed, so a caller that is gone while the
    // dialog is open is detected before the sync.
    QPointer<QWidget> caller = context;
    return showOnlineLinkDialog(context, providers, code).then([caller, &providers](bool linked) {
        // When the user is not linked, or the caller is gone, a finished future ends the chain
        // without a sync.
        if (!linked || !caller)
            return QtFuture::makeReadyFuture();
        // The SyncRun is dropped so that both branches return QFuture<void>. unwrap flattens the
        // nested future, so the returned future ends after the sync and not when the dialog
        // closes.
        return ui::runSync(caller, providers, SyncMode::user).then([](const sync::SyncRun &) {});
    }).unwrap();
}

void openOnlineDevices(QWidget *context, Providers &providers)
{
    pushPage(context, new online::OnlineDevicesPage(providers));
}

} // namespace kelvara::ui::routes
