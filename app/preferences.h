#pragma once

#include <optional>

#include <QCborMap>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "labels/label_settings.h"

namespace kelvara {

// The three looks of the interface, stored by name.
enum class AppPalette { scaffale, mattoncino, scatola };
// `system` follows the operating system's light or dark setting.
enum class ThemeMode { system, light, dark };

QString paletteName(AppPalette palette);
QString themeModeName(ThemeMode mode);

// The language chosen in copyWith: a language code, or none to follow the system again.
struct LanguageChoice
{
    std::optional<QString> code{};
};

struct Preferences;

// The fields copyWith replaces; a field left empty keeps its value.
struct PreferencesChange
{
    std::optional<AppPalette> palette{};
    std::optional<ThemeMode> themeMode{};
    // An empty LanguageChoice clears the language: it is a value of its own here.
    std::optional<LanguageChoice> languageCode{};
    std::optional<labels::LabelSettings> labels{};
    std::optional<bool> photoRecognitionAccepted{};
    std::optional<bool> photoBatchReviewLater{};
    // Once saved, the set of open places never goes back to none.
    std::optional<QStringList> expandedLocations{};
    std::optional<QString> onlineDeviceName{};
};

// The user's settings that outlive a run, as kept in preferences.json. An immutable
// value: change it with copyWith and PreferencesStore::update.
struct Preferences
{
    AppPalette palette = AppPalette::scaffale;
    ThemeMode themeMode = ThemeMode::system;
    // Read from the file unchecked: show it only as plain text.
    std::optional<QString> languageCode;
    labels::LabelSettings labels;
    // The user agreed that photos are sent to the part-recognition service.
    bool photoRecognitionAccepted = false;
    // The photo batch page collects recognised parts and confirms them at the end.
    bool photoBatchReviewLater = false;
    // The places shown open in the location list, each once, in the order they were
    // opened; none until the list first saves them.
    std::optional<QStringList> expandedLocations;
    // The address of the online archive service, set by hand in the file: the program has no
    // built-in one. Read from the file unchecked.
    std::optional<QString> onlineServiceUrl;
    // The name this computer was last linked to the online service with, proposed when it is
    // linked again. Read from the file unchecked.
    std::optional<QString> onlineDeviceName;

    // Never fails: a key that is missing or holds a value of the wrong type takes its
    // default, and keys it does not know are dropped.
    static Preferences fromJson(const QJsonObject &object);
    // Keys in writing order: palette, themeMode, labels, photoRecognitionAccepted,
    // photoBatchReviewLater, then languageCode, expandedLocations, onlineServiceUrl and
    // onlineDeviceName when set.
    QCborMap toJson() const;

    Preferences copyWith(const PreferencesChange &change) const;

    bool operator==(const Preferences &) const = default;
};

} // namespace kelvara

Q_DECLARE_METATYPE(kelvara::AppPalette)
