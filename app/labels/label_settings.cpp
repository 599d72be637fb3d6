#include "labels/label_settings.h"

#include <cmath>

#include <QJsonObject>

namespace kelvara::labels {

namespace {

bool isCount(const QString &key)
{
    return key == QLatin1String("columns") || key == QLatin1String("rows");
}

// The measures of `fallback`, each replaced by the stored one when that is a number.
QCborMap readMeasures(const QJsonValue &value, const QCborMap &fallback)
{
    if (!value.isObject())
        return fallback;
    const QJsonObject stored = value.toObject();
    QCborMap measures;
    for (auto it = fallback.cbegin(); it != fallback.cend(); ++it) {
        const QString key = it.key().toString();
        const QJsonValue v = stored.value(key);
        if (!v.isDouble())
            measures.insert(key, it.value());
        else if (isCount(key))
            measures.insert(key, qint64(std::trunc(v.toDouble())));
        else
            measures.insert(key, v.toDouble());
    }
    return measures;
}

bool readFlag(const QJsonObject &object, const char *key, bool fallback)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

} // namespace

QCborMap LabelSettings::defaultCustomSheet()
{
    return {{QStringLiteral("labelWidth"), 70.0}, {QStringLiteral("labelHeight"), 37.0},
            {QStringLiteral("columns"), 3},       {QStringLiteral("rows"), 8},
            {QStringLiteral("pageWidth"), 210.0}, {QStringLiteral("pageHeight"), 297.0},
            {QStringLiteral("marginLeft"), 0.0},  {QStringLiteral("marginTop"), 0.5},
            {QStringLiteral("gapX"), 0.0},        {QStringLiteral("gapY"), 0.0}};
}

QCborMap LabelSettings::defaultCustomRoll()
{
    return {{QStringLiteral("labelWidth"), 62.0}, {QStringLiteral("labelHeight"), 29.0}};
}

LabelSettings LabelSettings::fromJson(const QJsonValue &value)
{
    LabelSettings s;
    if (!value.isObject())
        return s;
    const QJsonObject o = value.toObject();
    const QJsonValue layout = o.value(QLatin1String("layout"));
    if (layout.isString())
        s.layoutId = layout.toString();
    s.customSheet = readMeasures(o.value(QLatin1String("customSheet")), s.customSheet);
    s.customRoll = readMeasures(o.value(QLatin1String("customRoll")), s.customRoll);
    s.showName = readFlag(o, "showName", s.showName);
    s.showPath = readFlag(o, "showPath", s.showPath);
    s.showContents = readFlag(o, "showContents", s.showContents);
    s.showImage = readFlag(o, "showImage", s.showImage);
    s.outline = readFlag(o, "outline", s.outline);
    s.rotate = readFlag(o, "rotate", s.rotate);
    return s;
}

QCborMap LabelSettings::toJson() const
{
    return {{QStringLiteral("layout"), layoutId},
            {QStringLiteral("customSheet"), customSheet},
            {QStringLiteral("customRoll"), customRoll},
            {QStringLiteral("showName"), showName},
            {QStringLiteral("showPath"), showPath},
            {QStringLiteral("showContents"), showContents},
            {QStringLiteral("showImage"), showImage},
            {QStringLiteral("outline"), outline},
            {QStringLiteral("rotate"), rotate}};
}

} // namespace kelvara::labels
