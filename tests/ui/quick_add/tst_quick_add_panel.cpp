/*
 * Tests the quick-add panel against a real archive and a small catalogue that writeCatalog writes
 * into the app's folder before the window starts. Each test builds a QuickAdd fixture, adds places
 * and stock through the repository, waits in ready() until the providers have loaded, opens the
 * panel through routes::openQuickAdd, and then drives it only with QTest key and mouse events.
 * Results are read back from the panel's accessors, the message area, the dialog stack and the
 * live lot and wanted providers. HeldSearch can replace the panel's part search, so a test decides
 * when each query is answered and in what order. The order of calls matters: addPlace before
 * ready(), because ready() waits for exactly that many places in the tree, and ready() before
 * open().
 */
#include <memory>
#include <utility>

#include <QComboBox>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/catalog_fixture.h"
#include "data/catalog/catalog_test_dump.h"
#include "data/db/connection.h"
#include "ui/color_wheel/color_dial.h"
#include "ui/color_wheel/color_wheel_sheet.h"
#include "ui/home/app_fixture.h"
#include "ui/quantity_steps.h"
#include "ui/quick_add/quick_add_panel.h"
#include "ui/recognition/photo_batch_page.h"
#include "ui/routes.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/navigator.h"
#include "ui/shared/placeholder_page.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/top_bar.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::quick_add;
using catalog::PartSearchResult;
using test::CatalogFixture;

namespace {

// Colour ids shared by the catalogue, the search hits and the archive lots. writeCatalog stores
// Blue, Green and Red under these ids, so a lot with colorId red names the catalogue's Red row.
// With allColors the colour rows come from the reference dump instead, but part_colors still uses
// these ids.
constexpr int blue = 1;
constexpr int green = 2;
constexpr int red = 4;

// Every colour of the reference dump, as id, name, rgb and transparency.
QList<std::tuple<int, QString, QString, bool>> referenceColors()
{
    // The reference colours dump resolved in the shared test data;
    // typedColourIsStoredByChooseAndEnterAlike checks that this dump is present before it asks for
    // every colour.
    const QString path = test::sharedDataPath(test::referenceDumpPath(QStringLiteral("colors")));
    const catalog::DumpRecords records =
        catalog::readDumpFile(test::readFile(path), QStringLiteral("colors.csv.gz"), 1 << 20);
    QList<std::tuple<int, QString, QString, bool>> colors;
    // One tuple per dump row. is_trans is compared to "true" without regard to case, so "True" and
    // "TRUE" count as transparent, while any other text, including an empty field, counts as
    // opaque.
    for (qsizetype row = 0; row < records.size(); ++row)
        colors.append({records.value(row, QStringLiteral("id")).toInt(), records.value(row, QStringLiteral("name")),
                       records.value(row, QStringLiteral("rgb")),
                       records.value(row, QStringLiteral("is_trans")).compare(QLatin1String("true"), Qt::CaseInsensitive)
                           == 0});
    return colors;
}

// A small catalogue: bricks (two categories) and plates. 3001 comes in blue, green and red (red
// also as the element 300121), 3003 only in red, 3020 in blue and red; the slope's colours are
// unknown. Its colours are those three, or every colour of the reference dump.
void writeCatalog(const QString &folder, bool withParts = true, bool allColors = false)
{
    // Opens catalog.db in the folder that AppFixture hands to the writer callback; the tables
    // filled below are expected to exist once it is open.
    auto database = catalog::openCatalogDatabase(folder + QStringLiteral("/catalog.db"));
    // The default palette is just the three colours above, stored as opaque.
    QList<std::tuple<int, QString, QString, bool>> colors{{blue, "Blue", "0055BF", false},
                                                          {green, "Green", "237841", false},
                                                          {red, "Red", "C91A09", false}};
    // The reference dump replaces the three colours outright; it is not merged with them.
    if (allColors)
        colors = referenceColors();
    // The lambda captures copies of the flag and the colour list, and await blocks until the write
    // has finished, so the catalogue is complete before the fixture goes on.
    test::await(database->write([withParts, colors](db::Connection &c) {
        for (const auto &[id, name, rgb, trans] : colors)
            c.execute(QStringLiteral("INSERT INTO colors (id, name, rgb, is_trans) VALUES (?1, ?2, ?3, ?4)"), id,
                      name, rgb, trans ? 1 : 0);
        // With withParts false the catalogue holds colours only; withoutCatalogueParts relies on
        // this to get the "Catalog not downloaded yet" state.
        if (!withParts)
            return;
        // Category names go with the family chips: the tests expect a "Bricks" family that covers
        // both Bricks (11) and Bricks Sloped (3), and a "Plates" family with Plates (14) as its
        // only category.
        CatalogFixture::addCategory(c, 11, QStringLiteral("Bricks"));
        CatalogFixture::addCategory(c, 3, QStringLiteral("Bricks Sloped"));
        CatalogFixture::addCategory(c, 14, QStringLiteral("Plates"));
        CatalogFixture::addPart(c, QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 11);
        CatalogFixture::addPart(c, QStringLiteral("3003"), QStringLiteral("Brick 2 x 2"), 11);
        // 3039 gets no part_colors row and no element, so its colours are unknown; this is the
        // case where the panel offers every colour and opens the chooser.
        CatalogFixture::addPart(c, QStringLiteral("3039"), QStringLiteral("Slope 45 2 x 2"), 3);
        CatalogFixture::addPart(c, QStringLiteral("3020"), QStringLiteral("Plate 2 x 4"), 14);
        // The element 300121 ties 3001 to red without a part_colors row. Added to the blue and
        // green rows below, 3001 exists in 3 colours, which is the "3 colors this part exists in"
        // subtitle in colourRule.
        CatalogFixture::addElement(c, QStringLiteral("300121"), QStringLiteral("3001"), red);
        // 3003 only in red gives "1 color" and an automatic red; 3020 in blue and red gives "2
        // colors", so a green taken from a photo lies outside its colours.
        for (const auto &[part, color] : {std::pair{"3001", blue}, std::pair{"3001", green}, std::pair{"3003", red},
                                          std::pair{"3020", blue}, std::pair{"3020", red}})
            c.execute(QStringLiteral("INSERT INTO part_colors (part_num, color_id) VALUES (?1, ?2)"),
                      QString::fromLatin1(part), color);
    }));
    // The close is awaited as well, so the catalogue file is finished and closed before the app
    // opens it.
    test::await(database->close());
}

// Builds a search result with only part number, name, category and colour set; everything else
// keeps its default. The category defaults to "Bricks", which is why a row's subtitle reads "3003
// · Bricks".
PartSearchResult hit(const QString &partNum, const QString &name, std::optional<int> colorId = std::nullopt,
                     std::optional<QString> category = QStringLiteral("Bricks"))
{
    PartSearchResult result;
    result.part.partNum = partNum;
    result.part.name = name;
    result.categoryName = std::move(category);
    result.colorId = colorId;
    return result;
}

// select() waits until panel->part() equals the result it was given, so these shared values are
// compared as a whole with what the panel holds.
const PartSearchResult brick2x4 = hit(QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"));
// The colour-carrying hit: choosing it sets red at once, without opening the colour chooser.
const PartSearchResult brick2x4Red = hit(QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), red);
const PartSearchResult brick2x2 = hit(QStringLiteral("3003"), QStringLiteral("Brick 2 x 2"));
// The one hit in another category, so "3020 · Plates" can tell its row apart from the brick rows.
const PartSearchResult plate2x4 = hit(QStringLiteral("3020"), QStringLiteral("Plate 2 x 4"), std::nullopt,
                                      QStringLiteral("Plates"));

// A search that answers only when the test says so; it remembers every question.
struct HeldSearch
{
    // One query as the panel asked it, together with the promise that will answer it.
    struct Call
    {
        QString text;
        QList<int> categories;
        // Shared because the same promise sits in calls and is finished later through answer() or
        // directly by the test, long after the search lambda has returned its future.
        std::shared_ptr<QPromise<QList<PartSearchResult>>> answer;
    };
    // Queries in the order the panel asked them; an index passed to answer() is a position in this
    // list.
    QList<Call> calls;

    // Captures this. Each call records the query and returns an unfinished future, so the panel
    // sees its search as running until the test answers it.
    PartSearch function()
    {
        return [this](const QString &text, const QList<int> &categories) {
            auto promise = std::make_shared<QPromise<QList<PartSearchResult>>>();
            // Started before the future is handed out, so the panel gets a running search and not
            // one that has not begun.
            promise->start();
            calls.append({text, categories, promise});
            return promise->future();
        };
    }

