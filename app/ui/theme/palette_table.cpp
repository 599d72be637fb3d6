/*
 * Holds the fixed colour, font and shape tables of the three palettes and hands them out from
 * function-local statics. buildSpecs runs once, on the first paletteSpec call. It fills each
 * palette's light and dark Tones by walking rows, each naming a Tones member through a member
 * pointer, across six columns. toneRoles pairs twenty of those members with their ColorRole so the
 * theme can lay them over the generated scheme. allPalettes gives the order the palettes are shown
 * in, and paletteSwatches picks four light tones for a palette's card.
 */
#include "ui/theme/palette_table.h"

namespace kelvara::ui {

namespace {

// One tone across the six columns: scaffale light, dark, mattoncino light, dark, scatola
// light, dark.
struct ToneRow
{
    // This is a pointer to a Tones member, which lets one loop write any row into either
    // brightness of any palette.
    QRgb Tones::*tone;
    std::array<QRgb, 6> values;
};

std::array<PaletteSpec, 3> buildSpecs()
{
    // Each row gives one tone's value for the six columns, in ToneRow's order. A Tones member with
    // no row here keeps the zero it starts with, which is a fully transparent black.
    static const ToneRow rows[] = {
        {&Tones::primary, {0xFF0055BF, 0xFF7FB2FF, 0xFFC91A09, 0xFFFF7A66, 0xFF1B2A4A, 0xFFF2CD37}},
        {&Tones::onPrimary, {0xFFFFFFFF, 0xFF002A63, 0xFFFFFFFF, 0xFF3A0700, 0xFFFFF4CC, 0xFF1B2A4A}},
        {&Tones::primaryContainer, {0xFFD8E6FA, 0xFF18355E, 0xFFFBDCD5, 0xFF5C1A10, 0xFFF2CD37, 0xFF3A3410}},
        {&Tones::onPrimaryContainer, {0xFF002A63, 0xFFD8E6FA, 0xFF5E0E05, 0xFFFFDAD3, 0xFF1B2A4A, 0xFFFBE7A0}},
        {&Tones::secondaryContainer, {0xFFD8E6FA, 0xFF18355E, 0xFFF2CD37, 0xFFF2CD37, 0xFFF2CD37, 0xFFF2CD37}},
        {&Tones::onSecondaryContainer, {0xFF002A63, 0xFFD8E6FA, 0xFF3A2E00, 0xFF2A2100, 0xFF1B2A4A, 0xFF1B2A4A}},
        {&Tones::tertiary, {0xFFC91A09, 0xFFFF8A78, 0xFF0055BF, 0xFF7FB0FF, 0xFF0055BF, 0xFF7FB0FF}},
        {&Tones::onTertiary, {0xFFFFFFFF, 0xFF3A0700, 0xFFFFFFFF, 0xFF002A63, 0xFFFFFFFF, 0xFF002A63}},
        {&Tones::tertiaryContainer, {0xFFFBDCD5, 0xFF5C1A10, 0xFFD8E6FA, 0xFF18355E, 0xFFD8E6FA, 0xFF18355E}},
        {&Tones::onTertiaryContainer, {0xFF5E0E05, 0xFFFFDAD3, 0xFF002A63, 0xFFD8E6FA, 0xFF002A63, 0xFFD8E6FA}},
        {&Tones::surface, {0xFFF3F5F8, 0xFF11151A, 0xFFFBF6F0, 0xFF191512, 0xFFFFF4CC, 0xFF0F1830}},
        {&Tones::onSurface, {0xFF18202B, 0xFFE6EBF1, 0xFF2A1F1A, 0xFFF2E9E1, 0xFF1B2A4A, 0xFFF4EEDC}},
        {&Tones::onSurfaceVariant, {0xFF5F6B7A, 0xFF9AA6B5, 0xFF6B5A4E, 0xFFB3A496, 0xFF55607A, 0xFFA9B2C8}},
        {&Tones::outline, {0xFF8592A3, 0xFF6E7A8A, 0xFF8A7A6E, 0xFF8A7C70, 0xFF1B2A4A, 0xFF5A6C9A}},
        {&Tones::outlineVariant, {0xFFDAE0E8, 0xFF2B3440, 0xFFE6DACB, 0xFF3B332C, 0xFFD9CC9A, 0xFF2A3860}},
        {&Tones::surfaceContainerLowest, {0xFFFFFFFF, 0xFF0C0F13, 0xFFFFFFFF, 0xFF120F0D, 0xFFFFFFFF, 0xFF0A1124}},
        {&Tones::surfaceContainerLow, {0xFFFFFFFF, 0xFF1A2028, 0xFFFFFFFF, 0xFF241F1B, 0xFFFFFDF5, 0xFF18233F}},
        {&Tones::surfaceContainer, {0xFFEAEEF3, 0xFF212833, 0xFFF5EDE3, 0xFF2D2722, 0xFFFFEFB0, 0xFF1F2C4D}},
        {&Tones::surfaceContainerHigh, {0xFFE3E8EE, 0xFF27303C, 0xFFF0E6DA, 0xFF332C27, 0xFFFFEBA0, 0xFF24325A}},
        {&Tones::surfaceContainerHighest, {0xFFDCE2EA, 0xFF2B3440, 0xFFEADFD1, 0xFF3B332C, 0xFFFFE68C, 0xFF2A3860}},
        {&Tones::accent, {0xFF1E2733, 0xFF26303D, 0xFFC91A09, 0xFFA81B0B, 0xFFC91A09, 0xFFC91A09}},
        {&Tones::onAccent, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {&Tones::fab, {0xFFD8E6FA, 0xFF18355E, 0xFFF2CD37, 0xFFF2CD37, 0xFFC91A09, 0xFFC91A09}},
        {&Tones::onFab, {0xFF002A63, 0xFFD8E6FA, 0xFF3A2E00, 0xFF2A2100, 0xFFFFFFFF, 0xFFFFFFFF}},
    };
    // These use the same six columns. Only the last two have a value, so only that palette's
    // styles get a hard shadow, in both brightnesses.
    static const std::optional<QRgb> hardShadows[6] = {
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0xFF1B2A4A, 0xFF050A16,
    };

    // Fonts, radius, border width and outlined are given in PaletteSpec's field order; light and
    // dark start empty and are filled by the loop below. Because paletteSpec indexes this array by
    // the enum's value, its order must match AppPalette.
    std::array<PaletteSpec, 3> specs = {{
        {{}, {}, QStringLiteral("Rubik"), QStringLiteral("Rubik"), 10, 1, false},
        {{}, {}, QStringLiteral("Nunito"), QStringLiteral("Nunito"), 16, 1, false},
        {{}, {}, QStringLiteral("Nunito"), QStringLiteral("Fredoka"), 14, 2, true},
    }};
    for (int column = 0; column < 6; ++column) {
        // There are two columns per palette. Column 3, for example, gives specs[1] (3 / 2) and,
        // because 3 is odd, its dark tones.
        PaletteSpec &spec = specs[column / 2];
        Tones &tones = column % 2 == 0 ? spec.light : spec.dark;
        for (const ToneRow &row : rows)
            tones.*row.tone = row.values[column];
        // This is set apart from the rows because it is optional and not a plain QRgb.
        tones.hardShadow = hardShadows[column];
    }
    return specs;
}

} // namespace

const std::array<ToneRole, 20> &toneRoles()
{
    // There are twenty entries, each a ColorRole with the Tones member of the same name. accent,
    // onAccent, fab, onFab and hardShadow are left out; buildTheme puts those into KelvaraStyle
    // instead.
    static const std::array<ToneRole, 20> roles = {{
        {ColorRole::primary, &Tones::primary},
        {ColorRole::onPrimary, &Tones::onPrimary},
        {ColorRole::primaryContainer, &Tones::primaryContainer},
        {ColorRole::onPrimaryContainer, &Tones::onPrimaryContainer},
        {ColorRole::secondaryContainer, &Tones::secondaryContainer},
        {ColorRole::onSecondaryContainer, &Tones::onSecondaryContainer},
        {ColorRole::tertiary, &Tones::tertiary},
        {ColorRole::onTertiary, &Tones::onTertiary},
        {ColorRole::tertiaryContainer, &Tones::tertiaryContainer},
        {ColorRole::onTertiaryContainer, &Tones::onTertiaryContainer},
        {ColorRole::surface, &Tones::surface},
        {ColorRole::onSurface, &Tones::onSurface},
        {ColorRole::onSurfaceVariant, &Tones::onSurfaceVariant},
        {ColorRole::outline, &Tones::outline},
        {ColorRole::outlineVariant, &Tones::outlineVariant},
        {ColorRole::surfaceContainerLowest, &Tones::surfaceContainerLowest},
        {ColorRole::surfaceContainerLow, &Tones::surfaceContainerLow},
        {ColorRole::surfaceContainer, &Tones::surfaceContainer},
        {ColorRole::surfaceContainerHigh, &Tones::surfaceContainerHigh},
        {ColorRole::surfaceContainerHighest, &Tones::surfaceContainerHighest},
    }};
    return roles;
}

const PaletteSpec &paletteSpec(AppPalette palette)
{
    // The specs are built once, on the first call, and shared by every later call. The palette
    // must convert to 0, 1 or 2 to index this array.
    static const std::array<PaletteSpec, 3> specs = buildSpecs();
    return specs[static_cast<int>(palette)];
}

const std::array<AppPalette, 3> &allPalettes()
{
    // The order matches the column order of buildSpecs.
    static const std::array<AppPalette, 3> palettes = {AppPalette::scaffale, AppPalette::mattoncino,
                                                       AppPalette::scatola};
    return palettes;
}

std::array<QColor, 4> paletteSwatches(AppPalette palette)
{
    // This always reads the light tones, whatever brightness is shown, so a card's swatches stay
    // the same in either mode.
    const Tones &light = paletteSpec(palette).light;
    return {QColor::fromRgba(light.primary), QColor::fromRgba(light.secondaryContainer),
            QColor::fromRgba(light.tertiary), QColor::fromRgba(light.surface)};
}

} // namespace kelvara::ui
