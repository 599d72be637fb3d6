/*
 * Checks the values the theme code builds for every palette and brightness. It compares colour
 * roles against the generated tonal schemes and the palette's own tones, border colours, widths
 * and radii, the outlined look that only scatola has, and the panel's painted shadow. It also
 * covers interpolation between styles and themes, text styles with their fonts, and the derived
 * style sheet and QPalette. Most tests build a Theme with buildTheme and compare its fields,
 * taking rows for all palette and brightness pairs from addPairRows.
 */
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "ui/app_fonts.h"
#include "ui/theme/palette_table.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_colors_generated.h"
#include "ui/theme/theme_qt.h"

using namespace kelvara;
using namespace kelvara::ui;

// Lets TextRole serve as a QTest data column.
Q_DECLARE_METATYPE(kelvara::ui::TextRole)

namespace {

QString pairName(AppPalette palette, Brightness brightness)
{
    // Row tags are the palette name plus " light" or " dark", unique for each pair, as QTest row
    // names must be.
    return paletteName(palette) + (brightness == Brightness::dark ? QStringLiteral(" dark") : QStringLiteral(" light"));
}

void addPairRows()
{
    // Adds one row per palette for each brightness and supplies only the palette and brightness
    // values, so callers must declare exactly those two columns first, in that order.
    for (AppPalette palette : allPalettes())
        for (Brightness brightness : {Brightness::light, Brightness::dark})
            QTest::newRow(qPrintable(pairName(palette, brightness))) << palette << brightness;
}

} // namespace

// The palette table, the generated roles, the control table and KelvaraStyle as values.
class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void swatchesShowTheLightTones_data();
    void swatchesShowTheLightTones();
    void tonesOverrideTheGeneratedScheme_data();
    void tonesOverrideTheGeneratedScheme();
    void generatedTableMatchesTheSeedsAndRoles();
    void errorRolesComeFromTheSeedGeneration_data();
    void errorRolesComeFromTheSeedGeneration();
    void borderColourAndWidth_data();
    void borderColourAndWidth();
    void radiiFollowThePaletteWhereTheyShould_data();
    void radiiFollowThePaletteWhereTheyShould();
    void outlinedPaletteHasTheOnlyShadowAndOutlinedControls_data();
    void outlinedPaletteHasTheOnlyShadowAndOutlinedControls();
    void panelPaintsTheShadowOutsideItsBody();
    void styleLerp();
    void themeLerpEndsAtBothThemes();
    void textStylesUseTheHeadingFontAndWeights_data();
    void textStylesUseTheHeadingFontAndWeights();
    void styleSheetIsAcceptedForEveryTheme_data();
    void styleSheetIsAcceptedForEveryTheme();
};

void TestTheme::initTestCase()
{
    // Fonts are loaded once, before any row runs, because the text-style rows check family names
    // through QFontInfo, which only match once the shipped fonts are registered.
    QVERIFY(loadApplicationFonts().isEmpty());
}

void TestTheme::swatchesShowTheLightTones_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<QList<QRgb>>("expected");
    QTest::newRow("scaffale") << AppPalette::scaffale << QList<QRgb>{0xFF0055BF, 0xFFD8E6FA, 0xFFC91A09, 0xFFF3F5F8};
    QTest::newRow("mattoncino") << AppPalette::mattoncino << QList<QRgb>{0xFFC91A09, 0xFFF2CD37, 0xFF0055BF, 0xFFFBF6F0};
    QTest::newRow("scatola") << AppPalette::scatola << QList<QRgb>{0xFF1B2A4A, 0xFFF2CD37, 0xFF0055BF, 0xFFFFF4CC};
}

void TestTheme::swatchesShowTheLightTones()
{
    QFETCH(AppPalette, palette);
    QFETCH(QList<QRgb>, expected);
    QList<QRgb> swatches;
    // Swatches are compared as ARGB values in order, so both the colours and their order are
    // fixed.
    for (const QColor &color : paletteSwatches(palette))
        swatches << color.rgba();
    QCOMPARE(swatches, expected);
}

void TestTheme::tonesOverrideTheGeneratedScheme_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    addPairRows();
}