    // Gives the whole result list as a single result and finishes the future. Calls can be
    // answered in any order; aSlowOlderAnswerIsDropped answers the second before the first.
    void answer(qsizetype call, const QList<PartSearchResult> &results)
    {
        calls[call].answer->addResult(results);
        calls[call].answer->finish();
    }
};

// Reduces results to part numbers, so a test can compare a short list of strings.
QStringList partNums(const QList<PartSearchResult> &results)
{
    QStringList nums;
    for (const PartSearchResult &result : results)
        nums << result.part.partNum;
    return nums;
}

// The second line of a result row.
QString subtitleOf(const ListTile *row)
{
    // A result row carries two elided labels, title and subtitle. For a null row (rowAt past the
    // end) or any other count of labels this gives an empty string.
    const QList<ElidedLabel *> texts = row ? row->findChildren<ElidedLabel *>() : QList<ElidedLabel *>();
    return texts.size() == 2 ? texts[1]->fullText() : QString();
}

// Looks a chip up by its text. A null strip or a text with no chip gives nullptr, so
// QTRY_VERIFY(chip(...)) waits until the strip exists and holds that chip.
QPushButton *chip(ChipStrip *strip, const QString &text)
{
    if (strip)
        for (QWidget *widget : strip->chips())
            if (auto *button = qobject_cast<QPushButton *>(widget); button && button->text() == text)
                return button;
    return nullptr;
}

// The program's window over a real archive and the small catalogue, and the panel opened on it.
struct QuickAdd : test::AppFixture
{
    // Set by open(); null when the top dialog was not a QuickAddPanel.
    QuickAddPanel *panel = nullptr;
    // The future that openQuickAdd returns; the tests treat it as finished only once the panel has
    // closed, whether by Add, Close or Discard.
    QFuture<void> closed;
    // The places added so far.
    int places = 0;

    // English UI, with the catalogue written by the callback into the app's folder. lastAdd() is
    // reset because the remembered place and condition outlive a panel, as
    // lastPlaceAndConditionCarryOver shows, and must not leak from one test into the next.
    explicit QuickAdd(QSize size = {1000, 760}, bool withParts = true, bool allColors = false)
        : AppFixture(size, QStringLiteral("en"),
                     [withParts, allColors](const QString &folder) { writeCatalog(folder, withParts, allColors); })
    {
        lastAdd() = {};
    }

    // Adds a box and counts it, so ready() can wait until the place tree shows every place added
    // before it. Call this before ready(), or the count will not match.
    QString addPlace(const QString &name, const std::optional<QString> &parent = std::nullopt,
                     std::optional<archive::InnerSize> innerSize = std::nullopt)
    {
        ++places;
        return test::await(repo().addLocation({.kind = archive::LocationKind::box,
                                               .name = name,
                                               .parentId = parent,
                                               .innerSize = innerSize}));
    }

    // Shows the window with the catalogue's status, families and colours and the place tree loaded.
    bool ready()
    {
        // Shows the window, then waits up to 20 s until the catalogue status, families, both
        // colour providers and the place tree have all loaded and the tree holds exactly `places`
        // places.
        return show() && QTest::qWaitFor([this] {
                   return providers->catalogStatusProvider().isReady() && providers->partFamiliesProvider().isReady()
                       && providers->colorsByIdProvider().isReady() && providers->catalogColorsProvider().isReady()
                       && providers->locationTreeProvider().isReady()
                       && providers->locationTreeProvider().value()->places().size() == places;
               }, 20000);
    }

    // placeId opens the panel on that place, and wanted opens it in wanted mode. The panel is
    // expected on top of the dialog stack right after the call; if it is not, panel is null and
    // QVERIFY(f.open()) fails.
    QuickAddPanel *open(const std::optional<QString> &placeId = std::nullopt, bool wanted = false)
    {
        closed = routes::openQuickAdd(home(), *providers, {placeId, wanted});
        panel = qobject_cast<QuickAddPanel *>(DialogHost::of(app.get()).top());
        return panel;
    }

    QLineEdit *search() const { return panel->finder()->searchEdit(); }
    Dialog *topDialog() const { return DialogHost::of(app.get()).top(); }
    // The title of the page on top, "-" when none is pushed.
    QString topPage() const
    {
        // Titles come from each page's TopBar; "?" marks a pushed page that has none.
        const QList<QWidget *> pages = Navigator::of(home()).pushedPages();
        if (pages.isEmpty())
            return QStringLiteral("-");
        auto *bar = pages.constLast()->findChild<TopBar *>();
        return bar ? bar->title() : QStringLiteral("?");
    }

    // Chooses the part and waits until it is the chosen one.
    bool select(const PartSearchResult &result, bool fromPhoto = false)
    {
        // Goes through the panel's own entry point rather than the result list. The wait uses
        // qWaitFor's default timeout.
        panel->selectPart(result, fromPhoto);
        return QTest::qWaitFor([&] { return panel->part() == result; });
    }

    // Chooses the colour named `name` in the colour chooser, which must be open.
    bool chooseInChooser(const QString &name)
    {
        // The chooser may open a moment after the part is chosen, so the sheet is waited for. The
        // name is typed into its filter and Return takes it; true only once the panel is on top
        // again.
        if (!QTest::qWaitFor([this] { return qobject_cast<color_wheel::ColorWheelSheet *>(topDialog()); }))
            return false;
        auto *sheet = qobject_cast<color_wheel::ColorWheelSheet *>(topDialog());
        QTest::keyClicks(sheet->filterEdit(), name);
        QTest::keyClick(sheet->filterEdit(), Qt::Key_Return);
        return QTest::qWaitFor([this] { return topDialog() == panel; });
    }

    // Chooses the place with the keyboard in the place chooser.
    void choosePlace(const std::optional<QString> &id)
    {
        // Home puts the combo on its first entry, then Down is pressed once for each step to the
        // entry holding the id. With no id the index is 0, so only Home is pressed. findData gives
        // -1 for an id not in the list, so then no Down is pressed either.
        QComboBox *combo = panel->locationDropdown()->comboBox();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        const int index = id ? combo->findData(*id) : 0;
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }

    // Selects the whole text so the typed keys replace it. Unlike test::typeQuantity it does not
    // move the focus, so it acts on whatever widget has it now.
    void typeQuantity(const QString &text)
    {
        QLineEdit *line = panel->quantityField()->lineEdit();
        line->selectAll();
        QTest::keyClicks(line, text);
    }

    // The live lots; an empty list while the provider has no value yet.
    QList<archive::Lot> lots() const { return providers->lotsProvider().valueOr({}); }
};

} // namespace

// The quick-add panel over a real archive and a small catalogue, driven with input events:
// opening, the search and its chips, the colour rule, the place suggestion, adding, and the
// photo entries with the recognition's stand-ins.
class TestQuickAddPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once, before any slot runs.
    void initTestCase() { test::applyTheme(); }

    // Each slot with a _data twin runs once per row that the twin adds with QTest::newRow, and
    // reads that row with QFETCH.
    void openingByModeAndWidth_data();
    void openingByModeAndWidth();
    void withoutCatalogueParts();

    void typingSearchesOncePerPause_data();
    void typingSearchesOncePerPause();
    void aSlowOlderAnswerIsDropped();
    void enterTakesTheFirstHitOfTheTextTyped();
    void aClickAfterEnterWins();
    void chipsSearchAtOnce();
    void changeGoesBackToTheSearch();
    void failedSearchIsShown();
    void resultsThatScrollKeepTheFormWidth();

    void colourRule_data();
    void colourRule();
    void typedColourIsStoredByChooseAndEnterAlike_data();
    void typedColourIsStoredByChooseAndEnterAlike();
    void placeSuggestions();
    void suggestionNoteGoesWithTheForm();
    void aFixedPlaceIsNeverSuggested();
    void suggestionKeptOutIsLookedUpAgain_data();
    void suggestionKeptOutIsLookedUpAgain();

    void addAndContinue();
    void closingAsksBeforeDroppingAChosenPart_data();
    void closingAsksBeforeDroppingAChosenPart();
    void lastPlaceAndConditionCarryOver();
    void refusedCapacityWritesNothing();
    void doubleClickAddsOnce();
    void failedAddKeepsThePanel();
    void additionPastTheLimitIsRefused_data();
    void additionPastTheLimitIsRefused();

    void refusedConsentLeavesThePanel();
    void burstOpensTheBatchAndCloses();
    void cameraStepsAsideForTheRecognition();
    void photoLoop();
};

// At width 650 the panel fills the window; at 1000 it is centred. Wanted mode uses condition X,
// stock mode N.
void TestQuickAddPanel::openingByModeAndWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("fillsWindow");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("condition");
    QTest::newRow("stock, wide") << 1000 << false << false << "Add pieces" << "N";
    QTest::newRow("wanted, wide") << 1000 << true << false << "Add to wanted list" << "X";
    QTest::newRow("stock, narrow") << 650 << false << true << "Add pieces" << "N";
}

