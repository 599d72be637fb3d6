#pragma once

#include <optional>

#include <QCborMap>
#include <QJsonValue>
#include <QLatin1String>
#include <QMetaType>
#include <QString>

#include "labels/label_layout.h"

namespace kelvara::labels {

// The fields copyWith replaces; a field left empty keeps its value.
struct LabelSettingsChange
{
    std::optional<QString> layoutId{};
    std::optional<LabelLayout> customSheet{};
    std::optional<LabelLayout> customRoll{};
    std::optional<bool> showName{};
    std::optional<bool> showPath{};
    std::optional<bool> showContents{};
    std::optional<bool> showImage{};
    std::optional<bool> outline{};
    std::optional<bool> rotate{};
};

// The user's label stock and what a label shows, kept in the preferences under "labels".
// An immutable value: change it with copyWith.
struct LabelSettings
{
    static constexpr QLatin1String customSheetId{"custom-sheet"};
    static constexpr QLatin1String customRollId{"custom-roll"};

    // A built-in layout id, customSheetId or customRollId.
    QString layoutId = defaultLayoutId();
    LabelLayout customSheet = defaultCustomSheet();
    LabelLayout customRoll = defaultCustomRoll();
    // The place's name under its code, where the two differ.
    bool showName = true;
    // The path of the place's parent.
    bool showPath = true;
    // One line per part and colour stored in the place and below it.
    bool showContents = false;
    // Photos of the most numerous parts.
    bool showImage = false;
    // A cutting outline round each label.
    bool outline = false;
    // A quarter turn of the label, on rolls only.
    bool rotate = false;

    static QString defaultLayoutId() { return QStringLiteral("avery-3474"); }
    // The measures of the Avery 3474 sheet: 70 x 37 mm labels, 3 x 8 on A4.
    static LabelLayout defaultCustomSheet();
    // A 62 x 29 mm label, one to a page.
    static LabelLayout defaultCustomRoll();

    // The layout in force: a custom one (valid or not), else the built-in one with that id,
    // else the first built-in sheet.
    LabelLayout layout() const;

    LabelSettings copyWith(const LabelSettingsChange &change) const;

    // Never fails: anything but an object gives the defaults, and each key that is missing
    // or of the wrong type keeps its own default; an unknown layout id becomes the default
    // one and a custom layout that is not valid its default.
    static LabelSettings fromJson(const QJsonValue &value);
    // Keys in this order: layout, customSheet, customRoll, showName, showPath,
    // showContents, showImage, outline, rotate. Custom layouts are written as they stand,
    // valid or not: the user may be halfway through typing a measure.
    QCborMap toJson() const;

    bool operator==(const LabelSettings &) const = default;
};

} // namespace kelvara::labels

Q_DECLARE_METATYPE(kelvara::labels::LabelSettings)
