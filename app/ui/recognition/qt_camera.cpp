/*
 * Implements the camera system on Qt Multimedia: it lists the video inputs as camera descriptions
 * and wraps one device in a controller. The controller joins a camera, an image capture and a
 * video sink in one capture session. initialize picks a format, starts the camera and settles its
 * promise when the camera turns active, reports an error or the timer runs out, whichever comes
 * first. Preview frames come through the sink and are converted to images only when read. Each
 * picture is saved to a temporary JPEG, and its future is settled by the capture's saved or error
 * signal, matched by request id.
 */
#include "ui/recognition/qt_camera.h"

#include <cmath>
#include <map>
#include <optional>

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPromise>
#include <QTimer>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoSink>

namespace kelvara::ui::recognition {

namespace {

// In milliseconds; the timeout message divides it back into seconds.
constexpr int openingTimeoutMs = 15000;

CameraException cameraFailure(const QString &description)
{
    // The message text is all there is to tell a refusal from other failures: any of these words,
    // in any case, makes it CameraAccessDenied.
    const QString lower = description.toLower();
    const bool refused = lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("denied"))
                      || lower.contains(QLatin1String("not authorized"));
    return CameraException(refused ? QStringLiteral("CameraAccessDenied") : QStringLiteral("CameraError"), description);
}

bool isYuv420(QVideoFrameFormat::PixelFormat format)
{
    return format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21
        || format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
}

// The "high" preset: the format nearest 1280 × 720, a YUV 4:2:0 one among equals.
std::optional<QCameraFormat> highFormat(const QCameraDevice &device)
{
    std::optional<QCameraFormat> best;
    double bestCost = 0;
    for (const QCameraFormat &format : device.videoFormats()) {
        const QSize size = format.resolution();
        // Relative difference in pixel count: 1920×1080 costs 1.25 and 640×480 about 0.67, so
        // 640×480 wins.
        double cost = std::abs(size.width() * size.height() - 1280.0 * 720.0) / (1280.0 * 720.0);
        // The penalty only breaks near ties: a format that is not YUV 4:2:0 at exactly 1280×720
        // (0.01) still beats a YUV one at 1024×768 (about 0.15).
        if (!isYuv420(format.pixelFormat()))
            cost += 0.01;
        // Strict less-than keeps the first of equally costly formats; a device without formats
        // gives nullopt.
        if (!best || cost < bestCost) {
            best = format;
            bestCost = cost;
        }
    }
    return best;
}

class QtCameraController : public CameraController
{
public:
    explicit QtCameraController(const QCameraDevice &device, const CameraDescription &description)
        : m_device(device)
        , m_description(description)
    {
        // Children of the controller, so they are deleted with it.
        m_camera = new QCamera(device, this);
        m_capture = new QImageCapture(this);
        m_sink = new QVideoSink(this);
        m_capture->setFileFormat(QImageCapture::JPEG);
        m_capture->setQuality(QImageCapture::HighQuality);
        m_session.setCamera(m_camera);
        m_session.setImageCapture(m_capture);
        m_session.setVideoSink(m_sink);
        m_openingTimer.setSingleShot(true);

        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // Converted when painted, so frames that are never shown cost nothing.
            m_frame = frame;
            // Drops the cached conversion, so the next previewFrame converts this frame.
            m_image = QImage();
            Q_EMIT frameChanged();
        });
        connect(m_camera, &QCamera::activeChanged, this, [this](bool active) {
            // Only an activation during an opening counts; m_initialized stays true after that.
            if (active && m_opening) {
                m_initialized = true;
                settleOpening(std::nullopt);
            }
        });
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &message) {
            if (m_opening)
                settleOpening(cameraFailure(message));
        });
        // When the timer wins, a later activation or error finds no promise and changes nothing.
        connect(&m_openingTimer, &QTimer::timeout, this, [this] {
            settleOpening(CameraException(QStringLiteral("CameraTimeout"),
                                          QStringLiteral("the camera did not start within %1 s").arg(openingTimeoutMs / 1000)));
        });
        connect(m_capture, &QImageCapture::imageSaved, this, [this](int id, const QString &fileName) {
            // Settles only requests this controller still tracks; release clears m_pictures, after
            // which capture signals are ignored.
            if (auto promise = m_pictures.find(id); promise != m_pictures.end()) {
                promise->second.addResult(fileName);
                promise->second.finish();
                m_pictures.erase(promise);
                // Once settled, the file is the caller's, so the destructor no longer removes it.
                m_picturePaths.erase(id);
            }
        });
        connect(m_capture, &QImageCapture::errorOccurred, this, [this](int id, QImageCapture::Error, const QString &message) {
            if (auto promise = m_pictures.find(id); promise != m_pictures.end()) {
                promise->second.setException(std::make_exception_ptr(cameraFailure(message)));
                promise->second.finish();
                m_pictures.erase(promise);
                m_picturePaths.erase(id);
            }
        });
    }

    ~QtCameraController() override
    {
        // Pictures still being taken when the camera went have nobody to read them.
        for (const auto &[id, path] : m_picturePaths)
            QFile::remove(path);
    }

    CameraDescription description() const override { return m_description; }

    QFuture<void> initialize() override
    {
        m_opening.emplace();
        m_opening->start();
        // Taken before the camera starts, because settleOpening may drop the promise within this
        // call.
        QFuture<void> future = m_opening->future();
        // Without a chosen format the device's own stays; the capture resolution follows the
        // chosen preview format.
        if (const std::optional<QCameraFormat> format = highFormat(m_device)) {
            m_camera->setCameraFormat(*format);
            m_capture->setResolution(format->resolution());
        }
        m_openingTimer.start(openingTimeoutMs);
        m_camera->start();
        // An error already set right after start settles the opening here; settleOpening ignores
        // any later settlement.
        if (m_camera->error() != QCamera::NoError)
            settleOpening(cameraFailure(m_camera->errorString()));
        return future;
    }

    bool isInitialized() const override { return m_initialized; }
    QImage previewFrame() const override
    {
        // Converted lazily and cached in the mutable m_image until the next frame clears it.
        if (m_image.isNull() && m_frame.isValid())
            m_image = m_frame.toImage();
        return m_image;
    }

    QFuture<QString> takePicture() override
    {
        // Fails at once with CameraNotReady rather than queuing a capture.
        if (!m_capture->isReadyForCapture())
            return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(
                CameraException(QStringLiteral("CameraNotReady"), QStringLiteral("the camera is not ready to take a picture"))));
        // A fresh UUID in the temporary directory gives each picture its own file.
        const QString path = QDir(QDir::tempPath())
                                 .filePath(QStringLiteral("kelvara-capture-%1.jpg")
                                               .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        const int id = m_capture->captureToFile(path);
        // Recorded by id, so the destructor can remove files whose pictures never settled.
        m_picturePaths[id] = path;
        // Creates the promise inside the map, where it lives until a capture signal or release
        // removes it.
        QPromise<QString> &promise = m_pictures[id];
        promise.start();
        return promise.future();
    }

    bool focusPointSupported() const override
    {
        return m_camera->supportedFeatures().testFlag(QCamera::Feature::CustomFocusPoint);
    }
    // Qt Multimedia sets exposure by compensation only, never at a point.
    bool exposurePointSupported() const override { return false; }
    void setAutoFocus() override
    {
        // A camera without auto focus keeps its current mode.
        if (m_camera->isFocusModeSupported(QCamera::FocusModeAuto))
            m_camera->setFocusMode(QCamera::FocusModeAuto);
    }
    void setFocusPoint(QPointF point) override { m_camera->setCustomFocusPoint(point); }
    // Does nothing, matching exposurePointSupported.
    void setExposurePoint(QPointF) override {}

    QFuture<void> release() override
    {
        // A pending opening fails with CameraClosed; one already settled is left alone.
        settleOpening(CameraException(QStringLiteral("CameraClosed"), QStringLiteral("the camera was closed")));
        m_pictures.clear(); // their futures end cancelled
        // Stops frames reaching this controller while it waits to be deleted.
        m_sink->disconnect(this);
        m_camera->stop();
        // Deleted from the event loop, so the caller must not use the controller after release;
        // its destructor then removes unsettled capture files.
        deleteLater();
        return QtFuture::makeReadyFuture();
    }

