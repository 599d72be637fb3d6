/*
 * Unit-tests the widget-free decisions behind the places page: page and list layout by width, the
 * table's kind column, tree guide strokes, search highlighting, series summaries and cells, menu
 * entries, action dispatch and the delete questions. Most tests are data-driven: a _data slot adds
 * rows of inputs and expected results, and the slot of the same name fetches each row and compares
 * one function's output against it. Texts are compared in English through one localisation loaded
 * on first use. The helpers list and filled build expected list layouts and occupancy estimates
 * with few arguments.
 */
#include <QtTest>

#include "l10n/localizations_delegate.h"
#include "location_row_fixtures.h"
#include "ui/locations/delete_plan.h"
#include "ui/locations/location_actions.h"
#include "ui/locations/page_layout.h"
#include "ui/locations/series_summary.h"
#include "ui/locations/tile_geometry.h"
#include "ui/icons.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::locations;
using namespace kelvara::ui::locations::fixtures;

// QTest::addColumn and QFETCH need each column type known to the meta-type system; without these
// declarations the data columns below do not compile.
Q_DECLARE_METATYPE(kelvara::ui::locations::PageLayout)
Q_DECLARE_METATYPE(kelvara::ui::locations::ListLayout)
Q_DECLARE_METATYPE(QList<kelvara::ui::locations::Guide>)
Q_DECLARE_METATYPE(QList<kelvara::ui::locations::TextRange>)
Q_DECLARE_METATYPE(kelvara::ui::locations::LocationAction)
Q_DECLARE_METATYPE(std::optional<kelvara::archive::Occupancy>)
Q_DECLARE_METATYPE(kelvara::ui::locations::SeriesCellLook)
Q_DECLARE_METATYPE(kelvara::archive::LocationTotal)

namespace {

using K = LocationKind;

// The localisation is loaded on the first call and kept in a function-local static, so every later
// test that compares texts reuses the same object.
const l10n::AppLocalizations &english()
{
    static const auto texts = l10n::AppLocalizations::delegate.load(l10n::AppLocale::fromString("en")).result();
    return *texts;
}

ListLayout list(bool table, int thumbnails, bool narrow)
{
    // Callers give only three values: the fourth field follows the third flag, 20 when it is set
    // and 28 otherwise.
    return {table, thumbnails, narrow, narrow ? 20 : 28};
}

// An estimate whose fraction is `fraction` (capacity 1000 mm³ at a fill factor of 1).
Occupancy filled(double fraction, double volume = 1000)
{
    Occupancy o;
    o.volume = volume;
    o.fillFactor = 1;
    // used scales with volume, so the fraction holds for any volume: filled(0.8) is 800 of 1000,
    // and filled(0, 0) is an estimate over a volume of 0, which the series cell rows expect to
    // read as no estimate.
    o.used = fraction * volume;
    return o;
}

} // namespace

// The places page's decisions that need no widget: layout, row geometry, highlighting, series
// summaries, menus, the dispatcher and the delete questions.
class TestPlacesPageDecisions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs each _data slot before the slot with the same name and runs that slot once per
    // row added.
    void pageLayout_data();
    void pageLayout();
    void listLayout_data();
    void listLayout();
    void kindColumn_data();
    void kindColumn();

    void guideStrokes_data();
    void guideStrokes();
    void contentStartsAfterTheToggleSlot();
    void highlightRanges_data();
    void highlightRanges();

    void seriesSummary();
    void seriesCells_data();
    void seriesCells();
    void seriesRowGrowsByCellLines();

    void menuEntries_data();
    void menuEntries();
    void dispatch_data();
    void dispatch();

    void deleteQuestions_data();
    void deleteQuestions();
};

