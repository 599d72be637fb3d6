/*
 * Picks the program's cameras: a system set with setCameraSystem wins, otherwise a Qt Multimedia
 * system built on first use and kept until exit.
 */
#include "ui/recognition/camera.h"

#include "ui/recognition/qt_camera.h"

namespace kelvara::ui::recognition {

// The base message is the description, or the code when that is empty, as text() gives it.
CameraException::CameraException(const QString &code, const QString &description)
    : std::runtime_error((description.isEmpty() ? code : description).toStdString())
    , m_code(code)
    , m_description(description)
{
}

namespace {

CameraSystem *&chosenSystem()
{
    static CameraSystem *system = nullptr;
    return system;
}

} // namespace

CameraSystem &cameraSystem()
{
    if (CameraSystem *system = chosenSystem())
        return *system;
    static QtCameraSystem qtCameras;
    return qtCameras;
}

void setCameraSystem(CameraSystem *system)
{
    chosenSystem() = system;
}

} // namespace kelvara::ui::recognition
