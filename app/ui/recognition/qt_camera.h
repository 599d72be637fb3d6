#pragma once

#include "ui/recognition/camera.h"

namespace kelvara::ui::recognition {

// The cameras through Qt Multimedia (GStreamer's video4linux source on Linux, Media Foundation
// on Windows). Refusals of the camera are reported with the code "CameraAccessDenied", other
// failures with "CameraError"; an opening that gets nowhere within 15 s fails with
// "CameraTimeout" rather than leaving the viewfinder waiting for ever.
class QtCameraSystem : public CameraSystem
{
public:
    QFuture<QList<CameraDescription>> availableCameras() override;
    CameraController *createController(const CameraDescription &camera) override;
};

} // namespace kelvara::ui::recognition
