/*
 * Checks the pure selection functions that lists with bulk actions call: toggling one id,
 * selecting every shown id, and pruning ids that no longer exist. Each row states the whole
 * expected result, including whether the mode is on. A default Selection is the mode off, while
 * ids({}) is the mode on with nothing ticked, and the rows keep these two apart.
 */
#include <QtTest>

#include "ui/shared/selection.h"

using namespace kelvara::ui;

// Registered so that Selection can be a QTest data column and can be fetched and compared.
Q_DECLARE_METATYPE(kelvara::ui::Selection)

namespace {

// Builds a present selection from a list, so an empty list gives a selection that is on but empty
// rather than the off state.
Selection ids(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

// The selection rules that the lists with bulk actions share.
class TestSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toggle_data();
    void toggle();
    void selectAll_data();
    void selectAll();
    void prune_data();
    void prune();
};

void TestSelection::toggle_data()
{
    QTest::addColumn<Selection>("before");
    QTest::addColumn<QString>("id");
    QTest::addColumn<Selection>("after");
    QTest::newRow("a long press starts the mode") << Selection() << "a" << ids({"a"});
    QTest::newRow("on with nothing ticked") << ids({}) << "a" << ids({"a"});
    QTest::newRow("another joins") << ids({"a"}) << "b" << ids({"a", "b"});
    QTest::newRow("unticked") << ids({"a", "b"}) << "a" << ids({"b"});
    // Removing the only id gives the off state, not an empty set, unlike the "on with nothing
    // ticked" row.
    QTest::newRow("the last unticked ends the mode") << ids({"a"}) << "a" << Selection();
}

void TestSelection::toggle()
{
    QFETCH(Selection, before);
    QFETCH(QString, id);
    QFETCH(Selection, after);
    QCOMPARE(toggledSelection(before, id), after);
}

void TestSelection::selectAll_data()
{
    QTest::addColumn<Selection>("before");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<Selection>("after");
    QTest::newRow("mode off: starts it") << Selection() << QStringList{"a", "b"} << ids({"a", "b"});
    // The result is the union: "x" is not shown, yet it stays ticked next to the shown "a" and
    // "b".
    QTest::newRow("hidden ticks stay") << ids({"x"}) << QStringList{"a", "b"} << ids({"a", "b", "x"});
    QTest::newRow("nothing shown keeps the mode on") << ids({}) << QStringList{} << ids({});
}

void TestSelection::selectAll()
{
    QFETCH(Selection, before);
    QFETCH(QStringList, shown);
    QFETCH(Selection, after);
    QCOMPARE(withAllSelected(before, shown), after);
}

void TestSelection::prune_data()
{
    QTest::addColumn<Selection>("before");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("endWhenEmptied");
    QTest::addColumn<Selection>("after");
    QTest::newRow("mode off stays off") << Selection() << QStringList{"a"} << false << Selection();
    QTest::newRow("all still there") << ids({"a", "b"}) << QStringList{"a", "b", "c"} << false << ids({"a", "b"});
    QTest::newRow("a vanished one leaves") << ids({"a", "b"}) << QStringList{"b", "c"} << false << ids({"b"});
    QTest::newRow("inventory: emptied keeps the mode") << ids({"a"}) << QStringList{"b"} << false << ids({});
    QTest::newRow("wanted list: emptied ends it") << ids({"a"}) << QStringList{"b"} << true << Selection();
    // Only an emptying caused by pruning ends the mode, so a selection that was already empty
    // stays on even with endMode.
    QTest::newRow("empty by choice stays on") << ids({}) << QStringList{} << true << ids({});
}

void TestSelection::prune()
{
    QFETCH(Selection, before);
    QFETCH(QStringList, existing);
    QFETCH(bool, endWhenEmptied);
    QFETCH(Selection, after);
    const QSet<QString> exist(existing.cbegin(), existing.cend());
    QCOMPARE(prunedSelection(before, exist, endWhenEmptied ? EmptiedSelection::endMode : EmptiedSelection::keepMode),
             after);
}

// Only free functions are called, so no application object is needed.
QTEST_APPLESS_MAIN(TestSelection)
#include "tst_selection.moc"
