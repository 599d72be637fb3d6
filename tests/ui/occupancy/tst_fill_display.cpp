/*
 * Checks the free functions that turn a fill fraction or an archive::Occupancy into what the user
 * sees: the bar colour, the nearly-full flag, localized percentages, cubic centimetres and the
 * multi-line details text. Each function is called directly with fixed inputs, and no window or
 * archive is involved.
 */
#include <limits>

#include <QtTest>

#include "l10n/localizations_delegate.h"
#include "ui/occupancy/occupancy_display.h"

using namespace kelvara;
using namespace kelvara::ui::occupancy;

namespace {

// Two distinct colours are passed in, so each row can tell which one occupancyColor gave back.
const QColor primary(0x12, 0x34, 0x56);
const QColor error(0xB3, 0x26, 0x1E);

// 1,000,000 mm³ (1,000 cm³) at the default factor: 600 cm³ usable.
archive::Occupancy occupancyOf(double used, qint64 unmeasured = 0)
{
    return {1'000'000, 0.6, used, 10, unmeasured};
}

} // namespace

class TestFillDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colour_data();
    void colour();
    void nearlyFull_data();
    void nearlyFull();
    void percent_data();
    void percent();
    void cubicCentimetres_data();
    void cubicCentimetres();
    void details_data();
    void details();
};

void TestFillDisplay::colour_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QColor>("expected");

    // Below 0.8 the first colour is kept, from 0.8 up to and including 1.0 a fixed opaque colour
    // is returned, above 1.0 the error colour is used, and NaN falls back to the first colour.
    QTest::newRow("empty") << 0.0 << primary;
    QTest::newRow("0.79") << 0.79 << primary;
    QTest::newRow("0.8") << 0.8 << QColor::fromRgba(0xFFF57C00);
    QTest::newRow("1.0") << 1.0 << QColor::fromRgba(0xFFF57C00);
    QTest::newRow("1.0001") << 1.0001 << error;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << primary;
}

void TestFillDisplay::colour()
{
    QFETCH(double, fraction);
    QFETCH(QColor, expected);
    QCOMPARE(occupancyColor(primary, error, fraction), expected);
}

