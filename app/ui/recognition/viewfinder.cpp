/*
 * Draws a live camera preview on black, with overlays chosen by the viewfinder state: a message, a
 * busy bar while opening, and in preview a hint and an optional capture button. refresh recomputes
 * the state from the camera and listens for the controller's frames only while previewing; place
 * positions the children on each refresh and resize. paintEvent fits the latest frame into
 * previewArea and draws the focus marker and the hint's dark box under the label, and a left click
 * inside the preview asks the camera to focus there.
 */
#include "ui/recognition/viewfinder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/icons.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/shared/language.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::recognition {

namespace {

// Fixed by the design: the viewfinder is always dark, whatever the theme.
const QColor amber(0xFF, 0xC1, 0x07);
// In pixels: the hint box sits 16 from the sides and 12 from the top; the capture button is 68
// across, with its bottom 16 above the viewfinder's.
constexpr int hintEdge = 16;
constexpr int hintTop = 12;
constexpr int buttonSize = 68;
constexpr int buttonBottom = 16;

QLabel *whiteLabel(TextRole role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    setTextStyle(label, role);
    QPalette palette = label->palette();
    // White text on the always-dark viewfinder, whatever the theme palette says.
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// The round capture button: white at 85 % inside a white ring of 4, with a camera symbol.
class CaptureButton : public QAbstractButton
{
public:
    explicit CaptureButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(buttonSize, buttonSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 4-pixel pen, so the ring is not clipped at the edges.
        const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(Qt::white, 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(outer);
        QColor fill = Qt::white;
        // Pressed dims it to 65 %, hovering brightens it to 95 %.
        fill.setAlphaF(isDown() ? 0.65 : underMouse() ? 0.95 : 0.85);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Inset 6 from the ring's centre line, which leaves a 4-pixel gap inside the ring.
        painter.drawEllipse(outer.adjusted(6, 6, -6, -6));
        if (hasFocus()) {
            painter.setPen(QPen(amber, 2));
            painter.setBrush(Qt::NoBrush);
            // Keyboard focus shows as an amber ring just inside the edge.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        const QRect symbol(QPoint(), QSize(28, 28));
        // A 28-pixel symbol centred on the button.
        ui::icon(QStringLiteral("photo_camera"), QColor(0x20, 0x20, 0x20))
            .paint(&painter, symbol.translated(rect().center() - symbol.center()));
    }
};

} // namespace

Viewfinder::Viewfinder(LiveRecognitionCamera *camera, bool withCaptureButton, QWidget *parent)
    : QWidget(parent)
    , m_camera(camera)
{
    // paintEvent fills every pixel with black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_message = whiteLabel(TextRole::bodyLarge, this);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator with no progress value.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    m_hint = whiteLabel(TextRole::bodyMedium, this);
    // Taps on the hint reach the preview below it.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setContentsMargins(16, 10, 16, 10);
    // Without the button, place puts the hint at the bottom instead.
    if (withCaptureButton) {
        m_capture = new CaptureButton(this);
        connect(m_capture, &QAbstractButton::clicked, this, [this] {
            // With no camera the button does nothing.
            if (m_camera)
                m_camera->captureNow();
        });
    }
    // Runs again on each language change; refresh then rebuilds the message in the new language.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_hint->setText(l.photoLiveHintManual());
        if (m_capture) {
            m_capture->setToolTip(l.photoCaptureNow());
            m_capture->setAccessibleName(l.photoCaptureNow());
        }
        refresh();
    });
    if (m_camera)
        connect(m_camera, &LiveRecognitionCamera::changed, this, &Viewfinder::refresh);
    refresh();
}

QRectF Viewfinder::previewArea() const
{
    CameraController *controller = m_camera ? m_camera->controller() : nullptr;
    const QImage frame = controller ? controller->previewFrame() : QImage();
    // The latest frame's aspect, or 4:3 while none has arrived; previewRect fits it into the
    // widget.
    const double aspect = frame.isNull() ? 4.0 / 3.0 : double(frame.width()) / frame.height();
    return previewRect(QRectF(rect()), aspect);
}

void Viewfinder::refresh()
{
    CameraController *controller = m_camera ? m_camera->controller() : nullptr;
    const std::optional<CameraException> failure = m_camera ? m_camera->cameraFailure() : std::nullopt;
    // With no camera object the camera counts as neither missing nor initialized.
    m_state = viewfinderState(m_camera && m_camera->noCamera(), failure, controller && controller->isInitialized());
    // Before the viewfinder joins a window there are no texts yet; they come when it joins.
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this))
        m_message->setText(viewfinderMessage(m_state, failure, scope->localizations()));
    // Hidden while empty, as before the first texts arrive.
    m_message->setVisible(!m_message->text().isEmpty());
    m_progress->setVisible(m_state == ViewfinderState::opening);
    const bool preview = m_state == ViewfinderState::preview;
    m_hint->setVisible(preview);
    if (m_capture)
        m_capture->setVisible(preview);
    // Drops the previous frame connection on each refresh, so at most one exists, and none outside
    // preview.
    disconnect(m_frames);
    if (preview)
        m_frames = connect(controller, &CameraController::frameChanged, this, [this] { update(); });
    place();
    update();
}

