/*
 * Implements the inventory rules as plain functions with no shared state. Every row list is a list
 * of positions into the provider's `rows`. scopedRows picks the page's positions, and visibleRows
 * filters that scope and hands the survivors to sortRows. countFilters walks the same scope, and
 * its counts and colour samples feed the colour names, the chip faces and the picker options, so
 * the counts must come from the same `rows` the positions point into.
 */
#include "ui/inventory/inventory_rules.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "l10n/app_localizations.h"

namespace kelvara::ui::inventory {

namespace {

using IdSet = std::unordered_set<QString, archive::TextHash>;

// Turns the list from subtreeOf into a hash set, so each row's place check is one lookup rather
// than a scan of the list.
IdSet subtreeSet(const archive::LocationTree &tree, const QString &id)
{
    const QStringList ids = tree.subtreeOf(id);
    return IdSet(ids.cbegin(), ids.cend());
}

std::u16string_view codeUnits(const QString &text)
{
    // Borrows the string's UTF-16 buffer without copying it, so the view is only good while `text`
    // lives; both callers compare it at once.
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

// By UTF-16 code units, whatever QString's own ordering does with surrogates.
bool lessByCodeUnits(const QString &a, const QString &b)
{
    // The view comparison goes unit by unit, and a prefix comes first. For example "Z" (0x5A)
    // sorts before "a" (0x61).
    return codeUnits(a) < codeUnits(b);
}

QString numbered(int id)
{
    // For example, 42 gives "#42".
    return u'#' + QString::number(id);
}

// Stable: equal keys keep the order of `positions`.
template<class Key>
void sortByKey(QList<qsizetype> &positions, const std::vector<Key> &keys, auto less)
{
    // Sorts indexes into `keys` rather than the positions themselves, so keys[i] must belong to
    // positions[i]. For example, positions {7,3,9} with keys {2,5,2} under std::greater give order
    // {1,0,2}, hence {3,7,9}.
    std::vector<qsizetype> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return less(keys[a], keys[b]); });
    QList<qsizetype> sorted;
    sorted.reserve(positions.size());
    for (const qsizetype i : order)
        sorted.append(positions[i]);
    positions = std::move(sorted);
}

} // namespace

int InventoryFilters::count() const
{
    // Each set filter adds one. For example, two colours plus the unplaced place filter give 2.
    return int(!categories.isEmpty()) + int(!colors.isEmpty()) + int(condition.has_value()) + int(place.isSet());
}

QList<qsizetype> scopedRows(const QList<InventoryRow> &rows, const archive::LocationTree &tree,
                            const std::optional<QString> &locationId)
{
    QList<qsizetype> scope;
    // Without a place the scope is every position 0..size-1, in the provider's order.
    if (!locationId) {
        scope.resize(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            scope[i] = i;
        return scope;
    }
    // A place deleted while its page is open holds nothing.
    if (!tree[*locationId])
        return scope;
    // A lot counts only if its place id is one of the ids subtreeOf returns; lots without a place
    // never match.
    const IdSet places = subtreeSet(tree, *locationId);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const std::optional<QString> &place = rows[i].lot.locationId;
        if (place && places.contains(*place))
            scope.append(i);
    }
    return scope;
}

