#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

#include "recognition/photo_recognition.h"
#include "ui/recognition/camera.h"

class QWidget;

namespace kelvara::ui::recognition {

class Viewfinder;

// The camera half of a recognition page: opens a camera when the page opens, shows the live
// picture (buildViewfinder), takes a picture on request, keeps at most one photo in flight and
// releases the camera when the page goes. What happens to a photo is the page's business: every
// photo, taken with the camera or chosen as a file, goes to the page's `onPhoto` through
// processPhoto. Every step after a wait first checks that the page still exists. UI thread.
//
//   m_camera = new LiveRecognitionCamera(this, [this](const RecognitionPhoto &photo) { return recognise(photo); });
//   layout->addWidget(m_camera->buildViewfinder(/*withCaptureButton=*/false));
//   chooseFile → pickRecognitionPhoto(...).then(this, [this](auto photo) { if (photo) m_camera->processPhoto(*photo); });
class LiveRecognitionCamera : public QObject
{
    Q_OBJECT
public:
    using OnPhoto = std::function<QFuture<void>(const kelvara::recognition::RecognitionPhoto &photo)>;

    // How long the focus marker stays after the last tap.
    static constexpr std::chrono::milliseconds focusMarkerTime{1200};

    // Part of `page`'s state, deleted with it (which releases the camera without waiting). Starts
    // opening a camera of `cameras` at once.
    LiveRecognitionCamera(QWidget *page, OnPhoto onPhoto, CameraSystem &cameras = cameraSystem());
    ~LiveRecognitionCamera() override;

    // Opens the camera again after closeCamera (nothing when one is open or opening).
    void openCamera();
    // Takes the camera away at once and ends when it is released; a camera still opening is
    // released as soon as it is ready.
    QFuture<void> closeCamera();
    // Takes a picture and processes it, unless a photo is in flight or no camera is open. A camera
    // failure shows "Can't use the camera: …" for 4 s.
    void captureNow();
    // Runs `onPhoto` for the photo and ends with it (failing when it fails); while a photo is in
    // flight it drops this one and ends at once.
    QFuture<void> processPhoto(const kelvara::recognition::RecognitionPhoto &photo);
    // The viewfinder of this camera; the photo batch page shows it with its own round capture
    // button, the single-photo page without.
    Viewfinder *buildViewfinder(bool withCaptureButton, QWidget *parent = nullptr);
    // Whether pictures are taken automatically when a part stays still: never on the desktop,
    // where every picture is taken by the user.
    bool autoCapture() const { return false; }
    // A tap at `position` on a preview of `previewSize`: focus (and exposure) there, and the
    // marker shows until 1200 ms after the last tap.
    void focusAt(QPointF position, QSizeF previewSize);

    // --- the state ---
    // The open camera, none while opening, after a failure and after closeCamera.
    CameraController *controller() const { return m_controller; }
    const std::optional<CameraException> &cameraFailure() const { return m_failure; }
    bool noCamera() const { return m_noCamera; }
    bool isBusy() const { return m_busy; }
    bool isClosed() const { return m_closed; }
    // The last tap while the marker shows, as fractions of the preview.
    std::optional<QPointF> focusPoint() const { return m_focusPoint; }
    // Until the marker hides; negative when it does not show.
    std::chrono::milliseconds focusMarkerRemaining() const;

Q_SIGNALS:
    // The state changed: the viewfinder and the page show it anew.
    void changed();

private:
    void startOpening();
    void onCamerasListed(const QList<CameraDescription> &cameras);
    void onOpened(CameraController *controller);
    void onOpeningFailed(const CameraException &failure);
    void setBusy(bool busy);
    void showCameraFailed(const QString &text);

    QPointer<QWidget> m_page;
    OnPhoto m_onPhoto;
    CameraSystem &m_cameras;
    QPointer<CameraController> m_controller;
    std::optional<CameraException> m_failure;
    bool m_noCamera = false;
    bool m_busy = false;
    bool m_closed = false;
    bool m_opening = false;
    std::optional<QPointF> m_focusPoint;
    QTimer m_focusTimer;
};

} // namespace kelvara::ui::recognition
