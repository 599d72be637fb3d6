#pragma once

#include <QCborMap>
#include <QJsonValue>
#include <QString>

namespace kelvara::labels {

// The user's label options, kept in the preferences under "labels". The two custom
// layouts are carried as their stored measures in millimetres, keys in writing order.
struct LabelSettings
{
    QString layoutId = defaultLayoutId();
    QCborMap customSheet = defaultCustomSheet();
    QCborMap customRoll = defaultCustomRoll();
    bool showName = true;
    bool showPath = true;
    bool showContents = false;
    bool showImage = false;
    bool outline = false;
    bool rotate = false;

    static QString defaultLayoutId() { return QStringLiteral("avery-3474"); }
    // The measures of the Avery 3474 sheet: 70 x 37 mm labels, 3 x 8 on A4.
    static QCborMap defaultCustomSheet();
    // A 62 x 29 mm label, one to a page.
    static QCborMap defaultCustomRoll();

    // Never fails: anything but an object gives the defaults, and each key that is
    // missing or of the wrong type keeps its own default.
    static LabelSettings fromJson(const QJsonValue &value);
    // Keys in this order: layout, customSheet, customRoll, showName, showPath,
    // showContents, showImage, outline, rotate.
    QCborMap toJson() const;

    bool operator==(const LabelSettings &) const = default;
};

} // namespace kelvara::labels
