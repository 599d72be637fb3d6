/*
 * Tests the shared formatting helpers: whole and real numbers and date-times written for a
 * language code, and the forms that take a QObject and follow the language of the screen it
 * belongs to. It also covers localized labels for item conditions and location kinds, and parsing
 * of catalogue colour hex strings into opaque colours. The remaining tests cover the
 * compact-screen test and the placement of the floating action button. Most checks are
 * data-driven: each *_data slot adds rows, and the slot of the same name fetches them and compares
 * the result of one call.
 */
#include <QtTest>

#include "l10n/localization_scope.h"
#include "l10n/localizations_delegate.h"
#include "ui/shared/formatting.h"
#include "ui/shared/screen_size.h"

using namespace kelvara;
using namespace kelvara::ui;
using archive::LocationKind;

// Declared so QTest::addColumn and QFETCH can carry these types in data rows.
Q_DECLARE_METATYPE(kelvara::ui::FabLocation)
Q_DECLARE_METATYPE(std::optional<kelvara::ui::FabLocation>)

// Numbers, dates, labels and catalogue colours as every screen shows them, and the
// screen-size tests.
class TestFormatting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsInEachLanguage_data();
    void countsInEachLanguage();
    void realNumbersKeepAtMostThreeDecimals_data();
    void realNumbersKeepAtMostThreeDecimals();
    void dateAndTimeInEachLanguage_data();
    void dateAndTimeInEachLanguage();
    void contextFormsFollowTheScreensLanguage();
    void conditionAndKindLabels();
    void catalogColorValues_data();
    void catalogColorValues();
    void compactScreens_data();
    void compactScreens();
    void fabPositions_data();
    void fabPositions();
};

void TestFormatting::countsInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << "en" << qint64(12345) << "12,345";
    QTest::newRow("de") << "de" << qint64(12345) << "12.345";
    QTest::newRow("it") << "it" << qint64(1234567) << "1.234.567";
    QTest::newRow("pt") << "pt" << qint64(1234567) << "1.234.567";
    // French groups with U+202F, the narrow no-break space, not an ordinary space.
    QTest::newRow("fr: narrow no-break space") << "fr" << qint64(1234567) << "1\u202F234\u202F567";
    // Spanish groups only from five digits on, and then every group.
    QTest::newRow("es four digits") << "es" << qint64(1234) << "1234";
    QTest::newRow("es five digits") << "es" << qint64(12345) << "12.345";
    QTest::newRow("es seven digits") << "es" << qint64(1234567) << "1.234.567";
    // German, unlike Spanish, groups a four-digit number too.
    QTest::newRow("de four digits") << "de" << qint64(1234) << "1.234";
    QTest::newRow("small") << "en" << qint64(999) << "999";
    QTest::newRow("zero") << "de" << qint64(0) << "0";
    QTest::newRow("negative") << "de" << qint64(-12345) << "-12.345";
    // Both ends of the qint64 range are covered; the lowest value has no positive counterpart, so
    // its digits cannot come from negating it.
    QTest::newRow("largest") << "en" << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
    QTest::newRow("lowest") << "en" << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    // A language without its own rules is written with English separators.
    QTest::newRow("unknown language as English") << "ja" << qint64(12345) << "12,345";
}

void TestFormatting::countsInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(language, value), expected);
}

void TestFormatting::realNumbersKeepAtMostThreeDecimals_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Rounded to three decimals: 1234.5678 becomes 1,234.568.
    QTest::newRow("en") << "en" << 1234.5678 << "1,234.568";
    QTest::newRow("de") << "de" << 1234.5678 << "1.234,568";
    QTest::newRow("fr") << "fr" << 1234.5 << "1\u202F234,5";
    QTest::newRow("es") << "es" << 1234.25 << "1234,25";
    QTest::newRow("pt") << "pt" << 0.125 << "0,125";
    // Trailing zeros are dropped, along with the decimal separator when nothing is left after it.
    QTest::newRow("whole") << "it" << 12345.0 << "12.345";
    QTest::newRow("rounds to whole") << "en" << 2.9999 << "3";
    QTest::newRow("negative") << "de" << -0.5 << "-0,5";
    // -0.0001 rounds to zero and is shown as "0" with no minus sign.
    QTest::newRow("negative rounding to zero") << "en" << -0.0001 << "0";
    // Not-a-number and infinity come out as "NaN" and "∞" whatever the language.
    QTest::newRow("not a number") << "de" << qQNaN() << "NaN";
    QTest::newRow("infinite") << "en" << qInf() << "∞";
}

void TestFormatting::realNumbersKeepAtMostThreeDecimals()
{
    QFETCH(QString, language);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(language, value), expected);
}

