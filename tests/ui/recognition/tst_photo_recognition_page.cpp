// The photo recognition page over a real archive, a small real catalogue, the local fake of the
// recognition service and a fake camera: its two layouts, the results and what a tap gives, one
// photo in flight, Retry, leaving mid-recognition, and the roads that open it.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "ui/recognition/recognition_fixture.h"
#include "ui/recognition/camera.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/photo_recognition_page.h"
#include "ui/recognition/viewfinder.h"
#include "ui/routes.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/navigator.h"
#include "ui/shared/top_bar.h"
#include "ui/where_is/where_is_page.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::recognition;
using catalog::PartSearchResult;

namespace {

// Drives the photo recognition page end to end, reached through the recognizePart route or the
// home photo button. The fixture's fake service logs uploads and answers them, and a fake picker
// and fake cameras count what was asked. PageFixture adds the route's future and a QPointer to the
// page, which becomes null once the page closes. Tests call open(), which presets consent and
// waits for a camera controller, then recognizeFile(), which waits until the view leaves running.
// They then read labels, rows, uploads, picker requests and camera releases.
struct PageFixture : test::RecognitionFixture
{
    using RecognitionFixture::RecognitionFixture;

    // The part the road gives, once it has.
    QFuture<std::optional<PartSearchResult>> result;
    QPointer<PhotoRecognitionPage> page;

    // Opens the page through its road (the consent given before) and waits for its camera.
    bool open()
    {
        // With consent preset, the route opens the page directly; homeCameraFindsThePart covers
        // the dialog instead.
        setPreferences({.photoRecognitionAccepted = true});
        if (!ready())
            return false;
        result = routes::recognizePart(home(), *providers);
        if (!QTest::qWaitFor([this] { return topPage() != nullptr; }))
            return false;
        page = topPage();
        // Capture can work only once the page's camera has a controller, so open() returns only
        // after that.
        return QTest::qWaitFor([this] { return page->camera()->controller() != nullptr; });
    }

    PhotoRecognitionPage *topPage() const
    {
        // Returns null while the top of the home navigator is some other page or nothing.
        return qobject_cast<PhotoRecognitionPage *>(Navigator::of(home()).top());
    }
    RecognitionView *view() const { return page->recognitionView(); }

    // Chooses the photo file and waits for its answer.
    bool recognizeFile()
    {
        QTest::mouseClick(page->fileButton(), Qt::LeftButton);
        // Waiting for "not running" ends on either done or failed, so callers check which state
        // they got.
        return QTest::qWaitFor([this] { return view()->isVisible() && view()->state() != RecognitionView::State::running; });
    }
};

// The rows as "title | subtitle | percent" lines, with "(off)" for a row that does not react.
QStringList describe(const QList<ListTile *> &rows)
{
    // Uses the title's full text so elision at narrow widths cannot change the result. A row that
    // is disabled or not activatable gets " (off)".
    QStringList lines;
    for (ListTile *row : rows)
        lines << QStringLiteral("%1 | %2 | %3%4")
                     .arg(row->findChild<ElidedLabel *>()->fullText(), row->subtitleLabel()->text(),
                          row->trailing()->findChild<QLabel *>(QStringLiteral("percent"))->text(),
                          row->isEnabled() && row->isActivatable() ? QString() : QStringLiteral(" (off)"));
    return lines;
}

} // namespace

class TestPhotoRecognitionPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutByWidth_data();
    void layoutByWidth();
    void hintFollowsTheCamera_data();
    void hintFollowsTheCamera();
    void resultsAndAPick_data();
    void resultsAndAPick();
    void noMatchKeepsTheColour();
    void capturedPhotoIsRecognized();
    void onePhotoInFlight();
    void failureThenRetrySendsTheSamePhoto();
    void unreadableFileIsSaid();
    void failuresInTheUsersLanguage_data();
    void failuresInTheUsersLanguage();
    void leavingMidRecognitionChangesNothing();
    void homeCameraFindsThePart();
    void refusedConsentChangesNothing();
};

void TestPhotoRecognitionPage::layoutByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    // 700 is the first width that places finder and panel side by side.
    QTest::newRow("699: stacked") << 699 << false;
    QTest::newRow("700: side by side") << 700 << true;
}