void TestPlacesPageDecisions::pageLayout_data()
{
    // The inputs are given to decidePageLayout in this order; window height is what separates the
    // low 450-high rows from the rest.
    QTest::addColumn<double>("pageWidth");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("mapView");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("filtersOpen");
    QTest::addColumn<PageLayout>("expected");

    // At 1280 with nothing selected there is no side panel: the body is capped at 1100, and a body
    // of 1100 is wide enough for the table with 4 thumbnails.
    PageLayout wide;
    wide.sidePanel = true;
    wide.bodyMaxWidth = 1100;
    wide.bodyWidth = 1100;
    wide.toolbar = ToolbarForm::full;
    wide.searchLine = true;
    wide.chips = true;
    wide.list = list(true, 4, false);
    QTest::newRow("1280 x 800") << 1280.0 << QSize(1280, 800) << false << false << false << wide;

    PageLayout selected = wide;
    // With a place selected the panel takes 42 % of 1280, which is 537.6; the body gets the rest
    // less one more unit, 741.4, too narrow for the table but at least 600, so cards without
    // swipes.
    selected.panelWidth = 0.42 * 1280;
    selected.bodyMaxWidth = std::nullopt;
    selected.bodyWidth = 1280 - 0.42 * 1280 - 1;
    selected.list = list(false, 3, false);
    QTest::newRow("1280 x 800, a place selected") << 1280.0 << QSize(1280, 800) << false << true << false << selected;

    PageLayout at999 = wide;
    // At 999 a selection brings no panel, and the body of 999 is still at least 960, so the table
    // stays.
    at999.sidePanel = false;
    at999.bodyWidth = 999;
    QTest::newRow("999 wide: no side panel") << 999.0 << QSize(999, 800) << false << true << false << at999;

    PageLayout at1600 = selected;
    // 42 % of 1600 would be 672; the expected 640 shows the panel width held below that.
    at1600.panelWidth = 640;
    // A body of 959: cards, not yet the table.
    at1600.bodyWidth = 1600 - 640 - 1;
    at1600.list = list(false, 3, false);
    QTest::newRow("1600 wide: panel at its widest") << 1600.0 << QSize(1600, 800) << false << true << false << at1600;

    PageLayout at1000 = selected;
    // 42 % of 1000 is exactly 420, the width expected here.
    at1000.panelWidth = 420;
    // A body of 579: the compact toolbar and swipes.
    at1000.bodyWidth = 1000 - 420 - 1;
    at1000.toolbar = ToolbarForm::compact;
    at1000.narrowSearchRow = true;
    at1000.list = list(false, 3, true);
    QTest::newRow("1000 wide: panel at its narrowest") << 1000.0 << QSize(1000, 800) << false << true << false << at1000;

    PageLayout low;
    low.bodyMaxWidth = 1100;
    low.bodyWidth = 900;
    // A window 450 high gets the compact header, and the chips give way to a filters button while
    // the filters are closed.
    low.compactHeader = true;
    low.searchLine = true;
    low.filtersButton = true;
    low.list = list(false, 3, false);
    QTest::newRow("900 x 450: compact header, chips folded") << 900.0 << QSize(900, 450) << false << false << false
                                                            << low;
    PageLayout lowOpen = low;
    // Opening the filters brings the chips back while the filters button stays.
    lowOpen.chips = true;
    QTest::newRow("900 x 450, filters open") << 900.0 << QSize(900, 450) << false << false << true << lowOpen;

    PageLayout narrow;
    narrow.bodyMaxWidth = 1100;
    // A body of 500 is under 520, so the list drops its thumbnails as well as turning on swipes.
    narrow.bodyWidth = 500;
    narrow.toolbar = ToolbarForm::compact;
    narrow.searchLine = true;
    narrow.narrowSearchRow = true;
    narrow.filtersButton = true;
    narrow.list = list(false, 0, true);
    QTest::newRow("500 x 800: compact toolbar, swipes") << 500.0 << QSize(500, 800) << false << false << false << narrow;

    PageLayout map;
    // In map view neither a selection nor a wide window brings the side panel, and there is no
    // search line or chips.
    map.bodyMaxWidth = 1100;
    map.bodyWidth = 1100;
    map.toolbar = ToolbarForm::full;
    QTest::newRow("map view: no panel, no search line") << 1280.0 << QSize(1280, 800) << true << true << false << map;
    PageLayout lowMap = map;
    lowMap.bodyWidth = 900;
    // Only the window height differs from the row above, yet it turns the toolbar compact.
    lowMap.toolbar = ToolbarForm::compact;
    QTest::newRow("map view in a low window: compact toolbar")
        << 900.0 << QSize(900, 450) << true << false << false << lowMap;

    // A page of 592 beside the rail leaves a toolbar of 560: exactly the full form.
    PageLayout edge;
    edge.bodyMaxWidth = 1100;
    edge.bodyWidth = 592;
    edge.toolbar = ToolbarForm::full;
    edge.searchLine = true;
    edge.chips = true;
    edge.list = list(false, 3, true);
    // The window is 900 wide but the page is 592: body width and toolbar form follow pageWidth,
    // not the window.
    QTest::newRow("592 wide: toolbar of exactly 560") << 592.0 << QSize(900, 800) << false << false << false << edge;
}

