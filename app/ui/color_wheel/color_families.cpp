/*
 * Sorts catalogue colours into the dial's families and into hue order. colorHsv works out hue,
 * saturation and value from the integer channels. familyOf checks a colour's id and name, then its
 * transparency, then its saturation and value, and finally its hue band. sortByHue builds one sort
 * key per colour from its family and HSV and orders the colours by those keys, and colorFamilyName
 * gives each family's localised label.
 */
#include "ui/color_wheel/color_families.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include <QRegularExpression>

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::color_wheel {

namespace {

constexpr int kSpecialId = 9999;
constexpr double kNeutralBelow = 0.18;

const QRegularExpression &specialName()
{
    // Matches anywhere in the name, ignoring case, so a name containing any of these words counts
    // as special; it is built once on first use.
    static const QRegularExpression pattern(QStringLiteral("metal|chrome|pearl|glitter|speckle|glow|opal|satin"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

ColorFamily familyOfHue(double hue)
{
    // Reds wrap round zero, from 320° to 360° and from 0° below 12°; each later band runs from the
    // previous bound up to its own, so exactly 70° is green.
    if (hue >= 320 || hue < 12)
        return ColorFamily::reds;
    if (hue < 45)
        return ColorFamily::oranges;
    if (hue < 70)
        return ColorFamily::yellows;
    if (hue < 165)
        return ColorFamily::greens;
    if (hue < 255)
        return ColorFamily::blues;
    return ColorFamily::purples;
}

ColorFamily familyOf(const catalog::CatalogColor &color, const ColorHsv &hsv)
{
    // Special comes before transparent, which comes before neutral, so a transparent glitter
    // colour is special.
    if (color.id < 0 || color.id == kSpecialId || specialName().match(color.name).hasMatch())
        return ColorFamily::special;
    if (color.isTrans)
        return ColorFamily::trans;
    if (hsv.saturation < kNeutralBelow || hsv.value < kNeutralBelow)
        return ColorFamily::neutrals;
    return familyOfHue(hsv.hue);
}

} // namespace

ColorHsv colorHsv(const QColor &color)
{
    const int r = color.red();
    const int g = color.green();
    const int b = color.blue();
    const int max = std::max({r, g, b});
    const int chroma = max - std::min({r, g, b});
    ColorHsv hsv;
    hsv.value = max / 255.0;
    // Black gets a saturation of 0 rather than a division by zero, and a grey (chroma 0) keeps a
    // hue of 0.
    hsv.saturation = max == 0 ? 0 : double(chroma) / max;
    if (chroma == 0)
        return hsv;
    double hue = 0;
    if (max == r)
        hue = 60.0 * (g - b) / chroma;
    else if (max == g)
        hue = 60.0 * (b - r) / chroma + 120;
    else
        hue = 60.0 * (r - g) / chroma + 240;
    hsv.hue = hue < 0 ? hue + 360 : hue;
    return hsv;
}

ColorHsv colorHsv(const catalog::CatalogColor &color)
{
    return colorHsv(catalogColorValue(color));
}

ColorFamily colorFamilyOf(const catalog::CatalogColor &color)
{
    return familyOf(color, colorHsv(color));
}

QList<catalog::CatalogColor> sortByHue(QList<catalog::CatalogColor> colors)
{
    // The keys once per colour, not once per comparison.
    struct Keyed
    {
        std::tuple<int, double, double, int> key;
        qsizetype at;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(colors.size());
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const catalog::CatalogColor &color = colors.at(i);
        const ColorHsv hsv = colorHsv(color);
        const ColorFamily family = familyOf(color, hsv);
        if (family == ColorFamily::neutrals) {
            // Neutrals sort by value, negated so that lighter comes first; the hue slot stays at
            // zero.
            keyed.push_back({{int(family), -hsv.value, 0.0, color.id}, i});
        } else {
            // Hues from 300° are moved below zero; for example, 330° sorts as −30°, before a red
            // at 5°.
            const double hue = hsv.hue >= 300 ? hsv.hue - 360 : hsv.hue;
            keyed.push_back({{int(family), hue, -hsv.value, color.id}, i});
        }
    }
    // Keys compare as tuples, family first and colour id last; the stable sort keeps input order
    // only when the ids are equal too.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    QList<catalog::CatalogColor> sorted;
    sorted.reserve(colors.size());
    for (const Keyed &k : keyed)
        sorted.append(std::move(colors[k.at]));
    return sorted;
}

QString colorFamilyName(const l10n::AppLocalizations &l, ColorFamily family)
{
    switch (family) {
    case ColorFamily::reds:
        return l.colorFamilyReds();
    case ColorFamily::oranges:
        return l.colorFamilyOranges();
    case ColorFamily::yellows:
        return l.colorFamilyYellows();
    case ColorFamily::greens:
        return l.colorFamilyGreens();
    case ColorFamily::blues:
        return l.colorFamilyBlues();
    case ColorFamily::purples:
        return l.colorFamilyPurples();
    case ColorFamily::neutrals:
        return l.colorFamilyNeutrals();
    case ColorFamily::trans:
        return l.colorFamilyTrans();
    case ColorFamily::special:
        return l.colorFamilySpecial();
    }
    // Reached only for a value outside the enum, which gets an empty label.
    return QString();
}

} // namespace kelvara::ui::color_wheel