void TestPhotoRecognitionPage::layoutByWidth()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);

    // The fixture is given the window size, here width by 700.
    PageFixture f({width, 700});
    QVERIFY(f.open());
    QCOMPARE(f.page->topBar()->title(), QStringLiteral("Recognize from photo"));
    QCOMPARE(f.page->hintLabel()->text(), QStringLiteral("Frame a part and press Capture now."));
    QVERIFY(f.page->hintLabel()->isVisible());
    QCOMPARE(f.page->poweredByLabel()->text(), QStringLiteral("Recognition by Brickognize"));
    QCOMPARE(f.page->fileButton()->toolTip(), QStringLiteral("Choose a file"));
    // Capture becomes enabled only after the camera is ready, hence the retrying check.
    QTRY_VERIFY(f.page->captureButton()->isEnabled());

    QCOMPARE(f.page->isSideBySide(), sideBySide);
    const QRect finder = f.page->viewfinder()->geometry();
    const QRect panel = f.page->panel()->geometry();
    if (sideBySide) {
        // Side by side, the panel keeps a width of 400. The finder ends exactly where the panel
        // starts, and both share the height.
        QCOMPARE(panel.width(), 400);
        QCOMPARE(finder.right() + 1, panel.left());
        QCOMPARE(finder.height(), panel.height());
    } else {
        QCOMPARE(panel.width(), width);
        QCOMPARE(finder.bottom() + 1, panel.top());
        // The height shared 3 to 2.
        QVERIFY2(qAbs(finder.height() * 2 - panel.height() * 3) <= 5,
                 qPrintable(QStringLiteral("%1 : %2").arg(finder.height()).arg(panel.height())));
    }
    // The page is as wide as the window, never wider.
    QCOMPARE(f.app->width(), width);
}

void TestPhotoRecognitionPage::hintFollowsTheCamera_data()
{
    // "none" empties the fake camera list. Any other code except "back" makes opening throw a
    // CameraException with that code.
    QTest::addColumn<QString>("camera"); // "back", "none", a failure code
    QTest::addColumn<bool>("capture");
    QTest::addColumn<QString>("hint");
    const QString frame = QStringLiteral("Frame a part and press Capture now.");
    const QString choose = QStringLiteral("Choose a photo of a part with the button above.");
    QTest::newRow("a camera") << "back" << true << frame;
    QTest::newRow("no camera") << "none" << false << choose;
    QTest::newRow("camera refused") << "CameraAccessDenied" << false << choose;
    QTest::newRow("camera fails") << "CameraBroken" << false << choose;
}

// Before the first photo the panel says what can be done: capture with a camera that works, else
// choose a file; the file button works in every case.
void TestPhotoRecognitionPage::hintFollowsTheCamera()
{
    QFETCH(QString, camera);
    QFETCH(bool, capture);
    QFETCH(QString, hint);

    PageFixture f({1000, 700});
    if (camera == QLatin1String("none"))
        f.cameras.cameras.clear();
    else if (camera != QLatin1String("back"))
        f.cameras.openFailure = CameraException(camera, QStringLiteral("It does not work."));
    f.setPreferences({.photoRecognitionAccepted = true});
    QVERIFY(f.ready());
    f.result = routes::recognizePart(f.home(), *f.providers);
    QTRY_VERIFY(f.topPage());
    f.page = f.topPage();
    // The camera has answered: opened, missing or failed.
    QTRY_VERIFY(f.page->camera()->controller() || f.page->camera()->noCamera() || f.page->camera()->cameraFailure());
    QTRY_COMPARE(f.page->captureButton()->isEnabled(), capture);
    QCOMPARE(f.page->hintLabel()->text(), hint);
    QVERIFY(f.page->hintLabel()->isVisible());
    // The file button stays usable whatever the camera did.
    QVERIFY(f.page->fileButton()->isEnabled());
    // A chosen photo is recognised all the same.
    QVERIFY(f.recognizeFile());
    QCOMPARE(f.view()->state(), RecognitionView::State::done);
}

void TestPhotoRecognitionPage::resultsAndAPick_data()
{
    QTest::addColumn<bool>("withRed");
    QTest::addColumn<QString>("colorLine"); // empty: none shown
    QTest::newRow("colour in the catalogue") << true << "Likely color: Red (70%)";
    QTest::newRow("colour missing from the catalogue") << false << "";
}

