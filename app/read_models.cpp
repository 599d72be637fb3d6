/*
 * Turns archive lots and wanted items into the rows the views show, joining each with its
 * catalogue part, colour and element id and, for lots, the path of its place. CatalogAnswers
 * remembers which part numbers and pairs one catalogue was already asked about: newQuestions picks
 * the new ones, the caller asks the catalogue, and add records both the answers and the misses.
 * For a new list of lots, matchInventoryRows finds the earlier rows made from equal lots, and
 * updateInventoryRows then copies those rows and builds only the others. Search text and search
 * words go through the same normalization, so matchesSearch can use plain substring tests.
 */
#include "read_models.h"

#include <algorithm>
#include <vector>


#include "data/catalog/part_search.h"

namespace kelvara {

using archive::Lot;
using archive::WantedItem;
using catalog::CatalogColor;
using catalog::CatalogPart;
using catalog::PartColorKey;

QString partNameOf(const QString &partNum, const std::optional<CatalogPart> &part)
{
    return part ? part->name : partNum;
}

QString colorNameOf(int colorId, const std::optional<CatalogColor> &color)
{
    // A colour id the catalogue lacks, such as 5, shows as "#5".
    return color ? color->name : QLatin1Char('#') + QString::number(colorId);
}

namespace {

// A row's search text, in the form the search words take: lower case, sizes as "2x4". Each
// text on its own, so that a number ending in "x" does not join the next text's number.
QString joinedSearchText(const QStringList &texts)
{
    QStringList normalized;
    normalized.reserve(texts.size());
    for (const QString &text : texts)
        normalized.append(catalog::normalizeSearchText(text));
    return normalized.join(QLatin1Char(' '));
}

template<class Map, class Key>
auto found(const Map &map, const Key &key) -> std::optional<typename Map::mapped_type>
{
    // Returns a copy of the mapped value, or nullopt for an absent key, so a missing catalogue
    // entry becomes an empty optional in the row.
    const auto it = map.constFind(key);
    if (it == map.cend())
        return std::nullopt;
    return *it;
}

template<class Row>
QStringList partNums(const QList<Row> &rows)
{
    QStringList nums;
    nums.reserve(rows.size());
    for (const Row &row : rows)
        nums.append(row.partNum);
    return nums;
}

template<class Row>
QList<PartColorKey> partColors(const QList<Row> &rows)
{
    QList<PartColorKey> pairs;
    pairs.reserve(rows.size());
    for (const Row &row : rows)
        pairs.append(PartColorKey(row.partNum, row.colorId));
    return pairs;
}

} // namespace

CatalogAnswers::Questions CatalogAnswers::newQuestions(const QStringList &partNums,
                                                       const QList<PartColorKey> &pairs) const
{
    Questions questions;
    QSet<QString> parts;
    for (const QString &partNum : partNums) {
        // Drops duplicates within this call as well as earlier questions: partNums ["3001",
        // "3001", "3003"] with askedParts {"3003"} give ["3001"].
        if (!askedParts.contains(partNum) && !parts.contains(partNum)) {
            parts.insert(partNum);
            questions.partNums.append(partNum);
        }
    }
    QSet<PartColorKey> seen;
    for (const PartColorKey &pair : pairs) {
        if (!askedPairs.contains(pair) && !seen.contains(pair)) {
            seen.insert(pair);
            questions.pairs.append(pair);
        }
    }
    return questions;
}

void CatalogAnswers::add(const Questions &asked, const QHash<QString, CatalogPart> &foundParts,
                         const QHash<PartColorKey, QString> &foundElementIds)
{
    parts.insert(foundParts);
    elementIds.insert(foundElementIds);
    // Every asked number is marked, found or not, so a part the catalogue lacks is not asked about
    // again while this memo lasts.
    for (const QString &partNum : asked.partNums)
        askedParts.insert(partNum);
    for (const PartColorKey &pair : asked.pairs)
        askedPairs.insert(pair);
}

QString InventoryRow::displayName() const
{
    return partNameOf(lot.partNum, part);
}

QString InventoryRow::colorName() const
{
    return colorNameOf(lot.colorId, color);
}

QString InventoryRow::imageUrl() const
{
    return catalog::partImageUrl(lot.partNum, lot.colorId, elementId);
}

const QString &InventoryRow::searchText() const
{
    // Built once and kept in the mutable cache; the place path is the empty text when the lot has
    // no place.
    if (!m_searchText) {
        m_searchText = joinedSearchText(
            {lot.partNum, displayName(), colorName(), locationPath.value_or(QString()), lot.notes});
    }
    return *m_searchText;
}

QString WantedRow::displayName() const
{
    return partNameOf(item.partNum, part);
}

QString WantedRow::colorName() const
{
    return colorNameOf(item.colorId, color);
}

QString WantedRow::imageUrl() const
{
    return catalog::partImageUrl(item.partNum, item.colorId, elementId);
}

const QString &WantedRow::searchText() const
{
    if (!m_searchText)
        m_searchText = joinedSearchText({item.partNum, displayName(), colorName(), item.notes});
    return *m_searchText;
}

QStringList partNumsOf(const QList<Lot> &lots)
{
    return partNums(lots);
}

QStringList partNumsOf(const QList<WantedItem> &items)
{
    return partNums(items);
}

QList<PartColorKey> partColorsOf(const QList<Lot> &lots)
{
    return partColors(lots);
}

QList<PartColorKey> partColorsOf(const QList<WantedItem> &items)
{
    return partColors(items);
}

QList<InventoryRow> buildInventoryRows(const QList<Lot> &lots, const archive::LocationTree &tree,
                                       const CatalogLookups &catalog)
{
    // With empty `previous` and `matched`, every index falls back to -1, so every row is built
    // from the catalogue.
    return updateInventoryRows(lots, tree, catalog, {}, {}, false);
}

namespace {

// `lotOf(previous[j])` is the lot the earlier item was made from.
template<class Item, class LotOf>
QList<qsizetype> matchLotsOf(const QList<Lot> &lots, const QList<Item> &previous, LotOf lotOf)
{
    // -1 for every lot until an equal earlier lot is found.
    QList<qsizetype> matched(lots.size(), -1);
    // A lot that did not change keeps its time, so the two lists pass it in step; a lot that
    // changed got a newer time and stands apart. Lots of one and the same time may come in
    // any order: they are matched by id within their run. Every match is checked whole.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < lots.size() && j < previous.size()) {
        const Lot &now = lots[i];
        const Lot &before = lotOf(previous[j]);
        // Equal ids advance both lists even when the lots differ; the row is kept only when the
        // whole lot is unchanged.
        if (now.id == before.id) {
            if (now == before)
                matched[i] = j;
            ++i;
            ++j;
        } else if (now.updatedAt != before.updatedAt) {
            // Both lists run newest first, so the side with the newer time holds a lot the other
            // side lacks at this point. For example, with lots [C@10, B@5] and previous [B@5], C
            // is skipped and B then matches, giving [-1, 0].
            if (now.updatedAt > before.updatedAt)
                ++i; // changed or new
            else
                ++j; // changed or gone
        } else {
            // Consumes the whole run of this time on both sides, so lots with the same time match
            // by id in any order; a lot whose id is not in the earlier run stays -1.
            const QDateTime time = now.updatedAt;
            qsizetype iEnd = i;
            qsizetype jEnd = j;
            while (iEnd < lots.size() && lots[iEnd].updatedAt == time)
                ++iEnd;
            while (jEnd < previous.size() && lotOf(previous[jEnd]).updatedAt == time)
                ++jEnd;
            QHash<QString, qsizetype> byId;
            byId.reserve(jEnd - j);
            for (; j < jEnd; ++j)
                byId.insert(lotOf(previous[j]).id, j);
            for (; i < iEnd; ++i) {
                const auto it = byId.constFind(lots[i].id);
                if (it != byId.cend() && lotOf(previous[*it]) == lots[i])
                    matched[i] = *it;
            }
        }
    }
    return matched;
}

} // namespace

