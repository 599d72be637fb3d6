#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"

// The largest lots stored anywhere inside each place, which the place rows show as thumbnails.
namespace kelvara::ui::locations {

inline constexpr int topPartsPerPlace = 4;

// For each place, the positions of at most topPartsPerPlace lots held in it or below it, the
// largest quantity first (equal quantities keep their order). Lots without a place are left
// out; a lot counts for its place and every ancestor, each once.
QHash<QString, QList<qsizetype>> topLotPositions(const archive::LocationTree &tree, qsizetype lotCount,
                                                 const std::function<const archive::Lot &(qsizetype)> &lotAt);

// The same, as rows (inventory rows or anything else carrying a lot, reached by `lotOf`).
template<class Row, class LotOf>
QHash<QString, QList<Row>> topParts(const archive::LocationTree &tree, const QList<Row> &rows, LotOf &&lotOf)
{
    const QHash<QString, QList<qsizetype>> positions =
        topLotPositions(tree, rows.size(), [&](qsizetype i) -> const archive::Lot & { return lotOf(rows[i]); });
    QHash<QString, QList<Row>> result;
    result.reserve(positions.size());
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        QList<Row> &top = result[it.key()];
        for (qsizetype i : it.value())
            top.append(rows[i]);
    }
    return result;
}

// Keeps the top parts until the tree or the row list is replaced: the walk over every lot runs
// once per new list, not on every build of the place list. Compares the objects themselves
// (the shared data of each), not their contents.
template<class Row>
class TopPartsCache
{
public:
    template<class LotOf>
    const QHash<QString, QList<Row>> &get(const archive::LocationTree &tree, const QList<Row> &rows, LotOf &&lotOf)
    {
        const bool same = m_valid && &m_tree.places() == &tree.places() && m_rows.constData() == rows.constData()
            && m_rows.size() == rows.size();
        if (!same) {
            m_value = topParts(tree, rows, lotOf);
            // Held, so that their memory cannot be reused by a later list under the same address.
            m_tree = tree;
            m_rows = rows;
            m_valid = true;
        }
        return m_value;
    }

private:
    bool m_valid = false;
    archive::LocationTree m_tree;
    QList<Row> m_rows;
    QHash<QString, QList<Row>> m_value;
};

} // namespace kelvara::ui::locations
