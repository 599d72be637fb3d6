/*
 * Tests labelDataFor, which builds one LabelData record per chosen location from a location tree,
 * a list of lots, a catalogue and a flag that turns on the contents list. The fixtures share one
 * static five-place list: Garage holds CS1, which holds D3, which holds B1, and the Shelf is a
 * second root. The same list backs both the tree and the lookups by id. The catalogue holds two
 * parts, one element id and several colours, some with RGB strings that cannot be read. Each
 * `_data` function feeds rows to its test, which calls labelDataFor and compares titles, paths,
 * the order of part lines or single LabelPart values.
 */
#include <limits>

#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "data/catalog/part_search.h"
#include "labels/label_data.h"

using namespace kelvara;
using namespace kelvara::labels;
using archive::Location;
using archive::LocationKind;
using archive::Lot;
using archive::fixtures::lot;

// Registering LabelPart as a metatype is what lets partLine_data use it as a column type and
// partLine fetch it.
Q_DECLARE_METATYPE(kelvara::labels::LabelPart)

namespace QTest {
// With this specialisation, a failed QCOMPARE on LabelPart prints its fields instead of raw bytes.
// QTest frees the returned buffer with delete[], which is why it is copied with qstrdup.
template<>
char *toString(const LabelPart &p)
{
    // The colour prints in hex without zero padding, so 0x0055BF shows as "55bf".
    const QString rgb = p.rgb ? QString::number(*p.rgb, 16) : QStringLiteral("none");
    const QString text = QStringList{p.partNum, p.name, p.colorName, rgb, p.imageUrl}.join(QStringLiteral(" | "));
    return qstrdup(qPrintable(text));
}
} // namespace QTest

namespace {

// A null parentId makes the place a root. Name and code are set after the fixture builds the
// place, and the code defaults to empty.
Location place(const char *id, const char *parentId, const char *name, const char *code = "")
{
    Location l = archive::fixtures::place(QLatin1String(id),
                                          parentId ? std::optional<QString>(QLatin1String(parentId)) : std::nullopt);
    l.name = QString::fromUtf8(name);
    l.code = QString::fromUtf8(code);
    return l;
}

// Garage > CS1 (cabinet) > D3 (drawer) > B1 (box); a second root, the shelf.
const QList<Location> &places()
{
    // The list is static, so tree() and placeById() read the same places and it is built only
    // once.
    static const QList<Location> list{
        place("garage", nullptr, "Garage"),
        place("cs1", "garage", "Drawer cabinet 1", "CS1"),
        place("d3", "cs1", "Drawer 3", "D3"),
        place("b1", "d3", "Box", "B1"),
        place("shelf", nullptr, "Shelf"),
    };
    return list;
}

const archive::LocationTree &tree()
{
    static const archive::LocationTree t(places());
    return t;
}

// Looks places up in the fixture list only; places built ad hoc in a test row are not found here.
Location placeById(const QString &id)
{
    for (const Location &l : places()) {
        if (l.id == id)
            return l;
    }
    // An unknown id aborts the whole run, so a mistyped id in a data row cannot pass quietly with
    // an empty Location.
    qFatal("no place %s", qPrintable(id));
}

// red and blue are colour ids, used as keys into the catalogue's colours and element ids.
constexpr int red = 4;
constexpr int blue = 1;

LabelCatalog catalogue()
{
    LabelCatalog c;
    c.parts.insert(QStringLiteral("3001"), {QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 11, {}});
    c.parts.insert(QStringLiteral("2456"), {QStringLiteral("2456"), QStringLiteral("Brick 2 x 6"), 11, {}});
    c.colors.insert(red, {red, QStringLiteral("Red"), QStringLiteral("C91A09"), false, 0});
    c.colors.insert(blue, {blue, QStringLiteral("Blue"), QStringLiteral("0055bf"), false, 0});
    // Colours 70 to 73 carry RGB strings that are, in order, empty, not hex, eight digits long and
    // signed. partLine expects no RGB value for each of them.
    c.colors.insert(70, {70, QStringLiteral("No value"), QString(), false, 0});
    c.colors.insert(71, {71, QStringLiteral("Not hex"), QStringLiteral("12345G"), false, 0});
    c.colors.insert(72, {72, QStringLiteral("Too long"), QStringLiteral("FFFFFFFF"), false, 0});
    c.colors.insert(73, {73, QStringLiteral("Signed"), QStringLiteral("-1"), false, 0});
    // Only 3001 in red has an element id, so only that row expects an image URL built with the
    // element.
    c.elementIds.insert({QStringLiteral("3001"), red}, QStringLiteral("300121"));
    return c;
}

Lot stored(const char *partNum, int colorId, qint64 quantity, const char *placeId, const char *condition = "N")
{
    // The counter is never reset, so lot ids stay unique across every row and test in the run.
    static int next = 0;
    Lot l = lot(QStringLiteral("lot-%1").arg(++next), QLatin1String(partNum), colorId, quantity,
                placeId ? std::optional<QString>(QLatin1String(placeId)) : std::nullopt);
    // The drawer rows mix "N" and "U" lots of the same part and colour; they still expect a single
    // 3001/Red line.
    l.condition = QLatin1String(condition);
    return l;
}

// "part/colour" of each line, to compare an order in one line.
QStringList linesOf(const LabelData &label)
{
    QStringList lines;
    for (const LabelPart &p : label.contents)
        lines.append(p.partNum + QLatin1Char('/') + p.colorName);
    return lines;
}

} // namespace

