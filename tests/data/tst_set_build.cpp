/*
 * Checks checkBuild, which sets a set's part lines against stored lots for a number of copies and
 * returns per-line and total coverage. Lines are matched to lots by part number and colour only.
 * Spare lines are left out, copies below one count as one, and totals are held within 64 bits. The
 * helpers build set lines with or without catalogue data, and lots that are new and in place box-1
 * unless told otherwise.
 */
#include <limits>

#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "data/set_build.h"

using namespace kelvara::catalog;
using kelvara::archive::Lot;

namespace {

// Builds a set line with a catalogue part filled in from its number; spare lines are expected to
// be left out of the check.
SetPart line(const QString &partNum, int colorId, qint64 quantity, bool spare = false)
{
    SetPart part;
    part.partNum = partNum;
    part.colorId = colorId;
    part.quantity = quantity;
    part.isSpare = spare;
    part.part = CatalogPart{partNum, QStringLiteral("Part ") + partNum, 1, QStringLiteral("Plastic")};
    return part;
}

// Builds a line with no catalogue part, to show that matching needs only number and colour.
SetPart unknownPart(const QString &partNum, int colorId, qint64 quantity)
{
    SetPart part = line(partNum, colorId, quantity);
    part.part.reset();
    return part;
}

// A lot in a box, new unless said otherwise.
Lot lot(const QString &id, const QString &partNum, int colorId, qint64 quantity,
        const QString &condition = kelvara::archive::condition::newPart,
        const std::optional<QString> &locationId = QStringLiteral("box-1"))
{
    return kelvara::archive::fixtures::lot(id, partNum, colorId, quantity, locationId)
        .copyWith([&](Lot &l) { l.condition = condition; });
}

// Gives the lot ids of a line in the order checkBuild attached them.
QStringList lotIds(const BuildLine &line)
{
    QStringList ids;
    for (const Lot &l : line.lots)
        ids.append(l.id);
    return ids;
}

} // namespace

