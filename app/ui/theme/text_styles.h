#pragma once

#include <array>

#include <QFont>
#include <QString>

namespace kelvara::ui {

// The text styles of the interface (the Material 3 type scale), largest first.
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};
inline constexpr int kTextRoleCount = 15;

// One text style; lengths in logical pixels.
struct TextStyle
{
    QString family;
    double size = 14;
    int weight = QFont::Normal; // 100 … 900, as QFont::Weight
    double letterSpacing = 0;
    double lineHeight = 20;

    QFont font() const;
    bool operator==(const TextStyle &) const = default;
};

struct TextTheme
{
    std::array<TextStyle, kTextRoleCount> styles;

    const TextStyle &style(TextRole role) const { return styles[static_cast<int>(role)]; }
    QFont font(TextRole role) const { return style(role).font(); }
    bool operator==(const TextTheme &) const = default;
};

// Every style in `bodyFont` at its standard size and weight, except the six heading styles:
// displaySmall and headlineLarge in `headingFont` at 800, headlineMedium, headlineSmall,
// titleLarge and titleMedium in `headingFont` at 700.
TextTheme buildTextTheme(const QString &bodyFont, const QString &headingFont);

} // namespace kelvara::ui
