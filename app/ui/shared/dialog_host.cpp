#include "ui/shared/dialog_host.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVariantAnimation>

#include "ui/shared/message_area.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

// The barrier's colour at its full strength: black at 54 %.
constexpr int kBarrierAlpha = 138;
constexpr int kAppearMs = 200;
// Room a centred dialog leaves to the window's edges, and its least width.
constexpr int kInsetH = 40;
constexpr int kInsetV = 24;
constexpr int kMinDialogWidth = 280;
// A bottom sheet: its widest, its share of the window's height, its corners, its handle.
constexpr int kMaxSheetWidth = 640;
// A sheet as high as its content, up to the window less this much: a menu of a few entries
// shows whole in a window of 800, and the page stays in sight above the sheet.
constexpr int kSheetTopGap = 72;
constexpr int kSheetRadius = 28;
constexpr int kHandleArea = 48;
constexpr QSize kHandleSize{32, 4};

bool canTakeTabFocus(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

constexpr const char *kOwnEnter = "kelvaraOwnEnter";

bool isEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The dialog's confirming button: the last of its filled ones that is shown (a dialog's row ends
// with it); null when it has none.
QPushButton *filledButtonOf(const QWidget *dialog)
{
    QPushButton *filled = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        const std::optional<ButtonKind> kind = buttonKindOf(button);
        if ((kind == ButtonKind::filled || kind == ButtonKind::danger) && button->isVisibleTo(dialog))
            filled = button;
    }
    return filled;
}

// A button that Enter presses when it has the focus: one that acts, not a check box or a radio
// button, which only choose.
QAbstractButton *pressableButton(QWidget *widget)
{
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return nullptr;
    return button;
}

} // namespace

// One open dialog: a layer over the whole window that dims what lies below, takes every click
// beside the dialog and keeps the keyboard inside it.
class DialogLayer : public QWidget
{
public:
    DialogLayer(QWidget *window, Dialog *dialog, const QObject *caller)
        : QWidget(window)
        , m_dialog(dialog)
        , m_caller(caller)
        , m_hadCaller(caller != nullptr)
        , m_previousFocus(QApplication::focusWidget())
    {
        setObjectName(QStringLiteral("kelvaraDialogLayer"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        m_promise.start();
        // Reparenting clears the focus a control of the dialog asked for; it gets it on opening.
        if (QWidget *asked = dialog->focusWidget(); asked && asked != dialog)
            m_initialFocus = asked;
        dialog->setParent(this);
        dialog->installEventFilter(this);
        m_appear.setDuration(kAppearMs);
        m_appear.setStartValue(0.0);
        m_appear.setEndValue(1.0);
        m_appear.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_appear, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shown = value.toDouble();
            placeDialog();
            update();
        });
    }

    ~DialogLayer() override
    {
        // The window went with the dialog still open: nobody gets an answer.
        if (!m_promise.future().isFinished()) {
            m_promise.future().cancel();
            m_promise.finish();
        }
    }

    Dialog *dialog() const { return m_dialog; }
    QPointer<QWidget> previousFocus() const { return m_previousFocus; }
    QFuture<QVariant> future() { return m_promise.future(); }

    void open()
    {
        setGeometry(parentWidget()->rect());
        m_dialog->show();
        show();
        raise();
        m_appear.start();
        placeDialog();
        focusInside();
    }

    void deliver(const QVariant &answer)
    {
        if (m_promise.future().isFinished())
            return;
        if (m_hadCaller && !m_caller)
            m_promise.future().cancel();
        else
            m_promise.addResult(answer);
        m_promise.finish();
    }

    // Gives the focus to the dialog's focused control, else its first control, else itself.
    void focusInside()
    {
        QWidget *target = m_initialFocus ? m_initialFocus.data() : m_dialog->focusWidget();
        m_initialFocus = nullptr;
        if (!target || target == m_dialog || !m_dialog->isAncestorOf(target) || !canTakeTabFocus(target)) {
            const QList<QWidget *> chain = focusChain();
            target = chain.isEmpty() ? m_dialog : chain.first();
        }
        target->setFocus(Qt::OtherFocusReason);
    }

    bool isAside() const { return m_aside; }

    void setAside(bool aside)
    {
        if (aside == m_aside)
            return;
        m_aside = aside;
        if (aside) {
            QWidget *focus = QApplication::focusWidget();
            m_asideFocus = focus && m_dialog->isAncestorOf(focus) ? focus : m_dialog->focusWidget();
            hide();
            return;
        }
        show();
    }

