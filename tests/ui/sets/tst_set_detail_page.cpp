#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

#include "sets_fixture.h"
#include "ui/inventory/inventory_page.h"
#include "ui/sets/part_out_dialog.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/page_states.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/top_bar.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::sets;
using test::blue;
using test::green;
using test::red;
using test::SetsApp;

namespace {

// The tile of the part among those made, null when none.
BuildLineTile *tileOf(const SetDetailPage *page, const QString &partNum)
{
    for (BuildLineTile *tile : page->lineTiles())
        if (tile->colorLine().endsWith(QStringLiteral(" · ") + partNum))
            return tile;
    return nullptr;
}

QStringList partsShown(const SetDetailPage *page)
{
    QStringList parts;
    for (const catalog::BuildLine &line : page->shownLines())
        parts << line.part.partNum;
    return parts;
}

QStringList chipTexts(const BuildLineTile *tile)
{
    QStringList texts;
    for (const LotChip *chip : tile->chips())
        texts << chip->fullText();
    return texts;
}

// Opens the set and waits for its content.
SetDetailPage *openShown(SetsApp &f, const QString &setNum = QStringLiteral("1234-1"))
{
    SetDetailPage *page = f.openDetail(setNum);
    if (!page || !QTest::qWaitFor([page] { return page->currentBody() == page->contentView(); }, 20000))
        return nullptr;
    return page;
}

// Runs `sql` on the catalogue file from another connection, as another program would.
bool changeCatalog(SetsApp &f, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QDir(f.dir.path()).filePath(QStringLiteral("catalog.db")).toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void clickSegment(SegmentedSwitch *control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentCenter(index));
}

// The part-out dialog opened by its button.
PartOutDialog *openPartOut(SetsApp &f, SetDetailPage *page)
{
    QTest::mouseClick(page->partOutButton(), Qt::LeftButton);
    return qobject_cast<PartOutDialog *>(f.topDialog());
}

void choosePlace(PartOutDialog *dialog, const std::optional<QString> &placeId)
{
    QComboBox *places = dialog->locationDropdown()->comboBox();
    const int index = placeId ? places->findData(*placeId) : 0;
    places->setCurrentIndex(index);
    Q_EMIT places->activated(index);
}

// The part-out dialog of the shown set's page, with `placeId` chosen; null when it did not open.
PartOutDialog *partOutInto(SetsApp &f, const std::optional<QString> &placeId)
{
    SetDetailPage *page = f.ready() ? openShown(f) : nullptr;
    PartOutDialog *dialog = page ? openPartOut(f, page) : nullptr;
    if (dialog)
        choosePlace(dialog, placeId);
    return dialog;
}

} // namespace

