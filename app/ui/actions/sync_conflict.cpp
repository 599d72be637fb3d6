/*
 * Builds the question shown when a sync run meets a conflict, shows it, and reports the answer.
 * `conflictQuestion` turns a `SyncResult` into the title, message, both sides' texts and the
 * button labels, and `largerCopyQuestion` adds a second, destructive confirmation when keeping
 * this computer's side would replace a copy with more lots. `askAboutConflict` shows the dialog,
 * chains that confirmation after a "keep local" answer, and returns the answer's future together
 * with a function that withdraws the question. `choiceMessage` and `showBackupFolder` serve
 * afterwards, naming and opening the backup kept of the replaced side.
 */
#include "ui/actions/sync_conflict.h"

#include <memory>

#include <QDesktopServices>
#include <QFileInfo>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/formatting.h"
#include "ui/shared/screen_size.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

using L = l10n::AppLocalizations;
using sync::ConflictResolution;

namespace {

// Both the raw counts and their text, formatted for `language`, go to the localized string.
QString sideCounts(const L &l, const QString &language, const sync::ArchiveSummary &side)
{
    return l.syncSideCounts(side.lots, formatNumber(language, side.lots), side.pieces, formatNumber(language, side.pieces));
}

// One side of the question: its name above what it holds and when it changed.
QWidget *sideView(const ConflictQuestion::Side &side)
{
    // The card has no parent until the caller adds it to a layout.
    auto *card = new Card;
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);
    QLabel *name = createLabel(TextRole::titleSmall, ColorRole::onSurface);
    name->setText(side.name);
    QLabel *counts = createLabel(TextRole::bodyMedium, ColorRole::onSurface);
    counts->setText(side.counts);
    QLabel *time = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    time->setText(side.time);
    for (QLabel *label : {name, counts, time})
        layout->addWidget(label);
    layout->addStretch(1);
    return card;
}

} // namespace

QString savedByName(const L &l, const QString &device)
{
    // An empty device name reads as the unknown computer.
    return device.isEmpty() ? l.syncUnknownComputer() : device;
}

ConflictQuestion conflictQuestion(const L &l, const QString &language, const sync::SyncResult &result, bool online)
{
    // A result without remote info or conflict yields default-constructed values, so the texts are
    // still built rather than failing.
    const sync::RemoteArchiveInfo remote = result.remote.value_or(sync::RemoteArchiveInfo());
    const sync::SyncConflict sides = result.conflict.value_or(sync::SyncConflict());
    const QString saved = formatDateTime(language, remote.updatedAt);
    const QString device = savedByName(l, remote.device);
    ConflictQuestion question;
    // Without a change here, the copy is simply another archive: said so, not "both sides".
    if (sides.localChanged)
        question.title = l.syncConflictTitle();
    else
        question.title = online ? l.onlineOtherArchiveTitle() : l.syncOtherArchiveTitle();
    // The title looks only at `localChanged`, but the message also takes `otherArchive`: with a
    // local change and another archive, the conflict title stands above the other-archive message.
    if (sides.otherArchive || !sides.localChanged)
        question.message =
            online ? l.onlineOtherArchiveMessage(device, saved) : l.syncOtherArchiveMessage(device, saved);
    else
        question.message = online ? l.onlineConflictMessage(device, saved) : l.syncConflictMessage(device, saved);
    question.local = {l.syncSideThisComputer(), sideCounts(l, language, sides.local),
                      l.syncSideLastChange(formatDateTime(language, sides.local.changedAt))};
    question.remote = {online ? l.onlineSideCopy() : l.syncSideCopy(), sideCounts(l, language, sides.remote),
                       l.syncSideSaved(device, saved)};
    // A whole copy beside an older descriptor: nothing says when or by whom it was saved.
    if (sides.outdatedDescriptor) {
        // Set after the general texts, so these override them.
        question.title = l.syncOutdatedDescriptorTitle();
        question.message = l.syncOutdatedDescriptorMessage();
        question.remote.time = l.syncSideSavedUnknown();
    }
    question.keepRemoteLabel = online ? l.onlineKeepRemote() : l.syncKeepRemote();
    question.keepLocalLabel = l.syncKeepLocal();
    question.cancelLabel = l.cancel();
    // Makes "keep the copy" the filled button when the copy holds at least as many lots: remote 5
    // and local 3, or 4 and 4, fill it; remote 2 and local 3 fill "keep local".
    question.copyIsFilled = sides.remote.lots >= sides.local.lots;
    return question;
}

std::optional<Confirmation> largerCopyQuestion(const L &l, const QString &language, const sync::SyncResult &result,
                                               bool online)
{
    // Only a copy with strictly more lots asks again: remote 10 and local 10 gives no second
    // question.
    if (!result.conflict || result.conflict->remote.lots <= result.conflict->local.lots)
        return std::nullopt;
    const qint64 remoteLots = result.conflict->remote.lots;
    const qint64 localLots = result.conflict->local.lots;
    const QString remoteText = formatNumber(language, remoteLots);
    const QString localText = formatNumber(language, localLots);
    Confirmation question;
    question.icon = QStringLiteral("warning");
    question.title = l.syncReplaceLargerTitle();
    question.message = online ? l.onlineReplaceLargerMessage(remoteLots, remoteText, localLots, localText)
                              : l.syncReplaceLargerMessage(remoteLots, remoteText, localLots, localText);
    question.confirmLabel = l.syncKeepLocal();
    question.destructive = true;
    return question;
}

