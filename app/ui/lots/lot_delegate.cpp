/*
 * Paints each lot of a LotListView either as a list tile (picture, name, colour line, place line,
 * quantity at the end) or as a grid card (picture with a quantity pill and a Used badge, a name on
 * up to two lines, colour and place lines). The layout is chosen from the view's layoutKind at
 * each size query and paint. Model, selection, focus, language and texts are all read from the
 * view, and only the picture cache belongs to the delegate. Pictures are asked for at the device's
 * pixel ratio, and the whole viewport repaints whenever one arrives.
 */
#include "ui/lots/lot_delegate.h"

#include <QPainter>
#include <QtMath>

#include "data/archive/archive_records.h"
#include "ui/icons.h"
#include "ui/lots/lot_geometry.h"
#include "ui/lots/lot_list_view.h"
#include "ui/shared/brick_drawings.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/formatting.h"
#include "ui/shared/location_path.h"
#include "ui/shared/painted_rows.h"
#include "ui/shared/part_image.h"
#include "ui/shared/part_pictures.h"
#include "ui/shared/part_tile_geometry.h"
#include "ui/theme/theme.h"

namespace kelvara::ui::lots {

namespace {

// Side of the colour knob on a tile's colour line.
constexpr int lineIcon = 14;
constexpr double lineIconGap = 6;
constexpr double badgeInset = 6;

// Rows without a colour get no strip, which also changes the picture size that
// PartImageGeometry::of gives.
std::optional<QColor> stripOf(const InventoryRow &row)
{
    if (!row.color)
        return std::nullopt;
    return catalogColorValue(*row.color);
}

// Colour name "Red" and part number "3001" give "Red · 3001".
QString displayColorLine(const InventoryRow &row)
{
    return row.colorName() + QStringLiteral(" · ") + row.lot.partNum;
}

} // namespace

LotDelegate::LotDelegate(LotListView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_pictures(new PartPictures(this))
{
    // Any picture's arrival repaints the whole viewport, not only the row that wanted it.
    connect(m_pictures, &PartPictures::arrived, view->viewport(), qOverload<>(&QWidget::update));
}

// Option and index are ignored, so every row has the same size. A grid cell's size follows from
// the viewport's width; a tile spans that width, at least 1, at partTileHeight.
QSize LotDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    if (m_view->layoutKind() == LotLayout::grid)
        return gridCellSize(m_view->viewport()->width());
    return {qMax(1, m_view->viewport()->width()), partTileHeight};
}

void LotDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An index past the model's rows paints nothing.
    if (!index.isValid() || index.row() >= m_view->lotModel()->rowCount())
        return;
    // Saved and restored because the painters below change render hints, pen, brush and font.
    painter->save();
    if (m_view->layoutKind() == LotLayout::grid)
        paintCard(*painter, option, index.row());
    else
        paintTile(*painter, option, index.row());
    painter->restore();
}

