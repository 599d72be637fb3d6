#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace kelvara::ui {

enum class IconForm { outlined, filled };

// The one set of symbols every screen draws: the shipped Material Symbols icon `name`
// (its Material Symbols name, "undo", "inventory_2"; listed in tools/assets/icons.txt).
// Drawn in `color`, or without one in the application palette's window-text colour of
// the moment it is painted, so it follows the theme; disabled at 38 % opacity. An
// unknown name gives a null icon and a warning in the log.
QIcon icon(const QString &name, IconForm form = IconForm::outlined, const QColor &color = QColor());
QIcon icon(const QString &name, const QColor &color, IconForm form = IconForm::outlined);

// Whether the icon is shipped.
bool hasIcon(const QString &name, IconForm form = IconForm::outlined);

} // namespace kelvara::ui