void TestTheme::tonesOverrideTheGeneratedScheme()
{
    QFETCH(AppPalette, palette);
    QFETCH(Brightness, brightness);
    const Theme theme = buildTheme(palette, brightness);
    const Tones &tones = paletteSpec(palette).tones(brightness);
    // Second index 1 holds the dark scheme and 0 the light one, matching the seed check in
    // generatedTableMatchesTheSeedsAndRoles.
    const auto &generated = generated::schemes[int(palette)][brightness == Brightness::dark ? 1 : 0];

    QSet<int> overridden;
    for (const ToneRole &role : toneRoles()) {
        // tones.*role.tone reads the Tones member that each role points to, so every role in
        // toneRoles must take its palette's tone.
        QCOMPARE(theme.colors.color(role.role).rgba(), tones.*role.tone);
        overridden << int(role.role);
    }
    // Twenty roles come from the tones, and adding a role to toneRoles or dropping one changes
    // this count.
    QCOMPARE(overridden.size(), 20);
    // The surface tint is fully transparent instead of coming from either source, so it joins the
    // overridden set before the sweep below.
    QCOMPARE(theme.colors.surfaceTint(), QColor(0, 0, 0, 0));
    overridden << int(ColorRole::surfaceTint);
    // Every role that is neither overridden nor the tint must equal the generated scheme value at
    // the same index.
    for (int i = 0; i < kColorRoleCount; ++i) {
        if (!overridden.contains(i))
            QCOMPARE(theme.colors.colors[i].rgba(), generated.colors[i]);
    }
    QCOMPARE(theme.colors.brightness, brightness);
    QCOMPARE(theme.pageBackground().rgba(), tones.surface);
    QCOMPARE(theme.style.accent.rgba(), tones.accent);
    QCOMPARE(theme.style.onAccent, QColor(Qt::white));
    QCOMPARE(theme.fab().background.rgba(), tones.fab);
    QCOMPARE(theme.fab().foreground.rgba(), tones.onFab);
}

void TestTheme::generatedTableMatchesTheSeedsAndRoles()
{
    // A stale table (a changed seed, a role added on one side only) shows here.
    for (int i = 0; i < kColorRoleCount; ++i)
        QCOMPARE(QString::fromLatin1(generated::roleNames[i]), colorRoleName(ColorRole(i)));
    for (AppPalette palette : allPalettes()) {
        // The light scheme is expected to come from the light primary, and the dark scheme from
        // the dark primary.
        QCOMPARE(generated::schemes[int(palette)][0].seed, paletteSpec(palette).light.primary);
        QCOMPARE(generated::schemes[int(palette)][1].seed, paletteSpec(palette).dark.primary);
    }
}

void TestTheme::errorRolesComeFromTheSeedGeneration_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    addPairRows();
}

void TestTheme::errorRolesComeFromTheSeedGeneration()
{
    QFETCH(AppPalette, palette);
    QFETCH(Brightness, brightness);
    const ColorScheme colors = buildTheme(palette, brightness).colors;
    // The tonal-spot error palette does not depend on the seed.
    const bool dark = brightness == Brightness::dark;
    // The same values hold for every palette, so only light and dark are told apart here.
    QCOMPARE(colors.error().rgba(), dark ? 0xFFFFB4ABu : 0xFFBA1A1Au);
    QCOMPARE(colors.onError().rgba(), dark ? 0xFF690005u : 0xFFFFFFFFu);
    QCOMPARE(colors.errorContainer().rgba(), dark ? 0xFF93000Au : 0xFFFFDAD6u);
    QCOMPARE(colors.onErrorContainer().rgba(), dark ? 0xFFFFDAD6u : 0xFF93000Au);
}

