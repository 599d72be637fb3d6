#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

#include "ui/theme/theme.h"

// How a theme reaches Qt's own widgets: the application palette, the default font and one
// style sheet. Pure functions of the theme; ThemeController applies them.
namespace kelvara::ui {

// The colour roles mapped onto Qt's palette roles (Window = surface, Base = the input fill,
// Highlight = primary, ...); disabled text at 38 % of onSurface.
QPalette qPaletteFor(const Theme &theme);

// The default text of the interface: bodyMedium in the palette's body font.
QFont applicationFontFor(const Theme &theme);

// The style sheet of the standard controls: menus, input fields, buttons by kind, chips,
// icon buttons, tooltips, scroll bars, dividers. The kinds are chosen with the helpers of
// ui/theme/theme_widgets.h, which set the dynamic properties it selects on.
QString styleSheetFor(const Theme &theme);

} // namespace kelvara::ui
