/*
 * Decides the photo batch page's rules with no widgets, on a queue of shared entries and a set of
 * unchecked entries keyed by their pointers. Functions that change the queue take both and keep
 * them in step: an entry that leaves the queue also leaves the set. The selection is the queue
 * less that set, and the header box's state and its toggle derive from it. The rest turns entries
 * into the archive's rows, into what a row shows, and into whether the page's buttons work.
 */
#include "ui/recognition/photo_batch_rules.h"

#include <algorithm>

#include "data/archive/location_tree.h"
#include "data/catalog/part_search.h"
#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::enqueuePhotoBatchItem;

QList<PhotoBatchItemPtr> photoBatchSelected(const QList<PhotoBatchItemPtr> &queue, const PhotoBatchExclusion &excluded)
{
    // Queue order is kept.
    QList<PhotoBatchItemPtr> selected;
    for (const PhotoBatchItemPtr &item : queue)
        if (!excluded.contains(item.get()))
            selected.append(item);
    return selected;
}

Qt::CheckState photoBatchSelectAllState(const QList<PhotoBatchItemPtr> &queue, const PhotoBatchExclusion &excluded)
{
    const qsizetype checked = photoBatchSelected(queue, excluded).size();
    // Compared with the queue's size first, so an empty queue (0 of 0) is Checked. With 3 entries
    // and 1 unchecked, 2 is neither 3 nor 0: PartiallyChecked.
    if (checked == queue.size())
        return Qt::Checked;
    return checked == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}

void photoBatchToggleAll(const QList<PhotoBatchItemPtr> &queue, PhotoBatchExclusion &excluded)
{
    // The state is taken before the set is cleared: all checked becomes all excluded, while partly
    // checked or none checked becomes an empty set, that is all checked.
    const bool allChecked = photoBatchSelectAllState(queue, excluded) == Qt::Checked;
    excluded.clear();
    if (allChecked)
        for (const PhotoBatchItemPtr &item : queue)
            excluded.insert(item.get());
}

PhotoBatchItemPtr requeuePhotoBatchItem(QList<PhotoBatchItemPtr> &queue, PhotoBatchExclusion &excluded,
                                        const PhotoBatchItemPtr &item)
{
    // Read first, since the entry's own state is lost when it leaves the set below.
    const bool checked = !excluded.contains(item.get());
    queue.removeAll(item);
    excluded.remove(item.get());
    // With no merge the entry is its own holder and keeps its old tick. Merged into another, a
    // checked entry makes the holder checked and an unchecked one leaves the holder's tick as it
    // was.
    const PhotoBatchItemPtr holder = enqueuePhotoBatchItem(queue, item);
    if (holder == item) {
        if (!checked)
            excluded.insert(item.get());
    } else if (checked) {
        excluded.remove(holder.get());
    }
    return holder;
}

void removePhotoBatchItem(QList<PhotoBatchItemPtr> &queue, PhotoBatchExclusion &excluded, const PhotoBatchItemPtr &item)
{
    queue.removeAll(item);
    // The set never keeps the pointer of an entry no longer in the queue.
    excluded.remove(item.get());
}

void setPhotoBatchPlace(const QList<PhotoBatchItemPtr> &items, const std::optional<QString> &placeId)
{
    for (const PhotoBatchItemPtr &item : items) {
        item->locationId = placeId;
        // Marked as chosen and not suggested, so later suggestions leave it alone.
        item->locationChosen = true;
        item->locationSuggested = false;
    }
}

int photoBatchNotReady(const QList<PhotoBatchItemPtr> &items)
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [](const PhotoBatchItemPtr &item) { return item->lacksColorOrPieces(); }));
}

QList<archive::StockChange> photoBatchStockChanges(const QList<PhotoBatchItemPtr> &items)
{
    QList<archive::StockChange> changes;
    for (const PhotoBatchItemPtr &item : items)
        changes.append({item->quantity, item->locationId, item->part().partNum});
    return changes;
}

