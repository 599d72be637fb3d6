/*
 * Converts Preferences to and from their stored form and applies changes. Enums are stored by name
 * through the two name tables, searched in order in both directions. fromJson checks each key's
 * type and otherwise keeps the default, toJson writes a CBOR map in a fixed key order, and
 * copyWith overwrites only the fields a change sets.
 */
#include "preferences.h"

#include <array>
#include <utility>

#include <QCborArray>
#include <QJsonArray>

namespace kelvara {

namespace {

// A value that is not a string, or a name missing from the table, gives `fallback`. The match is
// exact and case-sensitive, so "Dark" gives the fallback for themeModeNames.
template<class Enum, std::size_t N>
Enum enumByName(const QJsonValue &value, const std::array<std::pair<Enum, const char *>, N> &names, Enum fallback)
{
    if (!value.isString())
        return fallback;
    const QString text = value.toString();
    for (const auto &[member, name] : names) {
        if (text == QLatin1String(name))
            return member;
    }
    return fallback;
}

// A member missing from the table gives an empty string. Each member of both enums is listed
// below.
template<class Enum, std::size_t N>
QString nameOf(Enum member, const std::array<std::pair<Enum, const char *>, N> &names)
{
    for (const auto &[m, name] : names) {
        if (m == member)
            return QString::fromLatin1(name);
    }
    return {};
}

constexpr std::array<std::pair<AppPalette, const char *>, 3> paletteNames{{
    {AppPalette::scaffale, "scaffale"},
    {AppPalette::mattoncino, "mattoncino"},
    {AppPalette::scatola, "scatola"},
}};

constexpr std::array<std::pair<ThemeMode, const char *>, 3> themeModeNames{{
    {ThemeMode::system, "system"},
    {ThemeMode::light, "light"},
    {ThemeMode::dark, "dark"},
}};

} // namespace

QString paletteName(AppPalette palette)
{
    return nameOf(palette, paletteNames);
}

QString themeModeName(ThemeMode mode)
{
    return nameOf(mode, themeModeNames);
}

Preferences Preferences::fromJson(const QJsonObject &o)
{
    Preferences p;
    // The default is passed as the fallback, so an unknown name such as "blue" leaves the palette
    // at scaffale.
    p.palette = enumByName(o.value(QLatin1String("palette")), paletteNames, p.palette);
    p.themeMode = enumByName(o.value(QLatin1String("themeMode")), themeModeNames, p.themeMode);
    p.labels = labels::LabelSettings::fromJson(o.value(QLatin1String("labels")));
    // Only the literal true counts: not "true", not 1.
    p.photoRecognitionAccepted = o.value(QLatin1String("photoRecognitionAccepted")) == QJsonValue(true);
    p.photoBatchReviewLater = o.value(QLatin1String("photoBatchReviewLater")) == QJsonValue(true);
    const QJsonValue language = o.value(QLatin1String("languageCode"));
    if (language.isString())
        p.languageCode = language.toString();
    const QJsonValue expanded = o.value(QLatin1String("expandedLocations"));
    if (expanded.isArray()) {
        // Items that are not strings are skipped, and repeats are dropped keeping the first, so
        // ["a", 3, "b", "a"] gives ["a", "b"].
        QStringList ids;
        for (const QJsonValue &id : expanded.toArray()) {
            if (id.isString())
                ids.append(id.toString());
        }
        ids.removeDuplicates();
        // Any array present, even an empty one, gives a set list that toJson writes back; a
        // missing key or one that is not an array leaves it none.
        p.expandedLocations = ids;
    }
    const QJsonValue onlineService = o.value(QLatin1String("onlineServiceUrl"));
    if (onlineService.isString())
        p.onlineServiceUrl = onlineService.toString();
    const QJsonValue deviceName = o.value(QLatin1String("onlineDeviceName"));
    if (deviceName.isString())
        p.onlineDeviceName = deviceName.toString();
    return p;
}

// Optional fields that are unset are left out, so a value read and written again keeps which of
// them were unset.
QCborMap Preferences::toJson() const
{
    QCborMap o;
    o.insert(QStringLiteral("palette"), paletteName(palette));
    o.insert(QStringLiteral("themeMode"), themeModeName(themeMode));
    o.insert(QStringLiteral("labels"), labels.toJson());
    o.insert(QStringLiteral("photoRecognitionAccepted"), photoRecognitionAccepted);
    o.insert(QStringLiteral("photoBatchReviewLater"), photoBatchReviewLater);
    if (languageCode)
        o.insert(QStringLiteral("languageCode"), *languageCode);
    if (expandedLocations)
        o.insert(QStringLiteral("expandedLocations"), QCborArray::fromStringList(*expandedLocations));
    if (onlineServiceUrl)
        o.insert(QStringLiteral("onlineServiceUrl"), *onlineServiceUrl);
    if (onlineDeviceName)
        o.insert(QStringLiteral("onlineDeviceName"), *onlineDeviceName);
    return o;
}

Preferences Preferences::copyWith(const PreferencesChange &change) const
{
    Preferences p = *this;
    if (change.palette)
        p.palette = *change.palette;
    if (change.themeMode)
        p.themeMode = *change.themeMode;
    if (change.languageCode)
        p.languageCode = change.languageCode->code;
    if (change.labels)
        p.labels = *change.labels;
    if (change.photoRecognitionAccepted)
        p.photoRecognitionAccepted = *change.photoRecognitionAccepted;
    if (change.photoBatchReviewLater)
        p.photoBatchReviewLater = *change.photoBatchReviewLater;
    // Repeats are removed here as in fromJson, so the list holds each id once whichever way it
    // came.
    if (change.expandedLocations) {
        QStringList ids = *change.expandedLocations;
        ids.removeDuplicates();
        p.expandedLocations = ids;
    }
    // PreferencesChange has no field for the service address, so copyWith always keeps
    // onlineServiceUrl.
    if (change.onlineDeviceName)
        p.onlineDeviceName = change.onlineDeviceName;
    return p;
}

} // namespace kelvara
