/*
 * Tests for the natural order used for place names: names split into digit and non-digit runs,
 * compared ignoring case, digit runs compared by value with leading zeros ignored and no length
 * limit. A fixed table checks single cases both ways round. Random names from fixed seeds then
 * check that compareNatural agrees with a 64-bit reference when digit runs have at most 18 digits.
 * They also check that compareNaturalLowered is consistent across all pairs when runs have up to
 * 30 digits.
 */
#include <algorithm>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include "ui/locations/natural_order.h"

using namespace kelvara::ui::locations;

namespace {

// Only the sign of a comparison is part of the contract, so results are reduced to -1, 0 or 1
// before they are compared.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The comparison as first described, which reads digit runs as 64-bit integers: the reference
// for every name whose digit runs fit.
int referenceCompare(const QString &a, const QString &b)
{
    // Matches alternate between digit and non-digit runs of the lowercased text. Two digit runs
    // compare by numeric value and any other pair by QString::compare. If every shared run is
    // equal, the name with fewer runs comes first. toLongLong fails past the 64-bit range, which
    // limits the reference to short runs.
    static const QRegularExpression runs(QStringLiteral("\\d+|\\D+"));
    const auto split = [](const QString &text) {
        QStringList parts;
        for (const QRegularExpressionMatch &m : runs.globalMatch(text.toLower()))
            parts.append(m.captured());
        return parts;
    };
    const QStringList x = split(a);
    const QStringList y = split(b);
    for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i) {
        bool okX = false;
        bool okY = false;
        const qlonglong nx = x[i].toLongLong(&okX);
        const qlonglong ny = y[i].toLongLong(&okY);
        const bool bothNumbers = okX && okY && x[i].at(0).isDigit() && y[i].at(0).isDigit();
        const int order = bothNumbers ? (nx < ny ? -1 : (nx > ny ? 1 : 0)) : sign(x[i].compare(y[i]));
        if (order != 0)
            return order;
    }
    return sign(int(x.size() - y.size()));
}

// Names like "Box 007b", "drawer 12-3", with digit runs of up to `maxDigits` digits.
QStringList randomNames(int count, int maxDigits, quint32 seed)
{
    // Case variants, a separator, a space and a dot make the text runs differ in case and in
    // order.
    static const QStringList words{"Box", "box", "Drawer", "A", "a", "-", " ", "Bin.", "Z"};
    QRandomGenerator random(seed);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name;
        // bounded(low, high) excludes high, so each name has one to four runs, starting with a
        // word or with digits at random.
        const int runs = random.bounded(1, 5);
        const int firstKind = random.bounded(2);
        // Alternating, so that the digit runs keep their length.
        for (int r = 0; r < runs; ++r) {
            if ((r + firstKind) % 2 == 0) {
                name += words[random.bounded(int(words.size()))];
            } else {
                // Each digit run has 1 to maxDigits digits. When a run's first digit is drawn, a
                // one-in-four draw limits it to bounded(1), which is always '0', so leading zeros
                // occur.
                const int digits = random.bounded(1, maxDigits + 1);
                for (int d = 0; d < digits; ++d)
                    name += QChar(u'0' + random.bounded(d == 0 && random.bounded(4) == 0 ? 1 : 10));
            }
        }
        names.append(name);
    }
    return names;
}

} // namespace

class TestNaturalOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compares_data();
    void compares();
    void agreesWithIntegerReadingWhereRunsFit();
    void isATotalOrderForLongRuns();
};

void TestNaturalOrder::compares_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("numbers by value") << "Box 2" << "box 10" << -1;
    QTest::newRow("leading zeros tie") << "Box 007" << "box 7" << 0;
    QTest::newRow("case ignored") << "drawer 10" << "Drawer 10" << 0;
    QTest::newRow("text decides before numbers") << "Bin 9" << "Box 1" << -1;
    QTest::newRow("fewer runs first") << "Drawer" << "Drawer 1" << -1;
    QTest::newRow("digit before letter") << "1" << "a" << -1;
    // "a1" splits into "a","1" and "a 1" into "a ","1"; "a" is a prefix of "a ", so it comes
    // first.
    QTest::newRow("a shorter text run first") << "a1" << "a 1" << -1;
    QTest::newRow("equal") << "" << "" << 0;
    QTest::newRow("empty first") << "" << "a" << -1;
    // Both runs are too long for 64 bits, yet the 25-digit one still compares greater by value.
    QTest::newRow("25 digits after 24") << "x 1000000000000000000000000" << "x 999999999999999999999999" << 1;
    QTest::newRow("25 digits digit by digit") << "x 1000000000000000000000001" << "x 1000000000000000000000002" << -1;
    QTest::newRow("25 digits with zeros tie") << "x 0000000000000000000000007" << "x 7" << 0;
    QTest::newRow("past the 64-bit limit") << "9223372036854775807" << "9223372036854775808" << -1;
    // Reading only the short runs as numbers made 2 < 10 < 10…0 < 2 a cycle.
    QTest::newRow("long run after short ones") << "100000000000000000000" << "2" << 1;
}

void TestNaturalOrder::compares()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(sign(compareNatural(a, b)), expected);
    // Swapping the arguments must flip the sign, and a tie must stay a tie.
    QCOMPARE(sign(compareNatural(b, a)), -expected);
}

void TestNaturalOrder::agreesWithIntegerReadingWhereRunsFit()
{
    // At most 18 digits stays below the 19-digit qlonglong limit, so the reference holds for every
    // one of the 160,000 ordered pairs.
    const QStringList names = randomNames(400, 18, 7);
    for (const QString &a : names) {
        for (const QString &b : names) {
            if (sign(compareNatural(a, b)) != referenceCompare(a, b))
                QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\"").arg(a, b)));
        }
    }
}

void TestNaturalOrder::isATotalOrderForLongRuns()
{
    // Runs of up to 30 digits go past 64 bits; the names are lowercased first because
    // compareNaturalLowered is only called here on lowercased text.
    QStringList names = randomNames(1000, 30, 11);
    QStringList lowered;
    for (const QString &name : names)
        lowered.append(name.toLower());
    // std::sort needs a strict weak order; the check below over every pair would find an ordering
    // that is not transitive.
    std::sort(lowered.begin(), lowered.end(),
              [](const QString &a, const QString &b) { return compareNaturalLowered(a, b) < 0; });
    // Sorted means every earlier name is at most every later one, not only its neighbour.
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        for (qsizetype j = i + 1; j < lowered.size(); ++j) {
            if (compareNaturalLowered(lowered[i], lowered[j]) > 0)
                QFAIL(qPrintable(QStringLiteral("\"%1\" after \"%2\"").arg(lowered[i], lowered[j])));
        }
    }
}

QTEST_APPLESS_MAIN(TestNaturalOrder)
#include "tst_natural_order.moc"
