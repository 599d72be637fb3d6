/*
 * Names each kind of archive change in the user's language and runs one undo or redo step on the
 * current archive repository. undoLast and redoLast both go through run, which takes the window's
 * message area before the asynchronous step starts. A failure is reported under the undo or redo
 * action. A success shows "Undone" or "Redone" with the change's label.
 */
#include "ui/undo/undo_commands.h"

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui {

using archive::ArchiveOp;

QString archiveOpLabel(const l10n::AppLocalizations &l, ArchiveOp op)
{
    // Every enumerator has a case; the empty string after the switch is returned only for a value
    // outside them.
    switch (op) {
    case ArchiveOp::addLocation:
        return l.opAddLocation();
    case ArchiveOp::editLocation:
        return l.opEditLocation();
    case ArchiveOp::deleteLocation:
        return l.opDeleteLocation();
    case ArchiveOp::editGrid:
        return l.opEditGrid();
    case ArchiveOp::addStock:
        return l.opAddStock();
    case ArchiveOp::partOut:
        return l.opPartOut();
    case ArchiveOp::editLot:
        return l.opEditLot();
    case ArchiveOp::moveLots:
        return l.opMoveLots();
    case ArchiveOp::deleteLots:
        return l.opDeleteLots();
    case ArchiveOp::importLots:
        return l.opImportLots();
    case ArchiveOp::addWanted:
        return l.opAddWanted();
    case ArchiveOp::editWanted:
        return l.opEditWanted();
    case ArchiveOp::deleteWanted:
        return l.opDeleteWanted();
    case ArchiveOp::receiveWanted:
        return l.opReceiveWanted();
    case ArchiveOp::moveLocation:
        return l.opMoveLocation();
    }
    return {};
}

namespace {

enum class Step { undo, redo };

QFuture<void> run(const QWidget *context, Providers &providers, Step step)
{
    // The window's message area now: the screen that asked may be gone when the step is done.
    const QPointer<MessageArea> messages = &MessageArea::of(context);
    const std::shared_ptr<archive::ArchiveRepository> repository = providers.archiveRepoProvider().current();
    // The repository is read from the provider at call time, so the step runs on whichever archive
    // is current now.
    QFuture<std::optional<ArchiveOp>> done = step == Step::undo ? repository->undo() : repository->redo();
    const WriteAction action = step == Step::undo ? WriteAction::undo : WriteAction::redo;
    // Failures are handed to reportFailure before the success continuation is attached, so that
    // continuation runs only for a finished step.
    done = reportFailure(context, done, action);
    return done.then(messages.data(), [messages, step](const std::optional<ArchiveOp> &op) {
        // An empty result means the history held nothing to undo or redo, so no message is shown.
        if (!op || !messages)
            return;
        // The language is looked up from the message area, since the widget that asked may be gone
        // by now.
        const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(messages);
        if (!scope)
            return;
        const l10n::AppLocalizations &l = scope->localizations();
        const QString label = archiveOpLabel(l, *op);
        // The new message takes the place of the one shown now.
        messages->showMessage(step == Step::undo ? l.undone(label) : l.redone(label));
    });
}

} // namespace

QFuture<void> undoLast(const QWidget *context, Providers &providers)
{
    return run(context, providers, Step::undo);
}

QFuture<void> redoLast(const QWidget *context, Providers &providers)
{
    return run(context, providers, Step::redo);
}

} // namespace kelvara::ui