    // Back from aside: the focus where it was inside the dialog, else its first control.
    void restoreFocus()
    {
        QWidget *target = m_asideFocus;
        m_asideFocus = nullptr;
        if (target && (target == m_dialog || m_dialog->isAncestorOf(target)) && target->isVisible()
            && target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
        else
            focusInside();
    }

    void placeDialog()
    {
        QRect target = m_dialog->geometryIn(rect());
        if (m_dialog->placement() == Dialog::Placement::bottomSheet)
            target.translate(0, qRound((1.0 - m_shown) * target.height()));
        m_dialog->setGeometry(target);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A dialog whose content changed its size is placed again.
        if (watched == m_dialog && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { placeDialog(); }, Qt::QueuedConnection);
        return false;
    }

    void resizeEvent(QResizeEvent *) override { placeDialog(); }

    void paintEvent(QPaintEvent *) override
    {
        if (m_dialog->placement() == Dialog::Placement::fullWindow)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(kBarrierAlpha * m_shown)));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressedOnBarrier = !m_dialog->geometry().contains(event->position().toPoint());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        const bool onBarrier = !m_dialog->geometry().contains(event->position().toPoint());
        if (std::exchange(m_pressedOnBarrier, false) && onBarrier && m_dialog->isDismissible())
            m_dialog->requestDismiss();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            if (m_dialog->isDismissible())
                m_dialog->requestDismiss();
            event->accept();
            return;
        }
        // A held key presses once.
        if (isEnterKey(event) && !event->isAutoRepeat())
            pressForEnter();
        // Nothing below the dialog sees the keys that its controls leave alone.
        event->accept();
    }

    // Tab and Shift+Tab go round the dialog's own controls.
    bool focusNextPrevChild(bool next) override
    {
        const QList<QWidget *> chain = focusChain();
        if (chain.isEmpty())
            return true;
        const qsizetype at = chain.indexOf(QApplication::focusWidget());
        qsizetype to = 0;
        if (at < 0)
            to = next ? 0 : chain.size() - 1;
        else
            to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
        chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    // Enter that no control of the dialog took: the focused button, else the filled one.
    void pressForEnter()
    {
        QWidget *focus = QApplication::focusWidget();
        if (focus && m_dialog->isAncestorOf(focus)) {
            for (QWidget *w = focus; w && w != m_dialog; w = w->parentWidget()) {
                if (w->property(kOwnEnter).toBool() || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
                    return;
            }
            if (QAbstractButton *button = pressableButton(focus)) {
                button->click();
                return;
            }
        }
        if (QPushButton *filled = filledButtonOf(m_dialog); filled && filled->isEnabled())
            filled->click();
    }

    // The dialog's controls that Tab reaches, in the window's focus order.
    QList<QWidget *> focusChain() const
    {
        QList<QWidget *> chain;
        QWidget *start = window();
        for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain())
            if (m_dialog->isAncestorOf(w) && canTakeTabFocus(w))
                chain.append(w);
        return chain;
    }

    Dialog *m_dialog;
    QPointer<const QObject> m_caller;
    bool m_hadCaller;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_asideFocus;
    bool m_aside = false;
    QPromise<QVariant> m_promise;
    QVariantAnimation m_appear;
    double m_shown = 0;
    bool m_pressedOnBarrier = false;
};

// --- Dialog ---

Dialog::Dialog(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { setPlacement(m_placement); });
    setPlacement(Placement::centered);
}

void Dialog::setPlacement(Placement placement)
{
    m_placement = placement;
    // The content keeps clear of the outline, and of a sheet's drag handle.
    const int border = placement == Placement::fullWindow ? 0 : qRound(Theme::current().dialog().border.width);
    setContentsMargins(border, hasHandle() ? kHandleArea : border, border, border);
    update();
}

void Dialog::setDraggable(bool draggable)
{
    m_draggable = draggable;
    setPlacement(m_placement);
}

bool Dialog::hasHandle() const
{
    return m_placement == Placement::bottomSheet && m_draggable;
}

void Dialog::done(const QVariant &answer)
{
    Q_ASSERT(answer.isValid());
    finish(answer);
}

void Dialog::finish(const QVariant &answer)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closed(answer);
}

QRect Dialog::geometryIn(const QRect &area) const
{
    switch (m_placement) {
    case Placement::fullWindow:
        return area;
    case Placement::bottomSheet: {
        const int width = qMin(area.width(), kMaxSheetWidth);
        const int natural = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
        const int height = qMin(natural, qMax(0, area.height() - kSheetTopGap));
        return {area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height};
    }
    case Placement::centered:
        break;
    }
    const int widest = qMax(qMin(kMinDialogWidth, area.width()), area.width() - 2 * kInsetH);
    const int width = qBound(qMin(kMinDialogWidth, widest), qMax(sizeHint().width(), minimumWidth()), widest);
    const int natural = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    const int height = qMin(natural, qMax(0, area.height() - 2 * kInsetV));
    return {area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height};
}

void Dialog::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const DialogStyle style = theme.dialog();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    switch (m_placement) {
    case Placement::fullWindow:
        painter.fillRect(rect(), style.background);
        return;
    case Placement::centered:
        shape.addRoundedRect(r, style.radius, style.radius);
        break;
    case Placement::bottomSheet: {
        // Rounded at the top only; the bottom runs past the window's edge.
        shape.addRoundedRect(r.adjusted(0, 0, 0, kSheetRadius), kSheetRadius, kSheetRadius);
        break;
    }
    }
    if (!style.border.isNone()) {
        painter.fillPath(shape, style.border.color);
        const double w = style.border.width;
        QPainterPath inner;
        const double radius = (m_placement == Placement::bottomSheet ? kSheetRadius : style.radius) - w;
        inner.addRoundedRect(r.adjusted(w, w, -w, m_placement == Placement::bottomSheet ? kSheetRadius : -w), radius,
                             radius);
        painter.fillPath(inner, style.background);
    } else {
        painter.fillPath(shape, style.background);
    }
    if (hasHandle()) {
        const QRectF handle(QPointF((width() - kHandleSize.width()) / 2.0, (kHandleArea - kHandleSize.height()) / 2.0),
                            QSizeF(kHandleSize));
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.colors.onSurfaceVariant(), 0.4));
        painter.drawRoundedRect(handle, 2, 2);
    }
}

