/*
 * Drives the inventory page over a real archive through the LotsFixture, with real clicks and
 * keys. Each test stocks lots into places, opens an InventoryPage through Inventory::open, and
 * reads back the summary, the chips, the dialogs and the visible rows. Inventory::open returns
 * only once the page has stopped loading. shownIn lists the rows the page keeps visible in its own
 * order, so filters, search and sorting can be compared as plain strings. The list or grid layout
 * is shared between pages: gridChoiceReachesTheNextPage relies on that, and the Inventory
 * destructor puts it back to the list so one test's choice cannot reach the next.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "ui/grid/grid_page.h"
#include "ui/inventory/filter_chip.h"
#include "ui/inventory/filter_pickers.h"
#include "ui/inventory/inventory_page.h"
#include "ui/lots/lot_editor_dialog.h"
#include "ui/lots/lot_geometry.h"
#include "ui/lots/lot_list_area.h"
#include "ui/lots/lots_fixture.h"
#include "ui/routes.h"
#include "ui/shared/add_button.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/chooser_combo.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/filters_toggle.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/navigator.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/top_bar.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::inventory;

namespace {

// Colour ids passed to stock and used as filter values. The colour dialog titles red's row "#4".
constexpr int red = 4;
constexpr int blue = 1;

// The inventory page over a real archive, in a shown English window.
class Inventory : public test::LotsFixture
{
public:
    // The default 900 by 800 window is wide and high enough to show the filters row rather than
    // the compact filters button.
    explicit Inventory(QSize size = {900, 800})
        : test::LotsFixture(size)
    {
    }

    // The layout is shared by every InventoryPage. Resetting it here keeps a test that switched to
    // the grid from changing the next test's first page.
    ~Inventory() { InventoryPage::setSharedLayout(lots::LotLayout::list); }

    // Shows the page once the rows and the tree hold the archive.
    bool open(const std::optional<QString> &place = std::nullopt, std::function<void()> onClose = {})
    {
        // Returns false without making a page when the archive is not yet caught up, so
        // QVERIFY(f.open()) fails instead of testing a page over stale data.
        if (!caughtUp())
            return false;
        page = new InventoryPage(*providers, place, std::move(onClose));
        show(page);
        // Returns whether loading ended within 10 seconds.
        return QTest::qWaitFor([&] { return !page->isLoading(); }, 10000);
    }

    // The shown lots as "part×quantity", in their order.
    QStringList shown() const { return shownIn(page); }
    static QStringList shownIn(const InventoryPage *page)
    {
        // page->visible() holds indexes into the model's rows, so the texts follow the page's
        // filtering and sort, not archive order. A lot of 1500 pieces of part 3001 reads
        // "3001×1500".
        const QList<InventoryRow> &rows = *page->listArea()->view()->lotModel()->lots().rows;
        QStringList texts;
        for (const qsizetype i : page->visible())
            texts.append(rows[i].lot.partNum + u'×' + QString::number(rows[i].lot.quantity));
        return texts;
    }

    void click(QAbstractButton *button) const { QTest::mouseClick(button, Qt::LeftButton); }
    QString summary() const { return page->listArea()->summaryLabel()->text(); }
    // The chips' texts in strip order. A chip shows its filter's name when unset and the chosen
    // value once set.
    QStringList chipLabels() const
    {
        QStringList labels;
        for (QWidget *chip : page->chipStrip()->chips())
            labels.append(qobject_cast<QAbstractButton *>(chip)->text());
        return labels;
    }

    // Polls up to 5 seconds for the fixture's current dialog to be a D. Returns nullptr on a
    // timeout so the caller's QVERIFY fails cleanly.
    template<class D>
    D *waitForDialog() const
    {
        if (!QTest::qWaitFor([&] { return qobject_cast<D *>(dialog()) != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<D *>(dialog());
    }

    InventoryPage *page = nullptr;
};

// Option i has count i, label "Option i" and value i. Option 3 therefore reads "3 lots", and row
// index i holds the value i + 1.
QList<PickOption> numberedOptions(int count)
{
    QList<PickOption> options;
    for (int i = 1; i <= count; ++i)
        options.append({.count = i, .label = QStringLiteral("Option %1").arg(i), .value = i});
    return options;
}

} // namespace

Q_DECLARE_METATYPE(QSize)

// The inventory page driven with real input on a real archive.
class TestInventoryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyStates_data();
    void emptyStates();
    void summaryCountsTheShownLots();
    void placePageFrame();
    void gridChoiceReachesTheNextPage();
    void archiveChangeKeepsTheScroll_data();
    void archiveChangeKeepsTheScroll();
    void gridFillsItsRow_data();
    void gridFillsItsRow();
    void filtersRowOnCompactWindows_data();
    void filtersRowOnCompactWindows();
    void multiPickSearch_data();
    void multiPickSearch();
    void dialogClearAgainstRowClear();
    void placeFilterAndPlacement();
    void newLotWhileSearching();
    void readKeptOutReadsAgain_data();
    void readKeptOutReadsAgain();
};

// setUp selects the case. "empty" stocks nothing, "search" types "zzz", "place" opens the place
// without lots, and "deleted" opens an id that names no place. Only the search keeps the filters
// row, so the user can change what narrowed the list.
void TestInventoryPage::emptyStates_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("filters");
    QTest::newRow("empty archive") << "empty" << "No pieces here" << true << false;
    QTest::newRow("a search that finds nothing") << "search" << "No results" << false << true;
    QTest::newRow("a place without lots") << "place" << "No pieces here" << true << false;
    QTest::newRow("a place deleted") << "deleted" << "No pieces here" << true << false;
}

void TestInventoryPage::emptyStates()
{
    QFETCH(QString, setUp);
    QFETCH(QString, title);
    QFETCH(bool, message);
    QFETCH(bool, filters);
    Inventory f;
    const QString full = f.place("Full");
    const QString empty = f.place("Empty");
    // Every case but the empty archive holds one lot. The empty state must then come from the
    // search or the place, not from an empty archive.
    if (setUp != "empty")
        f.stock("3001", red, 3, full);
    if (setUp == "place")
        QVERIFY(f.open(empty));
    else if (setUp == "deleted")
        QVERIFY(f.open(QStringLiteral("gone")));
    else
        QVERIFY(f.open());
    if (setUp == "search")
        QTest::keyClicks(f.page->searchEdit(), "zzz");

    // Searching filters after the keystrokes are handled, so the body is polled.
    QTRY_COMPARE(f.page->currentBody(), f.page->emptyState());
    QCOMPARE(f.page->emptyState()->titleLabel()->text(), title);
    QCOMPARE(f.page->emptyState()->messageLabel()->text(),
             message ? QStringLiteral("Use \"Add pieces\" to enter your bricks.") : QString());
    QCOMPARE(f.page->filtersRow()->isVisible(), filters);
    // With its place gone, the page has no title and offers neither editing nor the grid.
    if (setUp == "deleted") {
        QCOMPARE(f.page->topBar()->title(), QString());
        QVERIFY(!f.page->editButton()->isVisible());
        QVERIFY(!f.page->gridButton()->isVisible());
    }
}

void TestInventoryPage::summaryCountsTheShownLots()
{
    Inventory f;
    const QString box = f.place("Box");
    f.stock("3001", red, 1500, box);
    f.stock("3003", blue, 2, box);
    f.stock("3020", red, 1, box);
    QVERIFY(f.open());
    // 1500 + 2 + 1 gives 1,503 pieces, with the thousands grouped in English.
    QTRY_COMPARE(f.summary(), QStringLiteral("3 lots · 1,503 pieces"));
    // The spaces around the part number do not stop it from matching.
    QTest::keyClicks(f.page->searchEdit(), " 3001 ");
    QTRY_COMPARE(f.summary(), QStringLiteral("1 lot · 1,500 pieces"));
    QCOMPARE(f.shown(), QStringList{"3001×1500"});
    // A single piece is named in the singular.
    QTest::keyClick(f.page->searchEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.page->searchEdit(), "3020");
    QTRY_COMPARE(f.summary(), QStringLiteral("1 lot · 1 piece"));
}

// Builds a cabinet with a 2 by 2 grid, a drawer placed in one of its cells, and a box inside the
// drawer. The title must show the whole path down to the box.
void TestInventoryPage::placePageFrame()
{
    Inventory f;
    const QString cabinet = test::await(f.repo().addLocation({.kind = archive::LocationKind::cabinet, .name = "Cabinet"}));
    test::await(f.repo().setGrid(cabinet, 2, 2));
    const QString drawer = test::await(f.repo().addLocation({.kind = archive::LocationKind::drawer,
                                                             .name = "Drawer",
                                                             .parentId = cabinet,
                                                             .cell = archive::GridCell{0, 1, 1, 1}}));
    const QString box =
        test::await(f.repo().addLocation({.kind = archive::LocationKind::box, .name = "Box", .parentId = drawer}));
    const QString loose = f.place("Loose");
    f.stock("3001", red, 3, box);
    f.stock("3003", red, 3, loose);
    QVERIFY(f.open(box));
    QCOMPARE(f.page->topBar()->title(), QStringLiteral("Cabinet › Drawer › Box"));
    QVERIFY(f.page->editButton()->isVisible());
    QVERIFY(f.page->gridButton()->isVisible());
    QCOMPARE(f.page->addButton()->text(), QStringLiteral("Add pieces"));
    // A place's own page has no location chip, so only three chips remain.
    QVERIFY(!f.page->placeChip());
    QCOMPARE(f.chipLabels(), (QStringList{"Category", "Color", "Condition"}));
    QCOMPARE(f.shown(), QStringList{"3001×3"});

    // The cabinet's grid, with the drawer that holds the box highlighted.
    f.click(f.page->gridButton());
    // The grid button pushes the cabinet's GridPage, with the drawer that holds the box as the
    // highlight.
    auto *grid = qobject_cast<grid::GridPage *>(Navigator::of(f.page).top());
    QVERIFY(grid);
    QCOMPARE(grid->locationId(), cabinet);
    QCOMPARE(grid->highlightId(), std::optional(drawer));
    leavePage(grid);

    // A place in no grid has no grid button.
    auto *other = new InventoryPage(*f.providers, loose);
    pushPage(f.page, other);
    QTRY_VERIFY(!other->isLoading());
    QCOMPARE(other->topBar()->title(), QStringLiteral("Loose"));
    QVERIFY(other->editButton()->isVisible());
    QVERIFY(!other->gridButton()->isVisible());
    QCOMPARE(Inventory::shownIn(other), QStringList{"3003×3"});
}

void TestInventoryPage::gridChoiceReachesTheNextPage()
{
    Inventory f;
    const QString box = f.place("Box");
    f.stock("3001", red, 3, box);
    QVERIFY(f.open());
    // The tooltip names the layout the button switches to: "Grid" while the list is shown, then
    // "List".
    QCOMPARE(f.page->viewButton()->toolTip(), QStringLiteral("Grid"));
    f.click(f.page->viewButton());
    QCOMPARE(f.page->listArea()->view()->layoutKind(), lots::LotLayout::grid);
    QCOMPARE(f.page->viewButton()->toolTip(), QStringLiteral("List"));

    // The pushed page takes the grid layout chosen on the first page, as the layout is shared.
    routes::openInventory(f.page, *f.providers, box);
    auto *pushed = qobject_cast<InventoryPage *>(Navigator::of(f.page).top());
    QVERIFY(pushed);
    QTRY_VERIFY(!pushed->isLoading());
    QCOMPARE(pushed->listArea()->view()->layoutKind(), lots::LotLayout::grid);
    QCOMPARE(pushed->topBar()->title(), QStringLiteral("Box"));
    QCOMPARE(Inventory::shownIn(pushed), QStringList{"3001×3"});
}

void TestInventoryPage::archiveChangeKeepsTheScroll_data()
{
    QTest::addColumn<bool>("grid");
    QTest::newRow("list") << false;
    QTest::newRow("grid") << true;
}

// Editing a lot far down the list must not throw the user back to the top.
void TestInventoryPage::archiveChangeKeepsTheScroll()
{
    QFETCH(bool, grid);
    Inventory f({900, 600});
    // 5 parts by 60 colours gives 300 lots of one piece each.
    for (const QString part : {"3001", "3002", "3003", "3004", "3005"}) {
        for (int color = 1; color <= 60; ++color)
            f.stock(part, color, 1, std::nullopt);
    }
    QVERIFY(f.open());
    if (grid)
        f.click(f.page->viewButton());
    lots::LotListView *view = f.page->listArea()->view();
    QScrollBar *bar = view->verticalScrollBar();
    // More than 600 of scrolling, so halfway down is far from the top.
    QTRY_VERIFY(bar->maximum() > 600);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // The lot edited moves to the top as the most recently changed; the list stays where it was.
    const QPoint centre = view->viewport()->rect().center();
    QVERIFY(view->indexAt(centre).isValid());
    // A click on the lot under the viewport's centre opens its editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    auto *editor = f.waitForDialog<lots::LotEditorDialog>();
    QVERIFY(editor);
    editor->quantityField()->lineEdit()->setText(QStringLiteral("6"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Setting one lot to 6 adds 5 pieces, so 300 becomes 305.
    QTRY_COMPARE(f.summary(), QStringLiteral("300 lots · 305 pieces"));
    QTRY_VERIFY(!f.dialog());
    // Lets any pending scroll change run before the position is compared.
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), scrolled);
}

void TestInventoryPage::gridFillsItsRow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("columns");
    // The expected column count grows with the width: 2 at 400, 4 at 700 and 6 at 1280.
    QTest::newRow("400 wide") << QSize(400, 800) << 2;
    QTest::newRow("700 wide") << QSize(700, 800) << 4;
    QTest::newRow("1280 wide") << QSize(1280, 800) << 6;
}

// Enough cards to scroll: the scroll bar's lane must not push the last card of a row onto the next.
void TestInventoryPage::gridFillsItsRow()
{
    QFETCH(QSize, size);
    QFETCH(int, columns);
    Inventory f(size);
    // 24 cards are enough to make every size scroll, so the scroll bar takes its lane.
    for (int color = 1; color <= 24; ++color)
        f.stock("3001", color, 1, std::nullopt);
    QVERIFY(f.open());
    f.click(f.page->viewButton());
    lots::LotListView *view = f.page->listArea()->view();
    QCOMPARE(view->layoutKind(), lots::LotLayout::grid);
    QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
    const int rowTop = view->visualRect(view->model()->index(0, 0)).top();
    int inFirstRow = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        // No card may reach past the viewport's right edge.
        QVERIFY(cell.right() < view->viewport()->width());
        if (cell.top() == rowTop)
            ++inFirstRow;
    }
    QCOMPARE(inFirstRow, columns);
    // gridColumns, given the viewport's width less gridGap, must agree with the count laid out.
    QCOMPARE(inFirstRow, lots::gridColumns(view->viewport()->width() - lots::gridGap));
}

void TestInventoryPage::filtersRowOnCompactWindows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("compact");
    // A width below 560 or a height below 500 counts as compact. The rows sit just past each line
    // and just inside both.
    QTest::newRow("559 wide") << QSize(559, 800) << true;
    QTest::newRow("499 high") << QSize(800, 499) << true;
    QTest::newRow("560 × 500") << QSize(560, 500) << false;
}

void TestInventoryPage::filtersRowOnCompactWindows()
{
    QFETCH(QSize, size);
    QFETCH(bool, compact);
    Inventory f(size);
    f.stock("3001", red, 3, std::nullopt);
    QVERIFY(f.open());
    QCOMPARE(f.page->window()->size(), size);
    QTRY_COMPARE(f.page->filtersRow()->isVisible(), !compact);
    // Compact windows trade the filters row for a button that opens it.
    QCOMPARE(f.page->filtersButton()->isVisible(), compact);
    if (!compact)
        return;
    f.click(f.page->filtersButton());
    QTRY_VERIFY(f.page->filtersRow()->isVisible());
    QVERIFY(f.page->filtersButton()->isOpen());
    // The badge counts the filters set.
    f.click(f.page->conditionChip());
    QCOMPARE(f.page->filtersButton()->count(), 1);
    // Closing the row hides it but keeps the filter set.
    f.click(f.page->filtersButton());
    QTRY_VERIFY(!f.page->filtersRow()->isVisible());
    QCOMPARE(f.page->filters().condition, std::optional<QString>(archive::condition::newPart));
}

void TestInventoryPage::multiPickSearch_data()
{
    QTest::addColumn<int>("options");
    // Up to 10 options the dialog has no search field; from 11 it has one.
    QTest::newRow("10 options: no search") << 10;
    QTest::newRow("11 options: a search") << 11;
}

void TestInventoryPage::multiPickSearch()
{
    QFETCH(int, options);
    test::LotsFixture f;
    auto *host = new QWidget;
    f.show(host);
    // Option 2 starts ticked. The future yields the dialog's answer once it is applied.
    QFuture<QVariant> answer = showDialog(host, new MultiPickDialog("Color", numberedOptions(options), {2}));
    auto *dialog = qobject_cast<MultiPickDialog *>(f.dialog());
    QVERIFY(dialog);
    QCOMPARE(dialog->rows().size(), options);
    QCOMPARE(dialog->rows().at(0)->subtitleLabel()->text(), QStringLiteral("1 lot"));
    QCOMPARE(dialog->rows().at(2)->subtitleLabel()->text(), QStringLiteral("3 lots"));
    QVERIFY(dialog->tickOf(2)->isChecked());
    if (options <= 10) {
        QVERIFY(!dialog->searchEdit());
        return;
    }
    QVERIFY(dialog->searchEdit());
    QTRY_VERIFY(dialog->searchEdit()->hasFocus());
    // The search hides the ticked option 2; its tick is applied all the same.
    QTest::keyClicks(dialog->searchEdit(), " OPTION 1");
    QTRY_VERIFY(!dialog->rows().at(1)->isVisible());
    QVERIFY(dialog->rows().at(0)->isVisible() && dialog->rows().at(9)->isVisible() && dialog->rows().at(10)->isVisible());
    // Row index 10 is Option 11.
    QTest::mouseClick(dialog->rows().at(10), Qt::LeftButton);
    QVERIFY(dialog->tickOf(11)->isChecked());
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    QTRY_VERIFY(answer.isFinished());
    // The hidden tick on 2 survives the search, so the answer holds both 2 and 11.
    QCOMPARE(MultiPickDialog::valuesOf(answer.result()), std::optional(QSet<int>{2, 11}));
}

void TestInventoryPage::dialogClearAgainstRowClear()
{
    Inventory f;
    const QString box = f.place("Box");
    f.stock("3001", red, 3, box);
    // Only the blue lot is used, so a first click on the condition chip, which sets New, leaves
    // the red 3001 and the 3003.
    f.stock("3001", blue, 4, box, archive::condition::used);
    f.stock("3003", red, 5, std::nullopt);
    QVERIFY(f.open());
    QCOMPARE(f.chipLabels(), (QStringList{"Category", "Color", "Condition", "Location"}));
    // The clear-filters button exists only while a filter is set.
    QVERIFY(!f.page->clearFiltersButton());

    // Sorting by quantity puts 3003×5 before 3001×3.
    f.page->setSort(InventorySort::quantity);
    QTest::keyClicks(f.page->searchEdit(), "30");
    f.click(f.page->conditionChip());
    QCOMPARE(f.page->conditionChip()->text(), QStringLiteral("New"));
    QCOMPARE(f.shown(), (QStringList{"3003×5", "3001×3"}));

    // The colour dialog: red ticked and applied.
    f.click(f.page->colorChip());
    auto *colors = f.waitForDialog<MultiPickDialog>();
    QVERIFY(colors);
    QCOMPARE(colors->rows().size(), 2);
    QCOMPARE(colors->rows().at(0)->titleLabel()->text(), QStringLiteral("#4"));
    QTest::mouseClick(colors->tickOf(red), Qt::LeftButton);
    QTest::mouseClick(colors->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.page->colorChip()->text(), QStringLiteral("#4"));
    QVERIFY(f.page->colorChip()->isActive());
    QVERIFY(f.page->clearFiltersButton());

    // Its "Clear filters" clears the colours alone.
    f.click(f.page->colorChip());
    colors = f.waitForDialog<MultiPickDialog>();
    QVERIFY(colors && colors->tickOf(red)->isChecked());
    // The dialog's Clear resets the colours alone; the condition stays New.
    QTest::mouseClick(colors->clearButton(), Qt::LeftButton);
    QTRY_COMPARE(f.page->colorChip()->text(), QStringLiteral("Color"));
    QCOMPARE(f.page->conditionChip()->text(), QStringLiteral("New"));

    // The row's clears all four and keeps the search.
    f.click(f.page->conditionChip());
    QCOMPARE(f.page->conditionChip()->text(), QStringLiteral("Used"));
    QTest::mouseClick(f.page->conditionChip()->clearButton(), Qt::LeftButton);
    QCOMPARE(f.page->conditionChip()->text(), QStringLiteral("Condition"));
    f.click(f.page->conditionChip());
    // Replaces every filter at once: blue, used and the box. Three are set, so the badge reads 3
    // and only the used blue 3001 is left.
    f.page->setFilters({.colors = {blue}, .condition = archive::condition::used, .place = PlaceFilter::place(box)});
    QCOMPARE(f.page->filtersButton()->count(), 3);
    QCOMPARE(f.shown(), QStringList{"3001×4"});
    // Clearing the filters resets them all to their defaults but keeps the search "30", so all
    // three lots come back.
    f.click(f.page->clearFiltersButton());
    QCOMPARE(f.page->filters(), InventoryFilters());
    QCOMPARE(f.page->searchText(), QStringLiteral("30"));
    QCOMPARE(f.chipLabels(), (QStringList{"Category", "Color", "Condition", "Location"}));
    QCOMPARE(f.shown().size(), 3);
}

void TestInventoryPage::placeFilterAndPlacement()
{
    Inventory f;
    const QString shelf = f.place("Shelf");
    const QString bin =
        test::await(f.repo().addLocation({.kind = archive::LocationKind::bag, .name = "Bin", .parentId = shelf}));
    f.stock("3001", red, 3, bin);
    f.stock("3003", red, 5, std::nullopt);
    QVERIFY(f.open());

    f.click(f.page->placeChip());
    auto *places = f.waitForDialog<PlacePickDialog>();
    QVERIFY(places);
    // The dialog lists Shelf and, nested one level below it, Bin.
    QCOMPARE(places->places()->count(), 2);
    QCOMPARE(places->places()->item(1)->text(), QStringLiteral("Bin"));
    QCOMPARE(places->places()->item(1)->data(ChooserCombo::depthRole).toInt(), 1);
    // The no-place row keeps only lots without a place. The page then offers the placement button
    // for them.
    QTest::mouseClick(places->noPlaceRow(), Qt::LeftButton);
    QTRY_COMPARE(f.page->placeChip()->text(), QStringLiteral("No location"));
    QVERIFY(f.page->placementButton());
    QCOMPARE(f.page->placementButton()->text(), QStringLiteral("Suggest where to put them"));
    QCOMPARE(f.shown(), QStringList{"3003×5"});

    // A place: it and the places inside it.
    f.click(f.page->placeChip());
    places = f.waitForDialog<PlacePickDialog>();
    QVERIFY(places);
    QListWidget *list = places->places();
    // Picking Shelf includes the places inside it, so the lot in Bin is shown.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTRY_COMPARE(f.page->placeChip()->text(), QStringLiteral("Shelf"));
    QVERIFY(!f.page->placementButton());
    QCOMPARE(f.shown(), QStringList{"3001×3"});

    // Cancelling changes nothing; the chip's mark clears the filter.
    f.click(f.page->placeChip());
    QVERIFY(f.waitForDialog<PlacePickDialog>());
    // Escape closes the dialog without changing the filter.
    QTest::keyClick(f.dialog(), Qt::Key_Escape);
    QTRY_VERIFY(!f.dialog());
    QCOMPARE(f.page->placeChip()->text(), QStringLiteral("Shelf"));
    QTest::mouseClick(f.page->placeChip()->clearButton(), Qt::LeftButton);
    QCOMPARE(f.page->placeChip()->text(), QStringLiteral("Location"));
    // Once the place filter is cleared no filter is left, so the clear-filters button is gone.
    QVERIFY(!f.page->clearFiltersButton());
    QCOMPARE(f.shown().size(), 2);
}

void TestInventoryPage::newLotWhileSearching()
{
    Inventory f({900, 500});
    const QString box = f.place("Box");
    // 30 lots of 3001, with colours 100 to 129 and quantities 1 to 30, are enough to scroll in a
    // 500-high window.
    for (int i = 0; i < 30; ++i)
        f.stock("3001", 100 + i, i + 1, box);
    f.stock("3003", red, 1, box);
    QVERIFY(f.open());
    QTest::keyClicks(f.page->searchEdit(), "3001");
    QTRY_COMPARE(f.shown().size(), 30);
    QScrollBar *scroll = f.page->listArea()->view()->verticalScrollBar();
    QVERIFY(scroll->maximum() > 200);
    scroll->setValue(200);

    // A lot added while the search is active must appear without resetting the search text, the
    // focus or the scroll.
    f.stock("3001", 200, 77, box);
    QTRY_COMPARE(f.shown().size(), 31);
    QVERIFY(f.shown().contains("3001×77"));
    QCOMPARE(f.page->searchText(), QStringLiteral("3001"));
    QVERIFY(f.page->searchEdit()->hasFocus());
    QCOMPARE(scroll->value(), 200);
}

void TestInventoryPage::readKeptOutReadsAgain_data()
{
    // readAgainRows supplies the "how" column, which names the way the page is made to read again.
    test::readAgainRows(true);
}

// Another program keeps the archive from being read when the page first reads it: the page says
// so, with Retry, and reads again once the archive is free, without waiting for a write.
void TestInventoryPage::readKeptOutReadsAgain()
{
    QFETCH(QString, how);
    Inventory f;
    f.stock("3001", red, 4, std::nullopt);
    // The count of archive changes before the test. Reading again must not raise it.
    const int changes = f.changes();
    // Only the way under test reads again, unless it is the timer's.
    const test::ReadRetryPeriod period(how);

    // Another connection keeps reads out of the archive file while the page first reads it.
    test::DatabaseHeldElsewhere otherProgram(f.archiveFile(), test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    f.page = new InventoryPage(*f.providers, std::nullopt, {});
    f.show(f.page);
    QTRY_COMPARE_WITH_TIMEOUT(f.page->failureText(),
                              QStringLiteral("The data could not be read: the archive is in use by another program. "
                                             "Try again."),
                              30000);
    QVERIFY(f.page->retryButton()->isVisible());
    QCOMPARE(f.page->retryButton()->text(), QStringLiteral("Retry"));

    // Releases the archive before the chosen trigger: Retry, a keystroke in the search, a new
    // page, or hiding and showing the page.
    otherProgram.release();
    if (how == "retry") {
        QTest::mouseClick(f.page->retryButton(), Qt::LeftButton);
    } else if (how == "key") {
        QTest::keyClicks(f.page->searchEdit(), "3");
    } else if (how == "page") {
        // The failed page is deleted and a fresh one is shown in its place.
        delete f.page;
        f.page = new InventoryPage(*f.providers, std::nullopt, {});
        f.show(f.page);
    } else if (how == "show") {
        f.page->hide();
        f.page->show();
    }
    // Reading again succeeded once the list area replaces the failure body, with the one stocked
    // lot shown.
    QTRY_COMPARE_WITH_TIMEOUT(f.page->currentBody(), f.page->listArea(), 30000);
    QCOMPARE(f.shown(), QStringList{"3001×4"});
    QCOMPARE(f.changes(), changes);
}

QTEST_MAIN(TestInventoryPage)
#include "tst_inventory_page.moc"