void TestPlacesPageDecisions::pageLayout()
{
    QFETCH(double, pageWidth);
    QFETCH(QSize, window);
    QFETCH(bool, mapView);
    QFETCH(bool, selection);
    QFETCH(bool, filtersOpen);
    QFETCH(PageLayout, expected);
    const PageLayout layout = decidePageLayout({pageWidth, window, mapView, selection, filtersOpen});
    // Fields are compared one by one so a failure names the field that differs; panelWidth is
    // compared by presence first and by value only when one is expected.
    QCOMPARE(layout.sidePanel, expected.sidePanel);
    QCOMPARE(layout.panelWidth.has_value(), expected.panelWidth.has_value());
    if (expected.panelWidth)
        QCOMPARE(*layout.panelWidth, *expected.panelWidth);
    QCOMPARE(layout.bodyMaxWidth, expected.bodyMaxWidth);
    QCOMPARE(layout.bodyWidth, expected.bodyWidth);
    QCOMPARE(layout.compactHeader, expected.compactHeader);
    QCOMPARE(layout.toolbar, expected.toolbar);
    QCOMPARE(layout.searchLine, expected.searchLine);
    QCOMPARE(layout.narrowSearchRow, expected.narrowSearchRow);
    QCOMPARE(layout.filtersButton, expected.filtersButton);
    QCOMPARE(layout.chips, expected.chips);
    // In map view the list layout is not checked, and the whole-struct equality is required only
    // outside map view, so the map rows need not spell out a list.
    if (!mapView)
        QCOMPARE(layout.list, expected.list);
    QVERIFY(layout == expected || mapView);
}

void TestPlacesPageDecisions::listLayout_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<ListLayout>("expected");
    // Each threshold is tested at its value and one below: 960 for the table, 600 for swipes and
    // 520 for thumbnails.
    QTest::newRow("960: table") << 960.0 << list(true, 4, false);
    QTest::newRow("959: cards with 3 thumbnails") << 959.0 << list(false, 3, false);
    QTest::newRow("600: cards, no swipes") << 600.0 << list(false, 3, false);
    QTest::newRow("599: swipes") << 599.0 << list(false, 3, true);
    QTest::newRow("520: still 3 thumbnails") << 520.0 << list(false, 3, true);
    QTest::newRow("519: no thumbnails") << 519.0 << list(false, 0, true);
}

void TestPlacesPageDecisions::listLayout()
{
    QFETCH(double, width);
    QFETCH(ListLayout, expected);
    QCOMPARE(listLayoutFor(width), expected);
}