void TestQuickAddPanel::openingByModeAndWidth()
{
    QFETCH(int, width);
    QFETCH(bool, wanted);
    QFETCH(bool, fillsWindow);
    QFETCH(QString, title);
    QFETCH(QString, condition);
    // Only the width varies between rows; the height stays 760.
    QuickAdd f({width, 760});
    QVERIFY(f.ready());
    QVERIFY(f.open(std::nullopt, wanted));
    QCOMPARE(f.panel->titleLabel()->fullText(), title);
    QCOMPARE(f.panel->closeButton()->toolTip(), QStringLiteral("Close"));
    // Retried because the panel reaches its final geometry only after the window has laid it out;
    // panelGeometry gives the expected rectangle for the app's rectangle.
    QTRY_COMPARE(f.panel->geometry(), panelGeometry(f.app->rect()));
    QCOMPARE(f.panel->placement(), fillsWindow ? Dialog::Placement::fullWindow : Dialog::Placement::centered);
    QCOMPARE(f.panel->condition(), condition);
    // Index 0 goes with condition N and index 2 with X, matching the rows above;
    // lastPlaceAndConditionCarryOver shows that index 1 is U.
    QCOMPARE(f.panel->conditionSwitch()->selected(), wanted ? 2 : 0);
    // Stock mode chooses a place once the tree is there; wanted mode has none.
    QTRY_COMPARE(f.panel->locationDropdown() != nullptr, !wanted);
    // Before a part is chosen the browse hint and the "pick a part first" line show, the search
    // has the focus and both add buttons are off.
    QVERIFY(f.panel->finder()->browseHint()->isVisible());
    QVERIFY(f.panel->pickPartFirst()->isVisible());
    QVERIFY(f.search()->hasFocus());
    QVERIFY(!f.panel->addButton()->isEnabled());
    QVERIFY(!f.panel->addAndContinueButton()->isEnabled());

    // Closing ends the future; the next panel starts afresh.
    QTest::keyClicks(f.search(), QStringLiteral("brick"));
    // Text typed just before closing must not survive into the next panel.
    QTest::mouseClick(f.panel->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(f.closed.isFinished());
    QTRY_VERIFY(!f.topDialog());
    // A fresh panel; its search field starts empty.
    QVERIFY(f.open(std::nullopt, wanted));
    QCOMPARE(f.search()->text(), QString());
}

void TestQuickAddPanel::withoutCatalogueParts()
{
    QuickAdd f({1000, 760}, false);
    QVERIFY(f.ready());
    QVERIFY(f.open());
    // Retried because the panel learns that the catalogue has no parts only after it has read the
    // catalogue.
    QTRY_VERIFY(f.panel->catalogMissing()->isVisible());
    QCOMPARE(f.panel->catalogMissing()->titleLabel()->text(), QStringLiteral("Catalog not downloaded yet"));
    auto *download = qobject_cast<QPushButton *>(f.panel->catalogMissing()->action());
    QVERIFY(download);
    QCOMPARE(download->text(), QStringLiteral("Download"));
    // Header, the empty state and the footer; no search.
    QVERIFY(!f.panel->finder()->isVisible());
    QVERIFY(f.panel->titleLabel()->isVisible());
    QVERIFY(f.panel->addButton()->isVisible());
}

// Three blanks give no query at all, so text that is only whitespace never reaches the search.
void TestQuickAddPanel::typingSearchesOncePerPause_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("queries");
    QTest::newRow("one character") << "3" << QStringList{"3"};
    QTest::newRow("three keys at once: one query") << "bri" << QStringList{"bri"};
    QTest::newRow("blanks only: no query") << "   " << QStringList{};
}

void TestQuickAddPanel::typingSearchesOncePerPause()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, queries);
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    HeldSearch held;
    f.panel->setPartSearch(held.function());
    // keyClicks sends every key without a pause between them, so they all fall inside one pause of
    // typing.
    QTest::keyClicks(f.search(), typed);
    // Nothing is asked during the typing itself; the query waits for the pause, which
    // isPendingSearch reports.
    QVERIFY(held.calls.isEmpty());
    QVERIFY(f.panel->finder()->isSearchPending());
    QTRY_VERIFY(!f.panel->finder()->isSearchPending());
    // The extra wait catches any late second query the pause might still set off.
    test::settle(200);
    QStringList asked;
    for (const HeldSearch::Call &call : held.calls)
        asked << call.text;
    QCOMPARE(asked, queries);
    // The browse hint stays only when no query was made.
    QCOMPARE(f.panel->finder()->browseHint()->isVisible(), queries.isEmpty());
}

void TestQuickAddPanel::aSlowOlderAnswerIsDropped()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    HeldSearch held;
    f.panel->setPartSearch(held.function());
    // "br" is asked and left unanswered; "ick" then makes a second query for the whole text.
    QTest::keyClicks(f.search(), QStringLiteral("br"));
    QTRY_COMPARE(held.calls.size(), 1);
    QTest::keyClicks(f.search(), QStringLiteral("ick"));
    QTRY_COMPARE(held.calls.size(), 2);
    QCOMPARE(held.calls[1].text, QStringLiteral("brick"));

    // The newer query is answered first.
    held.answer(1, {brick2x4, brick2x2});
    QTRY_COMPARE(partNums(f.panel->finder()->results()), (QStringList{"3001", "3003"}));
    // The answer for "br" comes last and is not shown.
    held.answer(0, {plate2x4});
    // Gives the late answer for "br" time to arrive and be dropped.
    test::settle();
    QCOMPARE(partNums(f.panel->finder()->results()), (QStringList{"3001", "3003"}));
    ResultList *list = f.panel->finder()->resultList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    // The subtitle joins the part number and the category from hit()'s default.
    QCOMPARE(subtitleOf(list->rowAt(1)), QStringLiteral("3003 · Bricks"));

    // The next answer fills the rows anew; a tap on a row chooses what it shows now.
    QTest::keyClicks(f.search(), QStringLiteral(" p"));
    // The field now reads "brick p", which makes a third query.
    QTRY_COMPARE(held.calls.size(), 3);
    held.answer(2, {plate2x4});
    QTRY_COMPARE(list->count(), 1);
    QCOMPARE(subtitleOf(list->rowAt(0)), QStringLiteral("3020 · Plates"));
    // The list shrank to one row, so there is no row at index 1 any more.
    QVERIFY(!list->rowAt(1));
    // A click on the refilled row must choose the plate, not the brick that row showed before.
    QTest::mouseClick(list->rowAt(0), Qt::LeftButton);
    QTRY_COMPARE(f.panel->part(), std::optional(plate2x4));
}

void TestQuickAddPanel::enterTakesTheFirstHitOfTheTextTyped()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    HeldSearch held;
    f.panel->setPartSearch(held.function());

    // Nothing to take yet: Enter does nothing.
    QTest::keyClick(f.search(), Qt::Key_Return);
    // Enter with an empty field has just been pressed and must not have chosen anything.
    QTest::keyClicks(f.search(), QStringLiteral("30"));
    QTRY_COMPARE(held.calls.size(), 1);
    // The plate comes first here, so taking it would show that Enter used the stale results.
    held.answer(0, {plate2x4, brick2x4});
    QTRY_COMPARE(f.panel->finder()->results().size(), 2);

    // Enter right after "01": the search of "3001" runs at once, and its first hit is taken.
    QTest::keyClicks(f.search(), QStringLiteral("01"));
    // Enter flushes the pending search at once: the query for "3001" exists right after the key,
    // without waiting for the pause.
    QTest::keyClick(f.search(), Qt::Key_Return);
    QCOMPARE(held.calls.size(), 2);
    QCOMPARE(held.calls[1].text, QStringLiteral("3001"));
    test::settle();
    // Until the answer arrives nothing is chosen, even though older results are on screen.
    QVERIFY(!f.panel->part());
    held.answer(1, {brick2x4, brick2x2});
    QTRY_COMPARE(f.panel->part(), std::optional(brick2x4));
    QVERIFY(f.panel->finder()->chosenCard()->isVisible());
    test::settle(200);
    // No further query after the choice.
    QCOMPARE(held.calls.size(), 2);
}

void TestQuickAddPanel::aClickAfterEnterWins()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    HeldSearch held;
    f.panel->setPartSearch(held.function());
    QTest::keyClicks(f.search(), QStringLiteral("2"));
    QTRY_COMPARE(held.calls.size(), 1);
    // In this answer row 1 is the 2 x 2 brick.
    held.answer(0, {plate2x4, brick2x2});
    QTRY_COMPARE(f.panel->finder()->resultList()->count(), 2);

    // Enter while the search of "2x" runs, then a click on a result of "2" still shown.
    QTest::keyClicks(f.search(), QStringLiteral("x"));
    // Enter starts the "2x" query and waits for its first hit.
    QTest::keyClick(f.search(), Qt::Key_Return);
    QCOMPARE(held.calls.size(), 2);
    // While that query is still open, a row of the answer for "2" is clicked.
    QTest::mouseClick(f.panel->finder()->resultList()->rowAt(1), Qt::LeftButton);
    QTRY_COMPARE(f.panel->part(), std::optional(brick2x2));

    // The answer that Enter waited for changes nothing.
    held.answer(1, {brick2x4});
    test::settle(200);
    QCOMPARE(f.panel->part(), std::optional(brick2x2));
    QVERIFY(f.panel->finder()->chosenCard()->isVisible());
}

