/*
 * The colour chooser's model is exercised here without widgets. From catalogue colours, a set of
 * part colours, a list of recent ids and an optional selected id, it builds a view holding the
 * colour ring, an optional family ring, chips and the filter matches. selectFamily, selectChip,
 * selectRingColor, setFilter and setOnlyPart move that view. The model keeps selectedId apart from
 * currentId: the centre may stand on another colour while the user's pick is remembered and comes
 * back once it is visible again. The free functions chooserContainerFor, chooserBoxSize,
 * chooserTwoColumns and dialSideFor are checked separately against window and content sizes.
 */
#include <QtTest>

#include "ui/color_wheel/color_fixture.h"
#include "data/catalog/catalog_database.h"
#include "ui/color_wheel/color_chooser_model.h"

using namespace kelvara;
using namespace kelvara::ui::color_wheel;
using catalog::CatalogColor;

namespace {

using test::idsOf;
using test::shades;

// Inclusive on both ends, so range(100, 117) gives 18 ids, and a first id above the last gives an
// empty list.
QList<int> range(int first, int last)
{
    QList<int> ids;
    for (int id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

// A few named colours for the filter.
QList<CatalogColor> namedColors()
{
    using test::catalogColor;
    // The filter rows show their hue order as Dark Red 320, Red 4, Reddish Brown 70, Blue 1, White
    // 15 and Trans-Clear 47.
    return {catalogColor(4, "Red", "C91A09"),     catalogColor(320, "Dark Red", "720E0F"),
            catalogColor(70, "Reddish Brown", "582A12"), catalogColor(1, "Blue", "0055BF"),
            catalogColor(15, "White", "FFFFFF"),  catalogColor(47, "Trans-Clear", "FCFCFC", true)};
}

} // namespace

// What the colour chooser offers and shows, how selections move it, and its container and
// arrangement by size.
class TestColorChooserModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void familyRing_data();
    void familyRing();
    void turningTheFamilyRingAndBack();
    void chipsAndRingSelectTheirFamily();
    void filter_data();
    void filter();
    void filterOrder_data();
    void filterOrder();
    void nothingVisible();
    void selectionComesBackWhenVisibleAgain();
    void typingStandsOnTheFirstMatch();
    void partSwitch();
    void recentChips_data();
    void recentChips();
    void container_data();
    void container();
    void arrangement_data();
    void arrangement();
};

// The rows show the family ring appears only with more than 36 colours from more than one family:
// 36 from two families or 37 from one family give a single ring of all colours.
void TestColorChooserModel::familyRing_data()
{
    QTest::addColumn<int>("reds");
    QTest::addColumn<int>("blues");
    QTest::addColumn<int>("selectedId");
    QTest::addColumn<bool>("familyRing");
    QTest::addColumn<QList<int>>("ring");
    QTest::addColumn<int>("currentId");

    // Reds have ids from 100, blues from 200.
    QTest::newRow("36 of two families") << 18 << 18 << -1 << false << (range(100, 117) + range(200, 217)) << 100;
    QTest::newRow("37 of one family") << 0 << 37 << 210 << false << range(200, 236) << 210;
    // With the family ring and nothing selected, the ring holds the first family in hue order, the
    // 20 reds, and stands on its first colour.
    QTest::newRow("37 of two families, nothing selected") << 20 << 17 << -1 << true << range(100, 119) << 100;
    // A selected blue puts the ring on the blues, so only the 17 blue ids 200…216 are on it.
    QTest::newRow("37 of two families, a blue selected") << 20 << 17 << 205 << true << range(200, 216) << 205;
    // An id missing from the colours behaves like no selection.
    QTest::newRow("selected id not offered") << 20 << 17 << 999 << true << range(100, 119) << 100;
}

void TestColorChooserModel::familyRing()
{
    QFETCH(int, reds);
    QFETCH(int, blues);
    QFETCH(int, selectedId);
    QFETCH(bool, familyRing);
    QFETCH(QList<int>, ring);
    QFETCH(int, currentId);

    // Given in reverse: the chooser puts them in hue order.
    QList<CatalogColor> colors = shades("blue ", 240, blues, 200) + shades("red ", 0, reds, 100);
    // After reversing, the input runs from the last red down to the first blue, so the expected
    // ranges only hold if the model sorts by hue itself.
    std::reverse(colors.begin(), colors.end());
    // A negative selectedId in the table becomes std::nullopt.
    const ColorChooserModel model(colors, {}, {}, selectedId < 0 ? std::nullopt : std::optional(selectedId));
    const ChooserView &view = model.view();
    QCOMPARE(view.familyRing, familyRing);
    QCOMPARE(idsOf(view.ringColors), ring);
    QCOMPARE(model.currentId(), std::optional(currentId));
    QCOMPARE(view.ringColors.at(view.currentIndex).id, currentId);
    // ringFamilyIndex indexes the families list, and the entry there must be the family the ring
    // shows.
    if (familyRing)
        QCOMPARE(view.families.at(view.ringFamilyIndex).family, *view.ringFamily);
    else
        QVERIFY(!view.ringFamily);
}

// selectFamily moves the centre to the new family's first colour but leaves selectedId alone.
// Going back restores the pick at index 5, since 105 is the sixth red counting from 100.
void TestColorChooserModel::turningTheFamilyRingAndBack()
{
    ColorChooserModel model(shades("red ", 0, 20, 100) + shades("blue ", 240, 20, 200), {}, {}, 105);
    QCOMPARE(model.view().ringFamily, ColorFamily::reds);
    QCOMPARE(model.view().currentIndex, 5);

    // The families list holds the reds at 0 and the blues at 1 in this model.
    model.selectFamily(1);
    QCOMPARE(model.view().ringFamily, ColorFamily::blues);
    QCOMPARE(model.currentId(), 200);
    QCOMPARE(model.view().currentIndex, 0);
    // The centre shows the blue, but the red stays the one the user picked.
    QCOMPARE(model.selectedId(), 105);

    model.selectFamily(0);
    QCOMPARE(model.view().ringFamily, ColorFamily::reds);
    QCOMPARE(model.currentId(), 105);
    QCOMPARE(model.view().currentIndex, 5);
}

void TestColorChooserModel::chipsAndRingSelectTheirFamily()
{
    // The chips follow the recent list as given (210 before 104), not hue order.
    ColorChooserModel model(shades("red ", 0, 20, 100) + shades("blue ", 240, 20, 200), {}, {210, 104}, 101);
    QCOMPARE(idsOf(model.view().chips), (QList<int>{210, 104}));

    // Chip 0 is 210, the eleventh blue, so it takes the family with it and stands at index 10 of
    // the blues ring.
    model.selectChip(0);
    QCOMPARE(model.selectedId(), 210);
    QCOMPARE(model.family(), ColorFamily::blues);
    QCOMPARE(model.view().ringFamily, ColorFamily::blues);
    QCOMPARE(model.view().currentIndex, 10);

    // The ring now holds the blues, so index 3 is 203.
    model.selectRingColor(3);
    QCOMPARE(model.selectedId(), 203);
    QCOMPARE(model.family(), ColorFamily::blues);

    // Without the family ring a ring colour sets no family.
    ColorChooserModel few(shades("red ", 0, 3, 100) + shades("blue ", 240, 3, 200), {}, {}, std::nullopt);
    // With only 6 colours there is no family ring: the ring holds reds 100…102 then blues 200…202,
    // so index 4 is 201, and no family is set.
    few.selectRingColor(4);
    QCOMPARE(few.selectedId(), 201);
    QCOMPARE(few.family(), std::nullopt);
    // Indexes beyond the lists change nothing.
    few.selectRingColor(6);
    // There are no recents, so chip 0 is out of range, and family 5 is out of range too: each call
    // is ignored.
    few.selectChip(0);
    few.selectFamily(5);
    QCOMPARE(few.selectedId(), 201);
}

void TestColorChooserModel::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("visible");

