/*
 * Checks the location editor's pure rules, with no window, against tables of cases. Each pair of
 * slots works the QtTest data-driven way: the `_data` slot adds named columns and one row per
 * case, and the matching slot fetches that row and compares the rule's result with the expected
 * column. The rules that read a tree get a fresh `editorStorage()` tree per call, so no row can
 * change what another sees.
 */
#include <QtTest>

#include "location_row_fixtures.h"
#include "ui/locations/location_editor_rules.h"
#include "ui/locations/location_move.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::locations;
using namespace kelvara::ui::locations::fixtures;

// Columns and QFETCH need their types registered with Qt's meta-type system; these optional types
// are not known to it without these declarations.
Q_DECLARE_METATYPE(std::optional<kelvara::archive::Location>)
Q_DECLARE_METATYPE(std::optional<kelvara::ui::locations::SeriesRange>)

namespace {

using K = LocationKind;
using State = InnerSizeInput::State;

// A room with a cabinet of four drawers (the first holding a compartment) and two boxes, a bag
// and an attic.
LocationTree editorStorage()
{
    // Drawers and boxes alternate under Cabinet so that filtering by kind shows whether the order
    // among places of the same kind is kept. The ids are the names, as the siblingsFor rows read
    // them back.
    return LocationTree({
        place("Room", std::nullopt, K::warehouse),
        place("Cabinet", "Room", K::cabinet),
        place("Drawer 1", "Cabinet", K::drawer),
        place("Drawer 2", "Cabinet", K::drawer),
        place("Box 1", "Cabinet", K::box),
        place("Drawer 3", "Cabinet", K::drawer),
        place("Box 2", "Cabinet", K::box),
        place("Drawer 4", "Cabinet", K::drawer),
        place("Compartment", "Drawer 1", K::compartment),
        place("Bag", "Room", K::bag),
        place("Attic", std::nullopt, K::warehouse),
    });
}

QString hundredDigits()
{
    // A 100-digit number of nines (about 1e100) fits in a double, but four of them joined (400
    // digits) pass the double's limit of about 1.8e308.
    return QString(100, QLatin1Char('9'));
}

} // namespace

class TestLocationEditorRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialKind_data();
    void initialKind();
    void parseInnerSize_data();
    void parseInnerSize();
    void formatDimension_data();
    void formatDimension();
    void siblingsFor_data();
    void siblingsFor();
    void seriesRange_data();
    void seriesRange();
    void seriesExample_data();
    void seriesExample();
    void canMoveLocation_data();
    void canMoveLocation();
};

void TestLocationEditorRules::initialKind_data()
{
    QTest::addColumn<std::optional<Location>>("parent");
    QTest::addColumn<std::optional<Location>>("existing");
    QTest::addColumn<LocationKind>("expected");

    // Both optional columns use this empty value to mean no parent, or not editing an existing
    // place.
    const std::optional<Location> none;
    QTest::newRow("top level") << none << none << K::warehouse;
    QTest::newRow("inside a cabinet") << std::optional(place("c", {}, K::cabinet)) << none << K::drawer;
    QTest::newRow("inside a drawer") << std::optional(place("d", {}, K::drawer)) << none << K::compartment;
    QTest::newRow("inside a bag") << std::optional(place("b", {}, K::bag)) << none << K::bag;
    // An existing place decides the kind even when there is a parent: editing never changes the
    // kind by itself.
    QTest::newRow("editing keeps the kind") << none << std::optional(place("x", "c", K::box)) << K::box;
}

void TestLocationEditorRules::initialKind()
{
    QFETCH(std::optional<Location>, parent);
    QFETCH(std::optional<Location>, existing);
    QFETCH(LocationKind, expected);
    QCOMPARE(ui::locations::initialKind(parent, existing), expected);
}