void TestQuickAddPanel::chipsSearchAtOnce()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    PartFinder *finder = f.panel->finder();
    // The family chips appear only once the families provider has loaded.
    QTRY_VERIFY(chip(finder->familyStrip(), QStringLiteral("Bricks")));

    // A family lists the parts of all its categories, without waiting.
    QTest::mouseClick(chip(finder->familyStrip(), QStringLiteral("Bricks")), Qt::LeftButton);
    // A chip searches at once; no pause for typing is pending.
    QVERIFY(!finder->isSearchPending());
    // The real catalogue search answers: Bricks covers 3001, 3003 and 3039, while the plate 3020
    // stays out.
    QTRY_COMPARE(partNums(finder->results()).size(), 3);
    QVERIFY(!partNums(finder->results()).contains(QStringLiteral("3020")));
    QVERIFY(finder->categoryStrip() && finder->categoryStrip()->isVisible());
    QVERIFY(chip(finder->familyStrip(), QStringLiteral("Bricks"))->isChecked());

    // A category chip narrows the family to that category's parts alone.
    QTest::mouseClick(chip(finder->categoryStrip(), QStringLiteral("Bricks Sloped")), Qt::LeftButton);
    QTRY_COMPARE(partNums(finder->results()), QStringList{"3039"});
    QCOMPARE(finder->categoryStrip()->selectedIndex(), 2);

    // Another family: its only category needs no chips of its own.
    QTest::mouseClick(chip(finder->familyStrip(), QStringLiteral("Plates")), Qt::LeftButton);
    // Plates has only one category, so the filter holds the family alone and no category id.
    QTRY_COMPARE(partNums(finder->results()), QStringList{"3020"});
    QCOMPARE(finder->filter().categoryId, std::nullopt);
    QVERIFY(!finder->categoryStrip() || !finder->categoryStrip()->isVisible());

    // The chosen family again: back to "All" and the hint.
    QTest::mouseClick(chip(finder->familyStrip(), QStringLiteral("Plates")), Qt::LeftButton);
    // A second click on the chosen family clears it: "All" is marked and the hint comes back.
    QTRY_VERIFY(finder->browseHint()->isVisible());
    QVERIFY(chip(finder->familyStrip(), QStringLiteral("All"))->isChecked());
    QVERIFY(!finder->resultList()->isVisible());
}

void TestQuickAddPanel::changeGoesBackToTheSearch()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    PartFinder *finder = f.panel->finder();

    // With no filter: the hint and an empty field with the focus.
    QTest::keyClicks(f.search(), QStringLiteral("3003"));
    // value(0) is empty until the real search has answered, so this waits for the 2 x 2 brick to
    // be first.
    QTRY_COMPARE(partNums(finder->results()).value(0), QStringLiteral("3003"));
    // Enter takes the first hit.
    QTest::keyClick(f.search(), Qt::Key_Return);
    QTRY_VERIFY(finder->chosenCard()->isVisible());
    QTest::mouseClick(finder->changeButton(), Qt::LeftButton);
    QTRY_VERIFY(f.search()->isVisible());
    QCOMPARE(f.search()->text(), QString());
    QVERIFY(f.search()->hasFocus());
    QVERIFY(finder->browseHint()->isVisible());
    // "Change" clears the colour along with the part.
    QVERIFY(!f.panel->part());
    QVERIFY(!f.panel->colorId());

    // With a category: its parts again at once.
    QTRY_VERIFY(chip(finder->familyStrip(), QStringLiteral("Bricks")));
    // This time the change starts from a chosen family and category.
    QTest::mouseClick(chip(finder->familyStrip(), QStringLiteral("Bricks")), Qt::LeftButton);
    QTRY_VERIFY(chip(finder->categoryStrip(), QStringLiteral("Bricks Sloped")));
    QTest::mouseClick(chip(finder->categoryStrip(), QStringLiteral("Bricks Sloped")), Qt::LeftButton);
    QTRY_COMPARE(partNums(finder->results()), QStringList{"3039"});
    // The only result is the slope, whose colours are unknown.
    QTest::mouseClick(finder->resultList()->rowAt(0), Qt::LeftButton);
    // The slope's colours are unknown: the chooser opens; cancelled, no colour.
    QTRY_VERIFY(qobject_cast<color_wheel::ColorWheelSheet *>(f.topDialog()));
    // Cancelling the chooser leaves the part chosen but with no colour.
    QTest::mouseClick(qobject_cast<color_wheel::ColorWheelSheet *>(f.topDialog())->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(f.topDialog(), f.panel);
    QVERIFY(!f.panel->colorId());
    QCOMPARE(f.panel->colorRow()->titleLabel()->text(), QStringLiteral("No color chosen"));
    // Without a colour adding stays off.
    QVERIFY(!f.panel->addButton()->isEnabled());
    // With a category chosen, "Change" shows its parts again at once, without anything typed.
    QTest::mouseClick(finder->changeButton(), Qt::LeftButton);
    QTRY_COMPARE(partNums(finder->results()), QStringList{"3039"});
    QVERIFY(finder->resultList()->isVisible());
}

void TestQuickAddPanel::failedSearchIsShown()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    HeldSearch held;
    f.panel->setPartSearch(held.function());
    QTest::keyClicks(f.search(), QStringLiteral("bri"));
    QTRY_COMPARE(held.calls.size(), 1);
    held.answer(0, {brick2x4});
    QTRY_VERIFY(f.panel->finder()->resultList()->isVisible());

    QTest::keyClicks(f.search(), QStringLiteral("ck"));
    QTRY_COMPARE(held.calls.size(), 2);
    // The second query fails with a database error carrying its own text.
    held.calls[1].answer->setException(std::make_exception_ptr(db::DatabaseError(QStringLiteral("catalogue unreadable"))));
    held.calls[1].answer->finish();
    // The message area shows the general failure in the user's language, not the error's own text.
    QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
    // The panel stays; the old text's results are not shown under the new one.
    QCOMPARE(f.topDialog(), f.panel);
    // Neither the old results nor a "no results" line is shown for the failed text.
    QVERIFY(!f.panel->finder()->resultList()->isVisible());
    QVERIFY(!f.panel->finder()->noResultsLabel()->isVisible());
}