class TestSetBuild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With every line a spare, nothing is needed, and an empty need counts as fully covered: ratio
    // 1, 100 per cent and complete.
    void onlySpares()
    {
        const BuildCheck check = checkBuild({line("3001", 4, 2, true)}, {lot("a", "3001", 4, 9)}, 1);
        QVERIFY(check.lines.isEmpty());
        QCOMPARE(check.neededPieces, 0);
        QCOMPARE(check.ratio(), 1.0);
        QCOMPARE(check.percentCovered(), 100);
        QVERIFY(check.complete());
    }

    // Trace: needed is 4 × 3 copies = 12. Only lots five and six match part and colour with a
    // positive quantity, giving 11 whatever their condition or place, so one piece is missing. The
    // spare line adds nothing, and six is expected before five.
    void copiesAndLotsInSeveralPlaces()
    {
        const QList<Lot> lots = {lot("five", "3001", 4, 5, kelvara::archive::condition::used),
                                 lot("six", "3001", 4, 6, kelvara::archive::condition::newPart, std::nullopt),
                                 lot("other colour", "3001", 15, 50), lot("empty", "3001", 4, 0),
                                 lot("negative", "3001", 4, -3), lot("other part", "3001a", 4, 50)};
        const BuildCheck check = checkBuild({line("3001", 4, 4), line("3001", 4, 1, true)}, lots, 3);
        QCOMPARE(check.lines.size(), 1);
        const BuildLine &l = check.lines.first();
        QCOMPARE(l.needed, 12);
        QCOMPARE(l.have, 11);
        QCOMPARE(l.covered(), 11);
        QCOMPARE(l.missing(), 1);
        QCOMPARE(lotIds(l), (QStringList{"six", "five"}));
        QCOMPARE(check.missingPieces, 1);
        QCOMPARE(check.missingLines, 1);
        QVERIFY(!check.complete());
    }

    // Percent is cut down, not rounded: 2 of 3 gives 66, 2e9 of 6e9 gives 33, and 4e18 of the
    // maximum gives 43. Covered is capped at needed, so a surplus leaves the ratio at 1. In the
    // last row 4e18 × 3 copies would pass 64 bits, so needed stays at the qint64 maximum.
    void totals_data()
    {
        QTest::addColumn<QList<SetPart>>("parts");
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<int>("copies");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<qint64>("covered");
        QTest::addColumn<int>("missingLines");
        QTest::addColumn<int>("percent");

        const QList<SetPart> two = {line("3001", 4, 60), line("3023", 15, 40)};
        QTest::newRow("nothing stored") << two << QList<Lot>() << 1 << qint64(100) << qint64(0) << 2 << 0;
        QTest::newRow("29 of 100 is 29 per cent")
            << two << QList<Lot>{lot("a", "3001", 4, 29)} << 1 << qint64(100) << qint64(29) << 2 << 29;
        QTest::newRow("surplus does not raise the ratio past 1")
            << two << QList<Lot>{lot("a", "3001", 4, 600), lot("b", "3023", 15, 400)} << 1 << qint64(100)
            << qint64(100) << 0 << 100;
        QTest::newRow("fewer than one copy counts as one")
            << two << QList<Lot>{lot("a", "3001", 4, 60)} << 0 << qint64(100) << qint64(60) << 1 << 60;
        QTest::newRow("negative copies count as one")
            << two << QList<Lot>{lot("a", "3001", 4, 60)} << -4 << qint64(100) << qint64(60) << 1 << 60;
        QTest::newRow("unknown part still matched by number")
            << QList<SetPart>{unknownPart("x999", 0, 3)}
            << QList<Lot>{lot("a", "x999", 0, 2)} << 1 << qint64(3) << qint64(2) << 1 << 66;
        QTest::newRow("no 32-bit overflow")
            << QList<SetPart>{line("3001", 4, 2000000000)} << QList<Lot>{lot("a", "3001", 4, 2000000000)} << 3
            << qint64(6000000000) << qint64(2000000000) << 1 << 33;
        QTest::newRow("needed pieces held at the 64-bit limit")
            << QList<SetPart>{line("3001", 4, 4000000000000000000)}
            << QList<Lot>{lot("a", "3001", 4, 3000000000000000000), lot("b", "3001", 4, 1000000000000000000)} << 3
            << std::numeric_limits<qint64>::max() << qint64(4000000000000000000) << 1 << 43;
    }
    // Missing pieces, ratio and completeness are checked only against the row's needed and covered
    // values, so each must follow from those two.
    void totals()
    {
        QFETCH(QList<SetPart>, parts);
        QFETCH(QList<Lot>, lots);
        QFETCH(int, copies);
        QFETCH(qint64, needed);
        QFETCH(qint64, covered);
        QFETCH(int, missingLines);
        QFETCH(int, percent);
        const BuildCheck check = checkBuild(parts, lots, copies);
        QCOMPARE(check.neededPieces, needed);
        QCOMPARE(check.coveredPieces, covered);
        QCOMPARE(check.missingPieces, needed - covered);
        QCOMPARE(check.missingLines, missingLines);
        QCOMPARE(check.percentCovered(), percent);
        QCOMPARE(check.ratio(), double(covered) / double(needed));
        QVERIFY(check.ratio() <= 1.0);
        QCOMPARE(check.complete(), covered == needed);
    }

    // Both 3023 lines are covered from the same four pieces, taking 2 and 3, so only the 3001 line
    // is missing.
    void linesKeepSetOrderAndShareLots()
    {
        // Duplicate lines of one part and colour each see every stored piece.
        const QList<SetPart> parts = {line("3023", 15, 2), line("3001", 4, 1), line("3023", 15, 3)};
        const BuildCheck check = checkBuild(parts, {lot("a", "3023", 15, 4)}, 1);
        QCOMPARE(check.lines.size(), 3);
        QCOMPARE(check.lines.at(0).part.partNum, QStringLiteral("3023"));
        QCOMPARE(check.lines.at(1).part.partNum, QStringLiteral("3001"));
        QCOMPARE(check.lines.at(0).covered(), 2);
        QCOMPARE(check.lines.at(2).covered(), 3);
        QCOMPARE(check.missingLines, 1);
    }
};

QTEST_APPLESS_MAIN(TestSetBuild)
#include "tst_set_build.moc"