QList<archive::LotImportRow> photoBatchLotRows(const QList<PhotoBatchItemPtr> &items)
{
    QList<archive::LotImportRow> rows;
    for (const PhotoBatchItemPtr &item : items) {
        archive::LotImportRow row;
        row.partNum = item->part().partNum;
        // An entry without a colour is written with colour id 0.
        row.colorId = item->colorId.value_or(0);
        row.condition = item->condition;
        row.locationId = item->locationId;
        row.quantity = item->quantity;
        rows.append(row);
    }
    return rows;
}

QList<archive::WantedImportRow> photoBatchWantedRows(const QList<PhotoBatchItemPtr> &items)
{
    QList<archive::WantedImportRow> rows;
    for (const PhotoBatchItemPtr &item : items) {
        archive::WantedImportRow row;
        row.partNum = item->part().partNum;
        row.colorId = item->colorId.value_or(0);
        row.condition = item->condition;
        // Wanted rows carry no place.
        row.quantity = item->quantity;
        rows.append(row);
    }
    return rows;
}

bool photoBatchCanSwitchMode(bool queueEmpty, bool draftTouched, bool saving)
{
    return queueEmpty && !draftTouched && !saving;
}

bool photoBatchCanAddSelected(const QList<PhotoBatchItemPtr> &selected, bool saving)
{
    // An empty selection is refused here, as all_of alone would be true for it.
    return !saving && !selected.isEmpty()
        && std::all_of(selected.cbegin(), selected.cend(), [](const PhotoBatchItemPtr &item) { return item->isReady(); });
}

bool photoBatchCanUndo(const std::optional<archive::ArchiveChange> &nextUndo,
                       const std::optional<archive::ArchiveChange> &ownLast, bool saving)
{
    // Both changes must exist and be equal; when either is missing, undo is off.
    return !saving && nextUndo && ownLast && *nextUndo == *ownLast;
}

PhotoBatchRowLine photoBatchRowLine(const l10n::AppLocalizations &l, const PhotoBatchItem &item,
                                    const QHash<int, catalog::CatalogColor> *colors, const archive::LocationTree *tree,
                                    bool wanted)
{
    PhotoBatchRowLine line;
    // Missing catalogue colours (null while they load) or an unknown id leave missingColor true
    // and show the "pick a colour" text.
    if (colors && item.colorId && colors->contains(*item.colorId)) {
        line.color = colors->value(*item.colorId);
        line.missingColor = false;
        line.text = line.color->name;
    } else {
        line.text = l.photoBatchPickColor();
    }
    if (!wanted) {
        // No place id, no tree yet or an empty path all give "No location".
        const QString path = item.locationId && tree ? tree->pathOf(*item.locationId) : QString();
        line.text += QStringLiteral(" · ") + (path.isEmpty() ? l.noLocation() : path);
    }
    return line;
}

PhotoBatchRowLook photoBatchRowLook(const l10n::AppLocalizations &l, const QString &language,
                                    const PhotoBatchItem &item, const QHash<int, catalog::CatalogColor> *colors,
                                    const archive::LocationTree *tree, bool wanted, bool checked)
{
    return {catalog::partImageUrl(item.part().partNum, item.colorId), item.part().name,
            photoBatchRowLine(l, item, colors, tree, wanted),
            QStringLiteral("× ") + formatNumber(language, qint64(item.quantity)), checked};
}

std::optional<PhotoBatchLeaveQuestion> photoBatchLeaveQuestion(const l10n::AppLocalizations &l, int entries, int photos)
{
    // Nothing would be lost, so no question.
    if (entries <= 0 && photos <= 0)
        return std::nullopt;
    if (entries <= 0)
        return PhotoBatchLeaveQuestion{l.photoBatchDiscardPendingTitle(), l.photoBatchDiscardPending(photos)};
    QString message = l.photoBatchDiscardMessage();
    if (photos > 0)
        message += QLatin1Char(' ') + l.photoBatchDiscardPending(photos);
    return PhotoBatchLeaveQuestion{l.photoBatchDiscardTitle(), message};
}

} // namespace kelvara::ui::recognition