class TestLabelData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleSubtitleAndPath_data();
    void titleSubtitleAndPath();
    void contentsOfASubtree_data();
    void contentsOfASubtree();
    void partLine_data();
    void partLine();
    void onePerPlaceInTheGivenOrder();
};

void TestLabelData::titleSubtitleAndPath_data()
{
    QTest::addColumn<Location>("place");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("path");

    // Paths join the place's ancestors from the root down with " › ", and the place itself is left
    // out.
    const QString arrow = QStringLiteral(" \u203A ");
    QTest::newRow("code and another name") << place("d3", "cs1", "Drawer 3", "D3") << "D3" << "Drawer 3"
                                           << "Garage" + arrow + "Drawer cabinet 1";
    // A code equal to the name leaves the subtitle empty. A code that differs only in case keeps
    // the name as subtitle, as the next row shows.
    QTest::newRow("code equal to the name") << place("d3", "cs1", "D3", "D3") << "D3" << ""
                                            << "Garage" + arrow + "Drawer cabinet 1";
    QTest::newRow("code differing in case") << place("x", nullptr, "d3", "D3") << "D3" << "d3" << "";
    QTest::newRow("no code") << place("b1", "d3", "Box") << "Box" << ""
                             << "Garage" + arrow + "Drawer cabinet 1" + arrow + "Drawer 3";
    QTest::newRow("a root") << place("garage", nullptr, "Garage") << "Garage" << "" << "";
    // A parent missing from the tree yields an empty path rather than a failure.
    QTest::newRow("parent not in the tree") << place("o", "gone", "Orphan", "O1") << "O1" << "Orphan" << "";
}

void TestLabelData::titleSubtitleAndPath()
{
    QFETCH(Location, place);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, path);

    // With no lots and an empty catalogue, the flag is on but contents must still be empty.
    const QList<LabelData> labels = labelDataFor({place}, tree(), {}, {}, true);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0].id, place.id);
    QCOMPARE(labels[0].title, title);
    QCOMPARE(labels[0].subtitle, subtitle);
    QCOMPARE(labels[0].path, path);
    QVERIFY(labels[0].contents.isEmpty());
}

