#include "data/set_build.h"

#include <algorithm>

#include <QHash>

namespace kelvara::catalog {

double BuildCheck::ratio() const
{
    return neededPieces == 0 ? 1.0 : double(coveredPieces) / double(neededPieces);
}

int BuildCheck::percentCovered() const
{
    return neededPieces == 0 ? 100 : int(coveredPieces * 100 / neededPieces);
}

BuildCheck checkBuild(const QList<SetPart> &setParts, const QList<archive::Lot> &lots, int copies)
{
    const qint64 count = std::max(copies, 1);

    QHash<PartColorKey, QList<archive::Lot>> stored;
    for (const archive::Lot &lot : lots) {
        if (lot.quantity >= 1)
            stored[{lot.partNum, lot.colorId}].append(lot);
    }

    BuildCheck check;
    for (const SetPart &part : setParts) {
        if (part.isSpare)
            continue;
        BuildLine line;
        line.part = part;
        line.needed = count * part.quantity;
        line.lots = stored.value({part.partNum, part.colorId});
        std::stable_sort(line.lots.begin(), line.lots.end(),
                         [](const archive::Lot &a, const archive::Lot &b) { return a.quantity > b.quantity; });
        for (const archive::Lot &lot : line.lots)
            line.have += lot.quantity;
        check.neededPieces += line.needed;
        check.coveredPieces += line.covered();
        if (line.missing() > 0)
            ++check.missingLines;
        check.lines.append(line);
    }
    check.missingPieces = check.neededPieces - check.coveredPieces;
    return check;
}

} // namespace kelvara::catalog