void TestTheme::borderColourAndWidth_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<double>("width");
    QTest::newRow("scaffale light: outlineVariant") << AppPalette::scaffale << Brightness::light << QRgb(0xFFDAE0E8) << 1.0;
    QTest::newRow("scaffale dark") << AppPalette::scaffale << Brightness::dark << QRgb(0xFF2B3440) << 1.0;
    QTest::newRow("mattoncino light") << AppPalette::mattoncino << Brightness::light << QRgb(0xFFE6DACB) << 1.0;
    QTest::newRow("mattoncino dark") << AppPalette::mattoncino << Brightness::dark << QRgb(0xFF3B332C) << 1.0;
    QTest::newRow("scatola light: its dark outline") << AppPalette::scatola << Brightness::light << QRgb(0xFF1B2A4A) << 2.0;
    QTest::newRow("scatola dark: outline") << AppPalette::scatola << Brightness::dark << QRgb(0xFF5A6C9A) << 2.0;
}

void TestTheme::borderColourAndWidth()
{
    QFETCH(AppPalette, palette);
    QFETCH(Brightness, brightness);
    QFETCH(QRgb, color);
    QFETCH(double, width);
    const Theme theme = buildTheme(palette, brightness);
    // One border, both colour and width, is expected on cards, inputs, chips and the top bar.
    const BorderSide expected{QColor::fromRgba(color), width};
    QCOMPARE(theme.style.borderColor.rgba(), color);
    QCOMPARE(theme.style.borderWidth, width);
    // Cards, inputs, chips and the top bar's bottom edge all take the palette's outline.
    QCOMPARE(theme.card().border, expected);
    QCOMPARE(theme.input().enabledBorder, expected);
    QCOMPARE(theme.chip().border, expected);
    QCOMPARE(theme.topBar().bottomBorder, expected);
    // The other input states keep their usual colours.
    QCOMPARE(theme.input().focusedBorder, (BorderSide{theme.colors.primary(), 2}));
    QCOMPARE(theme.input().errorBorder.color, theme.colors.error());
}

void TestTheme::radiiFollowThePaletteWhereTheyShould_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<double>("card");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("dialog");
    QTest::newRow("scaffale") << AppPalette::scaffale << 10.0 << 6.0 << 18.0;
    QTest::newRow("mattoncino") << AppPalette::mattoncino << 16.0 << 12.0 << 24.0;
    QTest::newRow("scatola") << AppPalette::scatola << 14.0 << 10.0 << 22.0;
}

void TestTheme::radiiFollowThePaletteWhereTheyShould()
{
    QFETCH(AppPalette, palette);
    QFETCH(double, card);
    QFETCH(double, input);
    QFETCH(double, dialog);
    // Radii do not depend on brightness, so each palette row checks both brightnesses.
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const Theme theme = buildTheme(palette, brightness);
        QCOMPARE(theme.card().radius, card);
        QCOMPARE(theme.menu().radius, card);
        QCOMPARE(theme.style.borderRadius(), card);
        QCOMPARE(theme.input().radius, input);
        QCOMPARE(theme.dialog().radius, dialog);
        // Chip and FAB radii stay at 8 and 16 in every palette.
        QCOMPARE(theme.chip().radius, 8.0);
        QCOMPARE(theme.fab().radius, 16.0);
    }
}

void TestTheme::outlinedPaletteHasTheOnlyShadowAndOutlinedControls_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    addPairRows();
}

void TestTheme::outlinedPaletteHasTheOnlyShadowAndOutlinedControls()
{
    QFETCH(AppPalette, palette);
    QFETCH(Brightness, brightness);
    const Theme theme = buildTheme(palette, brightness);
    // Only scatola is outlined, so every other palette must also lack a hard shadow.
    const bool outlined = palette == AppPalette::scatola;
    QCOMPARE(theme.outlined, outlined);
    QCOMPARE(theme.style.hardShadow.has_value(), outlined);

    // The first argument asks for the outlined look, and the colour fills the body.
    const PanelDecoration panel = theme.style.panel(outlined, theme.style.accent);
    QCOMPARE(panel.color, theme.style.accent);
    QCOMPARE(panel.radius, theme.style.radius);
    QCOMPARE(panel.shadowColor.has_value(), outlined);
    QCOMPARE(panel.borderColor.has_value(), outlined);
    if (outlined) {
        // The shadow colour differs between light and dark scatola, while the offset stays at 3 by
        // 3 pixels.
        QCOMPARE(panel.shadowColor->rgba(), brightness == Brightness::light ? 0xFF1B2A4Au : 0xFF050A16u);
        QCOMPARE(panel.shadowOffset, QPointF(3, 3));
        QCOMPARE(*panel.borderColor, theme.style.borderColor);
        QCOMPARE(panel.borderWidth, 2.0);
    }
    // Without the outline a panel has no border, even when it is given a colour of its own.
    QVERIFY(!theme.style.panel(false, Qt::red).borderColor);

    const MenuStyle menu = theme.menu();
    // The outlined palette drops the menu's elevation and uses its own border instead.
    QCOMPARE(menu.elevation, outlined ? 0.0 : 3.0);
    QCOMPARE(menu.border, outlined ? theme.borderSide() : (BorderSide{theme.colors.outlineVariant(), 1}));
    QCOMPARE(menu.paddingVertical, 6.0);
    QCOMPARE(menu.paddingHorizontal, 0.0);
    QCOMPARE(theme.dialog().border.isNone(), !outlined);
    QCOMPARE(theme.fab().border.isNone(), !outlined);
}

