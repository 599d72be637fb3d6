// The photo batch page over the fake back camera and a local fake of the recognition service: a
// draft with photos still waiting, the queue with a row without a colour, the review with one
// entry unchecked, the review waiting for photos still to recognise, and the wanted mode.
#include <chrono>

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>

#include "preferences_store.h"
#include "providers.h"
#include "recognition/recognition_server.h"
#include "screen_pages.h"
#include "support/fake_brickognize.h"
#include "support/test_support.h"
#include "ui/recognition/fake_camera.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/photo_batch_page.h"
#include "ui/recognition/photo_batch_review.h"
#include "ui/recognition/photo_picker.h"
#include "ui/shared/navigator.h"

namespace kelvara::tools {

namespace {

using namespace kelvara::ui::recognition;

// Gives `count` copies of the fake camera's brick, written once to a folder of its own.
class BrickPicker : public PhotoFilePicker
{
public:
    int count = 1;

    QFuture<QStringList> pickImages(QWidget *, bool) override
    {
        if (m_path.isEmpty()) {
            m_path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                         .filePath(QStringLiteral("kelvara-screens-brick.jpg"));
            test::writeFile(m_path, brickPhoto());
        }
        return QtFuture::makeReadyFuture(QStringList(qsizetype(count), m_path));
    }

    static QByteArray brickPhoto()
    {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        FakeCameraSystem().frame.save(&buffer, "JPEG", 85);
        return jpeg;
    }

private:
    QString m_path;
};

// The fake service, which this group points the program at for each of its pages.
test::FakeBrickognize &service()
{
    static test::FakeBrickognize fake;
    if (!fake.server.port() && !fake.listen())
        qFatal("the fake recognition service cannot listen");
    kelvara::recognition::RecognitionServer server;
    server.base = fake.base();
    kelvara::recognition::setRecognitionServer(server);
    return fake;
}

// The sample answer's part `index` alone, with its first colour or without any.
QByteArray onePart(const test::FakeBrickognize &fake, int index, bool withColor)
{
    QJsonObject answer = QJsonDocument::fromJson(fake.sampleAnswer(8, 1)).object();
    const QJsonArray items = answer.value(QStringLiteral("items")).toArray();
    answer.insert(QStringLiteral("items"), QJsonArray{items.at(index)});
    if (!withColor)
        answer.insert(QStringLiteral("colors"), QJsonArray());
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

BrickPicker &picker()
{
    static BrickPicker picker;
    setPhotoFilePicker(&picker);
    return picker;
}

FakeCameraSystem &cameras()
{
    static FakeCameraSystem cameras;
    cameras.cameras = {{QStringLiteral("back"), QStringLiteral("Back camera"), CameraFacing::back}};
    return cameras;
}

// The page in the mode asked for, once the preference is written.
void openBatch(ScreenContext &c, bool reviewLater, bool wanted, std::function<void(PhotoBatchPage *)> then)
{
    PreferencesStore &store = c.providers.services().preferencesStore();
    PreferencesChange change;
    change.photoBatchReviewLater = reviewLater;
    test::await(store.update(store.value().copyWith(change)));
    auto *page = new PhotoBatchPage(c.providers, std::nullopt, wanted, cameras());
    ui::pushPage(c.home(), page);
    then(page);
}

// One photo after another, each answered with its own part; `done` after the last.
void scanEach(PhotoBatchPage *page, QList<QByteArray> answers, std::function<void()> done)
{
    if (answers.isEmpty()) {
        done();
        return;
    }
    service().setAnswer(answers.takeFirst());
    QPointer<PhotoBatchPage> guard(page);
    page->camera()
        ->processPhoto({BrickPicker::brickPhoto(), QStringLiteral("brick.jpg")})
        .then(page, [guard, answers, done] {
            if (guard)
                scanEach(guard, answers, done);
        });
}

void openDraftWithPending(ScreenContext &c)
{
    service().setAnswer(service().sampleAnswer(4, 2));
    openBatch(c, false, false, [](PhotoBatchPage *page) {
        picker().count = 4;
        page->pickPhotos();
    });
}

void openQueue(ScreenContext &c, bool review)
{
    test::FakeBrickognize &fake = service();
    openBatch(c, true, false, [&fake, review](PhotoBatchPage *page) {
        const QList<QByteArray> answers{onePart(fake, 0, true), onePart(fake, 1, true), onePart(fake, 0, true),
                                        onePart(fake, 2, false)};
        scanEach(page, answers, [page, review] {
            if (!review)
                return;
            page->finish();
            // The second row unchecked, once the rows are made.
            if (page->review()->checks().size() > 1)
                page->review()->checks()[1]->setChecked(false);
        });
    });
}

// The review with two photos still to recognise, the first of them answered only long after the
// picture is taken, and "Add selected" waiting for them.
void openReviewWaiting(ScreenContext &c)
{
    test::FakeBrickognize &fake = service();
    openBatch(c, true, false, [&fake](PhotoBatchPage *page) {
        const QList<QByteArray> answers{onePart(fake, 0, true), onePart(fake, 1, true)};
        scanEach(page, answers, [page, &fake] {
            test::HttpReply slow = test::HttpReply::json(onePart(fake, 2, true));
            slow.delay = std::chrono::minutes(10);
            fake.setReply(slow);
            picker().count = 2;
            page->pickPhotos();
            if (!QTest::qWaitFor([page] { return page->photosToRecognize() == 2; }, 10000))
                qFatal("the photos did not wait for their recognition");
            page->finish();
            page->confirmQueue();
            if (!page->isAddWaiting())
                qFatal("Add selected did not wait for the photos");
        });
    });
}

void openWanted(ScreenContext &c)
{
    service().setAnswer(service().sampleAnswer(4, 2));
    openBatch(c, false, true, [](PhotoBatchPage *page) {
        picker().count = 1;
        page->pickPhotos();
    });
}

const ScreenPageGroup photoBatchPages({
    {QStringLiteral("photo-batch-draft"), [](ScreenContext &c) { openDraftWithPending(c); }},
    {QStringLiteral("photo-batch-queue"), [](ScreenContext &c) { openQueue(c, false); }},
    {QStringLiteral("photo-batch-review"), [](ScreenContext &c) { openQueue(c, true); }},
    {QStringLiteral("photo-batch-review-waiting"), [](ScreenContext &c) { openReviewWaiting(c); }},
    {QStringLiteral("photo-batch-wanted"), [](ScreenContext &c) {
         openWanted(c);
     }},
});

} // namespace

} // namespace kelvara::tools
