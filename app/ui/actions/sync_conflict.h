#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QString>

#include "sync/sync_backend.h"

class QWidget;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

struct Confirmation;

// The question of a conflict as texts: both sides with what they hold, so that the user can
// tell which collection to go on with.
struct ConflictQuestion
{
    struct Side
    {
        QString name;
        // Lots and pieces.
        QString counts;
        // This computer: its last change; the copy: who saved it and when.
        QString time;

        bool operator==(const Side &) const = default;
    };

    QString title;
    QString message;
    // Why the question comes again, above the counts; empty the first time.
    QString reason;
    Side local;
    Side remote;
    QString keepRemoteLabel;
    QString keepLocalLabel;
    // The answer that leaves both sides as they are.
    QString cancelLabel;
    // The filled answer is the side that holds more lots, the copy when both hold as many: the
    // likelier collection to go on with, and the one whose loss would cost more.
    bool copyIsFilled = false;

    bool operator==(const ConflictQuestion &) const = default;
};

// The computer that saved a copy, as the texts name it: its name, or "another computer" where
// no descriptor of the copy was left to say which.
QString savedByName(const l10n::AppLocalizations &l, const QString &device);

// The question for the conflict `result` in the language `language`; `online` is the
// destination.
ConflictQuestion conflictQuestion(const l10n::AppLocalizations &l, const QString &language,
                                  const sync::SyncResult &result, bool online);

// Asked once more before this computer's archive replaces a copy with more lots; none when the
// copy holds no more lots than this computer.
std::optional<Confirmation> largerCopyQuestion(const l10n::AppLocalizations &l, const QString &language,
                                               const sync::SyncResult &result, bool online);

// What is said after a choice was carried out: where the replaced side is kept. Empty when
// the run kept nothing.
QString choiceMessage(const l10n::AppLocalizations &l, sync::ConflictResolution resolution,
                      const QString &backupPath);

// A conflict question on screen.
struct AskedConflict
{
    // The user's choice, or none when the question was closed without one. Cancelled when the
    // screen that asked goes meanwhile.
    QFuture<std::optional<sync::ConflictResolution>> answer;
    // Closes the question, whichever of its dialogs is open, without a choice.
    std::function<void()> withdraw;
};

// Asks the conflict question (and, for this computer's archive over a larger copy, the second
// one) in the window of `context`.
AskedConflict askAboutConflict(QWidget *context, const sync::SyncResult &result, bool online);
// Asks `question` in the conflict's form, and `second` before this computer's archive is kept.
AskedConflict askAboutConflict(QWidget *context, const ConflictQuestion &question, std::optional<Confirmation> second);

// Opens the folder holding a backup file in the file manager.
void showBackupFolder(const QString &backupPath);

} // namespace kelvara::ui