void TestQuickAddPanel::resultsThatScrollKeepTheFormWidth()
{
    // A page of results makes the form scroll.
    QuickAdd f({1000, 760});
    QVERIFY(f.ready());
    QVERIFY(f.open());
    HeldSearch held;
    f.panel->setPartSearch(held.function());
    // Walks up from the finder to the first scroll area among its ancestors, which is the form.
    QScrollArea *form = nullptr;
    for (QWidget *w = f.panel->finder()->parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<QScrollArea *>(w);
    QVERIFY(form);
    QTRY_COMPARE(f.panel->geometry(), panelGeometry(f.app->rect()));
    test::settle();
    // An empty finder needs no scrolling.
    QCOMPARE(form->verticalScrollBar()->maximum(), 0);
    // Nothing to scroll: the lane is kept but shows no handle.
    const QImage idle = form->verticalScrollBar()->grab().toImage();
    // The bar's centre pixel matches its corner, so no handle is drawn, though the bar's lane
    // still takes its width.
    QCOMPARE(idle.pixelColor(idle.width() / 2, idle.height() / 2), idle.pixelColor(0, 0));
    // The field's rectangle in window coordinates, kept to check later that it neither narrowed
    // nor moved.
    const QRect before(f.search()->mapTo(f.app.get(), QPoint()), f.search()->size());
    // The form's content ends where the footer's buttons end, the lane kept outside it.
    const auto rightOf = [&f](QWidget *widget) { return widget->mapTo(f.app.get(), QPoint(widget->width(), 0)).x(); };
    // The finder's right edge and the add button's right edge fall at the same x in window
    // coordinates.
    QCOMPARE(rightOf(f.panel->finder()), rightOf(f.panel->addButton()));

    QTest::keyClicks(f.search(), QStringLiteral("b"));
    QTRY_COMPARE(held.calls.size(), 1);
    QList<PartSearchResult> page;
    // Twelve hits, "3001" to "3012", named "Brick 0" to "Brick 11": enough rows to overflow the
    // form.
    for (int i = 0; i < 12; ++i)
        page << hit(QStringLiteral("%1").arg(3001 + i), QStringLiteral("Brick %1").arg(i));
    held.answer(0, page);
    QTRY_VERIFY(f.panel->finder()->resultList()->isVisible());
    QTRY_VERIFY(form->verticalScrollBar()->maximum() > 0);
    test::settle();
    // The field neither narrows nor moves sideways while the user types on.
    QCOMPARE(QRect(f.search()->mapTo(f.app.get(), QPoint()), f.search()->size()), before);
    const QImage scrolling = form->verticalScrollBar()->grab().toImage();
    // With content to scroll, the pixel 20 down the bar's middle differs from its corner, so a
    // handle is drawn near the top.
    QVERIFY(scrolling.pixelColor(scrolling.width() / 2, 20) != scrolling.pixelColor(0, 0));
}

// -1 stands for "no colour" in both colour columns.
void TestQuickAddPanel::colourRule_data()
{
    QTest::addColumn<QString>("partNum");
    QTest::addColumn<int>("resultColor"); // -1: none
    QTest::addColumn<bool>("fromPhoto");
    QTest::addColumn<int>("color");       // -1: none, the chooser opens
    QTest::addColumn<QString>("subtitle");
    // 3003 exists in red alone, so red is chosen without asking.
    QTest::newRow("only colour") << "3003" << -1 << false << red << "1 color this part exists in";
    // The result carries red, which is among the part's three colours, so red is taken.
    QTest::newRow("element colour among three") << "3001" << red << false << red << "3 colors this part exists in";
    QTest::newRow("several colours: the chooser") << "3001" << -1 << false << -1 << "3 colors this part exists in";
    // A photo's green is not one of 3020's blue and red, so it is not taken and the chooser opens.
    QTest::newRow("photo colour outside the part's") << "3020" << green << true << -1 << "2 colors this part exists in";
    // For a part with unknown colours a photo's colour is taken as it is.
    QTest::newRow("photo colour, colours unknown") << "3039" << green << true << green
                                                   << "This part's colors aren't in the catalog: showing all.";
}

void TestQuickAddPanel::colourRule()
{
    QFETCH(QString, partNum);
    QFETCH(int, resultColor);
    QFETCH(bool, fromPhoto);
    QFETCH(int, color);
    QFETCH(QString, subtitle);
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    // -1 turns into a result without a colour.
    QVERIFY(f.select(hit(partNum, QStringLiteral("Part"), resultColor < 0 ? std::nullopt : std::optional(resultColor)),
                     fromPhoto));
    // value_or(-1) lets one comparison cover both "no colour" and a colour id.
    QCOMPARE(f.panel->colorId().value_or(-1), color);
    QCOMPARE(f.panel->colorRow()->subtitleLabel()->text(), subtitle);
    QVERIFY(f.panel->colorRow()->isVisible());
    QVERIFY(!f.panel->pickPartFirst()->isVisible());
    // No colour was decided, so the chooser must have opened over the panel.
    if (color < 0) {
        QTRY_VERIFY(qobject_cast<color_wheel::ColorWheelSheet *>(f.topDialog()));
        QVERIFY(f.chooseInChooser(QStringLiteral("Blue")));
        QCOMPARE(f.panel->colorId(), std::optional(blue));
    } else {
        // A colour was decided; after settling, no chooser has come up.
        test::settle();
        QCOMPARE(f.topDialog(), f.panel);
    }
    // The quantity waits for the number: typed, it replaces the 1.
    QLineEdit *quantity = f.panel->quantityField()->lineEdit();
    // The focus moves to the quantity once the colour is known; the keys typed replace the
    // starting 1 instead of adding to it.
    QTRY_VERIFY(quantity->hasFocus());
    QTest::keyClicks(quantity, QStringLiteral("12"));
    QCOMPARE(quantity->text(), QStringLiteral("12"));
    // A part and a colour: adding works, and the row offers a change.
    QVERIFY(f.panel->addButton()->isEnabled());
    // With a colour set the colour row's button reads "Change".
    QCOMPARE(f.panel->colorButton()->text(), QStringLiteral("Change"));
}

// The rows at width 400 check that the marked chip is scrolled into sight in a narrow strip.
void TestQuickAddPanel::typedColourIsStoredByChooseAndEnterAlike_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("stored");

    // Every colour of the catalogue is offered (the slope's colours are unknown): the colour named
    // like the text, else the first whose name begins with it.
    QTest::newRow("red") << "red" << 1000 << "Red";
    QTest::newRow("red, narrow") << "red" << 400 << "Red";
    QTest::newRow("green") << "green" << 1000 << "Green";
    QTest::newRow("green, narrow") << "green" << 400 << "Green";
    QTest::newRow("blue") << "blue" << 1000 << "Blue";
    QTest::newRow("yellow") << "yellow" << 1000 << "Yellow";
    QTest::newRow("dark") << "dark" << 1000 << "Dark Pink";
    QTest::newRow("dark, narrow") << "dark" << 400 << "Dark Pink";
}

// The chooser shows the colour it takes: after a colour name is typed, the dial and the marked
// chip (in sight) stand on the colour that Enter and Choose both store.
void TestQuickAddPanel::typedColourIsStoredByChooseAndEnterAlike()
{
    QFETCH(QString, typed);
    QFETCH(int, width);
    QFETCH(QString, stored);
    // The test needs the reference colours dump that referenceColors reads.
    KELVARA_REQUIRE_SHARED_DATA({test::referenceDumpPath(QStringLiteral("colors"))});

    // Every colour of the dump is in the catalogue; the height is 800.
    QuickAdd f({width, 800}, true, true);
    QVERIFY(f.ready());
    QVERIFY(f.open());
    const PartSearchResult slope = hit(QStringLiteral("3039"), QStringLiteral("Slope 45 2 x 2"));
    // The same part is added twice: first taking the colour with Enter, then with the Choose
    // button.
    for (const bool byEnter : {true, false}) {
        // The part has to be chosen again each round, since the add-and-continue before cleared
        // it.
        QVERIFY(f.select(slope));
        QTRY_VERIFY(qobject_cast<color_wheel::ColorWheelSheet *>(f.topDialog()));
        auto *sheet = qobject_cast<color_wheel::ColorWheelSheet *>(f.topDialog());
        QTest::keyClicks(sheet->filterEdit(), typed);

        // The marked chip, in sight in its strip, and the dial's centre show the colour taken.
        QPushButton *marked = nullptr;
        // If more than one chip were checked, the last one would be kept.
        for (QPushButton *chip : sheet->chips())
            if (chip->isChecked())
                marked = chip;
        QVERIFY(marked);
        QCOMPARE(marked->text(), stored);
        ChipStrip *strip = sheet->chipStrip();
        // The chip's rectangle in strip coordinates lies within 0 and the strip's width, so it is
        // in sight; retried while the strip scrolls.
        QTRY_VERIFY(QRect(marked->mapTo(strip, QPoint(0, 0)), marked->size()).left() >= 0
                    && QRect(marked->mapTo(strip, QPoint(0, 0)), marked->size()).right() < strip->width());
        // The dial's centre holds a colour, and it is the one the chip marks.
        QVERIFY(sheet->dial()->center().color);
        QCOMPARE(sheet->dial()->center().color->name, stored);

        if (byEnter)
            QTest::keyClick(sheet->filterEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(sheet->chooseButton(), Qt::LeftButton);
        QTRY_COMPARE(f.topDialog(), f.panel);
        QTRY_VERIFY(f.panel->addAndContinueButton()->isEnabled());
        // Each add is one piece of the same part and colour with no place, so both adds meet in
        // one lot.
        QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.panel->part());
    }

    // Both adds went into one lot of the colour.
    QTRY_COMPARE(f.lots().size(), 1);
    // Two adds of quantity 1 give one lot of 2.
    QTRY_COMPARE(f.lots().constFirst().quantity, 2);
    // The stored colour id is turned back into a name through the colours provider.
    const QHash<int, catalog::CatalogColor> colors = f.providers->colorsByIdProvider().valueOr({});
    QCOMPARE(colors.value(f.lots().constFirst().colorId).name, stored);
}

void TestQuickAddPanel::placeSuggestions()
{
    QuickAdd f;
    const QString a = f.addPlace(QStringLiteral("A"));
    const QString b = f.addPlace(QStringLiteral("B"));
    const QString c = f.addPlace(QStringLiteral("C"));
    // Red 3001 is stored in A and green 3001 in B, so each colour points to its own place.
    test::await(f.repo().addStock(QStringLiteral("3001"), red, 10, QStringLiteral("N"), a));
    test::await(f.repo().addStock(QStringLiteral("3001"), green, 50, QStringLiteral("N"), b));
    QVERIFY(f.ready());
    QVERIFY(f.open());
    // The place chooser appears only once the tree has loaded.
    QTRY_VERIFY(f.panel->locationDropdown());

    // The colour's place first; another colour, its place.
    QVERIFY(f.select(brick2x4Red));
    // Red has pieces in A, so A is suggested and the note says so.
    QTRY_COMPARE(f.panel->locationId(), std::optional(a));
    QVERIFY(f.panel->suggestionNote()->isVisible());
    QCOMPARE(f.panel->locationDropdown()->value(), std::optional(a));
    // The colour button reopens the chooser over the panel.
    QTest::mouseClick(f.panel->colorButton(), Qt::LeftButton);
    QVERIFY(f.chooseInChooser(QStringLiteral("Green")));
    // Green's pieces are in B, so the suggestion follows the colour.
    QTRY_COMPARE(f.panel->locationId(), std::optional(b));

    // The user's pick holds through a change of colour.
    f.choosePlace(c);
    // The user's pick replaces the suggestion and hides its note.
    QTRY_COMPARE(f.panel->locationId(), std::optional(c));
    QVERIFY(!f.panel->suggestionNote()->isVisible());
    QTest::mouseClick(f.panel->colorButton(), Qt::LeftButton);
    // Red would suggest A, but a place picked by hand is not replaced.
    QVERIFY(f.chooseInChooser(QStringLiteral("Red")));
    test::settle(100);
    QCOMPARE(f.panel->locationId(), std::optional(c));

    // After "Change" the next part is suggested again: stored nowhere, back to the start place.
    QTest::mouseClick(f.panel->finder()->changeButton(), Qt::LeftButton);
    // 3003 is stored nowhere, so no place is suggested and the place goes back to none.
    QVERIFY(f.select(hit(QStringLiteral("3003"), QStringLiteral("Brick 2 x 2"))));
    QTRY_COMPARE(f.panel->locationId(), std::nullopt);
    QVERIFY(!f.panel->isLocationSuggested());
    QVERIFY(!f.panel->suggestionNote()->isVisible());
}

