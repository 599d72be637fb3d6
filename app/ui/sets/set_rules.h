#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "data/archive/archive_inputs.h"
#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "data/catalog/catalog_repository.h"
#include "data/set_build.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The decisions of the sets page, the set detail page and the part-out dialog, as plain values.
namespace kelvara::ui::sets {

// How many copies of a set the detail page checks.
constexpr int minCopies = 1;
constexpr int maxCopies = 99;

// What the sets destination shows for the catalogue's counts.
enum class SetsContent {
    // The search (also while the counts load, or when they cannot be read).
    search,
    // Parts but no sets: "Update".
    setsMissing,
    // No catalogue at all: "Download".
    catalogMissing,
};
// `status` null: not there (yet).
SetsContent setsContent(const catalog::CatalogStatus *status);

// What the search view shows below its field.
enum class SetsResults { start, loading, failed, noResults, list };
// `answered`: the search of the text as it is now has answered (`failed` when it failed);
// `hasResults`: some answer's sets are at hand, possibly of an earlier text.
SetsResults setsResults(const QString &query, bool answered, bool failed, bool hasResults);

// "1234-1 · 2019 · Space · 250 pieces": the number, the year from 1 on, the theme when known and
// the pieces in the language's digits.
QString setDetails(const l10n::AppLocalizations &l, const QString &language, const catalog::SetInfo &info);

// The note of the wanted rows added for a set's missing pieces: the set number, and " ×n" for more
// than one copy.
QString wantedNote(const QString &setNum, int copies);
// Whether some wanted item's notes hold pieces added for this set before (any number of copies).
bool wantsPiecesOf(const QList<archive::WantedItem> &items, const QString &setNum);
// One row in any condition per line with pieces missing, the missing count as its quantity.
QList<archive::WantedImportRow> missingWantedRows(const catalog::BuildCheck &check, const QString &note);

// Whether only the lines with pieces missing are listed: as the user chose, else while pieces
// are missing; a complete set always shows every line.
bool showsMissingOnly(std::optional<bool> chosen, const catalog::BuildCheck &check);
// The lines listed, in the inventory's order.
QList<catalog::BuildLine> shownLines(const catalog::BuildCheck &check, bool missingOnly);
// "29% of the pieces · 71 missing (3 kinds)", or "You have every piece!".
QString buildProgressText(const l10n::AppLocalizations &l, const QString &language, const catalog::BuildCheck &check);
// The label of a lot's chip, "Place › Box · 12 · Used": where the lot lies (its path, or "No
// location"), then how many and whether used.
struct LotChipLabel
{
    QString place;
    bool placed = false;
    QString details;

    QString text() const { return place + details; }
    bool operator==(const LotChipLabel &) const = default;
};
LotChipLabel lotChipLabel(const l10n::AppLocalizations &l, const QString &language, const archive::LocationTree &tree,
                          const archive::Lot &lot);

// What a set taken apart adds: per inventory line (spares only when included) the part, colour
// and quantity × copies.
QList<archive::StockBatchItem> partOutItems(const QList<catalog::SetPart> &parts, int copies, bool includeSpares);

// The part-out dialog's counts.
struct PartOutTotals
{
    qint64 pieces = 0;
    // Distinct part and colour pairs among the items.
    int lots = 0;
    // The spare pieces of every copy, whether they are included or not.
    qint64 spares = 0;

    bool operator==(const PartOutTotals &) const = default;
};
PartOutTotals partOutTotals(const QList<catalog::SetPart> &parts, int copies, bool includeSpares);
// The stock changes the capacity check is asked about before the items go to `locationId`.
QList<archive::StockChange> partOutChanges(const QList<archive::StockBatchItem> &items,
                                           const std::optional<QString> &locationId);

} // namespace kelvara::ui::sets