void TestPlacesPageDecisions::kindColumn_data()
{
    // The other columns take 558 of a row; the title keeps 160.
    QTest::addColumn<int>("longestLabel");
    // The rows agree with max(120, min(label + 16, width − 558 − 160)): at 1200 a label of 140
    // gets 156, at 860 only 860 − 718 = 142 is left, and at 700 the result falls back to 120.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expected");
    QTest::newRow("short labels keep 120") << 60 << 1200 << 120;
    QTest::newRow("a long label widens it") << 140 << 1200 << 156;
    QTest::newRow("a narrow table leaves the title its room") << 140 << 860 << 142;
    QTest::newRow("never under 120") << 140 << 700 << 120;
}

void TestPlacesPageDecisions::kindColumn()
{
    QFETCH(int, longestLabel);
    QFETCH(int, width);
    QFETCH(int, expected);
    QCOMPARE(table::kindColumnWidth(longestLabel, width), expected);
}

void TestPlacesPageDecisions::guideStrokes_data()
{
    QTest::addColumn<QList<Guide>>("guides");
    QTest::addColumn<bool>("expandable");
    QTest::addColumn<QList<QLineF>>("expected");
    // A step of 28 and a row 40 high: centre lines at 14, 42, ...; the middle at 20.
    QTest::newRow("top level: nothing") << QList<Guide>() << true << QList<QLineF>();
    QTest::newRow("middle child with a chevron: through, branch to the chevron")
        << QList<Guide>{Guide::tee} << true << QList<QLineF>{{14, 0, 14, 40}, {14, 20, 32, 20}};
    QTest::newRow("last child without children: half down, branch to 2 before the content")
        << QList<Guide>{Guide::elbow} << false << QList<QLineF>{{14, 0, 14, 20}, {14, 20, 54, 20}};
    QTest::newRow("deeper: pipe and blank in front")
        << QList<Guide>{Guide::pipe, Guide::blank, Guide::tee} << false
        << QList<QLineF>{{14, 0, 14, 40}, {70, 0, 70, 40}, {70, 20, 110, 20}};
}

void TestPlacesPageDecisions::guideStrokes()
{
    QFETCH(QList<Guide>, guides);
    QFETCH(bool, expandable);
    QFETCH(QList<QLineF>, expected);
    // The step is 28 and the row height is 40, matching the numbers in the rows.
    QCOMPARE(ui::locations::guideStrokes(guides, 28, guideEndLength(expandable, 28), 40), expected);
}

void TestPlacesPageDecisions::contentStartsAfterTheToggleSlot()
{
    // A top-level row: lead and toggle slot.
    QCOMPARE(contentLeft(0, 28), 36.0);
    QCOMPARE(contentLeft(0, 20), 28.0);
    // The branch of a leaf two levels down ends 2 before its content.
    const double area = 2 * 28;
    QCOMPARE(treeLead + area + guideEndLength(false, 28), contentLeft(2, 28) - 2);
    // With a chevron it reaches the centred 20-wide icon's left edge.
    QCOMPARE(area + guideEndLength(true, 28), area + (28 - toggleIconSize) / 2);
    // The chevron's end length stays 4 with a step of 20.
    QCOMPARE(guideEndLength(true, 20), 4.0);
    // The table header's first label starts where top-level names do.
    QCOMPARE(table::headerLeft + table::inset, int(contentLeft(0, 28)) + table::inset + table::badge + table::badgeGap);
}