void TestPhotoRecognitionPage::resultsAndAPick()
{
    QFETCH(bool, withRed);
    QFETCH(QString, colorLine);

    // The second argument decides whether the small catalogue contains red. The row without it
    // expects no colour line.
    PageFixture f({1000, 700}, withRed);
    QVERIFY(f.open());
    QVERIFY(f.recognizeFile());
    QCOMPARE(f.view()->state(), RecognitionView::State::done);
    QTRY_VERIFY(f.page->thumbnail()->hasPicture());
    QCOMPARE(f.fake.uploads().size(), 1);
    // The first upload sends the photo file's bytes unchanged.
    QCOMPARE(f.fake.uploads().first().parts->first().data, f.photoBytes);
    QCOMPARE(f.view()->colorLine()->isVisible(), !colorLine.isEmpty());
    if (!colorLine.isEmpty())
        QCOMPARE(f.view()->colorLabel()->text(), colorLine);
    QCOMPARE(f.view()->pickHint()->text(), QStringLiteral("Tap the right part:"));
    QVERIFY(!f.view()->noMatchLabel()->isVisible());
    // The catalogue's names and categories; the service's for the part it lacks.
    QCOMPARE(describe(f.view()->rows()),
             (QStringList{"Brick 2 x 4 | 3001 · Bricks | 93%", "Mystery Part | 99999zz · Technic · not in the catalog | 41% (off)",
                          "Brick 2 x 2 | 3003 · Bricks | 20%"}));

    // The part the catalogue lacks ignores a click.
    QTest::mouseClick(f.view()->rows()[1], Qt::LeftButton);
    test::settle();
    QCOMPARE(f.topPage(), f.page.data());

    QTest::mouseClick(f.view()->rows()[0], Qt::LeftButton);
    // Picking row 0 completes the route's future and closes the page, so the QPointer becomes
    // null.
    QTRY_VERIFY(f.result.isFinished());
    QTRY_VERIFY(!f.page);
    const std::optional<PartSearchResult> picked = f.result.result();
    QVERIFY(picked);
    QCOMPARE(picked->part.partNum, QStringLiteral("3001"));
    QCOMPARE(picked->categoryName, std::optional<QString>(QStringLiteral("Bricks")));
    QVERIFY(!picked->elementId);
    // The converted colour, also when the catalogue lacks it.
    QCOMPARE(picked->colorId, std::optional<int>(test::catalogRed));
    // The camera was released.
    QTRY_COMPARE(f.cameras.releases, 1);
}

void TestPhotoRecognitionPage::noMatchKeepsTheColour()
{
    PageFixture f;
    // The answer holds only an item of type "set" and one colour with score 0.55. No part row
    // appears, yet the colour is shown as 55%.
    f.fake.setAnswer(R"({"items":[{"id":"6020-1","type":"set"}],"colors":[{"id":"5","score":0.55}]})");
    QVERIFY(f.open());
    QVERIFY(f.recognizeFile());
    QVERIFY(f.view()->noMatchLabel()->isVisible());
    QCOMPARE(f.view()->noMatchLabel()->text(),
             QStringLiteral("No part recognized. Try a single part, close up, on a light, plain background."));
    QVERIFY(f.view()->rows().isEmpty());
    QVERIFY(!f.view()->pickHint()->isVisible());
    QCOMPARE(f.view()->colorLabel()->text(), QStringLiteral("Likely color: Red (55%)"));
    QVERIFY(f.view()->colorLine()->isVisible());
}

void TestPhotoRecognitionPage::capturedPhotoIsRecognized()
{
    PageFixture f;
    QVERIFY(f.open());
    QTRY_VERIFY(f.page->captureButton()->isEnabled());
    QTest::mouseClick(f.page->captureButton(), Qt::LeftButton);
    QTRY_COMPARE(f.view()->state(), RecognitionView::State::done);
    QCOMPARE(f.cameras.picturesTaken, 1);
    QCOMPARE(f.fake.uploads().size(), 1);
    QCOMPARE(f.fake.uploads().first().parts->first().contentType, QByteArray("image/jpeg"));
    QCOMPARE(f.view()->rows().size(), 3);
}

