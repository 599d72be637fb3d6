/*
 * Turns a Theme into the three things Qt's own widgets read: a QPalette, the application font and
 * one style sheet string. The style sheet is built group by group into a list of rule strings and
 * joined at the end. Small helpers format colours, lengths and border sides as style-sheet text.
 * buttonRules derives the hover, pressed and disabled backgrounds of a button kind from its
 * resting colours, and the button and chip rules both use it. Nothing is kept between calls, so
 * the same theme always gives the same palette, font and sheet.
 */
#include "ui/theme/theme_qt.h"

#include <cmath>

#include <QStringList>

namespace kelvara::ui {

namespace {

// Opaque colours are written as "#rrggbb". Any other alpha is written as rgba() with the alpha
// left on QColor's 0–255 integer scale, so a colour at alpha 31 gives "rgba(r, g, b, 31)".
QString css(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// std::lround rounds to the nearest whole pixel, with halves going away from zero: 2.5 gives "3px"
// and 1.4 gives "1px". Sub-pixel lengths from the theme are lost here.
QString px(double length)
{
    return QString::number(std::lround(length)) + QStringLiteral("px");
}

// A side that isNone becomes the keyword "none". Otherwise a width of 1 with an opaque colour
// gives "1px solid #rrggbb".
QString border(const BorderSide &side)
{
    if (side.isNone())
        return QStringLiteral("none");
    return px(side.width) + QStringLiteral(" solid ") + css(side.color);
}

// The rules of one button kind: its colours at rest, hovered (8 % state layer), pressed
// (10 %) and disabled.
QString buttonRules(const QString &selector, const QColor &background, const QColor &foreground,
                    const QString &borderRule, const Theme &theme)
{
    // Only an opaque background is blended for hover and pressed, so base equals the background
    // wherever it is used.
    const QColor base = background.alpha() == 0 ? theme.colors.surface() : background;
    // A transparent kind stays transparent when disabled. Every kind with a fill gets onSurface at
    // 12 % instead.
    const QColor disabledBackground = background.alpha() == 0 ? background : withOpacity(theme.colors.onSurface(), 0.12);
    const QString rest = background.alpha() == 0 ? QStringLiteral("transparent") : css(background);
    // Hover (8 %) and pressed (10 %) tint a transparent kind with see-through foreground. For a
    // kind with a fill, they blend the foreground into the background, which gives an opaque
    // colour.
    const QString hover = background.alpha() == 0 ? css(withOpacity(foreground, 0.08)) : css(blend(base, foreground, 0.08));
    const QString pressed = background.alpha() == 0 ? css(withOpacity(foreground, 0.10)) : css(blend(base, foreground, 0.10));
    // The four rules share one selector. :checked takes the pressed colour, so checkable buttons
    // and chips show their selection with it. Disabled text is onSurface at 38 % whatever the
    // kind.
    return QStringLiteral("%1 { background: %2; color: %3; border: %4; }\n"
                          "%1:hover { background: %5; }\n"
                          "%1:pressed, %1:checked { background: %6; }\n"
                          "%1:disabled { background: %7; color: %8; }\n")
        .arg(selector, rest, css(foreground), borderRule, hover, pressed, css(disabledBackground),
             css(withOpacity(theme.colors.onSurface(), 0.38)));
}

} // namespace

// setColor without a colour group sets the Active, Inactive and Disabled groups alike. The lines
// after the role list then override only the Disabled group.
QPalette qPaletteFor(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    QPalette palette;
    // Captures the palette by reference, so each call fills the local palette that is returned at
    // the end.
    const auto set = [&](QPalette::ColorRole role, const QColor &color) { palette.setColor(role, color); };
    set(QPalette::Window, c.surface());
    set(QPalette::WindowText, c.onSurface());
    set(QPalette::Base, c.surfaceContainerLow());
    set(QPalette::AlternateBase, c.surfaceContainer());
    set(QPalette::Text, c.onSurface());
    set(QPalette::PlaceholderText, c.onSurfaceVariant());
    set(QPalette::Button, c.surfaceContainerHigh());
    set(QPalette::ButtonText, c.onSurface());
    set(QPalette::BrightText, c.error());
    set(QPalette::Highlight, c.primary());
    set(QPalette::HighlightedText, c.onPrimary());
    set(QPalette::Link, c.primary());
    set(QPalette::LinkVisited, c.tertiary());
    set(QPalette::ToolTipBase, c.inverseSurface());
    set(QPalette::ToolTipText, c.onInverseSurface());
    set(QPalette::Light, c.surfaceContainerLowest());
    set(QPalette::Midlight, c.surfaceContainerHigh());
    set(QPalette::Mid, c.outlineVariant());
    set(QPalette::Dark, c.outline());
    set(QPalette::Shadow, c.shadow());
    // Every text-like role shares one disabled colour, so disabled text in plain Qt widgets
    // matches the style sheet's 38 % rules.
    const QColor disabledText = withOpacity(c.onSurface(), 0.38);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // Disabled buttons and the disabled highlight get the same 12 % onSurface fill that
    // buttonRules gives a disabled filled button.
    palette.setColor(QPalette::Disabled, QPalette::Button, withOpacity(c.onSurface(), 0.12));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(c.onSurface(), 0.12));
    return palette;
}

QFont applicationFontFor(const Theme &theme)
{
    // Only the body font is returned. The style sheet's font-size and font-weight rules resize
    // text on top of this family.
    return theme.text.font(TextRole::bodyMedium);
}

QString styleSheetFor(const Theme &theme)
{
    // Rules are appended in a fixed order and joined with no separator, and each string ends in
    // its own newline. Where two rules are equally specific the later one wins, which the field
    // states and button kinds below rely on.
    const ColorScheme &c = theme.colors;
    QStringList rules;

    // The tooltip rule takes only the size of bodySmall. Its family comes from the application
    // font.
    const TextStyle &tip = theme.text.style(TextRole::bodySmall);
    rules << QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 4px; padding: 4px 8px; "
                            "font-size: %3; }\n")
                 .arg(css(c.inverseSurface()), css(c.onInverseSurface()), px(tip.size));

