#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "data/archive/archive_records.h"
#include "data/archive/grid_geometry.h"

namespace kelvara::archive {

// Inside dimensions of a place, in millimetres.
struct InnerSize
{
    double width = 0;
    double depth = 0;
    double height = 0;

    bool operator==(const InnerSize &) const = default;
};

// A new place, as the location editor and the grid page ask for it.
struct LocationInput
{
    QString code{};
    LocationKind kind = LocationKind::box;
    QString name{};
    std::optional<QString> parentId{}; // none: a top-level place
    std::optional<GridCell> cell{};    // the rectangle of the parent's grid it covers
    std::optional<InnerSize> innerSize{};
    QString notes{};
    // Places that get the same inside dimensions (or lose theirs when innerSize is none).
    QStringList sameSizeIds{};
};

// What the location editor changes on an existing place.
struct LocationEdit
{
    QString code{};
    LocationKind kind = LocationKind::box;
    QString name{};
    QString notes{};
    std::optional<InnerSize> innerSize{};
    QStringList sameSizeIds{};
};

// The name and code of the place numbered `number` in a series ending at `last`: the prefix and
// the number with leading zeros up to the digits of `last` ("A" 7 of 10 gives "A07").
QString seriesPlaceName(const QString &prefix, int number, int last);

} // namespace kelvara::archive
