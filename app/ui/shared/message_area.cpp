/*
 * Shows one floating message at a time at the bottom of a window. A MessageArea is a direct child
 * of its window, found or made by find and of, and repositions itself through an event filter on
 * the window's resizes. showMessage sets the text, fades in and starts a single-shot timer. The
 * timer's timeout calls clearMessage, which fades out while m_drawn still holds the old text, and
 * the area hides when the fade ends. The showFailure overloads log the error and turn it into
 * localized words. A refused over-quantity write goes through the coroutine showOverfilled, which
 * looks names up before showing anything.
 */
#include "ui/shared/message_area.h"

#include <QDebug>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "async_task.h"
#include "data/archive/quantity_limit.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "read_models.h"
#include "ui/shared/failure_text.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

namespace {

// Width limits of a message, and its distance to the window's edges.
constexpr int kMessageMinWidth = 344;
constexpr int kMessageMaxWidth = 672;
constexpr int kMargin = 16;
constexpr int kPaddingH = 16;
constexpr int kPaddingV = 14;
constexpr int kRadius = 4;
// Room for the soft shadow round the message.
constexpr int kShadow = 6;
constexpr int kMessageFadeMs = 150;
// Between the text and an action.
constexpr int kMessageActionGap = 8;

QFont messageFont()
{
    return Theme::current().text.font(TextRole::bodyMedium);
}

// Shows the refusal of an addition past the most a lot or wanted-list row holds, with that lot
// or row named as the views name it: the part and the colour from the catalogue, the place by
// its path. What cannot be looked up (no catalogue, a place gone meanwhile) is named by its
// number, or by an empty path. Nothing once the area (or the providers, at the end) has gone.
Task<> showOverfilled(MessageArea *area, Providers *providers, archive::QuantityLimitError refused, WriteAction action)
{
    // Each co_await below is followed by alive(), because the area or the providers may be
    // destroyed while a lookup is pending.
    const LifetimeGuard areaAlive(area, "L'area dei messaggi non c'è più");
    const LifetimeGuard providersAlive(providers, "I fornitori non ci sono più");
    const auto alive = [&] { return areaAlive.alive() && providersAlive.alive(); };
    // Starts from numeric names. Each name is replaced only when its lookup settled with a value
    // holding the key, so a failed lookup leaves the number instead of ending the coroutine.
    OverfilledNames names = namesByNumber(refused);
    QStringList partNums;
    partNums.append(refused.partNum());
    const QFuture<QHash<QString, catalog::CatalogPart>> partsAsked =
        providers->catalogRepoProvider().current()->partsByNums(partNums);
    const Settled<QHash<QString, catalog::CatalogPart>> parts = co_await settled(partsAsked);
    if (!alive())
        co_return;
    if (parts.value && parts.value->contains(refused.partNum()))
        names.part = partNameOf(refused.partNum(), parts.value->value(refused.partNum()));

    const QFuture<QHash<int, catalog::CatalogColor>> colorsAsked = providers->colorsByIdProvider().awaitValue(area);
    const Settled<QHash<int, catalog::CatalogColor>> colors = co_await settled(colorsAsked);
    if (!alive())
        co_return;
    if (colors.value && colors.value->contains(refused.colorId()))
        names.color = colorNameOf(refused.colorId(), colors.value->value(refused.colorId()));

    // The place is looked up only when the refusal names one.
    if (const std::optional<QString> placeId = refused.locationId()) {
        const QFuture<archive::LocationTree> treeAsked = providers->locationTreeProvider().awaitValue(area);
        const Settled<archive::LocationTree> tree = co_await settled(treeAsked);
        if (!alive())
            co_return;
        if (tree.value)
            names.place = tree.value->pathOf(*placeId);
    }
    area->showMessage(quantityLimitText(l10n::AppLocalizations::of(area), action, refused, names));
}

} // namespace

