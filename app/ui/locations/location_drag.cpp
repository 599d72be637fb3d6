/*
 * Implements dragging places in the place list. A long press on a place row, seen by an
 * application-wide event filter, starts a drag. While the drag runs, a floating DragFeedback chip
 * follows the pointer, and the row or RootDropStrip that would take the place is highlighted. On
 * release, the place is asked to move. LocationDrag holds the pending press (global point,
 * timestamp, row and pressed widget) until its timer fires startDrag. From then on, track updates
 * the chip and target on every move, and a drop or Escape ends in finish, which clears all drag
 * state. moveLocationInto performs the repository move and then reveals the target.
 */
#include "ui/locations/location_drag.h"

#include <algorithm>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "preferences_store.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/locations/location_move.h"
#include "ui/locations/open_locations.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/message_area.h"
#include "ui/theme/theme.h"

namespace kelvara::ui::locations {

namespace {

// The strip's outer margins, inner padding, corners and border.
constexpr QMargins kStripMargins{16, 4, 16, 8};
// These are the strip's inner padding, corner radius and border width. The border width is also
// used by the drop highlight through paintBox.
constexpr int kStripPaddingH = 16;
constexpr int kStripPaddingV = 14;
constexpr double kStripRadius = 12;
constexpr double kStripBorder = 2;
constexpr int kStripIcon = 24;
constexpr int kStripGap = 12;

// These are the chip's badge size, the gap before the name, the cap on the name's width, the
// padding and the corner radius.
constexpr int kBadgeSize = 32;
constexpr int kFeedbackGap = 10;
constexpr int kNameWidth = 260;
constexpr QMargins kFeedbackPadding{8, 8, 16, 8};
constexpr double kFeedbackRadius = 12;

// Strokes a rounded box of `rect` so that the border lies inside it.
void paintBox(QPainter &painter, const QRectF &rect, double radius, const QColor &fill, const QColor &border)
{
    // The pen's stroke is centred on the path. Insetting by half its width keeps the whole border
    // inside rect: with the 2-wide border, the rect shrinks by 1 on each side and the radius by 1.
    const double half = kStripBorder / 2;
    painter.setPen(QPen(border, kStripBorder));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
}

} // namespace

// --- RootDropStrip ---

RootDropStrip::RootDropStrip(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text and the size hint depend on the language. Each change therefore calls
    // updateGeometry before repainting, so the layout picks up the new width.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_text = l.locationsDropRoot();
        updateGeometry();
        update();
    });
    // A theme change can change the font metrics, so the size is recomputed as well.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void RootDropStrip::setActive(bool active)
{
    // Repaints only on a real change, because track calls this on every mouse move of a drag.
    if (m_active == active)
        return;
    m_active = active;
    update();
}

QRect RootDropStrip::boxRect() const
{
    // Drops are tested against this inner box, so a pointer in the outer margins is not over the
    // strip.
    return rect().marginsRemoved(kStripMargins);
}

QSize RootDropStrip::sizeHint() const
{
    const QFontMetrics metrics(Theme::current().text.font(TextRole::bodyLarge));
    // The content is as tall as the taller of the 24-pixel icon and one line of text.
    const int content = qMax(kStripIcon, metrics.height());
    const int width = kStripIcon + kStripGap + metrics.horizontalAdvance(m_text) + 2 * kStripPaddingH;
    // grownBy adds the outer margins around the padded content: 32 in width and 12 in height.
    return QSize(width, content + 2 * kStripPaddingV).grownBy(kStripMargins);
}

void RootDropStrip::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    paintBox(painter, box, kStripRadius,
             m_active ? theme.colors.primaryContainer() : theme.colors.surfaceContainerHighest(),
             m_active ? theme.colors.primary() : theme.colors.outlineVariant());

    const QRect content = box.adjusted(kStripPaddingH, kStripPaddingV, -kStripPaddingH, -kStripPaddingV);
    // The icon is centred vertically in the content area, one pixel below the exact centre.
    const QRect symbol(content.left(), content.center().y() - kStripIcon / 2 + 1, kStripIcon, kStripIcon);
    icon(QStringLiteral("vertical_align_top"), theme.colors.primary()).paint(&painter, symbol);
    const QRect text = content.adjusted(kStripIcon + kStripGap, 0, 0, 0);
    painter.setFont(theme.text.font(TextRole::bodyLarge));
    painter.setPen(m_active ? theme.colors.onPrimaryContainer() : theme.colors.onSurface());
    // Long text is elided on the right, to the width left after the icon and the gap.
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(m_text, Qt::ElideRight, text.width()));
}

