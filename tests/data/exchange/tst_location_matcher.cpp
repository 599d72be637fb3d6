/*
 * Checks LocationMatcher::match against a fixed tree. Text is split on ›, > or /, with pieces
 * trimmed and compared without case, and it may give a full path from the top, a unique code or a
 * unique name. The rows fix which of these wins and which texts match nothing.
 */
#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "data/exchange/location_matcher.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::exchange;

using MaybeId = std::optional<QString>;

namespace {

// Builds a fixture place and sets its name and code; the code is empty by default.
Location named(const QString &id, const std::optional<QString> &parent, const QString &name, const QString &code = {})
{
    Location l = place(id, parent);
    l.name = name;
    l.code = code;
    return l;
}

// Hall › Shelf 2 › Box 3, two drawers that share a name and (once trimmed and lowered) a
// code, a name holding a separator, a code that is another place's name, a top-level place
// whose name is also a deeper place's name, and two top-level places of one path.
LocationTree storage()
{
    return LocationTree({
        named("hall", std::nullopt, "Hall"),
        named("shelf2", "hall", "Shelf 2"),
        named("box3", "shelf2", "Box 3", "B-3"),
        named("cab", "hall", "Cabinet"),
        named("d1", "cab", "Drawer", "D1"),
        named("d2", "cab", "Drawer", " d1 "),
        named("ab", "hall", " A/B "),
        named("bin", "hall", "Bin", "Attic"),
        named("loft", std::nullopt, "Loft"),
        named("attic", "loft", "Attic"),
        named("box9", "loft", "Box 9"),
        named("box9top", std::nullopt, "Box 9"),
        named("loft2", std::nullopt, "LOFT "),
    });
}

} // namespace

class TestLocationMatcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Preference traces: Attic is the code of bin and the name of attic, and the code wins. Box 9
    // is the whole path of box9top but only the name of box9, and the path wins. Loft and LOFT
    // read alike, and the later place in the tree wins.
    void match_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<MaybeId>("expected");
        QTest::newRow("exported path") << "Hall › Shelf 2 › Box 3" << MaybeId("box3");
        QTest::newRow("slashes, lower case") << "hall/shelf 2/box 3" << MaybeId("box3");
        QTest::newRow("angle brackets, capitals") << "HALL > SHELF 2 > BOX 3" << MaybeId("box3");
        QTest::newRow("empty piece") << "Hall//Shelf 2/Box 3" << MaybeId("box3");
        QTest::newRow("odd spacing") << "  Hall ›Shelf 2›   Box 3 \t" << MaybeId("box3");
        QTest::newRow("unique name alone") << "Box 3" << MaybeId("box3");
        QTest::newRow("code in any case") << " b-3 " << MaybeId("box3");
        QTest::newRow("shared code") << "D1" << MaybeId();
        QTest::newRow("shared name") << "drawer" << MaybeId();
        QTest::newRow("code before name") << "Attic" << MaybeId("bin");
        QTest::newRow("top-level path before deeper name") << "Box 9" << MaybeId("box9top");
        QTest::newRow("deeper place by its path") << "Loft › Box 9" << MaybeId("box9");
        QTest::newRow("later of one path wins") << "loft" << MaybeId("loft2");
        // The name A/B holds a slash yet matches, so one piece may span a separator when a place's
        // name does.
        QTest::newRow("name holding a separator") << "Hall › A/B" << MaybeId("ab");
        QTest::newRow("separators spaced alike") << "hall > a / b" << MaybeId("ab");
        // A path is not resolved by its last piece alone, nor by starting below the top, as the
        // next row shows.
        QTest::newRow("unknown path, known last piece") << "Hall › Attic › Box 3" << MaybeId();
        QTest::newRow("path below a place, not from the top") << "Shelf 2 › Box 3" << MaybeId();
        QTest::newRow("blanks") << "   " << MaybeId();
        QTest::newRow("empty") << "" << MaybeId();
        QTest::newRow("separators only") << " › / " << MaybeId();
    }

    void match()
    {
        QFETCH(QString, text);
        QFETCH(MaybeId, expected);
        QCOMPARE(LocationMatcher(storage()).match(text), expected);
    }

    // An empty tree matches nothing, even a name the storage tree has.
    void emptyTree() { QCOMPARE(LocationMatcher(LocationTree()).match(QStringLiteral("Hall")), MaybeId()); }
};

QTEST_APPLESS_MAIN(TestLocationMatcher)
#include "tst_location_matcher.moc"
