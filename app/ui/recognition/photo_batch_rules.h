#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "data/archive/archive_history.h"
#include "data/archive/archive_inputs.h"
#include "data/archive/occupancy.h"
#include "data/catalog/catalog_database.h"
#include "recognition/photo_batch_item.h"

namespace kelvara::archive {
class LocationTree;
}
namespace kelvara::l10n {
class AppLocalizations;
}

// The decisions of the photo batch page without widgets: which queue entries are checked, what
// an edit or a place for all does to the queue, what a write sends to the archive, what a row
// says, and when the page's buttons work.
namespace kelvara::ui::recognition {

using kelvara::recognition::PhotoBatchItem;
using kelvara::recognition::PhotoBatchItemPtr;

// The unchecked entries of the queue, by identity.
using PhotoBatchExclusion = QSet<const PhotoBatchItem *>;

// The checked entries, in queue order.
QList<PhotoBatchItemPtr> photoBatchSelected(const QList<PhotoBatchItemPtr> &queue, const PhotoBatchExclusion &excluded);
// The header box: checked when no entry is unchecked (an empty queue included), partly checked
// when some are, unchecked when none is.
Qt::CheckState photoBatchSelectAllState(const QList<PhotoBatchItemPtr> &queue, const PhotoBatchExclusion &excluded);
// A tap on the header box: everything unchecked when everything was checked, else everything
// checked.
void photoBatchToggleAll(const QList<PhotoBatchItemPtr> &queue, PhotoBatchExclusion &excluded);

// Takes an edited entry out of the queue and puts it back at the front, merged into an entry
// that is now the same lot. The merged entry stays checked when either of the two was checked,
// so that checked pieces never go with the unchecked entries. Gives the entry holding the pieces.
PhotoBatchItemPtr requeuePhotoBatchItem(QList<PhotoBatchItemPtr> &queue, PhotoBatchExclusion &excluded,
                                        const PhotoBatchItemPtr &item);
void removePhotoBatchItem(QList<PhotoBatchItemPtr> &queue, PhotoBatchExclusion &excluded, const PhotoBatchItemPtr &item);

// The place chosen for all `items` (none allowed): their own choice, which suggestions leave alone.
void setPhotoBatchPlace(const QList<PhotoBatchItemPtr> &items, const std::optional<QString> &placeId);

// The entries that wait for the user: no colour, or no pieces.
int photoBatchNotReady(const QList<PhotoBatchItemPtr> &items);

// What the page writes for `items`, in their order: the stock changes of the capacity question,
// the lots of one import and the wanted rows.
QList<archive::StockChange> photoBatchStockChanges(const QList<PhotoBatchItemPtr> &items);
QList<archive::LotImportRow> photoBatchLotRows(const QList<PhotoBatchItemPtr> &items);
QList<archive::WantedImportRow> photoBatchWantedRows(const QList<PhotoBatchItemPtr> &items);

// The mode can change only while the queue is empty, the draft untouched and nothing is written.
bool photoBatchCanSwitchMode(bool queueEmpty, bool draftTouched, bool saving);
// "Add selected" works when something is checked, all of it is ready (its colour settled too)
// and nothing is written.
bool photoBatchCanAddSelected(const QList<PhotoBatchItemPtr> &selected, bool saving);
// "Undo last" works only while the change the archive would undo next is the page's own last
// addition: after an undo or another change elsewhere it never reaches an older change.
bool photoBatchCanUndo(const std::optional<archive::ArchiveChange> &nextUndo,
                       const std::optional<archive::ArchiveChange> &ownLast, bool saving);

// The second line of a queue row: the colour's name, or "Choose the color" (in the error colour)
// when the catalogue colours lack it or are still loading; unless wanted, " · " and the place's
// path or "No location" (also while the place tree loads).
struct PhotoBatchRowLine
{
    std::optional<catalog::CatalogColor> color;
    QString text;
    bool missingColor = true;

    bool operator==(const PhotoBatchRowLine &) const = default;
};
PhotoBatchRowLine photoBatchRowLine(const l10n::AppLocalizations &l, const PhotoBatchItem &item,
                                    const QHash<int, catalog::CatalogColor> *colors, const archive::LocationTree *tree,
                                    bool wanted);

// What a row of the queue or of the review shows of an entry; a row is drawn again only when this
// changes.
struct PhotoBatchRowLook
{
    // The catalogue's picture of the part in its colour.
    QString imageUrl;
    QString name;
    PhotoBatchRowLine line;
    // "× " and the quantity in the language's digits.
    QString quantity;
    // In the review: unchecked rows are drawn at half strength, their line never in the error colour.
    bool checked = true;

    bool operator==(const PhotoBatchRowLook &) const = default;
};
PhotoBatchRowLook photoBatchRowLook(const l10n::AppLocalizations &l, const QString &language,
                                    const PhotoBatchItem &item, const QHash<int, catalog::CatalogColor> *colors,
                                    const archive::LocationTree *tree, bool wanted, bool checked);

// The question before the page is left with `entries` queue entries not added and `photos` photos
// still to recognise; none when neither would be lost.
struct PhotoBatchLeaveQuestion
{
    QString title;
    QString message;
};
std::optional<PhotoBatchLeaveQuestion> photoBatchLeaveQuestion(const l10n::AppLocalizations &l, int entries, int photos);

} // namespace kelvara::ui::recognition
