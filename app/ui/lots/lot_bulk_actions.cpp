/*
 * Runs the bulk move and delete of selected lots as chains of futures, each step continuing on
 * `context` so that the rest of a chain is dropped if that widget goes away first. Every chain
 * shares one started promise of a bool, and each path that completes ends in finish. That promise
 * answers false on a dismissed dialog, a refused check, a failed read or a failed write, and true
 * once the write went through. The move reads the place tree, opens MoveLotsDialog on the lots'
 * shared place, rereads the lots, asks the capacity check and then writes. The delete only
 * confirms and writes.
 */
#include "ui/lots/lot_bulk_actions.h"

#include <memory>

#include <QBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/lots/lot_writes.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/shared/language.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui::lots {

namespace {

// The dialog's content width, passed to setContentWidth.
constexpr int contentWidth = 460;

using Done = std::shared_ptr<QPromise<bool>>;

// The promise is started before its future is handed out, so callers get a running future; the
// shared_ptr lets each continuation lambda copy the same promise.
Done startPromise()
{
    auto done = std::make_shared<QPromise<bool>>();
    done->start();
    return done;
}

// Adds the one result and finishes the promise; callers reach it once per chain, at the step where
// the outcome is known.
void finish(const Done &done, bool written)
{
    done->addResult(written);
    done->finish();
}

// The value of a finished future; none after a failure, which is shown and ends the action.
// (Read here: onFailed crashes in Qt 6.4 after a cancellation, the screen gone meanwhile.)
template<class T>
std::optional<T> resultOf(const QWidget *context, QFuture<T> done, const Done &action)
{
    // result() rethrows the exception a failed future holds, so the catch turns that failure into
    // a shown message.
    try {
        return done.result();
    } catch (const std::exception &error) {
        MessageArea::of(context).showFailure(error);
    }
    // Reached only after a failure: the action answers false, and the caller returns on the empty
    // optional instead of going on.
    finish(action, false);
    return std::nullopt;
}

// Writes, reporting a failure in the words of `action`; `done` tells whether it went through.
void write(const QWidget *context, QFuture<void> change, const WriteAction &action, const Done &done)
{
    // The continuation runs synchronously on the settled future, and succeeded turns it into the
    // bool the action answers.
    reportFailure(context, std::move(change), action).then(QtFuture::Launch::Sync, [done](QFuture<void> written) {
        finish(done, succeeded(written));
    });
}

} // namespace

MoveLotsDialog::MoveLotsDialog(const archive::LocationTree &tree, int lots, const std::optional<QString> &start,
                               QWidget *parent)
    : AlertDialog(parent)
{
    setIcon(QStringLiteral("drive_file_move"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_chooser = new LocationDropdown(tree, std::nullopt, content);
    m_chooser->startAt(start);
    column->addWidget(m_chooser);
    m_help = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, content);
    column->addWidget(m_help);
    setContent(content);
    setContentWidth(contentWidth);
    addCancelButton(QString());
    m_move = addButton(QString(), ButtonKind::filled);
    // Move is enabled only while the chooser has a choice and is kept in step on every change; the
    // click handler checks again before answering.
    m_move->setEnabled(m_chooser->hasChoice());
    connect(m_chooser, &LocationDropdown::changed, this, [this] { m_move->setEnabled(m_chooser->hasChoice()); });
    connect(m_move, &QPushButton::clicked, this, [this] {
        if (m_chooser->hasChoice())
            done(QVariant::fromValue(MoveDestination{m_chooser->value()}));
    });
    // `lots` is captured by value, so the title is rebuilt with the same count on each language
    // change.
    onLanguageChanged(this, [this, lots](const l10n::AppLocalizations &texts) {
        setTitle(texts.moveLotsTitle(lots));
        m_help->setText(texts.moveLotsHelp());
        // The first button is the cancel button, added first above; this relabelling depends on
        // that order.
        buttons().constFirst()->setText(texts.cancel());
        m_move->setText(texts.move());
    });
}

std::optional<MoveDestination> MoveLotsDialog::destinationOf(const QVariant &answer)
{
    // A dismissed dialog answers a value that does not hold a MoveDestination. A destination with
    // an empty placeId is still an answer: the lots are then unplaced.
    if (!answer.canConvert<MoveDestination>())
        return std::nullopt;
    return answer.value<MoveDestination>();
}

QFuture<bool> moveSelectedLots(QWidget *context, Providers &providers, const QSet<QString> &ids)
{
    const Done done = startPromise();
    QFuture<bool> result = done->future();
    // The tree is awaited first because the dialog's chooser is built from it.
    providers.locationTreeProvider().awaitValue(context).then(context, [context, &providers, ids, done](
                                                                            QFuture<archive::LocationTree> tree) {
        const std::optional<archive::LocationTree> places = resultOf(context, tree, done);
        if (!places)
            return;
        // The place the lots share, as far as they have loaded.
        QList<std::optional<QString>> shared;
        // Lots not yet loaded give an empty list, so `shared` lacks them and sharedPlace decides
        // the start from the loaded lots alone.
        for (const archive::Lot &lot : selectedLots(providers.lotsProvider().valueOr({}), ids))
            shared.append(lot.locationId);
        showDialog(context, new MoveLotsDialog(*places, int(ids.size()), LocationDropdown::sharedPlace(shared)))
            .then(context, [context, &providers, ids, done](const QVariant &answer) {
                const std::optional<MoveDestination> destination = MoveLotsDialog::destinationOf(answer);
                if (!destination) {
                    finish(done, false);
                    return;
                }
                // The lots as they are now; while they load (a replaced archive), the check waits
                // for them rather than asking about no change at all.
                providers.lotsProvider().awaitValue(context).then(context, [context, &providers, ids, done,
                                                                            destination](QFuture<QList<archive::Lot>> read) {
                    const std::optional<QList<archive::Lot>> lots = resultOf(context, read, done);
                    if (!lots)
                        return;
                    // Only lots found among those read now give changes, while the write below
                    // sends every id.
                    const QList<archive::StockChange> changes = moveChanges(selectedLots(*lots, ids), destination->placeId);
                    // The count in the check's words is the number of ids asked for, not the
                    // number of lots found.
                    occupancy::confirmCapacity(context, providers, changes, {WriteAction::moveLots, ids.size()})
                        .then(context, [context, &providers, ids, done, destination](bool proceed) {
                            if (!proceed) {
                                finish(done, false);
                                return;
                            }
                            write(context,
                                  providers.archiveRepoProvider().current()->moveLots(ids.values(), destination->placeId),
                                  {WriteAction::moveLots, ids.size()}, done);
                        });
                });
            });
    });
    return result;
}

QFuture<bool> deleteSelectedLots(QWidget *context, Providers &providers, const QSet<QString> &ids)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    Confirmation question;
    question.icon = QStringLiteral("delete");
    question.title = l.deleteLotsTitle(ids.size());
    question.message = l.deleteLotsMessage();
    question.confirmLabel = l.deleteAction();
    question.destructive = true;
    const Done done = startPromise();
    QFuture<bool> result = done->future();
    // Unlike the move, no capacity check runs before the delete is written.
    confirm(context, question).then(context, [context, &providers, ids, done](bool yes) {
        if (!yes) {
            finish(done, false);
            return;
        }
        write(context, providers.archiveRepoProvider().current()->deleteLots(ids.values()),
              {WriteAction::deleteLots, ids.size()}, done);
    });
    return result;
}

} // namespace kelvara::ui::lots
