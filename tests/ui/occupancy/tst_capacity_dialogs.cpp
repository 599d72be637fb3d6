/*
 * Runs the capacity questions and the fill-factor calibration end to end, over a real archive and
 * in the real dialogs. Each test builds a Storage, which creates the archive, its providers, a
 * window and a screen widget, and shows the window. The test then calls confirmCapacity,
 * confirmLayoutCapacity, confirmMergeCapacity or calibrateFillFactor with that screen and the
 * providers. It waits for the AlertDialog on the window's DialogHost, answers it through answer()
 * and awaits the returned future. The future's value, the window's MessageArea text and the fill
 * factor read back from the providers show what each answer did.
 */
#include <memory>

#include <sqlite3.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_test_dump.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/occupancy/fill_calibration.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;
using namespace kelvara::ui::occupancy;
using kelvara::test::await;

namespace {

// The only part that is stocked and sized here, and every stock change below names it, so the 64
// mm³ per piece holds for all of them.
const QString part3001 = QStringLiteral("3001");

// A real archive in a temporary folder and the providers over it. Every piece of 3001 takes
// 64 mm³; the drawer holds 1,000 mm³ (600 usable at the default factor) and 5 pieces (53 %).
class Storage
{
public:
    // Passing false skips the sizes file, so the providers get a path with no file behind it;
    // noQuestion expects the "Part sizes unavailable" warning then, and no estimate is made.
    explicit Storage(bool withPartSizes = true)
    {
        const QString sizes = dir.filePath(QStringLiteral("part_sizes.csv.gz"));
        if (withPartSizes)
            test::writeFile(sizes, test::gzip("part,x,y,z\n3001,10,10,10\n"));
        // The archive database is created under support/, which is the file archivePath() names
        // for the tests that open it directly through sqlite.
        services = AppServices::initialize(dir.filePath(QStringLiteral("support")));
        providers = std::make_unique<Providers>(*services, sizes);
        room = await(repo().addLocation({.kind = LocationKind::warehouse, .name = QStringLiteral("Room")}));
        // The cabinet is 20 × 10 × 10 = 2,000 mm³ inside; split into two cells by setGrid below,
        // each cell's share is 1,000 mm³, and that share is the drawer's capacity.
        cabinet = await(repo().addLocation({.kind = LocationKind::cabinet,
                                            .name = QStringLiteral("Cabinet"),
                                            .parentId = room,
                                            .innerSize = InnerSize{20, 10, 10}}));
        await(repo().setGrid(cabinet, 1, 2));
        // The drawer takes only cell {0, 0, 1, 1}, so the cabinet's other cell stays empty for the
        // merge in gridChangesAsk.
        drawer = await(repo().addLocation({.kind = LocationKind::drawer,
                                           .name = QStringLiteral("Drawer 1"),
                                           .parentId = cabinet,
                                           .cell = GridCell{0, 0, 1, 1}}));
        // 5 pieces × 64 mm³ = 320 mm³ of 600 usable mm³, shown as 53 %, which is the "before"
        // figure of every overfill line below.
        await(repo().addStock(part3001, 1, 5, QStringLiteral("N"), drawer));
        window.scope.attach(&window.window);
        // The screen is a child of the window, held in a QPointer: when the "screen gone" answer
        // deletes it the pointer turns null, so the destructor's delete then does nothing.
        screen = new QWidget(&window.window);
    }

    // Deletes the screen first, then resets the providers before the services they were built
    // over, the reverse of the order in which they were made.
    ~Storage()
    {
        delete screen;
        providers.reset();
        services.reset();
    }

    ArchiveRepository &repo() const { return *services->archive().repository(); }
    // The file AppServices opened under the support folder; blockFillFactorWrites and
    // DatabaseHeldElsewhere open it beside the services' own connection.
    QString archivePath() const { return dir.filePath(QStringLiteral("support/kelvara.db")); }