QList<qsizetype> visibleRows(const QList<InventoryRow> &rows, const QList<qsizetype> &scope, const QString &search,
                             const InventoryFilters &filters, const archive::LocationTree &tree, InventorySort sort)
{
    // The search words are split once per call, not once per row.
    const QStringList words = searchWords(search);
    IdSet places;
    // The subtree set is built only for the place filter, since the other kinds never look at it.
    if (filters.place.kind == PlaceFilter::Kind::place)
        places = subtreeSet(tree, filters.place.placeId);

    QList<qsizetype> visible;
    visible.reserve(scope.size());
    for (const qsizetype i : scope) {
        const InventoryRow &row = rows[i];
        // An empty word list lets every row through the search.
        if (!words.isEmpty() && !matchesSearch(row.searchText(), words))
            continue;
        if (!filters.categories.isEmpty() && (!row.part || !filters.categories.contains(row.part->categoryId)))
            continue;
        if (!filters.colors.isEmpty() && !filters.colors.contains(row.lot.colorId))
            continue;
        if (filters.condition && row.lot.condition != *filters.condition)
            continue;
        const std::optional<QString> &place = row.lot.locationId;
        // The unplaced filter keeps only lots with no place id, whatever their other fields.
        if (filters.place.kind == PlaceFilter::Kind::unplaced && place)
            continue;
        if (filters.place.kind == PlaceFilter::Kind::place && (!place || !places.contains(*place)))
            continue;
        visible.append(i);
    }
    // Sorting runs after filtering, so it only reorders the positions that survived.
    sortRows(rows, visible, sort);
    return visible;
}

void sortRows(const QList<InventoryRow> &rows, QList<qsizetype> &positions, InventorySort sort)
{
    switch (sort) {
    // Recent keeps the incoming order, which is the scope's order.
    case InventorySort::recent:
        return;
    case InventorySort::quantity: {
        std::vector<qint64> keys;
        keys.reserve(positions.size());
        for (const qsizetype i : positions)
            keys.push_back(rows[i].lot.quantity);
        // Larger quantities come first; equal quantities keep their incoming order because the
        // sort is stable.
        sortByKey(positions, keys, std::greater<qint64>());
        return;
    }
    case InventorySort::part:
    case InventorySort::color:
    case InventorySort::location: {
        // Unplaced lots count as U+FFFF: after every path.
        static const QString unplaced(QChar(0xFFFF));
        std::vector<QString> keys;
        keys.reserve(positions.size());
        for (const qsizetype i : positions) {
            const InventoryRow &row = rows[i];
            // The key is chosen per row inside the loop, so `keys` stays parallel to `positions`.
            if (sort == InventorySort::part)
                keys.push_back(row.displayName());
            else if (sort == InventorySort::color)
                keys.push_back(row.colorName());
            else
                keys.push_back(row.locationPath.value_or(unplaced));
        }
        // For example "Red", "blue", "Blue" sort as "Blue", "Red", "blue".
        sortByKey(positions, keys, lessByCodeUnits);
        return;
    }
    }
}

FilterCounts countFilters(const QList<InventoryRow> &rows, const QList<qsizetype> &scope)
{
    FilterCounts counts;
    for (const qsizetype i : scope) {
        const InventoryRow &row = rows[i];
        // A row whose part is missing adds to its colour but to no category.
        if (row.part)
            ++counts.categories[row.part->categoryId];
        ++counts.colors[row.lot.colorId];
        // insert replaces any earlier sample, so the last row in scope order becomes the colour's
        // sample.
        counts.colorSamples.insert(row.lot.colorId, i);
    }
    return counts;
}

QString categoryName(int id, const QMap<int, QString> &names)
{
    const auto found = names.constFind(id);
    return found != names.cend() ? *found : numbered(id);
}

QString colorName(int id, const QList<InventoryRow> &rows, const FilterCounts &counts)
{
    const auto sample = counts.colorSamples.constFind(id);
    return sample != counts.colorSamples.cend() ? rows[*sample].colorName() : numbered(id);
}

// Takes the names by value and sorts that copy. For example {"Plates","Bricks","Tiles"} gives
// "Bricks +2".
QString setLabel(QStringList names)
{
    if (names.isEmpty())
        return {};
    std::sort(names.begin(), names.end(), lessByCodeUnits);
    if (names.size() == 1)
        return names.first();
    return names.first() + QStringLiteral(" +") + QString::number(names.size() - 1);
}

std::optional<QString> nextCondition(const std::optional<QString> &condition)
{
    // Any value other than none or newPart, including used, steps back to none.
    if (!condition)
        return archive::condition::newPart;
    if (*condition == archive::condition::newPart)
        return archive::condition::used;
    return std::nullopt;
}