    // Menus: the entries made by menuItem draw themselves; plain actions get the same height.
    const MenuStyle menu = theme.menu();
    // QString::arg takes at most nine arguments in one call, so %10 (the separator colour) is
    // filled by the second arg. Each separator takes 1 px plus margins of 7 and 8, which is 16 px
    // of height.
    rules << QStringLiteral("QMenu { background: %1; border: %2; border-radius: %3; padding: %4 %5; }\n"
                            "QMenu::item { padding: 0px 16px; min-height: %6; color: %7; background: transparent; }\n"
                            "QMenu::item:selected { background: %8; }\n"
                            "QMenu::item:disabled { color: %9; }\n"
                            "QMenu::separator { height: 1px; background: %10; margin: 7px 0px 8px 0px; }\n")
                 .arg(css(menu.color), border(menu.border), px(menu.radius), px(menu.paddingVertical),
                      px(menu.paddingHorizontal), px(menu.itemHeight), css(c.onSurface()),
                      css(blend(menu.color, c.onSurface(), 0.08)), css(withOpacity(c.onSurface(), 0.38)))
                 .arg(css(theme.divider()));

    // Input fields: the content keeps its place whatever the width of the outline.
    const InputStyle input = theme.input();
    // Drop-down fields are drawn by KelvaraProxyStyle.
    const QString fields = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit");
    // Each state subtracts its own border width from the padding, so border plus padding stays the
    // same. With the inset of 2, a 1 px outline gets a padding of 9px 13px, and a 2 px focus
    // outline gets 8px 12px. In both cases the total is 10 vertically and 14 horizontally, so the
    // text does not shift.
    const auto fieldState = [&](const QString &state, const BorderSide &side) {
        QStringList selectors;
        // Appends the state to every field selector. ":hover" gives "QLineEdit:hover,
        // QPlainTextEdit:hover, QTextEdit:hover". An empty state gives the bare list back.
        for (const QString &field : fields.split(QStringLiteral(", ")))
            selectors << field + state;
        const double inset = 2;
        return QStringLiteral("%1 { border: %2; padding: %3 %4; }\n")
            .arg(selectors.join(QStringLiteral(", ")), border(side), px(8 + inset - side.width),
                 px(12 + inset - side.width));
    };
    // The base rule carries fill, radius, text and selection colours. Border and padding come only
    // from the fieldState rules that follow.
    rules << QStringLiteral("%1 { background: %2; color: %3; border-radius: %4; selection-background-color: %5; "
                            "selection-color: %6; min-height: 24px; }\n")
                 .arg(fields, css(input.fill), css(c.onSurface()), px(input.radius), css(c.primary()), css(c.onPrimary()));
    // The empty state gives the resting outline that every field starts with.
    rules << fieldState(QString(), input.enabledBorder);
    // Hovering never narrows the outline. If the hovered border is not wider than the enabled one,
    // its colour is drawn at the enabled width.
    rules << fieldState(QStringLiteral(":hover"), input.hoveredBorder.width > input.enabledBorder.width
                                                     ? input.hoveredBorder
                                                     : BorderSide{input.hoveredBorder.color, input.enabledBorder.width});
    // The focus border is used as it is. fieldState adjusts the padding if its width differs from
    // the resting outline's.
    rules << fieldState(QStringLiteral(":focus"), input.focusedBorder);
    // The error rule matches the property that markInputError sets, and its width is at least the
    // enabled width. It comes after :focus, so a focused field with an error keeps the error
    // colour.
    rules << fieldState(QStringLiteral("[kelvaraError=\"true\"]"), {input.errorBorder.color, qMax(input.errorBorder.width, input.enabledBorder.width)});
    // The :disabled rule is the last state, so it overrides hover, focus and error, and it always
    // keeps the resting width.
    rules << fieldState(QStringLiteral(":disabled"), {input.disabledBorder.color, input.enabledBorder.width});
    // The disabled text colour matches the 38 % used for disabled text in the palette.
    rules << QStringLiteral("QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %1; }\n")
                 .arg(css(withOpacity(c.onSurface(), 0.38)));
    // A drop-down's popup list takes the menu's fill, border and 8 % selection tint, so it looks
    // like a menu.
    rules << QStringLiteral("QComboBox QAbstractItemView { background: %1; border: %2; outline: 0px; "
                            "selection-background-color: %3; selection-color: %4; }\n")
                 .arg(css(menu.color), border(menu.border), css(blend(menu.color, c.onSurface(), 0.08)), css(c.onSurface()));
    // Fields inside a component that draws their outline itself (an editable drop-down too).
    rules << QStringLiteral("*[kelvaraBare=\"true\"], *[kelvaraBare=\"true\"]:hover, *[kelvaraBare=\"true\"]:focus, "
                            "QComboBox QLineEdit, QComboBox QLineEdit:hover, QComboBox QLineEdit:focus "
                            "{ background: transparent; border: none; padding: 0px; }\n");

