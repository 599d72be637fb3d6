/*
 * Checks the quick-add panel's pure rules with data-driven Qt Test slots: each `_data` slot lists
 * rows of inputs and expected results, and the slot of the same name fetches one row at a time and
 * compares what the rule returns. Two shared families, bricks and plates, and a two-place tree (a
 * shelf holding a box) are the fixtures. The chip tests write filters as "family/category" text,
 * which local lambdas parse and print so that each row stays one readable line. The rules take
 * plain values and localizations, so every test builds its inputs directly.
 */
#include <QtTest>

#include "l10n/app_localizations.h"
#include "ui/quick_add/quick_add_rules.h"
#include "ui/shared/recent_colors.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui::quick_add;
using kelvara::ui::recentAfterAdd;
using catalog::CatalogCategory;
using catalog::PartFamily;

namespace {

// Three categories in the order 11, 3, 6: categoryFilter must return them in this order, and
// categoryChipIndex counts from it, so category 3 is chip 2 and category 6 is chip 3, with 0 left
// for All.
const PartFamily bricks{QStringLiteral("Bricks"),
                        {{11, QStringLiteral("Bricks")}, {3, QStringLiteral("Bricks Sloped")}, {6, QStringLiteral("Bricks Round")}}};
// Plates has a single category and is second in the chip tests' family list, so its family chip
// index is 2.
const PartFamily plates{QStringLiteral("Plates"), {{14, QStringLiteral("Plates")}}};

// Sets only id, name and parent; the default empty parent makes the place a root of the tree.
archive::Location place(const QString &id, const QString &name, const std::optional<QString> &parent = {})
{
    archive::Location location;
    location.id = id;
    location.name = name;
    location.parentId = parent;
    return location;
}

} // namespace

