#pragma once

// What the tests of the recognition screens share: a picker of image files that gives what the
// test says, and the program's window over a real archive and a small real catalogue, with a
// local fake of the recognition service, a fake back camera and that picker.

#include <optional>
#include <tuple>

#include <QFuture>
#include <QStringList>
#include <QtTest>

#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_fixture.h"
#include "recognition/recognition_server.h"
#include "support/fake_brickognize.h"
#include "ui/home/app_fixture.h"
#include "ui/recognition/photo_picker.h"

namespace kelvara::test {

// A picker that gives what the test says, and counts its uses.
class ScriptedPicker : public ui::recognition::PhotoFilePicker
{
public:
    QStringList files;
    std::optional<ui::recognition::PickerException> failure;
    QList<bool> asked; // several?

    QFuture<QStringList> pickImages(QWidget *, bool several) override
    {
        asked.append(several);
        if (failure)
            return QtFuture::makeExceptionalFuture<QStringList>(std::make_exception_ptr(*failure));
        return QtFuture::makeReadyFuture(files);
    }
};

// Catalogue colours of the small catalogue: BrickLink 5 is the catalogue's red (4).
inline constexpr int catalogBlack = 0;
inline constexpr int catalogRed = 4;
inline constexpr int catalogWhite = 15;

// Bricks 3001 (red and white), 3003 (white only) and the plate 3020 (no colours known), in the
// categories "Bricks" and "Plates"; black and white, and red unless `withRed` is false.
inline void writeRecognitionCatalog(const QString &folder, bool withRed = true)
{
    auto database = catalog::openCatalogDatabase(folder + QStringLiteral("/catalog.db"));
    await(database->write([withRed](db::Connection &c) {
        QList<std::tuple<int, const char *, const char *>> colors{{catalogBlack, "Black", "05131D"},
                                                                   {catalogWhite, "White", "FFFFFF"}};
        if (withRed)
            colors.append({catalogRed, "Red", "C91A09"});
        for (const auto &[id, name, rgb] : colors)
            c.execute(QStringLiteral("INSERT INTO colors (id, name, rgb, is_trans) VALUES (?1, ?2, ?3, 0)"), id,
                      QString::fromLatin1(name), QString::fromLatin1(rgb));
        CatalogFixture::addCategory(c, 11, QStringLiteral("Bricks"));
        CatalogFixture::addCategory(c, 14, QStringLiteral("Plates"));
        CatalogFixture::addPart(c, QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 11);
        CatalogFixture::addPart(c, QStringLiteral("3003"), QStringLiteral("Brick 2 x 2"), 11);
        CatalogFixture::addPart(c, QStringLiteral("3020"), QStringLiteral("Plate 2 x 4"), 14);
        for (const auto &[part, color] : {std::pair{"3001", catalogRed}, std::pair{"3001", catalogWhite},
                                          std::pair{"3003", catalogWhite}})
            c.execute(QStringLiteral("INSERT INTO part_colors (part_num, color_id) VALUES (?1, ?2)"),
                      QString::fromLatin1(part), color);
    }));
    await(database->close());
}

// An answer of the service: 3001 (best), a part the catalogue lacks, 3003; BrickLink red at 70 %.
inline QByteArray recognitionAnswer()
{
    return R"json({"items":[
        {"id":"3001","name":"Brick 2 x 4 (service)","category":"Brick","type":"part","score":0.93},
        {"id":"99999zz","name":"Mystery Part","category":"Technic","type":"part","score":0.41},
        {"id":"3003","name":"Brick 2 x 2 (service)","type":"part","score":0.2}],
      "colors":[{"id":"5","name":"Red","score":0.7}]})json";
}

// The rows of a failed recognition: a busy service, told in its own words, and a catalogue that
// cannot be read, told in the user's words in German and English, its own message (diagnostic)
// in the debug log.
inline void recognitionFailureRows()
{
    QTest::addColumn<bool>("serviceBusy");
    QTest::addColumn<QByteArray>("breaking");
    QTest::addColumn<QString>("diagnostic");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::newRow("service busy") << true << QByteArray() << QString() << "Erkennung fehlgeschlagen: HTTP 503"
                                  << "Recognition failed: HTTP 503";
    QTest::newRow("catalogue unreadable")
        << false << QByteArray("ALTER TABLE parts RENAME TO parts_away") << "no such table: parts"
        << "Erkennung fehlgeschlagen: Die Daten konnten nicht gelesen oder gespeichert werden."
        << "Recognition failed: The data could not be read or saved.";
}

struct RecognitionFixture : AppFixture
{
    explicit RecognitionFixture(QSize size = {1000, 700}, bool withRed = true)
        : AppFixture(size, QStringLiteral("en"), [withRed](const QString &folder) { writeRecognitionCatalog(folder, withRed); })
    {
        if (!fake.listen())
            qFatal("cannot listen");
        fake.setAnswer(recognitionAnswer());
        recognition::RecognitionServer server;
        server.base = fake.base();
        recognition::setRecognitionServer(server);
        ui::recognition::setPhotoFilePicker(&picker);
        cameras.cameras = {{QStringLiteral("back"), QStringLiteral("Back camera"), ui::recognition::CameraFacing::back}};
        // A photo on disk for the picker.
        photoBytes = imageFile(Qt::red, "JPEG", QSize(320, 240));
        photoPath = dir.filePath(QStringLiteral("brick.jpg"));
        writeFile(photoPath, photoBytes);
        picker.files = {photoPath};
    }

    ~RecognitionFixture()
    {
        app.reset();
        ui::recognition::setPhotoFilePicker(nullptr);
        recognition::setRecognitionServer(recognition::RecognitionServer());
    }

    // Shows the window with the catalogue colours and the place tree loaded.
    bool ready()
    {
        return show() && QTest::qWaitFor([this] {
                   return providers->colorsByIdProvider().isReady() && providers->catalogColorsProvider().isReady()
                       && providers->locationTreeProvider().isReady() && providers->categoryNamesProvider().isReady();
               }, 20000);
    }

    // Runs `breaking` (unless empty) on the catalogue from a connection of its own, as another
    // program would, and expects the database's `diagnostic` in the debug log once: the first
    // time is expected, any other fails the test.
    bool breakCatalog(const QByteArray &breaking, const QString &diagnostic) const
    {
        if (breaking.isEmpty())
            return true;
        if (!changeDatabaseElsewhere(dir.filePath(QStringLiteral("catalog.db")), breaking))
            return false;
        const QRegularExpression logged(QRegularExpression::escape(diagnostic));
        QTest::ignoreMessage(QtWarningMsg, logged);
        QTest::failOnWarning(logged);
        return true;
    }

    FakeBrickognize fake;
    ScriptedPicker picker;
    QByteArray photoBytes;
    QString photoPath;
};

} // namespace kelvara::test
