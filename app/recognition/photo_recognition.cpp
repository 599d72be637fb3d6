#include "recognition/photo_recognition.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>

#include "data/catalog/catalog_repository.h"

namespace kelvara::recognition {

QString recognitionPercent(double score)
{
    // A score stands between 0 and 1; one from beyond (or none at all) is held there before it
    // is made a whole number, which a far larger one would not fit.
    const double held = std::isnan(score) ? 0 : std::clamp(score, 0.0, 1.0);
    // std::round rounds halves away from zero; the small nudge keeps 0.875 × 100 = 87.49999…
    // on the half it stands for.
    const double percent = held * 100;
    return QString::number(qint64(std::round(percent + std::copysign(1e-9, percent)))) + QLatin1Char('%');
}

QStringList recognitionLookupNumbers(const RecognitionResult &result)
{
    QStringList numbers;
    for (const RecognizedPart &part : result.parts) {
        numbers.append(part.id);
        const QString lower = part.id.toLower();
        if (lower != part.id)
            numbers.append(lower);
    }
    return numbers;
}

PhotoRecognition joinRecognition(const RecognitionResult &result, const QHash<QString, catalog::CatalogPart> &parts,
                                 const QMap<int, QString> &categoryNames)
{
    PhotoRecognition recognition;
    for (const RecognizedPart &recognized : result.parts) {
        RecognitionCandidate candidate{recognized, std::nullopt, std::nullopt};
        auto found = parts.constFind(recognized.id);
        if (found == parts.cend())
            found = parts.constFind(recognized.id.toLower());
        if (found != parts.cend()) {
            candidate.part = *found;
            if (const auto name = categoryNames.constFind(found->categoryId); name != categoryNames.cend())
                candidate.categoryName = *name;
        }
        recognition.candidates.append(candidate);
    }
    for (const RecognizedColor &color : result.colors) {
        if (color.colorId()) {
            recognition.color = color;
            break;
        }
    }
    return recognition;
}

QFuture<PhotoRecognition> recognizePhoto(const BrickognizeClient &client, const RecognitionPhoto &photo,
                                         std::shared_ptr<catalog::CatalogRepository> catalog,
                                         std::function<QFuture<QMap<int, QString>>()> categoryNames)
{
    QObject *ui = QCoreApplication::instance();
    return client.recognize(photo.bytes, photo.name)
        .then(ui,
              [catalog = std::move(catalog), categoryNames = std::move(categoryNames), ui](const RecognitionResult &result) {
                  // Both questions go out at once; the answer waits for the two.
                  QFuture<QMap<int, QString>> names = categoryNames();
                  return catalog->partsByNums(recognitionLookupNumbers(result))
                      .then(ui,
                            [result, names](const QHash<QString, catalog::CatalogPart> &parts) mutable {
                                return names.then([result, parts](const QMap<int, QString> &categories) {
                                    return joinRecognition(result, parts, categories);
                                });
                            })
                      .unwrap();
              })
        .unwrap();
}

} // namespace kelvara::recognition