// The suggestion's note belongs to the part it was made for: an add that resets the form takes
// it away, the place stays.
void TestQuickAddPanel::suggestionNoteGoesWithTheForm()
{
    QuickAdd f;
    const QString a = f.addPlace(QStringLiteral("A"));
    test::await(f.repo().addStock(QStringLiteral("3001"), red, 10, QStringLiteral("N"), a));
    QVERIFY(f.ready());
    QVERIFY(f.open());
    QTRY_VERIFY(f.panel->locationDropdown());
    QVERIFY(f.select(brick2x4Red));
    QTRY_VERIFY(f.panel->suggestionNote()->isVisible());
    // The suggested place A takes the add.
    QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);
    QTRY_VERIFY(f.panel->doneMessage());
    QVERIFY(!f.panel->part());
    QVERIFY(!f.panel->isLocationSuggested());
    QVERIFY(!f.panel->suggestionNote()->isVisible());
    // The form is reset, but the place it used stays chosen.
    QCOMPARE(f.panel->locationId(), std::optional(a));
    // Even after a wait the note does not come back for a form with no part.
    test::settle(100);
    QVERIFY(!f.panel->suggestionNote()->isVisible());

    // "Change" resets the part the same way.
    QVERIFY(f.select(brick2x4Red));
    // Red suggests A again, so the note shows.
    QTRY_VERIFY(f.panel->suggestionNote()->isVisible());
    // The note goes at once, not after a later refresh.
    QTest::mouseClick(f.panel->finder()->changeButton(), Qt::LeftButton);
    QVERIFY(!f.panel->suggestionNote()->isVisible());
}

void TestQuickAddPanel::aFixedPlaceIsNeverSuggested()
{
    QuickAdd f;
    const QString a = f.addPlace(QStringLiteral("A"));
    const QString box = f.addPlace(QStringLiteral("Box"));
    test::await(f.repo().addStock(QStringLiteral("3001"), red, 10, QStringLiteral("N"), a));
    QVERIFY(f.ready());
    // Opened on Box, the place is fixed.
    QVERIFY(f.open(box));
    QVERIFY(f.select(brick2x4Red));
    test::settle(100);
    // Box stays even though red pieces are in A.
    QCOMPARE(f.panel->locationId(), std::optional(box));
    QVERIFY(!f.panel->suggestionNote()->isVisible());
}

void TestQuickAddPanel::suggestionKeptOutIsLookedUpAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("by itself") << "wait";
    QTest::newRow("at the add") << "add";
}

// Another program keeps the archive from being read when the place of the chosen pieces is
// looked up: the panel says that no place was suggested and why, and looks it up again, by
// itself a few seconds later or at the add, so that the add goes where the pieces already are,
// never to the place the panel started at. An add while the archive is still held adds nothing.
void TestQuickAddPanel::suggestionKeptOutIsLookedUpAgain()
{
    QFETCH(QString, how);
    QuickAdd f;
    const QString a = f.addPlace(QStringLiteral("A"));
    test::await(f.repo().addStock(QStringLiteral("3001"), red, 10, QStringLiteral("N"), a));
    QVERIFY(f.ready());
    // Built with the row's name before the panel opens, and kept until the end of the test.
    const test::ReadRetryPeriod period(how);
    QVERIFY(f.open());
    QTRY_VERIFY(f.panel->locationDropdown());

    // The archive file in the app's folder is held by another program, in the readsOut way.
    test::DatabaseHeldElsewhere otherProgram(f.dir.filePath(QStringLiteral("kelvara.db")),
                                             test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    // The choice sets off the place lookup while the archive is held.
    QVERIFY(f.select(brick2x4Red));
    QTRY_COMPARE_WITH_TIMEOUT(
        f.message(), QStringLiteral("No location was suggested: the archive is in use by another program. Try again."),
        30000);
    // The lookup failed, so no place is taken and no note is shown.
    QCOMPARE(f.panel->locationId(), std::nullopt);
    QVERIFY(!f.panel->suggestionNote()->isVisible());
    if (how == "add") {
        // Adding while the archive is still held is refused.
        QTest::mouseClick(f.panel->addButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            f.message(), QStringLiteral("The pieces were not added: the archive is in use by another program. Try again."),
            30000);
        QTRY_VERIFY(!f.panel->isBusy());
        QCOMPARE(f.topDialog(), f.panel);
        // The refused add leaves the panel open and still without a place.
        QCOMPARE(f.panel->locationId(), std::nullopt);
    }

    otherProgram.release();
    if (how == "wait") {
        // After the release the lookup is run again by itself and finds A.
        QTRY_COMPARE_WITH_TIMEOUT(f.panel->locationId(), std::optional(a), 30000);
        QVERIFY(f.panel->suggestionNote()->isVisible());
    }
    // In the "add" row the place is looked up at this add; in both rows the Add button closes the
    // panel.
    QTest::mouseClick(f.panel->addButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.topDialog() != f.panel, 30000);
    // The piece joined the lot at A.
    const auto lots = [&f] {
        QStringList texts;
        for (const archive::Lot &lot : f.lots())
            texts << QStringLiteral("%1 x%2").arg(lot.locationId.value_or(QStringLiteral("-"))).arg(lot.quantity);
        return texts;
    };
    // The default quantity of 1 joins the 10 red bricks at A: 11.
    QTRY_COMPARE(lots(), QStringList{QStringLiteral("%1 x11").arg(a)});
}

void TestQuickAddPanel::addAndContinue()
{
    QuickAdd f;
    // Box 1 sits inside Shelf, so its path reads "Shelf › Box 1".
    const QString shelf = f.addPlace(QStringLiteral("Shelf"));
    const QString box = f.addPlace(QStringLiteral("Box 1"), shelf);
    QVERIFY(f.ready());
    QVERIFY(f.open());
    QVERIFY(f.select(brick2x4Red));
    QTRY_VERIFY(f.panel->locationDropdown());
    f.choosePlace(box);
    // Past the top is refused like zero: buttons off, the field in error saying why. Plus leaves
    // a number past the top as it is, and stops at the top.
    QuantityField *field = f.panel->quantityField();
    // 1000000 followed by one plus, and 0 with no steps: both must be refused.
    for (const auto &[refused, steps] : {std::pair{QStringLiteral("1000000"), QStringLiteral("+")},
                                         std::pair{QStringLiteral("0"), QString()}}) {
        f.typeQuantity(refused);
        test::stepQuantity(field, steps);
        // Plus does not pull a number past the top back into range.
        QCOMPARE(field->lineEdit()->text(), refused);
        QVERIFY(!f.panel->addAndContinueButton()->isEnabled());
        QVERIFY(!f.panel->addButton()->isEnabled());
        QVERIFY(field->hasError());
        // The helper names the range 1 to 999,999.
        QCOMPARE(field->helperText(), QStringLiteral("A whole number from 1 to 999,999"));
        // The field grows until its helper line fits whole.
        QTRY_VERIFY(test::showsWholeHelper(field));
    }
    // 999999 is the top: plus leaves it there and adding works.
    f.typeQuantity(QStringLiteral("999999"));
    test::stepQuantity(field, QStringLiteral("+"));
    QCOMPARE(field->lineEdit()->text(), QStringLiteral("999999"));
    QVERIFY(f.panel->addButton()->isEnabled());
    // Back in range, the error and its helper text are cleared.
    f.typeQuantity(QStringLiteral("3"));
    QVERIFY(!field->hasError());
    QVERIFY(field->helperText().isEmpty());
    QVERIFY(f.panel->addAndContinueButton()->isEnabled());
    // Enter in the quantity adds and continues.
    QTest::keyClick(f.panel->quantityField()->lineEdit(), Qt::Key_Return);

    // The done line joins quantity, part, colour and the place's path.
    QTRY_COMPARE(f.panel->doneMessage().value_or(QString()), QStringLiteral("Added 3 × Brick 2 x 4 (Red) → Shelf › Box 1"));
    QVERIFY(f.panel->doneLabel()->isVisible());
    QCOMPARE(f.panel->doneLabel()->text(), *f.panel->doneMessage());
    // After the add the quantity is back to 1, and part and colour are cleared.
    QCOMPARE(f.panel->quantityField()->lineEdit()->text(), QStringLiteral("1"));
    QVERIFY(!f.panel->part());
    QVERIFY(!f.panel->colorId());
    // The colour just used heads the recent colours.
    QCOMPARE(f.panel->recentColorIds().value(0), red);
    // The place and the condition stay for the next part.
    QCOMPARE(f.panel->locationId(), std::optional(box));
    QCOMPARE(f.panel->condition(), QStringLiteral("N"));
    // The focus goes back to the search for the next part.
    QVERIFY(f.search()->hasFocus());
    QCOMPARE(f.topDialog(), f.panel);

    // One lot, one change to undo.
    QTRY_COMPARE(f.lots().size(), 1);
    // A single lot of 3 red 3001 in Box 1.
    const archive::Lot lot = f.lots().constFirst();
    QCOMPARE(lot.partNum, QStringLiteral("3001"));
    QCOMPARE(lot.colorId, red);
    QCOMPARE(lot.quantity, 3);
    QCOMPARE(lot.locationId, std::optional(box));
    // The add is one step in the undo history, of kind addStock.
    QCOMPARE(test::await(f.repo().undo()), std::optional(archive::ArchiveOp::addStock));
    QTRY_VERIFY(f.lots().isEmpty());
}

void TestQuickAddPanel::closingAsksBeforeDroppingAChosenPart_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("discard");
    QTest::newRow("close button, kept") << "close" << false;
    QTest::newRow("close button, discarded") << "close" << true;
    QTest::newRow("Escape, kept") << "escape" << false;
    // "barrier" means a click beside the panel, on its parent.
    QTest::newRow("beside the panel, discarded") << "barrier" << true;
}

