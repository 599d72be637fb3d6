#pragma once

#include <functional>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kelvara::ui {

enum class IconForm { outlined, filled };

// The one set of symbols every screen draws: the shipped Material Symbols icon `name`
// (its Material Symbols name, "undo", "inventory_2"; listed in tools/assets/icons.txt).
// Drawn in `color`; without one it is a mask (QIcon::isMask) that takes the colour of where it
// is drawn: inside a button (QPushButton, QToolButton) the button's text colour of the moment,
// which the style sheet gives by kind and state (onFab on the add button, onSecondaryContainer
// on a tonal button or a selected chip, ...); elsewhere the application palette's window-text
// colour, so it follows the theme. Disabled at 38 % opacity. An unknown name gives a null
// icon and a warning in the log.
QIcon icon(const QString &name, IconForm form = IconForm::outlined, const QColor &color = QColor());
QIcon icon(const QString &name, const QColor &color, IconForm form = IconForm::outlined);

// The icon drawn in `color` at `size` × `size` for a screen of `ratio`, drawn once and kept (for
// views that paint many rows themselves).
QPixmap symbolPixmap(const QString &name, const QColor &color, int size, qreal ratio,
                     IconForm form = IconForm::outlined);

// Whether the icon is shipped.
bool hasIcon(const QString &name, IconForm form = IconForm::outlined);

// A mask icon (an uncoloured symbol above) drawn in the colour `colorOf` gives each time it is
// drawn, at 38 % in the disabled mode; any other icon unchanged. The style puts the symbols of
// buttons through it.
QIcon tintedIcon(const QIcon &icon, std::function<QColor()> colorOf);

} // namespace kelvara::ui
