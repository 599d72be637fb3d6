#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include "recognition/photo_recognition.h"

namespace kelvara::archive {
class ArchiveRepository;
}
namespace kelvara::catalog {
class CatalogRepository;
}

namespace kelvara::recognition {

// One recognised photo as an editable entry of a photo batch: which of the proposed parts it
// is, its colour, quantity, condition and place. Changed in place by the page and the editor;
// its identity is the object (queues, selections and editors hold the pointer), never its
// contents. UI thread.
struct PhotoBatchItem
{
    QByteArray photo{};
    // The candidates that have a catalogue part, in the recognition's order; never empty.
    QList<RecognitionCandidate> candidates{};
    std::optional<RecognizedColor> recognizedColor{};
    int candidateIndex = 0;
    // The colours the catalogue knows for the chosen part; may be empty.
    QSet<int> partColors{};
    std::optional<int> colorId{};
    int quantity = 1;
    // "N", "U" or "X".
    QString condition{};
    std::optional<QString> locationId{};
    // The place came from an existing lot (the editor says so).
    bool locationSuggested = false;
    // The place was set by the user or pinned: suggestions leave it alone.
    bool locationChosen = false;

    // Raised by every change of the candidate and of the colour: an answer asked for before the
    // latest change is dropped, so quick switches never end on another part's colour or place.
    int candidateChanges = 0;
    int colorChanges = 0;
    // The colours of a newly chosen candidate are being read: until they are, the colour is the
    // one of the part before, which the new part may not exist in.
    bool readingColors = false;

    // The catalogue part of the chosen candidate.
    const catalog::CatalogPart &part() const { return *candidates[candidateIndex].part; }
    const RecognitionCandidate &candidate() const { return candidates[candidateIndex]; }
    // The catalogue colour of the recognised colour; none without one or when the colour table
    // lacks it.
    std::optional<int> recognizedColorId() const;
    // Sets the colour as the user's choice (counted as a change).
    void chooseColor(std::optional<int> id);

    // Only ready items can be written: a colour settled for the chosen part and at least one piece.
    bool isReady() const { return colorId.has_value() && quantity > 0 && !readingColors; }
    // Lacks what only the user can give: a colour or a piece (a colour being read is no lack).
    bool lacksColorOrPieces() const { return !colorId.has_value() || quantity <= 0; }
    // Asked of an entry of the queue about another item: the same part, colour, condition and
    // place (two absent places are equal); never without a colour, nor while either's colour is
    // not settled.
    bool sameLotAs(const PhotoBatchItem &other) const;
};

using PhotoBatchItemPtr = std::shared_ptr<PhotoBatchItem>;

// The sum of the quantities.
qint64 photoBatchPieces(const QList<PhotoBatchItemPtr> &items);

// The colour rule of a chosen candidate, the first that applies: the recognised colour when the
// part's colours are unknown or include it; else the current colour likewise; else the part's
// only colour; else none.
std::optional<int> photoBatchColor(std::optional<int> recognized, std::optional<int> current,
                                   const QSet<int> &partColors);

// What the page's settings say about a new item.
struct PhotoBatchSettings
{
    QString condition = QStringLiteral("N");
    // Adding wanted items: no places and no suggestions.
    bool wanted = false;
    // A pinned place, which may be no place at all.
    bool pinned = false;
    std::optional<QString> pinnedLocationId{};
};

// The two questions an item asks, as the repositories answer them (tests hold answers back).
struct PhotoBatchQueries
{
    std::function<QFuture<QList<int>>(const QString &partNum)> colorIdsForPart;
    // The place that already holds the part, the same colour first.
    std::function<QFuture<std::optional<QString>>(const QString &partNum, std::optional<int> colorId)>
        existingLocationFor;

    static PhotoBatchQueries of(std::shared_ptr<catalog::CatalogRepository> catalog,
                                std::shared_ptr<archive::ArchiveRepository> archive);
};

// A new item from a recognition and its photo, once its first candidate is chosen (colour and
// place suggestion included); null when no candidate has a catalogue part. A pinned place, even
// none, is taken as chosen. Query failures pass through.
QFuture<PhotoBatchItemPtr> photoBatchItemFrom(const PhotoRecognition &recognition, const RecognitionPhoto &photo,
                                              const PhotoBatchSettings &settings, const PhotoBatchQueries &queries);

// Makes candidate `index` the chosen one: reads its colours, applies the colour rule and
// suggests a place. An answer that arrives after a later change of the candidate is dropped.
// The item is not ready until the latest candidate's colours are read (or their read failed,
// which keeps the colour it had).
QFuture<void> selectPhotoBatchCandidate(const PhotoBatchItemPtr &item, int index, bool wanted,
                                        const PhotoBatchQueries &queries);

// Proposes the place that already holds the part, unless wanted or the place was chosen; an
// answer that arrives after a later change of candidate or colour, or after the user chose a
// place, is dropped. A found place is marked suggested; finding none clears the place.
QFuture<void> suggestPhotoBatchLocation(const PhotoBatchItemPtr &item, bool wanted, const PhotoBatchQueries &queries);

// Puts `item` into `queue` (newest first): merged into the first entry that is the same lot,
// which takes its quantity and moves to the front, else inserted at the front. Gives the entry
// that now holds the pieces.
PhotoBatchItemPtr enqueuePhotoBatchItem(QList<PhotoBatchItemPtr> &queue, const PhotoBatchItemPtr &item);

} // namespace kelvara::recognition