void TestFormatting::dateAndTimeInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    // Both times are local, with no zone given; the rows below expect a 24-hour clock in every
    // language, English included.
    const QDateTime december(QDate(2026, 12, 13), QTime(23, 8));
    const QDateTime march(QDate(2027, 3, 5), QTime(9, 5));
    QTest::newRow("en") << "en" << december << "Dec 13, 2026 23:08";
    QTest::newRow("de") << "de" << december << "13. Dez. 2026 23:08";
    QTest::newRow("es") << "es" << december << "13 dic 2026 23:08";
    QTest::newRow("fr") << "fr" << december << "13 déc. 2026 23:08";
    QTest::newRow("it") << "it" << december << "13 dic 2026 23:08";
    QTest::newRow("pt") << "pt" << december << "13 de dez. de 2026 23:08";
    // Single-digit days and hours; Spanish writes the hour without a leading zero.
    QTest::newRow("en morning") << "en" << march << "Mar 5, 2027 09:05";
    QTest::newRow("de morning") << "de" << march << "5. März 2027 09:05";
    QTest::newRow("es morning") << "es" << march << "5 mar 2027 9:05";
    QTest::newRow("fr morning") << "fr" << march << "5 mars 2027 09:05";
    QTest::newRow("it morning") << "it" << march << "5 mar 2027 09:05";
    QTest::newRow("pt morning") << "pt" << march << "5 de mar. de 2027 09:05";
    // Shown as given: a UTC time is not moved into the local zone.
    QTest::newRow("no zone conversion") << "en" << QDateTime(QDate(2026, 1, 2), QTime(0, 30), Qt::UTC)
                                        << "Jan 2, 2026 00:30";
}

void TestFormatting::dateAndTimeInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(formatDateTime(language, time), expected);
}

void TestFormatting::contextFormsFollowTheScreensLanguage()
{
    // The scope is attached to the parent, and the child is passed to the formatters, so the
    // language is found through the parent chain. Changing the preferred language later changes
    // the next result without attaching again.
    l10n::LocalizationScope scope;
    QObject screen;
    QObject child(&screen);
    scope.attach(&screen);
    scope.setPreferredLanguage(QStringLiteral("de"));
    QCOMPARE(formatNumber(&child, qint64(12345)), QStringLiteral("12.345"));
    QCOMPARE(formatNumber(&child, 0.5), QStringLiteral("0,5"));
    QCOMPARE(formatDateTime(&child, QDateTime(QDate(2026, 12, 13), QTime(23, 8))), QStringLiteral("13. Dez. 2026 23:08"));
    scope.setPreferredLanguage(QStringLiteral("en"));
    QCOMPARE(formatNumber(&child, qint64(12345)), QStringLiteral("12,345"));
}

void TestFormatting::conditionAndKindLabels()
{
    // The result is dereferenced below, so English localizations are expected to be found.
    const auto english = l10n::lookupAppLocalizations({QStringLiteral("en"), {}, {}});
    const l10n::AppLocalizations &l = *english;
    QCOMPARE(conditionLabel(l, QStringLiteral("U")), QStringLiteral("Used"));
    // Only an exact upper-case "U" means used. Lower-case "u", unknown codes and the empty string
    // all fall back to "New".
    for (const QString &code : {QStringLiteral("N"), QStringLiteral("X"), QString(), QStringLiteral("u")})
        QCOMPARE(conditionLabel(l, code), QStringLiteral("New"));

    // Several labels differ from the enum names, for example warehouse is shown as "Storage room"
    // and box as "Box / case".
    const QList<std::pair<LocationKind, QString>> kinds = {
        {LocationKind::warehouse, QStringLiteral("Storage room")},
        {LocationKind::cabinet, QStringLiteral("Cabinet")},
        {LocationKind::drawer, QStringLiteral("Drawer")},
        {LocationKind::compartment, QStringLiteral("Compartment")},
        {LocationKind::furniture, QStringLiteral("Furniture / shelving")},
        {LocationKind::shelf, QStringLiteral("Shelf")},
        {LocationKind::box, QStringLiteral("Box / case")},
        {LocationKind::bag, QStringLiteral("Bag")},
    };
    for (const auto &[kind, label] : kinds)
        QCOMPARE(locationKindLabel(l, kind), label);
}

