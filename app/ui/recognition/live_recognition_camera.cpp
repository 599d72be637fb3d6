/*
 * Runs the live camera of a recognition page. On construction it lists the cameras, prefers a
 * back-facing one, opens it and publishes it as the controller, emitting changed() after each
 * state change so the viewfinder redraws. Continuations run on the application object and hold
 * this object through a QPointer, so after the page is gone they only clean up. captureNow() takes
 * a picture, reads and deletes its file and hands the bytes through processPhoto() to the page's
 * callback, with m_busy allowing one capture or photo at a time.
 */
#include "ui/recognition/live_recognition_camera.h"

#include <algorithm>
#include <stdexcept>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "l10n/app_localizations.h"
#include "ui/recognition/viewfinder.h"
#include "ui/recognition/viewfinder_layout.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::RecognitionPhoto;

namespace {

// The picture's bytes and name; the file is deleted at once, so no pictures pile up on disk.
RecognitionPhoto takeOutPicture(const QString &path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    const QString error = file.errorString();
    // A file that opened but then failed while reading also counts as unreadable.
    const bool read = opened && file.error() == QFileDevice::NoError;
    file.close();
    // Removed whether or not it could be read.
    QFile::remove(path);
    if (!read)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error).toStdString());
    return RecognitionPhoto{bytes, QFileInfo(path).fileName()};
}

CameraException asCameraException(const std::exception &failure)
{
    // No code, so text() shows the exception's message.
    return CameraException(QString(), QString::fromUtf8(failure.what()));
}

// The failure a finished future holds, none after a success. (Failures are read here rather than
// with onFailed, which crashes in Qt 6.4 when the future it follows was cancelled.)
template<class T>
std::optional<CameraException> failureOf(QFuture<T> done)
{
    try {
        // The future has already finished; waiting rethrows the exception it holds, which is how
        // its failure is read.
        done.waitForFinished();
    } catch (const CameraException &failure) {
        return failure;
    } catch (const std::exception &failure) {
        return asCameraException(failure);
    }
    return std::nullopt;
}

} // namespace

LiveRecognitionCamera::LiveRecognitionCamera(QWidget *page, OnPhoto onPhoto, CameraSystem &cameras)
    : QObject(page)
    , m_page(page)
    , m_onPhoto(std::move(onPhoto))
    , m_cameras(cameras)
{
    m_focusTimer.setSingleShot(true);
    // When the marker time runs out, the focus point is dropped and the viewfinder told.
    connect(&m_focusTimer, &QTimer::timeout, this, [this] {
        m_focusPoint.reset();
        Q_EMIT changed();
    });
    // Opening starts at once; the page need not call openCamera() first.
    startOpening();
}

LiveRecognitionCamera::~LiveRecognitionCamera()
{
    m_focusTimer.stop();
    // The release's future is not awaited; the controller deletes itself once released.
    if (m_controller)
        m_controller->release();
}

void LiveRecognitionCamera::openCamera()
{
    m_closed = false;
    // Only when no camera is open and no opening is under way, so repeated calls open once.
    if (!m_controller && !m_opening)
        startOpening();
}

QFuture<void> LiveRecognitionCamera::closeCamera()
{
    m_closed = true;
    // The controller is unpublished before it is released; an opening still running sees m_closed
    // and releases its own controller.
    CameraController *controller = m_controller;
    m_controller = nullptr;
    Q_EMIT changed();
    return controller ? controller->release() : QtFuture::makeReadyFuture();
}

void LiveRecognitionCamera::startOpening()
{
    m_opening = true;
    QPointer<LiveRecognitionCamera> self(this);
    // Continuations run on qApp rather than this object, so they still run after the page is gone,
    // and the QPointer then makes them return.
    m_cameras.availableCameras()
        .then(qApp,
              [self](const QFuture<QList<CameraDescription>> &listed) {
                  if (!self)
                      return;
                  if (const std::optional<CameraException> failure = failureOf(listed))
                      self->onOpeningFailed(*failure);
                  else
                      self->onCamerasListed(listed.result());
              })
        .onCanceled(qApp, [self] {
            if (self)
                self->m_opening = false;
        });
}