// The quick-add panel's decisions without widgets: its frame, the type filter, the colour rule,
// the place it starts at and writes, and its done line.
class TestQuickAddRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void panelFrame_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("expected");
        // Worked: the width is 760 and the left edge is (1280 - 760) / 2 = 260; the height is 800
        // × 0.9 = 720 and the top is (800 - 720) / 2 = 40.
        QTest::newRow("wide: 760 by 0.9, centred") << QRect(0, 0, 1280, 800) << QRect(260, 40, 760, 720);
        // At 700 the width is 700 - 2 × 40 = 620 at x 40, and the height is 600 × 0.9 = 540 at y
        // 30.
        QTest::newRow("700 exactly: a box, 40 to the sides") << QRect(0, 0, 700, 600) << QRect(40, 30, 620, 540);
        // One pixel below 700 the frame is the window itself, as in the phone row.
        QTest::newRow("699: the whole window") << QRect(0, 0, 699, 600) << QRect(0, 0, 699, 600);
        QTest::newRow("narrow phone") << QRect(0, 0, 400, 800) << QRect(0, 0, 400, 800);
    }

    void panelFrame()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, expected);
        QCOMPARE(panelGeometry(window), expected);
        // panelFillsWindow sees only the width, yet it must agree with the geometry: it is true
        // exactly in the rows whose frame equals the window.
        QCOMPARE(panelFillsWindow(window.width()), expected == window);
    }

    void sideMargins()
    {
        // The step is at 600: 599 still gets 16, and 600 gets 24.
        QCOMPARE(sideMargin(599), 16);
        QCOMPARE(sideMargin(600), 24);
    }

    // Which categories a search is narrowed to, and whether there is anything to search.
    void searchFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withFamily");
        QTest::addColumn<int>("categoryId"); // 0: none
        QTest::addColumn<QList<int>>("categories");
        QTest::addColumn<bool>("query");
        // A single non-blank character is enough to search, and text of blanks alone is not.
        QTest::newRow("one character searches") << "3" << false << 0 << QList<int>{} << true;
        QTest::newRow("blanks only: browse") << "   " << false << 0 << QList<int>{} << false;
        // Empty text still counts as a query once a family narrows the search; the categories come
        // back in the family's own order.
        QTest::newRow("empty text, family: all its categories") << "" << true << 0 << QList<int>{11, 3, 6} << true;
        QTest::newRow("empty text, category: that one") << "" << true << 3 << QList<int>{3} << true;
        QTest::newRow("text and category") << "slope" << true << 3 << QList<int>{3} << true;
    }

    void searchFilter()
    {
        QFETCH(QString, text);
        QFETCH(bool, withFamily);
        QFETCH(int, categoryId);
        QFETCH(QList<int>, categories);
        QFETCH(bool, query);
        // With neither family nor category set, the rows expect an empty category list, meaning no
        // narrowing.
        TypeFilter filter;
        if (withFamily)
            filter.family = bricks;
        // A zero in the row means the category is left unset.
        if (categoryId)
            filter.categoryId = categoryId;
        QCOMPARE(categoryFilter(filter), categories);
        QCOMPARE(hasQuery(text, filter), query);
    }

    // The chips: what a tap chooses, whether the category chips show and which chip stays in view.
    void chipTaps_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("categoriesShown");
        QTest::addColumn<int>("familyChip");
        QTest::addColumn<int>("categoryChip");
        // An empty "from" is the default filter. Family chips count from 1 in the families list,
        // and 0 is All.
        QTest::newRow("a family") << "" << "family Bricks" << "Bricks/-" << true << 1 << 0;
        // Tapping the family already chosen clears the family and the category together.
        QTest::newRow("the chosen family again: All") << "Bricks/-" << "family Bricks" << "-/-" << false << 0 << 0;
        QTest::newRow("All among families") << "Bricks/3" << "family All" << "-/-" << false << 0 << 0;
        // Changing family drops the category. The category chips show for Bricks but not for
        // Plates, which has one category, and not when no family is chosen.
        QTest::newRow("another family resets the category") << "Bricks/3" << "family Plates" << "Plates/-" << false << 2 << 0;
        QTest::newRow("a category") << "Bricks/-" << "category 6" << "Bricks/6" << true << 1 << 3;
        QTest::newRow("the chosen category again: All") << "Bricks/6" << "category 6" << "Bricks/-" << true << 1 << 0;
        QTest::newRow("All among categories") << "Bricks/6" << "category All" << "Bricks/-" << true << 1 << 0;
        QTest::newRow("another category") << "Bricks/6" << "category 3" << "Bricks/3" << true << 1 << 2;
    }

    void chipTaps()
    {
        QFETCH(QString, from);
        QFETCH(QString, tap);
        QFETCH(QString, expected);
        QFETCH(bool, categoriesShown);
        QFETCH(int, familyChip);
        QFETCH(int, categoryChip);
        const QList<PartFamily> families{bricks, plates};
        // Parses "Name/id", with "-" for none. Empty text gives the default filter, a name that
        // matches no family leaves the family unset, and any other text must contain a slash for
        // parts[1] to exist.
        const auto parse = [&](const QString &text) {
            TypeFilter filter;
            if (text.isEmpty())
                return filter;
            const QStringList parts = text.split(QLatin1Char('/'));
            for (const PartFamily &family : families)
                if (family.name == parts[0])
                    filter.family = family;
            if (parts[1] != QLatin1String("-"))
                filter.categoryId = parts[1].toInt();
            return filter;
        };
        // The inverse of parse, so the expected results can be written in the same notation.
        const auto show = [](const TypeFilter &filter) {
            return (filter.family ? filter.family->name : QStringLiteral("-")) + QLatin1Char('/')
                + (filter.categoryId ? QString::number(*filter.categoryId) : QStringLiteral("-"));
        };
        const TypeFilter current = parse(from);
        // A tap is "family <name>" or "category <id or All>". "family All" matches no family, so
        // tapped stays empty, and afterFamilyTap takes that as the All chip.
        const QStringList words = tap.split(QLatin1Char(' '));
        TypeFilter next;
        if (words[0] == QLatin1String("family")) {
            std::optional<PartFamily> tapped;
            for (const PartFamily &family : families)
                if (family.name == words[1])
                    tapped = family;
            next = afterFamilyTap(current, tapped);
        } else {
            // "All" is passed as no category; any other word is read as a category id.
            next = afterCategoryTap(current, words[1] == QLatin1String("All") ? std::nullopt : std::optional(words[1].toInt()));
        }
        QCOMPARE(show(next), expected);
        QCOMPARE(showsCategories(next), categoriesShown);
        QCOMPARE(familyChipIndex(families, next), familyChip);
        QCOMPARE(categoryChipIndex(next), categoryChip);
    }

    void familiesAreToldApartByName()
    {
        // The same family from a newer catalogue (other categories) is still the chosen one.
        PartFamily newer = bricks;
        newer.categories.removeLast();
        // newer differs from bricks only in its categories, yet tapping it counts as tapping the
        // chosen family, so the filter clears to the default.
        QCOMPARE(afterFamilyTap({bricks, 3}, newer), TypeFilter{});
        // The chosen bricks is found at newer's position, 2, because families are matched by name.
        QCOMPARE(familyChipIndex({plates, newer}, {bricks, std::nullopt}), 2);
    }

    // The colour a chosen part starts with.
    void colourRule_data()
    {
        QTest::addColumn<int>("resultColor"); // -1: none
        QTest::addColumn<QList<int>>("partColors");
        QTest::addColumn<int>("expected"); // -1: none, the chooser opens
        // Across the rows, a part with exactly one known colour starts with it even against a
        // photo's colour. With several colours, the result's colour is kept only if it is among
        // them. With the colours unknown, the result's colour is kept. Otherwise there is none.
        QTest::newRow("a plain hit, the part's only colour") << -1 << QList<int>{4} << 4;
        QTest::newRow("element colour among the part's") << 5 << QList<int>{1, 5} << 5;
        QTest::newRow("element colour outside two colours") << 7 << QList<int>{1, 5} << -1;
        QTest::newRow("a photo's colour, the part's colours unknown") << 7 << QList<int>{} << 7;
        QTest::newRow("a photo's colour outside the only colour") << 7 << QList<int>{4} << 4;
        QTest::newRow("a plain hit, several colours") << -1 << QList<int>{1, 5} << -1;
        QTest::newRow("a plain hit, colours unknown") << -1 << QList<int>{} << -1;
    }

    void colourRule()
    {
        QFETCH(int, resultColor);
        QFETCH(QList<int>, partColors);
        QFETCH(int, expected);
        const std::optional<int> color =
            startingColor(resultColor < 0 ? std::nullopt : std::optional(resultColor), QSet<int>(partColors.cbegin(), partColors.cend()));
        QCOMPARE(color.value_or(-1), expected);
    }

    // The place the panel starts at, and the place an add writes (what the chooser shows).
    void places_data()
    {
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("treeLoaded");
        QTest::addColumn<QString>("start");
        // The opener's fixed place wins over the last add's place.
        QTest::newRow("the opener's place") << "box" << "shelf" << true << "box";
        QTest::newRow("the last add's place") << "" << "shelf" << true << "shelf";
        // A last place that the loaded tree no longer holds is dropped.
        QTest::newRow("the last add's place has gone") << "" << "gone" << true << "";
        // Without a loaded tree there is nothing to check against, so the last place is kept as it
        // is.
        QTest::newRow("tree still loading: kept") << "" << "gone" << false << "gone";
        QTest::newRow("nothing") << "" << "" << true << "";
    }

    void places()
    {
        QFETCH(QString, fixed);
        QFETCH(QString, last);
        QFETCH(bool, treeLoaded);
        QFETCH(QString, start);
        // "shelf" is a root and "box" is its child; "gone" is in neither.
        const archive::LocationTree tree({place("shelf", "Shelf"), place("box", "Box 1", QStringLiteral("shelf"))});
        const auto optional = [](const QString &id) { return id.isEmpty() ? std::nullopt : std::optional(id); };
        const archive::LocationTree *loaded = treeLoaded ? &tree : nullptr;
        QCOMPARE(startingPlace(optional(fixed), optional(last), loaded), optional(start));
        // In every row the starting place is shown unchanged; with no tree even "gone" is shown.
        QCOMPARE(shownPlace(optional(start), loaded), optional(start));
        // Once the tree is loaded, a place id that it lacks shows as no place.
        QCOMPARE(shownPlace(QStringLiteral("gone"), &tree), std::nullopt);
    }

    void addingNeedsPartColourAndATypedQuantity_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("part");
        QTest::addColumn<bool>("color");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("expected");
        // The quantity is the typed text: "0", an empty field and "1000000" are all refused, as is
        // any add while a write is busy.
        QTest::newRow("all there") << false << true << true << "1" << true;
        QTest::newRow("writing") << true << true << true << "1" << false;
        QTest::newRow("no colour") << false << true << false << "1" << false;
        QTest::newRow("no part") << false << false << false << "1" << false;
        QTest::newRow("zero") << false << true << true << "0" << false;
        QTest::newRow("empty") << false << true << true << "" << false;
        QTest::newRow("past the top") << false << true << true << "1000000" << false;
    }

    void addingNeedsPartColourAndATypedQuantity()
    {
        QFETCH(bool, busy);
        QFETCH(bool, part);
        QFETCH(bool, color);
        QFETCH(QString, quantity);
        QFETCH(bool, expected);
        QCOMPARE(canAdd(busy, part, color, quantity), expected);
    }

    void recentColoursPutTheUsedOneFirst()
    {
        // The used colour moves to the front and the rest keep their order; a colour not yet in
        // the list is put in front, and an empty list becomes that one colour.
        QCOMPARE(recentAfterAdd({1, 4, 15}, 4), (QList<int>{4, 1, 15}));
        QCOMPARE(recentAfterAdd({1, 15}, 4), (QList<int>{4, 1, 15}));
        QCOMPARE(recentAfterAdd({}, 4), QList<int>{4});
    }

    void doneLines_data()
    {
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("expected");
        // A stock line reads "Added n × name (colour) → place"; an empty place turns into "No
        // location" and an empty colour leaves the parentheses empty.
        QTest::newRow("stock, in a place") << false << "Red" << "Shelf › Box 1" << "Added 3 × Brick 2 x 4 (Red) → Shelf › Box 1";
        QTest::newRow("stock, no place") << false << "Red" << "" << "Added 3 × Brick 2 x 4 (Red) → No location";
        QTest::newRow("stock, colour unknown") << false << "" << "" << "Added 3 × Brick 2 x 4 () → No location";
        // The wanted line leaves out the place even though one is given.
        QTest::newRow("wanted") << true << "Red" << "Shelf" << "3 × Brick 2 x 4 Red in the wanted list";
    }

    void doneLines()
    {
        QFETCH(bool, wanted);
        QFETCH(QString, color);
        QFETCH(QString, place);
        QFETCH(QString, expected);
        // English texts; the quantity is fixed at 3 and the part name at "Brick 2 x 4" in every
        // row.
        const auto l = test::localizationsFor(QStringLiteral("en"));
        QCOMPARE(doneMessage(*l, wanted, 3, QStringLiteral("Brick 2 x 4"), color, place), expected);
    }

    void closingQuestions_data()
    {
        QTest::addColumn<QString>("partNum");  // empty: no part chosen
        QTest::addColumn<QString>("partName");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message"); // empty: nothing asked
        // With no part chosen, no question is asked.
        QTest::newRow("nothing chosen") << "" << "" << "en" << "";
        QTest::newRow("a part") << "3001" << "Brick 2 x 4" << "en"
                                << "Brick 2 x 4 hasn't been added yet: the color and quantity you chose will be lost.";
        // A part with an empty name is named by its number instead.
        QTest::newRow("a part the catalogue has no name for") << "x999" << "" << "en"
                                << "x999 hasn't been added yet: the color and quantity you chose will be lost.";
        QTest::newRow("in German") << "3001" << "Brick 2 x 4" << "de"
                                   << "Das Teil „Brick 2 x 4“ ist noch nicht hinzugefügt: Farbe und Menge, die du "
                                      "gewählt hast, gehen verloren.";
    }

    void closingQuestions()
    {
        QFETCH(QString, partNum);
        QFETCH(QString, partName);
        QFETCH(QString, language);
        QFETCH(QString, message);
        const auto l = test::localizationsFor(language);
        std::optional<catalog::PartSearchResult> part;
        if (!partNum.isEmpty()) {
            // Starts from a default search result and sets only the part number and name.
            part.emplace();
            part->part.partNum = partNum;
            part->part.name = partName;
        }
        const std::optional<ClosingQuestion> question = closingQuestion(*l, part);
        QCOMPARE(question.has_value(), !message.isEmpty());
        if (!question)
            return;
        QCOMPARE(question->message, message);
        // The title and the discard button come straight from the localizations, whatever the
        // language.
        QCOMPARE(question->title, l->quickAddDiscardTitle());
        QCOMPARE(question->discard, l->quickAddDiscard());
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because this Q_OBJECT class is
// declared in the .cpp file itself.
QTEST_MAIN(TestQuickAddRules)
#include "tst_quick_add_rules.moc"
