/*
 * Each catalogue colour is sorted into one of nine families by colorFamilyOf, and sortByHue, the
 * hue ordering, and colorFamilyName, the localized labels, are checked as well. Classification is
 * tested in its order of precedence: special ids and name words first, then the transparent flag,
 * then neutrals by lightness or saturation, then hue bands. Their edges lie at 12, 45, 70, 165,
 * 255 and 320, with reds on both sides of zero. The QTest::toString specialization lets failing
 * comparisons print a family by name.
 */
#include <QtTest>

#include "ui/color_wheel/color_fixture.h"
#include "data/catalog/catalog_database.h"
#include "l10n/app_localizations.h"
#include "ui/color_wheel/color_families.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui::color_wheel;
using catalog::CatalogColor;

// Lets ColorFamily be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(kelvara::ui::color_wheel::ColorFamily)

namespace QTest {
// Indexes the names by int(family), so the array must follow the enum's order. It returns a
// qstrdup copy because QTest frees the returned string with delete[].
template<>
char *toString(const ColorFamily &family)
{
    static const char *const names[] = {"reds",    "oranges",  "yellows", "greens", "blues",
                                        "purples", "neutrals", "trans",   "special"};
    return qstrdup(names[int(family)]);
}
} // namespace QTest

namespace {

using test::catalogColor;

// Comparing names rather than ids makes a failed ordering readable.
QStringList namesOf(const QList<CatalogColor> &colors)
{
    QStringList names;
    for (const CatalogColor &c : colors)
        names.append(c.name);
    return names;
}

} // namespace

// The nine colour families, the hue order and the families' labels.
class TestColorFamilies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void family_data();
    void family();
    void hueOrder_data();
    void hueOrder();
    void familyNames();
};

void TestColorFamilies::family_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rgb");
    QTest::addColumn<bool>("trans");
    QTest::addColumn<ColorFamily>("expected");

    // The tests in their order: special ids and names before transparency before neutrals.
    QTest::newRow("id 9999 of any rgb") << 9999 << "Red" << "FF0000" << false << ColorFamily::special;
    // Negative ids count as special as well as 9999.
    QTest::newRow("negative id") << -1 << "Red" << "FF0000" << false << ColorFamily::special;
    // The word may sit anywhere inside the name.
    QTest::newRow("speckle inside a name") << 75 << "Speckle Black-Silver" << "000000" << false << ColorFamily::special;
    // The name word is found inside "Metallic" and regardless of case.
    QTest::newRow("metal in Metallic, any case") << 82 << "Metallic Gold" << "DBAC34" << false << ColorFamily::special;
    // Glitter outranks the transparent flag.
    QTest::newRow("glitter before transparent") << 117 << "Trans Clear Glitter" << "FFFFFF" << true
                                                << ColorFamily::special;
    // The transparent flag outranks the near-black check that would otherwise make this colour
    // neutral.
    QTest::newRow("transparent, nearly black") << 40 << "Trans-Black" << "635F52" << true << ColorFamily::trans;
    // An rgb that cannot be parsed is treated as grey, so it lands among the neutrals.
    QTest::newRow("unreadable rgb is grey") << 5 << "Odd" << "zz" << false << ColorFamily::neutrals;
    QTest::newRow("white") << 15 << "White" << "FFFFFF" << false << ColorFamily::neutrals;
    QTest::newRow("black") << 0 << "Black" << "000000" << false << ColorFamily::neutrals;
    QTest::newRow("grey of low saturation") << 71 << "Light Bluish Gray" << "A0A5A9" << false << ColorFamily::neutrals;
    // 2D is 45 and 45/255 ≈ 0.176, which is neutral; 2E is 46 and 46/255 ≈ 0.180, which goes by
    // hue. The dark cut-off lies between the two.
    QTest::newRow("value 0.176 is neutral") << 1000 << "Dark" << "2D0000" << false << ColorFamily::neutrals;
    QTest::newRow("value 0.180 goes by hue") << 1001 << "Dark red" << "2E0000" << false << ColorFamily::reds;

    // Band edges, each exactly on its lower bound.
    QTest::newRow("hue 12") << 1 << "a" << "FF3300" << false << ColorFamily::oranges;
    // Red is the maximum here: 60 × (150/200) = 45, the yellows' lower edge.
    QTest::newRow("hue 45") << 1 << "a" << "C89600" << false << ColorFamily::yellows;
    QTest::newRow("hue 70") << 1 << "a" << "556600" << false << ColorFamily::greens;
    // Green is the maximum: 60 × (2 − 200/240) is exactly 70, but float arithmetic may land just
    // below it. The band check must still put it among the greens.
    QTest::newRow("hue 70 that floats would put at 69.99") << 1 << "a" << "C8F000" << false << ColorFamily::greens;
    QTest::newRow("hue 165") << 1 << "a" << "00C896" << false << ColorFamily::blues;
    // Blue is the maximum: 60 × (4 + 50/200) = 255, the purples' edge.
    QTest::newRow("hue 255") << 1 << "a" << "3200C8" << false << ColorFamily::purples;
    // 60 × (−160/240) = −40, which wraps to 320, where the reds begin again.
    QTest::newRow("hue 320") << 1 << "a" << "F000A0" << false << ColorFamily::reds;
    // 60 × 48/255 ≈ 11.3 is just under the oranges' edge of 12.
    QTest::newRow("hue 11.3") << 1 << "a" << "FF3000" << false << ColorFamily::reds;
    // 60 × (−171/255) ≈ −40.2 wraps to about 319.8, just under 320, so it stays purple.
    QTest::newRow("hue 319.8") << 1 << "a" << "FF00AB" << false << ColorFamily::purples;
}