    // The text is trimmed and compared case-insensitively, and the matches keep hue order: Dark
    // Red, Red, Reddish Brown.
    QTest::newRow("blanks round it, other case") << "  RED " << QList<int>{320, 4, 70};
    // Matching is by substring, here the letters inside "Trans-Clear".
    QTest::newRow("inside a word") << "lear" << QList<int>{47};
    // Blanks alone leave the view unfiltered, so all six show and the chips fall back to the
    // recents.
    QTest::newRow("blanks only") << "   " << QList<int>{320, 4, 70, 1, 15, 47};
}

void TestColorChooserModel::filter()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, visible);
    ColorChooserModel model(namedColors(), {}, {1, 15}, 1);
    model.setFilter(filter);
    // The dial keeps the hue order.
    QCOMPARE(idsOf(model.view().visible), visible);
    // Only the unfiltered case shows the recent chips, here the blanks-only row.
    if (!model.view().filtering)
        QCOMPARE(idsOf(model.view().chips), (QList<int>{1, 15}));
}

void TestColorChooserModel::filterOrder_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("matches");

    // In hue order: Dark Pink 5, Dark Red 320, Sand Red 335, Red 4, Reddish Brown 70, Blue 1, Trans-Red 36.
    QTest::newRow("the name itself first") << "red" << QList<int>{4, 70, 320, 335, 36};
    // Matches rank as the exact name first, then names beginning with the text, then names merely
    // containing it; each rank keeps hue order. For "red": Red 4, Reddish Brown 70, then Dark Red
    // 320, Sand Red 335 and Trans-Red 36.
    QTest::newRow("case and blanks do not count") << " RED  " << QList<int>{4, 70, 320, 335, 36};
    // For "d", Dark Pink 5 and Dark Red 320 begin with it; Sand Red, Red, Reddish Brown and
    // Trans-Red only contain it, and Blue drops out.
    QTest::newRow("beginnings before the rest") << "d" << QList<int>{5, 320, 335, 4, 70, 36};
    // No name is or begins with "ed", so all five containing it come in plain hue order.
    QTest::newRow("only inside names: hue order") << "ed" << QList<int>{320, 335, 4, 70, 36};
}