void TestLocationEditorRules::parseInnerSize_data()
{
    QTest::addColumn<LocationKind>("kind");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<State>("state");
    QTest::addColumn<InnerSize>("size");

    // Rows whose state is not `size` never have their size read, so this default only fills the
    // column.
    const InnerSize none;
    QTest::newRow("whole numbers") << K::drawer << QStringList{"40", "30", "20"} << State::size << InnerSize{40, 30, 20};
    QTest::newRow("decimal comma") << K::box << QStringList{"12,5", "1", "2"} << State::size << InnerSize{12.5, 1, 2};
    QTest::newRow("point at the end and at the start")
        << K::bag << QStringList{"12.", ".5", "3"} << State::size << InnerSize{12, 0.5, 3};
    QTest::newRow("blanks around") << K::compartment << QStringList{" 4 ", "5\t", " 6"} << State::size
                                   << InnerSize{4, 5, 6};
    // All blank (after trimming) means no size was given, while one blank among filled fields
    // makes the whole input invalid.
    QTest::newRow("all empty") << K::drawer << QStringList{"", " ", ""} << State::none << none;
    QTest::newRow("one empty among filled") << K::drawer << QStringList{"40", "", "20"} << State::invalid << none;
    QTest::newRow("a lone comma") << K::drawer << QStringList{",", "1", "1"} << State::invalid << none;
    QTest::newRow("a lone point") << K::drawer << QStringList{"1", ".", "1"} << State::invalid << none;
    QTest::newRow("two separators") << K::drawer << QStringList{"1", "1", "1,2.5"} << State::invalid << none;
    QTest::newRow("zero") << K::drawer << QStringList{"0", "1", "1"} << State::invalid << none;
    QTest::newRow("zero with decimals") << K::drawer << QStringList{"1", "0,0", "1"} << State::invalid << none;
    QTest::newRow("negative") << K::drawer << QStringList{"-5", "1", "1"} << State::invalid << none;
    QTest::newRow("exponent") << K::drawer << QStringList{"1e3", "1", "1"} << State::invalid << none;
    QTest::newRow("infinity") << K::drawer << QStringList{"inf", "1", "1"} << State::invalid << none;
    // Four joined copies make a 400-digit number, which does not fit in a double.
    QTest::newRow("a number beyond any double")
        << K::drawer << QStringList{hundredDigits().repeated(4), "1", "1"} << State::invalid << none;
    // Each field fits in a double, but 1e100 × 1e100 × 1e200 gives a volume of about 1e400, which
    // does not.
    QTest::newRow("a volume beyond any double")
        << K::drawer << QStringList{hundredDigits(), hundredDigits(), hundredDigits() + hundredDigits()}
        << State::invalid << none;
    // Kinds without inner dimensions give `none` whatever the fields hold, even fields that would
    // be invalid.
    QTest::newRow("a cabinet has no dimensions") << K::cabinet << QStringList{"40", "30", "20"} << State::none << none;
    QTest::newRow("a shelf ignores bad fields") << K::shelf << QStringList{"x", "", "0"} << State::none << none;
}

void TestLocationEditorRules::parseInnerSize()
{
    QFETCH(LocationKind, kind);
    QFETCH(QStringList, fields);
    QFETCH(State, state);
    QFETCH(InnerSize, size);

    // The first field is the width, as the round trip in formatDimension reads it back.
    const InnerSizeInput input = ui::locations::parseInnerSize(kind, fields[0], fields[1], fields[2]);
    QCOMPARE(input.state, state);
    // `none` still counts as valid, since an empty size is allowed.
    QCOMPARE(input.isValid(), state != State::invalid);
    // A value exists only in the `size` state; `none` and `invalid` both give nullopt.
    QCOMPARE(input.value(), state == State::size ? std::optional(size) : std::nullopt);
}

