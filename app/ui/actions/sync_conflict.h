#pragma once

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
    Side local;
    Side remote;
    QString keepRemoteLabel;
    QString keepLocalLabel;
    // The filled answer is the copy (a computer meeting this destination for the first time),
    // else this computer's archive.
    bool copyIsFilled = false;

    bool operator==(const ConflictQuestion &) const = default;
};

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

// Asks the conflict question (and, for this computer's archive over a larger copy, the second
// one) in the window of `context`: the user's choice, or none when the dialog was closed
// without one. Cancelled when `context` goes meanwhile.
QFuture<std::optional<sync::ConflictResolution>> askAboutConflict(QWidget *context, const sync::SyncResult &result,
                                                                  bool online);

// Opens the folder holding a backup file in the file manager.
void showBackupFolder(const QString &backupPath);

} // namespace kelvara::ui
