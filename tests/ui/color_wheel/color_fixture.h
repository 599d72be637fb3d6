#pragma once

#include <QColor>
#include <QList>
#include <QSignalSpy>
#include <QString>

#include "data/catalog/catalog_database.h"

// Catalogue colours for the colour chooser's tests.
namespace kelvara::test {

inline catalog::CatalogColor catalogColor(int id, const QString &name, const QString &rgb, bool trans = false)
{
    catalog::CatalogColor c;
    c.id = id;
    c.name = name;
    c.rgb = rgb;
    c.isTrans = trans;
    return c;
}

// `count` saturated shades of a hue, ids from `firstId` on, named `name` and their number, each a
// little darker than the one before, so that their hue order is their id order. Use hues that
// survive rounding to whole channels (reds 0, blues 240).
inline QList<catalog::CatalogColor> shades(const QString &name, int hue, int count, int firstId)
{
    QList<catalog::CatalogColor> colors;
    for (int i = 0; i < count; ++i) {
        const QColor shade = QColor::fromHsv(hue, 220, 250 - 3 * i);
        colors.append(catalogColor(firstId + i, name + QString::number(i), shade.name(QColor::HexRgb).mid(1)));
    }
    return colors;
}

inline QList<int> idsOf(const QList<catalog::CatalogColor> &colors)
{
    QList<int> ids;
    for (const catalog::CatalogColor &c : colors)
        ids.append(c.id);
    return ids;
}

// The indexes a ring reported, in order.
inline QList<int> reportedIndexes(const QSignalSpy &spy)
{
    QList<int> indexes;
    for (const QList<QVariant> &args : spy)
        indexes.append(args.at(0).toInt());
    return indexes;
}

} // namespace kelvara::test
