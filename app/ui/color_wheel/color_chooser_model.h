#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include "data/catalog/catalog_database.h"
#include "ui/color_wheel/color_families.h"

// The colour chooser's decisions without widgets: which colours it offers, the rings of its dial,
// the current colour, the chips, what each selection changes, and its container and arrangement
// by size.
namespace kelvara::ui::color_wheel {

// One family present among the visible colours, with its visible colours in hue order.
struct FamilyColors
{
    ColorFamily family = ColorFamily::reds;
    QList<catalog::CatalogColor> colors;

    bool operator==(const FamilyColors &) const = default;
};

// What the chooser shows, worked out afresh after every change.
struct ChooserView
{
    // The colours that pass the part switch and the filter, in hue order.
    QList<catalog::CatalogColor> visible;
    // While filtering, the visible colours as the filter finds them: the one whose name is the
    // filter, then those whose names begin with it, then the rest, each in hue order.
    QList<catalog::CatalogColor> matches;
    // The families of the visible colours, in family order.
    QList<FamilyColors> families;
    // The dial's inner ring of families: from 37 visible colours of two or more families.
    bool familyRing = false;
    // The first visible colour with the selected id, when it is visible.
    std::optional<catalog::CatalogColor> selected;
    // The family the colour ring shows, and its index in `families`; only with the family ring
    // (the index is 0 without it).
    std::optional<ColorFamily> ringFamily;
    int ringFamilyIndex = 0;
    // The colour ring: the ring family's colours, or every visible colour without the family
    // ring.
    QList<catalog::CatalogColor> ringColors;
    // The colour the centre shows, the pointer marks, the chips mark and Choose and Enter answer:
    // while filtering, the first match until the user selects another; else the selected colour
    // when it is on the ring, else the ring's first; none only when nothing is visible. Its index
    // on the ring (0 without it).
    std::optional<catalog::CatalogColor> current;
    int currentIndex = 0;
    // While filtering: the first matches in their order; else the recent colours that are visible.
    QList<catalog::CatalogColor> chips;
    // The filter holds more than blanks.
    bool filtering = false;
};

// The chooser's state while it is open, and the view derived from it.
class ColorChooserModel
{
public:
    static constexpr int familyRingFrom = 37;
    static constexpr int filterChipCount = 12;
    static constexpr int recentChipCount = 10;

    // `colors`: every colour that may be chosen; `partColors`: the ids of the part's colours (may
    // be empty: no part switch, every colour offered); `recentColorIds`: most recent first;
    // `selectedId`: the colour chosen so far.
    ColorChooserModel(const QList<catalog::CatalogColor> &colors, QSet<int> partColors, QList<int> recentColorIds,
                      std::optional<int> selectedId);

    // The part switch shows only for a part with known colours; its count is the number of ids
    // given, also those that are not among the colours.
    bool hasPartSwitch() const { return !m_partColors.isEmpty(); }
    int partColorCount() const { return int(m_partColors.size()); }
    bool onlyPart() const { return m_onlyPart; }
    void setOnlyPart(bool onlyPart);

    const QString &filter() const { return m_filter; }
    // A keystroke in the filter: the chooser stands on the first match until the next selection.
    void setFilter(const QString &filter);

    // What the user last selected: a colour id and a family of the family ring. A selected colour
    // that is filtered away stays selected and comes back when it is visible again, or when the
    // filter is emptied.
    std::optional<int> selectedId() const { return m_selectedId; }
    std::optional<ColorFamily> family() const { return m_family; }

    // A chip: its colour and its family. Indexes outside the view's lists change nothing.
    void selectChip(int index);
    // The colour ring turned to `index`: that colour, and the ring's family (none without the
    // family ring).
    void selectRingColor(int index);
    // The family ring turned to `index`: that family; the selected id stays, so turning back
    // brings the colour back.
    void selectFamily(int index);

    const ChooserView &view() const { return m_view; }
    // Choose, Enter in the filter, a centre tap or a tap on the current dot: the current colour,
    // so that what the chooser shows is what it answers.
    std::optional<int> currentId() const;

private:
    void derive();

    // Every colour in hue order, with its family and its name in lower case for the filter.
    QList<catalog::CatalogColor> m_sorted;
    QList<ColorFamily> m_families;
    QList<QString> m_lowerNames;
    QSet<int> m_partColors;
    QList<int> m_recentIds;

    bool m_onlyPart;
    QString m_filter;
    std::optional<int> m_selectedId;
    std::optional<ColorFamily> m_family;
    bool m_selectedSinceTyping = false;

    ChooserView m_view;
};

// --- container and arrangement ---

enum class ChooserContainer {
    // Centred in a window of 600 × 600 or more.
    dialog,
    // Docked to the bottom of smaller windows.
    sheet,
};

ChooserContainer chooserContainerFor(const QSize &window);
// The chooser's box in a window: the dialog min(0.9 × width, 600) × min(0.9 × height, 880); the
// sheet as wide as a bottom sheet gets (the window, at most 640) and 0.88 of the window high.
QSize chooserBoxSize(ChooserContainer container, const QSize &window);
// Two columns (controls left, dial right) for content wider than 560 and lower than 480.
bool chooserTwoColumns(const QSize &content);
// The dial's side in its area: the area's smaller side, at most 540; none below 140.
std::optional<int> dialSideFor(const QSize &area);

} // namespace kelvara::ui::color_wheel