void TestColorFamilies::family()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, rgb);
    QFETCH(bool, trans);
    QFETCH(ColorFamily, expected);
    QCOMPARE(colorFamilyOf(catalogColor(id, name, rgb, trans)), expected);
}

void TestColorFamilies::hueOrder_data()
{
    QTest::addColumn<QList<CatalogColor>>("input");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing") << QList<CatalogColor>() << QStringList();
    // Neutrals run from light to dark.
    QTest::newRow("greys from white to black")
        << QList<CatalogColor>{catalogColor(1, "dark", "6C6E68"), catalogColor(2, "black", "000000"), catalogColor(3, "white", "FFFFFF"),
                               catalogColor(4, "light", "A0A5A9")}
        << QStringList{"white", "light", "dark", "black"};
    // Hues from 320 up come before those near 0, so reds and pinks form one run across the wrap.
    QTest::newRow("pinks from 320 lead the reds")
        << QList<CatalogColor>{catalogColor(1, "hue 5", "FF1500"), catalogColor(2, "hue 350", "FF002A")}
        << QStringList{"hue 350", "hue 5"};
    QTest::newRow("purples from 300 lead those below")
        << QList<CatalogColor>{catalogColor(1, "hue 270", "8000FF"), catalogColor(2, "hue 310", "FF00D4")}
        << QStringList{"hue 310", "hue 270"};
    // At equal hue the lighter colour comes first.
    QTest::newRow("same hue, lighter first")
        << QList<CatalogColor>{catalogColor(1, "dark blue", "000080"), catalogColor(2, "blue", "0000FF")}
        << QStringList{"blue", "dark blue"};
    // Families come in the enum's order whatever the input order, ending with trans and special.
    QTest::newRow("families in their order")
        << QList<CatalogColor>{catalogColor(9999, "special", "FF0000"),   catalogColor(2, "trans", "00FF00", true),
                               catalogColor(3, "neutral", "808080"),      catalogColor(4, "purple", "8000FF"),
                               catalogColor(5, "blue", "0000FF"),         catalogColor(6, "green", "00FF00"),
                               catalogColor(7, "yellow", "FFFF00"),       catalogColor(8, "orange", "FF8000"),
                               catalogColor(9, "red", "FF0000")}
        << QStringList{"red", "orange", "yellow", "green", "blue", "purple", "neutral", "trans", "special"};
    // Inside the trans and special families the order is again by hue; id −1 makes the blue
    // special, so it follows the special red.
    QTest::newRow("transparent and special colours by hue")
        << QList<CatalogColor>{catalogColor(1, "trans blue", "0000FF", true), catalogColor(2, "trans red", "FF0000", true),
                               catalogColor(-1, "unknown blue", "0033B2"), catalogColor(9999, "any red", "C91A09")}
        << QStringList{"trans red", "trans blue", "any red", "unknown blue"};
    // Equal keys never depend on the input's order.
    QTest::newRow("equal colours by id")
        << QList<CatalogColor>{catalogColor(30, "thirty", "C91A09"), catalogColor(4, "four", "C91A09"), catalogColor(12, "twelve", "C91A09")}
        << QStringList{"four", "twelve", "thirty"};
}

void TestColorFamilies::hueOrder()
{
    QFETCH(QList<CatalogColor>, input);
    QFETCH(QStringList, expected);
    QCOMPARE(namesOf(sortByHue(input)), expected);
}

void TestColorFamilies::familyNames()
{
    const auto en = test::localizationsFor(QStringLiteral("en"));
    const QStringList expected{"Reds & pinks", "Oranges & browns",       "Yellows",     "Greens",           "Blues",
                               "Purples",      "Whites, grays & blacks", "Transparent", "Metallic & special"};
    // expected.at(int(family)) relies on the enum values running 0…8 in the order of
    // allColorFamilies.
    for (ColorFamily family : allColorFamilies)
        QCOMPARE(colorFamilyName(*en, family), expected.at(int(family)));
    const auto de = test::localizationsFor(QStringLiteral("de"));
    // Only a difference from English is checked, not the German text.
    QCOMPARE_NE(colorFamilyName(*de, ColorFamily::reds), colorFamilyName(*en, ColorFamily::reds));
}

// QTEST_MAIN creates an application object for the run, unlike the model test's
// QTEST_APPLESS_MAIN.
QTEST_MAIN(TestColorFamilies)
#include "tst_color_families.moc"