// --- DragFeedback ---

DragFeedback::DragFeedback(const archive::Location &place, QWidget *parent)
    : QWidget(parent)
    , m_place(place)
{
    // The chip follows the pointer, so it lets mouse events through to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(withOpacity(Theme::current().colors.shadow(), 0.3));
    setGraphicsEffect(shadow);
    // The chip is sized once here, from the name it was given.
    resize(sizeHint());
}

QSize DragFeedback::sizeHint() const
{
    const QFontMetrics metrics(Theme::current().text.font(TextRole::titleSmall));
    // The name area is capped at kNameWidth. For example, a name 300 pixels wide is capped at 260
    // and elided when painted.
    const int name = qMin(kNameWidth, metrics.horizontalAdvance(m_place.name) + 1);
    return QSize(kBadgeSize + kFeedbackGap + name, kBadgeSize).grownBy(kFeedbackPadding);
}

void DragFeedback::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.surfaceContainerHigh());
    // The background fills the whole widget and has no border, unlike the strip and the drop
    // highlight.
    painter.drawRoundedRect(QRectF(rect()), kFeedbackRadius, kFeedbackRadius);

    const QRect content = rect().marginsRemoved(kFeedbackPadding);
    const QRectF badge(content.left(), content.top(), kBadgeSize, kBadgeSize);
    painter.setBrush(LocationKindBadge::fillColor(m_place.kind));
    // The corner radius and the symbol are fractions of the 32-pixel badge: about 8.96 for the
    // corners, and a square of about 17.9 for the symbol, centred on the badge.
    painter.drawRoundedRect(badge, 0.28 * kBadgeSize, 0.28 * kBadgeSize);
    const double symbol = 0.56 * kBadgeSize;
    const QRectF symbolRect(badge.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol));
    locationKindIcon(m_place.kind, LocationKindBadge::symbolColor(m_place.kind))
        .paint(&painter, symbolRect.toAlignedRect());

    const QRect name = content.adjusted(kBadgeSize + kFeedbackGap, 0, 0, 0);
    painter.setFont(theme.text.font(TextRole::titleSmall));
    painter.setPen(theme.colors.onSurface());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(m_place.name, Qt::ElideRight, name.width()));
}

void paintDropHighlight(QPainter &painter, const QRectF &rect)
{
    const Theme &theme = Theme::current();
    // save and restore keep the row's painter state unchanged around the antialiasing, pen and
    // brush set here, so the row's content paints as before.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // This is the strip's border width, drawn around a translucent fill at 60 % opacity.
    paintBox(painter, rect, 10, withOpacity(theme.colors.primaryContainer(), 0.6), theme.colors.primary());
    painter.restore();
}

// --- LocationDrag ---

LocationDrag::LocationDrag(Providers &providers, QWidget *list, RowAt rowAt, QObject *parent)
    : QObject(parent ? parent : list)
    , m_providers(providers)
    , m_list(list)
    , m_rowAt(std::move(rowAt))
{
    // The single-shot timer measures the long press. startDrag runs only if no far move, release
    // or new press has stopped the timer first.
    m_pressTimer.setSingleShot(true);
    m_pressTimer.setInterval(longPress);
    connect(&m_pressTimer, &QTimer::timeout, this, &LocationDrag::startDrag);
    // The rows are the list's children and change as it scrolls: one filter sees them all.
    qApp->installEventFilter(this);
}

LocationDrag::~LocationDrag()
{
    // A drag still running when the object goes away leaves its chip, which is parented to the
    // window, to be deleted here. After finish, the QPointer already reads null.
    delete m_feedback;
}

void LocationDrag::setRootStrip(RootDropStrip *strip)
{
    m_strip = strip;
}

std::optional<QString> LocationDrag::draggingId() const
{
    if (!m_dragged)
        return std::nullopt;
    return m_dragged->id;
}

bool LocationDrag::isInList(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // This is also true for the list itself. Once the list is destroyed, every widget counts as
    // outside it.
    return widget && m_list && (widget == m_list || m_list->isAncestorOf(widget));
}

