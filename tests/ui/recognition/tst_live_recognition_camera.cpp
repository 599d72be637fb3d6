// The camera half of the recognition pages over the fake cameras: which camera opens, what the
// viewfinder says, one photo in flight, tap to focus, and releasing the camera.
#include <memory>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QVBoxLayout>
#include <QtTest>

#include "support/test_support.h"
#include "ui/recognition/fake_camera.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/qt_camera.h"
#include "ui/recognition/viewfinder.h"
#include "ui/shared/message_area.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::recognition;
using kelvara::recognition::RecognitionPhoto;

Q_DECLARE_METATYPE(kelvara::ui::recognition::CameraDescription)

namespace {

const CameraDescription front{QStringLiteral("front-id"), QStringLiteral("Front"), CameraFacing::front};
const CameraDescription back{QStringLiteral("back-id"), QStringLiteral("Back"), CameraFacing::back};
const CameraDescription usb{QStringLiteral("usb-id"), QStringLiteral("USB"), CameraFacing::unknown};

// A page in a shown English window with the camera as its state and its viewfinder filling it.
// Photos the page gets are kept; while `hold` is set the page takes its time over each.
class Page
{
public:
    explicit Page(QList<CameraDescription> cameraList, bool withCaptureButton = true, QSize size = {200, 100})
        : window(size)
    {
        test::applyTheme();
        cameras.cameras = std::move(cameraList);
        // A 2:1 frame fills a 200 × 100 viewfinder.
        cameras.frame = QImage(400, 200, QImage::Format_RGB32);
        cameras.frame.fill(Qt::darkGreen);
        page = new QWidget(&window.window);
        auto *layout = new QVBoxLayout(&window.window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        withButton = withCaptureButton;
    }

    // Makes the page state (which starts opening the camera) and its viewfinder, and shows them.
    bool open()
    {
        camera = new LiveRecognitionCamera(
            page,
            [this](const RecognitionPhoto &photo) {
                photos.append(photo);
                if (!hold)
                    return QtFuture::makeReadyFuture();
                held = std::make_shared<QPromise<void>>();
                held->start();
                return held->future();
            },
            cameras);
        viewfinder = camera->buildViewfinder(withButton);
        page->layout()->addWidget(viewfinder);
        return window.show();
    }

    void finishHeld()
    {
        held->finish();
        held.reset();
    }

    // Gone after the window and the page state in it.
    FakeCameraSystem cameras;
    test::TestWindow window;
    QWidget *page = nullptr;
    LiveRecognitionCamera *camera = nullptr;
    Viewfinder *viewfinder = nullptr;
    bool withButton = true;
    QList<RecognitionPhoto> photos;
    bool hold = false;
    std::shared_ptr<QPromise<void>> held;
};

} // namespace

class TestLiveRecognitionCamera : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choosesACamera_data();
    void choosesACamera();
    void openingFailures_data();
    void openingFailures();
    void oneCaptureAtATime();
    void nothingWhileAPhotoIsRecognised();
    void captureFailureShowsAMessage();
    void focusPoint_data();
    void focusPoint();
    void tapShowsTheMarkerUntilAfterTheLastTap();
    void closeWhileOpeningReleasesOnceReady();
    void leavingThePageReleasesTheCamera();
    void viewfinderLayout_data();
    void viewfinderLayout();
    void programCamerasAlwaysEndTheirOpening();
};

void TestLiveRecognitionCamera::choosesACamera_data()
{
    QTest::addColumn<QList<CameraDescription>>("cameras");
    QTest::addColumn<QString>("opened"); // empty: none

    QTest::newRow("none") << QList<CameraDescription>{} << "";
    QTest::newRow("front and back") << QList<CameraDescription>{front, back} << "back-id";
    QTest::newRow("only the front one") << QList<CameraDescription>{front} << "front-id";
    QTest::newRow("unknown facing") << QList<CameraDescription>{usb, front} << "usb-id";
}

void TestLiveRecognitionCamera::choosesACamera()
{
    QFETCH(QList<CameraDescription>, cameras);
    QFETCH(QString, opened);

    Page p(cameras);
    QVERIFY(p.open());
    if (opened.isEmpty()) {
        QTRY_VERIFY(p.camera->noCamera());
        QCOMPARE(p.viewfinder->state(), ViewfinderState::noCamera);
        QCOMPARE(p.viewfinder->messageLabel()->text(), QStringLiteral("No camera found: you can choose an image."));
        QVERIFY(p.viewfinder->messageLabel()->isVisible());
        QVERIFY(p.cameras.controllers.isEmpty());
        return;
    }
    QTRY_VERIFY(p.camera->controller());
    QCOMPARE(p.camera->controller()->description().id, opened);
    QCOMPARE(p.cameras.controllers.size(), 1);
    QCOMPARE(p.viewfinder->state(), ViewfinderState::preview);
    QVERIFY(!p.viewfinder->messageLabel()->isVisible());
    QVERIFY(p.viewfinder->hintLabel()->isVisible());
    QCOMPARE(p.viewfinder->hintLabel()->text(), QStringLiteral("Frame a part and press Capture now."));
    QVERIFY(!p.camera->autoCapture());
}

