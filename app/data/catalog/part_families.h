#pragma once

#include <QList>
#include <QString>

#include "data/catalog/catalog_database.h"

namespace kelvara::catalog {

// Part categories grouped by the first word of their names ("Bricks", "Bricks Curved",
// "Bricks Sloped"), offered as one filter of the part search.
struct PartFamily
{
    QString name;
    QList<CatalogCategory> categories;

    // The members' ids, in member order.
    QList<int> categoryIds() const;
    bool operator==(const PartFamily &) const = default;
};

// Groups the categories into families: Bricks, Plates, Tiles and Technic first, then the
// others by name.
QList<PartFamily> groupPartFamilies(const QList<CatalogCategory> &categories);

} // namespace kelvara::catalog