    // The question now open in the window, or null.
    AlertDialog *question() const { return qobject_cast<AlertDialog *>(DialogHost::of(&window.window).top()); }
    // Every text of the question's column below its message.
    QStringList detailsOf(AlertDialog *dialog) const
    {
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // Title, message and empty labels are skipped, so what is left is the overfill lines
            // and the help text under the message.
            if (label != dialog->titleLabel() && label != dialog->messageLabel() && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    }

    // Declared first, so it is destroyed last, after every member that keeps files in the folder.
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    QString room;
    QString cabinet;
    QString drawer;
    test::TestWindow window;
    QPointer<QWidget> screen;
};

// Answers an open question the way a user would. Button 1 proceeds and button 0 cancels, as
// capacityAnswersThroughTheQuestion checks. Escape goes to the focused widget, and the outside
// click lands at (5, 5) on the dialog's parent. Any other string does nothing.
void answer(Storage &storage, AlertDialog *dialog, const QString &how)
{
    if (how == QLatin1String("go on"))
        QTest::mouseClick(dialog->buttons().at(1), Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(dialog->buttons().at(0), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (how == QLatin1String("click outside"))
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    else if (how == QLatin1String("screen gone")) {
        // The screen that asked goes while the question is open; going on then writes nothing.
        delete storage.screen;
        // Proceeding after the screen is gone still lets the future finish; the tests expect false
        // from a capacity check and an unchanged 0.6 factor from calibration.
        QTest::mouseClick(dialog->buttons().at(1), Qt::LeftButton);
    }
}

// Makes every write of the fill factor fail inside the database, as a full disk would.
void blockFillFactorWrites(const QString &archivePath)
{
    // A second connection of its own to the archive file, beside the one the services keep open.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(archivePath.toUtf8().constData(), &db), SQLITE_OK);
    // The providers may still be reading the archive.
    sqlite3_busy_timeout(db, 5000);
    // Both triggers fire only for rows whose key is fill_factor, so other meta writes still pass.
    // Covering INSERT and UPDATE makes the write fail whether the key exists yet or not.
    // failedCalibrationWriteIsShown looks for the RAISE text in the failure.
    const char *sql = "CREATE TRIGGER no_insert BEFORE INSERT ON meta WHEN NEW.key = 'fill_factor' "
                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
                      "CREATE TRIGGER no_update BEFORE UPDATE ON meta WHEN NEW.key = 'fill_factor' "
                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // The triggers are stored in the database file, so they outlive this connection.
    sqlite3_close(db);
}

} // namespace

// The capacity checks and the calibration over a real archive, answered in the real dialogs.
class TestCapacityDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void capacityAnswersThroughTheQuestion_data();
    void capacityAnswersThroughTheQuestion();
    void noQuestion_data();
    void noQuestion();
    void gridChangesAsk();
    void keptOutEstimateIsReadAgain_data();
    void keptOutEstimateIsReadAgain();
    void calibration_data();
    void calibration();
    void calibrationWithoutMeasuredPiecesAsksNothing();
    void failedCalibrationWriteIsShown();
};

void TestCapacityDialogs::initTestCase()
{
    test::applyTheme();
}

// Of the five ways to answer, only the proceed button makes the future true; every way of leaving
// the question without it gives false.
void TestCapacityDialogs::capacityAnswersThroughTheQuestion_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");

    QTest::newRow("continue anyway") << "go on" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("click outside") << "click outside" << false;
    QTest::newRow("the screen goes") << "screen gone" << false;
}

void TestCapacityDialogs::capacityAnswersThroughTheQuestion()
{
    QFETCH(QString, how);
    QFETCH(bool, expected);
    Storage storage;
    QVERIFY(storage.window.show());

    // 10 more pieces: 960 of 600 mm³.
    const QFuture<bool> answerFuture =
        confirmCapacity(storage.screen, *storage.providers, {{10, storage.drawer, part3001}}, WriteAction::addPieces);
    // The question appears asynchronously, so QTRY_VERIFY polls until the DialogHost shows it.
    QTRY_VERIFY(storage.question());
    AlertDialog *dialog = storage.question();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Out of space"));
    QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("By the estimate, this container would go over capacity:"));
    // 53% is 320 of 600 mm³ and 160% is 960 of 600 mm³; the path joins the drawer's ancestors with
    // U+203A.
    QCOMPARE(storage.detailsOf(dialog),
             (QStringList{"Room \u203A Cabinet \u203A Drawer 1: 53% → 160%",
                          "The estimate compares the size of the pieces with the inside volume and the fill factor "
                          "(Settings)."}));
    QCOMPARE(dialog->buttons().at(0)->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog->buttons().at(1)->text(), QStringLiteral("Continue anyway"));

    answer(storage, dialog, how);
    QCOMPARE(await(answerFuture), expected);
}

