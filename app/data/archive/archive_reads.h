#pragma once

#include <exception>
#include <functional>

#include <QDebug>
#include <QString>
#include <QtGlobal>

#include "data/archive/fill_factor.h"

namespace kelvara::archive {

// The totals of the whole archive, as the overview shows them.
struct ArchiveStats
{
    qint64 pieces = 0; // sum of all lot quantities
    int lots = 0;
    int parts = 0;      // distinct part numbers
    int partColors = 0; // distinct (part number, colour) pairs
    int colors = 0;     // distinct colours
    int drawers = 0;    // places of kind drawer or compartment
    qint64 unassigned = 0; // pieces in lots without a place

    bool operator==(const ArchiveStats &) const = default;
};

// One colour's lots and pieces.
struct ColorTotal
{
    int colorId = 0;
    int lots = 0;
    qint64 pieces = 0;

    bool operator==(const ColorTotal &) const = default;
};

// The lots a place holds itself, not counting those of the places below it.
struct LocationTotal
{
    int lots = 0;
    qint64 pieces = 0;

    bool operator==(const LocationTotal &) const = default;
};

// The listeners of a live query: each new result, and each failed read as it came (the query
// stays).
template<class T>
using LiveResult = std::function<void(const T &)>;
using LiveError = std::function<void(const std::exception_ptr &)>;

QDebug operator<<(QDebug debug, const ArchiveStats &stats);
QDebug operator<<(QDebug debug, const ColorTotal &total);
QDebug operator<<(QDebug debug, const LocationTotal &total);

} // namespace kelvara::archive
