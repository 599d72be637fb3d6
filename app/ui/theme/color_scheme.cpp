/*
 * Colour helpers for the theme: role names drawn from the same macro list that builds the enum,
 * per-channel linear mixing, and a whole-scheme interpolation built on that mixing.
 */
#include "ui/theme/color_scheme.h"

#include <cmath>

namespace kelvara::ui {

QString colorRoleName(ColorRole role)
{
#define KELVARA_ROLE_NAME(name) QStringLiteral(#name),
    // The table is filled in enum order by the same macro list, so a role's integer value indexes
    // its name.
    static const std::array<QString, kColorRoleCount> names = {KELVARA_COLOR_ROLES(KELVARA_ROLE_NAME)};
#undef KELVARA_ROLE_NAME
    return names[static_cast<int>(role)];
}

namespace {

int lerpChannel(int a, int b, double t)
{
    // The result is rounded, then clamped, because t outside 0 … 1 overshoots: with a 100 and b
    // 200, t 2 gives 300, which is held at 255.
    return qBound(0, static_cast<int>(std::lround(a + (b - a) * t)), 255);
}

} // namespace

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                  lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(qBound(0.0, opacity, 1.0)));
    return color;
}

QColor blend(const QColor &base, const QColor &overlay, double opacity)
{
    // The overlay's own alpha scales the opacity, so an overlay at half alpha and opacity 0.12
    // moves 0.06 of the way. The base keeps its alpha.
    QColor mixed = lerpColor(base, overlay, opacity * overlay.alphaF());
    mixed.setAlpha(base.alpha());
    return mixed;
}

ColorScheme ColorScheme::lerp(const ColorScheme &a, const ColorScheme &b, double t)
{
    ColorScheme result;
    // Brightness cannot be mixed, so it switches at the midpoint.
    result.brightness = t < 0.5 ? a.brightness : b.brightness;
    for (int i = 0; i < kColorRoleCount; ++i)
        result.colors[i] = lerpColor(a.colors[i], b.colors[i], t);
    return result;
}

} // namespace kelvara::ui