void LotDelegate::paintTile(QPainter &painter, const QStyleOptionViewItem &option, int row) const
{
    const Theme &theme = Theme::current();
    const LotListModel &model = *m_view->lotModel();
    const InventoryRow &lot = model.lotAt(row);
    const QRectF rect(option.rect);
    const bool selectionMode = m_view->selection().has_value();
    const bool selected = m_view->isSelected(lot.lot.id);
    const bool used = lot.lot.condition == archive::condition::used;

    // A selected tile's background is the page background blended 12% toward primary.
    if (selected)
        painter.fillRect(rect, lerpColor(theme.pageBackground(), theme.colors.primary(), 0.12));
    // The focus shows only while the view shows focus and this row is the current one.
    const bool focused = m_view->showsFocus() && m_view->currentIndex().row() == row;
    drawRowStateLayer(painter, option, rect, 0, focused, theme);
    // Every row but the last gets a one-pixel divider along its bottom, starting
    // partTileDividerStart in.
    if (row + 1 < model.rowCount()) {
        painter.fillRect(
            QRectF(rect.left() + partTileDividerStart, rect.bottom() - 1, rect.width() - partTileDividerStart, 1),
            theme.divider());
    }

    const QFont titleFont = theme.text.font(TextRole::bodyLarge);
    const QFont lineFont = theme.text.font(TextRole::bodyMedium);
    const QFont quantityFont = theme.text.font(TextRole::titleLarge);
    const QFont usedFont = theme.text.font(TextRole::labelSmall);
    const QString quantity = formatNumber(m_view->languageCode(), lot.lot.quantity);
    // The trailing column is as wide as the wider of the quantity and the "Used" text, rounded up;
    // a quantity 18 wide and a "Used" 30 wide reserve 30.
    double trailingWidth = QFontMetricsF(quantityFont).horizontalAdvance(quantity);
    if (used)
        trailingWidth = qMax(trailingWidth, QFontMetricsF(usedFont).horizontalAdvance(m_view->usedText()));
    const PartTileGeometry g =
        partTileGeometry(rect, selectionMode, tickBoxSize(m_view), theme.text.style(TextRole::bodyLarge).lineHeight,
                         theme.text.style(TextRole::bodyMedium).lineHeight, qCeil(trailingWidth));

    if (selectionMode)
        drawTickBox(painter, m_view, g.tick, selected);
    const std::optional<QColor> strip = stripOf(lot);
    // Without a paint device the ratio falls back to 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap picture =
        m_pictures->picture(lot.imageUrl(), PartImageGeometry::of(partTilePictureSize, strip.has_value()).picture.size(),
                            ratio);
    paintPartImage(painter, g.picture, picture, strip);

    const QColor secondary = theme.colors.onSurfaceVariant();
    drawTextLine(painter, g.title, titleFont, selected ? theme.colors.primary() : theme.colors.onSurface(), lot.displayName());
    drawTextLine(painter, drawColorKnob(painter, g.colorLine, lot.color, lineIcon, theme), lineFont, secondary,
                 displayColorLine(lot));
    const QRectF placeText = drawLineSymbol(painter, g.placeLine, QStringLiteral("location_on"), theme.colors.outline(), lineIconGap);
    const QString path = lot.locationPath.value_or(QString());
    // A missing or empty path shows the no-location text; any other path is fitted to the width
    // the place symbol leaves.
    const QString place = path.isEmpty() ? m_view->noLocationText()
                                         : fitLocationPath(path, QFontMetricsF(lineFont), placeText.width());
    drawTextLine(painter, placeText, lineFont, secondary, place);

    // The quantity, and "Used" below it, together in the middle of the row's height.
    const double quantityLine = theme.text.style(TextRole::titleLarge).lineHeight;
    const double usedLine = used ? theme.text.style(TextRole::labelSmall).lineHeight : 0;
    // Quantity and "Used" are centred as one block: a centre at 40, a quantity line of 28 and a
    // used line of 16 give top 40 − 22 = 18, so the quantity spans 18 to 46 and "Used" 46 to 62.
    const double top = g.trailing.center().y() - (quantityLine + usedLine) / 2;
    drawTextLine(painter, QRectF(g.trailing.left(), top, g.trailing.width(), quantityLine), quantityFont,
             selected ? theme.colors.primary() : theme.colors.onSurface(), quantity, Qt::AlignRight);
    if (used) {
        drawTextLine(painter, QRectF(g.trailing.left(), top + quantityLine, g.trailing.width(), usedLine), usedFont, secondary,
                 m_view->usedText(), Qt::AlignRight);
    }
}