MessageArea::MessageArea(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("kelvaraMessageArea"));
    // A message has no action: clicks reach what lies below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Watches the window so that relayout runs on each of its resizes.
    window->installEventFilter(this);

    m_timer.setSingleShot(true);
    // A coarse timer may end a message up to 5% early.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MessageArea::clearMessage);
    m_fade.setDuration(kMessageFadeMs);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    // The end of a fade-in also lands here, with text still set; only a fade that ends with no
    // message hides the area.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_text.isEmpty())
            hide();
    });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        styleAction();
        relayout();
        update();
    });

    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("messageAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFocusPolicy(Qt::NoFocus);
    m_action->hide();
    styleAction();
    connect(m_action, &QPushButton::clicked, this, [this] {
        // A copy is taken because clearMessage resets m_act, and the callback must still run after
        // the message has closed.
        std::function<void()> act = m_act;
        clearMessage();
        if (act)
            act();
    });
}

void MessageArea::styleAction()
{
    const Theme &theme = Theme::current();
    m_action->setFont(theme.text.font(TextRole::labelLarge));
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }")
                                .arg(theme.messages().action.name()));
}

QPushButton *MessageArea::actionButton() const
{
    // Null while no message is shown, including during a fade-out, since clearMessage hides the
    // button.
    return m_action->isHidden() || m_text.isEmpty() ? nullptr : m_action;
}

MessageArea *MessageArea::find(const QWidget *context)
{
    if (!context)
        return nullptr;
    // Only direct children are searched, so an area belonging to a dialog parented to this window
    // is not taken for this window's area.
    return context->window()->findChild<MessageArea *>(QString(), Qt::FindDirectChildrenOnly);
}

MessageArea &MessageArea::of(const QWidget *context)
{
    Q_ASSERT(context);
    if (MessageArea *area = find(context))
        return *area;
    // Made on first use, parented to and owned by the window.
    return *new MessageArea(context->window());
}

void MessageArea::showMessage(const QString &text, std::chrono::milliseconds duration)
{
    showMessage(text, duration, QString(), {});
}

void MessageArea::showMessage(const QString &text, std::chrono::milliseconds duration, const QString &actionLabel,
                              std::function<void()> act)
{
    m_act = std::move(act);
    m_action->setText(actionLabel);
    m_action->setVisible(!actionLabel.isEmpty());
    // Clicks reach what lies below a message, unless it has an action to press.
    setAttribute(Qt::WA_TransparentForMouseEvents, actionLabel.isEmpty());
    // The old message's messageClosed is emitted before the new text replaces it.
    const bool replacing = !m_text.isEmpty();
    if (replacing)
        Q_EMIT messageClosed();
    m_text = text;
    // m_drawn is set too, so a message shown during the previous fade-out draws the new text.
    m_drawn = text;
    m_duration = duration;
    setAccessibleName(text);
    m_fade.stop();
    // Visible without text means the old message is fading out: the new one jumps to full opacity
    // instead of fading in from zero.
    if (replacing || isVisible()) {
        // A new message takes the place of the old one at once.
        m_opacity = 1;
    } else {
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        m_fade.start();
    }
    // Runs after the button's visibility is set, because the width depends on whether an action is
    // shown.
    relayout();
    show();
    raise();
    update();
    // Restarting the timer drops whatever time the previous message had left.
    m_timer.start(duration);
    Q_EMIT messageShown(text);
}

void MessageArea::clearMessage()
{
    m_timer.stop();
    // Repeated calls, and the timeout after a manual close, return here without a second signal.
    if (m_text.isEmpty())
        return;
    m_text.clear();
    m_act = {};
    // The text keeps its room while it fades out.
    m_action->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_fade.stop();
    // Fades from the current opacity, so closing during a fade-in does not jump to full opacity
    // first.
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(0.0);
    m_fade.start();
    Q_EMIT messageClosed();
}

void MessageArea::showFailure(const std::exception &error)
{
    logFailure("Operazione non riuscita:", error);
    showMessage(failureText(l10n::AppLocalizations::of(this), error));
}

void MessageArea::showFailure(const std::exception &error, const WriteAction &action)
{
    logFailure("Operazione non riuscita:", error);
    const auto *refused = dynamic_cast<const archive::QuantityLimitError *>(&error);
    // Only a QuantityLimitError with providers to look names up goes to the coroutine, which shows
    // its message later. Everything else is shown at once.
    if (refused && action.names) {
        showOverfilled(this, action.names, *refused, action);
        return;
    }
    showMessage(writeFailureText(l10n::AppLocalizations::of(this), action, error));
}

