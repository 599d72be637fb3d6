// The quick-add panel over the real catalogue and an archive of 20,000 lots in 2,000 places, in a
// 1280 x 800 window, with the providers already computed as a running program has them:
// - quick_add_open_ms: from the call that opens the panel to its first painted frame (median
//   of 9 openings);
// - quick_add_search_ms, quick_add_search_worst_ms: from the debounce firing (the catalogue
//   asked) to the results painted, median and worst of 50 typed queries;
// - quick_add_add_ms: from "Add and continue" (capacity check, write) to the done line painted,
//   median of 20 adds into a box, each after the estimate has settled from the one before.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app_services.h"
#include "bench_support.h"
#include "data/catalog/catalog_repository.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/quick_add/quick_add_panel.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/quantity_field.h"

using namespace kelvara;
using ui::quick_add::QuickAddPanel;

namespace {

const int lotCount = bench::sized(20000, 2000);

// What users type: numbers, element ids, names with sizes, single words and letters.
const QStringList queries{
    "3001",       "3003",          "brick 2x4",   "brick 2 x 2", "plate 1x2",    "plate 2 x 4",  "300121",
    "302101",     "tile",          "tile 1 x 1",  "slope",       "slope 45",     "technic",      "technic beam",
    "axle",       "pin",           "minifig",     "torso",       "head",         "wheel",        "tyre",
    "window",     "door",          "hinge",       "bracket",     "round",        "cone",         "arch",
    "wedge",      "panel",         "3",           "b",           "t",            "30",           "32",
    "brick",      "plate",         "modified",    "clip",        "bar",          "antenna",      "gear",
    "connector",  "bush",          "dish",        "flag",        "fence",        "ladder",       "technic pin",
    "3069b",
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    bench::requireSharedData({QStringLiteral("rebrickable/parts.csv.gz")});
    const bench::PictureFreePages pictures;
    const bench::SeededHome home(lotCount);
    Providers providers(home.services());
    const auto settled = [&providers] {
        return providers.catalogStatusProvider().isReady() && providers.partFamiliesProvider().isReady()
            && providers.catalogColorsProvider().isReady() && providers.colorsByIdProvider().isReady()
            && providers.locationTreeProvider().isReady() && providers.occupancyProvider().isReady();
    };
    bench::waitUntil(settled, "the providers");

    bench::BenchWindow benchWindow;
    QWidget &window = benchWindow.window;
    benchWindow.show();

    // A box on a shelf, roomy enough for every add.
    const QString box = QStringLiteral("shelf0-b0");
    const auto open = [&] {
        ui::quick_add::showQuickAdd(&window, providers, {box, false});
        auto *panel = qobject_cast<QuickAddPanel *>(ui::DialogHost::of(&window).top());
        if (!panel)
            qFatal("the panel did not open");
        return panel;
    };
    const auto close = [&](QuickAddPanel *panel) {
        panel->dismiss();
        bench::waitUntil([&] { return !ui::DialogHost::of(&window).top(); }, "the panel to close");
        QCoreApplication::processEvents();
    };

    // Opening: the call, the panel laid out, one frame painted.
    std::vector<double> openTimes;
    for (int run = 0; run < bench::sized(9, 1); ++run) {
        QuickAddPanel *panel = nullptr;
        openTimes.push_back(bench::paintedMs(window, [&] {
            panel = open();
            QCoreApplication::processEvents();
        }));
        close(panel);
    }

    // Searching: timed from the catalogue's question to the answer painted.
    QuickAddPanel *panel = open();
    QElapsedTimer searchTimer;
    panel->setPartSearch([&providers, &searchTimer](const QString &text, const QList<int> &categoryIds) {
        searchTimer.start();
        return providers.catalogRepoProvider().current()->search(text, categoryIds);
    });
    std::vector<double> searchTimes;
    bool answered = false;
    QObject::connect(panel->finder(), &ui::quick_add::PartFinder::resultsChanged, panel, [&] {
        window.repaint();
        searchTimes.push_back(bench::msSince(searchTimer));
        answered = true;
    });
    QLineEdit *field = panel->finder()->searchEdit();
    for (const QString &query : queries.mid(0, bench::sized(int(queries.size()), 5))) {
        answered = false;
        field->clear();
        QTest::keyClicks(field, query);
        bench::waitUntil([&] { return answered; }, "an answer");
        if (panel->finder()->results().isEmpty())
            qFatal("no results for %s", qPrintable(query));
    }

    // Adding: 3001 in Red by its element, one piece into a drawer, again and again.
    const catalog::PartSearchResult part =
        test::await(providers.catalogRepoProvider().current()->search(QStringLiteral("300121"))).constFirst();
    std::vector<double> addTimes;
    for (int run = 0; run < bench::sized(20, 1); ++run) {
        panel->selectPart(part);
        bench::waitUntil([&] { return panel->canAdd(); }, "the part");
        bench::waitUntil(settled, "the estimate");
        // One piece, then two: each add's line differs from the one before.
        panel->quantityField()->lineEdit()->setText(QString::number(1 + run % 2));
        const QString before = panel->doneMessage().value_or(QString());
        addTimes.push_back(bench::paintedMs(window, [&] {
            QTest::mouseClick(panel->addAndContinueButton(), Qt::LeftButton);
            bench::waitUntil(
                [&] {
                    if (ui::DialogHost::of(&window).top() != panel)
                        qFatal("the capacity check asked a question");
                    return !panel->part() && panel->doneMessage().value_or(QString()) != before;
                },
                "the done line");
        }));
    }
    close(panel);

    bench::report("quick_add_open_ms", bench::median(openTimes), "ms");
    bench::report("quick_add_search_ms", bench::median(searchTimes), "ms");
    bench::report("quick_add_search_worst_ms", *std::max_element(searchTimes.begin(), searchTimes.end()), "ms");
    bench::report("quick_add_add_ms", bench::median(addTimes), "ms");
    return 0;
}