private:
    // The one place an opening ends: it stops the timer, settles with or without an exception and
    // drops the promise, so the first of activation, error, timeout or release decides the
    // outcome.
    void settleOpening(const std::optional<CameraException> &failure)
    {
        if (!m_opening)
            return;
        m_openingTimer.stop();
        if (failure)
            m_opening->setException(std::make_exception_ptr(*failure));
        m_opening->finish();
        m_opening.reset();
    }

    QCameraDevice m_device;
    CameraDescription m_description;
    QMediaCaptureSession m_session;
    QCamera *m_camera;
    QImageCapture *m_capture;
    QVideoSink *m_sink;
    QVideoFrame m_frame;
    mutable QImage m_image;
    bool m_initialized = false;
    std::optional<QPromise<void>> m_opening;
    QTimer m_openingTimer;
    std::map<int, QPromise<QString>> m_pictures;
    std::map<int, QString> m_picturePaths;
};

} // namespace

QFuture<QList<CameraDescription>> QtCameraSystem::availableCameras()
{
    QList<CameraDescription> cameras;
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        // Positions other than back and front map to unknown.
        const CameraFacing facing = device.position() == QCameraDevice::BackFace    ? CameraFacing::back
                                  : device.position() == QCameraDevice::FrontFace ? CameraFacing::front
                                                                                   : CameraFacing::unknown;
        // The device id read as Latin-1 becomes the camera's id; createController compares ids the
        // same way.
        cameras.append({QString::fromLatin1(device.id()), device.description(), facing});
    }
    return QtFuture::makeReadyFuture(cameras);
}

CameraController *QtCameraSystem::createController(const CameraDescription &camera)
{
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        if (QString::fromLatin1(device.id()) == camera.id)
            return new QtCameraController(device, camera);
    // Gone since it was listed: the opening fails with the camera's own error.
    return new QtCameraController(QCameraDevice(), camera);
}

} // namespace kelvara::ui::recognition