bool LocationDrag::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events for every object in the application, so anything that is not a widget
    // is passed over at once.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // While dragging, presses and double clicks are consumed so that no widget reacts to them
        // under the chip.
        if (isDragging())
            return true;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // A press that a widget leaves alone travels on to its parents, out of the list too:
        // that is still the pending press, not a new one. The last widget in the list that sees
        // it is the one that took it.
        const bool pending = m_pressTimer.isActive() && m_pressAt == global && m_pressTime == mouse->timestamp();
        // The pending press climbs from the child that first saw it up through its ancestors. Each
        // in-list widget that sees it replaces m_pressed, so the last one in the list remains
        // recorded.
        if (pending) {
            if (isInList(watched))
                m_pressed = static_cast<QWidget *>(watched);
            return false;
        }
        // A genuinely new press cancels any pending long press before it is considered as the
        // start of another.
        m_pressTimer.stop();
        if (mouse->button() == Qt::LeftButton && isInList(watched) && m_list->isVisible()) {
            // The row pressed is the one dragged, even when the rows move while the press lasts.
            m_pressPoint = m_list->mapFromGlobal(global);
            m_pressRow = m_rowAt(m_pressPoint);
            // A press on empty space or on something other than a place row starts no timer.
            if (!m_pressRow)
                return false;
            m_pressAt = global;
            m_pressTime = mouse->timestamp();
            m_pressed = static_cast<QWidget *>(watched);
            m_pressTimer.start();
        }
        // Presses are never consumed, so taps, clicks and scrolling on the rows keep working while
        // the timer runs.
        return false;
    }
    case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (isDragging()) {
            // During a drag, every move is consumed, so the list neither scrolls nor selects
            // beneath the chip.
            track(global);
            return true;
        }
        // Moving away before the time is up is a scroll or a selection, not a drag.
        if (m_pressTimer.isActive() && m_pressAt
            && (global - *m_pressAt).manhattanLength() > QApplication::startDragDistance())
            m_pressTimer.stop();
        // Small jitter within the start-drag distance keeps the long press alive.
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // The release that startDrag sends to the pressed widget must pass untouched. It must not
        // stop the timer or count as a drop.
        if (m_cancellingPress)
            return false;
        // A release before the timer fires makes the press a plain tap.
        m_pressTimer.stop();
        if (!isDragging())
            return false;
        // A release of another button during the drag is consumed but drops nothing; the drag
        // keeps running.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            drop(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    case QEvent::KeyPress:
        if (isDragging() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape goes straight to finish, so no move is asked of the repository.
            finish();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void LocationDrag::startDrag()
{
    // The list may have been destroyed or hidden during the wait; in that case no drag starts.
    if (!m_list || !m_pressAt || !m_pressRow || !m_list->isVisible())
        return;
    const std::optional<DragRow> row = m_pressRow;
    m_dragged = row->place;
    QWidget *window = m_list->window();
    // The chip is parented to the window rather than the list, so it can float over everything in
    // the window. track therefore maps positions into the window.
    m_feedback = new DragFeedback(row->place, window);
    // The grabbed point stays under the pointer as far as the chip reaches; the chip is smaller
    // than the row, so a point grabbed further in takes the chip's middle instead, and the chip
    // stays under the pointer rather than at the row's corner.
    const QPoint grab = m_pressPoint - row->rect.topLeft();
    const QSize chip = m_feedback->size();
    // Example: a press 200,20 into the row with a chip of 180×48 gives m_grab 90,20, because x is
    // clamped to half the width. A press at 30,10 keeps 30,10.
    m_grab = QPoint(std::clamp(grab.x(), 0, chip.width() / 2), std::clamp(grab.y(), 0, chip.height() / 2));
    m_feedback->show();
    // raise puts the chip above the window's other children.
    m_feedback->raise();
    // What was pressed lets go without taking it as a click (a release outside it), so that a
    // row or button does not stay pressed under the drag.
    if (m_pressed) {
        const QPointF outside(-1, -1);
        QMouseEvent release(QEvent::MouseButtonRelease, outside, m_pressed->mapToGlobal(outside), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // The flag makes the event filter let this synthetic release through without treating it
        // as a drop.
        m_cancellingPress = true;
        QCoreApplication::sendEvent(m_pressed, &release);
        m_cancellingPress = false;
    }
    Q_EMIT started(row->place);
    // An immediate track places the chip and sets the target without waiting for the first mouse
    // move.
    track(*m_pressAt);
}

LocationDrag::Hit LocationDrag::hitAt(const QPoint &global) const
{
    Hit hit;
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    // Without a loaded tree or a running drag, nothing is acceptable and the hit stays over
    // nothing.
    if (!tree || !m_dragged)
        return hit;
    // The strip is tested first, on its inner box only, so its outer margins count as neither
    // strip nor row.
    if (m_strip && m_strip->isVisible() && m_strip->boxRect().contains(m_strip->mapFromGlobal(global))) {
        hit.over = Over::strip;
        // An empty target asks whether the dragged place may move to the top level.
        hit.acceptable = canMoveLocation(*tree, m_dragged->id, std::nullopt);
        return hit;
    }
    // A point outside the list's own rect is never a row, whatever rowAt would answer there.
    if (!m_list || !m_list->rect().contains(m_list->mapFromGlobal(global)))
        return hit;
    const std::optional<DragRow> row = m_rowAt(m_list->mapFromGlobal(global));
    if (!row)
        return hit;
    hit.over = Over::row;
    hit.place = row->place;
    // A row under the pointer is reported even when the move rule refuses it, so a hit can be over
    // a row but not acceptable.
    hit.acceptable = canMoveLocation(*tree, m_dragged->id, row->place.id);
    return hit;
}

void LocationDrag::track(const QPoint &global)
{
    if (m_feedback) {
        QWidget *window = m_feedback->parentWidget();
        // Subtracting m_grab keeps the grabbed point of the chip under the pointer.
        m_feedback->move(window->mapFromGlobal(global) - m_grab);
    }
    const Hit hit = hitAt(global);
    if (m_strip)
        m_strip->setActive(hit.over == Over::strip && hit.acceptable);
    const std::optional<QString> target =
        hit.over == Over::row && hit.acceptable ? std::optional(hit.place->id) : std::nullopt;
    // targetChanged fires only when the target really changes, not on every move.
    if (target != m_target) {
        m_target = target;
        Q_EMIT targetChanged(m_target);
    }
}

void LocationDrag::drop(const QPoint &global)
{
    // The target is the one under the pointer now, judged by the places as they are now.
    const Hit hit = hitAt(global);
    // The id is copied here because finish clears m_dragged.
    const QString dragged = m_dragged->id;
    finish();
    // hit was computed before finish and still holds the verdict. A refused drop, or a list that
    // is gone, ends here with nothing moved.
    if (!hit.acceptable || !m_list)
        return;
    // A hit on the strip carries no place, so the target id stays empty and the place goes to the
    // top level.
    const std::optional<QString> targetId = hit.place ? std::optional(hit.place->id) : std::nullopt;
    Q_EMIT moveStarted(dragged, targetId);
    moveLocationInto(m_list, m_providers, dragged, hit.place);
}

void LocationDrag::finish()
{
    m_pressTimer.stop();
    m_pressAt.reset();
    m_pressRow.reset();
    // Deleting through the QPointer leaves it null, so a second finish or the destructor deletes
    // nothing more.
    delete m_feedback;
    if (m_strip)
        m_strip->setActive(false);
    const bool hadTarget = m_target.has_value();
    m_target.reset();
    m_dragged.reset();
    // The cleared target is announced only if a row was highlighted. ended is always sent
    // afterwards.
    if (hadTarget)
        Q_EMIT targetChanged(std::nullopt);
    Q_EMIT ended();
}

QFuture<void> moveLocationInto(const QWidget *context, Providers &providers, const QString &placeId,
                               const std::optional<archive::Location> &target)
{
    // The repository is looked up at call time, not when the drag started.
    const std::shared_ptr<archive::ArchiveRepository> repository = providers.archiveRepoProvider().current();
    const std::optional<QString> targetId = target ? std::optional(target->id) : std::nullopt;
    QFuture<void> moved =
        reportFailure(context, repository->moveLocation(placeId, targetId), WriteAction::moveLocation);
    // A move to the top level has no target to reveal, so the move's own future is returned.
    if (!targetId)
        return moved;
    // providers is the continuation's context. The tree is read only after the move has finished,
    // so the reveal sees the places as they are after it. unwrap flattens the future that
    // revealLocation returns, so the result completes after the reveal.
    return moved.then(&providers, [&providers, id = *targetId] {
        // Open the target so that the moved place shows under it.
        return revealLocation(providers.services().preferencesStore(), providers.locationTreeProvider().value(), id);
    }).unwrap();
}

} // namespace kelvara::ui::locations
