/*
 * Matches each non-spare set part against the stored lots with the same part number and colour. It
 * totals what is needed, held, covered and missing using the archive's quantity helpers, and
 * derives the ratio and percentage from those totals. checkBuild groups the lots into a hash once,
 * then fills one BuildLine per set line.
 */
#include "data/set_build.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHash>

namespace kelvara::catalog {

double BuildCheck::ratio() const
{
    return neededPieces == 0 ? 1.0 : double(coveredPieces) / double(neededPieces);
}

int BuildCheck::percentCovered() const
{
    if (neededPieces == 0)
        return 100;
    // Multiplying by 100 would overflow qint64 past this bound, so the exact integer path is used
    // only inside it. For example, 29 covered of 100 gives 2900 / 100 = 29.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 100;
    if (coveredPieces <= limit && coveredPieces >= -limit)
        return int(coveredPieces * 100 / neededPieces);
    // Counts this large are far beyond whole pieces; a double is exact enough, short of 100
    // while anything is missing.
    const int percent = int(std::floor(double(coveredPieces) / double(neededPieces) * 100));
    // The cap keeps an incomplete build from showing 100 when the double rounds up.
    return coveredPieces < neededPieces ? std::min(percent, 99) : percent;
}

BuildCheck checkBuild(const QList<SetPart> &setParts, const QList<archive::Lot> &lots, int copies)
{
    // A copies value of 0 or less counts as one copy.
    const qint64 count = std::max(copies, 1);

    QHash<PartColorKey, QList<archive::Lot>> stored;
    for (const archive::Lot &lot : lots) {
        // Lots with a quantity of zero or less never count toward any line.
        if (lot.quantity >= 1)
            stored[{lot.partNum, lot.colorId}].append(lot);
    }

    BuildCheck check;
    for (const SetPart &part : setParts) {
        if (part.isSpare)
            continue;
        BuildLine line;
        line.part = part;
        line.needed = archive::multiplyQuantities(count, part.quantity);
        // Two set lines with the same part and colour each receive all of the same lots, so that
        // stock counts in full for each of them.
        line.lots = stored.value({part.partNum, part.colorId});
        // The stable sort keeps the input order among lots of equal quantity.
        std::stable_sort(line.lots.begin(), line.lots.end(),
                         [](const archive::Lot &a, const archive::Lot &b) { return a.quantity > b.quantity; });
        for (const archive::Lot &lot : line.lots)
            line.have = archive::addQuantities(line.have, lot.quantity);
        check.neededPieces = archive::addQuantities(check.neededPieces, line.needed);
        check.coveredPieces = archive::addQuantities(check.coveredPieces, line.covered());
        check.missingPieces = archive::addQuantities(check.missingPieces, line.missing());
        if (line.missing() > 0)
            ++check.missingLines;
        check.lines.append(line);
    }
    return check;
}

} // namespace kelvara::catalog