QList<qsizetype> matchInventoryRows(const QList<Lot> &lots, const QList<InventoryRow> &previous)
{
    return matchLotsOf(lots, previous, [](const InventoryRow &row) -> const Lot & { return row.lot; });
}

QList<qsizetype> matchLots(const QList<Lot> &lots, const QList<Lot> &previous)
{
    return matchLotsOf(lots, previous, [](const Lot &lot) -> const Lot & { return lot; });
}

QList<InventoryRow> updateInventoryRows(const QList<Lot> &lots, const archive::LocationTree &tree,
                                        const CatalogLookups &catalog, const QList<InventoryRow> &previous,
                                        const QList<qsizetype> &matched, bool newPaths)
{
    // Each place id's path is computed from the tree at most once per call.
    QHash<QString, QString> paths; // by place id: thousands of lots share a few places
    const auto pathOf = [&](const QString &placeId) {
        auto path = paths.find(placeId);
        if (path == paths.end())
            path = paths.insert(placeId, tree.pathOf(placeId));
        return *path;
    };
    QList<InventoryRow> rows;
    rows.reserve(lots.size());
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const Lot &lot = lots[i];
        InventoryRow row;
        // Indices beyond `matched` count as unmatched, so a short or empty `matched` only costs
        // rebuilds.
        if (const qsizetype kept = i < matched.size() ? matched[i] : -1; kept >= 0) {
            // Field by field: the search text of a shown row is written on the UI thread.
            const InventoryRow &old = previous[kept];
            // The kept part, colour and element id are reused without asking `catalog`, so they
            // are correct only when `catalog` answers as it did for `previous`.
            row.lot = old.lot;
            row.part = old.part;
            row.color = old.color;
            row.elementId = old.elementId;
            // When `newPaths` is set but the lot has no place, the old path is kept; since the
            // lots are equal, it is none as well.
            row.locationPath = newPaths && lot.locationId ? std::optional(pathOf(*lot.locationId)) : old.locationPath;
        } else {
            row.lot = lot;
            row.part = found(catalog.parts, lot.partNum);
            row.color = found(catalog.colors, lot.colorId);
            row.elementId = found(catalog.elementIds, PartColorKey(lot.partNum, lot.colorId));
            if (lot.locationId)
                row.locationPath = pathOf(*lot.locationId);
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<WantedRow> buildWantedRows(const QList<WantedItem> &items, const QList<Lot> &lots,
                                 const CatalogLookups &catalog)
{
    // Only the pairs on the list are counted: far fewer than the lots.
    QHash<PartColorKey, qint64> held;
    // Keys come from the wanted items only, so a lot of any other part and colour is skipped by
    // one hash lookup.
    held.reserve(items.size());
    for (const WantedItem &item : items)
        held.insert(PartColorKey(item.partNum, item.colorId), 0);
    for (const Lot &lot : lots) {
        const auto it = held.find(PartColorKey(lot.partNum, lot.colorId));
        if (it != held.end())
            *it = archive::addQuantities(*it, lot.quantity);
    }

    struct Keyed
    {
        QString name;  // display name in lower case
        QString color; // colour name as it stands
        WantedRow row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(items.size()));
    for (const WantedItem &item : items) {
        WantedRow row;
        row.item = item;
        row.part = found(catalog.parts, item.partNum);
        row.color = found(catalog.colors, item.colorId);
        row.elementId = found(catalog.elementIds, PartColorKey(item.partNum, item.colorId));
        // Every wanted pair was inserted above, so the lookup always finds its total; the default
        // 0 is never used.
        row.have = held.value(PartColorKey(item.partNum, item.colorId), 0);
        keyed.push_back({row.displayName().toLower(), row.colorName(), std::move(row)});
    }
    // QString's operator< compares UTF-16 code units: "10" before "2", "Red" before "black".
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.name != b.name)
            return a.name < b.name;
        return a.color < b.color;
    });
    QList<WantedRow> rows;
    rows.reserve(qsizetype(keyed.size()));
    for (Keyed &k : keyed)
        rows.append(std::move(k.row));
    return rows;
}

QStringList searchWords(const QString &query)
{
    // Queries are normalized the same way as searchText, so typing "2 X 4" finds a row whose text
    // holds "2x4".
    return catalog::splitWords(catalog::normalizeSearchText(query));
}

bool matchesSearch(const QString &searchText, const QStringList &words)
{
    // Substring tests: with no words every row matches, and the word "red" also matches "dark
    // red".
    return std::all_of(words.cbegin(), words.cend(),
                       [&searchText](const QString &word) { return searchText.contains(word); });
}

} // namespace kelvara
