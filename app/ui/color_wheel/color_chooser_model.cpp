/*
 * Keeps the colour chooser's state (the filter, the part switch, the selected colour and family)
 * and rebuilds the whole ChooserView from it after every change. The constructor stores the
 * colours once in hue order, with their families and lower-case names. Each setter or select call
 * updates the state and then calls derive, which filters, groups by family, picks the ring and the
 * current colour, and fills the chips. The select calls index into the last derived view, so their
 * indexes must come from view(). The free functions below pick the container and the sizes from
 * the window's size.
 */
#include "ui/color_wheel/color_chooser_model.h"

#include <algorithm>
#include <cmath>

namespace kelvara::ui::color_wheel {

namespace {

constexpr int kDialogFrom = 600;
constexpr int kDialogWidest = 600;
constexpr int kDialogHighest = 880;
constexpr double kDialogShare = 0.9;
constexpr int kSheetWidest = 640;
constexpr double kSheetShare = 0.88;
constexpr int kTwoColumnsWiderThan = 560;
constexpr int kTwoColumnsLowerThan = 480;
constexpr int kDialLargest = 540;
constexpr int kDialSmallest = 140;

} // namespace

ColorChooserModel::ColorChooserModel(const QList<catalog::CatalogColor> &colors, QSet<int> partColors,
                                     QList<int> recentColorIds, std::optional<int> selectedId)
    : m_sorted(sortByHue(colors))
    , m_partColors(std::move(partColors))
    , m_recentIds(std::move(recentColorIds))
    , m_onlyPart(!m_partColors.isEmpty())
    , m_selectedId(selectedId)
{
    // Filtering a list in hue order keeps it in hue order (the order is total), so it is sorted
    // once here rather than at every keystroke.
    m_families.reserve(m_sorted.size());
    m_lowerNames.reserve(m_sorted.size());
    for (const catalog::CatalogColor &color : std::as_const(m_sorted)) {
        m_families.append(colorFamilyOf(color));
        m_lowerNames.append(color.name.toLower());
    }
    derive();
}

void ColorChooserModel::setOnlyPart(bool onlyPart)
{
    // Without part colours the switch stays off, so every colour is offered whatever the caller
    // asks.
    m_onlyPart = onlyPart && hasPartSwitch();
    derive();
}

void ColorChooserModel::setFilter(const QString &filter)
{
    m_filter = filter;
    // A new keystroke hands the current colour back to the best match, even after a selection.
    m_selectedSinceTyping = false;
    derive();
}

void ColorChooserModel::selectChip(int index)
{
    if (index < 0 || index >= m_view.chips.size())
        return;
    const catalog::CatalogColor &color = m_view.chips.at(index);
    m_selectedId = color.id;
    m_family = colorFamilyOf(color);
    m_selectedSinceTyping = true;
    derive();
}

void ColorChooserModel::selectRingColor(int index)
{
    if (index < 0 || index >= m_view.ringColors.size())
        return;
    m_selectedId = m_view.ringColors.at(index).id;
    // Without the family ring, ringFamily is empty, so the remembered family is cleared too.
    m_family = m_view.ringFamily;
    m_selectedSinceTyping = true;
    derive();
}

void ColorChooserModel::selectFamily(int index)
{
    if (index < 0 || index >= m_view.families.size())
        return;
    // Only the family changes; derive still looks for the selected id on the new ring and falls
    // back to the ring's first colour when the id is not there.
    m_family = m_view.families.at(index).family;
    m_selectedSinceTyping = true;
    derive();
}

std::optional<int> ColorChooserModel::currentId() const
{
    return m_view.current ? std::optional(m_view.current->id) : std::nullopt;
}

void ColorChooserModel::derive()
{
    ChooserView view;
    // Blanks around the filter are ignored and matching is case-insensitive; a filter of blanks
    // alone does not filter.
    const QString needle = m_filter.trimmed().toLower();
    view.filtering = !needle.isEmpty();

    // In hue order the families come one after the other, each once. The matches are sorted by
    // how they match, each class kept in hue order.
    QList<catalog::CatalogColor> beginning;
    QList<catalog::CatalogColor> inside;
    for (qsizetype i = 0; i < m_sorted.size(); ++i) {
        const catalog::CatalogColor &color = m_sorted.at(i);
        // The part switch applies before the filter, so only the part's colours can match.
        if (m_onlyPart && !m_partColors.contains(color.id))
            continue;
        if (view.filtering) {
            const QString &name = m_lowerNames.at(i);
            if (name == needle)
                view.matches.append(color);
            else if (name.startsWith(needle))
                beginning.append(color);
            else if (name.contains(needle))
                inside.append(color);
            else
                continue;
        }
        view.visible.append(color);
        const ColorFamily family = m_families.at(i);
        // A new FamilyColors starts only when the family differs from the family of the previous
        // visible colour.
        if (view.families.isEmpty() || view.families.constLast().family != family)
            view.families.append({family, {}});
        view.families.last().colors.append(color);
        // If ids repeat, the first visible colour that carries the selected id wins.
        if (!view.selected && m_selectedId == color.id)
            view.selected = color;
    }

    view.matches += beginning;
    view.matches += inside;

    // Typing puts the chooser on the best match, the one the chips list first; a turn or a tap
    // after the last keystroke takes it off.
    std::optional<catalog::CatalogColor> typedMatch;
    if (view.filtering && !m_selectedSinceTyping && !view.matches.isEmpty())
        typedMatch = view.matches.constFirst();
    // The colour to stand on is the typed match, else the user's selection, which may be none.
    const std::optional<int> standOn = typedMatch ? std::optional(typedMatch->id) : m_selectedId;

    // For example, 40 visible colours all in one family give no family ring, and the colour ring
    // holds all 40.
    view.familyRing = view.visible.size() >= familyRingFrom && view.families.size() > 1;
    if (view.familyRing) {
        const auto indexOf = [&view](ColorFamily family) -> qsizetype {
            for (qsizetype i = 0; i < view.families.size(); ++i)
                if (view.families.at(i).family == family)
                    return i;
            return -1;
        };
        // The ring's family comes from the typed match, else the remembered family, else the
        // selected colour's family; a family that is no longer visible gives -1 here.
        qsizetype at = typedMatch ? indexOf(colorFamilyOf(*typedMatch)) : m_family ? indexOf(*m_family) : -1;
        if (at < 0 && view.selected)
            at = indexOf(colorFamilyOf(*view.selected));
        // When no family is found, this falls back to the first family; families is not empty
        // here, because familyRing needs two.
        view.ringFamilyIndex = int(std::max<qsizetype>(at, 0));
        view.ringFamily = view.families.at(view.ringFamilyIndex).family;
        view.ringColors = view.families.at(view.ringFamilyIndex).colors;
    } else {
        view.ringColors = view.visible;
    }

    // When standOn is not on the ring, or is empty, the loop leaves current unset and currentIndex
    // at 0.
    for (qsizetype i = 0; i < view.ringColors.size(); ++i) {
        if (view.ringColors.at(i).id == standOn) {
            view.current = view.ringColors.at(i);
            view.currentIndex = int(i);
            break;
        }
    }
    if (!view.current && !view.ringColors.isEmpty())
        view.current = view.ringColors.constFirst();

    if (view.filtering) {
        // Up to 12 matches, in match order, so the first chip is the typed match.
        view.chips = view.matches.mid(0, filterChipCount);
    } else {
        // At most 10 chips, in recency order; a recent id that is not visible (hidden by the part
        // switch, or not among the colours) is skipped without taking a place.
        for (int id : std::as_const(m_recentIds)) {
            if (view.chips.size() >= recentChipCount)
                break;
            const auto match = std::find_if(view.visible.cbegin(), view.visible.cend(),
                                            [id](const catalog::CatalogColor &color) { return color.id == id; });
            if (match != view.visible.cend())
                view.chips.append(*match);
        }
    }
    m_view = std::move(view);
}

ChooserContainer chooserContainerFor(const QSize &window)
{
    // Both sides must reach 600: a window of 1000 × 500 gets the sheet.
    return window.width() >= kDialogFrom && window.height() >= kDialogFrom ? ChooserContainer::dialog
                                                                           : ChooserContainer::sheet;
}

QSize chooserBoxSize(ChooserContainer container, const QSize &window)
{
    // For example, 800 × 1000 gives min(720, 600) × min(900, 880) = 600 × 880.
    if (container == ChooserContainer::dialog)
        return {int(std::lround(std::min(kDialogShare * window.width(), double(kDialogWidest)))),
                int(std::lround(std::min(kDialogShare * window.height(), double(kDialogHighest))))};
    // For example, 500 × 700 gives 500 × 616; the sheet's height has no cap.
    return {std::min(window.width(), kSheetWidest), int(std::lround(kSheetShare * window.height()))};
}

bool chooserTwoColumns(const QSize &content)
{
    return content.width() > kTwoColumnsWiderThan && content.height() < kTwoColumnsLowerThan;
}

std::optional<int> dialSideFor(const QSize &area)
{
    const int side = std::min({area.width(), area.height(), kDialLargest});
    // For example, an area of 300 × 120 gives 120, which is below 140, so there is no dial; 900 ×
    // 800 gives 540.
    return side < kDialSmallest ? std::nullopt : std::optional(side);
}

} // namespace kelvara::ui::color_wheel
