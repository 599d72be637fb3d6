#pragma once

#include <QColor>
#include <QObject>

#include "preferences.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/kelvara_style.h"
#include "ui/theme/text_styles.h"

// The theme of the interface: one palette (AppPalette) in one brightness gives every colour,
// font, corner radius and border width.
//
// Reading it:
//   const Theme &theme = Theme::current();     // the theme shown now
//   theme.colors.primary()                    // a colour role (ColorScheme)
//   theme.text.font(TextRole::titleLarge)     // a text style as a QFont
//   theme.style.panel(bordered, color)        // KelvaraStyle: accent, fab, hard shadow, panels
//   theme.card().radius, theme.menu().border  // the settings of a standard control
// Painted widgets read Theme::current() in paintEvent; they are repainted when it changes
// (the application palette changes with it). Anything else that depends on the theme follows
// it with onThemeChanged (ui/theme/theme_widgets.h) or ThemeNotifier::changed.
namespace kelvara::ui {

// A line round a shape; a width of 0 draws none.
struct BorderSide
{
    QColor color;
    double width = 0;

    bool isNone() const { return width <= 0; }
    bool operator==(const BorderSide &) const = default;
};

struct TopBarStyle
{
    QColor background;
    // Below the bar only.
    BorderSide bottomBorder;
    // Content that scrolls under the bar does not lift it.
    double scrolledUnderElevation = 0;
    TextStyle titleStyle;
    QColor titleColor;
};

struct CardStyle
{
    QColor color;
    double elevation = 0;
    double radius = 0;
    BorderSide border;
};

struct MenuStyle
{
    QColor color;
    double radius = 0;
    BorderSide border;
    double paddingVertical = 6;
    double paddingHorizontal = 0;
    double elevation = 0;
    QColor surfaceTint;
    // Every entry made by menuItem is this high; a divider takes dividerHeight.
    double itemHeight = 44;
    double dividerHeight = 16;
};

// An input field: a filled, outlined box whose label floats into the outline's gap when
// the field has focus or content.
struct InputStyle
{
    QColor fill;
    double radius = 0;
    // The outline while enabled and neither focused, hovered nor in error.
    BorderSide enabledBorder;
    // The outline of the other states, in their usual colours.
    BorderSide focusedBorder;
    BorderSide hoveredBorder;
    BorderSide errorBorder;
    BorderSide disabledBorder;
    // Space left on either side of the floating label in the outline.
    double labelGap = 4;
    QColor labelColor;
    QColor focusedLabelColor;
    bool dense = false;
};

struct ChipStyle
{
    BorderSide border;
    double radius = 8;
};

enum class ButtonKind {
    // Every QPushButton without a kind: primary text inside a thin outline.
    outlined,
    // The confirming action: primary fill.
    filled,
    // A secondary action: secondaryContainer fill.
    tonal,
    // A quiet action: primary text without fill or outline (cancel).
    text,
    // A confirming action that destroys: the error colour.
    danger,
    // The floating add button: the palette's fab tones, corners of 16, outlined when the
    // palette is; 56 high.
    fab,
};

// What a button is drawn in while enabled: its fill (fully transparent for none) and its
// text and symbols.
struct ButtonColors
{
    QColor background;
    QColor foreground;
};

// The side rail and the bottom bar.
struct NavigationStyle
{
    QColor background;
    QColor indicator;
    QColor selectedIcon;
    QColor unselectedIcon;
    TextStyle selectedLabel;
    TextStyle unselectedLabel;
    QColor selectedLabelColor;
    QColor unselectedLabelColor;
};

// The floating add button.
struct FabStyle
{
    QColor background;
    QColor foreground;
    double radius = 16;
    BorderSide border;
};

struct DialogStyle
{
    QColor background;
    double radius = 0;
    BorderSide border;
};

// The messages at the bottom of the window.
struct MessageStyle
{
    bool floating = true;
    QColor background;
    QColor text;
    QColor action;
};

struct Theme
{
    AppPalette palette = AppPalette::scaffale;
    Brightness brightness = Brightness::light;
    // See PaletteSpec::outlined.
    bool outlined = false;
    ColorScheme colors;
    TextTheme text;
    KelvaraStyle style;

    // The theme shown now: buildTheme(scaffale, light) until the shell sets another.
    static const Theme &current();
    // From `a` (t = 0) to `b` (t = 1): the colour roles and KelvaraStyle interpolated, the
    // rest (palette, brightness, fonts) already that of `b`.
    static Theme lerp(const Theme &a, const Theme &b, double t);

    // The outline of cards, inputs and chips (and, when outlined, menus, dialogs and the add
    // button): KelvaraStyle's border colour at the palette's border width.
    BorderSide borderSide() const { return {style.borderColor, style.borderWidth}; }
    // The background of every page.
    QColor pageBackground() const { return colors.surface(); }

    // The settings of the standard controls.
    TopBarStyle topBar() const;
    CardStyle card() const;
    QColor divider() const { return colors.outlineVariant(); }
    MenuStyle menu() const;
    InputStyle input() const;
    ChipStyle chip() const;
    ButtonColors button(ButtonKind kind) const;
    ButtonColors chipColors(bool selected) const;
    // Icon buttons (QToolButton): their symbols.
    QColor iconButtonForeground() const { return colors.onSurface(); }
    NavigationStyle rail() const;
    NavigationStyle bottomBar() const;
    FabStyle fab() const;
    DialogStyle dialog() const;
    MessageStyle messages() const;

    bool operator==(const Theme &) const = default;
};

// The theme of `palette` in `brightness`. Pure.
Theme buildTheme(AppPalette palette, Brightness brightness);

// The colour scheme of buildTheme: the standard seed generation from the tone `primary`
// with the palette's twenty tones laid over it and a transparent surface tint.
ColorScheme buildColorScheme(AppPalette palette, Brightness brightness);

// Tells the interface that the current theme changed. UI thread only.
class ThemeNotifier : public QObject
{
    Q_OBJECT
public:
    static ThemeNotifier &instance();

Q_SIGNALS:
    void changed();

private:
    ThemeNotifier() = default;
};

enum class ThemeNotification { whenChanged, always };
// Makes `theme` current and emits ThemeNotifier::changed when it differs (or always). The
// theme controller calls it; tests may too.
void setCurrentTheme(const Theme &theme, ThemeNotification notification = ThemeNotification::whenChanged);

} // namespace kelvara::ui