void TestLabelData::contentsOfASubtree_data()
{
    QTest::addColumn<QList<Lot>>("lots");
    QTest::addColumn<QString>("placeId");
    QTest::addColumn<QStringList>("lines");

    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // 5 new in the drawer and 7 used in its box: 12 pieces, ahead of the drawer's own 10.
    const QList<Lot> drawerAndBox{stored("2456", red, 10, "d3"), stored("3001", red, 5, "d3", "N"),
                                  stored("3001", red, 7, "b1", "U")};
    // D3 counts its own lots and its box's lots: 3001/Red has 5 + 7 = 12 pieces, which ranks it
    // above 2456/Red with 10.
    QTest::newRow("drawer sums its box") << drawerAndBox << "d3" << QStringList{"3001/Red", "2456/Red"};
    QTest::newRow("box alone") << drawerAndBox << "b1" << QStringList{"3001/Red"};
    // A root gathers lots from every level below it.
    QTest::newRow("the whole room") << drawerAndBox << "garage" << QStringList{"3001/Red", "2456/Red"};
    // Equal counts fall back to ascending part number.
    QTest::newRow("equal counts by part number")
        << QList<Lot>{stored("3001", red, 3, "b1"), stored("2456", red, 3, "b1")} << "b1"
        << QStringList{"2456/Red", "3001/Red"};
    QTest::newRow("more pieces first")
        << QList<Lot>{stored("2456", red, 3, "b1"), stored("3001", red, 10, "b1")} << "b1"
        << QStringList{"3001/Red", "2456/Red"};
    // The comparison is by UTF-16 code unit, not case-insensitive: '1' (0x31) < 'B' (0x42) < 'a'
    // (0x61) gives 10, B1, a1.
    QTest::newRow("part numbers by code units")
        << QList<Lot>{stored("a1", red, 1, "b1"), stored("B1", red, 1, "b1"), stored("10", red, 1, "b1")} << "b1"
        << QStringList{"10/Red", "B1/Red", "a1/Red"};
    // One part in two colours with equal counts: the place's own lots come before its box's,
    // whatever the order of the lot list.
    QTest::newRow("ties in the order of the subtree")
        << QList<Lot>{stored("3001", red, 2, "b1"), stored("3001", blue, 2, "d3")} << "d3"
        << QStringList{"3001/Blue", "3001/Red"};
    // A lot with no place belongs to no subtree.
    QTest::newRow("lots without a place") << QList<Lot>{stored("3001", red, 5, nullptr)} << "d3" << QStringList{};
    QTest::newRow("lots of another branch") << QList<Lot>{stored("3001", red, 5, "shelf")} << "d3" << QStringList{};
    QTest::newRow("lots of a place gone from the tree")
        << QList<Lot>{stored("3001", red, 5, "gone"), stored("2456", red, 1, "d3")} << "d3" << QStringList{"2456/Red"};
    // Two full counts stop at the limit instead of wrapping to a negative sum.
    QTest::newRow("sum stops at the limit")
        << QList<Lot>{stored("2456", red, 5, "d3"), stored("3001", red, most, "d3"), stored("3001", red, most, "b1")}
        << "d3" << QStringList{"3001/Red", "2456/Red"};
    // A zero-quantity lot still gets a line, ranked after the lot with 1 piece.
    QTest::newRow("empty lots keep their line")
        << QList<Lot>{stored("3001", red, 0, "b1"), stored("2456", red, 1, "b1")} << "b1"
        << QStringList{"2456/Red", "3001/Red"};
}

void TestLabelData::contentsOfASubtree()
{
    QFETCH(QList<Lot>, lots);
    QFETCH(QString, placeId);
    QFETCH(QStringList, lines);

    // value(0) returns a default LabelData if the list is empty, so a missing record shows up as a
    // comparison failure rather than a crash.
    const QList<LabelData> labels = labelDataFor({placeById(placeId)}, tree(), lots, catalogue(), true);
    QCOMPARE(linesOf(labels.value(0)), lines);
    // Without the flag no label lists anything.
    QVERIFY(labelDataFor({placeById(placeId)}, tree(), lots, catalogue(), false).value(0).contents.isEmpty());
}

