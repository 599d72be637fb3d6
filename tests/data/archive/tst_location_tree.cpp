/*
 * Tests for LocationTree, which builds a tree from a flat list of Location records linked by
 * parentId and answers lookups, children, display paths, subtrees, ancestor chains, a pre-order
 * flatten with depths, and the defaultChild kind mapping. Most test functions build a fresh tree
 * from fixture(), a list with two roots, an orphan, a two-place loop and siblings given out of id
 * order. The helpers turn results into id lists or "id@depth" strings so that a whole result,
 * order included, is checked by one QCOMPARE. Data-driven cases pair each *_data table with a
 * function of the same name that fetches the row and compares.
 */
#include <QtTest>

#include "data/archive/location_tree.h"
#include "place_fixtures.h"

using namespace kelvara::archive;

namespace {

// Builds a Location through fixtures::place from id, parent and kind, then sets the name that
// pathOf joins; the kind defaults to box.
Location treePlace(const QString &id, const std::optional<QString> &parentId, const QString &name,
               LocationKind kind = LocationKind::box)
{
    Location l = fixtures::place(id, parentId, kind);
    l.name = name;
    return l;
}

// Joins names with the single right-pointing angle quotation mark between spaces, the separator
// pathOf is expected to use; for example {"R", "C"} gives "R › C".
QString path(std::initializer_list<const char *> names)
{
    QStringList parts;
    for (const char *name : names)
        parts.append(QString::fromUtf8(name));
    return parts.join(QStringLiteral(" \u203A "));
}

// Keeps list order, so comparisons also check the order the tree returns.
QStringList idsOf(const QList<Location> &places)
{
    QStringList ids;
    for (const Location &l : places)
        ids.append(l.id);
    return ids;
}

// "id@depth" per entry, to compare a whole walk in one line.
QStringList walkOf(const QList<TreeEntry> &entries)
{
    QStringList walk;
    for (const TreeEntry &e : entries)
        walk.append(QStringLiteral("%1@%2").arg(e.location.id).arg(e.depth));
    return walk;
}

// R (warehouse) > C (cabinet) > D1, D2 (drawers) > K (compartment in D1); a second root S;
// an orphan O whose parent is not in the list; X and Y whose parents name each other.
// Siblings are given out of id order on purpose: the given order must win.
QList<Location> fixture()
{
    return {
        treePlace(QStringLiteral("r"), std::nullopt, QStringLiteral("R"), LocationKind::warehouse),
        treePlace(QStringLiteral("c"), QStringLiteral("r"), QStringLiteral("C"), LocationKind::cabinet),
        treePlace(QStringLiteral("d2"), QStringLiteral("c"), QStringLiteral("D2"), LocationKind::drawer),
        treePlace(QStringLiteral("d1"), QStringLiteral("c"), QStringLiteral("D1"), LocationKind::drawer),
        treePlace(QStringLiteral("k"), QStringLiteral("d1"), QStringLiteral("K"), LocationKind::compartment),
        treePlace(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("X")),
        treePlace(QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("Y")),
        treePlace(QStringLiteral("o"), QStringLiteral("gone"), QStringLiteral("O")),
        treePlace(QStringLiteral("s"), std::nullopt, QStringLiteral("S")),
    };
}

} // namespace

class TestLocationTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyTree()
    {
        // An empty tree still answers every query: no entries, no children, an empty path and a
        // null lookup.
        const LocationTree tree(QList<Location>{});
        QVERIFY(tree.flatten().isEmpty());
        QVERIFY(tree.childrenOf(std::nullopt).isEmpty());
        QCOMPARE(tree.pathOf(QStringLiteral("any")), QString());
        QVERIFY(tree[QStringLiteral("any")] == nullptr);
        // subtreeOf of an id it does not know still returns that id alone, unlike chainOf, which
        // returns nothing for one.
        QCOMPARE(tree.subtreeOf(QStringLiteral("any")), QStringList{QStringLiteral("any")});
    }

    void lookup()
    {
        const LocationTree tree(fixture());
        // Indexing with nullopt, the top level, yields no Location.
        QVERIFY(tree[std::nullopt] == nullptr);
        QVERIFY(tree[QStringLiteral("gone")] == nullptr);
        QCOMPARE(tree[QStringLiteral("d1")]->name, QStringLiteral("D1"));
        // places() hands back the list in the order it was given.
        QCOMPARE(idsOf(tree.places()), idsOf(fixture()));
    }

    void childrenOf_data()
    {
        QTest::addColumn<std::optional<QString>>("parent");
        QTest::addColumn<QStringList>("children");
        // The orphan is top-level; the looping pair is not.
        QTest::newRow("top level") << std::optional<QString>() << QStringList{"r", "o", "s"};
        QTest::newRow("given order kept") << std::optional<QString>("c") << QStringList{"d2", "d1"};
        QTest::newRow("leaf") << std::optional<QString>("k") << QStringList{};
        QTest::newRow("unknown id") << std::optional<QString>("gone") << QStringList{};
        // Although x and y are not top-level, each is listed as the other's child.
        QTest::newRow("inside a loop") << std::optional<QString>("x") << QStringList{"y"};
    }

    void childrenOf()
    {
        QFETCH(std::optional<QString>, parent);
        QFETCH(QStringList, children);
        QCOMPARE(idsOf(LocationTree(fixture()).childrenOf(parent)), children);
    }

    void pathOf_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("root") << "r" << path({"R"});
        QTest::newRow("drawer in cabinet in warehouse") << "d1" << path({"R", "C", "D1"});
        QTest::newRow("four levels") << "k" << path({"R", "C", "D1", "K"});
        // o's parent "gone" is not in the list, so the path stops at o itself.
        QTest::newRow("missing parent") << "o" << path({"O"});
        // From x the walk goes to its parent y, whose parent x is already on the path, so it stops
        // there: "Y › X".
        QTest::newRow("loop from x") << "x" << path({"Y", "X"});
        QTest::newRow("loop from y") << "y" << path({"X", "Y"});
        QTest::newRow("unknown id") << "gone" << QString();
    }

    void pathOf()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QCOMPARE(LocationTree(fixture()).pathOf(id), path);
    }

    void subtreeOf_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("ids");
        // Pre-order follows the given order, so d2 comes before d1 because the fixture lists it
        // first.
        QTest::newRow("pre-order") << "r" << QStringList{"r", "c", "d2", "d1", "k"};
        QTest::newRow("middle") << "d1" << QStringList{"d1", "k"};
        QTest::newRow("leaf") << "k" << QStringList{"k"};
        QTest::newRow("unknown id") << "gone" << QStringList{"gone"};
        // x's subtree holds y, whose child x was already visited, so the walk ends after two ids.
        QTest::newRow("loop ends") << "x" << QStringList{"x", "y"};
        QTest::newRow("loop ends from y") << "y" << QStringList{"y", "x"};
    }

    void subtreeOf()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, ids);
        QCOMPARE(LocationTree(fixture()).subtreeOf(id), ids);
    }

    void chainOf_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("ids");
        // The chain runs from the place itself up to its root, innermost first.
        QTest::newRow("innermost first") << "k" << QStringList{"k", "d1", "c", "r"};
        QTest::newRow("root") << "r" << QStringList{"r"};
        QTest::newRow("missing parent") << "o" << QStringList{"o"};
        QTest::newRow("loop ends before the repeat") << "x" << QStringList{"x", "y"};
        QTest::newRow("unknown id") << "gone" << QStringList{};
    }

    void chainOf()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, ids);
        const LocationTree tree(fixture());
        QStringList got;
        // chainOf yields pointers into the tree, which stays alive as a local for the whole loop.
        for (const Location *l : tree.chainOf(id))
            got.append(l->id);
        QCOMPARE(got, ids);
    }

    void flattenIsPreOrderWithDepths()
    {
        const QList<TreeEntry> entries = LocationTree(fixture()).flatten();
        // Only places reachable from a top-level place appear: the looping x and y are never
        // reached, and o and s follow r in the given order.
        QCOMPARE(walkOf(entries), (QStringList{"r@0", "c@1", "d2@2", "d1@2", "k@3", "o@0", "s@0"}));
        QCOMPARE(entries[4].location.name, QStringLiteral("K"));
    }

    void buildOrderDoesNotMatter()
    {
        // Children listed before their parents still hang under them.
        QList<Location> reversed = fixture();
        std::reverse(reversed.begin(), reversed.end());
        const LocationTree tree(reversed);
        // Reversing the list also reverses the top-level order (s, o, r) and the sibling order (d1
        // before d2), while parents still link up.
        QCOMPARE(walkOf(tree.flatten()), (QStringList{"s@0", "o@0", "r@0", "c@1", "d1@2", "k@3", "d2@2"}));
        QCOMPARE(tree.pathOf(QStringLiteral("k")), path({"R", "C", "D1", "K"}));
    }

    void longChainDoesNotExhaustStack()
    {
        QList<Location> chain;
        // 200000 places, each the child of the one before, give a chain 200000 levels deep; the
        // test's name requires the walks to finish at this depth without exhausting the stack.
        const int length = 200000;
        for (int i = 0; i < length; ++i) {
            chain.append(treePlace(QString::number(i), i ? std::optional<QString>(QString::number(i - 1)) : std::nullopt,
                               QStringLiteral("n")));
        }
        const LocationTree tree(chain);
        QCOMPARE(tree.subtreeOf(QStringLiteral("0")).size(), length);
        const QList<TreeEntry> entries = tree.flatten();
        QCOMPARE(entries.size(), length);
        // The last place, "199999", sits 199999 levels below root "0".
        QCOMPARE(entries.last().depth, length - 1);
        QCOMPARE(tree.chainOf(QString::number(length - 1)).size(), length);
        // A long loop is cut like a short one.
        chain.first().parentId = QString::number(length - 1);
        const LocationTree looped(chain);
        // From "7" the chain runs 7, 6, …, 0, 199999, …, 8 and stops before reaching 7 again:
        // 200000 entries.
        QCOMPARE(looped.chainOf(QStringLiteral("7")).size(), length);
        // With no top-level place nothing is reachable, so flatten is empty.
        QVERIFY(looped.flatten().isEmpty());
    }

    void sharedIdsCannotLoopTheWalk()
    {
        // Not possible in the archive file (ids are keys), but a bad list must still end.
        const LocationTree tree({treePlace(QStringLiteral("a"), std::nullopt, QStringLiteral("A")),
                                 treePlace(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("A2"))});
        // The second "a" names the first as its parent; the walk lists both once and stops instead
        // of descending again.
        QCOMPARE(walkOf(tree.flatten()), (QStringList{"a@0", "a@1"}));
        QCOMPARE(tree.subtreeOf(QStringLiteral("a")), QStringList{QStringLiteral("a")});
    }

    void defaultChild_data()
    {
        QTest::addColumn<LocationKind>("parent");
        QTest::addColumn<LocationKind>("child");
        // Pins the result of defaultChild for each kind in the table; bag maps to bag, so
        // following it from bag never leads anywhere else.
        QTest::newRow("warehouse") << LocationKind::warehouse << LocationKind::furniture;
        QTest::newRow("furniture") << LocationKind::furniture << LocationKind::shelf;
        QTest::newRow("shelf") << LocationKind::shelf << LocationKind::cabinet;
        QTest::newRow("cabinet") << LocationKind::cabinet << LocationKind::drawer;
        QTest::newRow("drawer") << LocationKind::drawer << LocationKind::compartment;
        QTest::newRow("box") << LocationKind::box << LocationKind::compartment;
        QTest::newRow("compartment") << LocationKind::compartment << LocationKind::bag;
        QTest::newRow("bag") << LocationKind::bag << LocationKind::bag;
    }

    void defaultChild()
    {
        QFETCH(LocationKind, parent);
        QFETCH(LocationKind, child);
        QCOMPARE(kelvara::archive::defaultChild(parent), child);
    }
};

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestLocationTree)
#include "tst_location_tree.moc"
