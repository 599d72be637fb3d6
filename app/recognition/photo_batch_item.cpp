/*
 * Builds and edits photo-batch items: an item is made from a recognition, its candidate chosen,
 * its colour derived from the catalogue's colours for the part and a place asked of the archive,
 * and finished items are merged into the batch queue by lot. Continuations run in the application
 * object's context, so item fields change on that thread. candidateChanges and colorChanges,
 * captured before each query, act as stamps: a continuation whose stamp no longer matches drops
 * its answer. selectPhotoBatchCandidate chains into suggestPhotoBatchLocation, so a new item's
 * future ends only after both its colour and its place are settled.
 */
#include "recognition/photo_batch_item.h"

#include <QCoreApplication>

#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_repository.h"

namespace kelvara::recognition {

namespace {

// The answers of the queries arrive on the database workers; the item is changed on the UI
// thread only.
QObject *uiThread()
{
    return QCoreApplication::instance();
}

// Changes of the candidate and of the colour so far: a later value means a newer question.
int revisionOf(const PhotoBatchItem &item)
{
    // Both counters only grow, so the sum changes whenever either does.
    return item.candidateChanges + item.colorChanges;
}

} // namespace

std::optional<int> PhotoBatchItem::recognizedColorId() const
{
    return recognizedColor ? recognizedColor->colorId() : std::nullopt;
}

void PhotoBatchItem::chooseColor(std::optional<int> id)
{
    // The counted change makes a pending colour rule skip this item and drops any place answer
    // asked for before it.
    colorId = id;
    ++colorChanges;
}

bool PhotoBatchItem::sameLotAs(const PhotoBatchItem &other) const
{
    if (!colorId || readingColors || other.readingColors)
        return false;
    // Places compare as optionals, so two absent places are equal.
    return part().partNum == other.part().partNum && colorId == other.colorId && condition == other.condition
        && locationId == other.locationId;
}

qint64 photoBatchPieces(const QList<PhotoBatchItemPtr> &items)
{
    qint64 pieces = 0;
    // Summed in qint64 so that many int quantities cannot overflow the total.
    for (const PhotoBatchItemPtr &item : items)
        pieces += item->quantity;
    return pieces;
}

std::optional<int> photoBatchColor(std::optional<int> recognized, std::optional<int> current,
                                   const QSet<int> &partColors)
{
    const auto fits = [&partColors](std::optional<int> id) {
        // An empty set means the colours are unknown and lets any id fit. With recognized 5,
        // current 3 and colours {3, 7}, the result is 3; with {9} and neither fitting, 9; with {4,
        // 8}, none.
        return id && (partColors.isEmpty() || partColors.contains(*id));
    };
    if (fits(recognized))
        return recognized;
    if (fits(current))
        return current;
    if (partColors.size() == 1)
        return *partColors.cbegin();
    return std::nullopt;
}

PhotoBatchQueries PhotoBatchQueries::of(std::shared_ptr<catalog::CatalogRepository> catalog,
                                        std::shared_ptr<archive::ArchiveRepository> archive)
{
    return {
        [catalog](const QString &partNum) { return catalog->colorIdsForPart(partNum); },
        [archive](const QString &partNum, std::optional<int> colorId) {
            return archive->existingLocationFor(partNum, colorId);
        },
    };
}

QFuture<PhotoBatchItemPtr> photoBatchItemFrom(const PhotoRecognition &recognition, const RecognitionPhoto &photo,
                                              const PhotoBatchSettings &settings, const PhotoBatchQueries &queries)
{
    QList<RecognitionCandidate> candidates;
    // Keeps the order but drops parts the catalogue lacks, so part() at any index can dereference.
    for (const RecognitionCandidate &candidate : recognition.candidates)
        if (candidate.part)
            candidates.append(candidate);
    if (candidates.isEmpty())
        return QtFuture::makeReadyFuture(PhotoBatchItemPtr());

    auto item = std::make_shared<PhotoBatchItem>();
    item->photo = photo.bytes;
    item->candidates = std::move(candidates);
    item->recognizedColor = recognition.color;
    item->condition = settings.condition;
    // A pinned place counts as chosen even when it is none, so suggestions never fill it.
    if (settings.pinned) {
        item->locationId = settings.pinnedLocationId;
        item->locationChosen = true;
    }
    return selectPhotoBatchCandidate(item, 0, settings.wanted, queries).then([item] { return item; });
}

QFuture<void> selectPhotoBatchCandidate(const PhotoBatchItemPtr &item, int index, bool wanted,
                                        const PhotoBatchQueries &queries)
{
    item->candidateIndex = index;
    // Until the answer arrives, isReady and sameLotAs treat the item as unsettled.
    item->readingColors = true;
    const int candidateChange = ++item->candidateChanges;
    const int colorChange = item->colorChanges;
    return queries.colorIdsForPart(item->part().partNum)
        .then(uiThread(),
              [item, wanted, queries, candidateChange, colorChange](QFuture<QList<int>> answer) {
                  // Another candidate was chosen meanwhile: its own answer decides.
                  if (item->candidateChanges != candidateChange)
                      return QtFuture::makeReadyFuture();
                  // Settled also by a failure, which keeps the colour as it is: never locked.
                  item->readingColors = false;
                  // The continuation takes the future itself, so it runs on failure too; result()
                  // then rethrows, and the failure passes into the returned future.
                  const QList<int> ids = answer.result();
                  item->partColors = QSet<int>(ids.cbegin(), ids.cend());
                  // A colour the user picked meanwhile is newer than the rule.
                  if (item->colorChanges == colorChange)
                      item->colorId = photoBatchColor(item->recognizedColorId(), item->colorId, item->partColors);
                  return suggestPhotoBatchLocation(item, wanted, queries);
              })
        .unwrap();
}

QFuture<void> suggestPhotoBatchLocation(const PhotoBatchItemPtr &item, bool wanted, const PhotoBatchQueries &queries)
{
    if (wanted || item->locationChosen)
        return QtFuture::makeReadyFuture();
    const int revision = revisionOf(*item);
    return queries.existingLocationFor(item->part().partNum, item->colorId)
        .then(uiThread(), [item, revision](const std::optional<QString> &found) {
            if (item->locationChosen || revisionOf(*item) != revision)
                return;
            // Finding no place clears one suggested earlier and drops the suggested mark.
            item->locationId = found;
            item->locationSuggested = found.has_value();
        });
}

PhotoBatchItemPtr enqueuePhotoBatchItem(QList<PhotoBatchItemPtr> &queue, const PhotoBatchItemPtr &item)
{
    // Only the first matching entry takes the pieces: with [A(2), B(3)] and an item of B's lot
    // with 1 piece, the queue becomes [B(4), A(2)] and B is returned; the new item itself is not
    // queued.
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (!queue[i]->sameLotAs(*item))
            continue;
        PhotoBatchItemPtr entry = queue.takeAt(i);
        entry->quantity += item->quantity;
        queue.prepend(entry);
        return entry;
    }
    queue.prepend(item);
    return item;
}

} // namespace kelvara::recognition
