#pragma once

// Lots and wanted items joined with their catalogue part, colour and element and, for a lot,
// the path of its place: what the views show instead of bare rows. Built for the whole
// archive in one pass each, from plain values, so the builds can run off the UI thread.

#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_repository.h"

namespace kelvara {

// What the catalogue knows of the lots or wanted items being joined; whatever it lacks is
// simply absent.
struct CatalogLookups
{
    QHash<int, catalog::CatalogColor> colors;
    QHash<QString, catalog::CatalogPart> parts;
    QHash<catalog::PartColorKey, QString> elementIds;
};

// What one catalogue answered so far about part numbers and (part, colour) pairs, so that a
// new computation of the rows asks it only about the new ones. Plain values: worked out off
// the UI thread.
struct CatalogAnswers
{
    struct Questions
    {
        QStringList partNums;
        QList<catalog::PartColorKey> pairs;

        bool isEmpty() const { return partNums.isEmpty() && pairs.isEmpty(); }
    };

    QHash<QString, catalog::CatalogPart> parts;
    QHash<catalog::PartColorKey, QString> elementIds;
    QSet<QString> askedParts;
    QSet<catalog::PartColorKey> askedPairs;

    // Each number and pair not asked before, once.
    Questions newQuestions(const QStringList &partNums, const QList<catalog::PartColorKey> &pairs) const;
    // The catalogue's answers to `asked`; what it did not find is remembered as asked too.
    void add(const Questions &asked, const QHash<QString, catalog::CatalogPart> &foundParts,
             const QHash<catalog::PartColorKey, QString> &foundElementIds);
};

// How the views name a part: the catalogue's name, or its number when the catalogue lacks it.
QString partNameOf(const QString &partNum, const std::optional<catalog::CatalogPart> &part);
// How the views name a colour: the catalogue's name, or "#" and its id when the catalogue lacks it.
QString colorNameOf(int colorId, const std::optional<catalog::CatalogColor> &color);

// One lot as the views show it. Never changed once made; a new computation makes new rows.
class InventoryRow
{
public:
    archive::Lot lot;
    std::optional<catalog::CatalogPart> part;   // none when the catalogue lacks the part
    std::optional<catalog::CatalogColor> color; // none when the catalogue lacks the colour
    // None for a lot without a place; empty when its place is not in the tree.
    std::optional<QString> locationPath;
    std::optional<QString> elementId;

    // The part's name, or its number when the catalogue lacks it.
    QString displayName() const;
    // The colour's name, or "#" and its id when the catalogue lacks it.
    QString colorName() const;
    QString imageUrl() const;
    // Lower case, sizes as "2x4" (searchWords): number, display name, colour name, place path
    // and notes, one blank between each. Made at its first use and kept; UI thread only.
    const QString &searchText() const;

private:
    mutable std::optional<QString> m_searchText;
};

// One wanted item as the views show it, with the pieces held of its part and colour.
class WantedRow
{
public:
    archive::WantedItem item;
    std::optional<catalog::CatalogPart> part;
    std::optional<catalog::CatalogColor> color;
    std::optional<QString> elementId;
    // Pieces of all lots of the same part and colour, in any place and condition.
    qint64 have = 0;

    QString displayName() const;
    QString colorName() const;
    QString imageUrl() const;
    // Lower case, sizes as "2x4" (searchWords): number, display name, colour name and notes.
    // UI thread only.
    const QString &searchText() const;

private:
    mutable std::optional<QString> m_searchText;
};

// The part numbers and (part, colour) pairs to look up in the catalogue, one per row.
QStringList partNumsOf(const QList<archive::Lot> &lots);
QStringList partNumsOf(const QList<archive::WantedItem> &items);
QList<catalog::PartColorKey> partColorsOf(const QList<archive::Lot> &lots);
QList<catalog::PartColorKey> partColorsOf(const QList<archive::WantedItem> &items);

// One row per lot, in the order of the lots.
QList<InventoryRow> buildInventoryRows(const QList<archive::Lot> &lots, const archive::LocationTree &tree,
                                       const CatalogLookups &catalog);

// For each lot, the position of the row among `previous` that was made from an equal lot, or
// -1 when a new row is needed. Quickest when both lists run newest change first, as the lists
// of the archive do; any order is matched correctly, only more rows are made anew.
QList<qsizetype> matchInventoryRows(const QList<archive::Lot> &lots, const QList<InventoryRow> &previous);
// The same against the lots themselves.
QList<qsizetype> matchLots(const QList<archive::Lot> &lots, const QList<archive::Lot> &previous);

// The rows of `lots` again after a change: a matched row of `previous` is kept as it is (with
// its place path taken from `tree` anew when `newPaths`), every other row is made as
// buildInventoryRows() would. `catalog` must answer as the catalogue did for `previous`. Reads
// only what never changes in a row, so `previous` may be shown meanwhile.
QList<InventoryRow> updateInventoryRows(const QList<archive::Lot> &lots, const archive::LocationTree &tree,
                                        const CatalogLookups &catalog, const QList<InventoryRow> &previous,
                                        const QList<qsizetype> &matched, bool newPaths);

// One row per wanted item, by display name in lower case, then by colour name, each
// compared by UTF-16 code units; items equal in both keep their order.
QList<WantedRow> buildWantedRows(const QList<archive::WantedItem> &items, const QList<archive::Lot> &lots,
                                 const CatalogLookups &catalog);

// The words of a search as typed, read as the part search reads them: lower case, sizes typed
// "2 x 4" or "2X4" as "2x4", split at runs of any blank (a pasted no-break space too).
QStringList searchWords(const QString &query);
// Whether a row's search text holds every word.
bool matchesSearch(const QString &searchText, const QStringList &words);

} // namespace kelvara
