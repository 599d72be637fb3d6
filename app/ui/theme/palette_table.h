#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QRgb>
#include <QString>

#include "preferences.h"
#include "ui/theme/color_scheme.h"

namespace kelvara::ui {

// The 25 colours of one brightness of a palette. The first twenty replace the generated
// roles of the same name; the rest feed the add button and KelvaraStyle. All opaque.
struct Tones
{
    QRgb primary;
    QRgb onPrimary;
    QRgb primaryContainer;
    QRgb onPrimaryContainer;
    QRgb secondaryContainer;
    QRgb onSecondaryContainer;
    QRgb tertiary;
    QRgb onTertiary;
    QRgb tertiaryContainer;
    QRgb onTertiaryContainer;
    QRgb surface;
    QRgb onSurface;
    QRgb onSurfaceVariant;
    QRgb outline;
    QRgb outlineVariant;
    QRgb surfaceContainerLowest;
    QRgb surfaceContainerLow;
    QRgb surfaceContainer;
    QRgb surfaceContainerHigh;
    QRgb surfaceContainerHighest;
    QRgb accent;
    QRgb onAccent;
    QRgb fab;
    QRgb onFab;
    std::optional<QRgb> hardShadow;
};

// The roles the tones set, each with its tone, in table order.
struct ToneRole
{
    ColorRole role;
    QRgb Tones::*tone;
};
const std::array<ToneRole, 20> &toneRoles();

// One look of the interface.
struct PaletteSpec
{
    Tones light;
    Tones dark;
    // Every text; the heading font replaces it in the display, headline and title styles.
    QString bodyFont;
    QString headingFont;
    // Of cards, menus and highlighted panels; inputs and dialogs derive theirs from it.
    double radius;
    // Of the outline of cards, inputs, chips (and menus, dialogs, the add button when outlined).
    double borderWidth;
    // Controls are drawn with the strong `outline` colour, which also goes round menus,
    // dialogs and the add button.
    bool outlined;

    const Tones &tones(Brightness brightness) const { return brightness == Brightness::dark ? dark : light; }
};

const PaletteSpec &paletteSpec(AppPalette palette);

// Every palette, in the order the settings page shows them.
const std::array<AppPalette, 3> &allPalettes();

// The four sample colours of a palette's card: its light primary, secondaryContainer,
// tertiary and surface, also while the dark version is shown.
std::array<QColor, 4> paletteSwatches(AppPalette palette);

} // namespace kelvara::ui
