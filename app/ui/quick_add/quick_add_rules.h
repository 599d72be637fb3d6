#pragma once

#include <optional>

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

#include "data/archive/location_tree.h"
#include "data/catalog/part_families.h"
#include "data/catalog/part_search.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// The quick-add panel's decisions, without widgets: its frame, the search filter and its chips,
// the colour rule, the starting place, when adding is allowed and what the done line says.
namespace kelvara::ui::quick_add {

// From this window width on the panel is a centred box, at most this wide and this share of the
// window high; below it the panel fills the window.
inline constexpr int panelBoxFrom = 700;
inline constexpr int maxPanelWidth = 760;
inline constexpr double maxPanelHeightShare = 0.9;
// Below this width the panel's sides are narrower.
inline constexpr int narrowMarginsBelow = 600;
// Typing waits this long before the catalogue is asked.
inline constexpr int searchDebounceMs = 150;
// The result list scrolls inside this height.
inline constexpr int maxResultListHeight = 320;

// Whether the panel takes the whole window of `windowWidth`.
bool panelFillsWindow(int windowWidth);
// Where the panel goes in the window's rectangle `area`: the whole area below 700 wide; else
// centred, 760 wide at most (keeping 40 to the sides) and 0.9 of the area high, so that it keeps
// its size while results come and go.
QRect panelGeometry(const QRect &area);
// The space at the panel's sides.
int sideMargin(int windowWidth);

// The family and category a search is narrowed to.
struct TypeFilter
{
    std::optional<catalog::PartFamily> family;
    std::optional<int> categoryId;

    bool operator==(const TypeFilter &) const = default;
};

// The categories of the filter: the chosen category; else, with a family, all of its categories;
// else none (every category).
QList<int> categoryFilter(const TypeFilter &filter);
// Whether there is something to search: text other than blanks, or categories to list.
bool hasQuery(const QString &text, const TypeFilter &filter);

// The filter after a tap on a family chip: `tapped` none is "All" (no family, no category); the
// chosen family's chip deselects it; another family's chip chooses it with every category.
TypeFilter afterFamilyTap(const TypeFilter &current, const std::optional<catalog::PartFamily> &tapped);
// The filter after a tap on a category chip of the chosen family: `tapped` none is "All"; the
// chosen category's chip deselects it; another chip chooses it.
TypeFilter afterCategoryTap(const TypeFilter &current, std::optional<int> tapped);
// Whether the category chips show: a family is chosen and it has more than one category.
bool showsCategories(const TypeFilter &filter);
// The chip to keep in view: 0 ("All") when none is chosen, else 1 + the chosen one's position.
int familyChipIndex(const QList<catalog::PartFamily> &families, const TypeFilter &filter);
int categoryChipIndex(const TypeFilter &filter);

// A result's second line: the part number, and " · " and the category when it has one.
QString partSubtitle(const QString &partNum, const std::optional<QString> &categoryName);

// The colour a chosen part starts with: the result's own colour (an element's, a photo's) when
// the part's colours are unknown or include it; else the part's only colour; else none (the
// chooser opens).
std::optional<int> startingColor(std::optional<int> resultColor, const QSet<int> &partColors);

// The place the panel starts at: the one fixed by the opener; else the one of the last add, unless
// the tree (once loaded) no longer holds it.
std::optional<QString> startingPlace(const std::optional<QString> &fixed, const std::optional<QString> &last,
                                     const archive::LocationTree *tree);
// The place that is written: `placeId` while the tree holds it (or has not loaded), else none, as
// the place chooser shows it.
std::optional<QString> shownPlace(const std::optional<QString> &placeId, const archive::LocationTree *tree);

// Whether the add buttons work: no write running, a part and a colour chosen, a typed quantity.
bool canAdd(bool busy, bool hasPart, bool hasColor, const QString &quantityText);

// What closing the panel asks before it drops the form.
struct ClosingQuestion
{
    QString title;
    QString message;
    QString discard;

    bool operator==(const ClosingQuestion &) const = default;
};
// Nothing while no part is chosen (a form just opened or reset by an add, or only a search
// typed): closing loses nothing worth asking about. With a part chosen, whether to drop it, named
// by its name (its number when the catalogue has no name).
std::optional<ClosingQuestion> closingQuestion(const l10n::AppLocalizations &l,
                                               const std::optional<catalog::PartSearchResult> &part);

// The done line of an add that keeps the panel open. `colorName` is empty for a colour the
// catalogue does not know; `placePath` is ignored in wanted mode and empty for no place.
QString doneMessage(const l10n::AppLocalizations &l, bool wanted, int quantity, const QString &partName,
                    const QString &colorName, const QString &placePath);

} // namespace kelvara::ui::quick_add