void MessageArea::showFailure(const QString &diagnostic,
                              const std::function<QString(const l10n::AppLocalizations &)> &words)
{
    qWarning().noquote() << "Operazione non riuscita:" << diagnostic;
    showMessage(words(l10n::AppLocalizations::of(this)));
}

void MessageArea::setBottomInset(int inset)
{
    m_bottomInset = qMax(0, inset);
    relayout();
}

bool MessageArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    // Returns false so the window still handles its own events.
    return false;
}

void MessageArea::relayout()
{
    const QWidget *window = parentWidget();
    const QFontMetrics metrics(messageFont());
    const int available = qMax(0, window->width() - 2 * kMargin);
    const int actionWidth = m_action->isHidden() ? 0 : m_action->sizeHint().width() + kMessageActionGap;
    // For example, text 400 wide with no action gives 400+32+1 = 433. That lies within 344 to 672,
    // so it is used unless the window is narrower than 465 (433 plus two margins).
    const int natural = metrics.horizontalAdvance(m_drawn) + actionWidth + 2 * kPaddingH + 1;
    const int width = qMin(available, qBound(kMessageMinWidth, natural, kMessageMaxWidth));
    // At least 1, so word wrapping never gets a zero width.
    const int textWidth = qMax(1, width - 2 * kPaddingH - actionWidth);
    const QRect textRect = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, m_drawn);
    // The height is at least 48 and at most a third of the window, but never below 48. A window
    // 120 high therefore allows only 48.
    const int maxHeight = qMax(48, window->height() / 3);
    const int height = qMin(maxHeight, qMax(48, textRect.height() + 2 * kPaddingV));
    const int x = (window->width() - width) / 2;
    const int y = window->height() - m_bottomInset - kMargin - height;
    // The widget extends kShadow beyond the body on each side, leaving room for the shadow drawn
    // in paintEvent.
    setGeometry(QRect(x, y, width, height).adjusted(-kShadow, -kShadow, kShadow, kShadow));
    if (!m_action->isHidden()) {
        const QSize button = m_action->sizeHint();
        // Coordinates are offset by kShadow into the body. The button sits half a padding from the
        // body's far edge, centred vertically.
        m_action->setGeometry(kShadow + width - kPaddingH / 2 - button.width(), kShadow + (height - button.height()) / 2,
                              button.width(), button.height());
    }
}

void MessageArea::paintEvent(QPaintEvent *)
{
    // Nothing is drawn once the text is gone or the fade has reached zero.
    if (m_drawn.isEmpty() || m_opacity <= 0)
        return;
    const Theme &theme = Theme::current();
    const MessageStyle style = theme.messages();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF body = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // A soft shadow: a few widening rounded outlines, faint, a little lower than the body.
    painter.setPen(Qt::NoPen);
    for (int i = kShadow; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(body.adjusted(-i * 0.5, -i * 0.3, i * 0.5, i * 0.8), kRadius + i * 0.5, kRadius + i * 0.5);
    }
    painter.setBrush(style.background);
    painter.drawRoundedRect(body, kRadius, kRadius);
    painter.setPen(style.text);
    painter.setFont(messageFont());
    // Depends on the button's label rather than its visibility, so the text rectangle keeps its
    // width while the button is hidden during a fade-out.
    const qreal actionWidth = m_action->text().isEmpty() ? 0 : m_action->width() + kMessageActionGap;
    const QRectF textRect = body.adjusted(kPaddingH, kPaddingV, -kPaddingH - actionWidth, -kPaddingV);
    // The clip reaches into the vertical padding, short of 2 pixels on each side, so wrapped text
    // taller than the body is cut inside it.
    painter.setClipRect(textRect.adjusted(0, -kPaddingV + 2, 0, kPaddingV - 2));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_drawn);
}

void showMessage(const QWidget *context, const QString &text, std::chrono::milliseconds duration)
{
    // Creates the window's area if it has none yet.
    MessageArea::of(context).showMessage(text, duration);
}

} // namespace kelvara::ui