    // Buttons: a stadium 40 high; by kind through the property kelvaraButton.
    const TextStyle &label = theme.text.style(TextRole::labelLarge);
    // A radius of 20 on a minimum height of 40 gives fully round ends. The weight is passed as a
    // plain number through its own arg call.
    rules << QStringLiteral("QPushButton { border-radius: 20px; padding: 0px 24px; min-height: 40px; font-size: %1; "
                            "font-weight: %2; }\n")
                 .arg(px(label.size))
                 .arg(label.weight);
    // Fetches a kind's colours from the theme and passes them to buttonRules with the given
    // border.
    const auto kindRules = [&](const QString &selector, ButtonKind kind, const QString &borderRule) {
        const ButtonColors colors = theme.button(kind);
        return buttonRules(selector, colors.background, colors.foreground, borderRule, theme);
    };
    // Plain QPushButtons with no kind get the outlined colours and a 1 px outline border. The
    // property selectors below are more specific, so each kind overrides these.
    rules << kindRules(QStringLiteral("QPushButton"), ButtonKind::outlined, border({c.outline(), 1}));
    rules << kindRules(QStringLiteral("QPushButton[kelvaraButton=\"filled\"]"), ButtonKind::filled, QStringLiteral("none"));
    rules << kindRules(QStringLiteral("QPushButton[kelvaraButton=\"tonal\"]"), ButtonKind::tonal, QStringLiteral("none"));
    rules << kindRules(QStringLiteral("QPushButton[kelvaraButton=\"danger\"]"), ButtonKind::danger, QStringLiteral("none"));
    rules << kindRules(QStringLiteral("QPushButton[kelvaraButton=\"text\"]"), ButtonKind::text, QStringLiteral("none"));
    // Placed after the text kind's rules so that its narrower padding replaces the 24 px of the
    // general QPushButton rule.
    rules << QStringLiteral("QPushButton[kelvaraButton=\"text\"] { padding: 0px 12px; }\n");
    const FabStyle fab = theme.fab();
    // The FAB takes its border from the theme's FabStyle. Its shape rule follows and replaces the
    // 20 px radius and 40 px height.
    rules << kindRules(QStringLiteral("QPushButton[kelvaraButton=\"fab\"]"), ButtonKind::fab, border(fab.border));
    rules << QStringLiteral("QPushButton[kelvaraButton=\"fab\"] { border-radius: %1; min-height: 56px; padding: 0px 20px 0px 16px; }\n")
                 .arg(px(fab.radius));