void TestTheme::panelPaintsTheShadowOutsideItsBody()
{
    const Theme theme = buildTheme(AppPalette::scatola, Brightness::light);
    // 40 by 40 pixels leaves room beyond the 30 by 30 panel for a shadow offset by 3 in each
    // direction.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    theme.style.panel(true, theme.style.accent).paint(painter, QRectF(0, 0, 30, 30));
    painter.end();
    // Sampled in the middle column, clear of the rounded corners.
    QCOMPARE(image.pixel(15, 15), theme.style.accent.rgba());
    QCOMPARE(image.pixel(15, 0), theme.style.borderColor.rgba()); // the 2-pixel border
    QCOMPARE(image.pixel(15, 1), theme.style.borderColor.rgba());
    // The shadow spans 3 to 33 on each axis, so y = 32, just below the 30-pixel body, is shadow,
    // while y = 34 is past it and stays clear.
    QCOMPARE(image.pixel(18, 32), theme.style.hardShadow->rgba()); // 3 below, unblurred
    QCOMPARE(qAlpha(image.pixel(18, 34)), 0);
}

void TestTheme::styleLerp()
{
    const KelvaraStyle plain = buildTheme(AppPalette::scaffale, Brightness::light).style;
    const KelvaraStyle boxed = buildTheme(AppPalette::scatola, Brightness::light).style;

    // With no target the style comes back unchanged.
    QCOMPARE(plain.lerp(std::nullopt, 0.5), plain);
    const KelvaraStyle half = plain.lerp(boxed, 0.5);
    // 12 is halfway between the card radii of scaffale and scatola, 10 and 14, just as 1.5 lies
    // between their border widths of 1 and 2.
    QCOMPARE(half.radius, 12.0);
    QCOMPARE(half.borderWidth, 1.5);
    // 0x1E2733 to 0xC91A09, channel by channel.
    QCOMPARE(half.accent, QColor(0x74, 0x21, 0x1E));
    QCOMPARE(half.onAccent, QColor(Qt::white));
    // The shadow fades in: its colour at half opacity.
    QVERIFY(half.hardShadow);
    QCOMPARE(half.hardShadow->rgb(), boxed.hardShadow->rgb());
    // Full alpha 255 times 0.5 is 127.5, which comes out as 128.
    QCOMPARE(half.hardShadow->alpha(), 128);
    // And out.
    QCOMPARE(boxed.lerp(plain, 1.0).hardShadow->alpha(), 0);
    QCOMPARE(plain.lerp(boxed, 0.0).hardShadow->alpha(), 0);
    QCOMPARE(plain.lerp(boxed, 1.0), boxed);
}

void TestTheme::themeLerpEndsAtBothThemes()
{
    const Theme from = buildTheme(AppPalette::scaffale, Brightness::light);
    const Theme to = buildTheme(AppPalette::mattoncino, Brightness::dark);
    // At 0 only the colours are compared, while at 1 the whole theme must equal the target.
    QCOMPARE(Theme::lerp(from, to, 0).colors.colors, from.colors.colors);
    QCOMPARE(Theme::lerp(from, to, 1), to);
    const Theme half = Theme::lerp(from, to, 0.5);
    QCOMPARE(half.colors.surface(), lerpColor(from.colors.surface(), to.colors.surface(), 0.5));
    // 13 is halfway between the card radii of scaffale (10) and mattoncino (16).
    QCOMPARE(half.card().radius, 13.0);
}

