// Consent before any upload, choosing image files, and recognising a photo into catalogue parts,
// over a real support folder, a small real catalogue and a local fake of the recognition service.
#include <memory>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_test_dump.h"
#include "providers.h"
#include "recognition/recognition_server.h"
#include "support/fake_brickognize.h"
#include "support/test_support.h"
#include "ui/file_dialog_driver.h"
#include "ui/recognition/recognition_fixture.h"
#include "ui/recognition/photo_picker.h"
#include "ui/recognition/recognition_actions.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/message_area.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::recognition;
using kelvara::recognition::RecognitionServer;
using test::await;

namespace {

// The catalogue update in the fixture needs a progress callback; the tests only wait for the
// update to finish, so steps and texts are dropped.
void noProgress(catalog::CatalogImportStep, const QString &) {}

// The small dump with a printed part in lower case beside 3001, each in a category of its own.
QHash<QString, QByteArray> recognitionDump()
{
    QHash<QString, QByteArray> dump = test::smallDump();
    // The category and part tables are replaced so that 3001 sits under Bricks (11) and 973pr1234
    // under Minifig Upper Body (60). The lower-case number is what a recognised "973PR1234" must
    // still match.
    dump[QStringLiteral("part_categories.csv.gz")] = "id,name\n11,Bricks\n60,Minifig Upper Body\n";
    dump[QStringLiteral("parts.csv.gz")] = "part_num,name,part_cat_id,part_material\n3001,Brick 2 x 4,11,Plastic\n"
                                           "973pr1234,Torso Pirate Print,60,Plastic\n";
    return dump;
}

using test::ScriptedPicker;

// The service graph in a temporary folder with the small catalogue installed through a real
// update, the hub over it, the fake recognition service, and a shown English window.
class Fixture
{
public:
    // The order matters: both servers listen first, the dump is served before AppServices starts,
    // and the catalogue update is awaited before Providers is built over the services, so
    // recognitions find installed parts.
    Fixture()
    {
        test::applyTheme();
        // Every test needs both local servers, so a failed listen ends the whole run at once.
        if (!dumpServer.listen() || !fake.listen())
            qFatal("cannot listen");
        test::useServer(dumpServer);
        test::serveDump(dumpServer, recognitionDump());
        // The services keep their files in the temporary folder; preferencesPath reads the
        // preferences file from there.
        services = AppServices::initialize(dir.path());
        await(services->catalog().update(noProgress));
        providers = std::make_unique<Providers>(*services);
        // Recognition is pointed at the fake service for the life of the fixture; the destructor
        // puts a default-constructed server back.
        RecognitionServer server;
        server.base = fake.base();
        kelvara::recognition::setRecognitionServer(server);
        // With the scripted picker installed, picks return its files or failure instead of opening
        // a dialog; pickThroughTheDialog removes it to reach the real dialog.
        setPhotoFilePicker(&picker);
        if (!window.show())
            qFatal("the window did not show");
    }

    // The global hooks are reset first, then providers before services, because Providers was
    // built over *services.
    ~Fixture()
    {
        setPhotoFilePicker(nullptr);
        kelvara::recognition::setRecognitionServer(RecognitionServer());
        providers.reset();
        services.reset();
    }

    QWidget *screen() { return &window.window; }
    QString preferencesPath() const { return dir.filePath(QStringLiteral("preferences.json")); }
    // This is null when no dialog is open, or when the top dialog is not an AlertDialog, since
    // qobject_cast returns null on a type mismatch.
    AlertDialog *dialog() { return qobject_cast<AlertDialog *>(DialogHost::of(screen()).top()); }
    QString message() { return MessageArea::of(screen()).text(); }

    // dir is declared first, so its folder is removed only after every other member has been
    // destroyed.
    QTemporaryDir dir;
    test::HttpTestServer dumpServer;
    test::FakeBrickognize fake;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    ScriptedPicker picker;
    test::TestWindow window{QSize(800, 600)};
};

// The candidates as "recognised id → part number / category" ("-" for none).
QStringList describe(const PhotoRecognition &recognition)
{
    // One line per candidate; for example an unknown "9999x" with neither part nor category gives
    // "9999x → - / -".
    QStringList lines;
    for (const kelvara::recognition::RecognitionCandidate &candidate : recognition.candidates)
        lines.append(candidate.recognized.id + QStringLiteral(" → ")
                     + (candidate.part ? candidate.part->partNum : QStringLiteral("-")) + QStringLiteral(" / ")
                     + candidate.categoryName.value_or(QStringLiteral("-")));
    return lines;
}

} // namespace

class TestRecognitionActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recognize_data();
    void recognize();
    void recognizeLetsFailuresThrough();
    void consent_data();
    void consent();
    void consentGivenBeforeAsksNothing();
    void pickOne();
    void pickSeveralKeepsThePickersOrder();
    void pickThroughTheDialog();
    void pickerFailures_data();
    void pickerFailures();
    void unreadableFileFails();
};

void TestRecognitionActions::recognize_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<int>("color"); // BrickLink id, -1 for none

    // Only 5 is expected, though colour 30 scores higher; the last row shows that 30 alone
    // converts to no colour.
    QTest::newRow("exact, other case, missing")
        << QByteArray(R"({"items":[{"id":"3001","score":0.9},{"id":"973PR1234","score":0.5},{"id":"9999x","score":0.1}],
                         "colors":[{"id":"30","score":0.9},{"id":"5","score":0.6},{"id":"11","score":0.5}]})")
        << QStringList{"3001 → 3001 / Bricks", "973PR1234 → 973pr1234 / Minifig Upper Body", "9999x → - / -"} << 5;
    // An item of type "set" yields no candidate, but the colour is still reported.
    QTest::newRow("no parts, still a colour")
        << QByteArray(R"({"items":[{"id":"6020-1","type":"set"}],"colors":[{"id":"11","score":0.3}]})") << QStringList()
        << 11;
    QTest::newRow("no colour converts") << QByteArray(R"({"items":[{"id":"3001"}],"colors":[{"id":"30"}]})")
                                        << QStringList{"3001 → 3001 / Bricks"} << -1;
}

void TestRecognitionActions::recognize()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, candidates);
    QFETCH(int, color);

    Fixture f;
    f.fake.setAnswer(answer);
    const QByteArray jpeg = test::imageFile(Qt::red, "JPEG");
    const PhotoRecognition recognition =
        await(recognizePhoto(*f.providers, RecognitionPhoto{jpeg, QStringLiteral("part.jpg")}));
    QCOMPARE(describe(recognition), candidates);
    QCOMPARE(recognition.color ? recognition.color->id : -1, color);
    // Each recognition makes exactly one upload.
    QCOMPARE(f.fake.uploads().size(), 1);
    // The first multipart part must carry the JPEG bytes unchanged.
    QCOMPARE(f.fake.uploads().first().parts->first().data, jpeg);
}

void TestRecognitionActions::recognizeLetsFailuresThrough()
{
    Fixture f;
    // A 503 reply fails the future with "HTTP 503"; the body text is not part of the failure.
    f.fake.setReply(test::HttpReply{.status = 503, .body = "busy"});
    QCOMPARE(test::failureOf(recognizePhoto(*f.providers, RecognitionPhoto{"ab", QStringLiteral("a.jpg")})),
             std::optional<QString>(QStringLiteral("HTTP 503")));
}

void TestRecognitionActions::consent_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");

    // Only Continue accepts; Cancel, a click outside the dialog and Escape all decline.
    QTest::newRow("continue") << "continue" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("tap beside it") << "barrier" << false;
    QTest::newRow("escape") << "escape" << false;
}