void TestCapacityDialogs::noQuestion_data()
{
    // With 4 more pieces the drawer holds 9 × 64 = 576 of 600 mm³ (96 %), so they fit. Taking 5
    // away only lowers the fill. Without the sizes file there is no estimate, so even 100 pieces
    // pass.
    QTest::addColumn<bool>("withPartSizes");
    QTest::addColumn<qint64>("pieces");

    QTest::newRow("it fits") << true << qint64(4);
    QTest::newRow("pieces taken away") << true << qint64(-5);
    QTest::newRow("no estimate without part sizes") << false << qint64(100);
}

void TestCapacityDialogs::noQuestion()
{
    QFETCH(bool, withPartSizes);
    QFETCH(qint64, pieces);
    if (!withPartSizes)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Part sizes unavailable")));
    Storage storage(withPartSizes);
    QVERIFY(storage.window.show());
    // In each row the future gives true without any dialog being answered.
    QVERIFY(await(confirmCapacity(storage.screen, *storage.providers, {{pieces, storage.drawer, part3001}},
                                  WriteAction::addPieces)));
    QVERIFY(!storage.question());
}

void TestCapacityDialogs::gridChangesAsk()
{
    Storage storage;
    QVERIFY(storage.window.show());

    // Four columns instead of two: the drawer's share halves, 320 of 300 usable mm³.
    QFuture<bool> layout = confirmLayoutCapacity(storage.screen, *storage.providers, storage.cabinet, 4, 1);
    QTRY_VERIFY(storage.question());
    // 320 of 300 mm³ rounds to 107 %; only the first detail line, the drawer's, is compared.
    QCOMPARE(storage.detailsOf(storage.question()).constFirst(), QStringLiteral("Room \u203A Cabinet \u203A Drawer 1: 53% → 107%"));
    answer(storage, storage.question(), QStringLiteral("cancel"));
    QVERIFY(!await(layout));
    // The cancelled dialog has to be gone before the merge check, or the !question() after it
    // would still see this one.
    QTRY_VERIFY(!storage.question());

    // Its own cell stays, so a merge into it of an empty neighbour's cell asks nothing.
    QVERIFY(await(confirmMergeCapacity(storage.screen, *storage.providers, storage.drawer, {storage.drawer},
                                       GridCell{0, 0, 1, 2})));
    QVERIFY(!storage.question());
}

void TestCapacityDialogs::keptOutEstimateIsReadAgain_data()
{
    QTest::addColumn<bool>("released");
    QTest::newRow("free again by the check") << true;
    QTest::newRow("still held") << false;
}

// The estimate could not be read while another program held the archive: the check reads it
// again before it answers, and asks when the container would overflow; when the archive is
// still held it lets nothing through without the question, and says what was not done.
void TestCapacityDialogs::keptOutEstimateIsReadAgain()
{
    QFETCH(bool, released);
    Storage storage;
    QVERIFY(storage.window.show());
    // The other program keeps this one from reading the archive. The test waits up to 30 s for the
    // occupancy provider to report the error, so the check starts without an estimate.
    test::DatabaseHeldElsewhere otherProgram(storage.archivePath(), test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    QTRY_VERIFY_WITH_TIMEOUT(storage.providers->occupancyProvider().hasError(), 30000);
    // Released before the check is called, so only the check's own read can find the archive free
    // again.
    if (released)
        otherProgram.release();

    // 10 more pieces: 960 of 600 mm³.
    const QFuture<bool> answerFuture =
        confirmCapacity(storage.screen, *storage.providers, {{10, storage.drawer, part3001}}, WriteAction::addPieces);
    if (released) {
        QTRY_VERIFY_WITH_TIMEOUT(storage.question(), 30000);
        QCOMPARE(storage.question()->titleLabel()->text(), QStringLiteral("Out of space"));
        answer(storage, storage.question(), QStringLiteral("cancel"));
        QVERIFY(!await(answerFuture));
    } else {
        // Still held, the check neither asks nor lets the write through: the future gives false
        // and the reason goes to the window's message area.
        QVERIFY(!await(answerFuture, 30000));
        QVERIFY(!storage.question());
        QCOMPARE(MessageArea::of(&storage.window.window).text(),
                 QStringLiteral("The pieces were not added: the archive is in use by another program. Try again."));
    }
}

void TestCapacityDialogs::calibration_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("message");

    // Only "Use this value" stores 320 / 1,000 mm³ = 0.32 and shows the rounded factor; cancelling
    // or losing the screen keeps the default 0.6 and shows no message.
    QTest::newRow("use this value") << "go on" << 0.32 << "Fill factor: 32%";
    QTest::newRow("cancel") << "cancel" << 0.6 << "";
    QTest::newRow("the screen goes") << "screen gone" << 0.6 << "";
}

