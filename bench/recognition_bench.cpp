// The time of recognising one photo through recognizePhoto: a 1280 × 960 JPEG posted to a local
// fake of the recognition service (8 parts, 4 colours in its answer), the answer read and joined
// with the real catalogue (one part look-up, the category names). The fake answers at once, so
// the figure is the program's own share: building the upload, the HTTP round trip on this
// computer, reading the answer and the catalogue look-up. Median of 20 runs after a warm-up.
// photo_page_result_ms: on the photo recognition page in a 1280 x 800 window, from choosing the
// same JPEG file to its results drawn (the file read, the thumbnail, the recognition, the rows),
// median of 10 runs after a warm-up.
// photo_batch_60_ms: on the photo batch page in the confirm-at-the-end mode over an archive of
// 20,000 lots, from choosing 60 files at once to the 60th photo's entry in the queue (each file
// read, recognised by the fake service, joined with the catalogue and queued, one after
// another; each answer names another part of the catalogue, so the queue ends with 60 entries);
// photo_batch_queue_max_ui_block_ms: the longest the UI thread went without returning to its
// event loop meanwhile (bench::UiBlockMonitor).
// The review of those 60 entries: photo_batch_max_ui_block_ms, the longest block of the UI thread
// over a tick of each row's check box, one after another, each followed by the frame the window
// draws of it, and photo_batch_max_ui_busy_ms, the thread's own processor time within the longest
// stretch (a busy machine lengthens the first, not the second); photo_batch_review_tick_ms, the
// median of one tick to its frame drawn; photo_batch_review_ms, from "Done" to the review drawn
// with every photo decoded.
#include <algorithm>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QPainter>

#include "app_services.h"
#include "bench_support.h"
#include "l10n/localization_scope.h"
#include "preferences_store.h"
#include "providers.h"
#include "recognition/photo_batch_item.h"
#include "recognition/recognition_server.h"
#include "support/fake_brickognize.h"
#include "support/test_support.h"
#include "ui/recognition/fake_camera.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/photo_batch_page.h"
#include "ui/recognition/photo_batch_review.h"
#include "ui/recognition/photo_batch_rows.h"
#include "ui/recognition/photo_thumbnail.h"
#include "ui/recognition/photo_picker.h"
#include "ui/recognition/photo_recognition_page.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/navigator.h"

using namespace kelvara;

namespace {

// A photo of a part on a light table, as a camera gives it.
QByteArray cameraPhoto()
{
    QImage image(1280, 960, QImage::Format_RGB32);
    image.fill(QColor(0xe6, 0xe2, 0xda));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int y = 0; y < 960; y += 4) // sensor noise, so the JPEG is of a real size
        painter.fillRect(0, y, 1280, 2, QColor(0xe0 + (y * 7) % 16, 0xdc, 0xd4));
    painter.setBrush(QColor(0xc9, 0x1a, 0x09));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(440, 330, 400, 240), 12, 12);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

// Always the same files, at once.
class FilesPicker : public ui::recognition::PhotoFilePicker
{
public:
    QStringList paths;
    QFuture<QStringList> pickImages(QWidget *, bool) override { return QtFuture::makeReadyFuture(paths); }
};