void TestRecognitionActions::consent()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);

    Fixture f;
    // The file is read before asking, so a declined attempt can be shown to leave it byte for byte
    // the same.
    const QByteArray before = test::readFile(f.preferencesPath());
    // What a recognition page does: ask, and send only after a yes.
    auto attempt = [&f] {
        // The continuation is tied to the screen as its context, and unwrap flattens the nested
        // QFuture<QFuture<bool>> into one QFuture<bool>.
        return confirmPhotoUpload(f.screen(), *f.providers).then(f.screen(), [&f](bool yes) {
            // The recognition result is dropped: a yes becomes true only once the upload has
            // finished.
            return yes ? recognizePhoto(*f.providers, RecognitionPhoto{"ab", QStringLiteral("a.jpg")}).then([](auto) { return true; })
                       : QtFuture::makeReadyFuture(false);
        }).unwrap();
    };
    QFuture<bool> first = attempt();
    // The dialog opens asynchronously, so this polls until it is on the host.
    QTRY_VERIFY(f.dialog());
    AlertDialog *dialog = f.dialog();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Photo recognition"));
    QVERIFY(dialog->messageLabel()->text().startsWith(QStringLiteral("Photos are sent to Brickognize")));
    // Plain text, so the message is never read as rich text.
    QCOMPARE(dialog->messageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(dialog->buttons().size(), 2);
    QCOMPARE(dialog->buttons().first()->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog->buttons().last()->text(), QStringLiteral("Continue"));

    if (answer == QLatin1String("continue"))
        QTest::mouseClick(dialog->buttons().last(), Qt::LeftButton);
    else if (answer == QLatin1String("cancel"))
        QTest::mouseClick(dialog->buttons().first(), Qt::LeftButton);
    else if (answer == QLatin1String("barrier"))
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(await(first), accepted);
    // The upload count shows that nothing leaves without consent.
    QCOMPARE(f.fake.uploads().size(), accepted ? 1 : 0);

    const QJsonObject stored = QJsonDocument::fromJson(test::readFile(f.preferencesPath())).object();
    if (accepted) {
        // Acceptance is kept both in the file on disk and in the in-memory store.
        QCOMPARE(stored.value(QStringLiteral("photoRecognitionAccepted")).toBool(), true);
        QVERIFY(f.services->preferencesStore().value().photoRecognitionAccepted);
        return;
    }
    // Nothing stored, and the next attempt asks again.
    QCOMPARE(test::readFile(f.preferencesPath()), before);
    QVERIFY(!f.services->preferencesStore().value().photoRecognitionAccepted);
    // The first dialog has to be gone before the second attempt, or f.dialog() would find the old
    // one.
    QTRY_VERIFY(!f.dialog());
    QFuture<bool> second = attempt();
    QTRY_VERIFY(f.dialog());
    QTest::mouseClick(f.dialog()->buttons().first(), Qt::LeftButton);
    QCOMPARE(await(second), false);
}

void TestRecognitionActions::consentGivenBeforeAsksNothing()
{
    Fixture f;
    PreferencesStore &store = f.services->preferencesStore();
    // copyWith changes only the consent flag.
    await(store.update(store.value().copyWith({.photoRecognitionAccepted = true})));
    QFuture<bool> answer = confirmPhotoUpload(f.screen(), *f.providers);
    // With consent already stored, the future is finished on return and no dialog opens.
    QVERIFY(answer.isFinished());
    QCOMPARE(answer.result(), true);
    QVERIFY(!f.dialog());
}

void TestRecognitionActions::pickOne()
{
    Fixture f;
    const QString path = f.dir.filePath(QStringLiteral("brick.png"));
    const QByteArray png = test::imageFile(Qt::blue, "PNG");
    test::writeFile(path, png);

    f.picker.files = {path};
    const std::optional<RecognitionPhoto> photo = await(pickRecognitionPhoto(f.screen()));
    // asked records one flag per pick: false for a single file, true for several.
    QCOMPARE(f.picker.asked, QList<bool>{false});
    QVERIFY(photo);
    QCOMPARE(photo->bytes, png);
    // The name is the file name without its folder.
    QCOMPARE(photo->name, QStringLiteral("brick.png"));

    f.picker.files.clear();
    // An empty choice gives nullopt, and unlike a picker failure it shows no message.
    QCOMPARE(await(pickRecognitionPhoto(f.screen())), std::nullopt);
    QVERIFY(f.message().isEmpty());
}

void TestRecognitionActions::pickSeveralKeepsThePickersOrder()
{
    Fixture f;
    QDir(f.dir.path()).mkpath(QStringLiteral("shots"));
    QStringList paths;
    for (const char *name : {"c.jpg", "a.png", "b.webp"}) {
        paths.append(f.dir.filePath(QStringLiteral("shots/") + QLatin1String(name)));
        test::writeFile(paths.last(), QByteArray("bytes of ") + name);
    }
    f.picker.files = paths;
    const QList<RecognitionPhoto> photos = await(pickRecognitionPhotos(f.screen()));
    QCOMPARE(f.picker.asked, QList<bool>{true});
    QCOMPARE(photos.size(), 3);
    // The photos follow the picker's order c, a, b, not the name order.
    QCOMPARE(photos[0], (RecognitionPhoto{"bytes of c.jpg", QStringLiteral("c.jpg")}));
    QCOMPARE(photos[1], (RecognitionPhoto{"bytes of a.png", QStringLiteral("a.png")}));
    QCOMPARE(photos[2], (RecognitionPhoto{"bytes of b.webp", QStringLiteral("b.webp")}));

    f.picker.files.clear();
    QVERIFY(await(pickRecognitionPhotos(f.screen())).isEmpty());
}

