#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QLocale>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "labels/label_data.h"
#include "labels/label_layout.h"
#include "labels/label_settings.h"
#include "read_models.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The decisions of the labels page as plain functions: which places get a label, what the
// options offer, how numbers are typed and shown, the file name and when the PDF is built
// anew.
namespace kelvara::ui::labels_page {

// --- which places ---

// The places that may get a label: every place in depth-first order without `locationId`;
// none for a place the tree does not hold; else the place, and the places below it (depth
// first) when `subtree` is true or, while the user has not chosen, when it has children.
QList<archive::Location> labelCandidates(const archive::LocationTree &tree, const std::optional<QString> &locationId,
                                         std::optional<bool> subtree);
// The kinds of the candidates, in the display order of kinds.
QList<archive::LocationKind> offeredKinds(const QList<archive::Location> &candidates);
// The candidates whose kind is not excluded, in their order.
QList<archive::Location> selectedPlaces(const QList<archive::Location> &candidates,
                                        const QSet<archive::LocationKind> &excluded);
// The subtree choice the options show: none without a place or for a place without children
// (nothing to choose), else the user's choice, true while there is none.
std::optional<bool> shownSubtreeChoice(const archive::LocationTree &tree, const std::optional<QString> &locationId,
                                       std::optional<bool> subtree);
// Whether some place has a code, and a name that differs from it (else "Name below the code"
// changes nothing).
bool anyNameBelowCode(const QList<archive::Location> &places);

// --- the document ---

// Pages the labels take, as the document lays them out (the start position kept within the
// first sheet, none on a roll).
int labelsPageCount(const labels::LabelLayout &layout, int labelCount, int startPosition);
// The summary line of the options: "148 labels on 5 pages"; while the layout is not valid it has
// no pages to count, and the line says what is wrong instead.
QString labelsSummaryText(const labels::LabelLayout &layout, int labelCount, int startPosition,
                          const l10n::AppLocalizations &l);
// The preview's zoom for a page `page` pixels large at zoom 1 in a view of `room` pixels: the
// page as wide as the room, at most `maxWidth`; a roll's page, which is one label, also no
// taller than the room, so that the whole label shows however it is turned.
double labelsPreviewZoom(QSizeF page, QSize room, int maxWidth, bool roll);
// "kelvara-etichette", "-" and the code (else the name) of the page's place when the tree holds
// it, ".pdf"; each run of characters a file name cannot hold, and of blanks, becomes one "_".
QString labelsFileName(const archive::LocationTree &tree, const std::optional<QString> &locationId);
// The chosen path, with ".pdf" appended unless it ends so in any letter case.
QString withPdfSuffix(const QString &path);

// The lots of the rows and what the catalogue told them, for the label contents.
struct LabelSource
{
    QList<archive::Lot> lots;
    labels::LabelCatalog catalog;
};
LabelSource labelSourceOf(const QList<InventoryRow> &rows);

// What a labels document is made from. The settings compare by value, the tree and the rows by
// identity (every change of them is a new value), the selected places by a hash of their ids in
// order.
struct BuildInputs
{
    labels::LabelSettings settings;
    std::shared_ptr<const archive::LocationTree> tree;
    // Null when the labels show neither contents nor photos.
    std::shared_ptr<const QList<InventoryRow>> rows;
    size_t selectedHash = 0;
    int startPosition = 0;
    QString localeName;

    bool operator==(const BuildInputs &) const = default;
};
size_t hashOfIds(const QList<archive::Location> &places);
// Whether the labels need the inventory rows: for their contents or their photos.
bool needsRows(const labels::LabelSettings &settings);

// --- the options ---

// A measure in millimetres as the options show it: the locale's decimal mark, at most two
// fraction digits, no grouping (4.75 is "4.75" in English and "4,75" in German, 70 is "70").
QString millimetreText(double value, const QLocale &locale);
// The title of a layout in the picker: "Custom" for the custom ones, else its name, or
// "Generic" without one.
QString layoutTitle(const labels::LabelLayout &layout, const l10n::AppLocalizations &l);
// "38.1 × 21.2 mm · 65 per A4 sheet", "62 × 29 mm" for a roll.
QString describeLayout(const labels::LabelLayout &layout, const l10n::AppLocalizations &l, const QLocale &locale);
// The picker's entries of a medium: its built-in layouts in order, then its custom layout.
QList<labels::LabelLayout> pickerLayouts(const labels::LabelSettings &settings, bool roll);

// The start position for the number typed into "Start at label no.": the nearest whole number
// n, and n - 1 when 1 ≤ n ≤ labels per page; none (ignored) otherwise.
std::optional<int> startPositionFor(double entered, int perPage);

// Whether a character may be typed into a number field.
bool isNumberCharacter(QChar c, bool wholeNumbers);
// The number of a number field's text, "," read as "."; none for an empty text or one that is
// not a number (two decimal marks).
std::optional<double> numberOfText(const QString &text);

// One measure of a custom layout.
enum class Measure { labelWidth, labelHeight, columns, rows, marginLeft, marginTop, gapX, gapY };
struct MeasureField
{
    Measure measure;
    // Identifies the field within its layout ("w", "cols").
    QString tag;
    bool wholeNumber = false;
};
// The fields of a custom layout, in pairs: the label size, then for a sheet the grid, the
// margins and the gaps.
QList<MeasureField> measureFields(const labels::LabelLayout &layout);
QString measureLabel(Measure measure, const l10n::AppLocalizations &l);
double measureValue(const labels::LabelLayout &layout, Measure measure);
// How the measure fields stand in rows, as indexes into their list: in pairs side by side,
// except a pair whose labels do not both show whole in half the row (`needed`: each field's
// narrowest width for that), whose fields then take a row each.
QList<QList<int>> measureRows(const QList<int> &needed, int rowWidth, int gap);
// The layout with one measure changed, a whole-number measure rounded; valid or not. A number
// far too large gives a layout that is not valid, never an overflow.
labels::LabelLayout withMeasure(const labels::LabelLayout &layout, Measure measure, double value);
// The custom sheet on an A4 or a Letter page, nothing else changed.
labels::LabelLayout withPage(const labels::LabelLayout &layout, bool letter);

} // namespace kelvara::ui::labels_page