void TestTheme::textStylesUseTheHeadingFontAndWeights_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<TextRole>("role");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<double>("size");
    QTest::newRow("scatola displaySmall") << AppPalette::scatola << TextRole::displaySmall << "Fredoka" << 800 << 36.0;
    QTest::newRow("scatola headlineLarge") << AppPalette::scatola << TextRole::headlineLarge << "Fredoka" << 800 << 32.0;
    QTest::newRow("scatola headlineMedium") << AppPalette::scatola << TextRole::headlineMedium << "Fredoka" << 700 << 28.0;
    QTest::newRow("scatola headlineSmall") << AppPalette::scatola << TextRole::headlineSmall << "Fredoka" << 700 << 24.0;
    QTest::newRow("scatola titleLarge") << AppPalette::scatola << TextRole::titleLarge << "Fredoka" << 700 << 22.0;
    QTest::newRow("scatola titleMedium") << AppPalette::scatola << TextRole::titleMedium << "Fredoka" << 700 << 16.0;
    // titleSmall and displayLarge keep the body font, even though the heading font covers the
    // roles around them.
    QTest::newRow("scatola titleSmall keeps the body") << AppPalette::scatola << TextRole::titleSmall << "Nunito" << 500 << 14.0;
    QTest::newRow("scatola displayLarge keeps the body") << AppPalette::scatola << TextRole::displayLarge << "Nunito" << 400 << 57.0;
    QTest::newRow("scatola bodyMedium") << AppPalette::scatola << TextRole::bodyMedium << "Nunito" << 400 << 14.0;
    QTest::newRow("scatola labelMedium") << AppPalette::scatola << TextRole::labelMedium << "Nunito" << 500 << 12.0;
    QTest::newRow("scaffale titleLarge") << AppPalette::scaffale << TextRole::titleLarge << "Rubik" << 700 << 22.0;
    QTest::newRow("scaffale bodySmall") << AppPalette::scaffale << TextRole::bodySmall << "Rubik" << 400 << 12.0;
    // mattoncino's heading family is Nunito as well, here at weight 800.
    QTest::newRow("mattoncino displaySmall") << AppPalette::mattoncino << TextRole::displaySmall << "Nunito" << 800 << 36.0;
}

void TestTheme::textStylesUseTheHeadingFontAndWeights()
{
    QFETCH(AppPalette, palette);
    QFETCH(TextRole, role);
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(double, size);
    const TextStyle style = buildTheme(palette, Brightness::dark).text.style(role);
    QCOMPARE(style.family, family);
    QCOMPARE(style.weight, weight);
    QCOMPARE(style.size, size);
    // The shipped font answers for it (Fredoka ships its bold only).
    const QFontInfo info(style.font());
    QCOMPARE(info.family(), family);
    // Sizes are in pixels, and QFontInfo gives whole pixels, so the expected size is rounded.
    QCOMPARE(info.pixelSize(), qRound(size));
}

void TestTheme::styleSheetIsAcceptedForEveryTheme_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    addPairRows();
}

void TestTheme::styleSheetIsAcceptedForEveryTheme()
{
    QFETCH(AppPalette, palette);
    QFETCH(Brightness, brightness);
    const Theme theme = buildTheme(palette, brightness);
    const QString sheet = styleSheetFor(theme);
    // Qt warns about a sheet it cannot parse when it is first used.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
    qApp->setStyleSheet(sheet);
    QWidget widget;
    // Polishing a widget makes Qt parse the application sheet, which is when bad syntax is
    // reported.
    widget.ensurePolished();
    // Clears the sheet so that the next row starts without it.
    qApp->setStyleSheet(QString());
    QVERIFY(sheet.contains(theme.colors.primary().name()));
    QCOMPARE(qPaletteFor(theme).color(QPalette::Window), theme.colors.surface());
    QCOMPARE(qPaletteFor(theme).color(QPalette::Highlight), theme.colors.primary());
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