void TestFormatting::catalogColorValues_data()
{
    QTest::addColumn<QString>("rgb");
    QTest::addColumn<QRgb>("expected");
    // Six hex digits become an opaque colour, with 0xFF added as alpha.
    QTest::newRow("05131D") << "05131D" << QRgb(0xFF05131D);
    QTest::newRow("lower case") << "c91a09" << QRgb(0xFFC91A09);
    // Anything that is not plain hex digits gives the fallback grey 0xFF888888.
    QTest::newRow("zz") << "zz" << QRgb(0xFF888888);
    QTest::newRow("empty") << "" << QRgb(0xFF888888);
    // A sign, a "0x" prefix and a leading blank are each rejected rather than skipped.
    QTest::newRow("-1: a sign is not a digit") << "-1" << QRgb(0xFF888888);
    QTest::newRow("0x prefix") << "0x05131D" << QRgb(0xFF888888);
    QTest::newRow("blank") << " 05131D" << QRgb(0xFF888888);
    // A short string is read as a number, not padded on the right: "FF" is 0x0000FF, blue.
    QTest::newRow("short") << "FF" << QRgb(0xFF0000FF);
    // Only the low 24 bits are kept, so the "AB" in front is dropped and alpha stays 0xFF.
    QTest::newRow("higher bits ignored") << "AB05131D" << QRgb(0xFF05131D);
}

void TestFormatting::catalogColorValues()
{
    QFETCH(QString, rgb);
    QFETCH(QRgb, expected);
    catalog::CatalogColor opaque;
    opaque.rgb = rgb;
    // The transparent flag does not change the result; both colours are expected fully opaque.
    catalog::CatalogColor transparent = opaque;
    transparent.isTrans = true;
    QCOMPARE(catalogColorValue(opaque).rgba(), expected);
    QCOMPARE(catalogColorValue(transparent).rgba(), expected);
}

void TestFormatting::compactScreens_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<std::optional<FabLocation>>("fab");
    // Compact means narrower than 560 or lower than 500, so exactly 560 x 500 is not compact.
    QTest::newRow("560 x 500 exactly") << QSize(560, 500) << false << std::optional<FabLocation>();
    QTest::newRow("559 x 900: narrow") << QSize(559, 900) << true << std::optional<FabLocation>();
    // Only a compact window that is low but not narrow gets a button placement (edgeEndFloat);
    // narrow and full-size windows get none.
    QTest::newRow("1200 x 499: low") << QSize(1200, 499) << true << std::optional<FabLocation>(FabLocation::edgeEndFloat);
    QTest::newRow("1280 x 800") << QSize(1280, 800) << false << std::optional<FabLocation>();
}

void TestFormatting::compactScreens()
{
    QFETCH(QSize, window);
    QFETCH(bool, compact);
    QFETCH(std::optional<FabLocation>, fab);
    QCOMPARE(isCompactSize(window), compact);
    QCOMPARE(fabLocationForSize(window), fab);

    // The widget forms look at the window the widget is in, not at the widget.
    QWidget top;
    top.resize(window);
    QWidget child(&top);
    child.resize(100, 100);
    QCOMPARE(isCompactScreen(&child), compact);
    QCOMPARE(phoneFabLocation(&child), fab);
}

void TestFormatting::fabPositions_data()
{
    QTest::addColumn<FabLocation>("location");
    QTest::addColumn<QMargins>("insets");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QPoint>("expected");
    // An 800 x 480 area, a 150 x 56 button.
    QTest::newRow("standard, no insets") << FabLocation::endFloat << QMargins() << Qt::LeftToRight << QPoint(634, 408);
    QTest::newRow("edge, no insets: the same") << FabLocation::edgeEndFloat << QMargins() << Qt::LeftToRight << QPoint(634, 408);
    QTest::newRow("standard keeps out of the right inset")
        << FabLocation::endFloat << QMargins(0, 0, 30, 0) << Qt::LeftToRight << QPoint(604, 408);
    QTest::newRow("edge stays 16 from the right edge")
        << FabLocation::edgeEndFloat << QMargins(0, 0, 30, 0) << Qt::LeftToRight << QPoint(634, 408);
    QTest::newRow("edge, right to left: 16 from the left edge")
        << FabLocation::edgeEndFloat << QMargins(30, 0, 0, 0) << Qt::RightToLeft << QPoint(16, 408);
    // The standard placement adds the left inset: 16 + 30 = 46.
    QTest::newRow("standard, right to left") << FabLocation::endFloat << QMargins(30, 0, 0, 0) << Qt::RightToLeft << QPoint(46, 408);
    // The bottom inset counts for both placements: 408 − 20 = 388.
    QTest::newRow("bottom inset moves both up") << FabLocation::edgeEndFloat << QMargins(0, 0, 0, 20) << Qt::LeftToRight << QPoint(634, 388);
}

void TestFormatting::fabPositions()
{
    QFETCH(FabLocation, location);
    QFETCH(QMargins, insets);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QPoint, expected);
    // Every row uses the same 800 x 480 area and 150 x 56 button, so only placement, insets and
    // direction vary.
    QCOMPARE(fabPosition(location, QSize(800, 480), QSize(150, 56), insets, direction), expected);
}

QTEST_MAIN(TestFormatting)
#include "tst_formatting.moc"
