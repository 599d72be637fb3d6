// The labels page over the real catalogue and an archive of 20,000 lots in 2,000 places, in a
// 1280 x 800 window, opened for a place with 216 places below it, with the parts of each label
// shown on Avery L7651 sheets; "Cutting outline" clicked ten times:
// - labels_preview_refresh_ms: from the click to the first paint of the new document in the
//   preview (median of the ten);
// - labels_page_ui_block_ms: the longest stretch the UI thread went without returning to its
//   event loop during the clicks (wall time; labels_page_ui_busy_ms the thread's own processor
//   time within the longest stretch of work).
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "app_services.h"
#include "bench_support.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "preferences_store.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/labels_page/label_options.h"
#include "ui/labels_page/labels_page.h"
#include "ui/shared/navigator.h"
#include "ui/shared/switch_tile.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using ui::labels_page::LabelsPage;

namespace {

const int lotCount = bench::sized(20000, 2000);
const int clicks = bench::sized(10, 1);

// Notes the first paint of the preview after a new document has arrived.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(ui::labels_page::LabelsPreview *preview)
    {
        preview->viewport()->installEventFilter(this);
        connect(preview, &ui::labels_page::LabelsPreview::documentShown, this, [this] { m_waiting = true; });
    }

    void reset() { m_painted = false; }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_waiting) {
            m_waiting = false;
            m_painted = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_waiting = false;
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    bench::requireSharedData({QStringLiteral("rebrickable/parts.csv.gz")});
    bench::applyTheme();
    test::pointCatalogServerAtNothing();
    const bench::SeededHome home(lotCount);
    AppServices &services = home.services();
    // Four cabinets of 25 drawers (seven of them split into four compartments) in one room.
    archive::ArchiveRepository &repo = *services.archive().repository();
    const QString wing =
        test::await(repo.addLocation({.kind = archive::LocationKind::warehouse, .name = QStringLiteral("Wing")}));
    for (int c = 0; c < 4; ++c)
        test::await(repo.moveLocation(QStringLiteral("cab%1").arg(c), wing));
    PreferencesStore &store = services.preferencesStore();
    Preferences preferences = store.value();
    preferences.labels = labels::LabelSettings().copyWith({.layoutId = QStringLiteral("avery-l7651"), .showContents = true});
    test::await(store.update(preferences));

    Providers providers(services);
    bench::waitUntil([&] { return providers.locationTreeProvider().isReady() && providers.inventoryRowsProvider().isReady(); },
              "the providers");

    bench::BenchWindow benchWindow;
    QWidget &window = benchWindow.window;
    benchWindow.show();

    auto *page = new LabelsPage(providers, wing);
    ui::pushPage(&window, page);
    FirstPaint firstPaint(page->preview());
    bench::waitUntil([&] { return firstPaint.painted(); }, "the first document");
    if (page->selectedPlaces().size() < 200)
        qFatal("only %lld places selected", qlonglong(page->selectedPlaces().size()));

    ui::SwitchTile *outline = page->options()->outlineSwitch();
    page->options()->ensureWidgetVisible(outline);
    QCoreApplication::processEvents();
    std::vector<double> refresh;
    bench::UiBlockMonitor monitor;
    monitor.start();
    for (int i = 0; i < clicks; ++i) {
        firstPaint.reset();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(outline->toggle(), Qt::LeftButton);
        bench::waitUntil([&] { return firstPaint.painted(); }, "the new document");
        refresh.push_back(bench::msSince(timer));
    }
    monitor.stop();

    bench::report("labels_preview_refresh_ms", bench::median(refresh), "ms");
    bench::report("labels_page_ui_block_ms", monitor.longestMs(), "ms");
    bench::report("labels_page_ui_busy_ms", monitor.longestBusyMs(), "ms");
    return 0;
}
