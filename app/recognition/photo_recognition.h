#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "data/catalog/catalog_database.h"
#include "recognition/brickognize_client.h"
#include "recognition/recognition_result.h"

namespace kelvara::catalog {
class CatalogRepository;
}

namespace kelvara::recognition {

// One photo to recognise: the whole image file and its file name. Never stored.
struct RecognitionPhoto
{
    QByteArray bytes{};
    QString name{};

    bool operator==(const RecognitionPhoto &) const = default;
};

// One recognised part joined with the catalogue.
struct RecognitionCandidate
{
    RecognizedPart recognized{};
    // None when the catalogue has no such part number (in either letter case).
    std::optional<catalog::CatalogPart> part{};
    // The catalogue's name of the part's category; none without a part or a name.
    std::optional<QString> categoryName{};

    bool operator==(const RecognitionCandidate &) const = default;
};

// The outcome of one photo.
struct PhotoRecognition
{
    // One per part of the service's answer, in its order; parts the catalogue lacks stay.
    QList<RecognitionCandidate> candidates{};
    // The first recognised colour, in the answer's order, that converts to a catalogue colour.
    std::optional<RecognizedColor> color{};

    bool operator==(const PhotoRecognition &) const = default;
};

// A score as a whole percentage, halves away from zero: 0.873 → "87%", 0.875 → "88%"; a score
// outside 0 … 1 counts as the nearer end.
QString recognitionPercent(double score);

// The part numbers to look up for an answer: every id, in order, and its lower-case form when
// that differs.
QStringList recognitionLookupNumbers(const RecognitionResult &result);

// Joins an answer with what the catalogue gave for recognitionLookupNumbers (exact id first,
// then the lower-case one) and with the category names.
PhotoRecognition joinRecognition(const RecognitionResult &result, const QHash<QString, catalog::CatalogPart> &parts,
                                 const QMap<int, QString> &categoryNames);

// Sends the photo with `client`, then asks `catalog` once for every part number of the answer
// and waits for the category names. Lets every failure through. UI thread.
QFuture<PhotoRecognition> recognizePhoto(const BrickognizeClient &client, const RecognitionPhoto &photo,
                                         std::shared_ptr<catalog::CatalogRepository> catalog,
                                         std::function<QFuture<QMap<int, QString>>()> categoryNames);

} // namespace kelvara::recognition