void LotDelegate::paintCard(QPainter &painter, const QStyleOptionViewItem &option, int row) const
{
    const Theme &theme = Theme::current();
    const LotListModel &model = *m_view->lotModel();
    const InventoryRow &lot = model.lotAt(row);
    const bool selectionMode = m_view->selection().has_value();
    const bool selected = m_view->isSelected(lot.lot.id);
    const CardGeometry g = cardGeometry(QRectF(option.rect), theme.text.style(TextRole::bodySmall).lineHeight);

    // The card: tinted toward primary when selected, and then, on rounded cards, edged with it.
    const CardStyle card = theme.card();
    PanelDecoration decoration;
    decoration.color = selected ? lerpColor(card.color, theme.colors.primary(), 0.12) : card.color;
    decoration.radius = card.radius;
    // A selected card gets a 2-pixel primary border only when it is rounded; otherwise the theme's
    // own card border is used, if it has one.
    if (selected && card.radius > 0) {
        decoration.borderColor = theme.colors.primary();
        decoration.borderWidth = 2;
    } else if (!card.border.isNone()) {
        decoration.borderColor = card.border.color;
        decoration.borderWidth = card.border.width;
    }
    decoration.paint(painter, g.card);
    const bool focused = m_view->showsFocus() && m_view->currentIndex().row() == row;
    // The state layer takes the card's radius so that its corners match the card.
    drawRowStateLayer(painter, option, g.card, card.radius, focused, theme);

    const std::optional<QColor> strip = stripOf(lot);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // No picture is asked for or painted when the picture area is 8 pixels wide or less.
    if (g.picture.width() > 8) {
        const QPixmap picture = m_pictures->picture(
            lot.imageUrl(), PartImageGeometry::of(g.picture.width(), strip.has_value()).picture.size(), ratio);
        paintPartImage(painter, g.picture, picture, strip);
    }

    // The quantity in a pill at the top end, "Used" at the top start.
    painter.setRenderHint(QPainter::Antialiasing);
    QFont pillFont = theme.text.font(TextRole::labelMedium);
    pillFont.setWeight(QFont::ExtraBold);
    const QString quantity = formatNumber(m_view->languageCode(), lot.lot.quantity);
    const QFontMetricsF pillMetrics(pillFont);
    const double pillHeight = theme.text.style(TextRole::labelMedium).lineHeight + 4;
    // The pill is at least as wide as it is high, so a short number sits in a circle, and at most
    // the picture area less both insets. With a line height of 16 the pill is 20 high; a quantity
    // 9 wide gives max(20, 25) = 25.
    const double pillWidth = qMin(g.pictureArea.width() - 2 * badgeInset,
                                  qMax(pillHeight, pillMetrics.horizontalAdvance(quantity) + 16));
    const QRectF pill(g.pictureArea.right() - badgeInset - pillWidth, g.pictureArea.top() + badgeInset, pillWidth, pillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.primary());
    painter.drawRoundedRect(pill, pillHeight / 2, pillHeight / 2);
    drawTextLine(painter, pill.adjusted(8, 0, -8, 0), pillFont, theme.colors.onPrimary(), quantity, Qt::AlignHCenter);
    if (lot.lot.condition == archive::condition::used) {
        const QFont usedFont = theme.text.font(TextRole::labelSmall);
        const double usedHeight = theme.text.style(TextRole::labelSmall).lineHeight + 2;
        // "Used" gets only the room left of the pill, less the insets, and is drawn only when that
        // width exceeds its 10 of padding.
        const double usedWidth =
            qMin(pill.left() - g.pictureArea.left() - 2 * badgeInset, QFontMetricsF(usedFont).horizontalAdvance(m_view->usedText()) + 10);
        if (usedWidth > 10) {
            const QRectF badge(g.pictureArea.left() + badgeInset, g.pictureArea.top() + badgeInset, usedWidth, usedHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.colors.secondaryContainer());
            painter.drawRoundedRect(badge, 4, 4);
            drawTextLine(painter, badge.adjusted(5, 0, -5, 0), usedFont, theme.colors.onSecondaryContainer(), m_view->usedText(),
                     Qt::AlignHCenter);
        }
    }
    if (selectionMode) {
        const double side = tickBoxSize(m_view);
        // The tick box sits at the bottom start of the picture area, 4 in from both edges.
        drawTickBox(painter, m_view, QRectF(g.pictureArea.left() + 4, g.pictureArea.bottom() - 4 - side, side, side), selected);
    }

    // The name on at most two lines of 1.25 its size.
    const TextStyle &nameStyle = theme.text.style(TextRole::titleSmall);
    const QFont nameFont = nameStyle.font();
    const double nameLine = 1.25 * nameStyle.size;
    painter.setFont(nameFont);
    painter.setPen(theme.colors.onSurface());
    // fitTextLines is asked for at most two lines within the name width.
    const QStringList lines = fitTextLines(lot.displayName(), nameFont, g.name.width(), 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.drawText(QRectF(g.name.left(), g.name.top() + i * nameLine, g.name.width(), nameLine),
                         int(Qt::AlignLeft | Qt::AlignVCenter), lines.at(i));
    }

    const QFont lineFont = theme.text.font(TextRole::bodySmall);
    const QColor secondary = theme.colors.onSurfaceVariant();
    drawTextLine(painter, drawColorKnob(painter, g.colorLine, lot.color, 12, theme), lineFont, secondary, lot.colorName());
    // An empty place name shows a question-mark symbol and the no-location text instead of the
    // place symbol.
    const QString placeName = model.placeName(lot);
    const QRectF placeText = drawLineSymbol(painter, g.placeLine,
                                          placeName.isEmpty() ? QStringLiteral("question_mark") : QStringLiteral("location_on"),
                                          secondary, 4);
    drawTextLine(painter, placeText, lineFont, secondary, placeName.isEmpty() ? m_view->noLocationText() : placeName);
}

} // namespace kelvara::ui::lots
