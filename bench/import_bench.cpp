// Exporting and importing a whole inventory: 20,000 lots of real parts in the 2,000 places of a
// large storage, over the real catalogue, in a 1280 x 800 window. Every lot is exported to a
// BrickStore file through the export dialogs (those in colours BrickLink lacks stay out), the
// lots are deleted, and the file is imported back into the same places, as a backup is
// restored. export_ms: the save dialog confirmed to the message shown; import_open_ms: the file
// chosen to the import dialog shown; import_write_ms: Import pressed to the dialog closed after
// the write (a capacity question is answered as soon as it shows); import_ui_block_ms: the
// longest stretch the UI thread went without its event loop from the file chosen to the write
// done.
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/exchange/exchange_actions.h"
#include "ui/exchange/export_dialogs.h"
#include "ui/exchange/import_dialog.h"
#include "ui/file_dialog_driver.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/message_area.h"
#include "ui/view_test_support.h"

using namespace kelvara;

namespace {

const int lotCount = bench::sized(20000, 2000);

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 piecesOf(const QList<archive::Lot> &lots)
{
    qint64 pieces = 0;
    for (const archive::Lot &lot : lots)
        pieces += lot.quantity;
    return pieces;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::requireSharedData({QStringLiteral("rebrickable/parts.csv.gz")});
    const bench::SeededHome home(lotCount);
    AppServices &services = home.services();
    const qint64 pieces = home.pieces();
    Providers providers(services);

    bench::applyTheme();
    test::TestWindow window({1280, 800});
    auto *layout = new QVBoxLayout(&window.window);
    auto *page = new QWidget;
    layout->addWidget(page);
    if (!window.show())
        qFatal("the window was not shown");
    ui::DialogHost &dialogs = ui::DialogHost::of(page);
    ui::MessageArea &messages = ui::MessageArea::of(page);
    const auto lotsAre = [&providers](qint64 count, qint64 total) {
        const QList<archive::Lot> *lots = providers.lotsProvider().value();
        return providers.lotsProvider().isReady() && lots && lots->size() == count && piecesOf(*lots) == total;
    };
    bench::waitUntil([&] { return lotsAre(lotCount, pieces) && providers.inventoryRowsProvider().isReady(); }, "the rows");

    // --- export ---
    ui::exchange::exportLots(page, providers);
    bench::waitUntil([&] { return qobject_cast<ui::exchange::ExportFormatDialog *>(dialogs.top()); }, "the format dialog");
    QTest::mouseClick(qobject_cast<ui::exchange::ExportFormatDialog *>(dialogs.top())->exportButton(), Qt::LeftButton);
    // The lots in colours that BrickLink lacks are named first: "Write the rest".
    QPointer<ui::AlertDialog> answered;
    bench::waitUntil(
        [&] {
            auto *question = qobject_cast<ui::AlertDialog *>(dialogs.top());
            if (question && question != answered && !qobject_cast<ui::exchange::ExportFormatDialog *>(question)) {
                answered = question;
                QTest::mouseClick(question->buttons().constLast(), Qt::LeftButton);
            }
            return test::saveFileDialog() != nullptr;
        },
        "the save dialog");
    QFileDialog *save = test::saveFileDialog();
    save->setDirectory(home.path());
    test::fileNameField(save)->setText(QStringLiteral("backup"));
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(test::acceptButton(save), Qt::LeftButton);
    bench::waitUntil([&] { return !messages.text().isEmpty(); }, "the export");
    const double exportMs = msSince(timer);
    const QString path = home.filePath(QStringLiteral("backup.bsx"));
    if (!messages.text().startsWith(QStringLiteral("Exported ")))
        qFatal("the export failed: %s", qPrintable(messages.text()));
    messages.clearMessage();
    // Lots in colours that BrickLink lacks stay out of the file: the restore brings back the rest.
    const kelvara::exchange::ExchangeReadResult backup =
        kelvara::exchange::readExchangeFile(kelvara::exchange::ExchangeFormat::brickStore, test::readFile(path));

    // --- the lots go, as before a backup is restored ---
    QStringList ids;
    for (const archive::Lot &lot : *providers.lotsProvider().value())
        ids.append(lot.id);
    test::await(providers.archiveRepoProvider().current()->deleteLots(ids));
    bench::waitUntil([&] { return lotsAre(0, 0) && providers.occupancyProvider().isReady(); }, "the lots to go");

    // --- import ---
    bench::UiBlockMonitor monitor;
    monitor.start();
    timer.start();
    ui::exchange::importChosenFile(page, providers, path);
    ui::exchange::ImportDialog *dialog = nullptr;
    bench::waitUntil(
        [&] {
            dialog = qobject_cast<ui::exchange::ImportDialog *>(dialogs.top());
            return dialog && dialog->isVisible();
        },
        "the import dialog");
    const double openMs = msSince(timer);
    if (!dialog->fileLocationsBox() || !dialog->fileLocationsBox()->isChecked())
        qFatal("the file's places were not offered");

    timer.start();
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    bench::waitUntil(
        [&] {
            ui::Dialog *top = dialogs.top();
            if (top && top != dialog) {
                // The capacity question, answered as soon as it shows: the user's wait is none.
                auto *question = qobject_cast<ui::AlertDialog *>(top);
                if (!question)
                    qFatal("an unexpected dialog opened");
                QTest::mouseClick(question->buttons().constLast(), Qt::LeftButton);
                return false;
            }
            return top == nullptr;
        },
        "the import");
    const double writeMs = msSince(timer);
    monitor.stop();
    if (!messages.text().isEmpty())
        qFatal("the import failed: %s", qPrintable(messages.text()));
    // Lots equal in part, colour, condition and place come back as one.
    QSet<QString> distinct;
    for (const kelvara::exchange::ExchangeLot &lot : backup.lots)
        distinct.insert(QStringList{lot.partNum, QString::number(lot.colorId), lot.condition.value_or(QString()),
                                    lot.remarks}
                            .join(QChar(0)));
    bench::waitUntil([&] { return lotsAre(distinct.size(), backup.pieces()); }, "the imported lots");

    bench::report("export_ms", exportMs, "ms");
    bench::report("import_open_ms", openMs, "ms");
    bench::report("import_write_ms", writeMs, "ms");
    bench::report("import_ui_block_ms", monitor.longestMs(), "ms");
    return 0;
}