// The set detail page over a real archive: the check and its lines, the header's controls, the
// live lots, the wanted list and the part-out dialog.
class TestSetDetailPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In a narrow window a chip's place gives way from the start of its path: the drawer and the
    // quantity stay in sight, as in the inventory.
    void narrowChipsKeepTheEndOfThePath_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("400") << 400;
        QTest::newRow("320") << 320;
    }
    void narrowChipsKeepTheEndOfThePath()
    {
        QFETCH(int, width);
        SetsApp f(test::SetsCatalog::full, {width, 760});
        const QString room = f.addPlace(QStringLiteral("Living room with the big window"));
        const QString cabinet = f.addPlace(QStringLiteral("Cabinet of parts sorted by colour"), room);
        const QString drawer = f.addPlace(QStringLiteral("Drawer A4"), cabinet);
        f.addLot(QStringLiteral("3003"), blue, 7, drawer, QStringLiteral("U"));
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        BuildLineTile *bricks = tileOf(page, QStringLiteral("3003"));
        QVERIFY(bricks);
        const LotChip *chip = nullptr;
        for (const LotChip *candidate : bricks->chips())
            if (candidate->fullText().contains(QStringLiteral("Drawer A4")))
                chip = candidate;
        QVERIFY(chip);
        QCOMPARE(chip->fullText(), QStringLiteral("Living room with the big window › Cabinet of parts sorted by colour › "
                                                  "Drawer A4 · 7 · Used"));
        // Once the line is laid out at its width.
        QTRY_VERIFY2(chip->text().endsWith(QStringLiteral("A4 · 7 · Used")), qPrintable(chip->text()));
        QVERIFY2(chip->text().startsWith(QStringLiteral("…")), qPrintable(chip->text()));
        QVERIFY(chip->toolTip().contains(QStringLiteral("Living room")));
        // The chip stays inside its line.
        QVERIFY(chip->geometry().right() < chip->parentWidget()->width());
    }

    // 29 of the 101 pieces (with the minifigure): the card, the automatic filter, and each line
    // with its lots; "All" lists the covered line too, 12 / 4 with a check.
    void partlyCoveredSet()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        QCOMPARE(page->topBar()->title(), QStringLiteral("Space Cruiser"));
        QCOMPARE(page->detailsLabel()->text(), QStringLiteral("1234-1 · 2019 · Space · 101 pieces"));
        QCOMPARE(page->progressLabel()->text(), QStringLiteral("28% of the pieces · 72 missing (3 kinds)"));
        QCOMPARE(page->ratioBar()->ratio(), 29.0 / 101.0);
        QVERIFY(page->wantedButton()->isVisible());
        QVERIFY(page->noInventoryState()->isHidden());
        QCOMPARE(page->filterSwitch()->selected(), 0);
        QCOMPARE(partsShown(page), (QStringList{"3003", "3020", "973"}));

        BuildLineTile *bricks = tileOf(page, QStringLiteral("3003"));
        QVERIFY(bricks);
        QCOMPARE(bricks->title(), QStringLiteral("Brick 2 x 2"));
        QCOMPARE(bricks->colorLine(), QStringLiteral("Blue · 3003"));
        QCOMPARE(bricks->countLabel()->text(), QStringLiteral("25 / 60"));
        QCOMPARE(bricks->missingLabel()->text(), QStringLiteral("35 missing"));
        QVERIFY(bricks->checkMark()->isHidden());
        QCOMPARE(chipTexts(bricks), (QStringList{"Shelf › Box A · 20", "No location · 5 · Used"}));
        QVERIFY(bricks->chips()[0]->isEnabled());
        QVERIFY(!bricks->chips()[1]->isEnabled());
        // Made as wide as their texts, the chips show them whole.
        for (const LotChip *chip : bricks->chips())
            QCOMPARE(chip->text(), chip->fullText());
        QVERIFY(tileOf(page, QStringLiteral("3020"))->chips().isEmpty());

        clickSegment(page->filterSwitch(), 1);
        QCOMPARE(page->filterSwitch()->selected(), 1);
        QCOMPARE(partsShown(page), (QStringList{"3003", "3001", "3020", "973"}));
        BuildLineTile *covered = tileOf(page, QStringLiteral("3001"));
        QVERIFY(covered);
        QCOMPARE(covered->countLabel()->text(), QStringLiteral("12 / 4"));
        QVERIFY(covered->missingLabel()->isHidden());
        QVERIFY(!covered->checkMark()->isHidden());

        // A placed lot's chip opens its place: Box A has no cell, so its inventory.
        QTest::mouseClick(bricks->chips()[0], Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<inventory::InventoryPage *>(Navigator::of(f.home()).top()));
        QCOMPARE(qobject_cast<inventory::InventoryPage *>(Navigator::of(f.home()).top())->topBar()->title(),
                 QStringLiteral("Shelf › Box A"));
    }

    // Without the minifigure the inventory reloads: 29 of 100 reads 29%, not 28.
    void minifigureParts()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        QVERIFY(page->minifigChip()->isChecked());
        QTest::mouseClick(page->minifigChip(), Qt::LeftButton);
        QVERIFY(!page->withMinifigs());
        QTRY_COMPARE(page->progressLabel()->text(), QStringLiteral("29% of the pieces · 71 missing (2 kinds)"));
        QCOMPARE(partsShown(page), (QStringList{"3003", "3020"}));
        QTest::mouseClick(page->minifigChip(), Qt::LeftButton);
        QTRY_COMPARE(page->progressLabel()->text(), QStringLiteral("28% of the pieces · 72 missing (3 kinds)"));
    }

    // The copies between 1 and 99, every line's need multiplied.
    void copiesStepper()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        QCOMPARE(page->copiesLabel()->text(), QStringLiteral("1"));
        QVERIFY(!page->minusButton()->isEnabled());
        QTest::mouseClick(page->plusButton(), Qt::LeftButton);
        QCOMPARE(page->copies(), 2);
        QCOMPARE(page->copiesLabel()->text(), QStringLiteral("2"));
        QVERIFY(page->minusButton()->isEnabled());
        QCOMPARE(tileOf(page, QStringLiteral("3003"))->countLabel()->text(), QStringLiteral("25 / 120"));
        QCOMPARE(page->progressLabel()->text(), QStringLiteral("16% of the pieces · 169 missing (3 kinds)"));

        page->setCopies(98);
        QTest::mouseClick(page->plusButton(), Qt::LeftButton);
        QCOMPARE(page->copies(), 99);
        QVERIFY(!page->plusButton()->isEnabled());
        QTest::mouseClick(page->plusButton(), Qt::LeftButton);
        QCOMPARE(page->copies(), 99);
        QTest::mouseClick(page->minusButton(), Qt::LeftButton);
        QCOMPARE(page->copies(), 98);
    }

    // Lots added anywhere update the card and the lines while the page is open, up to a complete
    // set: every line, "Missing" disabled, no wanted button.
    void followsTheLots()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        f.addLot(QStringLiteral("3020"), green, 30, std::nullopt);
        QTRY_COMPARE(page->progressLabel()->text(), QStringLiteral("58% of the pieces · 42 missing (3 kinds)"));
        QCOMPARE(tileOf(page, QStringLiteral("3020"))->countLabel()->text(), QStringLiteral("30 / 36"));
        QCOMPARE(chipTexts(tileOf(page, QStringLiteral("3020"))), QStringList{"No location · 30"});

        f.addLot(QStringLiteral("3020"), green, 6, f.boxA);
        f.addLot(QStringLiteral("3003"), blue, 35, f.shelf, QStringLiteral("U"));
        f.addLot(QStringLiteral("973"), red, 1, std::nullopt);
        QTRY_COMPARE(page->progressLabel()->text(), QStringLiteral("You have every piece!"));
        QVERIFY(page->wantedButton()->isHidden());
        QVERIFY(!page->filterSwitch()->isSegmentEnabled(0));
        QCOMPARE(page->filterSwitch()->selected(), 1);
        QCOMPARE(partsShown(page), (QStringList{"3003", "3001", "3020", "973"}));
        QCOMPARE(chipTexts(tileOf(page, QStringLiteral("3003"))),
                 (QStringList{"Shelf · 35 · Used", "Shelf › Box A · 20", "No location · 5 · Used"}));
        // The disabled segment cannot be chosen.
        clickSegment(page->filterSwitch(), 0);
        QCOMPARE(page->filterSwitch()->selected(), 1);
    }

    void emptyAndUnknownSets()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *empty = openShown(f, QStringLiteral("5678-1"));
        QVERIFY(empty);
        QCOMPARE(empty->noInventoryState()->titleLabel()->text(),
                 QStringLiteral("Rebrickable has no inventory for this set."));
        QVERIFY(!empty->noInventoryState()->isHidden());
        QVERIFY(empty->checkCard()->isHidden());
        QVERIFY(!empty->partOutButton()->isVisible());
        QVERIFY(empty->lineTiles().isEmpty());

        // No set has the number: "No results", not progress for ever.
        SetDetailPage *unknown = f.openDetail(QStringLiteral("9999-9"));
        QTRY_COMPARE(unknown->currentBody(), unknown->unknownState());
        QCOMPARE(unknown->topBar()->title(), QStringLiteral("9999-9"));
        QCOMPARE(unknown->unknownState()->titleLabel()->text(), QStringLiteral("No results"));
    }

    // Twice: the second question warns, and the repository adds the rows up.
    void missingToWantedTwice()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        for (int round = 1; round <= 2; ++round) {
            QTest::mouseClick(page->wantedButton(), Qt::LeftButton);
            AlertDialog *question = nullptr;
            QTRY_VERIFY((question = qobject_cast<AlertDialog *>(f.topDialog())));
            QCOMPARE(question->titleLabel()->text(), QStringLiteral("Add the missing pieces to the wanted list?"));
            QCOMPARE(question->messageLabel()->text(),
                     QStringLiteral("72 pieces in 3 rows, any condition, noted “1234-1”. Identical rows already there are "
                                    "added up."));
            const QList<QLabel *> warnings = question->findChildren<QLabel *>();
            const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const QLabel *label) {
                return label->text()
                    == QStringLiteral("The wanted list already has pieces from this set: adding them again doubles the "
                                      "quantities.");
            });
            QCOMPARE(warned, round == 2);
            QTest::mouseClick(question->buttons().constLast(), Qt::LeftButton);
            QTRY_COMPARE(f.wanted().size(), 3);
            QTRY_VERIFY(std::all_of(f.wanted().cbegin(), f.wanted().cend(), [round](const archive::WantedItem &item) {
                const qint64 once = item.partNum == QLatin1String("3003") ? 35 : item.partNum == QLatin1String("3020") ? 36 : 1;
                return item.quantity == once * round && item.notes == QLatin1String("1234-1")
                    && item.condition == QLatin1String("X");
            }));
        }
        // Cancelled: nothing is written.
        QTest::mouseClick(page->wantedButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()));
        QTest::mouseClick(qobject_cast<AlertDialog *>(f.topDialog())->buttons().constFirst(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        test::settle();
        QCOMPARE(f.wanted().size(), 3);
        QCOMPARE(f.wanted().constFirst().quantity % 2, 0);
    }

    // The dialog's defaults and summary, then the parts into Box A: its equal lots grow, the rest
    // are new, and one undo takes it all back.
    void partOutAndUndo()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        PartOutDialog *dialog = openPartOut(f, page);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Add the parts of Space Cruiser"));
        QCOMPARE(dialog->locationDropdown()->value(), std::nullopt);
        QCOMPARE(dialog->conditionSwitch()->selected(), 0);
        QVERIFY(dialog->sparesBox()->isChecked());
        QVERIFY(!dialog->sparesBox()->isHidden());
        QCOMPARE(dialog->sparesBox()->text(), QStringLiteral("Include spare pieces (3)"));
        QCOMPARE(dialog->summaryLabel()->text(),
                 QStringLiteral("104 pieces in 5 lots will be added; any already in that location are added up."));
        dialog->sparesBox()->click();
        QCOMPARE(dialog->sparesBox()->text(), QStringLiteral("Include spare pieces (3)"));
        QCOMPARE(dialog->summaryLabel()->text(),
                 QStringLiteral("101 pieces in 4 lots will be added; any already in that location are added up."));

        const qsizetype lotsBefore = f.lotCount();
        choosePlace(dialog, f.boxA);
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QTRY_COMPARE(f.quantityOf(QStringLiteral("3001"), red, f.boxA), 16);
        QCOMPARE(f.quantityOf(QStringLiteral("3003"), blue, f.boxA), 80);
        QCOMPARE(f.quantityOf(QStringLiteral("3020"), green, f.boxA), 36);
        QCOMPARE(f.quantityOf(QStringLiteral("3039"), red, f.boxA), 0);
        QCOMPARE(f.lotCount(), lotsBefore + 2);
        QTRY_COMPARE(page->progressLabel()->text(), QStringLiteral("You have every piece!"));

        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : f.app.get();
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(f.quantityOf(QStringLiteral("3001"), red, f.boxA), 12);
        QCOMPARE(f.quantityOf(QStringLiteral("3003"), blue, f.boxA), 20);
        QCOMPARE(f.lotCount(), lotsBefore);
    }

    // Declining "Out of space" keeps the dialog as it was; Add works again.
    void capacityRefused()
    {
        SetsApp f;
        const QString tiny = f.addPlace(QStringLiteral("Tiny"), std::nullopt, archive::InnerSize{10, 10, 10});
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        PartOutDialog *dialog = openPartOut(f, page);
        QVERIFY(dialog);
        choosePlace(dialog, tiny);
        clickSegment(dialog->conditionSwitch(), 1);
        const qsizetype lotsBefore = f.lotCount();
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QVERIFY(dialog->isBusy());
        QVERIFY(!dialog->addPartsButton()->isEnabled());
        AlertDialog *question = nullptr;
        QTRY_VERIFY((question = qobject_cast<AlertDialog *>(f.topDialog())) && question != dialog);
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("Out of space"));
        QTest::keyClick(question, Qt::Key_Escape);
        QTRY_COMPARE(f.topDialog(), dialog);
        QTRY_VERIFY(dialog->addPartsButton()->isEnabled());
        QCOMPARE(dialog->locationDropdown()->value(), std::optional<QString>(tiny));
        QCOMPARE(dialog->conditionSwitch()->selected(), 1);
        test::settle();
        QCOMPARE(f.lotCount(), lotsBefore);
    }

    // A double click adds the parts once.
    void doubleClickAddsOnce()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        PartOutDialog *dialog = openPartOut(f, page);
        QVERIFY(dialog);
        choosePlace(dialog, std::nullopt);
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QTRY_COMPARE(f.quantityOf(QStringLiteral("3001"), red, std::nullopt), 4);
        test::settle(200);
        QCOMPARE(f.quantityOf(QStringLiteral("3001"), red, std::nullopt), 4);
        QCOMPARE(f.quantityOf(QStringLiteral("973"), red, std::nullopt), 1);
    }

    // The set's description cannot be read while its inventory can: the failure shows with Retry,
    // which reads it again; a failure is never kept for a later opening.
    void aFailingInfoQueryShowsRetry()
    {
        SetsApp f;
        QVERIFY(changeCatalog(f, "ALTER TABLE themes RENAME TO themes_away"));
        QVERIFY(f.ready());
        SetDetailPage *page = f.openDetail(QStringLiteral("1234-1"));
        QTRY_VERIFY(page->errorLabel()->isVisible());
        QCOMPARE(page->errorLabel()->text(), QStringLiteral("The data could not be read or saved."));
        QVERIFY(page->retryButton()->isVisible());
        QCOMPARE(page->retryButton()->text(), QStringLiteral("Retry"));
        QCOMPARE(page->topBar()->title(), QStringLiteral("1234-1"));

        // Another set fails the same way; once the table is back, Retry shows it.
        ui::Navigator::of(f.home()).pop();
        SetDetailPage *other = f.openDetail(QStringLiteral("5678-1"));
        QTRY_VERIFY(other->retryButton()->isVisible());
        QVERIFY(changeCatalog(f, "ALTER TABLE themes_away RENAME TO themes"));
        QTest::mouseClick(other->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(other->currentBody(), other->contentView());
        QCOMPARE(other->topBar()->title(), QStringLiteral("Castle Gate"));

        // The failure of the first opening was not kept: opened again, the set shows.
        ui::Navigator::of(f.home()).pop();
        page = openShown(f);
        QVERIFY(page);
        QCOMPARE(page->topBar()->title(), QStringLiteral("Space Cruiser"));
    }

    // A query that fails on the parts screens is told in the user's language: the database's own
    // message ("no such table: themes") is for the debug log. The program's window in German, with
    // a row in the wanted list, whose parts are looked up.
    void failuresInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QByteArray>("breaking");
        QTest::newRow("set detail") << "set detail" << QByteArray("ALTER TABLE themes RENAME TO themes_away");
        QTest::newRow("inventory") << "inventory" << QByteArray("ALTER TABLE parts RENAME TO parts_away");
        QTest::newRow("wanted list") << "wanted list" << QByteArray("ALTER TABLE parts RENAME TO parts_away");
    }

    void failuresInTheUsersLanguage()
    {
        QFETCH(QString, screen);
        QFETCH(QByteArray, breaking);
        SetsApp f(test::SetsCatalog::full, {1000, 760}, QStringLiteral("de"));
        test::await(f.repo().addWanted(
            {{.partNum = "3001", .colorId = red, .condition = "X", .notes = {}, .quantity = 2}}));
        QVERIFY(changeCatalog(f, breaking.constData()));
        QVERIFY(f.ready());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no such table")));
        // Each of them shows its failure in the body every page of lists has.
        const auto shown = [&f, &screen]() -> QString {
            QWidget *page = screen == QLatin1String("inventory") ? f.home()->currentPage()
                                                                 : ui::Navigator::of(f.home()).top();
            const auto *body = page ? page->findChild<ui::PageStates *>() : nullptr;
            return body ? body->shownFailure() : QString();
        };
        if (screen == QLatin1String("set detail"))
            f.openDetail(QStringLiteral("1234-1"));
        else if (screen == QLatin1String("inventory"))
            f.home()->setDestination(ui::HomeDestination::inventory);
        else
            ui::routes::openWantedList(f.home(), *f.providers);
        QTRY_VERIFY(!shown().isEmpty());
        QCOMPARE(shown(), QStringLiteral("Die Daten konnten nicht gelesen oder gespeichert werden."));
    }

    // A write that fails (the place was deleted meanwhile) shows its error for 4 s, keeps the
    // dialog open and lets Add work again.
    void failedPartOut()
    {
        SetsApp f;
        const QString gone = f.addPlace(QStringLiteral("Gone"));
        QVERIFY(f.ready());
        SetDetailPage *page = openShown(f);
        QVERIFY(page);
        PartOutDialog *dialog = openPartOut(f, page);
        QVERIFY(dialog);
        choosePlace(dialog, gone);
        test::await(f.repo().deleteLocation(gone));
        const qsizetype lotsBefore = f.lotCount();
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.message().isEmpty());
        QCOMPARE(ui::MessageArea::of(f.app.get()).duration(), std::chrono::milliseconds(4000));
        QTRY_VERIFY(dialog->addPartsButton()->isEnabled());
        QCOMPARE(f.topDialog(), dialog);
        QCOMPARE(f.lotCount(), lotsBefore);
    }

    // Parts that would take a lot past what the editors take are refused, naming that lot by its
    // part, colour and place: nothing added, the dialog kept for another choice.
    void partOutPastTheLimitNamesTheLot()
    {
        SetsApp f;
        f.addLot(QStringLiteral("3001"), red, 999998 - 12, f.boxA);
        PartOutDialog *dialog = partOutInto(f, f.boxA);
        QVERIFY(dialog);
        const qsizetype lotsBefore = f.lotCount();
        const int changesBefore = f.services->localChanges().value();
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QTRY_COMPARE(f.message(), QStringLiteral("Brick 2 x 4 (Red), Shelf › Box A: the lot would hold 1,000,002 "
                                                 "pieces, but at most 999,999 fit in one lot. The parts of the set "
                                                 "were not added."));
        QTRY_VERIFY(dialog->addPartsButton()->isEnabled());
        QCOMPARE(f.topDialog(), dialog);
        QCOMPARE(f.quantityOf(QStringLiteral("3001"), red, f.boxA), 999998);
        QCOMPARE(f.quantityOf(QStringLiteral("3003"), blue, f.boxA), 20);
        QCOMPARE(f.lotCount(), lotsBefore);
        QCOMPARE(f.services->localChanges().value(), changesBefore);
    }

    // Another program in the middle of a change holds the archive: the part-out waits its turn,
    // is refused and says what was not done and why; nothing was added and the dialog stays, its
    // choices kept, for another try that goes through once the other program is done.
    void partOutRefusedByABusyArchive()
    {
        SetsApp f;
        PartOutDialog *dialog = partOutInto(f, f.boxA);
        QVERIFY(dialog);
        const qsizetype lotsBefore = f.lotCount();
        const int changesBefore = f.services->localChanges().value();

        test::DatabaseHeldElsewhere otherProgram(QDir(f.dir.path()).filePath(QStringLiteral("kelvara.db")));
        QVERIFY(otherProgram.isHeld());
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.message(),
                                  QStringLiteral("The parts of the set were not added: the archive is in use by "
                                                 "another program. Try again."),
                                  30000);
        QTRY_VERIFY(dialog->addPartsButton()->isEnabled());
        QCOMPARE(f.topDialog(), dialog);
        QCOMPARE(dialog->locationDropdown()->value(), std::optional<QString>(f.boxA));
        QCOMPARE(f.quantityOf(QStringLiteral("3001"), red, f.boxA), 12);
        QCOMPARE(f.lotCount(), lotsBefore);
        QCOMPARE(f.services->localChanges().value(), changesBefore);

        otherProgram.release();
        QTest::mouseClick(dialog->addPartsButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        QTRY_COMPARE(f.quantityOf(QStringLiteral("3001"), red, f.boxA), 16);
    }
};

QTEST_MAIN(TestSetDetailPage)
#include "tst_set_detail_page.moc"
