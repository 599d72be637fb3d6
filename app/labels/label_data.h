#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_repository.h"

namespace kelvara::labels {

// One part-and-colour line of a label. Quantities only decide the order of the lines.
struct LabelPart
{
    QString partNum;
    // The catalogue name, or the part number when the catalogue does not know the part.
    QString name;
    // The catalogue name, or "#" and the colour id when the catalogue does not know the colour.
    QString colorName;
    // 0xRRGGBB; none when the colour is unknown or its RGB text is not hexadecimal.
    std::optional<quint32> rgb;
    QString imageUrl;

    bool operator==(const LabelPart &) const = default;
};

// Everything one label may print about its place; how much of it fits is the drawing's choice.
struct LabelData
{
    // The place's id, which the QR code carries.
    QString id;
    // The code, or the name when the place has no code.
    QString title;
    // The name under the code where the two differ; else empty.
    QString subtitle;
    // The path of the parent; empty for a top-level place.
    QString path;
    // The pieces of the place and every place below it, by part and colour, most numerous first.
    QList<LabelPart> contents;

    bool operator==(const LabelData &) const = default;
};

// What the catalogue knows of the stored parts: names, colours and element ids.
struct LabelCatalog
{
    QHash<QString, catalog::CatalogPart> parts;
    QHash<int, catalog::CatalogColor> colors;
    QHash<catalog::PartColorKey, QString> elementIds;
};

// One record per given place, in the given order. With `contentsWanted` each record lists the
// lots of its subtree summed by part and colour (conditions together, lots without a place
// left out); without it the contents stay empty. A pure function of its arguments.
QList<LabelData> labelDataFor(const QList<archive::Location> &places, const archive::LocationTree &tree,
                              const QList<archive::Lot> &lots, const LabelCatalog &catalog,
                              bool contentsWanted);

} // namespace kelvara::labels
