// The inventory page over the real catalogue and an archive of 20,000 lots in 2,000 places, in a
// 1280 x 800 window, with the providers already computed as a running program has them:
// - inventory_open_ms: from constructing the page (every lot, the list) to its first painted
//   frame; median of 9;
// - inventory_scroll_frame_ms: one step of the wheel (three rows) and the frame painted, median
//   of 200 steps; the worse of the list and the grid;
// - inventory_filter_ms, inventory_filter_worst_ms: from a key typed into the search to the list
//   painted, typing "3001 red" under the location sort, 10 times; median and worst key;
// - inventory_select_all_ms: from the press on "Select all" with every lot shown to the frame
//   with the bar's count painted; median of 9.
#include <memory>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_services.h"
#include "bench_support.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/inventory/inventory_page.h"
#include "ui/lots/lot_list_area.h"
#include "ui/shared/selection_bar.h"

using namespace kelvara;
using ui::inventory::InventoryPage;

namespace {

const int lotCount = bench::sized(20000, 2000);

// One scroll step after another, each painted: the median frame.
double scrollFrames(QWidget &window, InventoryPage &page)
{
    QScrollBar *bar = page.listArea()->view()->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    std::vector<double> frames;
    for (int step = 0; step < bench::sized(200, 10); ++step)
        frames.push_back(bench::paintedMs(window, [bar] { bar->setValue(bar->value() + bar->singleStep() * 3); }));
    return bench::median(frames);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    bench::requireSharedData({QStringLiteral("rebrickable/parts.csv.gz")});
    const bench::PictureFreePages pictures;
    const bench::SeededHome home(lotCount);
    Providers providers(home.services());
    bench::waitUntil([&] {
        const QList<InventoryRow> *rows = providers.inventoryRowsProvider().value();
        return providers.inventoryRowsProvider().isReady() && providers.locationTreeProvider().isReady()
            && providers.categoryNamesProvider().isReady() && rows && rows->size() == lotCount;
    }, "the providers");

    bench::BenchWindow benchWindow;
    QWidget &window = benchWindow.window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    benchWindow.show();

    // Opening: constructed, laid out and painted once.
    std::vector<double> opens;
    InventoryPage *page = nullptr;
    for (int run = 0; run < bench::sized(9, 1); ++run) {
        delete page;
        QCoreApplication::processEvents();
        opens.push_back(bench::paintedMs(window, [&] {
            page = new InventoryPage(providers);
            layout->addWidget(page);
            QCoreApplication::processEvents();
        }));
        if (page->visible().size() != lotCount)
            qFatal("the page shows %lld lots", qlonglong(page->visible().size()));
    }

    // Scrolling, in the list and in the grid.
    const double listFrame = scrollFrames(window, *page);
    QTest::mouseClick(page->viewButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    const double gridFrame = scrollFrames(window, *page);
    QTest::mouseClick(page->viewButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    // Typing under the location sort, the list painted after each key.
    page->setSort(ui::inventory::InventorySort::location);
    std::vector<double> keys;
    for (int run = 0; run < bench::sized(10, 1); ++run) {
        page->searchEdit()->clear();
        QCoreApplication::processEvents();
        window.repaint();
        for (const QChar key : QStringLiteral("3001 red")) {
            keys.push_back(bench::paintedMs(window, [&] { QTest::keyClick(page->searchEdit(), key.toLatin1()); }));
        }
        // The small archive of the quick mode may hold none.
        if (page->visible().isEmpty() && !bench::quick())
            qFatal("no red 3001 among the lots");
    }
    page->searchEdit()->clear();
    page->setSort(ui::inventory::InventorySort::recent);
    QCoreApplication::processEvents();

    // Selecting every lot shown.
    std::vector<double> selects;
    for (int run = 0; run < bench::sized(9, 1); ++run) {
        QTest::mouseClick(page->selectButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        selects.push_back(bench::paintedMs(
            window, [&] { QTest::mouseClick(page->listArea()->selectionBar()->selectAllButton(), Qt::LeftButton); }));
        if (!page->listArea()->selection() || page->listArea()->selection()->size() != lotCount)
            qFatal("not every lot was selected");
        QTest::mouseClick(page->selectButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    bench::report("inventory_open_ms", bench::median(opens), "ms");
    bench::report("inventory_scroll_frame_ms", std::max(listFrame, gridFrame), "ms");
    bench::report("inventory_filter_ms", bench::median(keys), "ms");
    bench::report("inventory_filter_worst_ms", *std::max_element(keys.begin(), keys.end()), "ms");
    bench::report("inventory_select_all_ms", bench::median(selects), "ms");
    return 0;
}
