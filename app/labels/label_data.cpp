/*
 * Builds label data for storage places. labelDataFor gives each place a title, an optional
 * subtitle and its parent's path, and, when asked, the summed lots of the places that
 * tree.subtreeOf returns for it. lotsByPlace indexes the lots once per call, summedContents merges
 * them by part and colour and sorts them, and labelPart fills each line from the catalogue, with
 * plain fallbacks where the catalogue has no entry.
 */
#include "labels/label_data.h"

#include <algorithm>

#include "data/catalog/part_search.h"

namespace kelvara::labels {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The catalogue writes six hex digits; a longer text could not be a 0xRRGGBB colour.
std::optional<quint32> rgbValue(const QString &text)
{
    // Parsing happens only when every character is a hex digit: "FF0000" gives 0xFF0000, while "",
    // "1234567" or "GG" give none.
    if (text.isEmpty() || text.size() > 6 || !std::all_of(text.cbegin(), text.cend(), isHexDigit))
        return std::nullopt;
    return text.toUInt(nullptr, 16);
}

LabelPart labelPart(const archive::Lot &lot, const LabelCatalog &catalog)
{
    LabelPart part;
    part.partNum = lot.partNum;
    const auto known = catalog.parts.constFind(lot.partNum);
    // A part the catalogue does not know shows its part number as its name.
    part.name = known != catalog.parts.cend() ? known->name : lot.partNum;
    const auto color = catalog.colors.constFind(lot.colorId);
    if (color != catalog.colors.cend()) {
        part.colorName = color->name;
        part.rgb = rgbValue(color->rgb);
    } else {
        // An unknown colour shows as "#" and its id (colour 85 as "#85"), and its rgb stays unset.
        part.colorName = QLatin1Char('#') + QString::number(lot.colorId);
    }
    const auto element = catalog.elementIds.constFind({lot.partNum, lot.colorId});
    // The element id is passed only when the catalogue has one for that part and colour.
    part.imageUrl = catalog::partImageUrl(lot.partNum, lot.colorId,
                                          element != catalog.elementIds.cend() ? std::optional(*element)
                                                                               : std::nullopt);
    return part;
}

using LotIndices = QList<qsizetype>;

// The lots of each place, in the order of the list; lots without a place are left out.
QHash<QString, LotIndices> lotsByPlace(const QList<archive::Lot> &lots)
{
    QHash<QString, LotIndices> byPlace;
    for (qsizetype i = 0; i < lots.size(); ++i) {
        if (lots[i].locationId)
            byPlace[*lots[i].locationId].append(i);
    }
    return byPlace;
}

// The lots of the places summed by part and colour, new and used together, most pieces first,
// then by part number; ties beyond that keep the order in which the pairs first appear.
QList<LabelPart> summedContents(const QStringList &placeIds, const QList<archive::Lot> &lots,
                                const QHash<QString, LotIndices> &byPlace, const LabelCatalog &catalog)
{
    struct Line
    {
        qsizetype firstLot;
        qint64 quantity;
    };
    QList<Line> lines;
    QHash<catalog::PartColorKey, qsizetype> lineOf;
    for (const QString &placeId : placeIds) {
        for (const qsizetype i : byPlace.value(placeId)) {
            const archive::Lot &lot = lots[i];
            const catalog::PartColorKey key{lot.partNum, lot.colorId};
            const auto it = lineOf.constFind(key);
            if (it == lineOf.cend()) {
                // A line keeps the index of its first lot; that lot's part and colour stand for
                // the whole line.
                lineOf.insert(key, lines.size());
                lines.append({i, lot.quantity});
            } else {
                // Later lots of the same part and colour, new or used and from any place of the
                // subtree, add to that line.
                lines[*it].quantity = archive::addQuantities(lines[*it].quantity, lot.quantity);
            }
        }
    }
    // A stable sort, so lines with equal quantity and part number, such as two colours of one
    // part, stay in the order they were first seen.
    std::stable_sort(lines.begin(), lines.end(), [&](const Line &a, const Line &b) {
        if (a.quantity != b.quantity)
            return a.quantity > b.quantity;
        return lots[a.firstLot].partNum < lots[b.firstLot].partNum;
    });
    QList<LabelPart> contents;
    contents.reserve(lines.size());
    for (const Line &line : lines)
        contents.append(labelPart(lots[line.firstLot], catalog));
    return contents;
}

} // namespace

QList<LabelData> labelDataFor(const QList<archive::Location> &places, const archive::LocationTree &tree,
                              const QList<archive::Lot> &lots, const LabelCatalog &catalog,
                              bool contentsWanted)
{
    // The index is built only when contents are wanted; otherwise it stays empty and is never
    // read.
    const QHash<QString, LotIndices> byPlace = contentsWanted ? lotsByPlace(lots) : QHash<QString, LotIndices>();
    QList<LabelData> labels;
    labels.reserve(places.size());
    for (const archive::Location &place : places) {
        LabelData label;
        label.id = place.id;
        const bool hasCode = !place.code.isEmpty();
        // The code is preferred as the title. The name becomes the subtitle only when it differs
        // from the code, so a place whose code equals its name gets a single line.
        label.title = hasCode ? place.code : place.name;
        if (hasCode && place.code != place.name)
            label.subtitle = place.name;
        if (place.parentId)
            label.path = tree.pathOf(*place.parentId);
        if (contentsWanted)
            label.contents = summedContents(tree.subtreeOf(place.id), lots, byPlace, catalog);
        labels.append(label);
    }
    return labels;
}

} // namespace kelvara::labels
