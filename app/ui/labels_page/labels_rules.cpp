/*
 * Pure helpers behind the labels page: which places get labels, which location kinds can be left
 * out, the file name, the preview zoom, and the editing of a custom layout's measures from entered
 * text. Candidates come from labelCandidates and are then filtered by selectedPlaces against the
 * excluded kinds, while offeredKinds lists only the kinds that filter can actually remove.
 * measureFields, measureLabel, measureValue and withMeasure all switch on the same Measure values,
 * so one field list drives both showing and changing a layout.
 */
#include "ui/labels_page/labels_rules.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QRegularExpression>

#include "l10n/app_localizations.h"
#include "labels/labels_pdf.h"
#include "ui/shared/location_kinds.h"

namespace kelvara::ui::labels_page {

using archive::Location;
using archive::LocationKind;
using archive::LocationTree;
using labels::LabelLayout;
using labels::LabelSettings;

namespace {

// Places in the order tree.flatten() yields its entries, keeping only each entry's location.
QList<Location> depthFirst(const LocationTree &tree)
{
    QList<Location> places;
    const QList<archive::TreeEntry> entries = tree.flatten();
    places.reserve(entries.size());
    for (const archive::TreeEntry &entry : entries)
        places.append(entry.location);
    return places;
}

// Page sizes in millimetres for US Letter and A4, used by withPage.
constexpr double letterWidth = 215.9;
constexpr double letterHeight = 279.4;
constexpr double a4Width = 210;
constexpr double a4Height = 297;

} // namespace

// With no locationId every place is a candidate; an id missing from the tree gives an empty list.
// When subtree is unset it defaults to including the places below whenever the place has children,
// so a leaf yields just itself. Ids from subtreeOf that the tree cannot resolve are skipped.
QList<Location> labelCandidates(const LocationTree &tree, const std::optional<QString> &locationId,
                                std::optional<bool> subtree)
{
    if (!locationId)
        return depthFirst(tree);
    const Location *place = tree[*locationId];
    if (!place)
        return {};
    const bool withChildren = subtree.value_or(!tree.childrenOf(place->id).isEmpty());
    if (!withChildren)
        return {*place};
    QList<Location> places;
    for (const QString &id : tree.subtreeOf(place->id)) {
        if (const Location *below = tree[id])
            places.append(*below);
    }
    return places;
}

// Each present kind appears once, in locationKindOrder's order; kinds absent from the candidates
// are never offered.
QList<LocationKind> offeredKinds(const QList<Location> &candidates)
{
    QSet<LocationKind> present;
    for (const Location &place : candidates)
        present.insert(place.kind);
    QList<LocationKind> kinds;
    for (const LocationKind kind : locationKindOrder) {
        if (present.contains(kind))
            kinds.append(kind);
    }
    return kinds;
}

// Keeps the candidates' order; an empty excluded set returns every candidate.
QList<Location> selectedPlaces(const QList<Location> &candidates, const QSet<LocationKind> &excluded)
{
    QList<Location> selected;
    for (const Location &place : candidates) {
        if (!excluded.contains(place.kind))
            selected.append(place);
    }
    return selected;
}

// nullopt means there is no choice to show: no place, an unknown place, or a place without
// children. Otherwise unset defaults to true, matching labelCandidates' default for a place with
// children.
std::optional<bool> shownSubtreeChoice(const LocationTree &tree, const std::optional<QString> &locationId,
                                       std::optional<bool> subtree)
{
    if (!locationId || !tree[*locationId] || tree.childrenOf(*locationId).isEmpty())
        return std::nullopt;
    return subtree.value_or(true);
}

// True when at least one place has a non-empty code that differs from its name; false for an empty
// list.
bool anyNameBelowCode(const QList<Location> &places)
{
    return std::any_of(places.cbegin(), places.cend(),
                       [](const Location &place) { return !place.code.isEmpty() && place.code != place.name; });
}

int labelsPageCount(const LabelLayout &layout, int labelCount, int startPosition)
{
    return layout.pagesFor(labelCount, labels::leadingEmptyPositions(layout, startPosition));
}

// An invalid layout shows its message instead of label and page counts.
QString labelsSummaryText(const LabelLayout &layout, int labelCount, int startPosition, const l10n::AppLocalizations &l)
{
    if (!layout.isValid())
        return l.labelsLayoutInvalid();
    return l.labelsSummary(labelCount, labelsPageCount(layout, labelCount, startPosition));
}

// Degenerate sizes give 1. Example: page 100 wide and 100 tall, room 1000×500, maxWidth 720: zoom
// is 720/100 = 7.2; for a roll it becomes min(7.2, 500/100) = 5, so the whole label fits the
// height.
double labelsPreviewZoom(QSizeF page, QSize room, int maxWidth, bool roll)
{
    if (page.width() <= 0 || page.height() <= 0 || room.width() <= 0 || room.height() <= 0)
        return 1;
    double zoom = std::min<double>(room.width(), maxWidth) / page.width();
    if (roll)
        zoom = std::min(zoom, room.height() / page.height());
    return zoom;
}

// The place's code is preferred over its name. Runs of path separators, reserved characters and
// whitespace collapse into one underscore: code "A 1/2" gives "kelvara-etichette-A_1_2.pdf". No
// place or an unknown id gives the base name alone.
QString labelsFileName(const LocationTree &tree, const std::optional<QString> &locationId)
{
    QString name = QStringLiteral("kelvara-etichette");
    if (const Location *place = locationId ? tree[*locationId] : nullptr)
        name += QLatin1Char('-') + (place->code.isEmpty() ? place->name : place->code);
    name += QStringLiteral(".pdf");
    static const QRegularExpression unfit(QStringLiteral(R"([\\/:*?"<>|\s]+)"));
    return name.replace(unfit, QStringLiteral("_"));
}

// Case-insensitive, so "x.PDF" is kept as it is rather than becoming "x.PDF.pdf".
QString withPdfSuffix(const QString &path)
{
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

// Lots keep the row order; for parts and colors the first row carrying one for a given key wins,
// and later rows with the same key are ignored.
LabelSource labelSourceOf(const QList<InventoryRow> &rows)
{
    LabelSource source;
    source.lots.reserve(rows.size());
    for (const InventoryRow &row : rows) {
        source.lots.append(row.lot);
        if (row.part && !source.catalog.parts.contains(row.lot.partNum))
            source.catalog.parts.insert(row.lot.partNum, *row.part);
        if (row.color && !source.catalog.colors.contains(row.lot.colorId))
            source.catalog.colors.insert(row.lot.colorId, *row.color);
        if (row.elementId)
            source.catalog.elementIds.insert({row.lot.partNum, row.lot.colorId}, *row.elementId);
    }
    return source;
}

// Combines ids in order, so the same places in a different order give a different hash; an empty
// list gives 0.
size_t hashOfIds(const QList<Location> &places)
{
    size_t seed = 0;
    for (const Location &place : places)
        seed = qHashMulti(seed, place.id);
    return seed;
}

bool needsRows(const LabelSettings &settings)
{
    return settings.showContents || settings.showImage;
}

// Rounds to two decimals and prints the shortest form without group separators, using the locale's
// decimal mark: 1000 gives "1000", 12.344 gives "12.34".
QString millimetreText(double value, const QLocale &locale)
{
    QLocale format = locale;
    format.setNumberOptions(QLocale::OmitGroupSeparator);
    return format.toString(std::round(value * 100) / 100, 'f', QLocale::FloatingPointShortest);
}

QString layoutTitle(const LabelLayout &layout, const l10n::AppLocalizations &l)
{
    // Both custom layouts share one title whatever their measures; others fall back to a generic
    // title when unnamed.
    if (layout.id() == LabelSettings::customSheetId || layout.id() == LabelSettings::customRollId)
        return l.labelsCustom();
    return layout.name().value_or(l.labelsGeneric());
}

QString describeLayout(const LabelLayout &layout, const l10n::AppLocalizations &l, const QLocale &locale)
{
    const QString size = millimetreText(layout.labelWidth(), locale) + QStringLiteral(" × ")
                         + millimetreText(layout.labelHeight(), locale);
    if (layout.isRoll())
        return l.labelsRollDescription(size);
    return l.labelsSheetDescription(size, layout.perPage(),
                                    layout.isLetter() ? l.labelsPageLetter() : l.labelsPageA4());
}

// The settings' custom layout of the matching kind always comes last, after the built-in ones.
QList<LabelLayout> pickerLayouts(const LabelSettings &settings, bool roll)
{
    QList<LabelLayout> layouts = roll ? labels::LabelLayouts::rolls() : labels::LabelLayouts::sheets();
    layouts.append(roll ? settings.customRoll : settings.customSheet);
    return layouts;
}

std::optional<int> startPositionFor(double entered, int perPage)
{
    if (!std::isfinite(entered))
        return std::nullopt;
    const double n = std::round(entered);
    if (n <= 0 || n > perPage)
        return std::nullopt;
    return int(n) - 1;
}

// Digits are always accepted; '.' and ',' only for fractional measures. A minus sign is never
// accepted.
bool isNumberCharacter(QChar c, bool wholeNumbers)
{
    if (c >= u'0' && c <= u'9')
        return true;
    return !wholeNumbers && (c == u'.' || c == u',');
}

// A comma is read as the decimal point under the C locale, so "1,5" gives 1.5; text the C locale
// cannot parse, such as "1.2.3", gives nullopt.
std::optional<double> numberOfText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A roll only has a label size; sheets add the grid counts, the only entries that set the third
// member to true, then margins and gaps.
QList<MeasureField> measureFields(const LabelLayout &layout)
{
    QList<MeasureField> fields{{Measure::labelWidth, QStringLiteral("w")}, {Measure::labelHeight, QStringLiteral("h")}};
    if (layout.isRoll())
        return fields;
    fields += {{Measure::columns, QStringLiteral("cols"), true},
               {Measure::rows, QStringLiteral("rows"), true},
               {Measure::marginLeft, QStringLiteral("ml")},
               {Measure::marginTop, QStringLiteral("mt")},
               {Measure::gapX, QStringLiteral("gx")},
               {Measure::gapY, QStringLiteral("gy")}};
    return fields;
}

QString measureLabel(Measure measure, const l10n::AppLocalizations &l)
{
    switch (measure) {
    case Measure::labelWidth:
        return l.labelsLabelWidth();
    case Measure::labelHeight:
        return l.labelsLabelHeight();
    case Measure::columns:
        return l.gridCols();
    case Measure::rows:
        return l.gridRows();
    case Measure::marginLeft:
        return l.labelsMarginLeft();
    case Measure::marginTop:
        return l.labelsMarginTop();
    case Measure::gapX:
        return l.labelsGapX();
    case Measure::gapY:
        return l.labelsGapY();
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

double measureValue(const LabelLayout &layout, Measure measure)
{
    switch (measure) {
    case Measure::labelWidth:
        return layout.labelWidth();
    case Measure::labelHeight:
        return layout.labelHeight();
    case Measure::columns:
        return layout.columns();
    case Measure::rows:
        return layout.rows();
    case Measure::marginLeft:
        return layout.marginLeft();
    case Measure::marginTop:
        return layout.marginTop();
    case Measure::gapX:
        return layout.gapX();
    case Measure::gapY:
        return layout.gapY();
    }
    return 0;
}

// Fields are paired in fixed order (0 with 1, 2 with 3) and share a row only when both fit half
// the width minus the gap. Example: rowWidth 400, gap 20, half 190; needed [150, 180, 200, 100]
// gives [0,1], [2], [3]. An odd last field stands alone.
QList<QList<int>> measureRows(const QList<int> &needed, int rowWidth, int gap)
{
    const int half = (rowWidth - gap) / 2;
    QList<QList<int>> rows;
    for (int first = 0; first < needed.size(); first += 2) {
        const int second = first + 1;
        if (second < needed.size() && std::max(needed[first], needed[second]) <= half) {
            rows.append(QList<int>{first, second});
        } else {
            rows.append(QList<int>{first});
            if (second < needed.size())
                rows.append(QList<int>{second});
        }
    }
    return rows;
}

LabelLayout withMeasure(const LabelLayout &layout, Measure measure, double value)
{
    // Clamped before the conversion: any count above the largest grid is simply not valid.
    const int whole = int(std::round(std::clamp(value, -1.0, double(LabelLayout::maxGridCount + 1))));
    // Only columns and rows use the rounded value; every other measure takes the entered value
    // unchanged.
    labels::LabelLayoutChange change;
    switch (measure) {
    case Measure::labelWidth:
        change.labelWidth = value;
        break;
    case Measure::labelHeight:
        change.labelHeight = value;
        break;
    case Measure::columns:
        change.columns = whole;
        break;
    case Measure::rows:
        change.rows = whole;
        break;
    case Measure::marginLeft:
        change.marginLeft = value;
        break;
    case Measure::marginTop:
        change.marginTop = value;
        break;
    case Measure::gapX:
        change.gapX = value;
        break;
    case Measure::gapY:
        change.gapY = value;
        break;
    }
    return layout.copyWith(change);
}

LabelLayout withPage(const LabelLayout &layout, bool letter)
{
    // Only the page width and height go into the change.
    return layout.copyWith({.pageWidth = letter ? letterWidth : a4Width, .pageHeight = letter ? letterHeight : a4Height});
}

} // namespace kelvara::ui::labels_page