void TestColorChooserModel::filterOrder()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, matches);
    using test::catalogColor;
    // Trans-Red shares Red's rgb, yet its transparent flag places it last in hue order.
    const QList<CatalogColor> colors{catalogColor(4, "Red", "C91A09"),      catalogColor(320, "Dark Red", "720E0F"),
                                     catalogColor(335, "Sand Red", "D67572"), catalogColor(70, "Reddish Brown", "582A12"),
                                     catalogColor(5, "Dark Pink", "C870A0"),  catalogColor(36, "Trans-Red", "C91A09", true),
                                     catalogColor(1, "Blue", "0055BF")};
    ColorChooserModel model(colors, {}, {}, std::nullopt);
    model.setFilter(filter);
    QCOMPARE(idsOf(model.view().matches), matches);
    // The chips show the matches in that order, and the chooser stands on the first: the chip
    // marked, the dial's colour, what Choose and Enter take.
    QCOMPARE(idsOf(model.view().chips), matches);
    QCOMPARE(model.currentId(), matches.constFirst());
    QCOMPARE(model.view().ringColors.at(model.view().currentIndex).id, matches.constFirst());
}

void TestColorChooserModel::nothingVisible()
{
    ColorChooserModel model(namedColors(), {}, {1}, 1);
    // No match empties the visible list, the ring and the chips, and leaves no current colour.
    model.setFilter(QStringLiteral("zzz"));
    const ChooserView &view = model.view();
    QVERIFY(view.visible.isEmpty());
    QVERIFY(view.ringColors.isEmpty());
    QVERIFY(view.chips.isEmpty());
    QCOMPARE(view.current, std::nullopt);
    QCOMPARE(model.currentId(), std::nullopt);

    // The first match in hue order, not the selected colour.
    model.setFilter(QStringLiteral("e"));
    // "e" is no name and begins none, so the first match is plain hue order's first, Dark Red 320,
    // while the selection stays Blue 1.
    QCOMPARE(model.currentId(), 320);
    QCOMPARE(model.selectedId(), 1);

    // Twelve chips at most while filtering.
    ColorChooserModel many(shades("red ", 0, 30, 100), {}, {}, std::nullopt);
    // All thirty names begin with "red", and the chips stop at twelve: ids 100…111.
    many.setFilter(QStringLiteral("red"));
    QCOMPARE(idsOf(many.view().chips), range(100, 111));
}

