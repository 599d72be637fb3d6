#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "data/archive/archive_reads.h"
#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::locations {

// The keys the place list sorts siblings by; the position is the key's value in the sort menu.
enum class SortKey { name, kind, pieces, lots, fill };
inline constexpr int sortKeyCount = 5;

// The chosen key (none: archive order) and its direction.
struct SortOrder
{
    std::optional<SortKey> key;
    bool descending = false;

    // Choosing the current key again reverses it; another key (or archive order) starts in its
    // natural direction: most pieces, lots and fill first, names and kinds from the start.
    SortOrder chosen(std::optional<SortKey> newKey) const;

    bool operator==(const SortOrder &) const = default;
};

QString sortLabel(const l10n::AppLocalizations &l, SortKey key);

// Place id to lots and pieces; a place missing from such a map holds nothing.
using LocationTotals = QHash<QString, archive::LocationTotal>;
archive::LocationTotal totalOf(const LocationTotals &totals, const QString &placeId);

// Sorts one sibling list by the key, then by name (natural order, always ascending); siblings
// equal in both keep their order. The fill of a place without an estimate, or of no model,
// counts as −1. Does nothing without a key.
void sortSiblings(QList<const archive::Location *> &siblings, const SortOrder &order, const LocationTotals &subtreeTotals,
                  const archive::OccupancyModel *occupancy);

} // namespace kelvara::ui::locations
