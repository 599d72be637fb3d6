// The colour chooser over the real catalogue's colours in a 1280 x 800 window: the time from
// calling showColorWheel to the dial's first painted frame (median of 9 openings), and the median
// frame (move event and repaint) while the largest family's ring is dragged one full turn in 1°
// steps.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app_services.h"
#include "bench_support.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_repository.h"
#include "l10n/localization_scope.h"
#include "support/test_support.h"
#include "ui/color_wheel/color_dial.h"
#include "ui/color_wheel/color_families.h"
#include "ui/color_wheel/color_wheel.h"
#include "ui/color_wheel/color_wheel_sheet.h"
#include "ui/shared/dialog_host.h"

using namespace kelvara;
using namespace kelvara::ui::color_wheel;
using kelvara::test::await;

namespace {

// qobject_cast yields null when the dialog on top of the window's host is not a ColorWheelSheet,
// so callers can test the result directly.
ColorWheelSheet *topSheet(QWidget *window)
{
    return qobject_cast<ColorWheelSheet *>(ui::DialogHost::of(window).top());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // AppServices opens a copy of the cached catalogue in the temporary directory rather than the
    // cached file itself.
    if (!QFile::copy(bench::cachedRealCatalog(), dir.filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot copy the catalogue");
    std::unique_ptr<AppServices> services = AppServices::initialize(dir.path());
    const QList<catalog::CatalogColor> colors = await(services->catalog().repository()->colors(), 120000);
    bench::report("color_count", double(colors.size()), "colors");

    // The largest family, and a colour in it to start from.
    QHash<int, QList<int>> byFamily;
    for (const catalog::CatalogColor &color : colors)
        byFamily[int(colorFamilyOf(color))].append(color.id);
    // Starting from key 0 works even if no colour has that family: value() of a missing key is an
    // empty list, so any non-empty family beats it. On equal sizes the key met first in hash order
    // is kept.
    int largestAt = 0;
    for (auto it = byFamily.cbegin(); it != byFamily.cend(); ++it)
        if (it.value().size() > byFamily.value(largestAt).size())
            largestAt = it.key();
    const auto largest = ColorFamily(largestAt);
    // The first id appended to the largest family, in the order the repository returned the
    // colours.
    const int startId = byFamily.value(largestAt).constFirst();

    l10n::LocalizationScope scope;
    scope.setPreferredLanguage(QStringLiteral("en"));
    QWidget window;
    scope.attach(&window);
    window.resize(1280, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("the window was not shown");

    std::vector<double> opens;
    for (int i = 0; i < bench::sized(9, 1); ++i) {
        // A sheet left from the previous opening is dismissed and settled first, so topSheet
        // afterwards returns the newly opened one.
        if (ColorWheelSheet *open = topSheet(&window)) {
            open->dismiss();
            test::settle(20);
        }
        QElapsedTimer timer;
        timer.start();
        ui::showColorWheel(&window, colors, {}, {0, 15, 4, 1, 71}, startId);
        ColorWheelSheet *sheet = topSheet(&window);
        // The counter watches only the dial; the loop below spins events until it has painted
        // once, so the time covers layout and the first paint.
        bench::PaintCounter painted(sheet->dial());
        while (painted.paints == 0)
            QCoreApplication::processEvents();
        opens.push_back(bench::msSince(timer));
    }
    bench::report("color_chooser_open_ms", bench::median(opens), "ms");

    // Let the dialog finish appearing, then drag the colour ring one turn along its middle.
    test::settle(300);
    ColorWheelSheet *sheet = topSheet(&window);
    ColorDial *dial = sheet->dial();
    // The angles below only fall on the largest family's ring when the dial shows that family's
    // ring.
    if (!sheet->model().view().familyRing || sheet->model().view().ringFamily != largest)
        qFatal("the dial does not show the largest family");
    bench::report("color_ring_items", double(dial->colors().size()), "colors");
    const DialGeometry geometry = dial->geometry();
    const auto pointAt = [&geometry](double degrees) {
        // The -π/2 offset puts 0° at the top. Qt's y axis points down, so degrees grow clockwise:
        // 90° gives angle 0, the point outerRadius to the right of the centre.
        const double angle = -std::numbers::pi / 2 + degrees * std::numbers::pi / 180;
        return (geometry.center() + QPointF(std::cos(angle), std::sin(angle)) * geometry.outerRadius).toPoint();
    };
    QTest::mousePress(dial, Qt::LeftButton, {}, pointAt(0));
    std::vector<double> frames;
    // Each frame is one move event plus a synchronous repaint, 360 steps of 1°.
    for (int degrees = 1; degrees <= 360; ++degrees) {
        QElapsedTimer timer;
        timer.start();
        QTest::mouseMove(dial, pointAt(degrees));
        dial->repaint();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // 360° is the same point as 0°, so the release lands where the press began.
    QTest::mouseRelease(dial, Qt::LeftButton, {}, pointAt(360), 100);
    // After a full turn the selection must be back on the starting colour.
    if (sheet->model().currentId() != startId)
        qFatal("a full turn did not come back to the first colour");
    bench::report("color_dial_frame_ms", bench::median(frames), "ms");

    sheet->dismiss();
    test::settle(20);
    // Releases the services here, while the window and localisation scope still exist; otherwise
    // those would be destroyed first.
    services.reset();
    return 0;
}
