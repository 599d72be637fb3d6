#pragma once

#include <array>
#include <optional>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/archive/location_tree.h"
#include "data/catalog/catalog_database.h"
#include "read_models.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the inventory page shows, as plain functions of its rows, its place tree and its state:
// which lots are in its scope, which of them pass the search and the filters and in what order,
// and what the filter chips and pickers say. Row lists are positions in the provider's rows.
namespace kelvara::ui::inventory {

// The sort menu's orders, in the menu's order.
enum class InventorySort { recent, part, quantity, color, location };
inline constexpr std::array<InventorySort, 5> inventorySorts{InventorySort::recent, InventorySort::part,
                                                            InventorySort::quantity, InventorySort::color,
                                                            InventorySort::location};

// The place filter: any place (off), only lots without a place, or one place and all below it.
struct PlaceFilter
{
    enum class Kind { any, unplaced, place };
    Kind kind = Kind::any;
    QString placeId{};

    static PlaceFilter unplaced() { return {Kind::unplaced, {}}; }
    static PlaceFilter place(const QString &id) { return {Kind::place, id}; }
    bool isSet() const { return kind != Kind::any; }
    bool operator==(const PlaceFilter &) const = default;
};

struct InventoryFilters
{
    QSet<int> categories{};
    QSet<int> colors{};
    // "N" or "U".
    std::optional<QString> condition{};
    PlaceFilter place{};

    // Whether any of the four is set, and how many are.
    bool isFiltered() const { return count() > 0; }
    int count() const;
    bool operator==(const InventoryFilters &) const = default;
};

// The rows in the page's scope, in their order: every row without a place id; with one, the
// rows whose lot lies in that place or below it (never a lot without a place), none when the
// place is not in the tree.
QList<qsizetype> scopedRows(const QList<InventoryRow> &rows, const archive::LocationTree &tree,
                            const std::optional<QString> &locationId);

// The rows of `scope` that pass the search (every word of searchWords(search) in the row's
// search text) and the filters, sorted by `sort`. A category filter refuses a row whose part the
// catalogue does not know. The sort is stable: rows with equal keys keep their order, so that
// rows never change places between keystrokes.
QList<qsizetype> visibleRows(const QList<InventoryRow> &rows, const QList<qsizetype> &scope, const QString &search,
                             const InventoryFilters &filters, const archive::LocationTree &tree, InventorySort sort);

// Sorts `positions` (into `rows`) by `sort`, stably. Texts compare by UTF-16 code units (capitals
// before small letters); by quantity the largest comes first; by place a lot without one counts
// as U+FFFF, after every placed lot.
void sortRows(const QList<InventoryRow> &rows, QList<qsizetype> &positions, InventorySort sort);

// --- filters row ---

// Lots per category (rows whose part the catalogue lacks are not counted) and per colour among
// the scoped rows, and for each colour the last scoped row with it (its name and dot).
struct FilterCounts
{
    QHash<int, int> categories;
    QHash<int, int> colors;
    QHash<int, qsizetype> colorSamples;
};
FilterCounts countFilters(const QList<InventoryRow> &rows, const QList<qsizetype> &scope);

// A category's name from the catalogue's map, "#" and the id when the map lacks it (while it
// loads, say).
QString categoryName(int id, const QMap<int, QString> &names);
// A colour's name as its sample row gives it, "#" and the id when no scoped row has it.
QString colorName(int id, const QList<InventoryRow> &rows, const FilterCounts &counts);

// The label of a chip for several names: sorted by UTF-16 code units, the first, then " +" and
// how many more ("Bricks +2").
QString setLabel(QStringList names);

// The condition chip's press: none, then "N", then "U", then none again.
std::optional<QString> nextCondition(const std::optional<QString> &condition);

// One chip of the filters row as shown: its label and whether it is active.
struct ChipFace
{
    QString label{};
    bool active = false;
    bool operator==(const ChipFace &) const = default;
};
ChipFace categoryChip(const l10n::AppLocalizations &l, const QSet<int> &filter, const QMap<int, QString> &names);
ChipFace colorChip(const l10n::AppLocalizations &l, const QSet<int> &filter, const QList<InventoryRow> &rows,
                   const FilterCounts &counts);
ChipFace conditionChip(const l10n::AppLocalizations &l, const std::optional<QString> &condition);
// "No location", the place's name, or "Location" when the place is gone.
ChipFace placeChip(const l10n::AppLocalizations &l, const PlaceFilter &filter, const archive::LocationTree &tree);

// One entry of a multi-pick dialog.
struct PickOption
{
    int count = 0;
    QString label{};
    int value = 0;
    // Colours show a dot of the sample row's colour (none: the catalogue lacks it).
    bool colorDot = false;
    std::optional<catalog::CatalogColor> color{};
};
// One option per counted category, by name (UTF-16 code units), equal names by id.
QList<PickOption> categoryOptions(const FilterCounts &counts, const QMap<int, QString> &names);
// One option per counted colour, the most lots first, equal counts by name, then by id.
QList<PickOption> colorOptions(const QList<InventoryRow> &rows, const FilterCounts &counts);

// More options than this give the dialog a search field.
inline constexpr int pickSearchFrom = 11;
// Whether an option shows under the dialog's search text (trimmed, any case).
bool optionMatches(const PickOption &option, const QString &search);

// Whether the filters row shows: with the tree and a lot in scope; on compact windows only
// while the filters button has opened it.
bool showsFiltersRow(bool treeReady, qsizetype scopedCount, bool compact, bool toggledOpen);

// What the page shows without visible rows: "No pieces here" with its message when the archive
// has no lots or the page is a place's, else "No results".
enum class EmptyKind { noPieces, noResults };
EmptyKind emptyKind(bool archiveEmpty, bool forPlace);

} // namespace kelvara::ui::inventory