void TestPlacesPageDecisions::highlightRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<TextRange>>("expected");
    // An empty query yields no ranges rather than matching at every position.
    QTest::newRow("no query") << "Aaa" << "" << QList<TextRange>();
    QTest::newRow("case ignored, first two letters") << "Aaa" << "aa" << QList<TextRange>{{0, 2}};
    // Matching resumes after each match, so "aaaa" gives ranges at 0 and 2, not 1.
    QTest::newRow("never overlapping") << "aaaa" << "aa" << QList<TextRange>{{0, 2}, {2, 2}};
    QTest::newRow("every occurrence") << "Box 1 box 10" << "box" << QList<TextRange>{{0, 3}, {6, 3}};
    QTest::newRow("no occurrence") << "Drawer" << "box" << QList<TextRange>();
    // "İ" lowers to "i" and a combining dot: positions after it must still land on the shown text.
    QTest::newRow("after a letter that grows") << "İzmir box" << "box" << QList<TextRange>{{6, 3}};
    // The range covers the one unit of the shown İ even though its lowered form has two.
    QTest::newRow("the grown letter itself") << "Kİt" << "i" << QList<TextRange>{{1, 1}};
    // A query spelling out the grown form matches across it, and the range maps back to the three
    // units a, İ and b.
    QTest::newRow("across the grown letter") << "aİb" << QStringLiteral("ai\u0307b") << QList<TextRange>{{0, 3}};
    // The first letter is a surrogate pair of two UTF-16 units, so after it and the space "Box"
    // starts at 3: ranges are in units of the shown text.
    QTest::newRow("letters outside the basic plane") << QStringLiteral("𝒜 Box") << "box"
                                                     << QList<TextRange>{{3, 3}};
}

void TestPlacesPageDecisions::highlightRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QList<TextRange>, expected);
    const QList<TextRange> ranges = ui::locations::highlightRanges(text, query);
    QCOMPARE(ranges, expected);
    // Whatever the case folding did to lengths, every range must stay inside the shown text.
    for (const TextRange &range : ranges)
        QVERIFY(range.start >= 0 && range.start + range.length <= text.size());
}

void TestPlacesPageDecisions::seriesSummary()
{
    QList<SeriesMember> members;
    // Eight members named Drawer 1 to Drawer 8, all without totals or estimates until set below.
    for (int i = 1; i <= 8; ++i)
        members.append({place(QStringLiteral("Drawer %1").arg(i)), {}, std::nullopt});
    // LocationTotal is {lots, pieces}: the tool tip below sums pieces 1200 + 34 + 5 = 1239 and
    // lots 2 + 1 + 3 = 6.
    members[0].total = {2, 1200};
    members[1].total = {1, 34};
    members[1].occupancy = filled(0.8);
    members[2].total = {3, 5};
    members[2].occupancy = filled(1.4);
    // Nearly full needs room: an empty member at 0 % is not.
    members[3].occupancy = filled(0);
    // Three members have totals, so 3 in use and 5 empty; the members at 0.8 and 1.4 count as
    // nearly full.
    QCOMPARE(ui::locations::seriesSummary(english(), members),
             QStringLiteral("8 × Drawer · in use: 3 · empty: 5 · nearly full: 2"));
    // The "en" locale groups 1239 as 1,239.
    QCOMPARE(seriesSummaryToolTip(english(), "en", members), QStringLiteral("1,239 pieces · 6 lots"));

    // Dropping both estimates removes nearly full while the in-use and empty counts, which come
    // from totals, stay.
    members[1].occupancy = std::nullopt;
    members[2].occupancy = std::nullopt;
    // Without nearly full members the line has two parts.
    QCOMPARE(ui::locations::seriesSummary(english(), members), QStringLiteral("8 × Drawer · in use: 3 · empty: 5"));
}