void TestLabelData::partLine_data()
{
    QTest::addColumn<QString>("partNum");
    QTest::addColumn<int>("colorId");
    QTest::addColumn<LabelPart>("expected");

    // Builds the expected LabelPart field by field, in the order the struct declares them.
    auto line = [](const char *partNum, const char *name, const char *colorName, std::optional<quint32> rgb,
                   const QString &imageUrl) {
        return LabelPart{QLatin1String(partNum), QLatin1String(name), QLatin1String(colorName), rgb, imageUrl};
    };
    // This is the image URL with no element id, which every row except the first expects.
    const auto picture = [](const char *partNum, int colorId) {
        return catalog::partImageUrl(QLatin1String(partNum), colorId);
    };
    QTest::newRow("known part and colour, with an element")
        << "3001" << red
        << line("3001", "Brick 2 x 4", "Red", 0xC91A09,
                catalog::partImageUrl(QStringLiteral("3001"), red, QStringLiteral("300121")));
    // Lower-case hex "0055bf" is read as 0x0055BF.
    QTest::newRow("lower-case hex, no element") << "3001" << blue
                                                << line("3001", "Brick 2 x 4", "Blue", 0x0055BF, picture("3001", blue));
    // An unknown part uses its own number as its name. The colour still resolves.
    QTest::newRow("unknown part") << "99x" << red << line("99x", "99x", "Red", 0xC91A09, picture("99x", red));
    // An unknown colour is named "#" followed by its id and has no RGB value.
    QTest::newRow("unknown colour") << "2456" << 1050
                                    << line("2456", "Brick 2 x 6", "#1050", std::nullopt, picture("2456", 1050));
    QTest::newRow("colour without RGB") << "2456" << 70
                                        << line("2456", "Brick 2 x 6", "No value", std::nullopt, picture("2456", 70));
    QTest::newRow("RGB not hexadecimal") << "2456" << 71
                                         << line("2456", "Brick 2 x 6", "Not hex", std::nullopt, picture("2456", 71));
    QTest::newRow("RGB too long") << "2456" << 72
                                  << line("2456", "Brick 2 x 6", "Too long", std::nullopt, picture("2456", 72));
    QTest::newRow("RGB with a sign") << "2456" << 73
                                     << line("2456", "Brick 2 x 6", "Signed", std::nullopt, picture("2456", 73));
}

void TestLabelData::partLine()
{
    QFETCH(QString, partNum);
    QFETCH(int, colorId);
    QFETCH(LabelPart, expected);

    // A single lot of one piece in B1 should give exactly one contents line.
    const QList<Lot> lots{lot(QStringLiteral("l"), partNum, colorId, 1, QStringLiteral("b1"))};
    const QList<LabelData> labels = labelDataFor({placeById(QStringLiteral("b1"))}, tree(), lots, catalogue(), true);
    QCOMPARE(labels.value(0).contents, QList<LabelPart>{expected});
}

void TestLabelData::onePerPlaceInTheGivenOrder()
{
    // The same place twice and a place the tree does not hold still get their records; the
    // latter shows its own lots, which name it.
    const QList<Location> chosen{placeById(QStringLiteral("shelf")), placeById(QStringLiteral("b1")),
                                 place("loose", "gone", "Loose"), placeById(QStringLiteral("b1"))};
    // The second lot sits on "loose", a place that exists only in the chosen list, so it can reach
    // a label only through that place's own id.
    const QList<Lot> lots{stored("3001", red, 2, "b1"), stored("2456", red, 1, "loose")};
    const QList<LabelData> labels = labelDataFor(chosen, tree(), lots, catalogue(), true);
    QStringList ids;
    for (const LabelData &l : labels)
        ids.append(l.id);
    // The output keeps the input order, duplicates included.
    QCOMPARE(ids, (QStringList{"shelf", "b1", "loose", "b1"}));
    QVERIFY(labels[0].contents.isEmpty());
    QCOMPARE(labels[1].contents.size(), 1);
    QCOMPARE(labels[2].contents.value(0).partNum, QStringLiteral("2456"));
    // Choosing B1 a second time gives a record equal to the first.
    QCOMPARE(labels[3], labels[1]);
    // No chosen places gives no records, even when lots exist.
    QVERIFY(labelDataFor({}, tree(), lots, catalogue(), true).isEmpty());
}

// The tests need no QCoreApplication, so the appless main is enough.
QTEST_APPLESS_MAIN(TestLabelData)
#include "tst_label_data.moc"
