// The places page on a large archive: 2,000 places and 20,000 lots, every place and series
// open. The time from constructing the page (its providers ready, as when the destination is
// chosen in a running program) to its first painted frame in a 1280 x 800 window, and the
// median time of one frame while the list scrolls from top to bottom a wheel step at a time
// (the scroll, the rows brought into view, the paint).
#include <limits>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_settings.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "support/fixed_random.h"
#include "support/test_support.h"
#include "ui/locations/location_list.h"
#include "ui/locations/locations_page.h"
#include "ui/locations/open_locations.h"
#include "ui/shared/image_loader.h"

using namespace kelvara;
using namespace kelvara::archive;

namespace {

const int lotCount = bench::sized(20000, 2000);
// Parts with a known size, so that the rows show their fill.
const QStringList parts{"3001", "3003", "3004", "3010", "3020", "3022", "3023", "3024", "3062b", "3069b"};

// Every place with children and every series open.
QStringList everythingOpen(const LocationTree &tree)
{
    QStringList open = ui::locations::allParents(tree);
    const QList<ui::locations::LocationRow> rows = ui::locations::locationRows(
        tree, ui::locations::openSet(open), {}, nullptr, {}, {});
    for (const ui::locations::LocationRow &row : rows) {
        if (row.isSeries())
            open.append(row.key);
    }
    return open;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::applyTheme();
    // Part pictures are asked of a server that answers at once that it is not there.
    catalog::CatalogServer server;
    server.scheme = QStringLiteral("http");
    server.host = QStringLiteral("127.0.0.1");
    server.port = 9;
    catalog::setCatalogServer(server);
    ui::ImageLoader images({});
    ui::ImageLoader::setShared(&images);

    QTemporaryDir home;
    const std::unique_ptr<AppServices> services = AppServices::initialize(home.path());
    bench::seedStorageLots(*services, lotCount, parts, 20261216);
    Providers providers(*services);
    bench::waitUntil([&] {
        return providers.locationTreeProvider().isReady() && providers.locationTotalsProvider().isReady()
            && providers.occupancyProvider().isReady() && providers.inventoryRowsProvider().isReady();
    }, "the providers");
    test::await(ui::locations::saveOpenLocations(services->preferencesStore(),
                                                 everythingOpen(*providers.locationTreeProvider().value())));
    QCoreApplication::processEvents();

    l10n::LocalizationScope scope;
    scope.setSystemLanguages({QStringLiteral("en-US")});
    scope.setPreferredLanguage(QStringLiteral("en"));
    QWidget window;
    scope.attach(&window);
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    QCoreApplication::processEvents();

    // Construction to the first frame with rows, a few times over.
    std::vector<double> openTimes;
    ui::locations::LocationsPage *page = nullptr;
    for (int run = 0; run < bench::sized(5, 1); ++run) {
        delete page;
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        page = new ui::locations::LocationsPage(providers);
        layout->addWidget(page);
        bench::waitUntil([&] { return !page->isLoading() && page->list()->rowWidget(0); }, "the page");
        window.repaint();
        openTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // Scrolling from the top to the bottom, a wheel step (three lines) at a time.
    ui::locations::LocationList *list = page->list();
    QScrollBar *bar = list->verticalScrollBar();
    const int step = 3 * bar->singleStep();
    std::vector<double> frames;
    bar->setValue(0);
    QCoreApplication::processEvents();
    const int steps = bench::sized(std::numeric_limits<int>::max(), 20);
    while (bar->value() < bar->maximum() && int(frames.size()) < steps) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + step);
        // The frame: the posted update of the window is painted and flushed.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    bench::report("locations_page_rows", double(list->content().rows.size()), "rows");
    bench::report("locations_page_open_ms", bench::median(openTimes), "ms");
    bench::report("locations_page_scroll_frame_ms", bench::median(frames), "ms");
    bench::report("locations_page_scroll_frame_p90_ms", bench::percentile(frames, 90), "ms");
    bench::report("locations_page_built_rows", double(list->builtRows()), "rows");
    delete page;
    return 0;
}
