#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/part_search.h"
#include "sync/sync_run.h"

class QWidget;

namespace kelvara {
class Providers;
}

// Every road from one screen into another screen or action, one plain function each. Screens
// know this table, never each other: routes.cpp alone includes the pages. Each road takes the
// widget it starts from (the new page goes on top of the page `context` is in, a dialog over its
// window) and the provider hub, plus what the screen needs. A road whose screen is not built yet
// opens a stand-in.
//
// A new screen joins by replacing its road's stand-in body in routes.cpp.
namespace kelvara::ui::routes {

// What the quick-add panel starts with: the place fixed (none: the user picks it) and whether it
// adds to the wanted list instead of the inventory.
struct QuickAddOptions
{
    std::optional<QString> placeId;
    bool wanted = false;
};

// Where an imported file goes first (the dialog lets the user change it).
struct ImportOptions
{
    bool toWanted = false;
};

// Who started a sync: the user (messages, the set-up of a destination) or the scheduler (quiet
// unless something needs the user).
enum class SyncMode { user, automatic };

// --- pages ---

// The where-is search, `query` in its field (an empty one puts the focus there).
void openWhereIs(QWidget *context, Providers &providers, const QString &query = QString());
// The placement suggestions for the pieces without a place.
void openPlacement(QWidget *context, Providers &providers);
// The wanted list.
void openWantedList(QWidget *context, Providers &providers);
// The inventory of one place, or of everything without one.
void openInventory(QWidget *context, Providers &providers, const std::optional<QString> &placeId);
// The inventory of the place `placeId` as the body of the places page's side panel, made anew for
// each place (a fresh search, sort, filters and selection); `onClose` closes the panel.
QWidget *createInventoryPanel(Providers &providers, const QString &placeId, std::function<void()> onClose);
// The labels of one place (and the places inside it), or of every place without one.
void openLabels(QWidget *context, Providers &providers, const std::optional<QString> &placeId);
// The grid page of the container `placeId`, with `highlightId` (a place in one of its cells)
// highlighted.
void openGrid(QWidget *context, Providers &providers, const QString &placeId,
              const std::optional<QString> &highlightId = std::nullopt);
// The one way any view opens the place of a lot: the grid page of the container whose grid holds
// the place (or its nearest ancestor that has a cell), with that cell highlighted; else the
// inventory of the place. Waits for the place tree when it is not there yet; nothing happens
// when `context` goes first.
void openLocationView(QWidget *context, Providers &providers, const QString &placeId);
// The set of the catalogue with its build check.
void openSetDetail(QWidget *context, Providers &providers, const QString &setNum);
// The photo part finder of the home page's bar: a part from a photo, then where it is.
void openPhotoFinder(QWidget *context, Providers &providers);
// Many parts in a row from photos, into the place `placeId` (none: each one's own) or the
// wanted list.
void openPhotoBatch(QWidget *context, Providers &providers, const std::optional<QString> &placeId, bool wanted);

// --- panels and dialogs ---

// The quick-add panel; the future ends when it closes.
QFuture<void> openQuickAdd(QWidget *context, Providers &providers, const QuickAddOptions &options = {});
// The place editor: a new place inside `parent` (at the top level without one), or the place
// `existing`. It writes itself and closes when done; not awaited.
void openPlaceEditor(QWidget *context, Providers &providers, const std::optional<archive::Location> &parent,
                     const std::optional<archive::Location> &existing);
// The dialog that adds a numbered series of places inside `parent`; not awaited.
void openSeriesDialog(QWidget *context, Providers &providers, const archive::Location &parent);
// The questions before deleting the place, which deletes it (and all inside it) on yes.
void confirmDeletePlace(QWidget *context, Providers &providers, const archive::Location &place);
// The colour chooser: `colors` to choose from, `partColors` the ids the catalogue knows for the part
// (empty: no part switch), `recentColorIds` most recent first, `selectedId` the colour so far. The
// chosen id, or none when the user cancelled.
QFuture<std::optional<int>> showColorWheel(QWidget *context, Providers &providers,
                                           const QList<catalog::CatalogColor> &colors, const QSet<int> &partColors,
                                           const QList<int> &recentColorIds, std::optional<int> selectedId);
// The head of a menu about the place (its kind, name and path); the caller takes it over.
QWidget *placeMenuHeader(QWidget *context, Providers &providers, const archive::Location &place);

// --- actions ---

// Asks once for the consent to send photos to the recognition service: true when they may go.
QFuture<bool> confirmPhotoUpload(QWidget *context, Providers &providers);
// The part the user picks from a photo (after the consent), with its likely colour; none when
// refused or left.
QFuture<std::optional<catalog::PartSearchResult>> recognizePart(QWidget *context, Providers &providers);
// Picks an exchange file and imports it through its dialog; ends when the dialog has closed.
QFuture<void> importFile(QWidget *context, Providers &providers, const ImportOptions &options = {});
// Writes the lots `lotIds` (none: every lot) to an exchange file; reports through messages.
QFuture<void> exportLots(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &lotIds);
// Writes the wanted items `ids` (none: the whole list) to a file or the clipboard.
QFuture<void> exportWanted(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &ids);
// One sync of the archive with its destination; the run's end tells the scheduler how to go on.
QFuture<sync::SyncRun> runSync(QWidget *context, Providers &providers, SyncMode mode);
// The dialog that links this computer to the online service with a code (`code` filled in):
// true once linked.
QFuture<bool> showOnlineLinkDialog(QWidget *context, Providers &providers,
                                   const std::optional<QString> &code = std::nullopt);
// The link dialog, then a sync started by the user once linked; ends after the sync.
QFuture<void> linkAndSync(QWidget *context, Providers &providers, const std::optional<QString> &code = std::nullopt);
// The devices linked to the online account.
void openOnlineDevices(QWidget *context, Providers &providers);

} // namespace kelvara::ui::routes
