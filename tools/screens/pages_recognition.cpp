// The recognition screens: the consent dialog, the viewfinder over the fake cameras, and the photo
// recognition page with the fake camera's brick and a local fake of the recognition service, and the
// batch item editor.
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_repository.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "recognition/photo_batch_item.h"
#include "recognition/recognition_server.h"
#include "screen_pages.h"
#include "support/fake_brickognize.h"
#include "ui/recognition/batch_item_editor.h"
#include "ui/recognition/fake_camera.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/photo_recognition_page.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/recognition/viewfinder.h"
#include "ui/shared/navigator.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"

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

// The local fake of the recognition service, which the program asks from the first use on.
test::FakeBrickognize &fakeService()
{
    static test::FakeBrickognize fake;
    if (!fake.server.port()) {
        if (!fake.listen())
            qFatal("the fake recognition service cannot listen");
        kelvara::recognition::RecognitionServer server;
        server.base = fake.base();
        kelvara::recognition::setRecognitionServer(server);
    }
    return fake;
}

// The fake service's eight parts with one the catalogue lacks among them.
QByteArray answerWithAnUnknownPart(const test::FakeBrickognize &fake)
{
    QJsonObject answer = QJsonDocument::fromJson(fake.sampleAnswer(8, 4)).object();
    QJsonArray items = answer.value(QStringLiteral("items")).toArray();
    items.insert(2, QJsonObject{{QStringLiteral("id"), QStringLiteral("x1999")},
                                {QStringLiteral("name"), QStringLiteral("Minifig Accessory, Unknown Tool")},
                                {QStringLiteral("category"), QStringLiteral("Minifig Accessories")},
                                {QStringLiteral("img_url"), fake.server.url(QStringLiteral("/images/x1999.png")).toString()},
                                {QStringLiteral("type"), QStringLiteral("part")},
                                {QStringLiteral("score"), 0.58}});
    answer.insert(QStringLiteral("items"), items);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

enum class Recognition { none, results, failure };

// The photo recognition page over the fake back camera (or none) and the fake service; with a
// photo of the camera's brick when asked for, and the service's answer or its failure.
void openPhotoFinder(ScreenContext &c, Recognition recognition, bool withCamera = true)
{
    static FakeCameraSystem cameras;
    test::FakeBrickognize &fake = fakeService();
    cameras.cameras = withCamera ? QList<CameraDescription>{backCamera} : QList<CameraDescription>{};
    if (recognition == Recognition::failure)
        fake.setReply(test::HttpReply::json(R"({"detail":"Service Unavailable"})", 503));
    else
        fake.setAnswer(answerWithAnUnknownPart(fake));
    auto *page = new PhotoRecognitionPage(c.providers, cameras);
    ui::pushPage(c.home(), page);
    if (recognition == Recognition::none)
        return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    cameras.frame.save(&buffer, "JPEG", 85);
    page->camera()->processPhoto(RecognitionPhoto{jpeg, QStringLiteral("brick.jpg")});
}


// The batch item editor on a page of its own, for a photo of the brick recognised by the fake
// service's sample answer, with its pin and two action buttons as the batch page gives them.
void openBatchItemEditor(ScreenContext &c)
{
    test::FakeBrickognize &fake = fakeService();
    fake.setAnswer(fake.sampleAnswer(4, 2));
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new ui::TopBar(page);
    bar->setTitle(QStringLiteral("Continuous entry"));
    layout->addWidget(bar);
    auto *body = new QWidget(page);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(body, 1);
    ui::pushPage(c.home(), page);

    Providers &providers = c.providers;
    const kelvara::recognition::PhotoBatchQueries queries = kelvara::recognition::PhotoBatchQueries::of(
        providers.catalogRepoProvider().current(), providers.archiveRepoProvider().current());
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    FakeCameraSystem().frame.save(&buffer, "JPEG", 85);
    const RecognitionPhoto photo{jpeg, QStringLiteral("brick.jpg")};
    QPointer<QWidget> where(body);
    recognizePhoto(providers, photo)
        .then(body,
              [queries, photo](const PhotoRecognition &recognition) {
                  return kelvara::recognition::photoBatchItemFrom(recognition, photo, {}, queries);
              })
        .unwrap()
        .then(body, [&providers, where, column](const kelvara::recognition::PhotoBatchItemPtr &item) {
            if (!where || !item)
                return;
            BatchItemEditorOptions options;
            options.onPinChanged = [](bool) {};
            options.actions = [](const l10n::AppLocalizations &l) {
                auto *skip = new QPushButton(l.photoBatchSkip());
                ui::styleButton(skip, ui::ButtonKind::text);
                auto *add = new QPushButton(l.add());
                ui::styleButton(add, ui::ButtonKind::filled);
                return QList<QPushButton *>{skip, add};
            };
            column->addWidget(new BatchItemEditor(providers, item, options));
            column->addStretch(1);
        });
}

const ScreenPageGroup recognitionPages({
    {QStringLiteral("photo-consent"), [](ScreenContext &c) { confirmPhotoUpload(c.home(), c.providers); }},
    {QStringLiteral("photo-viewfinder"), [](ScreenContext &c) { openViewfinder(c, {backCamera}, true, true); }},
    {QStringLiteral("photo-viewfinder-hint"), [](ScreenContext &c) { openViewfinder(c, {backCamera}, false); }},
    {QStringLiteral("photo-viewfinder-no-camera"), [](ScreenContext &c) { openViewfinder(c, {}, true); }},
    {QStringLiteral("photo-finder"), [](ScreenContext &c) { openPhotoFinder(c, Recognition::none); }},
    {QStringLiteral("photo-finder-results"), [](ScreenContext &c) { openPhotoFinder(c, Recognition::results); }},
    {QStringLiteral("photo-finder-failed"), [](ScreenContext &c) { openPhotoFinder(c, Recognition::failure); }},
    {QStringLiteral("photo-finder-no-camera"),
     [](ScreenContext &c) { openPhotoFinder(c, Recognition::none, false); }},
    {QStringLiteral("photo-batch-item-editor"), [](ScreenContext &c) { openBatchItemEditor(c); }},
});

} // namespace

} // namespace kelvara::tools