void TestColorChooserModel::selectionComesBackWhenVisibleAgain()
{
    ColorChooserModel model(namedColors(), {}, {}, 1);
    model.setFilter(QStringLiteral("red"));
    QCOMPARE(model.currentId(), 4);
    QCOMPARE(model.selectedId(), 1);
    // Clearing the filter puts the remembered selection, Blue 1, back as current.
    model.setFilter(QString());
    QCOMPARE(model.currentId(), 1);
}

// Typing puts the chooser on the first match until the user turns the dial or taps a colour;
// the next keystroke puts it back on the first match.
void TestColorChooserModel::typingStandsOnTheFirstMatch()
{
    ColorChooserModel model(namedColors(), {}, {}, 1);
    model.setFilter(QStringLiteral("red"));
    QCOMPARE(idsOf(model.view().chips), (QList<int>{4, 70, 320}));
    QCOMPARE(model.currentId(), 4);
    // While filtering, the chips are the matches {4, 70, 320}, so chip 2 puts the chooser on 320.
    model.selectChip(2);
    QCOMPARE(model.currentId(), 320);
    // The trailing blank trims away and the matches are the same, yet any keystroke returns the
    // chooser to the first match.
    model.setFilter(QStringLiteral("red "));
    QCOMPARE(model.currentId(), 4);
    model.selectRingColor(2);
    QCOMPARE(model.currentId(), model.view().ringColors.at(2).id);

    // With the family ring, the ring turns to the match's family: the blue selected before has
    // the ring on the blues, typing puts it on the reds.
    ColorChooserModel many(shades("Red ", 0, 20, 100) + shades("Blue ", 240, 20, 200), {}, {}, 210);
    QCOMPARE(many.view().ringFamily, ColorFamily::blues);
    // "e" occurs in every "Red n" and "Blue n"; the reds come first in hue order, so the ring
    // swings from the blues to the reds and stands on 100.
    many.setFilter(QStringLiteral("e"));
    QVERIFY(many.view().familyRing);
    QCOMPARE(many.view().ringFamily, ColorFamily::reds);
    QCOMPARE(many.currentId(), 100);
    // "blue" leaves only the blues, so the first match is 200.
    many.setFilter(QStringLiteral("blue"));
    QCOMPARE(many.currentId(), 200);
}

void TestColorChooserModel::partSwitch()
{
    // 999 is not among the colours, and still counts.
    ColorChooserModel model(namedColors(), {1, 15, 999}, {4, 15}, std::nullopt);
    // A non-empty part set brings the switch, and partColorCount is that set's size (3, including
    // 999); onlyPart starts on.
    QVERIFY(model.hasPartSwitch());
    QCOMPARE(model.partColorCount(), 3);
    QVERIFY(model.onlyPart());
    // Only part colours present in the list are shown, in hue order: Blue, then White.
    QCOMPARE(idsOf(model.view().visible), (QList<int>{1, 15}));
    // A recent colour the part does not come in gives no chip.
    QCOMPARE(idsOf(model.view().chips), QList<int>{15});
    // With no selection the chooser stands on the first visible colour.
    QCOMPARE(model.currentId(), 1);

    // Turning the switch off shows all six colours, and recent 4 gets its chip back.
    model.setOnlyPart(false);
    QCOMPARE(model.view().visible.size(), 6);
    QCOMPARE(idsOf(model.view().chips), (QList<int>{4, 15}));

    const ColorChooserModel noPart(namedColors(), {}, {}, std::nullopt);
    QVERIFY(!noPart.hasPartSwitch());
    QVERIFY(!noPart.onlyPart());
    QCOMPARE(noPart.view().visible.size(), 6);
}

