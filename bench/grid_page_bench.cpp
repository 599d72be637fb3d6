// The grid page of a 52 x 40 container fully divided into 2,080 drawers that hold 20,000 lots,
// in a 1280 x 800 window: the time from constructing the page to its first painted frame, with
// the providers already computed as the places page leaves them (median of 9 pages), and the
// median frame while a selection is dragged across the grid in design mode (move event and
// repaint, 200 moves).
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "support/fixed_random.h"
#include "support/test_support.h"
#include "ui/grid/grid_area.h"
#include "ui/grid/grid_page.h"
#include "ui/grid/grid_view.h"
#include "ui/shared/segmented_switch.h"

using namespace kelvara;
using namespace kelvara::archive;
using kelvara::test::await;

namespace {

constexpr int gridRows = 52;
constexpr int gridCols = 40;
const int lotCount = bench::sized(20000, 2000);
const QStringList partNums{"3001", "3003", "3004", "3010", "3020", "3021", "3022", "3023", "3024", "3039",
                           "3040", "3062b", "3068b", "3069b", "3070b", "3622", "3623", "3666", "3710", "4073"};

QString seedArchive(ArchiveRepository &repo)
{
    LocationInput cabinet;
    cabinet.code = QStringLiteral("K");
    cabinet.name = QStringLiteral("Parts cabinet");
    cabinet.kind = LocationKind::cabinet;
    cabinet.innerSize = InnerSize{2000, 400, 2600};
    const QString id = await(repo.addLocation(cabinet));
    await(repo.setGrid(id, gridRows, gridCols));
    QList<GridPosition> cells;
    for (int r = 0; r < gridRows; ++r) {
        for (int c = 0; c < gridCols; ++c)
            cells.append({r, c});
    }
    await(repo.addGridCells(id, cells, LocationKind::drawer));

    QObject context;
    QList<Location> places;
    QEventLoop loop;
    repo.watchLocations(&context, [&](const QList<Location> &all) {
        places = all;
        loop.quit();
    });
    loop.exec();
    QStringList drawers;
    for (const Location &place : places) {
        if (place.parentId == id)
            drawers.append(place.id);
    }

    test::FixedRandom random(24);
    QList<LotImportRow> rows;
    for (int i = 0; i < lotCount; ++i) {
        LotImportRow row;
        row.partNum = partNums[random.below(int(partNums.size()))];
        // Distinct colours per drawer, so that every row is its own lot.
        row.colorId = i / int(drawers.size());
        row.locationId = drawers[i % drawers.size()];
        row.quantity = 1 + random.below(60);
        rows.append(row);
    }
    await(repo.importLots(rows));
    return id;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = AppServices::initialize(dir.path());
    auto providers = std::make_unique<Providers>(*services);
    const QString cabinet = seedArchive(*services->archive().repository());

    l10n::LocalizationScope scope;
    scope.setPreferredLanguage(QStringLiteral("en"));
    QWidget window;
    scope.attach(&window);
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("the window was not shown");

    // What the places page has computed before it opens the grid.
    QObject context;
    await(providers->locationTreeProvider().awaitValue(&context), 120000);
    await(providers->inventoryRowsProvider().awaitValue(&context), 120000);
    await(providers->occupancyProvider().awaitValue(&context), 120000);

    std::vector<double> opens;
    ui::grid::GridPage *page = nullptr;
    for (int i = 0; i < bench::sized(9, 1); ++i) {
        delete page;
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        page = new ui::grid::GridPage(*providers, cabinet, std::nullopt, &window);
        layout->addWidget(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        page->repaint();
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (page->gridView()->state().tiles.size() != gridRows * gridCols)
        qFatal("the page shows %lld tiles", qlonglong(page->gridView()->state().tiles.size()));
    bench::report("grid_page_open_ms", bench::median(opens), "ms");

    // Design mode, then a drag from the top-left cell across the grid and back.
    QTest::mouseClick(page->modeSwitch(), Qt::LeftButton, {}, page->modeSwitch()->segmentCenter(1));
    QCoreApplication::processEvents();
    ui::grid::GridArea *area = page->gridView()->area();
    area->repaint();
    // The part of the grid in view (its lower rows are cut off at this window size).
    const QRect grid(area->cellCenter(0, 0), area->cellCenter(gridRows - 1, gridCols - 1));
    const QRect visible = grid.intersected(area->rect().adjusted(0, 0, -20, -20));
    QTest::mousePress(area, Qt::LeftButton, {}, visible.topLeft());
    QTest::mouseMove(area, visible.topLeft() + QPoint(12, 12));
    std::vector<double> frames;
    const int half = bench::sized(100, 10);
    for (int i = 0; i < 2 * half; ++i) {
        const double t = i < half ? i / double(half - 1) : (2 * half - 1 - i) / double(half - 1);
        const QPoint at(visible.left() + int(t * visible.width()), visible.top() + int(t * visible.height()));
        QElapsedTimer timer;
        timer.start();
        QTest::mouseMove(area, at);
        area->repaint();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!area->selection())
            qFatal("the drag selects nothing");
    }
    QTest::mouseRelease(area, Qt::LeftButton, {}, visible.topLeft());
    bench::report("grid_page_drag_frame_ms", bench::median(frames), "ms");

    delete page;
    providers.reset();
    services.reset();
    return 0;
}
