/*
 * Groups part categories into families keyed by the leading ASCII letters of their names, and
 * orders them. groupPartFamilies collects the categories of each key in first-seen order. It sorts
 * each larger group with the category named exactly as the key first, then sorts the families by a
 * fixed rank and then by name.
 */
#include "data/catalog/part_families.h"

#include <algorithm>

#include <QHash>
#include <QStringList>

namespace kelvara::catalog {

namespace {

// The leading run of ASCII letters, or the whole name when it starts otherwise.
QString familyKey(const QString &name)
{
    qsizetype end = 0;
    while (end < name.size()) {
        const char16_t c = name.at(end).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            break;
        ++end;
    }
    // A name that starts with no ASCII letter is keyed by its whole text, so it groups only with
    // categories of the same name.
    return end == 0 ? name : name.left(end);
}

int familyRank(const QString &name)
{
    static const QStringList fixed = {QStringLiteral("Bricks"), QStringLiteral("Plates"),
                                      QStringLiteral("Tiles"), QStringLiteral("Technic")};
    const qsizetype index = fixed.indexOf(name);
    // Names outside the list all share rank 4, one past its end, and are then ordered by name.
    return index < 0 ? int(fixed.size()) : int(index);
}

// Texts compared by their UTF-16 code units, so capitals sort before small letters.
bool codeUnitLess(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace

QList<int> PartFamily::categoryIds() const
{
    QList<int> ids;
    ids.reserve(categories.size());
    for (const CatalogCategory &category : categories) {
        // A duplicate id is kept once, at its first place.
        if (!ids.contains(category.id))
            ids.append(category.id);
    }
    return ids;
}

QList<PartFamily> groupPartFamilies(const QList<CatalogCategory> &categories)
{
    QStringList keys;
    QHash<QString, QList<CatalogCategory>> members;
    for (const CatalogCategory &category : categories) {
        const QString key = familyKey(category.name);
        if (!members.contains(key))
            keys.append(key);
        members[key].append(category);
    }

    QList<PartFamily> families;
    families.reserve(keys.size());
    for (const QString &key : keys) {
        QList<CatalogCategory> group = members.value(key);
        if (group.size() == 1) {
            // A lone category gives the family its full name, so a single "Technic Beams" is named
            // "Technic Beams" and does not take Technic's rank.
            families.append({group.first().name, group});
            continue;
        }
        std::stable_sort(group.begin(), group.end(), [&key](const CatalogCategory &a, const CatalogCategory &b) {
            const bool aIsKey = a.name == key;
            const bool bIsKey = b.name == key;
            if (aIsKey != bIsKey)
                return aIsKey;
            return codeUnitLess(a.name, b.name);
        });
        families.append({key, group});
    }
    // The stable sort keeps first-seen order for families of equal rank and name.
    std::stable_sort(families.begin(), families.end(), [](const PartFamily &a, const PartFamily &b) {
        const int rankA = familyRank(a.name);
        const int rankB = familyRank(b.name);
        if (rankA != rankB)
            return rankA < rankB;
        return codeUnitLess(a.name, b.name);
    });
    return families;
}

} // namespace kelvara::catalog
