/*
 * Builds and fills the card for one placement: a checkbox, the part's image, its name and colour
 * line, then either the suggested place's path with an occupancy bar and detail, or a line saying
 * the lot stays unplaced or has no room, and finally the quantity. The page reuses tiles, so
 * setPlacement may run many times on one tile. Each call sets every visible field and chooses one
 * of the two suggestion layouts. A left-button press and release inside the card, or Return, Enter
 * or Space, emit tapped. Clicks on the checkbox go out as checkToggled.
 */
#include "ui/placement/placement_tile.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_bar.h"
#include "ui/placement/placement_decisions.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/formatting.h"
#include "ui/shared/part_image.h"

namespace kelvara::ui::placement {

namespace {

// Pixel sizes of the part image, colour dot, arrow symbol and occupancy bar.
constexpr int imageSize = 52;
constexpr int dotSize = 14;
constexpr int arrowSize = 14;
constexpr int tileBarWidth = 56;
constexpr int tileBarHeight = 4;

// The path of the suggested place: the medium body style at weight 600.
void setSemiBold(QWidget *widget, TextRole role)
{
    // Applied again on each theme change, so the demibold weight is laid over whatever font the
    // theme gives for the role.
    onThemeChanged(widget, [widget, role](const Theme &theme) {
        QFont font = theme.text.font(role);
        font.setWeight(QFont::DemiBold);
        widget->setFont(font);
    });
}

// Returns the row widget and hands its layout back through the out-parameter; zero margins keep
// the rows flush with the column.
QWidget *row(QWidget *parent, int spacing, QHBoxLayout **layout)
{
    auto *widget = new QWidget(parent);
    *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

} // namespace

PlacementTile::PlacementTile(QWidget *parent)
    : Card(parent)
{
    // Strong focus lets the card be reached by Tab or click, which keyPressEvent needs in order to
    // see Enter and Space.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 10, 16, 10);
    layout->setSpacing(12);

    m_check = new QCheckBox(this);
    // An arrow cursor over the checkbox marks it apart from the card's pointing hand, since its
    // clicks toggle instead of tapping.
    m_check->setCursor(Qt::ArrowCursor);
    // clicked fires only on user action, so setChecked in setPlacement never emits checkToggled
    // back to the page.
    connect(m_check, &QCheckBox::clicked, this, &PlacementTile::checkToggled);
    layout->addWidget(m_check, 0, Qt::AlignVCenter);

    m_image = new PartImage(QString(), imageSize, std::nullopt, this);
    layout->addWidget(m_image, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    layout->addLayout(column, 1);

    m_name = new ClampedLabel(1, this);
    setTextStyle(m_name, TextRole::bodyLarge, ColorRole::onSurface);
    column->addWidget(m_name);

    QHBoxLayout *colorLayout = nullptr;
    QWidget *colorRow = row(this, 6, &colorLayout);
    m_dot = new ColorDot(std::nullopt, dotSize, colorRow);
    colorLayout->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_colorLine = new ClampedLabel(1, colorRow);
    setTextStyle(m_colorLine, TextRole::bodyMedium, ColorRole::onSurfaceVariant);
    colorLayout->addWidget(m_colorLine, 1);
    column->addWidget(colorRow);
    column->addSpacing(4);

    m_none = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, this);
    column->addWidget(m_none);

    QHBoxLayout *placeLayout = nullptr;
    m_placeRow = row(this, 4, &placeLayout);
    placeLayout->addWidget(createSymbol(QStringLiteral("arrow_forward"), ColorRole::primary, arrowSize,
                                        IconForm::outlined, m_placeRow),
                           0, Qt::AlignTop);
    m_path = new ClampedLabel(2, m_placeRow);
    setSemiBold(m_path, TextRole::bodyMedium);
    setTextColor(m_path, ColorRole::onSurface);
    placeLayout->addWidget(m_path, 1);
    column->addWidget(m_placeRow);

    QHBoxLayout *fillLayout = nullptr;
    m_fillRow = row(this, 8, &fillLayout);
    // An empty occupancy until setPlacement gives the chosen option's value.
    m_bar = new occupancy::OccupancyBar(archive::Occupancy{}, tileBarHeight, m_fillRow);
    m_bar->setFixedWidth(tileBarWidth);
    m_bar->setShowDetails(true);
    fillLayout->addWidget(m_bar, 0, Qt::AlignVCenter);
    m_detail = new ClampedLabel(1, m_fillRow);
    setTextStyle(m_detail, TextRole::bodySmall, ColorRole::onSurfaceVariant);
    fillLayout->addWidget(m_detail, 1);
    column->addWidget(m_fillRow);

    m_quantity = createLabel(TextRole::titleLarge, ColorRole::onSurface, this);
    // The quantity stays on one line and keeps its width beside the stretching text column.
    m_quantity->setWordWrap(false);
    layout->addWidget(m_quantity, 0, Qt::AlignVCenter);
}

void PlacementTile::setPlacement(const l10n::AppLocalizations &l, const QString &languageCode,
                                 const archive::Placement &placement, const InventoryRow *row,
                                 const archive::LocationTree &tree)
{
    m_placement = placement;
    const archive::Lot &lot = placement.lot;

    // The checkbox state and whether it may be changed both come from the placement, not from the
    // previous fill.
    const PlacementCheck check = placementCheck(placement);
    m_check->setChecked(check.checked);
    m_check->setEnabled(check.enabled);

    // Without a row the image and colour strip are cleared, not left over from the tile's previous
    // placement.
    m_image->setUrl(row ? row->imageUrl() : QString());
    m_image->setStripColor(row && row->color ? std::optional(catalogColorValue(*row->color)) : std::nullopt);
    m_name->setText(row ? row->displayName() : lot.partNum);
    m_dot->setColor(row ? row->color : std::nullopt);
    // Fallback without a row: colour id 5 and part number 3001 give the line "#5 · 3001".
    const QString colorName = row ? row->colorName() : QStringLiteral("#") + QString::number(lot.colorId);
    m_colorLine->setText(colorName + QStringLiteral(" · ") + lot.partNum);

    // Three cases: a place is shown; otherwise the lot is either left without a place or has no
    // room.
    const SuggestionLine line = suggestionLine(placement);
    m_none->setVisible(line != SuggestionLine::place);
    m_placeRow->setVisible(line == SuggestionLine::place);
    if (line == SuggestionLine::place) {
        const archive::PlacementOption best = *placement.best();
        m_path->setText(tree.pathOf(best.locationId));
        // The bar is hidden when the option carries no occupancy after placing. The previous bar
        // value is then left but unseen.
        m_bar->setVisible(best.after.has_value());
        if (best.after)
            m_bar->setOccupancy(*best.after);
        m_detail->setText(optionDetail(l, languageCode, best, placement.pinned));
        m_fillRow->show();
    } else {
        // "Left" is neutral text; "no room" is in the error colour.
        m_none->setText(line == SuggestionLine::left ? l.placementLeft() : l.placementNoRoom());
        setTextColor(m_none, line == SuggestionLine::left ? ColorRole::onSurfaceVariant : ColorRole::error);
        m_fillRow->hide();
    }
    m_quantity->setText(formatNumber(languageCode, lot.quantity));
}

QString PlacementTile::suggestionText() const
{
    // isVisibleTo works while the tile itself is not shown yet, since it checks only the row's own
    // visibility relative to the tile.
    return m_placeRow->isVisibleTo(this) ? m_path->text() : m_none->text();
}

QString PlacementTile::detailText() const
{
    return m_fillRow->isVisibleTo(this) ? m_detail->text() : QString();
}

// Accepting the left press makes the release come back to this widget. Other buttons stay
// unaccepted and go on to the parent.
void PlacementTile::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so that the release comes back to the card.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void PlacementTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release dragged outside the card does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void PlacementTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    // Every other key keeps the card's usual handling.
    Card::keyPressEvent(event);
}

} // namespace kelvara::ui::placement