void TestFillDisplay::nearlyFull_data()
{
    QTest::addColumn<std::optional<archive::Occupancy>>("occupancy");
    QTest::addColumn<bool>("expected");

    // 80 % of 600,000 usable mm³ is 480,000 mm³, so 479,999 stays below and 480,000 counts. With
    // factor 0 there is no usable volume, so the flag stays false although 900 mm³ are used.
    QTest::newRow("no estimate") << std::optional<archive::Occupancy>() << false;
    QTest::newRow("below") << std::optional(occupancyOf(479'999)) << false;
    QTest::newRow("at 80 %") << std::optional(occupancyOf(480'000)) << true;
    QTest::newRow("over capacity") << std::optional(occupancyOf(900'000)) << true;
    QTest::newRow("no capacity") << std::optional(archive::Occupancy{1000, 0, 900, 1, 0}) << false;
}

void TestFillDisplay::nearlyFull()
{
    QFETCH(std::optional<archive::Occupancy>, occupancy);
    QFETCH(bool, expected);
    QCOMPARE(isNearlyFull(occupancy), expected);
}

void TestFillDisplay::percent_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("expected");

    // The fraction is multiplied by 100 and rounded to whole percent, with a half rounding up
    // (0.125 gives 13). Grouping and the space before % follow the language, an unknown language
    // falls back to English, and a value that is not finite shows a dash.
    QTest::newRow("en") << "en" << 0.12 << "12%";
    QTest::newRow("de") << "de" << 0.12 << "12\u00A0%";
    QTest::newRow("es") << "es" << 0.12 << "12\u00A0%";
    QTest::newRow("fr") << "fr" << 0.12 << "12\u00A0%";
    QTest::newRow("it") << "it" << 0.12 << "12%";
    QTest::newRow("pt") << "pt" << 0.12 << "12%";
    QTest::newRow("unknown language as en") << "xx" << 0.12 << "12%";
    QTest::newRow("whole percents") << "en" << 0.853 << "85%";
    QTest::newRow("half rounds up") << "en" << 0.125 << "13%";
    QTest::newRow("empty") << "en" << 0.0 << "0%";
    QTest::newRow("over") << "en" << 1.3 << "130%";
    QTest::newRow("en grouping") << "en" << 123.45 << "12,345%";
    QTest::newRow("de grouping") << "de" << 123.45 << "12.345\u00A0%";
    // 12.34 gives 1234, which Spanish leaves ungrouped, while 12,345 is grouped in each language
    // shown.
    QTest::newRow("es groups from five digits") << "es" << 12.34 << "1234\u00A0%";
    QTest::newRow("fr grouping") << "fr" << 123.45 << "12\u202F345\u00A0%";
    QTest::newRow("NaN") << "en" << std::numeric_limits<double>::quiet_NaN() << "—";
    QTest::newRow("infinite") << "en" << std::numeric_limits<double>::infinity() << "—";
}

void TestFillDisplay::percent()
{
    QFETCH(QString, language);
    QFETCH(double, fraction);
    QFETCH(QString, expected);
    QCOMPARE(formatPercent(language, fraction), expected);
}

void TestFillDisplay::cubicCentimetres_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("expected");

    // Volumes arrive in mm³ and are shown in cm³: 1,500 mm³ = 1.5 cm³ rounds to 2, 1,499 mm³ to 1,
    // and 12,345,000 mm³ to 12,345 with the language's grouping.
    QTest::newRow("half away from zero") << "en" << 1500.0 << "2";
    QTest::newRow("below half") << "en" << 1499.0 << "1";
    QTest::newRow("grouped") << "en" << 12'345'000.0 << "12,345";
    QTest::newRow("grouped de") << "de" << 12'345'000.0 << "12.345";
}

void TestFillDisplay::cubicCentimetres()
{
    QFETCH(QString, language);
    QFETCH(double, volume);
    QFETCH(QString, expected);
    QCOMPARE(formatCm3(language, volume), expected);
}

void TestFillDisplay::details_data()
{
    QTest::addColumn<archive::Occupancy>("occupancy");
    QTest::addColumn<QString>("expected");

    // 600 cm³ is 1,000,000 mm³ × 0.6, and 780,000 mm³ of it is 130 %. The third line appears only
    // when some pieces lack a size, in the singular for one piece.
    QTest::newRow("empty container") << occupancyOf(0)
                                     << "0% full\nEstimate: pieces take up 0 of 600 cm³ (1,000 cm³ × fill factor 60%)";
    QTest::newRow("130 %") << occupancyOf(780'000)
                           << "130% full\nEstimate: pieces take up 780 of 600 cm³ (1,000 cm³ × fill factor 60%)";
    QTest::newRow("one unmeasured") << occupancyOf(300'000, 1)
                                    << "50% full\nEstimate: pieces take up 300 of 600 cm³ (1,000 cm³ × fill factor "
                                       "60%)\n1 piece without size is not counted";
    QTest::newRow("several unmeasured") << occupancyOf(300'000, 12)
                                        << "50% full\nEstimate: pieces take up 300 of 600 cm³ (1,000 cm³ × fill factor "
                                           "60%)\n12 pieces without size are not counted";
}

void TestFillDisplay::details()
{
    QFETCH(archive::Occupancy, occupancy);
    QFETCH(QString, expected);
    // Only English is used, so the expected strings can be fixed literals.
    const auto english = l10n::lookupAppLocalizations(l10n::AppLocale::fromString(QStringLiteral("en")));
    QCOMPARE(occupancyDetails(*english, occupancy), expected);
}

QTEST_APPLESS_MAIN(TestFillDisplay)
#include "tst_fill_display.moc"