void TestLocationEditorRules::formatDimension_data()
{
    QTest::addColumn<std::optional<double>>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << std::optional<double>() << "";
    QTest::newRow("whole") << std::optional(40.0) << "40";
    QTest::newRow("a half") << std::optional(12.5) << "12.5";
    QTest::newRow("a tenth") << std::optional(0.1) << "0.1";
    QTest::newRow("shortest digits") << std::optional(33.333) << "33.333";
    // Large values are written out digit by digit, because a field that showed an exponent would
    // not parse back.
    QTest::newRow("large, no exponent") << std::optional(1e20) << "100000000000000000000";
}

void TestLocationEditorRules::formatDimension()
{
    QFETCH(std::optional<double>, value);
    QFETCH(QString, expected);

    const QString text = ui::locations::formatDimension(value);
    QCOMPARE(text, expected);
    // What the field shows reads back as the stored value.
    if (value)
        QCOMPARE(ui::locations::parseInnerSize(K::box, text, text, "1").size.width, *value);
}

void TestLocationEditorRules::siblingsFor_data()
{
    QTest::addColumn<bool>("treeLoaded");
    QTest::addColumn<std::optional<QString>>("parentId");
    QTest::addColumn<LocationKind>("kind");
    QTest::addColumn<std::optional<QString>>("editedId");
    QTest::addColumn<QStringList>("expected");

    const std::optional<QString> none;
    const std::optional<QString> cabinet = QStringLiteral("Cabinet");
    // The edited place is left out, and siblings match the kind passed in, not the stored kind.
    // This is why Drawer 2 turned box gets Box 1 and Box 2.
    QTest::newRow("editing a drawer: the other three")
        << true << cabinet << K::drawer << std::optional<QString>("Drawer 2")
        << QStringList{"Drawer 1", "Drawer 3", "Drawer 4"};
    QTest::newRow("the drawer turned box: the two boxes")
        << true << cabinet << K::box << std::optional<QString>("Drawer 2") << QStringList{"Box 1", "Box 2"};
    QTest::newRow("a new drawer: all four")
        << true << cabinet << K::drawer << none << QStringList{"Drawer 1", "Drawer 2", "Drawer 3", "Drawer 4"};
    QTest::newRow("a kind nobody has") << true << cabinet << K::bag << none << QStringList{};
    // A nullopt parent gives no siblings, even though Room is also a top-level warehouse.
    QTest::newRow("top level") << true << none << K::warehouse << std::optional<QString>("Attic") << QStringList{};
    QTest::newRow("no tree yet") << false << cabinet << K::drawer << none << QStringList{};
}

void TestLocationEditorRules::siblingsFor()
{
    QFETCH(bool, treeLoaded);
    QFETCH(std::optional<QString>, parentId);
    QFETCH(LocationKind, kind);
    QFETCH(std::optional<QString>, editedId);
    QFETCH(QStringList, expected);

    const LocationTree tree = editorStorage();
    QStringList ids;
    // A tree that has not loaded is passed as nullptr, and the result is then empty.
    for (const Location &sibling : ui::locations::siblingsFor(treeLoaded ? &tree : nullptr, parentId, kind, editedId))
        ids.append(sibling.id);
    QCOMPARE(ids, expected);
}

void TestLocationEditorRules::seriesRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<std::optional<SeriesRange>>("expected");

    const std::optional<SeriesRange> invalid;
    QTest::newRow("as the dialog opens") << "1" << "24" << std::optional(SeriesRange{1, 24});
    QTest::newRow("one place") << "5" << "5" << std::optional(SeriesRange{5, 5});
    QTest::newRow("from zero") << "0" << "9" << std::optional(SeriesRange{0, 9});
    QTest::newRow("leading zeros") << "007" << "10" << std::optional(SeriesRange{7, 10});
    // The range is inclusive, so 1–500 is 500 places, the most allowed, and 1–501 is one too many.
    QTest::newRow("500 places") << "1" << "500" << std::optional(SeriesRange{1, 500});
    QTest::newRow("501 places") << "1" << "501" << invalid;
    QTest::newRow("backwards") << "3" << "2" << invalid;
    QTest::newRow("empty from") << "" << "5" << invalid;
    QTest::newRow("empty to") << "1" << "" << invalid;
    QTest::newRow("negative") << "-1" << "5" << invalid;
    // 99999999999 is above the largest int, 2147483647.
    QTest::newRow("beyond a whole number") << "1" << "99999999999" << invalid;
}