QString choiceMessage(const L &l, ConflictResolution resolution, const QString &backupPath)
{
    // No backup kept means nothing to tell.
    if (backupPath.isEmpty())
        return QString();
    // Only the file name is shown; `showBackupFolder` opens its folder.
    const QString file = QFileInfo(backupPath).fileName();
    return resolution == ConflictResolution::keepLocal ? l.syncKeptLocal(file) : l.syncKeptRemote(file);
}

AskedConflict askAboutConflict(QWidget *context, const sync::SyncResult &result, bool online)
{
    const L &l = L::of(context);
    const QString language = languageOf(context);
    // Uses the screen's localizations and language.
    return askAboutConflict(context, conflictQuestion(l, language, result, online),
                            largerCopyQuestion(l, language, result, online));
}

AskedConflict askAboutConflict(QWidget *context, const ConflictQuestion &question, std::optional<Confirmation> second)
{
    auto *dialog = new AlertDialog;
    dialog->setObjectName(QStringLiteral("syncConflictDialog"));
    dialog->setIcon(QStringLiteral("warning"));
    dialog->setTitle(question.title);
    dialog->setMessage(question.message);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    // An empty reason adds no label.
    if (!question.reason.isEmpty()) {
        QLabel *reason = createLabel(TextRole::titleSmall, ColorRole::primary);
        reason->setObjectName(QStringLiteral("syncConflictReason"));
        reason->setWordWrap(true);
        reason->setText(question.reason);
        column->addWidget(reason);
    }
    auto *sides = new QWidget;
    column->addWidget(sides);
    // Side by side where there is room, else one above the other.
    auto *row = new QBoxLayout(isCompactScreen(context) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, sides);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QWidget *local = sideView(question.local);
    local->setObjectName(QStringLiteral("syncConflictLocal"));
    QWidget *remote = sideView(question.remote);
    remote->setObjectName(QStringLiteral("syncConflictRemote"));
    row->addWidget(local, 1);
    row->addWidget(remote, 1);
    dialog->setContent(content);
    dialog->addCancelButton(question.cancelLabel);
    // The filled answer comes last in the row.
    if (question.copyIsFilled) {
        // The answer values are `ConflictResolution` as int, read back where the dialog's result
        // arrives.
        dialog->addAnswerButton(question.keepLocalLabel, ButtonKind::text, int(ConflictResolution::keepLocal));
        dialog->addAnswerButton(question.keepRemoteLabel, ButtonKind::filled, int(ConflictResolution::keepRemote));
    } else {
        dialog->addAnswerButton(question.keepRemoteLabel, ButtonKind::text, int(ConflictResolution::keepRemote));
        dialog->addAnswerButton(question.keepLocalLabel, ButtonKind::filled, int(ConflictResolution::keepLocal));
    }

    // The answer, given once, and the dialog of the question open now.
    struct Asking
    {
        QPromise<std::optional<ConflictResolution>> promise;
        QPointer<Dialog> open;

        void answer(std::optional<ConflictResolution> choice)
        {
            // The first answer wins; the dialog's result, `withdraw` and the screen's destruction
            // can each call this, and later calls are ignored.
            if (promise.future().isFinished())
                return;
            promise.addResult(choice);
            promise.finish();
        }
    };
    // Shared so the dialog callbacks, the destroyed handler and `withdraw` keep it alive after
    // this function returns.
    auto asking = std::make_shared<Asking>();
    asking->promise.start();
    asking->open = dialog;
    QPointer<QWidget> screen = context;
    showDialog(context, dialog).then(context, [screen, second, asking](const QVariant &chosen) {
        // An invalid result leaves the question unanswered (nullopt), which is not the same as
        // keeping the copy.
        if (!chosen.isValid()) {
            asking->answer(std::nullopt);
            return;
        }
        const auto resolution = ConflictResolution(chosen.toInt());
        // Answers at once unless the choice is keep-local with a second question, the screen still
        // exists and nothing has answered meanwhile.
        if (resolution != ConflictResolution::keepLocal || !second || !screen || asking->promise.future().isFinished()) {
            asking->answer(resolution);
            return;
        }
        // The confirmation is built on `screen`, which was checked just above.
        AlertDialog *sure = confirmationDialog(screen, *second);
        // From now on `withdraw` dismisses the confirmation, not the first dialog.
        asking->open = sure;
        showDialog(screen, sure).then(screen, [asking](const QVariant &answer) {
            // Only an explicit yes keeps the local side; anything else leaves the question
            // unanswered rather than choosing the copy.
            const bool yes = answer.isValid() && answer.toBool();
            asking->answer(yes ? std::optional(ConflictResolution::keepLocal) : std::nullopt);
        });
    });
    // A screen that goes with the question leaves it unanswered.
    QObject::connect(context, &QObject::destroyed, [asking] {
        // Cancels the future and finishes it without a result, unlike `withdraw`, which gives
        // nullopt.
        if (!asking->promise.future().isFinished()) {
            asking->promise.future().cancel();
            asking->promise.finish();
        }
    });
    const auto withdraw = [asking] {
        // Answers before dismissing, so whatever result the dismissal produces is ignored by the
        // once-only guard.
        asking->answer(std::nullopt);
        if (asking->open)
            asking->open->dismiss();
    };
    return {asking->promise.future(), withdraw};
}

void showBackupFolder(const QString &backupPath)
{
    // Opens the folder holding the backup, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(backupPath).absolutePath()));
}

} // namespace kelvara::ui
