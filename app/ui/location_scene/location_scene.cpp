/*
 * Holds the inputs of the storage map, turns them into a scene::ScenePlan with fonts for the
 * theme's body family, lays that plan out at the viewport's width and paints the resulting
 * SceneLayout shifted by the insets and the scroll bars. The calls run in a fixed order: setInputs
 * → rebuildPlan → relayout → updateScrollBars, and a theme or language change re-enters at
 * rebuildPlan while a resize re-enters at relayout. The mouse handlers share m_hovered, m_press
 * and two timers. Hovering arms the tooltip timer. A left press arms the long-press timer. A
 * release before that timer fires on the same place opens it, and a right release or the timer
 * firing asks for the menu.
 */
#include "ui/location_scene/location_scene.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolTip>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/location_scene/scene_painter.h"
#include "ui/occupancy/occupancy_display.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

using archive::Location;

namespace {

// The family decides whether the kept SceneFonts still fit the theme; comparing it is how the
// theme handler and rebuildPlan avoid rebuilding for a colour change.
QString bodyFontFamily(const Theme &theme)
{
    return theme.text.style(TextRole::bodyMedium).family;
}

// The localizations get the raw count for plural choice and its locale-formatted text for display.
QString piecesAndLots(const l10n::AppLocalizations &l, const archive::LocationTotal &total)
{
    return l.piecesAndLots(total.pieces, formatNumber(l.localeName(), total.pieces), total.lots);
}

} // namespace

LocationScene::LocationScene(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    // Secondary clicks come as presses and releases: the menu opens on the release.
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // Colours are read as they are painted; only another font needs a new layout.
    onThemeChanged(this, [this](const Theme &theme) {
        // Before the first setInputs there is no plan, so only a repaint happens; rebuildPlan
        // makes the new fonts itself.
        if (m_plan && m_fonts->family() != bodyFontFamily(theme))
            rebuildPlan();
        viewport()->update();
    });
    // The plaque totals are localized text baked into the plan, so a new language needs a new
    // plan, but only once inputs exist.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &) {
        if (m_plan)
            rebuildPlan();
    });
}

LocationScene::~LocationScene() = default;

void LocationScene::setInputs(const archive::LocationTree &tree, const QHash<QString, archive::LocationTotal> &totals,
                              const QList<InventoryRow> &rows, const archive::OccupancyModel *occupancy)
{
    m_inputs.tree = tree;
    m_inputs.totals = totals;
    // Colours are tallied once here from the rows; later rebuilds reuse this result.
    m_inputs.colors = scene::PlaceColors(tree, rows);
    // The model is copied into a member so that m_inputs.occupancy can point at storage this
    // widget owns for as long as the inputs use it.
    if (occupancy)
        m_occupancy.emplace(*occupancy);
    else
        m_occupancy.reset();
    // Taken after emplace or reset, so the pointer never refers to a model that was replaced.
    m_inputs.occupancy = m_occupancy ? &*m_occupancy : nullptr;
    rebuildPlan();
}

void LocationScene::rebuildPlan()
{
    const Theme &theme = Theme::current();
    // Fonts are only remade for another family; otherwise the plan keeps the text measurements
    // already made.
    if (!m_fonts || m_fonts->family() != bodyFontFamily(theme))
        m_fonts = std::make_unique<scene::SceneFonts>(bodyFontFamily(theme));
    // Read while the plan is made, and not kept.
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this)) {
        const l10n::AppLocalizations &l = scope->localizations();
        m_inputs.totalsText = [&l](const archive::LocationTotal &total) { return piecesAndLots(l, total); };
    }
    // The plan reads m_inputs, including totalsText, while it is built.
    m_plan = std::make_unique<scene::ScenePlan>(m_inputs, *m_fonts);
    // The lambda holds a reference to the scope's localizations; clearing it keeps that reference
    // from outliving this call. Without a scope it was already null from the previous call.
    m_inputs.totalsText = nullptr;
    relayout();
}

void LocationScene::relayout()
{
    if (!m_plan)
        return;
    // Remembered so resizeEvent can tell a width change (new layout) from a height change (new
    // scroll ranges only).
    m_layoutWidth = viewport()->width();
    m_layout = m_plan->layout(m_layoutWidth);
    updateScrollBars();
    viewport()->update();
}

void LocationScene::updateScrollBars()
{
    const QSize view = viewport()->size();
    // The scroll range is the padded picture size minus the view, clamped at 0, so a picture
    // smaller than the view does not scroll.
    const int width = int(std::ceil(m_layout.contentWidth + 2 * scene::sceneInsetX));
    const int height = int(std::ceil(m_layout.contentHeight + scene::sceneInsetTop + scene::sceneInsetBottom));
    horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

// Content (0,0) sits at the insets minus the scroll offsets; contentPointOf is the exact inverse,
// and hit tests and tooltips rely on both.
QPointF LocationScene::viewportPointOf(const QPointF &contentPoint) const
{
    return contentPoint
        + QPointF(scene::sceneInsetX - horizontalScrollBar()->value(), scene::sceneInsetTop - verticalScrollBar()->value());
}

QPointF LocationScene::contentPointOf(const QPointF &viewportPoint) const
{
    return viewportPoint
        - QPointF(scene::sceneInsetX - horizontalScrollBar()->value(), scene::sceneInsetTop - verticalScrollBar()->value());
}

const scene::SceneNode *LocationScene::nodeAt(const QPointF &viewportPoint) const
{
    return m_layout.nodeAt(contentPointOf(viewportPoint));
}

QString LocationScene::toolTipOf(const scene::SceneNode &node) const
{
    // Without a localization scope the tooltip is the path alone.
    const Location &place = m_layout.placeOf(node);
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    if (!scope)
        return m_layout.tree.pathOf(place.id);
    const l10n::AppLocalizations &l = scope->localizations();
    // A place missing from totals gets a default LocationTotal rather than failing.
    QString text = m_layout.tree.pathOf(place.id) + u'\n' + piecesAndLots(l, m_inputs.totals.value(place.id));
    if (node.occupancy)
        text += u'\n' + occupancy::occupancyDetails(l, *node.occupancy);
    return text;
}

void LocationScene::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const Theme &theme = Theme::current();
    // The background is filled even before inputs arrive, so the view is never left unpainted.
    painter.fillRect(event->rect(), theme.pageBackground());
    if (!m_fonts)
        return;
    const QPointF origin = viewportPointOf(QPointF(0, 0));
    painter.translate(origin);
    // The exposed rectangle goes into content coordinates so paintScene can skip items outside it.
    scene::paintScene(painter, m_layout, *m_fonts, QRectF(event->rect()).translated(-origin), theme.colors);
}