void TestLiveRecognitionCamera::openingFailures_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("whileListing");
    QTest::addColumn<QString>("shown");

    const QString denied = QStringLiteral("Camera permission is needed: you can grant it in the system settings.");
    QTest::newRow("denied") << "CameraAccessDenied" << "Permission denied" << false << denied;
    QTest::newRow("restricted") << "CameraAccessRestricted" << "" << false << denied;
    QTest::newRow("busy") << "CameraError" << "Device or resource busy" << false
                          << "Camera unavailable: Device or resource busy";
    QTest::newRow("only a code") << "CameraTimeout" << "" << false << "Camera unavailable: CameraTimeout";
    QTest::newRow("listing failed") << "CameraError" << "no video devices" << true << "Camera unavailable: no video devices";
}

void TestLiveRecognitionCamera::openingFailures()
{
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(bool, whileListing);
    const CameraException failure(code, description);
    QFETCH(QString, shown);

    Page p({back});
    (whileListing ? p.cameras.listFailure : p.cameras.openFailure) = failure;
    QVERIFY(p.open());
    QTRY_VERIFY(p.camera->cameraFailure());
    QCOMPARE(p.viewfinder->messageLabel()->text(), shown);
    QVERIFY(!p.viewfinder->progress()->isVisible());
    QVERIFY(!p.camera->controller());
    // A controller that failed to open is released, not kept.
    QCOMPARE(p.cameras.releases, p.cameras.controllers.size());

    // A later opening that works clears the failure.
    p.cameras.listFailure.reset();
    p.cameras.openFailure.reset();
    p.camera->openCamera();
    QTRY_VERIFY(p.camera->controller());
    QVERIFY(!p.camera->cameraFailure());
    QCOMPARE(p.viewfinder->state(), ViewfinderState::preview);
}

void TestLiveRecognitionCamera::oneCaptureAtATime()
{
    Page p({back});
    QVERIFY(p.open());
    QTRY_VERIFY(p.camera->controller());
    QAbstractButton *capture = p.viewfinder->captureButton();
    QVERIFY(capture && capture->isVisible());
    QCOMPARE(capture->toolTip(), QStringLiteral("Capture now"));

    // Two taps in quick succession: one picture.
    QTest::mouseClick(capture, Qt::LeftButton);
    QTest::mouseClick(capture, Qt::LeftButton);
    QVERIFY(p.camera->isBusy());
    QTRY_COMPARE(p.photos.size(), 1);
    QTRY_VERIFY(!p.camera->isBusy());
    QCOMPARE(p.cameras.picturesTaken, 1);

    // The photo is the picture file's bytes and name, and the file is gone.
    const QString file = p.cameras.pictureFiles.first();
    QVERIFY(!QFile::exists(file));
    QCOMPARE(p.photos.first().name, QFileInfo(file).fileName());
    QVERIFY(p.photos.first().bytes.startsWith("\xFF\xD8\xFF"));

    // Free again: the next tap takes the next picture.
    QTest::mouseClick(capture, Qt::LeftButton);
    QTRY_COMPARE(p.photos.size(), 2);
    QCOMPARE(p.cameras.picturesTaken, 2);
}

void TestLiveRecognitionCamera::nothingWhileAPhotoIsRecognised()
{
    Page p({back});
    p.hold = true;
    QVERIFY(p.open());
    QTRY_VERIFY(p.camera->controller());
    p.camera->captureNow();
    QTRY_COMPARE(p.photos.size(), 1);
    QVERIFY(p.camera->isBusy());

    // A capture, a chosen file and a retry meanwhile are dropped, not queued.
    QTest::mouseClick(p.viewfinder->captureButton(), Qt::LeftButton);
    QFuture<void> chosen = p.camera->processPhoto(RecognitionPhoto{"file", QStringLiteral("chosen.jpg")});
    QVERIFY(chosen.isFinished());
    test::settle();
    QCOMPARE(p.cameras.picturesTaken, 1);
    QCOMPARE(p.photos.size(), 1);

    p.finishHeld();
    QTRY_VERIFY(!p.camera->isBusy());
    test::settle();
    QCOMPARE(p.photos.size(), 1);

    // A failing page frees the camera too, and the failure reaches the caller.
    QFuture<void> failing = p.camera->processPhoto(RecognitionPhoto{"file", QStringLiteral("chosen.jpg")});
    QVERIFY(p.camera->isBusy());
    p.held->setException(std::make_exception_ptr(std::runtime_error("HTTP 500")));
    p.held->finish();
    QCOMPARE(test::failureOf(failing), std::optional<QString>(QStringLiteral("HTTP 500")));
    QVERIFY(!p.camera->isBusy());
}