void TestPlacesPageDecisions::seriesCells_data()
{
    QTest::addColumn<LocationTotal>("total");
    QTest::addColumn<std::optional<Occupancy>>("occupancy");
    QTest::addColumn<SeriesCellLook>("expected");
    QTest::addColumn<QString>("toolTip");
    using Fill = SeriesCellLook::Fill;
    // With no lots and an estimate of 0 the cell is empty and its blend is 0.
    QTest::newRow("empty member") << LocationTotal{} << std::optional(filled(0)) << SeriesCellLook{Fill::empty, 0, 0, false}
                                  << "D\n0 pieces · 0 lots\n0% full";
    // Pieces with an estimate still at 0 start the blend at 0.35, so a cell holding something
    // never looks empty.
    QTest::newRow("pieces of unknown size only: a third of the way")
        << LocationTotal{1, 7} << std::optional(filled(0)) << SeriesCellLook{Fill::estimate, 0.35, 0, false}
        << "D\n7 pieces · 1 lot\n0% full";
    // The rows agree with a blend of 0.35 + 0.65 × fraction: half full gives 0.35 + 0.325 = 0.675.
    QTest::newRow("half full") << LocationTotal{2, 40} << std::optional(filled(0.5))
                               << SeriesCellLook{Fill::estimate, 0.675, 0.5, false} << "D\n40 pieces · 2 lots\n50% full";
    // 1.5 would give 1.325; the blend stops at 1 and over marks the error border.
    QTest::newRow("over capacity: all the way, error border")
        << LocationTotal{1, 1} << std::optional(filled(1.5)) << SeriesCellLook{Fill::estimate, 1, 1.5, true}
        << "D\n1 piece · 1 lot\n150% full";
    // Without an estimate, or over a volume of 0, the fill is noEstimate and the tool tip has no
    // "% full" line.
    QTest::newRow("lots without a volume") << LocationTotal{1, 3} << std::optional<Occupancy>()
                                           << SeriesCellLook{Fill::noEstimate, 0, 0, false} << "D\n3 pieces · 1 lot";
    QTest::newRow("lots in a volume of 0") << LocationTotal{1, 3} << std::optional(filled(0, 0))
                                           << SeriesCellLook{Fill::noEstimate, 0, 0, false} << "D\n3 pieces · 1 lot";
}

void TestPlacesPageDecisions::seriesCells()
{
    QFETCH(LocationTotal, total);
    QFETCH(std::optional<Occupancy>, occupancy);
    QFETCH(SeriesCellLook, expected);
    QFETCH(QString, toolTip);
    const SeriesMember member{place("D"), total, occupancy};
    // Only fill, blend and over are compared; the third field of the expected look is not checked.
    const SeriesCellLook look = seriesCellLook(member);
    QCOMPARE(look.fill, expected.fill);
    QCOMPARE(look.blend, expected.blend);
    QCOMPARE(look.over, expected.over);
    // The tool tip's first line is the member's name, "D" for every row.
    QCOMPARE(seriesCellToolTip(english(), "en", member), toolTip);

    const ui::ColorScheme colors = ui::buildTheme(AppPalette::scaffale, ui::Brightness::light).colors;
    const QColor color = seriesCellColor(colors, look);
    // Colours are checked only for empty, noEstimate and over cells; an estimate within capacity
    // gets no colour check.
    if (look.fill == SeriesCellLook::Fill::empty)
        QCOMPARE(color, colors.surfaceContainerHighest());
    if (look.fill == SeriesCellLook::Fill::noEstimate)
        QCOMPARE(color, ui::withOpacity(colors.primary(), 0.55));
    if (look.over)
        QCOMPARE(color, colors.error());
}

void TestPlacesPageDecisions::seriesRowGrowsByCellLines()
{
    // 14 + 3 per cell: a content of 64 + 167 holds 10 cells a line.
    const double content = 64 + 167;
    // Ten cells of 14 with nine gaps of 3 take 167, exactly what is left of the content after 64.
    QCOMPARE(seriesCellLines(10, seriesCellsWidth(content)), 1);
    QCOMPARE(seriesCellLines(11, seriesCellsWidth(content)), 2);
    // The eleventh cell opens a second line, and the row grows by one line of 14 + 3 = 17.
    QCOMPARE(seriesRowHeight(11, content) - seriesRowHeight(10, content), 17);
    // However narrow, a line holds one cell.
    QCOMPARE(seriesCellLines(6, 0), 6);
}