ChipFace categoryChip(const l10n::AppLocalizations &l, const QSet<int> &filter, const QMap<int, QString> &names)
{
    if (filter.isEmpty())
        return {l.filterCategory(), false};
    QStringList labels;
    for (const int id : filter)
        labels.append(categoryName(id, names));
    return {setLabel(labels), true};
}

ChipFace colorChip(const l10n::AppLocalizations &l, const QSet<int> &filter, const QList<InventoryRow> &rows,
                   const FilterCounts &counts)
{
    if (filter.isEmpty())
        return {l.filterColor(), false};
    QStringList labels;
    for (const int id : filter)
        labels.append(colorName(id, rows, counts));
    return {setLabel(labels), true};
}

ChipFace conditionChip(const l10n::AppLocalizations &l, const std::optional<QString> &condition)
{
    if (!condition)
        return {l.filterCondition(), false};
    // Any condition other than used shows the "new" label.
    return {*condition == archive::condition::used ? l.conditionUsed() : l.conditionNew(), true};
}

ChipFace placeChip(const l10n::AppLocalizations &l, const PlaceFilter &filter, const archive::LocationTree &tree)
{
    switch (filter.kind) {
    case PlaceFilter::Kind::any:
        return {l.filterLocation(), false};
    case PlaceFilter::Kind::unplaced:
        return {l.noLocation(), true};
    case PlaceFilter::Kind::place:
        break;
    }
    // A place id missing from the tree keeps the chip active, but with the generic label.
    const archive::Location *place = tree[filter.placeId];
    return {place ? place->name : l.filterLocation(), true};
}

QList<PickOption> categoryOptions(const FilterCounts &counts, const QMap<int, QString> &names)
{
    QList<PickOption> options;
    options.reserve(counts.categories.size());
    for (auto it = counts.categories.cbegin(); it != counts.categories.cend(); ++it)
        options.append({.count = it.value(), .label = categoryName(it.key(), names), .value = it.key()});
    std::sort(options.begin(), options.end(), [](const PickOption &a, const PickOption &b) {
        if (a.label != b.label)
            return lessByCodeUnits(a.label, b.label);
        return a.value < b.value;
    });
    return options;
}

QList<PickOption> colorOptions(const QList<InventoryRow> &rows, const FilterCounts &counts)
{
    QList<PickOption> options;
    options.reserve(counts.colors.size());
    for (auto it = counts.colors.cbegin(); it != counts.colors.cend(); ++it) {
        // countFilters fills colors and colorSamples together, so every counted colour has a
        // sample here.
        const InventoryRow &sample = rows[counts.colorSamples.value(it.key())];
        options.append(
            {.count = it.value(), .label = sample.colorName(), .value = it.key(), .colorDot = true, .color = sample.color});
    }
    // A hash has no order of its own: equal counts go by name, then id, the same every time.
    std::sort(options.begin(), options.end(), [](const PickOption &a, const PickOption &b) {
        // For example, counts 5, 2 and 5 put the two 5s first, ordered by name.
        if (a.count != b.count)
            return a.count > b.count;
        if (a.label != b.label)
            return lessByCodeUnits(a.label, b.label);
        return a.value < b.value;
    });
    return options;
}

bool optionMatches(const PickOption &option, const QString &search)
{
    // Both sides are lowercased, so "  RED " matches "Dark Red"; a blank search matches
    // everything.
    const QString needle = search.trimmed().toLower();
    return needle.isEmpty() || option.label.toLower().contains(needle);
}

bool showsFiltersRow(bool treeReady, qsizetype scopedCount, bool compact, bool toggledOpen)
{
    // For example, on a compact window with lots in scope, the row shows only while toggledOpen is
    // true.
    return treeReady && scopedCount > 0 && (!compact || toggledOpen);
}

EmptyKind emptyKind(bool archiveEmpty, bool forPlace)
{
    // A place's page always gets noPieces, even when its filters hide existing lots.
    return archiveEmpty || forPlace ? EmptyKind::noPieces : EmptyKind::noResults;
}

} // namespace kelvara::ui::inventory
