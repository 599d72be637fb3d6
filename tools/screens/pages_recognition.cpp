// The recognition's shared parts: the consent dialog, and the viewfinder over the fake cameras
// (the pages that hold it come with the recognition pages).
#include <QTimer>
#include <QVBoxLayout>

#include "providers.h"
#include "screen_pages.h"
#include "ui/recognition/fake_camera.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/recognition/viewfinder.h"
#include "ui/shared/navigator.h"
#include "ui/shared/top_bar.h"

namespace kelvara::tools {

namespace {

using namespace kelvara::ui::recognition;

// A page of nothing but a top bar and the viewfinder of a camera of `cameras`.
void openViewfinder(ScreenContext &c, QList<CameraDescription> cameras, bool withCaptureButton, bool tapped = false)
{
    static FakeCameraSystem fake;
    fake.cameras = std::move(cameras);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new ui::TopBar(page);
    bar->setTitle(QStringLiteral("Photo recognition"));
    layout->addWidget(bar);
    auto *camera = new LiveRecognitionCamera(page, [](const RecognitionPhoto &) { return QtFuture::makeReadyFuture(); }, fake);
    Viewfinder *viewfinder = camera->buildViewfinder(withCaptureButton);
    layout->addWidget(viewfinder, 1);
    ui::pushPage(c.home(), page);
    if (tapped) // the focus marker on the brick's right end, once the camera is open and laid out
        QTimer::singleShot(100, viewfinder, [camera, viewfinder] {
            const QRectF preview = viewfinder->previewArea();
            camera->focusAt(QPointF(preview.width() * 0.6, preview.height() * 0.45), preview.size());
        });
}

const CameraDescription backCamera{QStringLiteral("back"), QStringLiteral("Back camera"), CameraFacing::back};

const ScreenPageGroup pages({
    {QStringLiteral("photo-consent"), [](ScreenContext &c) { confirmPhotoUpload(c.home(), c.providers); }},
    {QStringLiteral("photo-viewfinder"), [](ScreenContext &c) { openViewfinder(c, {backCamera}, true, true); }},
    {QStringLiteral("photo-viewfinder-hint"), [](ScreenContext &c) { openViewfinder(c, {backCamera}, false); }},
    {QStringLiteral("photo-viewfinder-no-camera"), [](ScreenContext &c) { openViewfinder(c, {}, true); }},
});

} // namespace

} // namespace kelvara::tools
