/*
 * Builds the body of the grid page once, in the constructor, and refreshes every part of it from a
 * State value in setState. The last state is kept, so the signal handlers and retranslate read
 * from it. User actions leave only as signals, and the steppers pair the changed size with the
 * other one from the stored grid. Texts are set by retranslate, which runs on every setState and
 * on each language change. The chip buttons are rebuilt only when the unplaced places or the
 * placing id change.
 */
#include "ui/grid/grid_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/grid/grid_controls.h"
#include "ui/grid/grid_layout.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/location_path.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::grid {

GridView::GridView(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(16, 8, 16, 0);
    header->setSpacing(8);
    m_path = new LocationPath(QString(), TextRole::bodySmall, m_header);
    m_modeSwitch = new SegmentedSwitch(m_header);
    header->addWidget(m_path);
    header->addWidget(m_modeSwitch, 0, Qt::AlignLeading);
    column->addWidget(m_header);
    // Segment 0 is use mode and any other index is design; setState selects segments by the same
    // mapping.
    connect(m_modeSwitch, &SegmentedSwitch::chosen, this,
            [this](int index) { Q_EMIT modeChosen(index == 0 ? GridMode::use : GridMode::design); });

    m_toolbar = new QWidget(this);
    auto *tools = new FlowLayout(m_toolbar, 16, 8);
    tools->setContentsMargins(16, 8, 16, 0);
    m_rows = new Stepper(m_toolbar);
    m_cols = new Stepper(m_toolbar);
    m_fill = new QPushButton(m_toolbar);
    styleButton(m_fill, ButtonKind::outlined);
    m_remove = new QPushButton(m_toolbar);
    styleButton(m_remove, ButtonKind::text);
    tools->addWidget(m_rows);
    tools->addWidget(m_cols);
    tools->addWidget(m_fill);
    tools->addWidget(m_remove);
    column->addWidget(m_toolbar);
    // A row change keeps the current column count: stepping the rows of an 8 by 6 grid to 9 asks
    // for 9 by 6.
    connect(m_rows, &Stepper::changeRequested, this,
            [this](int rows) { Q_EMIT resizeRequested(rows, m_state.grid.gridCols()); });
    connect(m_cols, &Stepper::changeRequested, this,
            [this](int cols) { Q_EMIT resizeRequested(m_state.grid.gridRows(), cols); });
    connect(m_fill, &QPushButton::clicked, this, &GridView::fillRequested);
    connect(m_remove, &QPushButton::clicked, this, &GridView::removeRequested);

    // In a box of its own: the style sheet takes a label's own margins away.
    auto *hintBox = new QWidget(this);
    auto *hintLayout = new QVBoxLayout(hintBox);
    hintLayout->setContentsMargins(16, 8, 16, 0);
    m_hint = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, hintBox);
    hintLayout->addWidget(m_hint);
    column->addWidget(hintBox);

    m_area = new GridArea(this);
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_area, 1);

    m_unplacedRow = new QWidget(this);
    auto *unplaced = new QVBoxLayout(m_unplacedRow);
    unplaced->setContentsMargins(16, 0, 16, 16);
    unplaced->setSpacing(8);
    m_unplacedLabel = createLabel(TextRole::labelLarge, ColorRole::onSurfaceVariant, m_unplacedRow);
    m_chipBox = new QWidget(m_unplacedRow);
    new FlowLayout(m_chipBox);
    unplaced->addWidget(m_unplacedLabel);
    unplaced->addWidget(m_chipBox);
    column->addWidget(m_unplacedRow);

    onLanguageChanged(this, [this](const l10n::AppLocalizations &) { retranslate(); });
}

void GridView::setState(State state)
{
    // This must be worked out before the move, because afterwards m_state already holds the new
    // values.
    const bool chipsChanged = state.unplaced != m_state.unplaced || state.placingId != m_state.placingId;
    m_state = std::move(state);
    const bool design = m_state.mode == GridMode::design;

    // bottomRoom becomes the bottom margin of the whole column, so every part stays above it.
    layout()->setContentsMargins(0, 0, 0, m_state.bottomRoom);
    m_header->setVisible(m_state.narrow);
    m_path->setPath(m_state.path);
    m_modeSwitch->setSelected(design ? 1 : 0);

    m_toolbar->setVisible(design);
    m_rows->setValue(m_state.grid.gridRows(), toolbarRowsRange(m_state.grid));
    m_cols->setValue(m_state.grid.gridCols(), toolbarColsRange(m_state.grid));
    // Fill is offered only while the grid has at least one free cell.
    m_fill->setEnabled(!m_state.grid.freeCells().isEmpty());

    m_area->setContent(m_state.grid, m_state.tiles);
    m_area->setMode(m_state.mode);
    m_area->setHighlight(m_state.highlight);
    m_area->setPlacingId(m_state.placingId);

    m_unplacedRow->setVisible(design && !m_state.unplaced.isEmpty());
    // Rebuilding only on a change keeps the existing chip buttons when an update leaves them
    // alike.
    if (chipsChanged)
        rebuildChips();
    retranslate();
}

void GridView::retranslate()
{
    // A page made before it is put into a window gets its texts when it joins one.
    if (!l10n::LocalizationScope::find(this))
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    m_modeSwitch->setSegments({l.gridModeUse(), l.gridModeEdit()});
    m_rows->setLabel(l.gridRows());
    m_cols->setLabel(l.gridCols());
    m_fill->setText(l.gridFillEmpty());
    m_remove->setText(l.gridRemove());
    m_unplacedLabel->setText(l.gridUnplaced());

    std::optional<QString> placingName;
    // Tiles are searched first and then the unplaced places, so if both hold the id the unplaced
    // name wins. With no match, placingName stays empty.
    if (m_state.placingId) {
        for (const GridTile &tile : std::as_const(m_state.tiles)) {
            if (tile.place.id == *m_state.placingId)
                placingName = tile.place.name;
        }
        for (const archive::Location &place : std::as_const(m_state.unplaced)) {
            if (place.id == *m_state.placingId)
                placingName = place.name;
        }
    }
    const Hint hint = gridHint(l, m_state.mode, placingName);
    m_hint->setText(hint.text);
    setTextColor(m_hint, hint.emphasised ? ColorRole::primary : ColorRole::onSurfaceVariant);
}

void GridView::rebuildChips()
{
    // The old buttons are deleted before one is made for each unplaced place, in the list's order.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const archive::Location &place : std::as_const(m_state.unplaced)) {
        auto *chip = new QPushButton(buttonText(place.name), m_chipBox);
        chip->setCheckable(true);
        chip->setChecked(m_state.placingId == place.id);
        chip->setIconSize(QSize(18, 18));
        styleChip(chip);
        onThemeChanged(chip, [chip, kind = place.kind](const Theme &) { chip->setIcon(locationKindIcon(kind)); });
        connect(chip, &QPushButton::clicked, this, [this, id = place.id](bool checked) {
            // Checking a chip sends its place id and unchecking it sends none; after a rebuild,
            // the checked state comes from placingId.
            Q_EMIT placingChosen(checked ? std::optional(id) : std::nullopt);
        });
        m_chipBox->layout()->addWidget(chip);
        m_chips.append(chip);
    }
}

} // namespace kelvara::ui::grid
