/*
 * Builds the fifteen text styles of the interface from a type-scale table and turns one style into
 * a QFont. buildTextTheme first sets every role in the body font with the table's values, then
 * gives six heading roles the heading font and heavier weights.
 */
#include "ui/theme/text_styles.h"

#include <cmath>

#include <QStringList>

namespace kelvara::ui {

QFont TextStyle::font() const
{
    QFont f(family);
    // Setting the family list to this one name makes the font ask for exactly that family.
    f.setFamilies(QStringList{family});
    // Pixel sizes must be whole numbers; std::lround rounds halves away from zero, so 14.5 becomes
    // 15.
    f.setPixelSize(static_cast<int>(std::lround(size)));
    // The int weight is cast straight to QFont::Weight, so it must already be on that scale, as
    // 400, 500, 700 and 800 are.
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextTheme buildTextTheme(const QString &bodyFont, const QString &headingFont)
{
    // Size, weight, letter spacing, line height of the Material 3 type scale.
    struct Scale
    {
        double size;
        int weight;
        double letterSpacing;
        double lineHeight;
    };
    // The rows follow TextRole's order, three to a group. The loop below indexes the table and
    // theme.styles with the same i, which depends on that order.
    static const Scale scale[kTextRoleCount] = {
        {57, 400, -0.25, 64}, {45, 400, 0, 52}, {36, 400, 0, 44},  // display
        {32, 400, 0, 40},     {28, 400, 0, 36}, {24, 400, 0, 32},  // headline
        {22, 400, 0, 28},     {16, 500, 0.15, 24}, {14, 500, 0.1, 20}, // title
        {16, 400, 0.5, 24},   {14, 400, 0.25, 20}, {12, 400, 0.4, 16}, // body
        {14, 500, 0.1, 20},   {12, 500, 0.5, 16}, {11, 500, 0.5, 16},  // label
    };
    TextTheme theme;
    for (int i = 0; i < kTextRoleCount; ++i)
        theme.styles[i] = {bodyFont, scale[i].size, scale[i].weight, scale[i].letterSpacing, scale[i].lineHeight};
    const auto heading = [&](TextRole role, int weight) {
        TextStyle &style = theme.styles[static_cast<int>(role)];
        style.family = headingFont;
        style.weight = weight;
    };
    // Only the family and weight change here; size, letter spacing and line height keep the
    // table's values.
    heading(TextRole::displaySmall, 800);
    heading(TextRole::headlineLarge, 800);
    heading(TextRole::headlineMedium, 700);
    heading(TextRole::headlineSmall, 700);
    heading(TextRole::titleLarge, 700);
    heading(TextRole::titleMedium, 700);
    return theme;
}

} // namespace kelvara::ui
