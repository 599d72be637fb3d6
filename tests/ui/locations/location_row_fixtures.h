#pragma once

// Readable trees for the place list tests: places named by their ids, rows written out as the
// list draws them ("│ ├ Drawer 1", a "+" for a closed place, a "-" for an open one).

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/archive/place_fixtures.h"
#include "ui/locations/location_rows.h"

namespace kelvara::ui::locations::fixtures {

using archive::fixtures::inCell;
using archive::fixtures::lot;
using archive::fixtures::measured;
using archive::fixtures::place;
using archive::fixtures::withGrid;

inline QString rowText(const LocationRow &row)
{
    QString text;
    for (Guide guide : row.guides) {
        switch (guide) {
        case Guide::blank:
            text += QStringLiteral("  ");
            break;
        case Guide::pipe:
            text += QStringLiteral("│ ");
            break;
        case Guide::tee:
            text += QStringLiteral("├ ");
            break;
        case Guide::elbow:
            text += QStringLiteral("└ ");
            break;
        }
    }
    if (row.isSeries())
        text += QStringLiteral("[%1] %2 … %3").arg(row.members.size()).arg(row.location.name, row.members.constLast().name);
    else
        text += row.location.name;
    if (row.hasChildren)
        text += row.expanded ? QStringLiteral(" -") : QStringLiteral(" +");
    return text;
}

inline QStringList rowTexts(const QList<LocationRow> &rows)
{
    QStringList texts;
    for (const LocationRow &row : rows)
        texts.append(rowText(row));
    return texts;
}

inline QSet<QString> idSet(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace kelvara::ui::locations::fixtures
