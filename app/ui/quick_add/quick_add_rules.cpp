/*
 * Implements the quick-add panel's decisions that need no widgets: the panel's frame and side
 * margins from the window size, the family and category filter and which chip is selected, the
 * colour and place a chosen part starts with, when adding is allowed, and the texts of the closing
 * question and the done line. The functions keep no state. The panel passes in its own values,
 * plus the localizations wherever a text is built.
 */
#include "ui/quick_add/quick_add_rules.h"

#include <QtMath>

#include "l10n/app_localizations.h"
#include "ui/shared/quantity_field.h"

namespace kelvara::ui::quick_add {

namespace {

// What a centred panel leaves to the window's sides.
constexpr int panelInsetH = 40;

} // namespace

bool panelFillsWindow(int windowWidth)
{
    return windowWidth < panelBoxFrom;
}

QRect panelGeometry(const QRect &area)
{
    if (panelFillsWindow(area.width()))
        return area;
    // Example: a 1000×800 area gives width min(760, 1000 − 80) = 760 and height floor(720) = 720,
    // placed at left + 120 and top + 40. A 720-wide area gets 720 − 80 = 640 wide.
    const int width = qMin(maxPanelWidth, area.width() - 2 * panelInsetH);
    const int height = qFloor(area.height() * maxPanelHeightShare);
    return {area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height};
}

int sideMargin(int windowWidth)
{
    // 16 below 600 wide and 24 from there on. This is independent of panelFillsWindow, so a window
    // 650 wide fills the panel yet keeps the wider margins.
    return windowWidth < narrowMarginsBelow ? 16 : 24;
}

QList<int> categoryFilter(const TypeFilter &filter)
{
    // A chosen category wins over the family: the family's other categories are not searched.
    if (filter.categoryId)
        return {*filter.categoryId};
    if (filter.family)
        return filter.family->categoryIds();
    return {};
}

bool hasQuery(const QString &text, const TypeFilter &filter)
{
    // A chip choice alone counts as a query, even with an empty field, but only if it yields at
    // least one category id.
    return !text.trimmed().isEmpty() || !categoryFilter(filter).isEmpty();
}

TypeFilter afterFamilyTap(const TypeFilter &current, const std::optional<catalog::PartFamily> &tapped)
{
    // Families are told apart by name: a new catalogue makes new family values.
    if (!tapped || (current.family && current.family->name == tapped->name))
        return {};
    return {tapped, std::nullopt};
}

TypeFilter afterCategoryTap(const TypeFilter &current, std::optional<int> tapped)
{
    // The family is kept in both branches; only the category changes. Tapping "All" or the chosen
    // category clears just the category.
    if (!tapped || current.categoryId == tapped)
        return {current.family, std::nullopt};
    return {current.family, tapped};
}

bool showsCategories(const TypeFilter &filter)
{
    return filter.family && filter.family->categories.size() > 1;
}

int familyChipIndex(const QList<catalog::PartFamily> &families, const TypeFilter &filter)
{
    // 0 is the "All" chip. A family that is no longer in `families` also falls back to 0, because
    // families are matched by name.
    if (!filter.family)
        return 0;
    for (qsizetype i = 0; i < families.size(); ++i)
        if (families[i].name == filter.family->name)
            return int(i) + 1;
    return 0;
}

int categoryChipIndex(const TypeFilter &filter)
{
    if (!filter.family || !filter.categoryId)
        return 0;
    const QList<catalog::CatalogCategory> &categories = filter.family->categories;
    for (qsizetype i = 0; i < categories.size(); ++i)
        if (categories[i].id == *filter.categoryId)
            return int(i) + 1;
    return 0;
}

QString partSubtitle(const QString &partNum, const std::optional<QString> &categoryName)
{
    return categoryName ? partNum + QStringLiteral(" · ") + *categoryName : partNum;
}

std::optional<int> startingColor(std::optional<int> resultColor, const QSet<int> &partColors)
{
    // Example: a photo's colour 5 is kept when the part's colours are unknown (empty set) or
    // contain 5. If they are {7}, then 7 is taken. With {7, 9} no colour is chosen.
    if (resultColor && (partColors.isEmpty() || partColors.contains(*resultColor)))
        return resultColor;
    if (partColors.size() == 1)
        return *partColors.cbegin();
    return std::nullopt;
}

std::optional<QString> startingPlace(const std::optional<QString> &fixed, const std::optional<QString> &last,
                                     const archive::LocationTree *tree)
{
    // A fixed place is returned as given, without checking it against the tree.
    if (fixed)
        return fixed;
    return shownPlace(last, tree);
}

std::optional<QString> shownPlace(const std::optional<QString> &placeId, const archive::LocationTree *tree)
{
    // With no tree yet, the id passes unchecked. A tree lookup that comes back empty means the
    // place is gone, so no place is returned.
    if (!placeId || !tree || (*tree)[*placeId])
        return placeId;
    return std::nullopt;
}

bool canAdd(bool busy, bool hasPart, bool hasColor, const QString &quantityText)
{
    // Text for which typedQuantity gives no value, such as an empty field, keeps both add buttons
    // off.
    return !busy && hasPart && hasColor && typedQuantity(quantityText).has_value();
}

std::optional<ClosingQuestion> closingQuestion(const l10n::AppLocalizations &l,
                                               const std::optional<catalog::PartSearchResult> &part)
{
    if (!part)
        return std::nullopt;
    // An empty catalogue name falls back to the part number, so the question still names the part.
    const QString name = part->part.name.isEmpty() ? part->part.partNum : part->part.name;
    return ClosingQuestion{l.quickAddDiscardTitle(), l.quickAddDiscardMessage(name), l.quickAddDiscard()};
}

QString doneMessage(const l10n::AppLocalizations &l, bool wanted, int quantity, const QString &partName,
                    const QString &colorName, const QString &placePath)
{
    if (wanted)
        return l.wantedQuickAddDone(quantity, partName, colorName);
    // An empty path becomes the localized no-location text. The wanted line never mentions a
    // place.
    return l.quickAddDone(quantity, partName, colorName, placePath.isEmpty() ? l.noLocation() : placePath);
}

} // namespace kelvara::ui::quick_add
