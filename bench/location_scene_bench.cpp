// The drawn map of a large storage: 2,000 places and 20,000 lots. How long one change of the
// inputs takes to lay out (colours tallied, widths measured, everything placed for a 1280
// wide view), and how long one 1280 x 800 view takes to paint, at positions over the picture.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench_support.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "ui/app_fonts.h"
#include "ui/location_scene/scene_layout.h"
#include "ui/location_scene/scene_painter.h"
#include "ui/locations/location_rows.h"
#include "ui/scene_demo.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::ui::scene;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::loadApplicationFonts();
    const ui::Theme &theme = ui::Theme::current();

    const test::scene_demo::Storage storage = test::scene_demo::largeStorage(2000, bench::sized(20000, 2000));
    const archive::LocationTree tree(storage.places);
    QList<archive::Lot> lots;
    for (const InventoryRow &row : storage.rows)
        lots.append(row.lot);
    // Every part is given a size of 800.0, so every lot counts towards the fill estimate.
    const archive::OccupancyModel occupancy(lots, tree, [](const QString &) { return std::optional<double>(800.0); }, 0.6);
    QHash<QString, archive::LocationTotal> own;
    for (const archive::Lot &lot : lots) {
        // Dereferences the place id directly, relying on every demo lot having a place.
        archive::LocationTotal &total = own[*lot.locationId];
        total.lots += 1;
        total.pieces += lot.quantity;
    }
    const QHash<QString, archive::LocationTotal> totals = ui::locations::subtreeTotals(tree, own);

    const SceneFonts fonts(theme.text.style(ui::TextRole::bodyMedium).family);
    // Builds the inputs afresh on every call, so the timed figure covers copying the tree and
    // totals, tallying the colours, planning and laying out at width 1280.
    const auto layOut = [&] {
        SceneInputs inputs;
        inputs.tree = tree;
        inputs.totals = totals;
        inputs.colors = PlaceColors(tree, storage.rows);
        inputs.occupancy = &occupancy;
        inputs.totalsText = [](const archive::LocationTotal &total) {
            return QStringLiteral("%1 pieces · %2 lots").arg(total.pieces).arg(total.lots);
        };
        const ScenePlan plan(std::move(inputs), fonts);
        return plan.layout(1280);
    };
    const double layoutMs = bench::medianMs(bench::sized(15, 1), layOut);
    // One more layout, kept for the paint rounds below.
    const SceneLayout layout = layOut();

    // Views from the top to the bottom of the picture.
    QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paintTimes;
    QElapsedTimer timer;
    const int positions = bench::sized(24, 4);
    for (int round = 0; round < bench::sized(3, 1); ++round) {
        for (int k = 0; k < positions; ++k) {
            // Spreads the views evenly from the top to the last full view; with 24 positions and a
            // content height of 10,000, view 0 starts at 0 and view 23 at 9,200.
            const double top = (layout.contentHeight - 800) * k / (positions - 1);
            timer.start();
            // The painter is made inside the timed stretch, so its setup counts, and the fill
            // wipes the previous view.
            QPainter painter(&view);
            painter.fillRect(view.rect(), theme.pageBackground());
            // Shifts the scene so that scene y = top lands on the image's first row and the left
            // inset lands at x = 0, matching the exposed rect passed below in scene coordinates.
            painter.translate(sceneInsetX, -top);
            paintScene(painter, layout, fonts, QRectF(-sceneInsetX, top, 1280, 800), theme.colors);
            // Ending the painter before reading the timer makes sure all the drawing of the view
            // is counted.
            painter.end();
            paintTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }

    bench::report("scene_layout_ms", layoutMs, "ms");
    bench::report("scene_paint_ms", bench::median(paintTimes), "ms");
    // The 90th percentile shows the slow views, such as the densest parts of the picture, that the
    // median hides.
    bench::report("scene_paint_p90_ms", bench::percentile(paintTimes, 90), "ms");
    return 0;
}