void TestPlacesPageDecisions::menuEntries_data()
{
    QTest::addColumn<Location>("place");
    QTest::addColumn<bool>("canCalibrate");
    QTest::addColumn<QStringList>("expected");
    // A dash marks a separator and a trailing "!" a dangerous entry, as menuEntries builds them.
    const QStringList all{"Show contents", "Visual view", "—", "Add pieces here", "Add sub-location", "Add a series",
                          "—", "Print labels…", "Edit", "—", "Delete!"};
    QTest::newRow("drawer") << place("d", std::nullopt, K::drawer) << false << all;
    QStringList calibrating = all;
    // Index 8 puts the calibrate entry between "Print labels…" and "Edit".
    calibrating.insert(8, "It's full: calibrate the estimate");
    QTest::newRow("drawer that can be calibrated") << place("d", std::nullopt, K::drawer) << true << calibrating;
    // A bag lists neither the visual view nor adding places or series inside it.
    QTest::newRow("bag: no grid, no places inside")
        << place("b", std::nullopt, K::bag) << false
        << QStringList{"Show contents", "—", "Add pieces here", "—", "Print labels…", "Edit", "—", "Delete!"};
}

void TestPlacesPageDecisions::menuEntries()
{
    QFETCH(Location, place);
    QFETCH(bool, canCalibrate);
    QFETCH(QStringList, expected);
    QStringList shown;
    // A null item is a separator; each real item is turned into its English entry.
    for (const std::optional<LocationAction> &item : menuItemsFor(place, canCalibrate)) {
        if (!item) {
            shown << QStringLiteral("—");
            continue;
        }
        const ActionEntry entry = actionEntry(english(), *item);
        // Every real entry must have an icon that ui::hasIcon recognises.
        QVERIFY(ui::hasIcon(entry.icon));
        shown << entry.label + (entry.danger ? QStringLiteral("!") : QString());
    }
    QCOMPARE(shown, expected);
}

void TestPlacesPageDecisions::dispatch_data()
{
    QTest::addColumn<LocationAction>("action");
    QTest::addColumn<bool>("gridded");
    QTest::addColumn<bool>("sidePanel");
    QTest::addColumn<ActionEffect>("expected");
    using A = LocationAction;
    using E = ActionEffect;
    // Without the panel, open goes to the grid page only for a gridded place, otherwise to the
    // inventory page.
    QTest::newRow("open a place") << A::open << false << false << E::inventoryPage;
    QTest::newRow("open a grid container") << A::open << true << false << E::gridPage;
    // With the side panel, open selects the place instead of leaving the page, gridded or not.
    QTest::newRow("open with the panel selects") << A::open << false << true << E::select;
    QTest::newRow("open a grid container with the panel selects") << A::open << true << true << E::select;
    // Contents opens the inventory page even for a gridded place.
    QTest::newRow("contents") << A::contents << true << false << E::inventoryPage;
    QTest::newRow("contents with the panel selects") << A::contents << false << true << E::select;
    // The visual view opens the grid page even for a place without a grid and with the panel
    // shown.
    QTest::newRow("visual view always opens the grid page") << A::grid << false << true << E::gridPage;
    QTest::newRow("add pieces") << A::addPieces << false << true << E::quickAdd;
    QTest::newRow("add a place inside") << A::addChild << false << true << E::addChild;
    QTest::newRow("add a series") << A::addSeries << false << false << E::addSeries;
    QTest::newRow("labels") << A::labels << true << true << E::labelsPage;
    QTest::newRow("calibrate") << A::calibrate << false << false << E::calibrate;
    QTest::newRow("edit") << A::edit << false << true << E::edit;
    QTest::newRow("delete") << A::delete_ << true << true << E::confirmDelete;
}

