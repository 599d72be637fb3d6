/*
 * Builds a Theme from a palette and a brightness and holds the one current Theme. buildColorScheme
 * starts from the generated scheme and overwrites twenty roles with the palette's tones.
 * buildTheme adds the fonts and KelvaraStyle from the same PaletteSpec. The Theme methods work out
 * each control's settings from those values on every call. setCurrentTheme replaces the stored
 * theme and signals ThemeNotifier, and Theme::lerp blends two themes during a transition.
 */
#include "ui/theme/theme.h"

#include "ui/theme/palette_table.h"
#include "ui/theme/theme_colors_generated.h"

namespace kelvara::ui {

namespace {

Theme &currentTheme()
{
    // The theme is built on first use, so Theme::current returns a full theme even before anything
    // sets one.
    static Theme theme = buildTheme(AppPalette::scaffale, Brightness::light);
    return theme;
}

} // namespace

ColorScheme buildColorScheme(AppPalette palette, Brightness brightness)
{
    // The second index is 1 for the dark scheme and 0 for the light one.
    const auto &generated = generated::schemes[static_cast<int>(palette)][brightness == Brightness::dark ? 1 : 0];
    ColorScheme scheme;
    scheme.brightness = brightness;
    for (int i = 0; i < kColorRoleCount; ++i)
        scheme.colors[i] = QColor::fromRgba(generated.colors[i]);
    const Tones &tones = paletteSpec(palette).tones(brightness);
    // This runs after the generated colours, so the palette's tone wins for every role it lists;
    // every other role keeps its generated colour.
    for (const ToneRole &role : toneRoles())
        scheme.set(role.role, QColor::fromRgba(tones.*role.tone));
    // The tint is fully transparent, so anything that reads surfaceTint adds no colour.
    scheme.set(ColorRole::surfaceTint, QColor(0, 0, 0, 0));
    return scheme;
}

Theme buildTheme(AppPalette palette, Brightness brightness)
{
    const PaletteSpec &spec = paletteSpec(palette);
    const Tones &tones = spec.tones(brightness);
    Theme theme;
    theme.palette = palette;
    theme.brightness = brightness;
    theme.outlined = spec.outlined;
    theme.colors = buildColorScheme(palette, brightness);
    theme.text = buildTextTheme(spec.bodyFont, spec.headingFont);
    KelvaraStyle &style = theme.style;
    style.accent = QColor::fromRgba(tones.accent);
    style.onAccent = QColor::fromRgba(tones.onAccent);
    style.fab = QColor::fromRgba(tones.fab);
    style.onFab = QColor::fromRgba(tones.onFab);
    style.radius = spec.radius;
    style.borderWidth = spec.borderWidth;
    // This reads theme.colors, so it must come after buildColorScheme above.
    style.borderColor = spec.outlined ? theme.colors.outline() : theme.colors.outlineVariant();
    // Otherwise hardShadow stays empty, and panel passes that on as a panel without a shadow.
    if (tones.hardShadow)
        style.hardShadow = QColor::fromRgba(*tones.hardShadow);
    return theme;
}

const Theme &Theme::current()
{
    return currentTheme();
}

Theme Theme::lerp(const Theme &a, const Theme &b, double t)
{
    // Starting from b gives the target's palette, brightness, outlined flag and text at every t;
    // only the colours and the style are blended.
    Theme result = b;
    result.colors = ColorScheme::lerp(a.colors, b.colors, t);
    result.style = a.style.lerp(b.style, t);
    return result;
}

TopBarStyle Theme::topBar() const
{
    return {colors.surface(), borderSide(), 0, text.style(TextRole::titleLarge), colors.onSurface()};
}

CardStyle Theme::card() const
{
    return {colors.surfaceContainerLow(), 0, style.radius, borderSide()};
}

MenuStyle Theme::menu() const
{
    MenuStyle menu;
    menu.color = colors.surfaceContainerLow();
    menu.radius = style.radius;
    menu.border = outlined ? borderSide() : BorderSide{colors.outlineVariant(), 1};
    menu.elevation = outlined ? 0 : 3;
    menu.surfaceTint = QColor(0, 0, 0, 0);
    return menu;
}

InputStyle Theme::input() const
{
    InputStyle input;
    input.fill = colors.surfaceContainerLow();
    // Inputs get 4 less than the panel radius: the palette radii 10, 16 and 14 give 6, 12 and 10.
    input.radius = style.radius - 4;
    input.enabledBorder = borderSide();
    input.focusedBorder = {colors.primary(), 2};
    input.hoveredBorder = {colors.onSurface(), 1};
    input.errorBorder = {colors.error(), 1};
    input.disabledBorder = {withOpacity(colors.onSurface(), 0.12), 1};
    input.labelColor = colors.onSurfaceVariant();
    input.focusedLabelColor = colors.primary();
    return input;
}

ChipStyle Theme::chip() const
{
    return {borderSide(), 8};
}

ButtonColors Theme::button(ButtonKind kind) const
{
    const QColor none(0, 0, 0, 0);
    switch (kind) {
    case ButtonKind::outlined:
    case ButtonKind::text:
        return {none, colors.primary()};
    case ButtonKind::filled:
        return {colors.primary(), colors.onPrimary()};
    case ButtonKind::tonal:
        return {colors.secondaryContainer(), colors.onSecondaryContainer()};
    case ButtonKind::danger:
        return {colors.error(), colors.onError()};
    case ButtonKind::fab:
        return {style.fab, style.onFab};
    }
    // This is reached only for a value outside the enum, and it falls back to the outlined
    // colours.
    return {none, colors.primary()};
}

ButtonColors Theme::chipColors(bool selected) const
{
    if (selected)
        return {colors.secondaryContainer(), colors.onSecondaryContainer()};
    return {QColor(0, 0, 0, 0), colors.onSurfaceVariant()};
}

NavigationStyle Theme::rail() const
{
    NavigationStyle rail;
    rail.background = colors.surface();
    rail.indicator = colors.secondaryContainer();
    rail.selectedIcon = colors.onSecondaryContainer();
    rail.unselectedIcon = colors.onSurfaceVariant();
    rail.selectedLabel = text.style(TextRole::labelMedium);
    rail.selectedLabel.weight = 700;
    rail.unselectedLabel = text.style(TextRole::labelMedium);
    rail.selectedLabelColor = colors.onSurface();
    rail.unselectedLabelColor = colors.onSurfaceVariant();
    return rail;
}

NavigationStyle Theme::bottomBar() const
{
    // Starting from the rail keeps the indicator and icon colours the same; only the background
    // and labels change.
    NavigationStyle bar = rail();
    bar.background = colors.surfaceContainer();
    bar.unselectedLabel.size = 11;
    bar.unselectedLabel.letterSpacing = 0;
    // Selected and unselected labels share the 11-pixel size with no letter spacing and differ
    // only by weight 700.
    bar.selectedLabel = bar.unselectedLabel;
    bar.selectedLabel.weight = 700;
    return bar;
}

FabStyle Theme::fab() const
{
    return {style.fab, style.onFab, 16, outlined ? borderSide() : BorderSide{}};
}

DialogStyle Theme::dialog() const
{
    // Dialog corners are 8 larger than panel corners, so a radius of 14 gives 22.
    return {colors.surfaceContainerLow(), style.radius + 8, outlined ? borderSide() : BorderSide{}};
}

MessageStyle Theme::messages() const
{
    return {true, colors.inverseSurface(), colors.onInverseSurface(), colors.inversePrimary()};
}

ThemeNotifier &ThemeNotifier::instance()
{
    // Held behind a pointer, the notifier is not destroyed along with the other statics at exit.
    static ThemeNotifier *notifier = new ThemeNotifier;
    return *notifier;
}

void setCurrentTheme(const Theme &theme, ThemeNotification notification)
{
    // Equality compares every colour, font and style value. With ThemeNotification::always, even
    // an identical theme is stored and announced.
    if (currentTheme() == theme && notification == ThemeNotification::whenChanged)
        return;
    currentTheme() = theme;
    Q_EMIT ThemeNotifier::instance().changed();
}

} // namespace kelvara::ui
