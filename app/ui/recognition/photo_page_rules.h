#pragma once

#include <optional>

#include <QHash>
#include <QString>

#include "data/catalog/catalog_database.h"
#include "data/catalog/part_search.h"
#include "recognition/photo_batch_item.h"
#include "recognition/photo_recognition.h"
#include "ui/recognition/viewfinder_layout.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The decisions of the photo recognition page and the batch item editor, without widgets: the
// layout by width, the texts of a result row and of the likely colour, what a picked row gives,
// and how the editor shows an item's part, colour and quantity.
namespace kelvara::ui::recognition {

using kelvara::recognition::PhotoBatchItem;
using kelvara::recognition::RecognitionCandidate;

// From this page width on the viewfinder and the panel stand side by side, the panel this wide;
// below it the viewfinder stands above the panel, sharing the height 3 to 2.
inline constexpr int photoSideBySideFrom = 700;
inline constexpr int photoPanelWidth = 400;
bool photoPageSideBySide(int width);

// The panel's hint before the first photo: to frame a part and capture it while the camera opens
// or shows its picture; to choose a photo with the file button when there is no camera to use.
QString photoPanelHint(const l10n::AppLocalizations &l, ViewfinderState camera);

// The catalogue colour of the recognition's likely colour; none without a colour, while the
// colours load (null) or when they lack it.
std::optional<catalog::CatalogColor> likelyColor(const kelvara::recognition::PhotoRecognition &recognition,
                                                 const QHash<int, catalog::CatalogColor> *colors);

// A result row: the catalogue's name, else the service's.
QString candidateTitle(const RecognitionCandidate &candidate);
// Its second line: the recognised number, the category (the catalogue's, else the service's)
// and "not in the catalog" when the catalogue lacks the part, joined with " · ".
QString candidateSubtitle(const l10n::AppLocalizations &l, const RecognitionCandidate &candidate);

// What a tap on a row gives: the catalogue part with its category, no element, and the likely
// colour's catalogue id (also when the colours lack it); none for a part the catalogue lacks.
std::optional<catalog::PartSearchResult> pickedPart(const kelvara::recognition::PhotoRecognition &recognition,
                                                    qsizetype index);

// --- the batch item editor ---

// The part card's small line: the part number, the candidate's category when it has one and its
// score as a percentage.
QString batchItemSubtitle(const PhotoBatchItem &item);
// A row of the candidate sheet: the service's id and the category when there is one.
QString batchCandidateSubtitle(const RecognitionCandidate &candidate);

// What the colour card shows: the colour when the catalogue colours know it, its name or
// "Choose the color", the recognised score only for the recognised colour, and the error tint
// while no known colour is shown.
struct BatchColorLook
{
    std::optional<catalog::CatalogColor> color;
    QString title;
    std::optional<QString> recognizedPercent;
    bool missing = true;

    bool operator==(const BatchColorLook &) const = default;
};
BatchColorLook batchColorLook(const l10n::AppLocalizations &l, const PhotoBatchItem &item,
                              const QHash<int, catalog::CatalogColor> &colors);

// The quantity the editor gives the item for the field's text, the editor having opened on
// `opened`: that quantity while the text still shows it (an entry that took in others may hold
// more than can be typed), else the typed quantity, else 0 (not ready), so that letters, signs
// and numbers past the top are refused alike.
int batchItemQuantity(int opened, const QString &text);

} // namespace kelvara::ui::recognition