void TestRecognitionActions::pickThroughTheDialog()
{
    Fixture f;
    // With no scripted picker, picks open a real QFileDialog.
    setPhotoFilePicker(nullptr);
    for (const char *name : {"c.jpg", "a.png", "b.gif"})
        test::writeFile(f.dir.filePath(QLatin1String(name)), QByteArray("bytes of ") + name);

    // Several, in the order the user gave them.
    QFuture<QList<RecognitionPhoto>> several = pickRecognitionPhotos(f.screen());
    QTRY_VERIFY(test::openFileDialog());
    QFileDialog *dialog = test::openFileDialog();
    QCOMPARE(dialog->nameFilters(), QStringList{"Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)"});
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->setDirectory(f.dir.path());
    QLineEdit *field = test::fileNameField(dialog);
    // Several names go into the field quoted, as the dialog lists a selection of several (its
    // field drops a typed leading quote, so the text is set whole).
    field->setFocus();
    // The photos come back as b.gif then c.jpg, the order typed into the field.
    field->setText(QStringLiteral("\"b.gif\" \"c.jpg\""));
    QTest::mouseClick(test::acceptButton(dialog), Qt::LeftButton);
    const QList<RecognitionPhoto> photos = await(several);
    QCOMPARE(photos.size(), 2);
    QCOMPARE(photos[0].name, QStringLiteral("b.gif"));
    QCOMPARE(photos[1], (RecognitionPhoto{"bytes of c.jpg", QStringLiteral("c.jpg")}));

    // One, and a cancelled choice.
    QFuture<std::optional<RecognitionPhoto>> one = pickRecognitionPhoto(f.screen());
    QTRY_VERIFY(test::openFileDialog());
    // A single pick allows only one existing file.
    QCOMPARE(test::openFileDialog()->fileMode(), QFileDialog::ExistingFile);
    test::typeAndAccept(test::openFileDialog(), f.dir.filePath(QStringLiteral("a.png")));
    QCOMPARE(await(one), std::optional<RecognitionPhoto>(RecognitionPhoto{"bytes of a.png", QStringLiteral("a.png")}));
    QFuture<std::optional<RecognitionPhoto>> none = pickRecognitionPhoto(f.screen());
    QTRY_VERIFY(test::openFileDialog());
    test::cancelFileDialog(test::openFileDialog());
    QCOMPARE(await(none), std::nullopt);

    // A screen that goes while its dialog is open takes the dialog with it; nothing arrives.
    auto *screen = new QWidget(f.screen());
    QFuture<QList<RecognitionPhoto>> gone = pickRecognitionPhotos(screen);
    QTRY_VERIFY(test::openFileDialog());
    delete screen;
    QTRY_VERIFY(gone.isFinished());
    QVERIFY(gone.isCanceled());
    QTRY_VERIFY(!test::openFileDialog());
}

void TestRecognitionActions::pickerFailures_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // The shown text is "Can't use the camera: " followed by the picker's text, or by its code
    // when the text is empty.
    QTest::newRow("with a message") << "photo_access_denied" << "No access to the pictures"
                                    << "Can't use the camera: No access to the pictures";
    QTest::newRow("only a code") << "multiple_request" << "" << "Can't use the camera: multiple_request";
}

void TestRecognitionActions::pickerFailures()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    Fixture f;
    f.picker.failure = PickerException(code, text);
    QCOMPARE(await(pickRecognitionPhoto(f.screen())), std::nullopt);
    QCOMPARE(f.message(), shown);
    // The message stays up for 4000 ms.
    QCOMPARE(MessageArea::of(f.screen()).duration(), std::chrono::milliseconds(4000));
    // The message is cleared so the next check proves that the several-photo pick shows it again.
    MessageArea::of(f.screen()).clearMessage();
    QVERIFY(await(pickRecognitionPhotos(f.screen())).isEmpty());
    QCOMPARE(f.message(), shown);
}

void TestRecognitionActions::unreadableFileFails()
{
    Fixture f;
    // The picker returns a path where no file exists.
    f.picker.files = {f.dir.filePath(QStringLiteral("gone.jpg"))};
    const std::optional<QString> failure = test::failureOf(pickRecognitionPhoto(f.screen()));
    QVERIFY(failure);
    // The failure names the missing file and, unlike a picker failure, puts nothing in the message
    // area.
    QVERIFY2(failure->contains(QStringLiteral("gone.jpg")), qPrintable(*failure));
    QVERIFY(f.message().isEmpty());
}

QTEST_MAIN(TestRecognitionActions)
#include "tst_recognition_actions.moc"
