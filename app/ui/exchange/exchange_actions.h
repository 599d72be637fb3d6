#pragma once

#include <optional>

#include <QFuture>
#include <QSet>
#include <QString>

#include "data/exchange/exchange_formats.h"
#include "ui/routes.h"

class QWidget;

namespace kelvara {
class Providers;
}

// Importing an exchange file into the inventory or the wanted list, and exporting lots or the
// wanted list to a file (or the clipboard). Each action starts from the screen `context`, goes
// on after each wait only while that screen is there, and reports through the messages at the
// bottom of the window (4 s); a successful import shows none.
namespace kelvara::ui::exchange {

// Asks for a BrickLink XML, BrickStore or Rebrickable CSV file and imports it through the import
// dialog; ends when the dialog has closed, or earlier when there is nothing to import.
QFuture<void> importFile(QWidget *context, Providers &providers, const routes::ImportOptions &options = {});
// The same from the file chosen: reads it on a worker thread and opens the dialog.
QFuture<void> importChosenFile(QWidget *context, Providers &providers, const QString &path,
                               const routes::ImportOptions &options = {});
// Opens the import dialog for a file already read: looks the part numbers up in the catalogue
// and matches the remarks to the places off the UI thread first. The wanted list comes first for
// `toWanted` or a BrickLink wanted list. Ends when the dialog has closed.
QFuture<void> showImportDialog(QWidget *context, Providers &providers, const QString &fileName,
                               const kelvara::exchange::ExchangeReadResult &result, bool toWanted);

// Writes the lots `lotIds` (none: every lot) in the format the user picks to the file the user
// names.
QFuture<void> exportLots(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &lotIds = {});
// Writes the wanted items `ids` (none: the whole list) as a BrickLink wanted list or a Rebrickable
// CSV, to a file or to the clipboard.
QFuture<void> exportWanted(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &ids = {});

} // namespace kelvara::ui::exchange
