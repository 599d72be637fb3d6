/*
 * Checks the pure rules behind the labels page against a fixed place tree and the layout presets.
 * It covers which places become label candidates and in what order, and which kinds are offered or
 * left out. It also covers page counts and the summary line, preview zoom and pairing of measure
 * fields into rows. The rest are PDF file names, layout titles and descriptions, and the parsing
 * of typed numbers and measures. Most slots pair a _data table with a body that fetches its
 * columns and compares one call's result. storage() builds a fresh tree on every call, so no test
 * sees another's state.
 */
#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "l10n/app_localizations.h"
#include "ui/labels_page/labels_rules.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui::labels_page;
using archive::Location;
using archive::LocationKind;
using labels::LabelLayout;
using labels::LabelLayouts;
using labels::LabelSettings;


namespace {

// Builds a fixture place and overwrites its kind, name and code. The code defaults to an empty
// QString, so a caller passing none gets a place without a code.
Location place(const QString &id, const std::optional<QString> &parent, LocationKind kind, const QString &name,
               const QString &code = QString())
{
    Location l = archive::fixtures::place(id, parent);
    l.kind = kind;
    l.name = name;
    l.code = code;
    return l;
}

// A room holding a cabinet of 12 drawers, a lone drawer coded "A/1" and a box named "Big box".
archive::LocationTree storage()
{
    QList<Location> places{place("room", std::nullopt, LocationKind::warehouse, "Room"),
                           place("cab", QString("room"), LocationKind::cabinet, "Cabinet", "CS1")};
    // Drawers d1..d12 are named "Drawer N" with no code. With room and cab they make the first 14
    // entries of a depth-first walk.
    for (int i = 1; i <= 12; ++i)
        places.append(place(QString("d%1").arg(i), QString("cab"), LocationKind::drawer, QString("Drawer %1").arg(i)));
    // The slash in this code turns into an underscore in fileName, giving A_1.
    places.append(place("lone", QString("room"), LocationKind::drawer, "Lone drawer", "A/1"));
    places.append(place("big", std::nullopt, LocationKind::box, "Big box"));
    // A top-level bag whose code mixes characters unfit for a file name with a double blank.
    // fileName expects each run of them to collapse into one underscore, giving a_b_c.
    places.append(place("odd", std::nullopt, LocationKind::bag, "x", "a:*?\"<>|b  c"));
    return archive::LocationTree(places);
}

// Reduces places to their ids so lists compare by which places and in what order, ignoring other
// fields.
QStringList idsOf(const QList<Location> &places)
{
    QStringList ids;
    for (const Location &p : places)
        ids.append(p.id);
    return ids;
}

// Looks up a preset layout by id and dereferences the result; only ids the presets are expected to
// hold are passed.
LabelLayout preset(const char *id)
{
    return *LabelLayouts::preset(QString::fromLatin1(id));
}

} // namespace

class TestLabelsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void candidates_data()
    {
        QTest::addColumn<std::optional<QString>>("locationId");
        QTest::addColumn<std::optional<bool>>("subtree");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");

        // All 17 places: room, cab, 12 drawers, lone, big and odd, led by the first root.
        QTest::newRow("all places") << std::optional<QString>() << std::optional<bool>() << 17 << "room";
        // An id missing from the tree yields no candidates, not a fallback to all places.
        QTest::newRow("deleted place") << std::optional<QString>("gone") << std::optional<bool>() << 0 << "";
        QTest::newRow("drawer without children") << std::optional<QString>("lone") << std::optional<bool>() << 1
                                                 << "lone";
        // With no choice made, a place with children takes its whole subtree: cab plus its 12
        // drawers is 13.
        QTest::newRow("cabinet, not chosen") << std::optional<QString>("cab") << std::optional<bool>() << 13 << "cab";
        QTest::newRow("cabinet, this one only") << std::optional<QString>("cab") << std::optional<bool>(false) << 1
                                                << "cab";
        QTest::newRow("cabinet, with those inside") << std::optional<QString>("cab") << std::optional<bool>(true)
                                                    << 13 << "cab";
    }
    void candidates()
    {
        QFETCH(std::optional<QString>, locationId);
        QFETCH(std::optional<bool>, subtree);
        QFETCH(int, count);
        QFETCH(QString, first);
        const QList<Location> places = labelCandidates(storage(), locationId, subtree);
        QCOMPARE(places.size(), count);
        // An empty result has no first place, so the guard keeps first() off an empty list.
        if (count > 0)
            QCOMPARE(places.first().id, first);
    }

    void candidatesRunDepthFirst()
    {
        const QStringList ids = idsOf(labelCandidates(storage(), std::nullopt, std::nullopt));
        // Room's subtree fills indexes 0 to 13 (room, cab, d1..d12) before the lone drawer at 14,
        // so children come before their parent's next sibling.
        QCOMPARE(ids.mid(0, 4), (QStringList{"room", "cab", "d1", "d2"}));
        // The remaining roots, big and odd, close the list after room's subtree.
        QCOMPARE(ids.mid(14), (QStringList{"lone", "big", "odd"}));
    }

    void kindsAndSelection()
    {
        const archive::LocationTree tree = storage();
        const QList<Location> all = labelCandidates(tree, std::nullopt, std::nullopt);
        // Display order, not stored order: the bag comes last though its kind is stored earlier.
        QCOMPARE(offeredKinds(all), (QList<LocationKind>{LocationKind::warehouse, LocationKind::cabinet,
                                                         LocationKind::box, LocationKind::drawer, LocationKind::bag}));
        // The lone drawer on its own offers a single kind.
        QCOMPARE(offeredKinds(labelCandidates(tree, QString("lone"), std::nullopt)).size(), 1);

        const QSet<LocationKind> drawers{LocationKind::drawer};
        // The set holds kinds to leave out: dropping drawers from cab's 13 candidates keeps just
        // the cabinet.
        QCOMPARE(idsOf(selectedPlaces(labelCandidates(tree, QString("cab"), std::nullopt), drawers)),
                 QStringList{"cab"});
        const QList<LocationKind> offered = offeredKinds(all);
        // Leaving out every offered kind selects nothing.
        QVERIFY(selectedPlaces(all, QSet<LocationKind>(offered.cbegin(), offered.cend())).isEmpty());
    }

    void subtreeChoice_data()
    {
        QTest::addColumn<std::optional<QString>>("locationId");
        QTest::addColumn<std::optional<bool>>("chosen");
        QTest::addColumn<std::optional<bool>>("shown");

        QTest::newRow("all places") << std::optional<QString>() << std::optional<bool>() << std::optional<bool>();
        // A place with no children shows no choice, even when a value was chosen earlier.
        QTest::newRow("no children") << std::optional<QString>("lone") << std::optional<bool>(true)
                                     << std::optional<bool>();
        QTest::newRow("deleted") << std::optional<QString>("gone") << std::optional<bool>() << std::optional<bool>();
        // For a place with children the choice is shown, reading true until the user picks; once
        // false is picked it reads false.
        QTest::newRow("not chosen yet") << std::optional<QString>("cab") << std::optional<bool>()
                                        << std::optional<bool>(true);
        QTest::newRow("chosen") << std::optional<QString>("cab") << std::optional<bool>(false)
                                << std::optional<bool>(false);
    }
    void subtreeChoice()
    {
        QFETCH(std::optional<QString>, locationId);
        QFETCH(std::optional<bool>, chosen);
        QFETCH(std::optional<bool>, shown);
        QCOMPARE(shownSubtreeChoice(storage(), locationId, chosen), shown);
    }

    void nameBelowCode()
    {
        // Expected true only when some place has a code that differs from its name. "Drawer 3"
        // under "D3" counts; a name alone, or a code repeating the name, does not.
        QVERIFY(!anyNameBelowCode({place("a", {}, LocationKind::box, "Box"), place("b", {}, LocationKind::box, "D3", "D3")}));
        QVERIFY(anyNameBelowCode({place("a", {}, LocationKind::box, "Box"), place("c", {}, LocationKind::box, "Drawer 3", "D3")}));
        QVERIFY(!anyNameBelowCode({}));
    }

    // The summary counts the pages the document has: the start position is kept within the
    // first sheet of the layout in force, and ignored on a roll.
    void pageCount_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("pages");

        // avery-l7651 holds 65 labels, so a start at slot 50 plus 10 labels ends at 60, inside one
        // page.
        QTest::newRow("start 50 of 65") << "avery-l7651" << 10 << 50 << 1;
        // A start of 50 lies past the 24 slots of avery-3474 and is kept on the first sheet, yet
        // the 10 labels still spill onto a second page.
        QTest::newRow("start 50 kept within 24") << "avery-3474" << 10 << 50 << 2;
        QTest::newRow("no start") << "avery-3474" << 24 << 0 << 1;
        // A roll prints one label per page, so 3 labels make 3 pages whatever the start.
        QTest::newRow("roll ignores the start") << "brother-dk11204" << 3 << 50 << 3;
        // Zero labels make zero pages even with a start set.
        QTest::newRow("no labels") << "avery-3474" << 0 << 5 << 0;
    }
    void pageCount()
    {
        QFETCH(QString, layout);
        QFETCH(int, labels);
        QFETCH(int, start);
        QFETCH(int, pages);
        QCOMPARE(labelsPageCount(*LabelLayouts::preset(layout), labels, start), pages);
    }

    // While the layout is not valid there are no pages to count: the line says why.
    void summary_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<LabelLayout>("layout");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");

        // The default custom sheet has 70 mm labels, 3 across filling A4's 210 mm. Four columns
        // need 280 mm, so the layout stops fitting.
        const LabelLayout tooWide = LabelSettings::defaultCustomSheet().copyWith({.columns = 4});
        // 148 labels at 65 per sheet need 65 + 65 + 18, hence 3 pages.
        QTest::newRow("valid") << "en" << preset("avery-l7651") << 148 << 0 << "148 labels on 3 pages";
        // A start of 23 is the last slot on the 24-label sheet, so the single label still lands on
        // page one and both nouns go singular.
        QTest::newRow("one of each") << "en" << preset("avery-3474") << 1 << 23 << "1 label on 1 page";
        QTest::newRow("no labels") << "en" << preset("avery-3474") << 0 << 0 << "0 labels on 0 pages";
        QTest::newRow("does not fit") << "en" << tooWide << 148 << 0
                                      << "The labels don't fit on the page: check the measurements.";
        // The not-fitting message is localized like the count line.
        QTest::newRow("does not fit, German") << "de" << tooWide << 148 << 0
                                              << "Die Etiketten passen nicht auf die Seite: Prüfe die Maße.";
        // A roll narrowed to a 9 mm label is reported the same way as a sheet that does not fit.
        QTest::newRow("roll too small") << "en" << LabelSettings::defaultCustomRoll().copyWith({.labelWidth = 9}) << 3
                                        << 0 << "The labels don't fit on the page: check the measurements.";
    }
    void summary()
    {
        QFETCH(QString, language);
        QFETCH(LabelLayout, layout);
        QFETCH(int, labels);
        QFETCH(int, start);
        QFETCH(QString, text);
        QCOMPARE(labelsSummaryText(layout, labels, start, *test::localizationsFor(language)), text);
    }

    // A sheet's page fills the width up to 720 pixels and scrolls; a roll's page is one label and
    // shows whole, also turned upright.
    void previewZoom_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSize>("room");
        QTest::addColumn<bool>("roll");
        QTest::addColumn<double>("zoom");

        const QSizeF a4(794, 1123);
        // A sheet's zoom is the smaller of the room width and 720, divided by the page width:
        // 720/794 here and 376/794 in the narrow window. Height never limits it because the page
        // scrolls.
        QTest::newRow("sheet in a wide window") << a4 << QSize(856, 720) << false << 720 / 794.0;
        QTest::newRow("sheet in a narrow window") << a4 << QSize(376, 640) << false << 376 / 794.0;
        // A roll takes the smaller of two ratios: the width capped at 720 over the page width, and
        // the room height over the page height. Here 720/234 ≈ 3.08 beats 720/110 ≈ 6.5.
        QTest::newRow("roll") << QSizeF(234, 110) << QSize(856, 720) << true << 720 / 234.0;
        QTest::newRow("turned roll in a wide window") << QSizeF(110, 234) << QSize(856, 720) << true << 720 / 234.0;
        // The 110 × 234 page in a 376 × 640 room gives 376/110 ≈ 3.42 against 640/234 ≈ 2.74, so
        // the height wins.
        QTest::newRow("turned roll in a narrow window") << QSizeF(110, 234) << QSize(376, 640) << true << 640 / 234.0;
        // 200/110 ≈ 1.82 is below 720/234 ≈ 3.08, so a low window limits the roll by height.
        QTest::newRow("roll in a low window") << QSizeF(234, 110) << QSize(856, 200) << true << 200 / 110.0;
        // Before the view has a size the zoom falls back to 1 rather than to zero.
        QTest::newRow("no room yet") << QSizeF(110, 234) << QSize(0, 0) << true << 1.0;
    }
    void previewZoom()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSize, room);
        QFETCH(bool, roll);
        QFETCH(double, zoom);
        QCOMPARE(labelsPreviewZoom(page, room, 720, roll), zoom);
    }

    // Pairs side by side while both labels show whole in half the row, else a row each.
    void fieldRows_data()
    {
        QTest::addColumn<QList<int>>("needed");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("rows");

        // With a 12-pixel gap each half of 368 is (368 − 12) / 2 = 178 wide, so fields needing up
        // to 178 pair up.
        QTest::newRow("all fit") << QList<int>{100, 90, 80, 120} << 368 << "0 1 | 2 3";
        QTest::newRow("just fits") << QList<int>{178, 178} << 368 << "0 1";
        QTest::newRow("one pixel more") << QList<int>{178, 179} << 368 << "0 | 1";
        // The six 100s pair three times; 214 and 205 both exceed 178 and take a row each.
        QTest::newRow("the gaps apart") << QList<int>{100, 100, 100, 100, 100, 100, 214, 205} << 368
                                        << "0 1 | 2 3 | 4 5 | 6 | 7";
        // At width 0 no field fits in half a row, so each one stands alone.
        QTest::newRow("not laid out yet") << QList<int>{100, 100} << 0 << "0 | 1";
    }
    void fieldRows()
    {
        QFETCH(QList<int>, needed);
        QFETCH(int, width);
        QFETCH(QString, rows);
        QStringList shown;
        // Rows come back as lists of field indexes, printed as "0 1 | 2 3" so a whole layout
        // compares as one string.
        for (const QList<int> &row : measureRows(needed, width, 12)) {
            QStringList fields;
            for (const int field : row)
                fields.append(QString::number(field));
            shown.append(fields.join(QLatin1Char(' ')));
        }
        QCOMPARE(shown.join(QStringLiteral(" | ")), rows);
    }

    void fileName_data()
    {
        QTest::addColumn<std::optional<QString>>("locationId");
        QTest::addColumn<QString>("name");

        QTest::newRow("all places") << std::optional<QString>() << "kelvara-etichette.pdf";
        // A deleted place falls back to the plain name, the same as choosing all places.
        QTest::newRow("deleted place") << std::optional<QString>("gone") << "kelvara-etichette.pdf";
        QTest::newRow("code with a slash") << std::optional<QString>("lone") << "kelvara-etichette-A_1.pdf";
        // The blank in "Big box" becomes an underscore.
        QTest::newRow("name with a blank") << std::optional<QString>("big") << "kelvara-etichette-Big_box.pdf";
        QTest::newRow("runs of unfit characters") << std::optional<QString>("odd") << "kelvara-etichette-a_b_c.pdf";
    }
    void fileName()
    {
        QFETCH(std::optional<QString>, locationId);
        QFETCH(QString, name);
        QCOMPARE(labelsFileName(storage(), locationId), name);
    }

    void pdfSuffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");

        QTest::newRow("bare name") << "/tmp/labels" << "/tmp/labels.pdf";
        // The .pdf check ignores case, so LABELS.PDF gets no second suffix.
        QTest::newRow("upper case kept") << "/tmp/LABELS.PDF" << "/tmp/LABELS.PDF";
        // Any other suffix is kept and .pdf is appended after it.
        QTest::newRow("other suffix") << "/tmp/labels.txt" << "/tmp/labels.txt.pdf";
    }
    void pdfSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(withPdfSuffix(chosen), path);
    }

    void describe_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");

        // A sheet is described by its label size, then the count per page and the page name.
        QTest::newRow("A4 sheet") << "en" << "avery-l7651" << "Avery L7651" << "38.1 × 21.2 mm · 65 per A4 sheet";
        QTest::newRow("Letter sheet") << "en" << "avery-5160" << "Avery 5160" << "66.7 × 25.4 mm · 30 per Letter sheet";
        // A roll is described by its label size only.
        QTest::newRow("roll") << "en" << "brother-dk11209" << "Brother DK-11209" << "62 × 29 mm";
        // German output uses decimal commas and its own wording for the sheet count.
        QTest::newRow("German sheet") << "de" << "avery-l7651" << "Avery L7651" << "38,1 × 21,2 mm · 65 pro A4-Bogen";
        // The custom sheet is titled Custom and reports 70 × 37 mm at 24 per A4 sheet.
        QTest::newRow("custom sheet") << "en" << "custom-sheet" << "Custom" << "70 × 37 mm · 24 per A4 sheet";
    }
    void describe()
    {
        QFETCH(QString, language);
        QFETCH(QString, layout);
        QFETCH(QString, title);
        QFETCH(QString, description);
        const auto l = test::localizationsFor(language);
        // The layout is resolved from settings by its id, so preset and custom ids go through the
        // same lookup.
        const LabelLayout chosen = LabelSettings().copyWith({.layoutId = layout}).layout();
        QCOMPARE(layoutTitle(chosen, *l), title);
        QCOMPARE(describeLayout(chosen, *l, QLocale(language)), description);
    }

    void genericRollsAndPickerEntries()
    {
        const auto l = test::localizationsFor("en");
        const LabelSettings settings;
        // true asks for roll layouts, false for sheets; each list opens with a preset and ends
        // with its custom entry.
        const QList<LabelLayout> rolls = pickerLayouts(settings, true);
        QCOMPARE(rolls.first().id(), "brother-dk11204");
        QCOMPARE(rolls.last().id(), LabelSettings::customRollId);
        // At least one roll entry carries the title Generic.
        QVERIFY(std::any_of(rolls.cbegin(), rolls.cend(),
                            [&](const LabelLayout &r) { return layoutTitle(r, *l) == "Generic"; }));
        const QList<LabelLayout> sheets = pickerLayouts(settings, false);
        QCOMPARE(sheets.first().id(), "avery-l7651");
        QCOMPARE(sheets.last().id(), LabelSettings::customSheetId);
    }

    void millimetres_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");

        // Whole values drop the decimal part. Fractions keep at most two digits, rounded (12.3456
        // → 12.35), with the locale's decimal mark and no thousands grouping.
        QTest::newRow("whole") << 70.0 << "en" << "70";
        QTest::newRow("fraction") << 4.75 << "en" << "4.75";
        QTest::newRow("German comma") << 4.75 << "de" << "4,75";
        QTest::newRow("two digits at most") << 12.3456 << "en" << "12.35";
        QTest::newRow("no grouping") << 1234.5 << "de" << "1234,5";
    }
    void millimetres()
    {
        QFETCH(double, value);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(millimetreText(value, QLocale(language)), text);
    }

    // "Start at label no." on a 24-label sheet.
    void startField_data()
    {
        QTest::addColumn<double>("entered");
        QTest::addColumn<std::optional<int>>("position");

        // Entered positions count from 1 and are returned from 0; anything outside 1..24 gives no
        // position.
        QTest::newRow("0 ignored") << 0.0 << std::optional<int>();
        QTest::newRow("25 ignored") << 25.0 << std::optional<int>();
        QTest::newRow("first") << 1.0 << std::optional<int>(0);
        QTest::newRow("last") << 24.0 << std::optional<int>(23);
        // 2.6 rounds to label 3, which is index 2.
        QTest::newRow("2.6 rounds to 3") << 2.6 << std::optional<int>(2);
        // 1e30 is refused rather than converted into some in-range int.
        QTest::newRow("huge") << 1e30 << std::optional<int>();
    }
    void startField()
    {
        QFETCH(double, entered);
        QFETCH(std::optional<int>, position);
        QCOMPARE(startPositionFor(entered, preset("avery-3474").perPage()), position);
    }

    void numberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("number");

        // Either a comma or a point is taken as the single decimal mark.
        QTest::newRow("comma") << "12,5" << std::optional<double>(12.5);
        QTest::newRow("point") << "12.5" << std::optional<double>(12.5);
        QTest::newRow("trailing mark") << "5." << std::optional<double>(5);
        QTest::newRow("empty") << "" << std::optional<double>();
        // Two marks, a mark alone or empty text are not numbers.
        QTest::newRow("two marks") << "1,2.5" << std::optional<double>();
        QTest::newRow("mark alone") << "," << std::optional<double>();
    }
    void numberText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, number);
        QCOMPARE(numberOfText(text), number);
    }

    void typedCharacters()
    {
        // With true as the second argument only whole numbers are typed, so the point is refused
        // while the comma is allowed for decimals. The letter e and the minus sign are never
        // accepted, ruling out exponents and negatives.
        QVERIFY(isNumberCharacter(u'7', true));
        QVERIFY(!isNumberCharacter(u'.', true));
        QVERIFY(isNumberCharacter(u',', false));
        QVERIFY(!isNumberCharacter(u'e', false));
        QVERIFY(!isNumberCharacter(u'-', false));
    }

    void measureFieldsOfEachMedium()
    {
        const LabelSettings settings;
        QStringList tags;
        for (const MeasureField &field : measureFields(settings.customSheet))
            tags.append(field.tag);
        // The custom sheet exposes its eight measure fields in this fixed tag order, while a
        // custom roll exposes two.
        QCOMPARE(tags, (QStringList{"w", "h", "cols", "rows", "ml", "mt", "gx", "gy"}));
        QCOMPARE(measureFields(settings.customRoll).size(), 2);
    }

    void changedMeasures()
    {
        const LabelLayout sheet = LabelSettings().customSheet;
        // Whole numbers are rounded; millimetres taken as they are.
        QCOMPARE(withMeasure(sheet, Measure::columns, 2.6).columns(), 3);
        QCOMPARE(withMeasure(sheet, Measure::marginLeft, 12.5).marginLeft(), 12.5);
        // A 20-digit count is a layout that is not valid, not an overflow into a small one.
        const LabelLayout huge = withMeasure(sheet, Measure::columns, 99999999999999999999.0);
        QVERIFY(!huge.isValid());
        QVERIFY(huge.columns() > LabelLayout::maxGridCount);
        // Zero rows make the sheet invalid.
        QVERIFY(!withMeasure(sheet, Measure::rows, 0).isValid());
        // A roll keeps to its label size.
        const LabelLayout roll = withMeasure(LabelSettings().customRoll, Measure::labelWidth, 80);
        QVERIFY(roll.isRoll());
        // The new width is stored exactly as given.
        QCOMPARE(roll.labelWidth(), 80.0);
    }

    // The Letter page keeps the label size and grid; 8 rows of 37 mm no longer fit its height.
    void letterPage()
    {
        const LabelLayout sheet = LabelSettings().customSheet;
        const LabelLayout letter = withPage(sheet, true);
        QVERIFY(letter.isLetter());
        QCOMPARE(letter.labelWidth(), sheet.labelWidth());
        QCOMPARE(letter.rows(), sheet.rows());
        QVERIFY(!letter.isValid());
        // Switching back off Letter restores a layout equal to the original sheet.
        QCOMPARE(withPage(letter, false), sheet);
    }

    void buildInputsCompareTreesByIdentity()
    {
        auto tree = std::make_shared<const archive::LocationTree>(storage());
        // The same tree pointer on both sides makes the inputs equal.
        const BuildInputs a{LabelSettings(), tree, nullptr, hashOfIds({}), 0, "en"};
        BuildInputs b = a;
        QCOMPARE(a, b);
        // A second tree built from the same places is another object, so the inputs now differ:
        // trees compare by pointer, not content.
        b.tree = std::make_shared<const archive::LocationTree>(storage());
        QVERIFY(!(a == b));
        const QList<Location> places = labelCandidates(*tree, std::nullopt, std::nullopt);
        // hashOfIds depends on order: the same places reversed hash differently.
        QVERIFY(hashOfIds(places) != hashOfIds(QList<Location>(places.crbegin(), places.crend())));
    }
};

QTEST_MAIN(TestLabelsRules)
#include "tst_labels_rules.moc"