void Viewfinder::place()
{
    m_message->setGeometry(rect().adjusted(32, 32, -32, -32));
    // Centred, using the bar's fixed width of 160 and its hinted height.
    m_progress->move((width() - m_progress->width()) / 2, (height() - m_progress->sizeHint().height()) / 2);
    // Not negative on a very narrow viewfinder.
    const int hintWidth = qMax(0, width() - 2 * hintEdge);
    // The wrapped text and the box's padding around it.
    const QMargins padding = m_hint->contentsMargins();
    // At least 1 wide, even when the padding takes all the room.
    const int textWidth = qMax(1, hintWidth - padding.left() - padding.right());
    // The wrapped text's height, measured in a 10000-high box so it is not cut: a 400-wide
    // viewfinder gives a 368-wide box and 336 for the text.
    const int hintHeight = m_hint->fontMetrics()
                               .boundingRect(QRect(0, 0, textWidth, 10000), Qt::AlignCenter | Qt::TextWordWrap, m_hint->text())
                               .height()
                         + padding.top() + padding.bottom();
    if (m_capture) {
        // With the button the hint goes to the top, leaving the bottom to the button.
        m_hint->setGeometry(hintEdge, hintTop, hintWidth, hintHeight);
        // Centred across, its bottom 16 above the viewfinder's.
        m_capture->move((width() - buttonSize) / 2, height() - buttonBottom - buttonSize);
    } else {
        m_hint->setGeometry(hintEdge, height() - hintEdge - hintHeight, hintWidth, hintHeight);
    }
}

void Viewfinder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void Viewfinder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Only black outside preview; the message and progress bar draw themselves over it.
    if (m_state != ViewfinderState::preview || !m_camera || !m_camera->controller())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF preview = previewArea();
    const QImage frame = m_camera->controller()->previewFrame();
    // A null frame leaves the preview area black.
    if (!frame.isNull())
        painter.drawImage(preview, frame);
    if (const std::optional<QPointF> point = m_camera->focusPoint()) {
        painter.setPen(QPen(amber, 2));
        painter.setBrush(Qt::NoBrush);
        // The marker is worked out relative to the preview, then moved onto it.
        painter.drawRoundedRect(focusMarkerRect(*point, preview.size()).translated(preview.topLeft()), 8, 8);
    }
    if (m_hint->isVisible()) {
        QColor box = Qt::black;
        box.setAlphaF(0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(box);
        // The hint's dark box is painted here, under the label, which draws only the text.
        painter.drawRoundedRect(QRectF(m_hint->geometry()), 12, 12);
    }
}

void Viewfinder::mouseReleaseEvent(QMouseEvent *event)
{
    const QRectF preview = previewArea();
    // Only a left click inside the preview while previewing; the point goes to the camera relative
    // to the preview's top-left, with the preview's size.
    if (event->button() == Qt::LeftButton && m_camera && m_state == ViewfinderState::preview
        && preview.contains(event->position()))
        m_camera->focusAt(event->position() - preview.topLeft(), preview.size());
    // The base class still gets the event after any focusing.
    QWidget::mouseReleaseEvent(event);
}

} // namespace kelvara::ui::recognition
