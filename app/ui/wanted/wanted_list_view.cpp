/*
 * Shows the wanted rows as a painted list. WantedListModel holds a shared list of rows and the
 * indices of those to show, in order. WantedListView maps taps and long presses to row ids and
 * keeps the selection, the current language texts and a picture cache. WantedDelegate sizes each
 * row short or tall and paints its tile from those. setRows swaps the rows while keeping the
 * scroll position.
 */
#include "ui/wanted/wanted_list_view.h"

#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/painted_rows.h"
#include "ui/shared/part_image.h"
#include "ui/shared/part_pictures.h"
#include "ui/shared/part_tile_geometry.h"
#include "ui/theme/theme.h"
#include "ui/wanted/wanted_rules.h"

namespace kelvara::ui::wanted {

namespace {

// Diameter of the colour knob drawn before the colour line.
constexpr double knobSize = 14;
// The dividers start where the text starts outside selection mode.
constexpr int dividerStart = 84;
// Free room below the last row, clear of the floating add button.
constexpr int endSpace = 96;

// A row needs a second line when pieces are already held or its notes give a note line; this picks
// the tall tile.
bool hasSecondLine(const WantedRow &row)
{
    return row.have > 0 || !wantedNoteLine(row.item.notes).isEmpty();
}

} // namespace

// A full reset, since the shown rows and their indices can change entirely.
void WantedListModel::setRows(std::shared_ptr<const QList<WantedRow>> rows, QList<qsizetype> shown)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_shown = std::move(shown);
    endResetModel();
}

QList<QString> WantedListModel::shownIds() const
{
    QList<QString> ids;
    ids.reserve(m_shown.size());
    // Each entry of m_shown is an index into m_rows.
    for (const qsizetype i : m_shown)
        ids.append(m_rows->at(i).item.id);
    return ids;
}

int WantedListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant WantedListModel::data(const QModelIndex &index, int role) const
{
    // Only DisplayRole answers, with the row's display name; every other role is empty.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return rowAt(index.row()).displayName();
}

WantedListView::WantedListView(QWidget *parent)
    : TapListView(endSpace, parent)
    , m_model(new WantedListModel(this))
    , m_pictures(new PartPictures(this))
{
    setModel(m_model);
    setItemDelegate(new WantedDelegate(this));
    // A picture that arrives later repaints the whole viewport.
    connect(m_pictures, &PartPictures::arrived, viewport(), qOverload<>(&QWidget::update));
    connect(this, &TapListView::rowTapped, this, [this](int row) {
        // A row at or past the model's end is ignored, e.g. a tap that lands after the rows
        // shrank.
        if (row < m_model->rowCount())
            Q_EMIT tapped(m_model->rowAt(row).item.id);
    });
    connect(this, &TapListView::rowLongPressed, this, [this](int row) {
        if (row < m_model->rowCount())
            Q_EMIT longPressed(m_model->rowAt(row).item.id);
    });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        // The delegate paints nothing while this pointer is still null.
        m_texts = &l;
        m_language = languageOf(this);
        viewport()->update();
    });
}

void WantedListView::setRows(std::shared_ptr<const QList<WantedRow>> rows, QList<qsizetype> shown)
{
    // The reset would send the list to the top, so the position is saved first.
    const int scrolled = verticalScrollBar()->value();
    m_model->setRows(std::move(rows), std::move(shown));
    forgetPress();
    // Laid out now so the scroll range fits the new rows before the old position is set back; the
    // bar clamps it if the list got shorter.
    doItemsLayout();
    verticalScrollBar()->setValue(scrolled);
}

void WantedListView::setSelection(const Selection &selection)
{
    // An equal selection causes no repaint.
    if (selection == m_selection)
        return;
    m_selection = selection;
    viewport()->update();
}

QRect WantedListView::rowRect(const QString &id) const
{
    // A linear search over the shown rows; an id not shown gives an empty rectangle.
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (m_model->rowAt(i).item.id == id)
            return visualRect(m_model->index(i));
    }
    return {};
}

WantedDelegate::WantedDelegate(WantedListView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QSize WantedDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // An index out of range counts as a short row.
    const bool tall = index.isValid() && index.row() < m_view->wantedModel()->rowCount()
        && hasSecondLine(m_view->wantedModel()->rowAt(index.row()));
    // Each row is as wide as the viewport, at least 1.
    return {qMax(1, m_view->viewport()->width()), tall ? tallTileHeight : shortTileHeight};
}

void WantedDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const WantedListModel &model = *m_view->wantedModel();
    const l10n::AppLocalizations *texts = m_view->texts();
    // Nothing is drawn before the language texts are known or for a row out of range.
    if (!index.isValid() || index.row() >= model.rowCount() || !texts)
        return;
    QPainter &p = *painter;
    p.save();
    const Theme &theme = Theme::current();
    const WantedRow &row = model.rowAt(index.row());
    const QRectF rect(option.rect);
    const Selection &selection = m_view->selection();
    const bool selected = selection && selection->contains(row.item.id);

    if (selected)
        p.fillRect(rect, lerpColor(theme.pageBackground(), theme.colors.primary(), 0.12));
    // Only the current row gets the focus layer, and only while the view shows focus.
    const bool focused = m_view->showsFocus() && m_view->currentIndex().row() == index.row();
    drawRowStateLayer(p, option, rect, 0, focused, theme);
    // Every row but the last has a divider at its bottom edge.
    if (index.row() + 1 < model.rowCount())
        p.fillRect(QRectF(rect.left() + dividerStart, rect.bottom() - 1, rect.width() - dividerStart, 1), theme.divider());

    const QFont titleFont = theme.text.font(TextRole::bodyLarge);
    const QFont lineFont = theme.text.font(TextRole::bodyMedium);
    const QFont quantityFont = theme.text.font(TextRole::titleLarge);
    const QFont conditionFont = theme.text.font(TextRole::labelSmall);
    const QString quantity = formatNumber(m_view->languageCode(), row.item.quantity);
    const QString condition = wantedConditionLabel(*texts, row.item.condition);
    // The trailing column is as wide as the wider of the quantity and the condition, rounded up by
    // qCeil.
    const double trailingWidth = qMax(QFontMetricsF(quantityFont).horizontalAdvance(quantity),
                                      QFontMetricsF(conditionFont).horizontalAdvance(condition));
    const QString secondLine = wantedSecondLine(*texts, m_view->languageCode(), row);
    const double line = theme.text.style(TextRole::bodyMedium).lineHeight;
    // The geometry leaves room for a tick box only in selection mode and for one or two text
    // lines.
    const PartTileGeometry g =
        partTileGeometry(rect, selection.has_value(), tickBoxSize(m_view), theme.text.style(TextRole::bodyLarge).lineHeight,
                         line, qCeil(trailingWidth), secondLine.isEmpty() ? 1 : 2);

    if (selection)
        drawTickBox(p, m_view, g.tick, selected);
    const std::optional<QColor> strip = row.color ? std::optional(catalogColorValue(*row.color)) : std::nullopt;
    // The device's pixel ratio picks a sharp picture; 1 when the painter has no device.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = m_view->pictures()->picture(
        row.imageUrl(), PartImageGeometry::of(partTilePictureSize, strip.has_value()).picture.size(), ratio);
    paintPartImage(p, g.picture, picture, strip);

    const QColor secondary = theme.colors.onSurfaceVariant();
    drawTextLine(p, g.title, titleFont, selected ? theme.colors.primary() : theme.colors.onSurface(), row.displayName());
    // drawColorKnob returns the room left after the knob, where the colour line's text goes.
    drawTextLine(p, drawColorKnob(p, g.colorLine, row.color, knobSize, theme), lineFont, secondary, wantedColorLine(row));
    if (!secondLine.isEmpty())
        drawTextLine(p, g.placeLine, lineFont, secondary, secondLine);

    // The quantity, and the condition below it, together in the middle of the row's height.
    const double quantityLine = theme.text.style(TextRole::titleLarge).lineHeight;
    const double conditionLine = theme.text.style(TextRole::labelSmall).lineHeight;
    // E.g. a centre at y 40 with lines of 28 and 16 gives top 18: quantity from 18 to 46,
    // condition from 46 to 62.
    const double top = g.trailing.center().y() - (quantityLine + conditionLine) / 2;
    drawTextLine(p, QRectF(g.trailing.left(), top, g.trailing.width(), quantityLine), quantityFont,
                 selected ? theme.colors.primary() : theme.colors.onSurface(), quantity, Qt::AlignRight);
    drawTextLine(p, QRectF(g.trailing.left(), top + quantityLine, g.trailing.width(), conditionLine), conditionFont,
                 secondary, condition, Qt::AlignRight);
    // Restores the painter state saved at the start.
    p.restore();
}

} // namespace kelvara::ui::wanted
