#pragma once

#include <optional>

#include <QFuture>
#include <QString>
#include <QStringList>

class QWidget;

// Choosing a file to open or a place to save one. These are Qt's own file dialogs, not the
// platform's: the confirming text, the file types and the suffix added to a bare name work the
// same on every system, and tests drive them like any other widget. Each opens window-modal over
// the window of `context` (open(), never a nested event loop) and answers as a future: the
// chosen path, or none when the user cancelled.
//
//   chooseFileToSave(this, {.suggestedName = "kelvara.bsx", .types = {"BrickStore", {"bsx"}},
//                           .acceptLabel = l.export_(), .defaultSuffix = "bsx"})
//       .then(this, [this](const std::optional<QString> &path) { ... });
//
// When `context` goes first the dialog closes and the future is cancelled: no continuation runs.
namespace kelvara::ui {

// One group of file types, shown as "label (*.a *.b)".
struct FileTypes
{
    QString label{};
    // Without the dot: "csv", "xml".
    QStringList extensions{};

    // The dialog's name filter: "label (*.a *.b)".
    QString nameFilter() const;
};

struct OpenFileRequest
{
    FileTypes types{};
    // The confirming button's text; Qt's own ("Open") when empty.
    QString acceptLabel{};
};

struct SaveFileRequest
{
    // The file name offered in the name field, in the dialog's starting folder.
    QString suggestedName{};
    FileTypes types{};
    // The confirming button's text; Qt's own ("Save") when empty.
    QString acceptLabel{};
    // Added to a chosen name without any suffix before the dialog checks whether the file exists
    // (so its question about replacing a file names the file that will be written); none when
    // empty.
    QString defaultSuffix{};
};

// One existing file. The dialog's object name is "kelvaraOpenFileDialog".
QFuture<std::optional<QString>> chooseFileToOpen(QWidget *context, const OpenFileRequest &request);
// Several existing files, in the order the dialog gives them; empty when the user cancelled. The
// dialog's object name is "kelvaraOpenFileDialog" too.
QFuture<QStringList> chooseFilesToOpen(QWidget *context, const OpenFileRequest &request);
// An existing folder; its dialog's object name is "kelvaraFolderDialog".
QFuture<std::optional<QString>> chooseFolder(QWidget *context, const QString &acceptLabel);
// A path to write. When the chosen file exists the dialog asks whether to replace it, and answers
// only on yes. The dialog's object name is "kelvaraSaveFileDialog".
QFuture<std::optional<QString>> chooseFileToSave(QWidget *context, const SaveFileRequest &request);

// Asks before `path` is replaced when the save dialog did not ask about it: it saw the name
// without the extension that the caller appended. True on "Replace".
QFuture<bool> confirmReplacingFile(QWidget *context, const QString &path);

} // namespace kelvara::ui
