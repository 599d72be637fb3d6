// What the places page does to one place: the dispatcher, the context menu, the open set and
// the delete confirmation.
#include <memory>

#include <QPromise>
#include <QPointer>

#include "data/archive/archive_repository.h"
#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/locations/delete_plan.h"
#include "ui/locations/location_menu.h"
#include "ui/locations/locations_page.h"
#include "ui/locations/open_locations.h"
#include "ui/occupancy/calibration_proposal.h"
#include "ui/occupancy/fill_calibration.h"
#include "ui/routes.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui::locations {

// Asks effectOf which effect the action has for this place and layout, then performs exactly that
// one effect and returns; every branch that leaves the page also reports it through openRequested,
// inside the helper it calls.
void LocationsPage::runAction(LocationAction action, const archive::Location &place)
{
    // The side panel flag matters because, while m_layout.sidePanel holds, an opening action can
    // come back as select rather than as a page of its own.
    switch (effectOf(action, place, m_layout.sidePanel)) {
    case ActionEffect::select:
        select(place.id);
        return;
    case ActionEffect::gridPage:
        openGridPage(place);
        return;
    case ActionEffect::inventoryPage:
        openInventoryPage(place);
        return;
    case ActionEffect::quickAdd:
        openQuickAdd(place);
        return;
    case ActionEffect::addChild:
        // The place is written into the stored open set before the editor opens, so a child made
        // there appears under an expanded parent.
        reveal(place.id);
        editPlace(place, std::nullopt);
        return;
    case ActionEffect::addSeries:
        reveal(place.id);
        openSeriesDialog(place);
        return;
    case ActionEffect::labelsPage:
        openLabelsPage(place);
        return;
    case ActionEffect::calibrate:
        calibrate(place);
        return;
    case ActionEffect::edit:
        editPlace(std::nullopt, place);
        return;
    case ActionEffect::confirmDelete:
        // The returned future is dropped: the questions and the delete run on their own, tied to
        // this page as their context.
        confirmDeleteLocation(this, m_providers, place);
        return;
    }
}

void LocationsPage::showMenuAt(const archive::Location &place, const QPoint &globalPosition)
{
    // Read once: while the estimate loads or after it failed there is no calibration.
    const bool calibration = occupancy::canCalibrate(m_providers.occupancyProvider().value(), place);
    // The lambda captures the place by value, so the chosen action runs on the place as it was
    // when the menu opened, even if the tree changes meanwhile.
    popupLocationMenu(this, place, calibration, true, globalPosition,
                      [this, place](LocationAction action) { runAction(action, place); });
}

// --- the other screens ---

void LocationsPage::editPlace(const std::optional<archive::Location> &parent,
                              const std::optional<archive::Location> &existing)
{
    // With an existing place the signal says edit and carries it; otherwise it says addChild and
    // carries the parent, or a default-constructed Location for a new top-level place.
    Q_EMIT openRequested(existing ? ActionEffect::edit : ActionEffect::addChild,
                         existing.value_or(parent.value_or(archive::Location())));
    routes::openPlaceEditor(this, m_providers, parent, existing);
}

void LocationsPage::openGridPage(const archive::Location &place)
{
    Q_EMIT openRequested(ActionEffect::gridPage, place);
    routes::openGrid(this, m_providers, place.id);
}

void LocationsPage::openInventoryPage(const archive::Location &place)
{
    Q_EMIT openRequested(ActionEffect::inventoryPage, place);
    routes::openInventory(this, m_providers, place.id);
}

void LocationsPage::openLabelsPage(const std::optional<archive::Location> &place)
{
    // A single place is announced through openRequested and every place through
    // allLabelsRequested; the route then gets the place's id, or nullopt for all places.
    if (place)
        Q_EMIT openRequested(ActionEffect::labelsPage, *place);
    else
        Q_EMIT allLabelsRequested();
    routes::openLabels(this, m_providers, place ? std::optional(place->id) : std::nullopt);
}

void LocationsPage::openQuickAdd(const archive::Location &place)
{
    Q_EMIT openRequested(ActionEffect::quickAdd, place);
    routes::openQuickAdd(this, m_providers, {.placeId = place.id});
}

void LocationsPage::openSeriesDialog(const archive::Location &parent)
{
    Q_EMIT openRequested(ActionEffect::addSeries, parent);
    routes::openSeriesDialog(this, m_providers, parent);
}

void LocationsPage::calibrate(const archive::Location &place)
{
    Q_EMIT openRequested(ActionEffect::calibrate, place);
    // A failed write is shown by the calibration itself.
    occupancy::calibrateFillFactor(this, m_providers, place);
}

// --- the open set ---

void LocationsPage::toggleOpen(const QString &entry)
{
    // Toggling needs the loaded tree; before it arrives nothing happens. reportFailure shows a
    // failed write to the preferences store.
    if (const archive::LocationTree *tree = m_providers.locationTreeProvider().value())
        reportFailure(this, locations::toggleOpen(m_providers.services().preferencesStore(), *tree, entry));
}

void LocationsPage::reveal(const QString &placeId)
{
    // Unlike toggleOpen, the tree pointer is passed as it is, null included, so revealLocation
    // decides what happens before the tree is loaded.
    reportFailure(this, revealLocation(m_providers.services().preferencesStore(),
                                       m_providers.locationTreeProvider().value(), placeId));
}