void TestLocationEditorRules::seriesRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(std::optional<SeriesRange>, expected);
    QCOMPARE(ui::locations::seriesRange(from, to), expected);
}

void TestLocationEditorRules::seriesExample_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");

    // The padding width is the digit count of `to`: 24 has two digits, so 1 becomes "01". With
    // 100, 5 becomes "005". With 9 there is one digit, so nothing is padded.
    QTest::newRow("padded to two digits") << "A" << 1 << 24 << "A01 … A24";
    QTest::newRow("padded to three digits") << "A" << 5 << 100 << "A005 … A100";
    QTest::newRow("one digit, no padding") << "A" << 1 << 9 << "A1 … A9";
    // The range holds numbers, so "007" from seriesRange has already become 7 and is padded only
    // to the width of 10.
    QTest::newRow("read from 007") << "A" << 7 << 10 << "A07 … A10";
    QTest::newRow("prefix trimmed") << "  B- " << 1 << 12 << "B-01 … B-12";
    // With no prefix, only the numbers are shown.
    QTest::newRow("no prefix") << "" << 0 << 3 << "0 … 3";
}

void TestLocationEditorRules::seriesExample()
{
    QFETCH(QString, prefix);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expected);
    // The range is built directly here, so these rows never go through seriesRange's checks.
    QCOMPARE(ui::locations::seriesExample(prefix, SeriesRange{from, to}), expected);
}

void TestLocationEditorRules::canMoveLocation_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<std::optional<QString>>("target");
    QTest::addColumn<bool>("expected");

    // A nullopt target stands for the top-level strip.
    const std::optional<QString> root;
    // Moving onto the current parent would change nothing, so it is refused.
    QTest::newRow("onto its own parent") << "Drawer 2" << std::optional<QString>("Cabinet") << false;
    QTest::newRow("a top-level place onto the root strip") << "Attic" << root << false;
    QTest::newRow("a child onto the root strip") << "Cabinet" << root << true;
    QTest::newRow("onto itself") << "Cabinet" << std::optional<QString>("Cabinet") << false;
    QTest::newRow("onto a child") << "Cabinet" << std::optional<QString>("Drawer 1") << false;
    // Descendants at any depth are refused, not only direct children, since the move would put the
    // place inside itself.
    QTest::newRow("onto a grandchild") << "Cabinet" << std::optional<QString>("Compartment") << false;
    QTest::newRow("onto a bag") << "Drawer 2" << std::optional<QString>("Bag") << false;
    // A bag can be moved, but it cannot take anything in.
    QTest::newRow("a bag onto a drawer") << "Bag" << std::optional<QString>("Drawer 2") << true;
    QTest::newRow("onto another branch") << "Drawer 2" << std::optional<QString>("Attic") << true;
    QTest::newRow("onto a sibling") << "Box 1" << std::optional<QString>("Drawer 4") << true;
    // An unknown dragged or target id gives false rather than failing.
    QTest::newRow("an unknown place") << "Gone" << std::optional<QString>("Attic") << false;
    QTest::newRow("an unknown place onto the root strip") << "Gone" << root << false;
    QTest::newRow("onto an unknown place") << "Drawer 2" << std::optional<QString>("Gone") << false;
}

void TestLocationEditorRules::canMoveLocation()
{
    QFETCH(QString, dragged);
    QFETCH(std::optional<QString>, target);
    QFETCH(bool, expected);
    // Each row reads a freshly built tree.
    QCOMPARE(ui::locations::canMoveLocation(editorStorage(), dragged, target), expected);
}

// No application object is created: these rules use no widgets or event loop.
QTEST_APPLESS_MAIN(TestLocationEditorRules)
#include "tst_location_editor_rules.moc"
