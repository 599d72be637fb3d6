// The wanted list page over the real catalogue with 5,000 wanted items and 20,000 lots in 2,000
// places, in a 1280 x 800 window. wanted_page_open_ms: from pushing the page to its list's first
// painted frame (median of 5 pages). wanted_filter_ms: from a keystroke in the search field to
// the list painted again (median of 20 keystrokes, typed and erased). wanted_receive_ms: 500
// selected rows, from the press on "Add" of the receive dialog (a shelf, so that the capacity
// check runs in full) to the dialog closed (median of 3).
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/navigator.h"
#include "ui/shared/selection_bar.h"
#include "ui/wanted/wanted_dialogs.h"
#include "ui/wanted/wanted_list_view.h"
#include "ui/wanted/wanted_page.h"

using namespace kelvara;

namespace {

const int lotCount = bench::sized(20000, 2000);
const int wantedCount = bench::sized(5000, 500);
const int receivedRows = bench::sized(500, 50);

void addWanted(AppServices &services, int count, int offset)
{
    const QList<std::pair<QString, int>> pairs = bench::catalogElements(services);
    QList<archive::WantedImportRow> rows;
    for (int i = 0; i < count; ++i) {
        const std::pair<QString, int> &pair = pairs.at((offset + i) * 7919 % pairs.size());
        rows.append({pair.first, pair.second, QList<QString>{"N", "U", "X"}.at(i % 3),
                     i % 5 == 0 ? QStringLiteral("for the castle") : QString(), 1 + i % 9});
    }
    test::await(services.archive().repository()->addWanted(rows));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::requireSharedData({QStringLiteral("rebrickable/parts.csv.gz")});
    const bench::PictureFreePages pictures;
    const bench::SeededHome home(lotCount);
    AppServices &services = home.services();
    addWanted(services, wantedCount, 0);
    Providers providers(services);
    const auto wantedRows = [&] {
        bench::waitUntil(
            [&] {
                return providers.wantedRowsProvider().isReady() && providers.locationTreeProvider().isReady()
                    && providers.occupancyProvider().isReady();
            },
            "the wanted rows");
        return providers.wantedRowsProvider().value()->size();
    };
    // Items of the same part, colour and condition merge: nearly all are rows of their own.
    if (wantedRows() < wantedCount * 9 / 10)
        qFatal("the wanted rows are not all there");

    bench::BenchWindow benchWindow;
    QWidget &window = benchWindow.window;
    benchWindow.show();

    std::vector<double> opens;
    ui::wanted::WantedPage *page = nullptr;
    for (int run = 0; run < bench::sized(5, 1); ++run) {
        if (page)
            ui::leavePage(page);
        test::settle(50);
        QElapsedTimer timer;
        timer.start();
        page = new ui::wanted::WantedPage(providers);
        bench::PaintCounter painted(page->listView()->viewport());
        ui::pushPage(&window, page);
        bench::waitUntil([&] { return painted.paints > 0; }, "the first frame");
        opens.push_back(bench::msSince(timer));
    }
    bench::report("wanted_page_open_ms", bench::median(opens), "ms");

    // Typed and erased: "30", "300", "3001", then back to nothing, five times.
    std::vector<double> filters;
    bench::PaintCounter painted(page->listView()->viewport());
    for (int run = 0; run < bench::sized(5, 1); ++run) {
        for (const Qt::Key key : {Qt::Key_3, Qt::Key_0, Qt::Key_0, Qt::Key_1, Qt::Key_Backspace, Qt::Key_Backspace,
                                  Qt::Key_Backspace, Qt::Key_Backspace}) {
            const int before = painted.paints;
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(page->searchField(), key);
            bench::waitUntil([&] { return painted.paints > before; }, "the list painted again");
            filters.push_back(bench::msSince(timer));
        }
    }
    bench::report("wanted_filter_ms", bench::median(filters), "ms");

    std::vector<double> receives;
    for (int run = 0; run < bench::sized(3, 1); ++run) {
        const QList<WantedRow> rows = *providers.wantedRowsProvider().value();
        for (int i = 0; i < receivedRows; ++i)
            page->toggle(rows.at(i * 7).item.id);
        page->receiveSelected();
        ui::wanted::ReceiveDialog *dialog = nullptr;
        bench::waitUntil(
            [&] {
                return (dialog = qobject_cast<ui::wanted::ReceiveDialog *>(ui::DialogHost::of(&window).top())) != nullptr;
            },
            "the receive dialog");
        // Chosen as the user does: the dialog starts with no place and Add waits for a choice.
        QComboBox *places = dialog->locationField()->comboBox();
        places->setCurrentIndex(places->findData(QStringLiteral("shelf%1").arg(run)));
        if (places->currentIndex() < 1)
            qFatal("no shelf to receive into");
        Q_EMIT places->activated(places->currentIndex());
        if (!dialog->addButton()->isEnabled())
            qFatal("the receive dialog does not take the place");
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        bench::waitUntil([&] { return ui::DialogHost::of(&window).dialogs().isEmpty(); }, "the dialog closed");
        receives.push_back(bench::msSince(timer));
        // The rows again, for the next run.
        addWanted(services, receivedRows, 100000 + run * receivedRows);
        bench::waitUntil([&] { return !page->selection() && providers.wantedRowsProvider().isReady(); }, "the selection ended");
        wantedRows();
        test::settle(50);
    }
    bench::report("wanted_receive_ms", bench::median(receives), "ms");
    return 0;
}
