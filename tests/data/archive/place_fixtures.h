/*
 * Builds Location and Lot records in memory for the tests of the fill estimate and the planner.
 * place starts a record, and measured, withGrid and inCell each take a Location by value, set
 * their fields and return it, so calls nest as inCell(withGrid(place("a"), 2, 3), 0, 1).
 */
#pragma once

// Small builders for places and lots in the tests of the fill estimate and the planner.

#include <optional>

#include <QString>

#include "data/archive/archive_records.h"

namespace kelvara::archive::fixtures {

inline Location place(const QString &id, const std::optional<QString> &parentId = std::nullopt,
                      LocationKind kind = LocationKind::drawer)
{
    // The name is the id itself; every field not set here keeps whatever a default-built Location
    // holds.
    Location l;
    l.id = id;
    l.parentId = parentId;
    l.name = id;
    l.kind = kind;
    return l;
}

inline Location measured(Location l, double width, double depth, double height)
{
    l.innerWidth = width;
    l.innerDepth = depth;
    l.innerHeight = height;
    return l;
}

inline Location withGrid(Location l, int rows, int cols)
{
    l.gridRows = rows;
    l.gridCols = cols;
    return l;
}

// Row and column are stored as given, with no check against the parent's grid; both spans default
// to a single cell.
inline Location inCell(Location l, int row, int col, int rowSpan = 1, int colSpan = 1)
{
    l.cellRow = row;
    l.cellCol = col;
    l.cellRowSpan = rowSpan;
    l.cellColSpan = colSpan;
    return l;
}

inline Lot lot(const QString &id, const QString &partNum, int colorId, qint64 quantity,
               const std::optional<QString> &locationId)
{
    Lot l;
    l.id = id;
    l.partNum = partNum;
    l.colorId = colorId;
    l.quantity = quantity;
    l.locationId = locationId;
    return l;
}

} // namespace kelvara::archive::fixtures