const int batchLots = bench::sized(20000, 2000);
const int batchFiles = bench::sized(60, 6);
const int runs = bench::sized(20, 1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The lots for the batch page at the end; the recognition alone never reads the archive.
    const bench::SeededHome home(batchLots);
    AppServices &services = home.services();
    auto providers = std::make_unique<Providers>(services);

    test::FakeBrickognize fake;
    if (!fake.listen())
        qFatal("cannot listen");
    fake.setAnswer(fake.sampleAnswer(8, 4));
    recognition::RecognitionServer server;
    server.base = fake.base();
    recognition::setRecognitionServer(server);

    const ui::recognition::RecognitionPhoto photo{cameraPhoto(), QStringLiteral("IMG_0001.jpg")};
    // The first run opens the catalogue and loads the category names.
    const auto once = [&] {
        const ui::recognition::PhotoRecognition result = test::await(ui::recognition::recognizePhoto(*providers, photo));
        if (result.candidates.size() != 8 || !result.candidates.first().part || !result.color)
            qFatal("the recognition did not join with the catalogue");
    };
    once();
    bench::report("recognition_request_ms", bench::medianMs(runs, once), "ms");
    // The service client alone: upload and answer, without the catalogue.
    const recognition::BrickognizeClient client;
    bench::report("recognition_client_ms", bench::medianMs(runs, [&] { test::await(client.recognize(photo.bytes, photo.name)); }), "ms");
    bench::report("recognition_photo_kb", photo.bytes.size() / 1024.0, "kB");

    // The page: a chosen file to its results drawn.
    // The program's theme; part pictures from no server (never the internet).
    const bench::PictureFreePages pictures;
    const QString photoPath = home.filePath(photo.name);
    test::writeFile(photoPath, photo.bytes);
    FilesPicker picker;
    picker.paths = {photoPath};
    ui::recognition::setPhotoFilePicker(&picker);
    ui::recognition::FakeCameraSystem cameras;
    l10n::LocalizationScope scope;
    scope.setSystemLanguages({QStringLiteral("en-US")});
    scope.setPreferredLanguage(QStringLiteral("en"));
    {
        QWidget window;
        scope.attach(&window);
        window.resize(1280, 800);
        window.show();
        auto *page = new ui::recognition::PhotoRecognitionPage(*providers, cameras);
        ui::pushPage(&window, page);
        QCoreApplication::processEvents();
        ui::recognition::RecognitionView *view = page->recognitionView();
        const auto chooseAndDraw = [&] {
            const qsizetype before = fake.uploads().size();
            page->pickFile();
            bench::waitUntil([&] { return fake.uploads().size() > before && !page->camera()->isBusy(); }, "the results");
            if (view->state() != ui::recognition::RecognitionView::State::done || view->rows().size() != 8)
                qFatal("the page shows no results");
            window.repaint();
        };
        chooseAndDraw();
        bench::report("photo_page_result_ms", bench::medianMs(bench::sized(10, 1), chooseAndDraw), "ms");
    }

    // The batch page over the large archive: 60 files chosen at once, confirm at the end.
    PreferencesStore &store = services.preferencesStore();
    PreferencesChange later;
    later.photoBatchReviewLater = true;
    test::await(store.update(store.value().copyWith(later)));
    picker.paths.clear();
    for (int i = 0; i < batchFiles; ++i) {
        const QString path = home.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 100));
        test::writeFile(path, photo.bytes);
        picker.paths.append(path);
    }
    // Each photo another part: 60 entries, none merged.
    QStringList parts;
    for (const auto &[partNum, colorId] : bench::catalogElements(services)) {
        if (!parts.contains(partNum))
            parts.append(partNum);
        if (parts.size() == batchFiles)
            break;
    }
    int answered = 0;
    fake.server.route("POST", QString::fromLatin1(test::FakeBrickognize::path), [&parts, &answered](const test::RecordedRequest &) {
        const QString partNum = parts[answered++ % parts.size()];
        return test::HttpReply::json(QStringLiteral(R"({"items":[{"id":"%1","name":"%1","type":"part","score":0.9}],)"
                                                    R"("colors":[{"id":"5","name":"Red","score":0.7}]})")
                                         .arg(partNum)
                                         .toUtf8());
    });
    {
        QWidget window;
        scope.attach(&window);
        window.resize(1280, 800);
        window.show();
        auto *page = new ui::recognition::PhotoBatchPage(*providers, std::nullopt, false, cameras);
        ui::pushPage(&window, page);
        bench::waitUntil([&] { return providers->locationTreeProvider().isReady() && providers->colorsByIdProvider().isReady(); },
                         "the place tree");
        {
            bench::UiBlockMonitor monitor;
            QElapsedTimer timer;
            monitor.start();
            timer.start();
            page->pickPhotos();
            bench::waitUntil([&] { return recognition::photoBatchPieces(page->queue()) == batchFiles; }, "the queued photos");
            const double elapsed = double(timer.nsecsElapsed()) / 1e6;
            monitor.stop();
            if (page->queue().size() != batchFiles)
                qFatal("the photos merged in the queue");
            bench::report("photo_batch_60_ms", elapsed, "ms");
            bench::report("photo_batch_queue_max_ui_block_ms", monitor.longestMs(), "ms");
        }

        // The review: opened, then every row's check box ticked once, each tick drawn.
        ui::recognition::PhotoBatchReview *review = page->review();
        QElapsedTimer opened;
        opened.start();
        page->finish();
        window.repaint();
        bench::waitUntil([&] {
            const QList<ui::recognition::PhotoBatchReviewRow *> rows = review->rows();
            return rows.size() == batchFiles
                && std::all_of(rows.cbegin(), rows.cend(), [](auto *row) { return row->photo()->hasPicture(); });
        }, "the review's photos");
        // The review laid out whole, as the event loop does once it is shown, and drawn.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        window.repaint();
        bench::report("photo_batch_review_ms", bench::msSince(opened), "ms");
        bench::UiBlockMonitor monitor;
        std::vector<double> ticks;
        monitor.start();
        for (QCheckBox *check : review->checks()) {
            // The tick and the frame the window draws of it: what changed, as the event loop draws it.
            QElapsedTimer tick;
            tick.start();
            check->click();
            QCoreApplication::processEvents();
            ticks.push_back(bench::msSince(tick));
            // Back to the event loop between ticks, as between two clicks of a hand.
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 5)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        monitor.stop();
        if (page->excluded().size() != batchFiles)
            qFatal("the ticks did not reach the entries");
        bench::report("photo_batch_review_tick_ms", bench::median(ticks), "ms");
        bench::report("photo_batch_max_ui_block_ms", monitor.longestMs(), "ms");
        bench::report("photo_batch_max_ui_busy_ms", monitor.longestBusyMs(), "ms");
    }
    ui::recognition::setPhotoFilePicker(nullptr);
    providers.reset();
    return 0;
}
