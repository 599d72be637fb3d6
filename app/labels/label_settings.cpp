/*
 * Holds the user's label choices and converts them to and from stored JSON. fromJson() starts from
 * a default-constructed value and replaces each field only when the stored value has the right
 * type. The layout id is replaced only when it names a built-in preset or one of the two custom
 * ids. The custom sheet and roll go through LabelLayout::fromJson(), with their defaults as
 * fallback. layout() turns the id into a layout, copyWith() changes chosen fields, and toJson()
 * writes every field back.
 */
#include "labels/label_settings.h"

#include <QJsonObject>

namespace kelvara::labels {

namespace {

bool readFlag(const QJsonObject &object, const char *key, bool fallback)
{
    const QJsonValue v = object.value(QLatin1String(key));
    // Only a JSON bool replaces the fallback. A number, a string or a missing key keeps it.
    return v.isBool() ? v.toBool() : fallback;
}

bool isKnownLayoutId(const QString &id)
{
    // An id that is neither custom id nor a preset is rejected, so the default id stays in place.
    return id == LabelSettings::customSheetId || id == LabelSettings::customRollId
        || LabelLayouts::preset(id).has_value();
}

} // namespace

LabelLayout LabelSettings::defaultCustomSheet()
{
    // It fits its page: 3 × 70 = 210 across, and 0.5 + 8 × 37 = 296.5 down.
    return LabelLayout::sheet(customSheetId, std::nullopt,
                              {.labelWidth = 70,
                               .labelHeight = 37,
                               .columns = 3,
                               .rows = 8,
                               .pageWidth = 210,
                               .pageHeight = 297,
                               .marginLeft = 0,
                               .marginTop = 0.5,
                               .gapX = 0,
                               .gapY = 0});
}

LabelLayout LabelSettings::defaultCustomRoll()
{
    return LabelLayout::roll(customRollId, std::nullopt, 62, 29);
}

LabelLayout LabelSettings::layout() const
{
    if (layoutId == customSheetId)
        return customSheet;
    if (layoutId == customRollId)
        return customRoll;
    // An id that matches no preset falls back to the first built-in sheet, so layout() returns a
    // layout in every case.
    return LabelLayouts::preset(layoutId).value_or(LabelLayouts::sheets().first());
}

LabelSettings LabelSettings::copyWith(const LabelSettingsChange &c) const
{
    // Starts from a full copy, so every field the change leaves empty keeps its value.
    LabelSettings s = *this;
    s.layoutId = c.layoutId.value_or(layoutId);
    s.customSheet = c.customSheet.value_or(customSheet);
    s.customRoll = c.customRoll.value_or(customRoll);
    s.showName = c.showName.value_or(showName);
    s.showPath = c.showPath.value_or(showPath);
    s.showContents = c.showContents.value_or(showContents);
    s.showImage = c.showImage.value_or(showImage);
    s.outline = c.outline.value_or(outline);
    s.rotate = c.rotate.value_or(rotate);
    return s;
}

LabelSettings LabelSettings::fromJson(const QJsonValue &value)
{
    LabelSettings s;
    if (!value.isObject())
        return s;
    const QJsonObject o = value.toObject();
    const QJsonValue layout = o.value(QLatin1String("layout"));
    if (layout.isString() && isKnownLayoutId(layout.toString()))
        s.layoutId = layout.toString();
    // Each custom layout is read over its current default, so an invalid stored one leaves the
    // default in place.
    s.customSheet = LabelLayout::fromJson(o.value(QLatin1String("customSheet")), s.customSheet);
    s.customRoll = LabelLayout::fromJson(o.value(QLatin1String("customRoll")), s.customRoll);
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
    // Both custom layouts are written even when another layout is chosen, so the stored custom
    // measures are kept and read back next time.
    return {{QStringLiteral("layout"), layoutId},
            {QStringLiteral("customSheet"), customSheet.toJson()},
            {QStringLiteral("customRoll"), customRoll.toJson()},
            {QStringLiteral("showName"), showName},
            {QStringLiteral("showPath"), showPath},
            {QStringLiteral("showContents"), showContents},
            {QStringLiteral("showImage"), showImage},
            {QStringLiteral("outline"), outline},
            {QStringLiteral("rotate"), rotate}};
}

} // namespace kelvara::labels
