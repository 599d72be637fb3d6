#pragma once

#include <QList>

#include "data/archive/archive_records.h"
#include "data/catalog/catalog_repository.h"

namespace kelvara::catalog {

// One non-spare line of a set against the stored lots of its part and colour.
struct BuildLine
{
    SetPart part;
    qint64 needed = 0;
    QList<archive::Lot> lots; // largest quantity first
    qint64 have = 0;

    qint64 missing() const { return have < needed ? needed - have : 0; }
    qint64 covered() const { return needed - missing(); }
    bool operator==(const BuildLine &) const = default;
};

// How far the stored lots cover one or more copies of a set.
struct BuildCheck
{
    QList<BuildLine> lines;
    qint64 neededPieces = 0;
    qint64 coveredPieces = 0;
    qint64 missingPieces = 0;
    int missingLines = 0;

    // Covered share of the needed pieces, 1 when nothing is needed.
    double ratio() const;
    // The covered share in whole per cent, rounded down, worked out in integers so that
    // 29 of 100 pieces is 29.
    int percentCovered() const;
    bool complete() const { return missingPieces == 0; }
};

// Checks the set's non-spare lines against the lots, by exact part number and colour in
// any place and condition. Fewer than one copy counts as one.
BuildCheck checkBuild(const QList<SetPart> &setParts, const QList<archive::Lot> &lots, int copies);

} // namespace kelvara::catalog