// A chosen part is not dropped without asking, however the panel is closed; the answer decides.
void TestQuickAddPanel::closingAsksBeforeDroppingAChosenPart()
{
    QFETCH(QString, how);
    QFETCH(bool, discard);
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    QVERIFY(f.select(brick2x4Red));
    f.typeQuantity(QStringLiteral("12"));
    // Closes the panel in the row's way; the barrier click lands at (5, 5) of the panel's parent,
    // outside the panel.
    const auto close = [&] {
        if (how == QLatin1String("close"))
            QTest::mouseClick(f.panel->closeButton(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(f.panel->quantityField()->lineEdit(), Qt::Key_Escape);
        else
            QTest::mouseClick(f.panel->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    };
    close();
    // Closing with a part chosen puts a question on top instead of closing.
    QTRY_VERIFY(f.topDialog() != f.panel);
    auto *question = qobject_cast<AlertDialog *>(f.topDialog());
    QVERIFY(question);
    QCOMPARE(question->titleLabel()->text(), QStringLiteral("Close without adding?"));
    QCOMPARE(question->messageLabel()->text(),
             QStringLiteral("Brick 2 x 4 hasn't been added yet: the color and quantity you chose will be lost."));
    QCOMPARE(question->buttons().size(), 2);
    QCOMPARE(question->buttons().constLast()->text(), QStringLiteral("Discard"));
    // Button 0 keeps the panel and button 1, "Discard", drops the part.
    QTest::mouseClick(question->buttons().at(discard ? 1 : 0), Qt::LeftButton);
    // Discarding closes the panel and writes nothing.
    if (discard) {
        QTRY_VERIFY(f.closed.isFinished());
        QTRY_VERIFY(!f.topDialog());
        QVERIFY(f.lots().isEmpty());
        return;
    }
    // Kept: the panel comes back with its part and the 12 typed.
    QTRY_COMPARE(f.topDialog(), f.panel);
    test::settle();
    QVERIFY(!f.closed.isFinished());
    QCOMPARE(f.panel->part(), std::optional(brick2x4Red));
    QCOMPARE(f.panel->quantityField()->lineEdit()->text(), QStringLiteral("12"));

    // Added, the form is empty again: closing asks nothing.
    QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);
    // Once added, the form is empty again.
    QTRY_VERIFY(f.panel->doneMessage());
    // The same way of closing now closes at once, with no question.
    close();
    QTRY_VERIFY(f.closed.isFinished());
    QTRY_VERIFY(!f.topDialog());
}

void TestQuickAddPanel::lastPlaceAndConditionCarryOver()
{
    QuickAdd f;
    const QString shelf = f.addPlace(QStringLiteral("Shelf"));
    const QString bag = f.addPlace(QStringLiteral("Bag"));
    QVERIFY(f.ready());
    // Chooses the 2 x 2 brick and adds it, with the button that keeps the panel open or the one
    // that closes it; false if the part could not be chosen.
    const auto addBrick = [&](bool keepOpen) {
        if (!f.select(brick2x2))
            return false;
        QTest::mouseClick(keepOpen ? f.panel->addAndContinueButton() : f.panel->addButton(), Qt::LeftButton);
        return true;
    };

    // A stock add in Shelf, used: "Add" closes the panel.
    QVERIFY(f.open());
    QTRY_VERIFY(f.panel->locationDropdown());
    f.choosePlace(shelf);
    SegmentedSwitch *conditions = f.panel->conditionSwitch();
    // Segment 1 of the condition switch is U.
    QTest::mouseClick(conditions, Qt::LeftButton, {}, conditions->segmentCenter(1));
    QCOMPARE(f.panel->condition(), QStringLiteral("U"));
    // Add closes the panel.
    QVERIFY(addBrick(false));
    QTRY_VERIFY(!f.topDialog());
    QVERIFY(f.closed.isFinished());

    // The next panel opens on the last stock add's place and condition.
    QVERIFY(f.open());
    QCOMPARE(f.panel->locationId(), std::optional(shelf));
    QCOMPARE(f.panel->condition(), QStringLiteral("U"));
    QTest::mouseClick(f.panel->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.topDialog());

    // A wanted add changes neither.
    QVERIFY(f.open(std::nullopt, true));
    // Wanted mode always starts at condition X.
    QCOMPARE(f.panel->condition(), QStringLiteral("X"));
    QVERIFY(addBrick(true));
    QTRY_VERIFY(f.panel->doneMessage());
    // A wanted add reports in its own words, with no place.
    QCOMPARE(*f.panel->doneMessage(), QStringLiteral("1 × Brick 2 x 2 Red in the wanted list"));
    QTRY_COMPARE(f.providers->wantedProvider().valueOr({}).size(), 1);
    QCOMPARE(f.providers->wantedProvider().value()->constFirst().condition, QStringLiteral("X"));
    QTest::mouseClick(f.panel->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.topDialog());
    // After the wanted add the stock panel still remembers Shelf and U.
    QVERIFY(f.open());
    QCOMPARE(f.panel->locationId(), std::optional(shelf));
    QCOMPARE(f.panel->condition(), QStringLiteral("U"));
    QTest::mouseClick(f.panel->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.topDialog());

    // A remembered place that has gone since is dropped at the opening.
    lastAdd().locationId = bag;
    test::await(f.repo().deleteLocation(bag));
    // Waits until the tree no longer holds Bag.
    QTRY_VERIFY(!(*f.providers->locationTreeProvider().value())[bag]);
    QVERIFY(f.open());
    // A remembered place no longer in the tree is dropped.
    QCOMPARE(f.panel->locationId(), std::nullopt);
}

void TestQuickAddPanel::refusedCapacityWritesNothing()
{
    QuickAdd f;
    // 1 cm³ inside: three bricks of 2 x 4 do not fit.
    const QString tiny = f.addPlace(QStringLiteral("Tiny box"), std::nullopt, archive::InnerSize{10, 10, 10});
    QVERIFY(f.ready());
    // The estimate reads the whole part-size table first.
    QVERIFY(QTest::qWaitFor([&] { return f.providers->occupancyProvider().isReady(); }, 30000));
    // Opened on the tiny box, so the place is fixed.
    QVERIFY(f.open(tiny));
    QVERIFY(f.select(brick2x4Red));
    f.typeQuantity(QStringLiteral("3"));
    QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);
    // The panel turns busy as soon as the click is taken.
    QVERIFY(f.panel->isBusy());
    // A question about the room comes on top of the panel.
    QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()) && f.topDialog() != f.panel);
    auto *question = qobject_cast<AlertDialog *>(f.topDialog());
    // The first button turns the add down.
    QTest::mouseClick(question->buttons().constFirst(), Qt::LeftButton);
    QTRY_COMPARE(f.topDialog(), f.panel);

    // Once the question is gone the panel is idle again with the part, colour and 3 it had.
    QTRY_VERIFY(!f.panel->isBusy());
    QCOMPARE(f.panel->part(), std::optional(brick2x4Red));
    QCOMPARE(f.panel->colorId(), std::optional(red));
    QCOMPARE(f.panel->quantityField()->lineEdit()->text(), QStringLiteral("3"));
    QVERIFY(!f.panel->doneMessage());
    QVERIFY(f.panel->addAndContinueButton()->isEnabled());
    test::settle(100);
    // After a wait the archive still holds no lot.
    QVERIFY(f.lots().isEmpty());
}

void TestQuickAddPanel::doubleClickAddsOnce()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    QVERIFY(f.select(brick2x4Red));
    f.typeQuantity(QStringLiteral("3"));
    QPushButton *add = f.panel->addAndContinueButton();
    // Two clicks in a row: the second must not add again.
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(f.panel->doneMessage());
    QTRY_COMPARE(f.lots().size(), 1);
    test::settle(200);
    QCOMPARE(f.lots().size(), 1);
    // Quantity 3, not 6.
    QCOMPARE(f.lots().constFirst().quantity, 3);
}