void TestLiveRecognitionCamera::captureFailureShowsAMessage()
{
    Page p({back});
    QVERIFY(p.open());
    QTRY_VERIFY(p.camera->controller());
    p.cameras.pictureFailure = CameraException(QStringLiteral("CameraError"), QStringLiteral("the sensor is busy"));
    p.camera->captureNow();
    QTRY_COMPARE(MessageArea::of(p.page).text(), QStringLiteral("Can't use the camera: the sensor is busy"));
    QCOMPARE(MessageArea::of(p.page).duration(), std::chrono::milliseconds(4000));
    QVERIFY(!p.camera->isBusy());
    QVERIFY(p.photos.isEmpty());

    // Still usable.
    p.cameras.pictureFailure.reset();
    p.camera->captureNow();
    QTRY_COMPARE(p.photos.size(), 1);
}

void TestLiveRecognitionCamera::focusPoint_data()
{
    QTest::addColumn<QPointF>("tap");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRectF>("marker");

    QTest::newRow("inside") << QPointF(10, 20) << QPointF(0.05, 0.2) << QRectF(-22, -12, 64, 64);
    QTest::newRow("the far corner") << QPointF(200, 100) << QPointF(1, 1) << QRectF(168, 68, 64, 64);
    QTest::newRow("beyond the edges") << QPointF(-5, 130) << QPointF(0, 1) << QRectF(-32, 68, 64, 64);
}

void TestLiveRecognitionCamera::focusPoint()
{
    QFETCH(QPointF, tap);
    QFETCH(QPointF, point);
    QFETCH(QRectF, marker);

    Page p({back});
    p.cameras.holdOpenings = true;
    QVERIFY(p.open());
    // No camera yet: a tap does nothing.
    p.camera->focusAt(tap, QSizeF(200, 100));
    QVERIFY(!p.camera->focusPoint());
    p.cameras.finishOpenings();
    QTRY_VERIFY(p.camera->controller());
    // Nor on a preview without size.
    p.camera->focusAt(tap, QSizeF(0, 100));
    QVERIFY(!p.camera->focusPoint());

    p.camera->focusAt(tap, QSizeF(200, 100));
    QCOMPARE(p.camera->focusPoint(), std::optional<QPointF>(point));
    QCOMPARE(focusMarkerRect(point, QSizeF(200, 100)), marker);
    QCOMPARE(p.cameras.autoFocusRequests, 1);
    QCOMPARE(p.cameras.focusPoints, QList<QPointF>{point});
    QCOMPARE(p.cameras.exposurePoints, QList<QPointF>{point});
}

void TestLiveRecognitionCamera::tapShowsTheMarkerUntilAfterTheLastTap()
{
    Page p({back}, false, QSize(240, 120));
    p.cameras.focusPointSupported = false;
    QVERIFY(p.open());
    QTRY_COMPARE(p.viewfinder->state(), ViewfinderState::preview);
    QCOMPARE(p.viewfinder->previewArea(), QRectF(0, 0, 240, 120));

    // A real click on the preview.
    QTest::mouseClick(p.viewfinder, Qt::LeftButton, {}, QPoint(60, 30));
    QCOMPARE(p.camera->focusPoint(), std::optional<QPointF>(QPointF(0.25, 0.25)));
    // Without a focus point of its own the camera gets the exposure point only.
    QVERIFY(p.cameras.focusPoints.isEmpty());
    QCOMPARE(p.cameras.exposurePoints.size(), 1);

    // A second tap a second later starts the 1200 ms again.
    QTest::qWait(1000);
    QTest::mouseClick(p.viewfinder, Qt::LeftButton, {}, QPoint(180, 90));
    QCOMPARE(p.camera->focusPoint(), std::optional<QPointF>(QPointF(0.75, 0.75)));
    QVERIFY(p.camera->focusMarkerRemaining() > std::chrono::milliseconds(1000));
    QTRY_VERIFY_WITH_TIMEOUT(!p.camera->focusPoint(), 20000);
    QVERIFY(p.camera->focusMarkerRemaining() < std::chrono::milliseconds(0));
}

