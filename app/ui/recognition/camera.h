#pragma once

#include <stdexcept>

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

// The platform's cameras, as the live recognition uses them: list them, open one with a live
// preview, set its focus and exposure point, take a picture into a file. Qt Multimedia serves
// the program (qt_camera.h); tests and screenshots use a fake (fake_camera.h).
namespace kelvara::ui::recognition {

// A failure that a camera reported, with its code ("CameraAccessDenied" when the user or the
// system refused the camera: every refusal's code begins with "CameraAccess") and description.
class CameraException : public std::runtime_error
{
public:
    CameraException(const QString &code, const QString &description);

    QString code() const { return m_code; }
    QString description() const { return m_description; }
    // The description, or the code when there is none: what the messages show.
    QString text() const { return m_description.isEmpty() ? m_code : m_description; }

private:
    QString m_code;
    QString m_description;
};

enum class CameraFacing { unknown, back, front };

struct CameraDescription
{
    QString id;
    QString name;
    CameraFacing facing = CameraFacing::unknown;

    bool operator==(const CameraDescription &) const = default;
};

// One opened camera. Made by CameraSystem::createController; it is its caller's until release(),
// after which it deletes itself. UI thread only.
class CameraController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual CameraDescription description() const = 0;
    // Starts the camera with a high-resolution preview, no audio and YUV 4:2:0 frames where
    // the camera offers them; fails with CameraException.
    virtual QFuture<void> initialize() = 0;
    virtual bool isInitialized() const = 0;
    // The latest preview frame; null before the first.
    virtual QImage previewFrame() const = 0;
    // Takes a picture into a file of its own and gives the file's path; the caller deletes the
    // file. Fails with CameraException.
    virtual QFuture<QString> takePicture() = 0;
    // Points as fractions of the preview's width and height.
    virtual bool focusPointSupported() const = 0;
    virtual bool exposurePointSupported() const = 0;
    virtual void setAutoFocus() = 0;
    virtual void setFocusPoint(QPointF point) = 0;
    virtual void setExposurePoint(QPointF point) = 0;
    // Stops the camera and frees it; the future ends when it is released, and the controller
    // is deleted then.
    virtual QFuture<void> release() = 0;

Q_SIGNALS:
    // A new preview frame arrived.
    void frameChanged();
};

// The cameras of the computer.
class CameraSystem
{
public:
    virtual ~CameraSystem() = default;

    // In the platform's order; fails with CameraException.
    virtual QFuture<QList<CameraDescription>> availableCameras() = 0;
    virtual CameraController *createController(const CameraDescription &camera) = 0;
};

// The program's cameras: the one set with setCameraSystem, else Qt Multimedia's.
CameraSystem &cameraSystem();
// Makes `system` (kept by the caller) the program's cameras; null goes back to Qt Multimedia's.
void setCameraSystem(CameraSystem *system);

} // namespace kelvara::ui::recognition