void LocationsPage::expandEverything()
{
    if (const archive::LocationTree *tree = m_providers.locationTreeProvider().value())
        reportFailure(this, expandAll(m_providers.services().preferencesStore(), *tree));
}

void LocationsPage::collapseEverything()
{
    // Collapsing needs only the preferences store, so it works even without a loaded tree.
    reportFailure(this, collapseAll(m_providers.services().preferencesStore()));
}

// --- deleting ---

namespace {

// Both delete questions go through this, so both show the delete icon and a destructive confirm
// button, with title, message and confirm label taken from the question.
Confirmation deleteConfirmation(const DeleteQuestion &question)
{
    Confirmation confirmation;
    confirmation.icon = QStringLiteral("delete");
    confirmation.title = question.title;
    confirmation.message = question.message;
    confirmation.confirmLabel = question.confirm;
    confirmation.destructive = true;
    return confirmation;
}

// The lots and pieces each place holds itself as the archive has them now: one read, so that a
// change the live totals have not delivered yet is counted too.
QFuture<LocationTotals> readOwnTotals(const QObject *context,
                                      const std::shared_ptr<archive::ArchiveRepository> &repository)
{
    // The promise is shared so the watch callbacks can still finish it after this function has
    // returned.
    auto promise = std::make_shared<QPromise<LocationTotals>>();
    promise->start();
    // The callbacks are built before watchLocationTotals hands back the id, so the id lives behind
    // a shared pointer that they read only when they run.
    auto query = std::make_shared<db::LiveQueryId>(0);
    // Held weakly so the stop function does not keep the repository alive.
    const std::weak_ptr<archive::ArchiveRepository> weak = repository;
    const auto stop = [weak, query] {
        if (const auto repo = weak.lock())
            repo->cancelWatch(*query);
    };
    *query = repository->watchLocationTotals(
        context,
        [promise, stop](const LocationTotals &totals) {
            // Only the first delivery counts: the watch is cancelled before the result is added,
            // turning a live query into a single read.
            stop();
            promise->addResult(totals);
            promise->finish();
        },
        [promise, stop](const std::exception_ptr &failure) {
            // A failed read cancels the watch as well and hands the exception to the future, where
            // the caller's failure handler picks it up.
            stop();
            promise->setException(failure);
            promise->finish();
        });
    return promise->future();
}

} // namespace

QFuture<void> confirmDeleteLocation(QWidget *context, Providers &providers, const archive::Location &place)
{
    // No tree loaded yet means no plan can be made, so an already finished future is returned and
    // nothing is asked.
    const archive::LocationTree *current = providers.locationTreeProvider().value();
    if (!current)
        return QtFuture::makeReadyFuture();
    // Ends when the last step does, or when a step is dropped because its screen went.
    auto promise = std::make_shared<QPromise<void>>();
    // If every lambda holding the promise is destroyed because its context went, QPromise's
    // destructor cancels and finishes it, so done still ends.
    QFuture<void> done = promise->future();
    promise->start();
    // Copied, so a tree delivered while the dialogs are open does not change the plan the answers
    // were given for.
    const archive::LocationTree tree = *current;
    const auto repository = providers.archiveRepoProvider().current();
    // Guarded, so the failure handler does nothing if the message area is gone by then.
    QPointer<MessageArea> messages = &MessageArea::of(context);

    // The chain runs: read the own totals, build the plan, ask the first question, ask the second
    // if there is one, then delete. Each step is bound to context, so closing the screen drops the
    // rest.
    onFailure(
        readOwnTotals(context, repository)
        .then(context,
              [context, repository, place, tree, promise](const LocationTotals &own) {
                  const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
                  const DeletePlan plan = deletePlan(tree, own, place.id);
                  // Empty unless the plan finds lots below the place; then the pieces would be
                  // left without a place and must be confirmed separately.
                  const std::optional<DeleteQuestion> second = piecesQuestion(l, l.localeName(), place, plan);
                  confirm(context, deleteConfirmation(deleteQuestion(l, place, plan)))
                      .then(context, [context, second](bool yes) {
                          // A "no", or a "yes" with no second question, passes on at once;
                          // otherwise the second answer decides. unwrap flattens the nested future
                          // into one bool.
                          if (!yes || !second)
                              return QtFuture::makeReadyFuture(yes);
                          return confirm(context, deleteConfirmation(*second));
                      })
                      .unwrap()
                      .then(context, [context, repository, place, promise](bool yes) {
                          // Declined at either question: nothing is written and the operation
                          // ends.
                          if (!yes) {
                              promise->finish();
                              return;
                          }
                          // reportFailure shows a failed delete; success finishes the promise in
                          // the continuation and failure finishes it in onFailure's handler, so
                          // done ends on both paths.
                          onFailure(reportFailure(context, repository->deleteLocation(place.id),
                                                  WriteAction::deleteLocation)
                                        .then(context, [promise] { promise->finish(); }),
                                    [promise](const std::exception &) { promise->finish(); });
                      });
              }),
        context, [messages, promise](const std::exception &error) {
            // Failures from reading the totals or from the dialogs arrive here.
            if (messages)
                messages->showFailure(error);
            promise->finish();
        });
    return done;
}

} // namespace kelvara::ui::locations