void Dialog::mousePressEvent(QMouseEvent *event)
{
    if (hasHandle() && m_dismissible && event->button() == Qt::LeftButton && event->position().y() < kHandleArea) {
        m_dragStart = event->globalPosition();
        m_dragOffset = 0;
    }
    event->accept();
}

void Dialog::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragStart)
        return;
    const int offset = qMax(0, qRound(event->globalPosition().y() - m_dragStart->y()));
    move(x(), y() + offset - m_dragOffset);
    m_dragOffset = offset;
}

void Dialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragStart)
        return;
    m_dragStart.reset();
    // Pulled down by a third of its height: away; else back into place.
    if (m_dragOffset > height() / 3) {
        dismiss();
        return;
    }
    move(x(), y() - m_dragOffset);
    m_dragOffset = 0;
}

// --- DialogHost ---

DialogHost::DialogHost(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("kelvaraDialogHost"));
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &DialogHost::onFocusChanged);
}

DialogHost &DialogHost::of(const QWidget *context)
{
    Q_ASSERT(context);
    QWidget *window = context->window();
    if (auto *host = window->findChild<DialogHost *>(QString(), Qt::FindDirectChildrenOnly))
        return *host;
    return *new DialogHost(window);
}

QFuture<QVariant> DialogHost::open(Dialog *dialog, const QObject *caller)
{
    auto *layer = new DialogLayer(m_window, dialog, caller);
    m_layers.append(layer);
    connect(dialog, &Dialog::closed, layer, [this, layer](const QVariant &answer) {
        closeLayer(layer);
        layer->deliver(answer);
    });
    connect(layer, &QObject::destroyed, this, [this, layer] { m_layers.removeOne(layer); });
    QFuture<QVariant> future = layer->future();
    layer->open();
    // Messages stay readable above every dialog.
    if (MessageArea *messages = MessageArea::find(m_window); messages && messages->isVisible())
        messages->raise();
    return future;
}

void DialogHost::closeLayer(DialogLayer *layer)
{
    if (!m_layers.removeOne(layer))
        return;
    const QPointer<QWidget> previous = layer->previousFocus();
    layer->hide();
    layer->deleteLater();
    if (DialogLayer *below = frontLayer()) {
        if (previous && below->dialog()->isAncestorOf(previous) && previous->isVisible())
            previous->setFocus(Qt::OtherFocusReason);
        else
            below->focusInside();
    } else if (previous && previous->isVisible() && previous->isEnabled()) {
        previous->setFocus(Qt::OtherFocusReason);
    }
}

DialogLayer *DialogHost::layerOf(const Dialog *dialog) const
{
    for (DialogLayer *layer : m_layers)
        if (layer->dialog() == dialog)
            return layer;
    return nullptr;
}

DialogLayer *DialogHost::frontLayer() const
{
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it)
        if (!(*it)->isAside())
            return *it;
    return nullptr;
}

void DialogHost::setAside(Dialog *dialog, bool aside)
{
    DialogLayer *layer = layerOf(dialog);
    if (!layer || layer->isAside() == aside)
        return;
    layer->setAside(aside);
    if (!aside && frontLayer() == layer)
        layer->restoreFocus();
}

bool DialogHost::isAside(const Dialog *dialog) const
{
    const DialogLayer *layer = layerOf(dialog);
    return layer && layer->isAside();
}

QList<Dialog *> DialogHost::dialogs() const
{
    QList<Dialog *> open;
    for (DialogLayer *layer : m_layers)
        open.append(layer->dialog());
    return open;
}

Dialog *DialogHost::top() const
{
    return m_layers.isEmpty() ? nullptr : m_layers.last()->dialog();
}

bool DialogHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        for (DialogLayer *layer : std::as_const(m_layers))
            layer->setGeometry(m_window->rect());
    return false;
}

void DialogHost::onFocusChanged(QWidget *, QWidget *now)
{
    DialogLayer *top = frontLayer();
    if (!top || !now || now->window() != m_window)
        return;
    if (top->isAncestorOf(now))
        return;
    // Something below the open dialog took the focus (a page that rebuilt itself): back inside.
    top->focusInside();
}

QFuture<QVariant> showDialog(QWidget *context, Dialog *dialog)
{
    return DialogHost::of(context).open(dialog, context);
}

void keepEnterInField(QWidget *field)
{
    field->setProperty(kOwnEnter, true);
}

} // namespace kelvara::ui
