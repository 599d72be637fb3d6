#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "ui/recognition/viewfinder_layout.h"

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace kelvara::ui::recognition {

class LiveRecognitionCamera;

// The viewfinder of a LiveRecognitionCamera, on black: a message when there is no camera or it
// failed, a progress indicator while it opens, else the live preview at the camera's aspect
// ratio, which takes taps to focus and shows the amber focus marker, with the hint "Frame a part
// and press Capture now." over it (along the bottom; along the top when the round capture button
// stands at the bottom). Made by LiveRecognitionCamera::buildViewfinder.
class Viewfinder : public QWidget
{
    Q_OBJECT
public:
    Viewfinder(LiveRecognitionCamera *camera, bool withCaptureButton, QWidget *parent = nullptr);

    // The state, for tests and screens.
    ViewfinderState state() const { return m_state; }
    // Where the preview is drawn, in the viewfinder's coordinates.
    QRectF previewArea() const;
    QLabel *messageLabel() const { return m_message; }
    QLabel *hintLabel() const { return m_hint; }
    QProgressBar *progress() const { return m_progress; }
    // Null without the capture button.
    QAbstractButton *captureButton() const { return m_capture; }

    QSize sizeHint() const override { return {640, 480}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    void place();

    QPointer<LiveRecognitionCamera> m_camera;
    ViewfinderState m_state = ViewfinderState::opening;
    QMetaObject::Connection m_frames;
    QLabel *m_message;
    QProgressBar *m_progress;
    QLabel *m_hint;
    QAbstractButton *m_capture = nullptr;
};

} // namespace kelvara::ui::recognition
