#pragma once

#include <optional>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QPromise>

#include "ui/recognition/camera.h"

// A stand-in for the computer's cameras, for tests and screenshots: the cameras it lists, the
// failures it reports and when its openings end are set by hand; it shows a still picture as
// its preview and writes that picture as a JPEG file when asked for one.
namespace kelvara::ui::recognition {

class FakeCameraController;

class FakeCameraSystem : public CameraSystem
{
public:
    FakeCameraSystem();
    ~FakeCameraSystem() override;

    // --- what it does ---
    QList<CameraDescription> cameras;
    // Fails listing, opening or taking a picture with this.
    std::optional<CameraException> listFailure;
    std::optional<CameraException> openFailure;
    std::optional<CameraException> pictureFailure;
    // Openings wait for finishOpenings() instead of ending in the next turn of the event loop.
    bool holdOpenings = false;
    bool focusPointSupported = true;
    bool exposurePointSupported = true;
    // The preview and every picture (a 4:3 one unless set).
    QImage frame;

    // Ends every opening held so far.
    void finishOpenings();

    // --- what happened ---
    // Every controller made, in order; null once it was released and deleted.
    QList<QPointer<FakeCameraController>> controllers;
    int releases = 0;
    int picturesTaken = 0;
    // The files of the pictures taken, in order.
    QStringList pictureFiles;
    QList<QPointF> focusPoints;
    QList<QPointF> exposurePoints;
    int autoFocusRequests = 0;

    QFuture<QList<CameraDescription>> availableCameras() override;
    CameraController *createController(const CameraDescription &camera) override;
};

class FakeCameraController : public CameraController
{
    Q_OBJECT
public:
    FakeCameraController(FakeCameraSystem &system, const CameraDescription &camera);

    CameraDescription description() const override { return m_camera; }
    QFuture<void> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    QImage previewFrame() const override;
    QFuture<QString> takePicture() override;
    bool focusPointSupported() const override;
    bool exposurePointSupported() const override;
    void setAutoFocus() override;
    void setFocusPoint(QPointF point) override;
    void setExposurePoint(QPointF point) override;
    QFuture<void> release() override;

    // Ends a held opening now.
    void finishOpening();

private:
    FakeCameraSystem *m_system;
    CameraDescription m_camera;
    std::optional<QPromise<void>> m_opening;
    bool m_initialized = false;
    bool m_released = false;
};

} // namespace kelvara::ui::recognition