void TestPhotoRecognitionPage::onePhotoInFlight()
{
    PageFixture f;
    // The 1500 ms delay keeps recognition running while the test tries a second file and a
    // capture.
    f.fake.setReply(test::HttpReply{.status = 200,
                                    .headers = {{"Content-Type", "application/json"}},
                                    .body = test::recognitionAnswer(),
                                    .delay = std::chrono::milliseconds(1500)});
    QVERIFY(f.open());
    QTest::mouseClick(f.page->fileButton(), Qt::LeftButton);
    QTRY_COMPARE(f.fake.uploads().size(), 1);
    QCOMPARE(f.view()->state(), RecognitionView::State::running);
    QVERIFY(f.page->camera()->isBusy());
    // Neither another file nor a capture while it runs.
    QTest::mouseClick(f.page->fileButton(), Qt::LeftButton);
    QTest::mouseClick(f.page->captureButton(), Qt::LeftButton);
    test::settle(100);
    // The picker was asked only once and no picture was taken: both inputs are ignored while busy.
    QCOMPARE(f.picker.asked.size(), 1);
    QCOMPARE(f.cameras.picturesTaken, 0);

    QTRY_COMPARE_WITH_TIMEOUT(f.view()->state(), RecognitionView::State::done, 10000);
    QVERIFY(!f.page->camera()->isBusy());
    QCOMPARE(f.fake.uploads().size(), 1);
    QTest::mouseClick(f.page->fileButton(), Qt::LeftButton);
    // Once the answer arrives, the file button asks the picker again.
    QTRY_COMPARE(f.picker.asked.size(), 2);
}

