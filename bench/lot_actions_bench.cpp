// The bulk move and the lot editor on a large archive: 20,000 lots in 2,000 places, the lots in
// a LotListArea of a 1280 x 800 window. lots_move_ms: 1,000 selected lots, from the press on
// the move dialog's "Move" to the end of selection mode (the lots read, the capacity check, the
// one write); median of 5 moves between two shelves. lot_editor_save_ms: from the press on "Save"
// with a changed quantity to the editor closed (the lot read again, the check, the write);
// median of 9 saves.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "data/archive/archive_repository.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "support/fixed_random.h"
#include "support/test_support.h"
#include "ui/lots/lot_bulk_actions.h"
#include "ui/lots/lot_editor_dialog.h"
#include "ui/lots/lot_list_area.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/image_loader.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/selection_bar.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::archive;

namespace {

const int lotCount = bench::sized(20000, 2000);
const int movedLots = bench::sized(1000, 100);
const QStringList parts{"3001", "3003", "3004", "3010", "3020", "3022", "3023", "3024", "3062b", "3069b"};

// Every estimate the next action waits for is there again.
void settled(Providers &providers)
{
    bench::waitUntil([&] {
        return providers.inventoryRowsProvider().isReady() && providers.locationTreeProvider().isReady()
            && providers.occupancyProvider().isReady() && providers.lotsProvider().isReady();
    }, "the estimates");
    test::settle(50);
}

ui::AlertDialog *topDialog(QWidget *window)
{
    return qobject_cast<ui::AlertDialog *>(ui::DialogHost::of(window).top());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::applyTheme();
    test::pointCatalogServerAtNothing();
    ui::ImageLoader images({});
    ui::ImageLoader::setShared(&images);

    QTemporaryDir home;
    const std::unique_ptr<AppServices> services = AppServices::initialize(home.path());
    bench::seedStorageLots(*services, lotCount, parts, 20261217);
    Providers providers(*services);
    settled(providers);

    l10n::LocalizationScope scope;
    scope.setSystemLanguages({QStringLiteral("en-US")});
    scope.setPreferredLanguage(QStringLiteral("en"));
    QWidget window;
    scope.attach(&window);
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new ui::lots::LotListArea(providers);
    layout->addWidget(area);
    const auto feed = [&] {
        std::shared_ptr<const QList<InventoryRow>> rows = providers.inventoryRowsProvider().sharedValue();
        QList<qsizetype> shown;
        for (qsizetype i = 0; rows && i < rows->size(); ++i)
            shown.append(i);
        area->setLots({rows, shown, providers.locationTreeProvider().sharedValue()});
    };
    providers.inventoryRowsProvider().watch(area, feed);
    feed();
    window.show();
    QCoreApplication::processEvents();

    // 1,000 lots of 1,000 places, moved into one place and back into another.
    const QList<InventoryRow> rows = *providers.inventoryRowsProvider().value();
    QSet<QString> selected;
    for (int i = 0; i < movedLots; ++i)
        selected.insert(rows.at(i).lot.id);
    std::vector<double> moves;
    for (int run = 0; run < bench::sized(5, 1); ++run) {
        area->setSelection(selected);
        QTest::mouseClick(area->selectionBar()->actionButton(), Qt::LeftButton);
        bench::waitUntil([&] { return qobject_cast<ui::lots::MoveLotsDialog *>(topDialog(&window)) != nullptr; }, "the move dialog");
        auto *dialog = qobject_cast<ui::lots::MoveLotsDialog *>(topDialog(&window));
        QComboBox *combo = dialog->chooser()->comboBox();
        // Shelves, which have no inside size: the check runs in full and asks nothing.
        combo->setCurrentIndex(combo->findText(run % 2 == 0 ? QStringLiteral("Place shelf0") : QStringLiteral("Place shelf1")));
        if (combo->currentIndex() < 1)
            qFatal("no shelf to move to");
        Q_EMIT combo->activated(combo->currentIndex());
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(dialog->moveButton(), Qt::LeftButton);
        bench::waitUntil([&] { return !area->selection().has_value(); }, "the move");
        moves.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The rows read again after the write, so that the editor below opens on the lots as
        // they are now.
        const QString shelf = run % 2 == 0 ? QStringLiteral("shelf0") : QStringLiteral("shelf1");
        bench::waitUntil(
            [&] {
                const QList<InventoryRow> *now = providers.inventoryRowsProvider().value();
                return providers.inventoryRowsProvider().isReady() && now
                    && std::all_of(now->cbegin(), now->cend(), [&](const InventoryRow &row) {
                           return !selected.contains(row.lot.id) || row.lot.locationId == shelf;
                       });
            },
            "the moved rows");
        settled(providers);
    }
    bench::report("lots_move_ms", bench::median(moves), "ms");

    std::vector<double> saves;
    for (int run = 0; run < bench::sized(9, 1); ++run) {
        const InventoryRow row = providers.inventoryRowsProvider().value()->at(run);
        ui::lots::showLotEditor(area, providers, row);
        bench::waitUntil([&] { return qobject_cast<ui::lots::LotEditorDialog *>(topDialog(&window)) != nullptr; }, "the lot editor");
        auto *editor = qobject_cast<ui::lots::LotEditorDialog *>(topDialog(&window));
        editor->quantityField()->lineEdit()->setText(QString::number(row.lot.quantity + 1));
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        bench::waitUntil([&] { return ui::DialogHost::of(&window).dialogs().isEmpty(); }, "the save");
        saves.push_back(double(timer.nsecsElapsed()) / 1e6);
        bench::waitUntil(
            [&] {
                const QList<InventoryRow> *now = providers.inventoryRowsProvider().value();
                return providers.inventoryRowsProvider().isReady() && now
                    && std::any_of(now->cbegin(), now->cend(), [&](const InventoryRow &saved) {
                           return saved.lot.id == row.lot.id && saved.lot.quantity == row.lot.quantity + 1;
                       });
            },
            "the saved row");
        settled(providers);
    }
    bench::report("lot_editor_save_ms", bench::median(saves), "ms");
    return 0;
}