void TestQuickAddPanel::failedAddKeepsThePanel()
{
    QuickAdd f;
    // Adding to this lot goes past the largest quantity the archive holds: the write fails. (Only
    // an edit makes such a lot.)
    const archive::Lot full =
        test::await(f.repo().addStock(QStringLiteral("3003"), red, 1, QStringLiteral("N"), std::nullopt));
    // max - 1 leaves no room for 3 more pieces in this lot.
    test::await(f.repo().updateLot(full.id, std::numeric_limits<qint64>::max() - 1, full.condition, full.locationId,
                                   full.notes));
    QVERIFY(f.ready());
    QVERIFY(f.open());
    QVERIFY(f.select(brick2x2));
    f.typeQuantity(QStringLiteral("3"));
    QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);
    // Some message is shown; its wording is not checked here.
    QTRY_VERIFY(!f.message().isEmpty());
    QTRY_VERIFY(!f.panel->isBusy());
    // The panel stays open with its part and quantity, and adding is on for another try.
    QCOMPARE(f.topDialog(), f.panel);
    QCOMPARE(f.panel->part(), std::optional(brick2x2));
    QCOMPARE(f.panel->quantityField()->lineEdit()->text(), QStringLiteral("3"));
    QVERIFY(!f.panel->doneMessage());
    QVERIFY(f.panel->addButton()->isEnabled());
    // The remembered condition is still N.
    QCOMPARE(lastAdd().condition, QStringLiteral("N"));
}

void TestQuickAddPanel::additionPastTheLimitIsRefused_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<QString>("words");
    // 999,995 already held plus the 9 typed makes 1,000,004, over the 999,999 a lot or row may
    // hold.
    QTest::newRow("stock") << false
                           << "Brick 2 x 4 (Red), No location: the lot would hold 1,000,004 pieces, but at most "
                              "999,999 fit in one lot. The pieces were not added.";
    QTest::newRow("wanted") << true
                            << "Brick 2 x 4 (Red): the wanted list row would hold 1,000,004 pieces, but at most "
                               "999,999 fit in one row. The pieces were not added to the wanted list.";
}

// Pieces that would take the lot (or the wanted-list row) they join past what the editors take
// are refused, naming that lot or row and the total it would make: nothing written, the panel as
// it was.
void TestQuickAddPanel::additionPastTheLimitIsRefused()
{
    QFETCH(bool, wanted);
    QFETCH(QString, words);
    QuickAdd f;
    // The lot or the wanted row is seeded with 999,995 pieces of red 3001.
    if (wanted)
        test::await(f.repo().addWanted({{QStringLiteral("3001"), red, QStringLiteral("X"), QString(), 999995}}));
    else
        test::await(f.repo().addStock(QStringLiteral("3001"), red, 999995, QStringLiteral("N"), std::nullopt));
    QVERIFY(f.ready());
    // In wanted mode the wanted row is joined; in stock mode the lot without a place.
    QVERIFY(f.open(std::nullopt, wanted));
    QVERIFY(f.select(brick2x4Red));
    // 9 pieces take the total past the limit.
    f.typeQuantity(QStringLiteral("9"));
    QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);
    // The refusal names the lot or row and the total it would make.
    QTRY_COMPARE(f.message(), words);
    QTRY_VERIFY(!f.panel->isBusy());
    QCOMPARE(f.topDialog(), f.panel);
    QCOMPARE(f.panel->part(), std::optional(brick2x4Red));
    QCOMPARE(f.panel->quantityField()->lineEdit()->text(), QStringLiteral("9"));
    QVERIFY(!f.panel->doneMessage());
    // The stored quantity is still the seeded one.
    const qint64 held = wanted ? f.providers->wantedProvider().valueOr({}).value(0).quantity
                               : f.lots().value(0).quantity;
    QCOMPARE(held, 999995);
    // Only the seeding is there to undo.
    QCOMPARE(f.repo().history().undoList().size(), 1);
}

void TestQuickAddPanel::refusedConsentLeavesThePanel()
{
    QuickAdd f;
    QVERIFY(f.ready());
    QVERIFY(f.open());
    // Text typed before the photo button must survive a refusal.
    QTest::keyClicks(f.search(), QStringLiteral("brick"));
    // No consent to photo recognition has been given, so a consent question comes up first.
    QTest::mouseClick(f.panel->finder()->burstButton(), Qt::LeftButton);
    QTRY_VERIFY(f.topDialog() != f.panel);
    auto *consent = qobject_cast<AlertDialog *>(f.topDialog());
    QVERIFY(consent);
    // The first button refuses consent.
    QTest::mouseClick(consent->buttons().constFirst(), Qt::LeftButton);
    QTRY_COMPARE(f.topDialog(), f.panel);
    test::settle();
    // No recognition page was pushed and the panel stays open with its text.
    QCOMPARE(f.topPage(), QStringLiteral("-"));
    QCOMPARE(f.search()->text(), QStringLiteral("brick"));
    QVERIFY(!f.closed.isFinished());
}

void TestQuickAddPanel::burstOpensTheBatchAndCloses()
{
    QuickAdd f;
    const QString box = f.addPlace(QStringLiteral("Box"));
    // Recognition is accepted already, so the photo button asks nothing.
    f.setPreferences({.photoRecognitionAccepted = true});
    QVERIFY(f.ready());
    // Opened on Box in wanted mode.
    QVERIFY(f.open(box, true));
    QCOMPARE(f.panel->finder()->burstButton()->toolTip(), QStringLiteral("Continuous entry from photos"));
    QTest::mouseClick(f.panel->finder()->burstButton(), Qt::LeftButton);
    // Continuous entry closes the panel and pushes the batch page.
    QTRY_VERIFY(f.closed.isFinished());
    QTRY_VERIFY(!f.topDialog());
    auto *batch = qobject_cast<ui::recognition::PhotoBatchPage *>(Navigator::of(f.home()).top());
    QVERIFY(batch);
    // The batch keeps the panel's wanted mode and shows it in its title.
    QVERIFY(batch->isWanted());
    QCOMPARE(batch->topBar()->title(), QStringLiteral("Continuous entry · Add to wanted list"));
}

void TestQuickAddPanel::cameraStepsAsideForTheRecognition()
{
    QuickAdd f;
    f.setPreferences({.photoRecognitionAccepted = true});
    QVERIFY(f.ready());
    QVERIFY(f.open());
    // A part is chosen, then cleared by "Change", so the search is back with the focus.
    QVERIFY(f.select(brick2x4Red));
    QTest::mouseClick(f.panel->finder()->changeButton(), Qt::LeftButton);
    QTRY_VERIFY(f.search()->hasFocus());
    QCOMPARE(f.panel->finder()->cameraButton()->toolTip(), QStringLiteral("Recognize from photo"));
    QTest::mouseClick(f.panel->finder()->cameraButton(), Qt::LeftButton);
    // The camera pushes the recognition page.
    QTRY_COMPARE(f.topPage(), QStringLiteral("Recognize from photo"));
    // The panel is set aside and hidden while that page is on top.
    QVERIFY(DialogHost::of(f.app.get()).isAside(f.panel));
    QVERIFY(!f.panel->isVisible());

    // Left without a part: the panel is back as it was.
    Navigator::of(f.home()).pop();
    // Leaving the page without a part brings the panel back, open and with its focus.
    QTRY_VERIFY(f.panel->isVisible());
    QCOMPARE(f.topPage(), QStringLiteral("-"));
    QVERIFY(!f.panel->part());
    QVERIFY(f.search()->hasFocus());
    QVERIFY(!f.closed.isFinished());
}

void TestQuickAddPanel::photoLoop()
{
    QuickAdd f;
    f.setPreferences({.photoRecognitionAccepted = true});
    QVERIFY(f.ready());
    QVERIFY(f.open());
    // A part from a photo, with its colour.
    QVERIFY(f.select(brick2x4Red, true));
    // After the add the next photo is asked for at once.
    QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);

    // The next photo is asked for at once; the search field does not take the focus.
    QTRY_COMPARE(f.topPage(), QStringLiteral("Recognize from photo"));
    QVERIFY(f.panel->doneMessage());
    // In the loop the search field does not take the focus.
    QVERIFY(!f.search()->hasFocus());
    // Leaving the recognition page brings the panel back with its search shown but not focused.
    Navigator::of(f.home()).pop();
    QTRY_VERIFY(f.panel->isVisible());
    QVERIFY(f.search()->isVisible());
    QVERIFY(!f.search()->hasFocus());
    QCOMPARE(f.topPage(), QStringLiteral("-"));

    // Later visits of the search keep it so; a typed part ends the loop.
    QVERIFY(f.select(brick2x2));
    // A typed part is added like any other.
    QTest::mouseClick(f.panel->addAndContinueButton(), Qt::LeftButton);
    // No place was chosen, so the line reads "No location".
    QTRY_COMPARE(f.panel->doneMessage().value_or(QString()), QStringLiteral("Added 1 × Brick 2 x 2 (Red) → No location"));
    test::settle();
    // No recognition page follows: the loop is over, and the search still lacks the focus.
    QCOMPARE(f.topPage(), QStringLiteral("-"));
    QVERIFY(!f.search()->hasFocus());
}

// QTEST_MAIN builds the application and runs each private slot in turn; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestQuickAddPanel)
#include "tst_quick_add_panel.moc"
