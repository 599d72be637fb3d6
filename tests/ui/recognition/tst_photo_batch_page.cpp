// The photo batch page over a real archive, a small real catalogue and a local fake of the
// recognition service, driven with real input: files recognised one after another into drafts,
// adding (capacity, failures, double clicks, wanted mode, a pinned place), "Undo last" against the
// archive's history, and the queue with its review written in one undoable change.
#include <chrono>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

#include "data/archive/archive_repository.h"
#include "ui/recognition/batch_item_editor.h"
#include "ui/recognition/live_recognition_camera.h"
#include "ui/recognition/photo_batch_page.h"
#include "ui/recognition/photo_batch_review.h"
#include "ui/recognition/photo_batch_rows.h"
#include "ui/recognition/photo_thumbnail.h"
#include "ui/recognition/recognition_fixture.h"
#include "ui/recognition/viewfinder.h"
#include "ui/routes.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/navigator.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/top_bar.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::recognition;
using kelvara::recognition::PhotoBatchItemPtr;

namespace {

// An answer naming one part, in BrickLink red unless told otherwise.
QByteArray answerFor(const QString &partNum, bool withColor = true)
{
    const QString colors = withColor ? QStringLiteral(R"([{"id":"5","name":"Red","score":0.7}])") : QStringLiteral("[]");
    return QStringLiteral(R"({"items":[{"id":"%1","name":"%1","type":"part","score":0.9}],"colors":%2})")
        .arg(partNum, colors)
        .toUtf8();
}

// The catalogue file held by another program (an update writing it): its reads wait until
// released, up to the catalogue's busy wait.
class CatalogBusy
{
public:
    explicit CatalogBusy(const QString &folder)
    {
        sqlite3_open(QDir(folder).filePath(QStringLiteral("catalog.db")).toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 5000);
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CatalogBusy() { release(); }
    CatalogBusy(const CatalogBusy &) = delete;
    CatalogBusy &operator=(const CatalogBusy &) = delete;

    bool isHeld() const { return m_held; }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

struct BatchFixture : test::RecognitionFixture
{
    PhotoBatchPage *page = nullptr;

    bool open(std::optional<QString> place = std::nullopt, bool wanted = false)
    {
        if (!ready())
            return false;
        routes::openPhotoBatch(home(), *providers, place, wanted);
        page = qobject_cast<PhotoBatchPage *>(Navigator::of(app.get()).top());
        return page && QTest::qWaitFor([this] { return page->isVisible(); });
    }

    // `count` files chosen at once.
    void choose(int count)
    {
        picker.files.clear();
        for (int i = 0; i < count; ++i)
            picker.files.append(photoPath);
        QTest::mouseClick(page->fileAction(), Qt::LeftButton);
    }

    bool waitDraft(const PhotoBatchItemPtr &other = {})
    {
        return QTest::qWaitFor([&] { return page->draft() && page->draft() != other && !page->isRecognizing(); }, 10000);
    }

    // One photo of `partNum` into the queue.
    bool scan(const QString &partNum, bool withColor = true)
    {
        fake.setAnswer(answerFor(partNum, withColor));
        const qint64 pieces = kelvara::recognition::photoBatchPieces(page->queue());
        choose(1);
        return QTest::qWaitFor([&] { return kelvara::recognition::photoBatchPieces(page->queue()) == pieces + 1; }, 10000);
    }

    void switchMode(int index)
    {
        QTest::mouseClick(page->modeSwitch(), Qt::LeftButton, {}, page->modeSwitch()->segmentCenter(index));
    }

    // Clicks the check box of review row `index` once the rows made anew are laid out.
    bool clickCheck(int index)
    {
        if (!QTest::qWaitFor([&] {
                return page->review()->checks().size() > index && page->review()->checks()[index]->isVisible()
                    && page->review()->checks()[index]->mapTo(page, QPoint()).y() > 0;
            }))
            return false;
        QTest::mouseClick(page->review()->checks()[index], Qt::LeftButton);
        return true;
    }

    // Picks suggestion `index` in the sheet of the draft's candidates.
    bool chooseCandidate(int index)
    {
        QTest::mouseClick(page->draftEditor()->otherCandidatesButton(), Qt::LeftButton);
        BottomSheet *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = qobject_cast<BottomSheet *>(topDialog())) != nullptr; }))
            return false;
        QList<ListTile *> rows;
        for (ListTile *row : sheet->findChildren<ListTile *>())
            if (!qobject_cast<SheetMenuItem *>(row))
                rows << row;
        if (rows.size() <= index)
            return false;
        QTest::mouseClick(rows[index], Qt::LeftButton);
        return QTest::qWaitFor([&] { return !topDialog(); });
    }

    // The answers of the next uploads, in order, before the one every later upload gets.
    void answerNext(const QByteArray &json, std::chrono::milliseconds delay = {})
    {
        test::HttpReply reply = test::HttpReply::json(json);
        reply.delay = delay;
        fake.server.enqueue("POST", QString::fromLatin1(test::FakeBrickognize::path), reply);
    }

    QList<archive::Lot> lots() const { return providers->lotsProvider().valueOr({}); }
    Dialog *topDialog() const { return DialogHost::of(app.get()).top(); }
    QString placeOf(const QString &name) const
    {
        return test::await(repo().addLocation({.kind = archive::LocationKind::box, .name = name}));
    }
};

} // namespace

class TestPhotoBatchPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Five files: the first is the draft, the others wait; every Add or Skip brings the next, and
    // the next draft starts from the condition just added.
    void fiveFilesComeOneAfterAnother()
    {
        BatchFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.page->topBar()->title(), QStringLiteral("Continuous entry"));
        f.choose(5);
        QVERIFY(f.waitDraft());
        QCOMPARE(f.picker.asked, QList<bool>{true});
        QVERIFY(f.page->pendingLabel()->isVisible());
        QCOMPARE(f.page->pendingLabel()->text(), QStringLiteral("4 more photos to recognize"));
        QCOMPARE(f.page->draft()->part().partNum, QStringLiteral("3001"));
        QCOMPARE(f.page->draft()->condition, QStringLiteral("N"));

        // Used, then added: the next draft is used too.
        SegmentedSwitch *conditions = f.page->draftEditor()->conditionSwitch();
        QTest::mouseClick(conditions, Qt::LeftButton, {}, conditions->segmentCenter(1));
        QCOMPARE(f.page->draft()->condition, QStringLiteral("U"));
        PhotoBatchItemPtr first = f.page->draft();
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QVERIFY(f.waitDraft(first));
        QTRY_COMPARE(f.lots().size(), 1);
        QCOMPARE(f.lots().constFirst().condition, QStringLiteral("U"));
        QCOMPARE(f.page->draft()->condition, QStringLiteral("U"));
        QCOMPARE(f.page->pendingLabel()->text(), QStringLiteral("3 more photos to recognize"));
        QVERIFY(f.page->sessionBar()->isVisible());
        QCOMPARE(f.page->sessionLabel()->text(), QStringLiteral("1 part added"));
        QCOMPARE(f.page->recentColorIds().constFirst(), test::catalogRed);

        const PhotoBatchItemPtr second = f.page->draft();
        QTest::mouseClick(f.page->skipButton(), Qt::LeftButton);
        QVERIFY(f.waitDraft(second));
        QCOMPARE(f.page->pendingLabel()->text(), QStringLiteral("2 more photos to recognize"));
        const PhotoBatchItemPtr third = f.page->draft();
        QTest::mouseClick(f.page->skipButton(), Qt::LeftButton);
        QVERIFY(f.waitDraft(third));
        QCOMPARE(f.page->pendingLabel()->text(), QStringLiteral("1 more photo to recognize"));
        const PhotoBatchItemPtr fourth = f.page->draft();
        QTest::mouseClick(f.page->skipButton(), Qt::LeftButton);
        QVERIFY(f.waitDraft(fourth));
        QVERIFY(!f.page->pendingLabel()->isVisible());
        QTest::mouseClick(f.page->skipButton(), Qt::LeftButton);
        QVERIFY(!f.page->draft());
        QVERIFY(f.page->hintLabel()->isVisible());
        QCOMPARE(f.fake.uploads().size(), 5);
        QCOMPARE(f.lots().size(), 1);
    }

    void addNeedsAColourAndPieces_data()
    {
        QTest::addColumn<bool>("withColor");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ready") << true << QStringLiteral("2") << true;
        QTest::newRow("no pieces") << true << QStringLiteral("0") << false;
        // 3001 comes in two colours: without a recognised colour none is chosen.
        QTest::newRow("no colour") << false << QStringLiteral("2") << false;
    }
    void addNeedsAColourAndPieces()
    {
        QFETCH(bool, withColor);
        QFETCH(QString, quantity);
        QFETCH(bool, enabled);
        BatchFixture f;
        f.fake.setAnswer(answerFor(QStringLiteral("3001"), withColor));
        QVERIFY(f.open());
        f.choose(1);
        QVERIFY(f.waitDraft());
        QLineEdit *field = f.page->draftEditor()->quantityField()->lineEdit();
        field->selectAll();
        QTest::keyClicks(field, quantity);
        QCOMPARE(f.page->addButton()->isEnabled(), enabled);
        // Enter in the quantity field adds only a ready draft.
        QTest::keyClick(field, Qt::Key_Return);
        if (enabled)
            QTRY_COMPARE(f.lots().size(), 1);
        test::settle(100);
        QCOMPARE(f.lots().size(), enabled ? 1 : 0);
    }

    // Wanted mode: condition "X", no place, no capacity question, a wanted item written.
    void wantedModeAddsWantedItems()
    {
        BatchFixture f;
        QVERIFY(f.open(std::nullopt, true));
        QCOMPARE(f.page->topBar()->title(), QStringLiteral("Continuous entry · Add to wanted list"));
        f.choose(1);
        QVERIFY(f.waitDraft());
        QCOMPARE(f.page->draft()->condition, QStringLiteral("X"));
        QVERIFY(!f.page->draftEditor()->locationDropdown());
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QTRY_COMPARE(f.providers->wantedProvider().valueOr({}).size(), 1);
        QCOMPARE(f.providers->wantedProvider().value()->constFirst().condition, QStringLiteral("X"));
        QCOMPARE(f.repo().history().undoOp(), std::optional(archive::ArchiveOp::addWanted));
        QVERIFY(f.lots().isEmpty());
        QTRY_VERIFY(f.page->undoButton()->isEnabled());
    }

    // Opened for a place: every draft takes it, suggestions included, until the pin is released.
    void aPinnedPlaceGoesToEveryDraft()
    {
        BatchFixture f;
        const QString shelf = f.placeOf(QStringLiteral("Shelf"));
        const QString other = f.placeOf(QStringLiteral("Other"));
        // The part is already elsewhere: a suggestion would name that place.
        test::await(f.repo().addStock(QStringLiteral("3001"), test::catalogRed, 1, QStringLiteral("N"), other));
        QVERIFY(f.open(shelf));
        f.choose(2);
        QVERIFY(f.waitDraft());
        QCOMPARE(f.page->draft()->locationId, std::optional(shelf));
        QVERIFY(f.page->isPinned());
        const PhotoBatchItemPtr first = f.page->draft();
        QTest::mouseClick(f.page->skipButton(), Qt::LeftButton);
        QVERIFY(f.waitDraft(first));
        QCOMPARE(f.page->draft()->locationId, std::optional(shelf));
        QVERIFY(!f.page->draft()->locationSuggested);

        // Released: the next draft gets the suggestion.
        QTRY_VERIFY(f.page->draftEditor()->pinButton());
        QTest::mouseClick(f.page->draftEditor()->pinButton(), Qt::LeftButton);
        QVERIFY(!f.page->isPinned());
        f.choose(1);
        const PhotoBatchItemPtr second = f.page->draft();
        QTest::mouseClick(f.page->skipButton(), Qt::LeftButton);
        QVERIFY(f.waitDraft(second));
        QTRY_COMPARE(f.page->draft()->locationId, std::optional(other));
        QVERIFY(f.page->draft()->locationSuggested);
    }

    void aRefusedCapacityQuestionWritesNothing()
    {
        BatchFixture f;
        // 1 cm³ inside: three bricks of 2 x 4 do not fit.
        const QString tiny = test::await(f.repo().addLocation(
            {.kind = archive::LocationKind::box, .name = QStringLiteral("Tiny"), .innerSize = archive::InnerSize{10, 10, 10}}));
        QVERIFY(f.open(tiny));
        QVERIFY(QTest::qWaitFor([&] { return f.providers->occupancyProvider().isReady(); }, 30000));
        f.choose(1);
        QVERIFY(f.waitDraft());
        QLineEdit *field = f.page->draftEditor()->quantityField()->lineEdit();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("3"));
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QVERIFY(f.page->isSaving());
        QVERIFY(!f.page->addButton()->isEnabled());
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        QTest::mouseClick(qobject_cast<AlertDialog *>(f.topDialog())->buttons().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(!f.page->isSaving());
        QVERIFY(f.page->draft());
        QVERIFY(f.page->addButton()->isEnabled());
        test::settle(100);
        QVERIFY(f.lots().isEmpty());
    }

    // A write the database refuses says so, and the draft stays for another try.
    void aFailedWriteShowsItsErrorAndKeepsTheDraft()
    {
        BatchFixture f;
        // Through the archive's own worker: a connection of the test's own could come before the
        // archive has made its tables.
        test::await(f.repo().database()->write([](db::Connection &c) {
            c.execute(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON lots "
                                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        }));
        QVERIFY(f.open());
        f.choose(2);
        QVERIFY(f.waitDraft());
        const PhotoBatchItemPtr draft = f.page->draft();
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
        QTRY_VERIFY(!f.page->isSaving());
        QCOMPARE(f.page->draft(), draft);
        QVERIFY(f.page->addButton()->isEnabled());
        QCOMPARE(f.page->pending().size(), 1);
        QVERIFY(!f.page->sessionBar()->isVisible());
    }

    void aDoubleClickAddsOnce()
    {
        BatchFixture f;
        QVERIFY(f.open());
        f.choose(1);
        QVERIFY(f.waitDraft());
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QTRY_COMPARE(f.lots().size(), 1);
        QTRY_VERIFY(!f.page->isSaving());
        test::settle(100);
        QCOMPARE(f.lots().constFirst().quantity, 1);
        QCOMPARE(f.repo().history().undoList().size(), 1);
    }

    // "Undo last" reaches only the page's own last addition.
    void undoLastOnlyUndoesThePagesAddition_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QString();
        QTest::newRow("a move elsewhere") << QStringLiteral("move");
        QTest::newRow("Ctrl+Z elsewhere") << QStringLiteral("undo");
    }
    void undoLastOnlyUndoesThePagesAddition()
    {
        QFETCH(QString, meanwhile);
        BatchFixture f;
        const QString box = f.placeOf(QStringLiteral("Box"));
        f.addStock(7); // an older addition, not the page's
        QVERIFY(f.open());
        f.choose(1);
        QVERIFY(f.waitDraft());
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.page->draft());
        QTRY_VERIFY(f.page->undoButton()->isEnabled());
        QTRY_COMPARE(f.pieces(), 8);

        if (meanwhile == QStringLiteral("move")) {
            QStringList ids;
            for (const archive::Lot &lot : f.lots())
                ids << lot.id;
            test::await(f.repo().moveLots(ids, box));
            QTRY_VERIFY(!f.page->undoButton()->isEnabled());
            return;
        }
        if (meanwhile == QStringLiteral("undo")) {
            test::await(f.repo().undo());
            QTRY_COMPARE(f.pieces(), 7);
            QTRY_VERIFY(!f.page->undoButton()->isEnabled());
            QTest::mouseClick(f.page->undoButton(), Qt::LeftButton);
            test::settle(100);
            QCOMPARE(f.pieces(), 7); // the older addition stays
            return;
        }
        QTest::mouseClick(f.page->undoButton(), Qt::LeftButton);
        QTRY_COMPARE(f.pieces(), 7);
        QTRY_VERIFY(!f.page->sessionBar()->isVisible());
        QVERIFY(!f.page->undoButton()->isEnabled());
    }

    // The switch queues an untouched draft; a touched draft locks it.
    void theModeSwitchQueuesAnUntouchedDraft()
    {
        BatchFixture f;
        QVERIFY(f.open());
        f.choose(1);
        QVERIFY(f.waitDraft());
        const PhotoBatchItemPtr draft = f.page->draft();
        f.page->draftEditor()->quantityField()->lineEdit()->selectAll();
        QTest::keyClicks(f.page->draftEditor()->quantityField()->lineEdit(), QStringLiteral("2"));
        QVERIFY(f.page->draftTouched());
        QVERIFY(!f.page->modeSwitch()->isEnabled());

        // A photo taken meanwhile replaces the touched draft, unwritten.
        QTRY_VERIFY(f.page->captureAction()->isVisible());
        QTest::mouseClick(f.page->captureAction(), Qt::LeftButton);
        QVERIFY(f.waitDraft(draft));
        QVERIFY(!f.page->draftTouched());
        QVERIFY(f.page->modeSwitch()->isEnabled());
        const PhotoBatchItemPtr untouched = f.page->draft();
        f.switchMode(1);
        QCOMPARE(f.page->queue(), QList<PhotoBatchItemPtr>{untouched});
        QVERIFY(!f.page->draft());
        QTRY_VERIFY(f.page->reviewLater());
        QVERIFY(f.page->finishButton()->isVisible());
        QVERIFY(!f.page->modeSwitch()->isEnabled());
        QVERIFY(f.lots().isEmpty());
    }

    // Three scans of one lot make one row of 3; a colourless row is counted and tinted.
    void repeatedScansMergeInTheQueue()
    {
        BatchFixture f;
        f.setPreferences({.photoBatchReviewLater = true});
        QVERIFY(f.open());
        QVERIFY(f.page->queueHint()->isVisible());
        for (int i = 0; i < 3; ++i)
            QVERIFY(f.scan(QStringLiteral("3001")));
        QCOMPARE(f.page->queue().size(), 1);
        QTRY_COMPARE(f.page->queueRows().size(), 1);
        QCOMPARE(qobject_cast<QLabel *>(f.page->queueRows().constFirst()->trailing())->text(), QStringLiteral("× 3"));
        QCOMPARE(f.page->finishButton()->text(), QStringLiteral("Done (3)"));
        QVERIFY(!f.page->queueMissingLabel()->isVisible());

        QVERIFY(f.scan(QStringLiteral("3001"), false));
        QTRY_COMPARE(f.page->queueRows().size(), 2);
        QVERIFY(f.page->queueMissingLabel()->isVisible());
        QCOMPARE(f.page->queueMissingLabel()->text(), QStringLiteral("1 row without a color: tap it to choose one"));
        QCOMPARE(f.page->finishButton()->text(), QStringLiteral("Done (4)"));
    }

    // The review: one unchecked entry of three, the place for all checked ones, and one write of
    // the checked ones that one undo takes back.
    void theReviewWritesTheCheckedEntriesInOneChange()
    {
        BatchFixture f;
        const QString shelf = f.placeOf(QStringLiteral("Shelf"));
        f.setPreferences({.photoBatchReviewLater = true});
        QVERIFY(f.open());
        QVERIFY(f.scan(QStringLiteral("3001")));
        QVERIFY(f.scan(QStringLiteral("3003")));
        QVERIFY(f.scan(QStringLiteral("3020")));
        QCOMPARE(f.page->queue().size(), 3);
        QTest::mouseClick(f.page->finishButton(), Qt::LeftButton);
        QVERIFY(f.page->isReviewing());
        QTRY_VERIFY(f.page->review()->isVisible());
        QTRY_VERIFY(f.page->camera()->isClosed());
        QCOMPARE(f.page->review()->selectAllBox()->checkState(), Qt::Checked);

        // Newest first: 3020, 3003, 3001; the 3003 row is unchecked.
        QCOMPARE(f.page->review()->checks().size(), 3);
        const PhotoBatchItemPtr dropped = f.page->queue()[1];
        QCOMPARE(dropped->part().partNum, QStringLiteral("3003"));
        QVERIFY(f.clickCheck(1));
        QCOMPARE(f.page->review()->selectedCountLabel()->text(), QStringLiteral("2 of 3 selected"));
        QCOMPARE(f.page->review()->selectAllBox()->checkState(), Qt::PartiallyChecked);
        QCOMPARE(f.page->review()->addSelectedButton()->text(), QStringLiteral("Add selected (2)"));

        // A tap on the mixed box checks all; another unchecks all.
        QTest::mouseClick(f.page->review()->selectAllBox(), Qt::LeftButton);
        QCOMPARE(f.page->review()->selectedCountLabel()->text(), QStringLiteral("3 of 3 selected"));
        QCOMPARE(f.page->review()->selectAllBox()->checkState(), Qt::Checked);
        QTest::mouseClick(f.page->review()->selectAllBox(), Qt::LeftButton);
        QCOMPARE(f.page->review()->selectAllBox()->checkState(), Qt::Unchecked);
        QVERIFY(!f.page->review()->addSelectedButton()->isEnabled());
        QVERIFY(!f.page->review()->locationForAllButton()->isEnabled());
        QTest::mouseClick(f.page->review()->selectAllBox(), Qt::LeftButton);
        QVERIFY(f.clickCheck(1));
        QCOMPARE(f.page->review()->selectedCountLabel()->text(), QStringLiteral("2 of 3 selected"));

        // The place for all goes to the checked entries only.
        QTest::mouseClick(f.page->review()->locationForAllButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        auto *dialog = qobject_cast<AlertDialog *>(f.topDialog());
        auto *dropdown = dialog->findChild<LocationDropdown *>();
        QVERIFY(dropdown);
        dropdown->comboBox()->setCurrentIndex(dropdown->comboBox()->findText(QStringLiteral("Shelf")));
        QTest::mouseClick(dialog->buttons().constLast(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        for (const PhotoBatchItemPtr &item : f.page->queue())
            QCOMPARE(item->locationId == std::optional(shelf), item != dropped);

        // Back to the camera and here again: nothing is lost.
        QTest::keyClick(f.page, Qt::Key_Escape);
        QVERIFY(!f.page->isReviewing());
        QCOMPARE(f.page->queue().size(), 3);
        QCOMPARE(f.page->excluded().size(), 1);
        QTest::mouseClick(f.page->finishButton(), Qt::LeftButton);
        QTRY_VERIFY(f.page->review()->isVisible());

        const qsizetype changesBefore = f.repo().history().undoList().size();
        QPointer<PhotoBatchPage> page = f.page;
        QTest::mouseClick(f.page->review()->addSelectedButton(), Qt::LeftButton);
        QTRY_VERIFY(!page);
        QTRY_COMPARE(f.message(), QStringLiteral("Added 2 parts"));
        QCOMPARE(f.repo().history().undoList().size(), changesBefore + 1);
        QCOMPARE(f.repo().history().undoOp(), std::optional(archive::ArchiveOp::addStock));
        QTRY_COMPARE(f.lots().size(), 2);
        for (const archive::Lot &lot : f.lots()) {
            QVERIFY(lot.partNum != QStringLiteral("3003"));
            QCOMPARE(lot.locationId, std::optional(shelf));
        }
        test::await(f.repo().undo());
        QTRY_VERIFY(f.lots().isEmpty());
    }

    // A tick or an edit in the review changes its own row only: every row stays the one made for
    // its entry, with the photo decoded for it.
    void theReviewKeepsEachRowForItsEntry()
    {
        BatchFixture f;
        f.setPreferences({.photoBatchReviewLater = true});
        QVERIFY(f.open());
        QVERIFY(f.scan(QStringLiteral("3001")));
        QVERIFY(f.scan(QStringLiteral("3003")));
        QVERIFY(f.scan(QStringLiteral("3020")));
        QTest::mouseClick(f.page->finishButton(), Qt::LeftButton);
        PhotoBatchReview *review = f.page->review();
        QTRY_VERIFY(review->isVisible());
        const QList<PhotoBatchReviewRow *> rows = review->rows();
        QCOMPARE(rows.size(), 3);
        for (PhotoBatchReviewRow *row : rows)
            QTRY_VERIFY(row->photo()->hasPicture());
        QList<QPointer<PhotoBatchReviewRow>> kept(rows.cbegin(), rows.cend());

        QVERIFY(f.clickCheck(1));
        QCOMPARE(review->rows(), rows);
        QVERIFY(rows[1]->veil()->isVisible());
        QVERIFY(!rows[0]->veil()->isVisible());

        // The oldest entry edited to 4 pieces comes to the front, its row with it.
        const PhotoBatchItemPtr oldest = f.page->queue().constLast();
        QTest::mouseClick(rows[2]->tile(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BottomSheet *>(f.topDialog()));
        auto *editor = f.topDialog()->findChild<BatchItemEditor *>();
        QVERIFY(editor);
        QTRY_VERIFY(editor->photo()->hasPicture());
        editor->quantityField()->lineEdit()->selectAll();
        QTest::keyClicks(editor->quantityField()->lineEdit(), QStringLiteral("4"));
        QTest::mouseClick(editor->actionButtons().constLast(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QCOMPARE(f.page->queue().constFirst(), oldest);
        QCOMPARE(review->rows(), (QList<PhotoBatchReviewRow *>{rows[2], rows[0], rows[1]}));
        for (const QPointer<PhotoBatchReviewRow> &row : kept)
            QVERIFY(row);
        QCOMPARE(qobject_cast<QLabel *>(rows[2]->tile()->trailing())->text(), QStringLiteral("× 4"));
    }

    // Leaving with a queue asks; Cancel stays, Discard writes nothing and leaves.
    void leavingWithAQueueAsksFirst()
    {
        BatchFixture f;
        f.setPreferences({.photoBatchReviewLater = true});
        QVERIFY(f.open());
        QVERIFY(f.scan(QStringLiteral("3001")));
        QPointer<PhotoBatchPage> page = f.page;
        QTest::mouseClick(f.page->topBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        auto *question = qobject_cast<AlertDialog *>(f.topDialog());
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("Discard the recognized parts?"));
        QTest::mouseClick(question->buttons().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QVERIFY(page);
        QCOMPARE(f.page->queue().size(), 1);

        QTest::keyClick(f.page, Qt::Key_Escape);
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        QTest::mouseClick(qobject_cast<AlertDialog *>(f.topDialog())->buttons().constLast(), Qt::LeftButton);
        QTRY_VERIFY(!page);
        test::settle(100);
        QVERIFY(f.lots().isEmpty());
        QVERIFY(f.repo().history().undoList().isEmpty());
    }

    // A tap edits an entry in a sheet: Remove takes it out; an edit that makes it the same lot as
    // another merges the two.
    void editingAnEntryMergesOrRemovesIt()
    {
        BatchFixture f;
        f.setPreferences({.photoBatchReviewLater = true});
        QVERIFY(f.open());
        QVERIFY(f.scan(QStringLiteral("3001")));
        QVERIFY(f.scan(QStringLiteral("3001"), false));
        QTRY_COMPARE(f.page->queueRows().size(), 2);
        // The colourless one is the newest: give it red, and it joins the other.
        QTest::mouseClick(f.page->queueRows().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BottomSheet *>(f.topDialog()));
        auto *editor = f.topDialog()->findChild<BatchItemEditor *>();
        QVERIFY(editor);
        editor->item()->chooseColor(test::catalogRed);
        QTest::mouseClick(editor->actionButtons().constLast(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QCOMPARE(f.page->queue().size(), 1);
        QCOMPARE(f.page->queue().constFirst()->quantity, 2);

        QTRY_COMPARE(f.page->queueRows().size(), 1);
        QTest::mouseClick(f.page->queueRows().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BottomSheet *>(f.topDialog()));
        editor = f.topDialog()->findChild<BatchItemEditor *>();
        QTest::mouseClick(editor->actionButtons().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QVERIFY(f.page->queue().isEmpty());
        QVERIFY(f.page->modeSwitch()->isEnabled());
    }

    // A row dragged from its end past a third of its width goes; a short drag springs back.
    void aSwipeRemovesAQueueRow()
    {
        BatchFixture f;
        f.setPreferences({.photoBatchReviewLater = true});
        QVERIFY(f.open());
        QVERIFY(f.scan(QStringLiteral("3001")));
        QVERIFY(f.scan(QStringLiteral("3003")));
        QTRY_COMPARE(f.page->queueRows().size(), 2);
        const auto swipe = [&](double share) {
            // The press reaches the tile as a click would; the drag follows as moves with the
            // button held, in the coordinates of the row around the tile, which stays put.
            ListTile *tile = f.page->queueRows().constFirst();
            QWidget *row = tile->parentWidget();
            QTRY_VERIFY(row->isVisible() && row->width() > 100);
            const QPoint start(row->width() - 20, row->height() / 2);
            const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
                QMouseEvent event(type, QPointF(tile->mapFrom(row, at)), QPointF(row->mapToGlobal(at)), button, held, {});
                QApplication::sendEvent(tile, &event);
            };
            send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
            for (int step = 1; step <= 4; ++step)
                send(QEvent::MouseMove, start - QPoint(int(row->width() * share * step / 4), 0), Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, start - QPoint(int(row->width() * share), 0), Qt::LeftButton, Qt::NoButton);
        };
        swipe(0.2);
        test::settle(100);
        QCOMPARE(f.page->queue().size(), 2);
        QVERIFY(!f.topDialog()); // not a tap either
        swipe(0.6);
        QTRY_COMPARE(f.page->queue().size(), 1);
        QCOMPARE(f.page->queue().constFirst()->part().partNum, QStringLiteral("3001"));
    }

    // Another suggested part: Add waits until its colours are known, so the new part is never
    // written in the colour of the one before.
    void addWaitsForTheColoursOfAnotherCandidate()
    {
        BatchFixture f;
        QVERIFY(f.open());
        f.choose(1);
        QVERIFY(f.waitDraft());
        const PhotoBatchItemPtr draft = f.page->draft();
        QCOMPARE(draft->colorId, std::optional(test::catalogRed));
        QVERIFY(f.page->addButton()->isEnabled());

        CatalogBusy busy(f.dir.path());
        QVERIFY(busy.isHeld());
        QVERIFY(f.chooseCandidate(1));
        QTRY_COMPARE(draft->part().partNum, QStringLiteral("3003"));
        QVERIFY(!f.page->addButton()->isEnabled());
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QTest::keyClick(f.page->draftEditor()->quantityField()->lineEdit(), Qt::Key_Return);
        test::settle(100);
        QVERIFY(!f.page->isSaving());
        QVERIFY(f.lots().isEmpty());

        // 3003 comes in white only.
        busy.release();
        QTRY_COMPARE(draft->colorId, std::optional(test::catalogWhite));
        QTRY_VERIFY(f.page->addButton()->isEnabled());
        QTest::mouseClick(f.page->addButton(), Qt::LeftButton);
        QTRY_COMPARE(f.lots().size(), 1);
        QCOMPARE(f.lots().constFirst().partNum, QStringLiteral("3003"));
        QCOMPARE(f.lots().constFirst().colorId, test::catalogWhite);
    }

    // After "Recognition failed: " the service's own words, or for a catalogue that cannot be read
    // the user's words, in the next language too; the database's own message goes to the debug
    // log once.
    void failuresInTheUsersLanguage_data() { test::recognitionFailureRows(); }

    void failuresInTheUsersLanguage()
    {
        QFETCH(bool, serviceBusy);
        QFETCH(QByteArray, breaking);
        QFETCH(QString, diagnostic);
        QFETCH(QString, german);
        QFETCH(QString, english);
        BatchFixture f;
        if (serviceBusy)
            f.fake.server.enqueue("POST", QString::fromLatin1(test::FakeBrickognize::path), {.status = 503, .body = "busy"});
        f.setPreferences({.languageCode = LanguageChoice{QStringLiteral("de")}});
        QVERIFY(f.open());
        QVERIFY(f.breakCatalog(breaking, diagnostic));
        f.choose(1);
        QTRY_VERIFY(f.page->retryButton()->isVisible());
        QCOMPARE(f.page->failureLabel()->text(), german);

        f.setPreferences({.languageCode = LanguageChoice{QStringLiteral("en")}});
        QTRY_COMPARE(f.page->failureLabel()->text(), english);
    }

    // Retry sends the photo that failed once more, and its draft shows it.
    void retryRecognisesTheSamePhoto()
    {
        BatchFixture f;
        f.fake.server.enqueue("POST", QString::fromLatin1(test::FakeBrickognize::path), {.status = 503, .body = "busy"});
        QVERIFY(f.open());
        f.choose(1);
        QTRY_VERIFY(f.page->retryButton()->isVisible());
        QCOMPARE(f.page->failureLabel()->text(), QStringLiteral("Recognition failed: HTTP 503"));
        QTest::mouseClick(f.page->retryButton(), Qt::LeftButton);
        QVERIFY(f.waitDraft());
        QVERIFY(!f.page->error());
        const QList<test::FakeBrickognize::Upload> uploads = f.fake.uploads();
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads[1].parts->first().data, f.photoBytes);
        QCOMPARE(f.page->draft()->photo, f.photoBytes);
        QTRY_VERIFY(f.page->draftEditor()->photo()->hasPicture());
    }

    // "Add selected" with a photo still being recognised and one waiting: the review says so, and
    // the click waits for both and writes them too, or, told to go without them, writes what is
    // there and drops them.
    void addSelectedWaitsForThePendingPhotos_data()
    {
        QTest::addColumn<bool>("leaveOut");
        QTest::newRow("waits for them") << false;
        QTest::newRow("goes without them") << true;
    }
    void addSelectedWaitsForThePendingPhotos()
    {
        QFETCH(bool, leaveOut);
        BatchFixture f;
        f.setPreferences({.photoBatchReviewLater = true});
        // The first photo is answered at once, the second after a while, the third at once.
        f.answerNext(answerFor(QStringLiteral("3001")));
        f.answerNext(answerFor(QStringLiteral("3003")), std::chrono::milliseconds(4000));
        f.fake.setAnswer(answerFor(QStringLiteral("3020")));
        QVERIFY(f.open());
        f.choose(3);
        QTRY_COMPARE(f.page->queue().size(), 1);
        // The second photo is sent: its answer is on its way for a while.
        QTRY_COMPARE(f.fake.uploads().size(), 2);
        QTRY_VERIFY(f.page->isRecognizing());
        QTest::mouseClick(f.page->finishButton(), Qt::LeftButton);
        PhotoBatchReview *review = f.page->review();
        QTRY_VERIFY(review->isVisible());
        QCOMPARE(f.page->photosToRecognize(), 2);
        QVERIFY(review->status()->recognizingLine()->isVisible());
        QVERIFY(review->status()->pendingLabel()->isVisible());
        QCOMPARE(review->status()->pendingLabel()->text(), QStringLiteral("1 more photo to recognize"));
        QVERIFY(!review->waitingLine()->isVisible());

        QPointer<PhotoBatchPage> page = f.page;
        QTest::mouseClick(review->addSelectedButton(), Qt::LeftButton);
        QVERIFY(f.page->isAddWaiting());
        QVERIFY(review->waitingLine()->isVisible());
        QCOMPARE(review->leaveOutButton()->text(), QStringLiteral("Add without them"));
        QVERIFY(!review->addSelectedButton()->isEnabled());
        QVERIFY(!f.page->isSaving());
        if (leaveOut) {
            QTest::mouseClick(review->leaveOutButton(), Qt::LeftButton);
            QTRY_VERIFY(!page);
            QTRY_COMPARE(f.message(), QStringLiteral("Added 1 part"));
            QTRY_COMPARE(f.lots().size(), 1);
            QCOMPARE(f.lots().constFirst().partNum, QStringLiteral("3001"));
            return;
        }
        QVERIFY(f.lots().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!page, 20000);
        QTRY_COMPARE(f.message(), QStringLiteral("Added 3 parts"));
        QTRY_COMPARE(f.lots().size(), 3);
        QCOMPARE(f.repo().history().undoList().size(), 1);
    }

    // Leaving with photos still to recognise asks first, in either mode; a draft alone goes
    // without a question.
    void leavingWithPendingPhotosAsksFirst()
    {
        BatchFixture f;
        QVERIFY(f.open());
        f.choose(3);
        QVERIFY(f.waitDraft());
        QCOMPARE(f.page->pendingLabel()->text(), QStringLiteral("2 more photos to recognize"));
        QPointer<PhotoBatchPage> page = f.page;
        QTest::mouseClick(f.page->topBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        auto *question = qobject_cast<AlertDialog *>(f.topDialog());
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("Stop recognizing the photos?"));
        QCOMPARE(question->messageLabel()->text(),
                 QStringLiteral("2 photos haven't been recognized yet and will be dropped."));
        QTest::mouseClick(question->buttons().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QVERIFY(page);
        QCOMPARE(f.page->pending().size(), 2);

        // Discard: nothing more is sent.
        QTest::keyClick(f.page, Qt::Key_Escape);
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        QTest::mouseClick(qobject_cast<AlertDialog *>(f.topDialog())->buttons().constLast(), Qt::LeftButton);
        QTRY_VERIFY(!page);
        test::settle(100);
        QCOMPARE(f.fake.uploads().size(), 1);

        // A draft and nothing more to recognise: back leaves at once.
        QVERIFY(f.open());
        f.choose(1);
        QVERIFY(f.waitDraft());
        page = f.page;
        QTest::mouseClick(f.page->topBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!page);
        QVERIFY(!f.topDialog());
    }

    // Closing the program's window with photos still to recognise asks the same; Cancel keeps the
    // window open, Discard closes it.
    void closingTheWindowWithPendingPhotosAsksFirst()
    {
        BatchFixture f;
        QVERIFY(f.open());
        f.choose(3);
        QVERIFY(f.waitDraft());
        QWidget *window = f.app->window();
        window->close();
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        QVERIFY(window->isVisible());
        auto *question = qobject_cast<AlertDialog *>(f.topDialog());
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("Stop recognizing the photos?"));
        QTest::mouseClick(question->buttons().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        test::settle(100);
        QVERIFY(window->isVisible());
        QCOMPARE(f.page->pending().size(), 2);

        window->close();
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        QTest::mouseClick(qobject_cast<AlertDialog *>(f.topDialog())->buttons().constLast(), Qt::LeftButton);
        QTRY_VERIFY(!window->isVisible());
    }

    void thePanelGoesBelowTheCameraWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("699") << 699 << false;
        QTest::newRow("700") << 700 << true;
    }
    void thePanelGoesBelowTheCameraWhenNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        BatchFixture f;
        QVERIFY(f.open());
        f.app->resize(width, 700);
        QTRY_COMPARE(f.page->width(), width);
        QCOMPARE(f.page->isSideBySide(), sideBySide);
        if (sideBySide)
            QCOMPARE(f.page->panel()->width(), 420);
        else
            QTRY_VERIFY(f.page->panel()->y() > f.page->viewfinder()->y());
    }
};

QTEST_MAIN(TestPhotoBatchPage)
#include "tst_photo_batch_page.moc"
