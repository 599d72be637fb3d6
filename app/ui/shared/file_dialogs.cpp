/*
 * Opens Qt's non-native file dialogs window-modal and hands each answer back as a QFuture.
 * makeDialog builds a dialog that deletes itself on close, and each chooser then sets its mode and
 * object name. answerOf connects the dialog's finished and destroyed signals, and the context's
 * destroyed signal, to one shared promise. oneFileOf narrows a list answer to a single optional
 * path. The promise settles at most once: whichever handler runs first finishes it, and the others
 * find it finished.
 */
#include "ui/shared/file_dialogs.h"

#include <memory>

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include "l10n/app_localizations.h"
#include "ui/shared/alert_dialog.h"

namespace kelvara::ui {

namespace {

QFileDialog *makeDialog(QWidget *context, const FileTypes &types, const QString &acceptLabel)
{
    // Parenting the dialog to the window rather than to `context` makes it modal over the whole
    // window. WA_DeleteOnClose frees it after it closes, so callers never delete it.
    auto *dialog = new QFileDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(types.nameFilter());
    if (!acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    return dialog;
}

// Opens `dialog` window-modal; its answer (the chosen files, none when it is rejected) settles
// the future, which is cancelled when `context` has gone by then (the dialog closes with it) or
// the dialog goes without an answer (its window closed).
QFuture<QStringList> answerOf(QWidget *context, QFileDialog *dialog)
{
    // Held in a shared pointer because the handlers below outlive this call. start() puts the
    // future in its running state before any handler can finish it.
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    const QPointer<QWidget> caller = context;
    // Set while `context` is being destroyed, when a pointer to it does not read null yet.
    auto callerGone = std::make_shared<bool>(false);
    // The isFinished check stops a later handler from adding a second result or finishing the
    // promise twice.
    const auto settle = [promise, caller, callerGone](const QStringList &answer) {
        if (promise->future().isFinished())
            return;
        // A caller that has gone gets a cancelled future, so no continuation runs against a dead
        // widget.
        if (caller && !*callerGone)
            promise->addResult(answer);
        else
            promise->future().cancel();
        promise->finish();
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, settle](int result) {
        // A rejected dialog settles with an empty list, which oneFileOf turns into none.
        settle(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    // Covers a dialog destroyed without having emitted finished, for example together with its
    // parent window.
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (promise->future().isFinished())
            return;
        promise->future().cancel();
        promise->finish();
    });
    // A screen that goes takes its question with it.
    QObject::connect(context, &QObject::destroyed, dialog, [dialog, callerGone] {
        *callerGone = true;
        // reject() emits finished, which settles through `settle` and cancels because callerGone
        // is set. Because the dialog is the receiver, this connection is dropped if the dialog
        // goes first.
        dialog->reject();
    });
    // open() returns at once, unlike exec(), so the future is handed back before any answer
    // exists.
    dialog->open();
    return promise->future();
}

// The one file of an answer.
QFuture<std::optional<QString>> oneFileOf(QFuture<QStringList> answer)
{
    return answer.then([](const QStringList &files) {
        // Takes the first selected file. A rejected dialog's empty list gives none.
        return files.isEmpty() ? std::nullopt : std::optional<QString>(files.constFirst());
    });
}

} // namespace

QString FileTypes::nameFilter() const
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    // Example: label "CSV" with extensions {"csv", "txt"} gives "CSV (*.csv *.txt)". With no
    // extensions it gives "CSV ()".
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QFuture<std::optional<QString>> chooseFileToOpen(QWidget *context, const OpenFileRequest &request)
{
    QFileDialog *dialog = makeDialog(context, request.types, request.acceptLabel);
    dialog->setObjectName(QStringLiteral("kelvaraOpenFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return oneFileOf(answerOf(context, dialog));
}

QFuture<QStringList> chooseFilesToOpen(QWidget *context, const OpenFileRequest &request)
{
    QFileDialog *dialog = makeDialog(context, request.types, request.acceptLabel);
    dialog->setObjectName(QStringLiteral("kelvaraOpenFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return answerOf(context, dialog);
}

QFuture<std::optional<QString>> chooseFolder(QWidget *context, const QString &acceptLabel)
{
    QFileDialog *dialog = makeDialog(context, FileTypes{}, acceptLabel);
    dialog->setObjectName(QStringLiteral("kelvaraFolderDialog"));
    // The empty FileTypes produced the filter " ()", so it is cleared here and no file-type choice
    // is shown.
    dialog->setNameFilter(QString());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return oneFileOf(answerOf(context, dialog));
}

QFuture<std::optional<QString>> chooseFileToSave(QWidget *context, const SaveFileRequest &request)
{
    QFileDialog *dialog = makeDialog(context, request.types, request.acceptLabel);
    dialog->setObjectName(QStringLiteral("kelvaraSaveFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Set before a file is picked, so the dialog adds the suffix to a bare name before it checks
    // whether that file exists.
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->selectFile(request.suggestedName);
    return oneFileOf(answerOf(context, dialog));
}

QFuture<bool> confirmReplacingFile(QWidget *context, const QString &path)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(context);
    // The title names only the file, without its folder. The answer is confirm's future, passed on
    // as it comes.
    return confirm(context, {.title = l.exportReplaceTitle(QFileInfo(path).fileName()),
                             .message = l.exportReplaceMessage(),
                             .confirmLabel = l.exportReplace(),
                             .destructive = true});
}

} // namespace kelvara::ui