void TestPhotoRecognitionPage::failureThenRetrySendsTheSamePhoto()
{
    PageFixture f;
    // A 503 reply makes the view fail with the status shown in its text.
    f.fake.setReply(test::HttpReply{.status = 503, .body = "busy"});
    QVERIFY(f.open());
    QVERIFY(f.recognizeFile());
    QCOMPARE(f.view()->state(), RecognitionView::State::failed);
    QCOMPARE(f.view()->failureLabel()->text(), QStringLiteral("Recognition failed: HTTP 503"));
    QCOMPARE(f.view()->retryButton()->text(), QStringLiteral("Retry"));

    // The good answer is set before Retry, so the second upload succeeds.
    f.fake.setAnswer(test::recognitionAnswer());
    QTest::mouseClick(f.view()->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(f.view()->state(), RecognitionView::State::done);
    const QList<test::FakeBrickognize::Upload> uploads = f.fake.uploads();
    QCOMPARE(uploads.size(), 2);
    // Retry sends the same bytes under the same file name without asking the picker again.
    QCOMPARE(uploads[1].parts->first().data, uploads[0].parts->first().data);
    QCOMPARE(uploads[1].parts->first().fileName, std::optional<QString>(QStringLiteral("brick.jpg")));
    // No second pick: the last photo went again.
    QCOMPARE(f.picker.asked.size(), 1);
}

void TestPhotoRecognitionPage::unreadableFileIsSaid()
{
    PageFixture f;
    QVERIFY(f.open());
    // The picker returns a path that does not exist, so reading it fails before anything is
    // uploaded.
    f.picker.files = {f.dir.filePath(QStringLiteral("gone.jpg"))};
    QTest::mouseClick(f.page->fileButton(), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("Could not read or write %1.")
                                 .arg(QDir::toNativeSeparators(f.dir.filePath(QStringLiteral("gone.jpg")))));
    QVERIFY(f.fake.uploads().isEmpty());
    // After the failure the page stays at its first hint and the camera is free.
    QVERIFY(f.page->hintLabel()->isVisible());
    QVERIFY(!f.page->camera()->isBusy());
}

// After "Recognition failed: " the service's own words, or for a catalogue that cannot be read
// the user's words, in the next language too; the database's own message goes to the debug log
// once.
void TestPhotoRecognitionPage::failuresInTheUsersLanguage_data()
{
    // The rows come from the shared recognition helper, which also fixes their column names.
    test::recognitionFailureRows();
}

void TestPhotoRecognitionPage::failuresInTheUsersLanguage()
{
    QFETCH(bool, serviceBusy);
    QFETCH(QByteArray, breaking);
    QFETCH(QString, diagnostic);
    QFETCH(QString, german);
    QFETCH(QString, english);
    PageFixture f;
    if (serviceBusy)
        f.fake.setReply(test::HttpReply{.status = 503, .body = "busy"});
    // German is set first so the first failure text appears in it.
    f.setPreferences({.languageCode = LanguageChoice{QStringLiteral("de")}});
    QVERIFY(f.open());
    QVERIFY(f.breakCatalog(breaking, diagnostic));
    QVERIFY(f.recognizeFile());
    QCOMPARE(f.view()->state(), RecognitionView::State::failed);
    QCOMPARE(f.view()->failureLabel()->text(), german);

    f.setPreferences({.languageCode = LanguageChoice{QStringLiteral("en")}});
    // Switching to English rewrites the shown failure without recognising again.
    QTRY_COMPARE(f.view()->failureLabel()->text(), english);
}

void TestPhotoRecognitionPage::leavingMidRecognitionChangesNothing()
{
    PageFixture f;
    // The 500 ms delay leaves time to press back while the upload is still pending.
    f.fake.setReply(test::HttpReply{.status = 200,
                                    .headers = {{"Content-Type", "application/json"}},
                                    .body = test::recognitionAnswer(),
                                    .delay = std::chrono::milliseconds(500)});
    QVERIFY(f.open());
    QTest::mouseClick(f.page->fileButton(), Qt::LeftButton);
    QTRY_COMPARE(f.fake.uploads().size(), 1);
    QTest::mouseClick(f.page->topBar()->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.page);
    QTRY_VERIFY(f.result.isFinished());
    // Leaving completes the future with no part.
    QVERIFY(!f.result.result());
    // The late answer arrives and finds nothing to change.
    test::settle(1000);
    QVERIFY(!Navigator::of(f.home()).canPop());
    QCOMPARE(f.message(), QString());
    // The camera is released exactly once, even though recognition was cut short.
    QTRY_COMPARE(f.cameras.releases, 1);
}

void TestPhotoRecognitionPage::homeCameraFindsThePart()
{
    PageFixture f;
    QVERIFY(f.ready());
    QTest::mouseClick(f.home()->photoButton(), Qt::LeftButton);
    // The consent first.
    AlertDialog *consent = nullptr;
    // Without preset consent, the photo button first shows the consent dialog on the dialog host.
    QTRY_VERIFY((consent = qobject_cast<AlertDialog *>(DialogHost::of(f.app.get()).top())));
    // The last button accepts, and acceptance is stored in the preferences, as the end of this
    // test checks.
    QTest::mouseClick(consent->buttons().constLast(), Qt::LeftButton);
    QTRY_VERIFY(f.topPage());
    f.page = f.topPage();
    QVERIFY(f.recognizeFile());
    QTest::mouseClick(f.view()->rows()[0], Qt::LeftButton);
    where_is::WhereIsPage *whereIs = nullptr;
    // A pick made from the home road opens the where-is page searching for the part number, not
    // the route's future.
    QTRY_VERIFY((whereIs = qobject_cast<where_is::WhereIsPage *>(Navigator::of(f.home()).top())));
    QCOMPARE(whereIs->searchField()->text(), QStringLiteral("3001"));
    // Only one page remains pushed, so the recognition page gave way to the where-is page.
    QCOMPARE(Navigator::of(f.home()).pushedPages().size(), 1);
    QVERIFY(f.services->preferencesStore().value().photoRecognitionAccepted);
}

void TestPhotoRecognitionPage::refusedConsentChangesNothing()
{
    PageFixture f;
    QVERIFY(f.ready());
    QTest::mouseClick(f.home()->photoButton(), Qt::LeftButton);
    AlertDialog *consent = nullptr;
    QTRY_VERIFY((consent = qobject_cast<AlertDialog *>(DialogHost::of(f.app.get()).top())));
    // The first button refuses: no page opens, no camera is opened, nothing is uploaded and
    // consent stays unset.
    QTest::mouseClick(consent->buttons().constFirst(), Qt::LeftButton);
    QTRY_VERIFY(!DialogHost::of(f.app.get()).top());
    test::settle();
    QVERIFY(!Navigator::of(f.home()).canPop());
    QVERIFY(f.cameras.controllers.isEmpty());
    QVERIFY(f.fake.uploads().isEmpty());
    QVERIFY(!f.services->preferencesStore().value().photoRecognitionAccepted);
}

// A full GUI test main is used, because the page and its dialogs are real widgets.
QTEST_MAIN(TestPhotoRecognitionPage)
#include "tst_photo_recognition_page.moc"
