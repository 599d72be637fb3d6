// The sets pages over the real catalogue (about 26,000 sets) and an archive of 20,000 lots in 2,000
// places, in a 1280 x 800 window, with the providers already computed as a running program has them:
// - sets_search_ms, sets_search_worst_ms: from the last keystroke of a query to its sets painted,
//   median and worst over "75192", "falcon", "castle", "1" and "a", each typed 5 times;
// - set_detail_open_ms: from pushing the detail page of one of the five sets with the most lines to
//   its build check painted (median of the five, each loaded for the first time);
// - set_detail_copies_ms: from a click on the copies' plus to the page painted again (median of 20);
// - part_out_ms: from "Add" in the part-out dialog (capacity check, write) to the dialog closed and
//   the page painted (median of 5).
#include <algorithm>
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app_services.h"
#include "bench_support.h"
#include "data/catalog/catalog_repository.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/sets/part_out_dialog.h"
#include "ui/sets/set_detail_page.h"
#include "ui/shared/location_dropdown.h"
#include "ui/sets/sets_page.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"

using namespace kelvara;
using ui::sets::SetDetailPage;

namespace {

const int lotCount = bench::sized(20000, 2000);
const QStringList queries{"75192", "falcon", "castle", "1", "a"};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    bench::requireSharedData({QStringLiteral("rebrickable/sets.csv.gz")});
    const bench::PictureFreePages pictures;
    const bench::SeededHome home(lotCount);
    Providers providers(home.services());
    const auto settled = [&providers] {
        return providers.catalogStatusProvider().isReady() && providers.colorsByIdProvider().isReady()
            && providers.lotsProvider().isReady() && providers.locationTreeProvider().isReady()
            && providers.occupancyProvider().isReady() && providers.wantedProvider().isReady();
    };
    bench::waitUntil(settled, "the providers");

    bench::BenchWindow benchWindow;
    QWidget &window = benchWindow.window;
    auto *setsPage = new ui::sets::SetsPage(providers, &window);
    setsPage->resize(window.size());
    benchWindow.show();

    // Searching: every query but its last character typed and answered, then the last keystroke
    // timed to its sets painted.
    QLineEdit *field = setsPage->searchField();
    std::vector<double> searchTimes;
    for (int round = 0; round < bench::sized(5, 1); ++round) {
        for (const QString &query : queries) {
            field->clear();
            QTest::keyClicks(field, query.chopped(1));
            bench::waitUntil([&] { return setsPage->isAnswered(); }, "the answer before the last key");
            QCoreApplication::processEvents();
            searchTimes.push_back(bench::paintedMs(window, [&] {
                QTest::keyClicks(field, query.right(1));
                bench::waitUntil([&] { return setsPage->isAnswered(); }, "the answer");
            }));
            if (setsPage->tiles().isEmpty())
                qFatal("no sets for %s", qPrintable(query));
        }
    }
    delete setsPage;

    // The five sets with the most inventory lines, minifigures' parts included.
    const QStringList largest = test::await(providers.catalogRepoProvider().current()->database()->run(
        [](db::Connection &c) {
            QStringList sets;
            c.query(QStringLiteral("SELECT i.set_num FROM inventory_parts ip JOIN inventories i ON i.id = "
                                   "ip.inventory_id JOIN sets s ON s.set_num = i.set_num GROUP BY i.set_num "
                                   "ORDER BY count(*) DESC, i.set_num LIMIT 5"),
                    [&](db::Statement &row) { sets.append(row.text(0)); });
            return sets;
        }));
    if (largest.size() < 5)
        qFatal("the catalogue has too few sets with an inventory");

    const auto openDetail = [&](const QString &setNum) {
        auto *page = new SetDetailPage(providers, setNum);
        ui::pushPage(&window, page);
        bench::waitUntil([page] { return page->currentBody() == page->contentView(); }, "the build check");
        window.repaint();
        return page;
    };
    std::vector<double> openTimes;
    for (const QString &setNum : largest) {
        QElapsedTimer timer;
        timer.start();
        SetDetailPage *page = openDetail(setNum);
        openTimes.push_back(bench::msSince(timer));
        ui::leavePage(page);
        QCoreApplication::processEvents();
    }

    // Copies: the page rebuilt and painted for each click on plus.
    SetDetailPage *page = openDetail(largest.constFirst());
    std::vector<double> copiesTimes;
    for (int run = 0; run < bench::sized(20, 1); ++run) {
        copiesTimes.push_back(bench::paintedMs(window, [&] { QTest::mouseClick(page->plusButton(), Qt::LeftButton); }));
        if (page->copies() != 2 + run)
            qFatal("the plus button did not add a copy");
    }
    page->setCopies(1);

    // Part-out: the set's parts without a place, each run after the estimate has settled.
    std::vector<double> partOutTimes;
    for (int run = 0; run < bench::sized(5, 1); ++run) {
        bench::waitUntil(settled, "the estimate");
        QTest::mouseClick(page->partOutButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<ui::sets::PartOutDialog *>(ui::DialogHost::of(&window).top());
        if (!dialog)
            qFatal("the part-out dialog did not open");
        // "No location", chosen as the user does: the dialog starts with nothing chosen.
        QComboBox *places = dialog->locationDropdown()->comboBox();
        places->setCurrentIndex(0);
        Q_EMIT places->activated(0);
        if (!dialog->addPartsButton()->isEnabled())
            qFatal("the part-out dialog does not take the choice");
        QCoreApplication::processEvents();
        partOutTimes.push_back(bench::paintedMs(window, [&] {
            QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
            bench::waitUntil(
                [&] {
                    ui::Dialog *top = ui::DialogHost::of(&window).top();
                    if (top && top != dialog)
                        qFatal("the capacity check asked a question");
                    return !top;
                },
                "the dialog to close");
        }));
    }
    ui::leavePage(page);

    bench::report("sets_search_ms", bench::median(searchTimes), "ms");
    bench::report("sets_search_worst_ms", *std::max_element(searchTimes.begin(), searchTimes.end()), "ms");
    bench::report("set_detail_open_ms", bench::median(openTimes), "ms");
    bench::report("set_detail_copies_ms", bench::median(copiesTimes), "ms");
    bench::report("part_out_ms", bench::median(partOutTimes), "ms");
    return 0;
}
