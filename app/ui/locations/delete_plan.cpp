/*
 * Works out what deleting a place would remove, and builds the confirmation texts from that plan
 * without any widgets. deletePlan walks the place's subtree and adds up the lots and pieces stored
 * directly in each place. deleteQuestion and piecesQuestion then turn the plan into localized
 * title, message and confirm texts. The second question exists only when lots would be affected.
 */
#include "ui/locations/delete_plan.h"

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::locations {

DeletePlan deletePlan(const archive::LocationTree &tree, const LocationTotals &ownTotals, const QString &placeId)
{
    DeletePlan plan;
    const QStringList subtree = tree.subtreeOf(placeId);
    // At least one place is always counted, even when the subtree comes back empty. With a subtree
    // of 4 ids, deleteQuestion names the 3 places below the chosen one.
    plan.places = std::max<qsizetype>(1, subtree.size());
    for (const QString &id : subtree) {
        const archive::LocationTotal total = totalOf(ownTotals, id);
        plan.lots += total.lots;
        // Pieces are combined through addQuantities, while lots are summed with plain addition.
        plan.pieces = archive::addQuantities(plan.pieces, total.pieces);
    }
    return plan;
}

DeleteQuestion deleteQuestion(const l10n::AppLocalizations &l, const archive::Location &place, const DeletePlan &plan)
{
    // A plan of one place gets the plain message. A larger plan passes places - 1, the count below
    // the chosen place.
    const QString message = plan.places <= 1 ? l.deleteLocationMessage(place.name)
                                             : l.deleteLocationTreeMessage(place.name, plan.places - 1);
    return {l.deleteLocationTitle(), message, l.deleteAction()};
}

std::optional<DeleteQuestion> piecesQuestion(const l10n::AppLocalizations &l, const QString &languageCode,
                                             const archive::Location &place, const DeletePlan &plan)
{
    // A plan with no lots has nothing to warn about, so no second question is asked.
    if (plan.lots <= 0)
        return std::nullopt;
    const QString amount = l.piecesAndLots(plan.pieces, formatNumber(languageCode, plan.pieces), plan.lots);
    return DeleteQuestion{l.deleteLocationPiecesTitle(), l.deleteLocationPiecesMessage(place.name, amount),
                          l.deleteAnyway()};
}

} // namespace kelvara::ui::locations
