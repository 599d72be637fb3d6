#pragma once

#include <optional>

#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "ui/locations/location_sort.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What deleting a place takes with it, and the one or two questions asked before, decided
// without widgets.
namespace kelvara::ui::locations {

struct DeletePlan
{
    // The place and every place below it (at least 1).
    qsizetype places = 1;
    // The lots and pieces stored anywhere in them.
    qint64 lots = 0;
    qint64 pieces = 0;

    bool operator==(const DeletePlan &) const = default;
};
// `ownTotals` are the lots stored directly in each place.
DeletePlan deletePlan(const archive::LocationTree &tree, const LocationTotals &ownTotals, const QString &placeId);

struct DeleteQuestion
{
    QString title;
    QString message;
    QString confirm;

    bool operator==(const DeleteQuestion &) const = default;
};
// Whether to delete the place (and how many places below it).
DeleteQuestion deleteQuestion(const l10n::AppLocalizations &l, const archive::Location &place, const DeletePlan &plan);
// Asked second when the places hold lots: that the pieces stay without a place. None otherwise.
std::optional<DeleteQuestion> piecesQuestion(const l10n::AppLocalizations &l, const QString &languageCode,
                                             const archive::Location &place, const DeletePlan &plan);

} // namespace kelvara::ui::locations