void LiveRecognitionCamera::onCamerasListed(const QList<CameraDescription> &cameras)
{
    if (cameras.isEmpty()) {
        m_opening = false;
        m_noCamera = true;
        Q_EMIT changed();
        return;
    }
    // With [front, back] the back camera opens; with [front, unknown] the first listed, the front
    // one.
    auto chosen = std::find_if(cameras.cbegin(), cameras.cend(),
                               [](const CameraDescription &camera) { return camera.facing == CameraFacing::back; });
    QPointer<CameraController> controller = m_cameras.createController(chosen != cameras.cend() ? *chosen : cameras.first());
    QPointer<LiveRecognitionCamera> self(this);
    // Whatever happens to the page meanwhile, the controller made here is either published or
    // released.
    controller->initialize()
        .then(qApp,
              [self, controller](const QFuture<void> &initialized) {
                  const std::optional<CameraException> failure = failureOf(initialized);
                  // On failure, a destroyed page or a close during opening, the new controller is
                  // released rather than left open.
                  if (failure || !self || self->m_closed) {
                      if (controller)
                          controller->release();
                      if (self && failure)
                          self->onOpeningFailed(*failure);
                      else if (self)
                          self->m_opening = false;
                      return;
                  }
                  // If the controller was deleted meanwhile, the QPointer is null and the opening
                  // ends without a camera.
                  if (controller)
                      self->onOpened(controller);
                  else
                      self->m_opening = false;
              })
        .onCanceled(qApp, [self] {
            if (self)
                self->m_opening = false;
        });
}

void LiveRecognitionCamera::onOpened(CameraController *controller)
{
    m_opening = false;
    m_controller = controller;
    m_failure.reset();
    Q_EMIT changed();
}

void LiveRecognitionCamera::onOpeningFailed(const CameraException &failure)
{
    m_opening = false;
    m_failure = failure;
    Q_EMIT changed();
}

void LiveRecognitionCamera::captureNow()
{
    // Nothing happens while no camera is open or while a picture or photo is in progress.
    if (!m_controller || m_busy)
        return;
    setBusy(true);
    QPointer<LiveRecognitionCamera> self(this);
    m_controller->takePicture()
        .then(qApp,
              [self](const QFuture<QString> &taken) {
                  // The file is read and deleted also when the page has gone.
                  std::optional<RecognitionPhoto> photo;
                  std::optional<CameraException> failure = failureOf(taken);
                  if (!failure) {
                      try {
                          photo = takeOutPicture(taken.result());
                      } catch (const std::exception &error) {
                          // A picture that cannot be read is said too, rather than lost in silence.
                          failure = asCameraException(error);
                      }
                  }
                  // The file was already read and deleted above, so returning here leaves nothing
                  // on disk.
                  if (!self)
                      return;
                  // Busy is cleared first, or processPhoto() would return at once.
                  self->setBusy(false);
                  if (photo)
                      self->processPhoto(*photo);
                  else
                      self->showCameraFailed(failure->text());
              })
        .onCanceled(qApp, [self] {
            if (self)
                self->setBusy(false);
        });
}

QFuture<void> LiveRecognitionCamera::processPhoto(const RecognitionPhoto &photo)
{
    // A photo arriving while another is handled is dropped with a finished future.
    if (m_busy)
        return QtFuture::makeReadyFuture();
    setBusy(true);
    QPointer<LiveRecognitionCamera> self(this);
    QFuture<void> handled;
    try {
        handled = m_onPhoto(photo);
    } catch (...) {
        setBusy(false);
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
    return handled
        .then(qApp,
              [self](QFuture<void> done) {
                  if (self)
                      self->setBusy(false);
                  done.waitForFinished(); // passes a failure on
              })
        .onCanceled(qApp, [self] {
            if (self)
                self->setBusy(false);
        });
}

Viewfinder *LiveRecognitionCamera::buildViewfinder(bool withCaptureButton, QWidget *parent)
{
    return new Viewfinder(this, withCaptureButton, parent);
}

void LiveRecognitionCamera::focusAt(QPointF position, QSizeF previewSize)
{
    if (!m_controller)
        return;
    const std::optional<QPointF> point = focusPointAt(position, previewSize);
    // Without a point there is no focus and no marker.
    if (!point)
        return;
    m_focusPoint = point;
    // A new tap restarts the timer, so the marker shows for focusMarkerTime from the latest tap.
    m_focusTimer.start(focusMarkerTime);
    Q_EMIT changed();
    // Failures of the camera here change nothing: the marker shows all the same.
    try {
        if (m_controller->focusPointSupported()) {
            m_controller->setAutoFocus();
            m_controller->setFocusPoint(*point);
        }
        if (m_controller->exposurePointSupported())
            m_controller->setExposurePoint(*point);
    } catch (const std::exception &) {
    }
}

std::chrono::milliseconds LiveRecognitionCamera::focusMarkerRemaining() const
{
    // Minus one millisecond means no marker is showing.
    return m_focusTimer.isActive() ? m_focusTimer.remainingTimeAsDuration() : std::chrono::milliseconds(-1);
}

void LiveRecognitionCamera::setBusy(bool busy)
{
    // changed() is emitted only on a real change.
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void LiveRecognitionCamera::showCameraFailed(const QString &text)
{
    // Once the page is gone the message is dropped.
    if (m_page)
        showMessage(m_page, l10n::AppLocalizations::of(m_page).photoCameraFailed(text));
}

} // namespace kelvara::ui::recognition
