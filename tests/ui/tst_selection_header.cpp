/*
 * Opens the wanted list and the inventory, each with two rows, and starts selection mode the way a
 * user would: a held press on a wanted row, or the inventory's select button. The first row's
 * rectangle is measured in window coordinates before and after the mode starts. Equal rectangles
 * show that the selection bar took the summary's place without moving the list.
 */
#include <QToolButton>
#include <QtTest>

#include "ui/inventory/inventory_page.h"
#include "ui/lots/lot_list_area.h"
#include "ui/lots/lot_list_view.h"
#include "ui/lots/lots_fixture.h"
#include "ui/shared/selection_bar.h"
#include "ui/shared/tap_list_view.h"
#include "ui/wanted/wanted_list_view.h"
#include "ui/wanted/wanted_page.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

// Where the first row is drawn, in window coordinates.
QRect firstRow(const QListView *view, const QWidget *window)
{
    // The rectangle is in viewport coordinates, so its top-left corner is mapped to the window,
    // while its size needs no mapping.
    const QRect rect = view->visualRect(view->model()->index(0, 0));
    return QRect(view->viewport()->mapTo(window, rect.topLeft()), rect.size());
}

} // namespace

// The lists with selection mode, over a real archive: the selection bar takes the summary's place
// without moving the rows.
class TestSelectionHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::English); }
    void rowsStayWhenTheModeStarts_data();
    void rowsStayWhenTheModeStarts();
};

void TestSelectionHeader::rowsStayWhenTheModeStarts_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::newRow("wanted list, long press") << true;
    QTest::newRow("inventory, select button") << false;
}

void TestSelectionHeader::rowsStayWhenTheModeStarts()
{
    QFETCH(bool, wanted);
    test::LotsFixture f;
    QListView *view = nullptr;
    // Each branch sets this to read its own page's selection, so the shared steps below can poll
    // either page.
    std::function<bool()> selecting;
    if (wanted) {
        test::await(f.repo().addWanted({{QStringLiteral("3001"), 4, QStringLiteral("N"), QString(), 2},
                                        {QStringLiteral("3003"), 1, QStringLiteral("N"), QString(), 5}}));
        auto *page = new wanted::WantedPage(*f.providers);
        f.show(page);
        // The page loads asynchronously, and waiting for both rows ensures the list body, not a
        // loading or empty one, is shown before measuring.
        QTRY_VERIFY_WITH_TIMEOUT(page->currentBody() == page->listBlock() && page->listView()->model()->rowCount() == 2,
                                 10000);
        view = page->listView();
        selecting = [page] { return page->selection().has_value(); };
    } else {
        f.stock(QStringLiteral("3001"), 4, 2, std::nullopt);
        f.stock(QStringLiteral("3003"), 1, 5, std::nullopt);
        QVERIFY(f.caughtUp());
        auto *page = new inventory::InventoryPage(*f.providers);
        f.show(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->listArea()->view()->model()->rowCount() == 2, 10000);
        view = page->listArea()->view();
        selecting = [page] { return page->listArea()->selection().has_value(); };
    }
    // Lets pending layout run so the first measurement is taken on the settled page.
    QCoreApplication::processEvents();
    const QRect before = firstRow(view, &f.window.window);
    QVERIFY(before.isValid());

    if (wanted) {
        // Converts the centre from window coordinates back to viewport coordinates, where the
        // mouse events are sent.
        const QPoint centre = before.center() - view->viewport()->mapTo(&f.window.window, QPoint());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
        // The mode must start while the button is still held, so the press alone triggers it, not
        // a full click.
        QTRY_VERIFY(selecting());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre);
    } else {
        QTest::mouseClick(static_cast<inventory::InventoryPage *>(f.content)->selectButton(), Qt::LeftButton);
        QTRY_VERIFY(selecting());
    }
    // Applies layout changes caused by the new bar before the row is measured again.
    QCoreApplication::processEvents();
    QCOMPARE(firstRow(view, &f.window.window), before);
}

QTEST_MAIN(TestSelectionHeader)
#include "tst_selection_header.moc"