void TestLiveRecognitionCamera::closeWhileOpeningReleasesOnceReady()
{
    Page p({back});
    p.cameras.holdOpenings = true;
    QVERIFY(p.open());
    QTRY_COMPARE(p.cameras.controllers.size(), 1);
    QCOMPARE(p.viewfinder->state(), ViewfinderState::opening);
    QVERIFY(p.viewfinder->progress()->isVisible());

    QFuture<void> closed = p.camera->closeCamera();
    QVERIFY(closed.isFinished());
    QVERIFY(p.camera->isClosed());
    p.cameras.finishOpenings();
    QTRY_COMPARE(p.cameras.releases, 1);
    QVERIFY(!p.camera->controller());

    // Opening again (the batch page back at its camera) gives a new controller.
    p.cameras.holdOpenings = false;
    p.camera->openCamera();
    QTRY_VERIFY(p.camera->controller());
    QCOMPARE(p.cameras.controllers.size(), 2);
    QVERIFY(!p.camera->isClosed());
    // And closing an open camera releases it at once.
    test::await(p.camera->closeCamera());
    QCOMPARE(p.cameras.releases, 2);
    QCOMPARE(p.viewfinder->state(), ViewfinderState::opening);
}

void TestLiveRecognitionCamera::leavingThePageReleasesTheCamera()
{
    {
        // While the camera opens.
        Page p({back});
        p.cameras.holdOpenings = true;
        QVERIFY(p.open());
        QTRY_COMPARE(p.cameras.controllers.size(), 1);
        delete p.page;
        p.cameras.finishOpenings();
        QTRY_COMPARE(p.cameras.releases, 1);
    }
    {
        // With the camera open and a photo being recognised: the late result changes nothing.
        Page p({back});
        p.hold = true;
        QVERIFY(p.open());
        QTRY_VERIFY(p.camera->controller());
        p.camera->captureNow();
        QTRY_COMPARE(p.photos.size(), 1);
        delete p.page;
        QTRY_COMPARE(p.cameras.releases, 1);
        p.finishHeld();
        test::settle();
    }
    {
        // While a picture is being taken: its file is deleted all the same, and nothing else
        // happens.
        Page p({back});
        QVERIFY(p.open());
        QTRY_VERIFY(p.camera->controller());
        p.camera->captureNow();
        delete p.page;
        QTRY_COMPARE(p.cameras.releases, 1);
        test::settle();
        QCOMPARE(p.cameras.picturesTaken, 1);
        QVERIFY(!QFile::exists(p.cameras.pictureFiles.first()));
        QVERIFY(p.photos.isEmpty());
    }
}

void TestLiveRecognitionCamera::viewfinderLayout_data()
{
    QTest::addColumn<bool>("withCaptureButton");
    QTest::addColumn<bool>("hintAtTop");

    QTest::newRow("photo batch page") << true << true;
    QTest::newRow("single-photo page") << false << false;
}

void TestLiveRecognitionCamera::viewfinderLayout()
{
    QFETCH(bool, withCaptureButton);
    QFETCH(bool, hintAtTop);

    Page p({back}, withCaptureButton, QSize(400, 600));
    QVERIFY(p.open());
    QTRY_COMPARE(p.viewfinder->state(), ViewfinderState::preview);
    // A 2:1 picture in a tall area: full width, centred.
    QCOMPARE(p.viewfinder->previewArea(), QRectF(0, 200, 400, 200));
    const QRect hint = p.viewfinder->hintLabel()->geometry();
    QCOMPARE(hint.left(), 16);
    QCOMPARE(hint.right(), 400 - 16 - 1);
    if (hintAtTop)
        QCOMPARE(hint.top(), 12);
    else
        QCOMPARE(hint.bottom(), 600 - 16 - 1);
    QAbstractButton *capture = p.viewfinder->captureButton();
    QCOMPARE(capture != nullptr, withCaptureButton);
    if (capture)
        QCOMPARE(capture->geometry(), QRect(166, 600 - 16 - 68, 68, 68));
    // Drawn on black, whatever the theme.
    QCOMPARE(p.viewfinder->grab().toImage().pixelColor(5, 5), QColor(Qt::black));
}

void TestLiveRecognitionCamera::programCamerasAlwaysEndTheirOpening()
{
    // The program's cameras are Qt Multimedia's. Whatever this computer has, the opening ends:
    // no camera, a failure shown in the viewfinder, or an open camera, never a wait for ever.
    QVERIFY(dynamic_cast<QtCameraSystem *>(&cameraSystem()));
    QWidget page;
    auto *camera = new LiveRecognitionCamera(&page, [](const RecognitionPhoto &) { return QtFuture::makeReadyFuture(); });
    QTRY_VERIFY_WITH_TIMEOUT(camera->noCamera() || camera->cameraFailure() || camera->controller(), 30000);
}

QTEST_MAIN(TestLiveRecognitionCamera)
#include "tst_live_recognition_camera.moc"
