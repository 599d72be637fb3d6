#pragma once

#include <array>

#include <QColor>
#include <QMetaType>
#include <QString>

namespace kelvara::ui {

enum class Brightness { light, dark };

// The colour roles of the interface, in the order of the generated table
// (tools/theme-colors/generate.mjs lists them alike).
#define KELVARA_COLOR_ROLES(X)                                                                             \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer)                                      \
    X(primaryFixed) X(primaryFixedDim) X(onPrimaryFixed) X(onPrimaryFixedVariant)                          \
    X(secondary) X(onSecondary) X(secondaryContainer) X(onSecondaryContainer)                              \
    X(secondaryFixed) X(secondaryFixedDim) X(onSecondaryFixed) X(onSecondaryFixedVariant)                  \
    X(tertiary) X(onTertiary) X(tertiaryContainer) X(onTertiaryContainer)                                  \
    X(tertiaryFixed) X(tertiaryFixedDim) X(onTertiaryFixed) X(onTertiaryFixedVariant)                      \
    X(error) X(onError) X(errorContainer) X(onErrorContainer)                                              \
    X(surface) X(onSurface) X(surfaceDim) X(surfaceBright)                                                 \
    X(surfaceContainerLowest) X(surfaceContainerLow) X(surfaceContainer)                                   \
    X(surfaceContainerHigh) X(surfaceContainerHighest) X(onSurfaceVariant)                                 \
    X(outline) X(outlineVariant) X(shadow) X(scrim)                                                        \
    X(inverseSurface) X(onInverseSurface) X(inversePrimary) X(surfaceTint)

#define KELVARA_ROLE_ENUM(name) name,
enum class ColorRole { KELVARA_COLOR_ROLES(KELVARA_ROLE_ENUM) };
#undef KELVARA_ROLE_ENUM

#define KELVARA_ROLE_COUNT(name) +1
inline constexpr int kColorRoleCount = 0 KELVARA_COLOR_ROLES(KELVARA_ROLE_COUNT);
#undef KELVARA_ROLE_COUNT

// The role's name as written in code ("onSurfaceVariant").
QString colorRoleName(ColorRole role);

// Every colour role of one theme. Read a role as scheme.primary() or scheme.color(role).
struct ColorScheme
{
    Brightness brightness = Brightness::light;
    std::array<QColor, kColorRoleCount> colors{};

    QColor color(ColorRole role) const { return colors[static_cast<int>(role)]; }
    void set(ColorRole role, const QColor &color) { colors[static_cast<int>(role)] = color; }

#define KELVARA_ROLE_GETTER(name)                                                                          \
    QColor name() const { return color(ColorRole::name); }
    KELVARA_COLOR_ROLES(KELVARA_ROLE_GETTER)
#undef KELVARA_ROLE_GETTER

    // Every role interpolated linearly from `a` (t = 0) to `b` (t = 1); the brightness of the
    // nearer end.
    static ColorScheme lerp(const ColorScheme &a, const ColorScheme &b, double t);

    bool operator==(const ColorScheme &) const = default;
};

// The colour between a and b at t, each channel (alpha included) interpolated linearly.
QColor lerpColor(const QColor &a, const QColor &b, double t);

// `color` with its alpha replaced by `opacity` (0 … 1).
QColor withOpacity(QColor color, double opacity);

// `overlay` at `opacity` laid over the opaque `base`: the colour of a hovered or pressed
// control (a state layer).
QColor blend(const QColor &base, const QColor &overlay, double opacity);

} // namespace kelvara::ui

Q_DECLARE_METATYPE(kelvara::ui::Brightness)