void TestPlacesPageDecisions::dispatch()
{
    QFETCH(LocationAction, action);
    QFETCH(bool, gridded);
    QFETCH(bool, sidePanel);
    QFETCH(ActionEffect, expected);
    // A gridded target is a cabinet passed through withGrid(…, 2, 3); otherwise it is a plain
    // place.
    const Location target = gridded ? archive::fixtures::withGrid(place("c", std::nullopt, K::cabinet), 2, 3) : place("c");
    QCOMPARE(effectOf(action, target, sidePanel), expected);
    // The swipe mapping does not depend on the row and is checked in every row.
    QCOMPARE(swipeAction(SwipeDirection::startToEnd), LocationAction::addPieces);
    QCOMPARE(swipeAction(SwipeDirection::endToStart), LocationAction::edit);
}

void TestPlacesPageDecisions::deleteQuestions_data()
{
    QTest::addColumn<QList<Location>>("places");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<Lot>>("lots");
    QTest::addColumn<QString>("firstMessage");
    QTest::addColumn<QString>("secondMessage");
    // A leaf with nothing below and no lots gets the plain message and no second question.
    QTest::newRow("leaf without lots") << QList<Location>{place("Room", std::nullopt, K::warehouse), place("A", "Room")}
                                       << "A" << QList<Lot>() << "\"A\" will be deleted." << QString();
    // C hangs below B, not A, yet it is counted: all three places below A at any depth make 3
    // sub-locations.
    QTest::newRow("three places below at any depth, no lots")
        << QList<Location>{place("A", std::nullopt, K::cabinet), place("B", "A"), place("C", "B"), place("D", "A")}
        << "A" << QList<Lot>()
        << "\"A\" will be deleted along with 3 sub-locations: everything inside it will be deleted." << QString();
    // Only l1 lies below A; l2's 99 pieces have no location and are left out, so the second
    // message reads 12 pieces and 1 lot.
    QTest::newRow("a child holds 12 pieces")
        << QList<Location>{place("A", std::nullopt, K::cabinet), place("B", "A")}
        << "A" << QList<Lot>{lot("l1", "3001", 4, 12, QStringLiteral("B")), lot("l2", "3001", 4, 99, std::nullopt)}
        << "\"A\" will be deleted along with 1 sub-location: everything inside it will be deleted."
        << "\"A\" holds 12 pieces · 1 lot. If you delete the location, the pieces stay in the archive but without "
           "any location.";
}

void TestPlacesPageDecisions::deleteQuestions()
{
    QFETCH(QList<Location>, places);
    QFETCH(QString, target);
    QFETCH(QList<Lot>, lots);
    QFETCH(QString, firstMessage);
    QFETCH(QString, secondMessage);
    const LocationTree tree(places);
    LocationTotals own;
    // Totals are kept per place holding the lots, and lots without a location add nothing;
    // gathering them across A's subtree is left to deletePlan.
    for (const Lot &l : lots) {
        if (l.locationId) {
            own[*l.locationId].lots += 1;
            own[*l.locationId].pieces += l.quantity;
        }
    }
    // The target is looked up by the same string given to place().
    const Location &chosen = *tree[target];
    const DeletePlan plan = deletePlan(tree, own, target);
    const DeleteQuestion first = deleteQuestion(english(), chosen, plan);
    QCOMPARE(first.title, QStringLiteral("Delete this location?"));
    QCOMPARE(first.message, firstMessage);
    QCOMPARE(first.confirm, QStringLiteral("Delete"));
    const std::optional<DeleteQuestion> second = piecesQuestion(english(), "en", chosen, plan);
    // A second question comes exactly when the row expects a second message.
    QCOMPARE(second.has_value(), !secondMessage.isEmpty());
    if (second) {
        QCOMPARE(second->title, QStringLiteral("There are bricks inside"));
        QCOMPARE(second->message, secondMessage);
        QCOMPARE(second->confirm, QStringLiteral("Delete anyway"));
    }
}

// Runs with a core application only: nothing here creates a widget.
QTEST_GUILESS_MAIN(TestPlacesPageDecisions)
#include "tst_places_page_decisions.moc"
