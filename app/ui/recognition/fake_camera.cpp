/*
 * Fakes the cameras for tests. The system holds the settings every controller reads (failures,
 * frame, support flags) and the records every controller writes (points, counts, picture files). A
 * controller's initialize() returns a promise's future that finishOpening() ends, either in the
 * next event-loop turn or, with holdOpenings, when the test calls finishOpenings(). takePicture()
 * saves the shared frame as a JPEG in the temp directory and delivers its path a turn later, and
 * release() counts and schedules the controller's deletion. The system's destructor deletes
 * controllers still alive and removes every picture file.
 */
#include "ui/recognition/fake_camera.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QUuid>

namespace kelvara::ui::recognition {

namespace {

// A part on a light table, so the preview looks like one.
QImage defaultFrame()
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe4, 0xdc));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc9, 0x1a, 0x09));
    painter.drawRoundedRect(QRectF(220, 170, 200, 120), 8, 8);
    painter.setBrush(QColor(0xb0, 0x14, 0x06));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            painter.drawEllipse(QPointF(245 + column * 50, 205 + row * 50), 16, 16);
    return image;
}

} // namespace

FakeCameraSystem::FakeCameraSystem()
    : frame(defaultFrame())
{
}

FakeCameraSystem::~FakeCameraSystem()
{
    // For a controller already released and deleted the QPointer gives null, and deleting null
    // does nothing.
    for (const QPointer<FakeCameraController> &controller : controllers)
        delete controller.data();
    for (const QString &file : pictureFiles)
        QFile::remove(file);
}

void FakeCameraSystem::finishOpenings()
{
    for (const QPointer<FakeCameraController> &controller : controllers)
        if (controller)
            controller->finishOpening();
}

QFuture<QList<CameraDescription>> FakeCameraSystem::availableCameras()
{
    if (listFailure)
        return QtFuture::makeExceptionalFuture<QList<CameraDescription>>(std::make_exception_ptr(*listFailure));
    return QtFuture::makeReadyFuture(cameras);
}

CameraController *FakeCameraSystem::createController(const CameraDescription &camera)
{
    auto *controller = new FakeCameraController(*this, camera);
    controllers.append(controller);
    return controller;
}

FakeCameraController::FakeCameraController(FakeCameraSystem &system, const CameraDescription &camera)
    : m_system(&system)
    , m_camera(camera)
{
}

QFuture<void> FakeCameraController::initialize()
{
    // A call while an opening is pending replaces its promise; the destroyed unfinished promise
    // cancels its future.
    m_opening.emplace();
    m_opening->start();
    QFuture<void> future = m_opening->future();
    if (!m_system->holdOpenings)
        QTimer::singleShot(0, this, &FakeCameraController::finishOpening);
    return future;
}

void FakeCameraController::finishOpening()
{
    // With no opening pending there is nothing to end, so a second call, or finishOpenings() after
    // the timer already ran, does nothing.
    if (!m_opening)
        return;
    // The failure is read when the opening ends, so with held openings a test can set openFailure
    // after initialize().
    if (m_system->openFailure)
        m_opening->setException(std::make_exception_ptr(*m_system->openFailure));
    else
        m_initialized = true;
    m_opening->finish();
    m_opening.reset();
}

QImage FakeCameraController::previewFrame() const
{
    return m_initialized ? m_system->frame : QImage();
}

QFuture<QString> FakeCameraController::takePicture()
{
    if (m_system->pictureFailure)
        return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(*m_system->pictureFailure));
    ++m_system->picturesTaken;
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("kelvara-fake-capture-%1.jpg")
                                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // Quality 85. A null frame saves no file, yet its path is still recorded and delivered.
    m_system->frame.save(path, "JPEG", 85);
    m_system->pictureFiles.append(path);
    // A camera takes a moment: the file comes in a later turn of the event loop.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QTimer::singleShot(0, this, [promise, path] {
        promise->addResult(path);
        promise->finish();
    });
    return promise->future();
}

bool FakeCameraController::focusPointSupported() const
{
    return m_system->focusPointSupported;
}

bool FakeCameraController::exposurePointSupported() const
{
    return m_system->exposurePointSupported;
}

void FakeCameraController::setAutoFocus()
{
    ++m_system->autoFocusRequests;
}

void FakeCameraController::setFocusPoint(QPointF point)
{
    m_system->focusPoints.append(point);
}

void FakeCameraController::setExposurePoint(QPointF point)
{
    m_system->exposurePoints.append(point);
}

QFuture<void> FakeCameraController::release()
{
    // Only the first release counts and schedules deletion; later calls just return a finished
    // future.
    if (!m_released) {
        m_released = true;
        ++m_system->releases;
        deleteLater();
    }
    return QtFuture::makeReadyFuture();
}

} // namespace kelvara::ui::recognition
