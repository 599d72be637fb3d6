/*
 * Pure rules that turn recognition results, camera state and catalogue colours into the texts,
 * choices and quantities the photo page and batch editor show, so they can be checked without
 * widgets. No function keeps state. The subtitle builders share one separator. The colour lookups
 * go through a hash keyed by catalogue colour id, which the caller passes in.
 */
#include "ui/recognition/photo_page_rules.h"

#include <QStringList>

#include "l10n/app_localizations.h"
#include "ui/shared/quantity_field.h"

namespace kelvara::ui::recognition {

namespace {

// Joins the parts of every subtitle built here, e.g. "3001 · Bricks".
const QString separator = QStringLiteral(" · ");

} // namespace

bool photoPageSideBySide(int width)
{
    // Inclusive: a page exactly 700 wide stands side by side, one 699 wide stacks.
    return width >= photoSideBySideFrom;
}

QString photoPanelHint(const l10n::AppLocalizations &l, ViewfinderState camera)
{
    // The states without a usable camera break out of the switch and share the file hint below, as
    // does any value the cases do not name.
    switch (camera) {
    case ViewfinderState::opening:
    case ViewfinderState::preview:
        return l.photoLiveHintManual();
    case ViewfinderState::noCamera:
    case ViewfinderState::permissionDenied:
    case ViewfinderState::unavailable:
        break;
    }
    return l.photoChooseFileHint();
}

std::optional<catalog::CatalogColor> likelyColor(const kelvara::recognition::PhotoRecognition &recognition,
                                                 const QHash<int, catalog::CatalogColor> *colors)
{
    // No colour, or a colour without a catalogue id, gives no id and so no colour.
    const std::optional<int> id = recognition.color ? recognition.color->colorId() : std::nullopt;
    if (!id || !colors)
        return std::nullopt;
    const auto found = colors->constFind(*id);
    // Copies the catalogue colour out of the hash, so the result does not depend on the map
    // afterwards.
    return found == colors->cend() ? std::nullopt : std::optional(*found);
}

QString candidateTitle(const RecognitionCandidate &candidate)
{
    return candidate.part ? candidate.part->name : candidate.recognized.name;
}

QString candidateSubtitle(const l10n::AppLocalizations &l, const RecognitionCandidate &candidate)
{
    QStringList parts{candidate.recognized.id};
    // The catalogue's category wins even when empty: an empty catalogue name is then dropped
    // rather than falling back to the service's category.
    if (const std::optional<QString> category = candidate.categoryName ? candidate.categoryName
                                                                       : candidate.recognized.category;
        category && !category->isEmpty())
        parts << *category;
    // E.g. id "3001", service category "Bricks" and no catalogue part give "3001 · Bricks · "
    // followed by the not-in-catalogue text.
    if (!candidate.part)
        parts << l.photoNotInCatalog();
    return parts.join(separator);
}

std::optional<catalog::PartSearchResult> pickedPart(const kelvara::recognition::PhotoRecognition &recognition,
                                                    qsizetype index)
{
    // Checks the bounds before indexing. A row without a catalogue part gives nothing, which
    // showResults uses to grey that row.
    if (index < 0 || index >= recognition.candidates.size() || !recognition.candidates[index].part)
        return std::nullopt;
    const RecognitionCandidate &candidate = recognition.candidates[index];
    catalog::PartSearchResult result;
    result.part = *candidate.part;
    result.categoryName = candidate.categoryName;
    // Unlike likelyColor, this id is not checked against the catalogue colours.
    result.colorId = recognition.color ? recognition.color->colorId() : std::nullopt;
    return result;
}

QString batchItemSubtitle(const PhotoBatchItem &item)
{
    const RecognitionCandidate &candidate = item.candidate();
    // Unlike candidateSubtitle, this line starts with the catalogue part number, not the service's
    // id, and never falls back to the service's category.
    QStringList parts{item.part().partNum};
    if (candidate.categoryName && !candidate.categoryName->isEmpty())
        parts << *candidate.categoryName;
    parts << kelvara::recognition::recognitionPercent(candidate.recognized.score);
    return parts.join(separator);
}

QString batchCandidateSubtitle(const RecognitionCandidate &candidate)
{
    QStringList parts{candidate.recognized.id};
    if (candidate.categoryName && !candidate.categoryName->isEmpty())
        parts << *candidate.categoryName;
    return parts.join(separator);
}

BatchColorLook batchColorLook(const l10n::AppLocalizations &l, const PhotoBatchItem &item,
                              const QHash<int, catalog::CatalogColor> &colors)
{
    BatchColorLook look;
    // A missing colour id, or one the map lacks, leaves color empty, so missing is true and the
    // title asks for a colour.
    if (item.colorId)
        if (const auto found = colors.constFind(*item.colorId); found != colors.cend())
            look.color = *found;
    look.missing = !look.color;
    look.title = look.color ? look.color->name : l.photoBatchPickColor();
    // The score shows only while the item's colour id still equals the recognised one; after the
    // user picks another colour, it is dropped.
    if (look.color && item.recognizedColor && item.recognizedColorId() == item.colorId)
        look.recognizedPercent = kelvara::recognition::recognitionPercent(item.recognizedColor->score);
    return look;
}

int batchItemQuantity(int opened, const QString &text)
{
    const QuantityEdit edit = quantityEdit(opened, text);
    // E.g. opened on 250: text still showing it gives 250, text giving a typed 12 gives 12, and
    // text that gives no typed quantity gives 0.
    return edit.untouched ? opened : edit.typed.value_or(0);
}

} // namespace kelvara::ui::recognition