void LocationScene::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The layout depends only on width; a change in height only moves the scroll limits.
    if (viewport()->width() != m_layoutWidth)
        relayout();
    else
        updateScrollBars();
}

void LocationScene::scrollContentsBy(int dx, int dy)
{
    // Moves the already painted pixels; the uncovered strip is repainted by paintEvent using the
    // new scroll values.
    viewport()->scroll(dx, dy);
}

bool LocationScene::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        // Leaving the viewport forgets the hover entirely, so re-entering the same place starts a
        // fresh tooltip delay.
        m_toolTipTimer.stop();
        m_hovered.reset();
        m_toolTipBlocked = false;
        viewport()->unsetCursor();
        break;
    case QEvent::ToolTip:
        // Tooltips come from the resting timer only.
        return true;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LocationScene::hover(const QPointF &position)
{
    // The cursor is updated on every move; the rest of the method runs only when the place under
    // the pointer changes, so the tooltip delay counts from entering a place, not from the last
    // move.
    const scene::SceneNode *node = nodeAt(position);
    const std::optional<QString> id = node ? std::optional(m_layout.placeOf(*node).id) : std::nullopt;
    if (node)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    if (id == m_hovered)
        return;
    m_hovered = id;
    // A new place lifts the block that a press set.
    m_toolTipBlocked = false;
    m_toolTipTimer.stop();
    QToolTip::hideText();
    if (id)
        m_toolTipTimer.start(toolTipDelayMs, this);
}

void LocationScene::showToolTip()
{
    if (!m_hovered || m_toolTipBlocked || m_press)
        return;
    // The node is looked up by id because a relayout since the hover may have replaced every node.
    const scene::SceneNode *node = m_layout.nodeOf(*m_hovered);
    if (!node)
        return;
    // Giving the node's visible clip as the area lets the tooltip hide when the pointer leaves the
    // place.
    const QRectF area = node->clip.translated(viewportPointOf(QPointF(0, 0)));
    // Names and paths are the user's text: shown as written, never as markup.
    QToolTip::showText(m_hoverGlobal, plainToolTip(toolTipOf(*node)), viewport(), area.toAlignedRect());
}

void LocationScene::mousePressEvent(QMouseEvent *event)
{
    // Any press hides the tooltip and blocks it until the pointer reaches another place.
    m_toolTipTimer.stop();
    m_toolTipBlocked = true;
    QToolTip::hideText();
    cancelPress();
    // Other buttons are handled on release only.
    if (event->button() != Qt::LeftButton)
        return;
    const scene::SceneNode *node = nodeAt(event->position());
    if (!node)
        return;
    // The id, not the node, is kept, since a relayout during the press would replace the nodes.
    m_press = Press{m_layout.placeOf(*node).id, event->position(), event->globalPosition().toPoint()};
    m_longPressTimer.start(longPressMs, this);
}

void LocationScene::mouseMoveEvent(QMouseEvent *event)
{
    m_hoverGlobal = event->globalPosition().toPoint();
    // Moving past the drag distance cancels the press, so neither a tap nor a long press follows.
    if (m_press && (event->position() - m_press->position).manhattanLength() > QApplication::startDragDistance())
        cancelPress();
    hover(event->position());
}

void LocationScene::mouseReleaseEvent(QMouseEvent *event)
{
    const scene::SceneNode *node = nodeAt(event->position());
    const std::optional<Location> place = node ? std::optional(m_layout.placeOf(*node)) : std::nullopt;
    if (event->button() == Qt::RightButton) {
        cancelPress();
        if (place && m_onMenu)
            m_onMenu(*place, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A tap needs a pending press whose timer has not fired (firing clears the press) and the same
    // place under the release as under the press.
    const bool tapped = m_press && m_longPressTimer.isActive() && place && place->id == m_press->placeId;
    cancelPress();
    if (tapped && m_onOpen)
        m_onOpen(*place);
}

void LocationScene::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_toolTipTimer.timerId()) {
        m_toolTipTimer.stop();
        showToolTip();
    } else if (event->timerId() == m_longPressTimer.timerId()) {
        // The press became long: the menu opens now, and its release taps nothing.
        const scene::SceneNode *node = m_press ? m_layout.nodeOf(m_press->placeId) : nullptr;
        const std::optional<Location> place = node ? std::optional(m_layout.placeOf(*node)) : std::nullopt;
        const QPoint global = m_press ? m_press->global : QPoint();
        // Cleared before calling the handler, so the following release finds no press and opens
        // nothing.
        cancelPress();
        if (place && m_onMenu)
            m_onMenu(*place, global);
    } else {
        // Timers this class does not own go to the base class.
        QAbstractScrollArea::timerEvent(event);
    }
}

void LocationScene::cancelPress()
{
    m_longPressTimer.stop();
    m_press.reset();
}

} // namespace kelvara::ui