    // Chips: 32 high, the palette's outline, corners of 8 whatever the palette.
    const ChipStyle chip = theme.chip();
    // Chips use the same labelLarge size and weight as buttons.
    const TextStyle &chipLabel = theme.text.style(TextRole::labelLarge);
    // chipColors(false) gives the resting colours and chipColors(true) the selected ones. The
    // selected pair only replaces the :checked colours set by buttonRules.
    const ButtonColors chipColors = theme.chipColors(false);
    const ButtonColors selectedChip = theme.chipColors(true);
    rules << buttonRules(QStringLiteral("*[kelvaraChip=\"true\"]"), chipColors.background, chipColors.foreground,
                         border(chip.border), theme);
    // This rule is written after buttonRules, so its :checked colours win over the pressed colour
    // that buttonRules gave to :checked.
    rules << QStringLiteral("*[kelvaraChip=\"true\"] { border-radius: %1; min-height: 32px; padding: 0px 12px; font-size: %2; "
                            "font-weight: %3; }\n"
                            "*[kelvaraChip=\"true\"]:checked { background: %4; color: %5; }\n")
                 .arg(px(chip.radius), px(chipLabel.size))
                 .arg(chipLabel.weight)
                 .arg(css(selectedChip.background), css(selectedChip.foreground));

    // Icon buttons: round, with a state layer.
    rules << QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 20px; padding: 8px; }\n"
                            "QToolButton:hover { background: %1; }\n"
                            "QToolButton:pressed, QToolButton:checked { background: %2; }\n")
                 .arg(css(withOpacity(c.onSurfaceVariant(), 0.08)), css(withOpacity(c.onSurfaceVariant(), 0.12)));

    // Scroll bars: a slim handle, no arrows.
    rules << QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }\n"
                            "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }\n"
                            "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }\n"
                            "QScrollBar::handle:hover { background: %2; }\n"
                            "QScrollBar::handle:vertical { min-height: 32px; }\n"
                            "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n"
                            "QScrollBar[kelvaraIdle=\"true\"]::handle, QScrollBar[kelvaraIdle=\"true\"]::handle:hover "
                            "{ background: transparent; }\n")
                 .arg(css(withOpacity(c.onSurfaceVariant(), 0.35)), css(withOpacity(c.onSurfaceVariant(), 0.6)));

    // Tabs: flat on the page's ground over a divider; the current one in primary on a 3 px line.
    rules << QStringLiteral("QTabBar { background: transparent; }\n"
                            "QTabBar::tab { background: transparent; border: none; border-bottom: 1px solid %1; "
                            "color: %2; min-height: 24px; padding: 12px 16px 11px 16px; font-size: %4; font-weight: %5; }\n"
                            "QTabBar::tab:selected { color: %3; border-bottom: 3px solid %3; padding-bottom: 9px; }\n"
                            "QTabBar::tab:hover { background: %6; }\n")
                 .arg(css(theme.divider()), css(c.onSurfaceVariant()), css(c.primary()), px(label.size))
                 .arg(label.weight)
                 .arg(css(withOpacity(c.onSurfaceVariant(), 0.08)));

    // Matches the property that createDivider sets, so a divider is its 1 px frame filled with the
    // divider colour.
    rules << QStringLiteral("QFrame[kelvaraDivider=\"true\"] { background: %1; border: none; }\n").arg(css(theme.divider()));
    // Joined with an empty separator, because every rule already ends in a newline.
    return rules.join(QString());
}

} // namespace kelvara::ui