void TestCapacityDialogs::calibration()
{
    QFETCH(QString, how);
    QFETCH(double, factor);
    QFETCH(QString, message);
    Storage storage;
    QVERIFY(storage.window.show());
    // The drawer is taken from the providers' location tree, so calibration sees it as the archive
    // stores it.
    const Location drawer = *await(storage.providers->locationTreeProvider().awaitValue(&storage.window.window))[storage.drawer];

    const QFuture<void> done = calibrateFillFactor(storage.screen, *storage.providers, drawer);
    QTRY_VERIFY(storage.question());
    AlertDialog *dialog = storage.question();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Calibrate the estimate"));
    // 32 % is the drawer's 320 mm³ of pieces over its 1,000 mm³ inside volume, set against the
    // default factor of 60 %.
    QCOMPARE(dialog->messageLabel()->text(),
             QStringLiteral("If Drawer 1 is full now, its pieces take up 32% of the inside volume. The fill factor "
                            "changes from 60% to 32% and applies to all containers."));
    QCOMPARE(dialog->buttons().at(1)->text(), QStringLiteral("Use this value"));

    answer(storage, dialog, how);
    await(done);
    // The new factor reaches the provider only after the write, so QTRY_COMPARE awaits it again
    // until it matches.
    QTRY_COMPARE(await(storage.providers->fillFactorProvider().awaitValue(&storage.window.window)), factor);
    QCOMPARE(MessageArea::of(&storage.window.window).text(), message);
}

void TestCapacityDialogs::calibrationWithoutMeasuredPiecesAsksNothing()
{
    Storage storage;
    QVERIFY(storage.window.show());
    // The room has no inside volume; an empty drawer of its own has no pieces.
    const QString empty = await(storage.repo().addLocation({.kind = LocationKind::drawer,
                                                           .name = QStringLiteral("Empty"),
                                                           .parentId = storage.room,
                                                           .innerSize = InnerSize{10, 10, 10}}));
    const LocationTree tree = await(storage.providers->locationTreeProvider().awaitValue(&storage.window.window));
    for (const QString &id : {storage.room, empty}) {
        // Each future finishes without any answer and leaves no message.
        await(calibrateFillFactor(storage.screen, *storage.providers, *tree[id]));
        QVERIFY(!storage.question());
    }
    QCOMPARE(MessageArea::of(&storage.window.window).text(), QString());
}

void TestCapacityDialogs::failedCalibrationWriteIsShown()
{
    Storage storage;
    QVERIFY(storage.window.show());
    const Location drawer = *await(storage.providers->locationTreeProvider().awaitValue(&storage.window.window))[storage.drawer];
    // The triggers go in after the tree has been read, so only the later fill_factor write fails.
    blockFillFactorWrites(storage.archivePath());

    const QFuture<void> done = calibrateFillFactor(storage.screen, *storage.providers, drawer);
    QTRY_VERIFY(storage.question());
    answer(storage, storage.question(), QStringLiteral("go on"));
    // failureOf gives the future's failure text, which carries the sqlite error that the trigger
    // raised.
    const std::optional<QString> failure = test::failureOf(done);
    QVERIFY(failure);
    QVERIFY2(failure->contains(QStringLiteral("database or disk is full")), qPrintable(*failure));
    MessageArea &messages = MessageArea::of(&storage.window.window);
    // The user sees a general text rather than the sqlite message, for the default duration, and
    // the factor stays 0.6 because nothing was saved.
    QCOMPARE(messages.text(), QStringLiteral("The data could not be read or saved."));
    QCOMPARE(messages.duration(), MessageArea::defaultDuration);
    QCOMPARE(await(storage.providers->fillFactorProvider().awaitValue(&storage.window.window)), 0.6);
}

// QTEST_MAIN provides the application object that the shown widgets and dialogs need.
QTEST_MAIN(TestCapacityDialogs)
#include "tst_capacity_dialogs.moc"