void TestColorChooserModel::recentChips_data()
{
    QTest::addColumn<QList<int>>("recent");
    QTest::addColumn<QList<int>>("chips");

    // Recent 999 is skipped and 4…19 are cut to the first ten, 4…13; the shades carry ids 0…29.
    QTest::newRow("unknown id skipped, ten at most") << (QList<int>{999} + range(4, 20)) << range(4, 13);
    QTest::newRow("in the order given") << QList<int>{9, 2, 5} << QList<int>{9, 2, 5};
    QTest::newRow("none") << QList<int>() << QList<int>();
}

void TestColorChooserModel::recentChips()
{
    QFETCH(QList<int>, recent);
    QFETCH(QList<int>, chips);
    const ColorChooserModel model(shades("red ", 0, 30, 0), {}, recent, std::nullopt);
    QVERIFY(!model.view().filtering);
    QCOMPARE(idsOf(model.view().chips), chips);
}

// The rows show a dialog only when both sides reach 600. The sheet keeps the full width at 599 but
// takes 640 of 800, and its heights are 704 of 800 and 527 of 599. The 600 x 600 dialog is 540 x
// 540, and at 1280 x 1200 it stops at 600 x 880.
void TestColorChooserModel::container_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QSize>("box");

    QTest::newRow("600 x 600") << QSize(600, 600) << true << QSize(540, 540);
    QTest::newRow("large") << QSize(1280, 1200) << true << QSize(600, 880);
    QTest::newRow("599 x 800") << QSize(599, 800) << false << QSize(599, 704);
    QTest::newRow("800 x 599") << QSize(800, 599) << false << QSize(640, 527);
}

void TestColorChooserModel::container()
{
    QFETCH(QSize, window);
    QFETCH(bool, dialog);
    QFETCH(QSize, box);
    // The container depends on the window alone; the box size depends on both the container and
    // the window.
    const ChooserContainer container = chooserContainerFor(window);
    QCOMPARE(container == ChooserContainer::dialog, dialog);
    QCOMPARE(chooserBoxSize(container, window), box);
}

// The rows show two columns only when the content is wider than 560 and lower than 480. The dial
// side is the smaller content side, capped at 540, and there is no dial below 140.
void TestColorChooserModel::arrangement_data()
{
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<int>("dialSide");

    QTest::newRow("wide and low") << QSize(561, 479) << true << 479;
    QTest::newRow("560 wide") << QSize(560, 479) << false << 479;
    QTest::newRow("480 high") << QSize(561, 480) << false << 480;
    QTest::newRow("dial at most 540") << QSize(600, 800) << false << 540;
    QTest::newRow("dial of 140") << QSize(140, 300) << false << 140;
    QTest::newRow("no dial below 140") << QSize(400, 139) << false << 0;
}

void TestColorChooserModel::arrangement()
{
    QFETCH(QSize, content);
    QFETCH(bool, twoColumns);
    QFETCH(int, dialSide);
    QCOMPARE(chooserTwoColumns(content), twoColumns);
    // dialSideFor returns an optional, and value_or(0) lets the no-dial row expect 0.
    QCOMPARE(dialSideFor(content).value_or(0), dialSide);
}

// No application object is created, since the model and the size functions need no widgets.
QTEST_APPLESS_MAIN(TestColorChooserModel)
#include "tst_color_chooser_model.moc"
