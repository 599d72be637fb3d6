#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "lots_fixture.h"
#include "ui/lots/lot_editor_dialog.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/navigator.h"
#include "ui/shared/quantity_field.h"
#include "ui/quantity_steps.h"
#include "ui/shared/segmented_switch.h"
#include "ui/where_is/where_is_page.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::lots;

namespace {

// The editor over a lot of 12 used 3001 (64 mm³ each) in a box of 600 usable mm³, which it
// already overfills, with the notes "box".
class EditorFixture : public test::LotsFixture
{
public:
    explicit EditorFixture(QSize size = {900, 800})
        : LotsFixture(size)
    {
        small = place(QStringLiteral("P"), true);
        lotId = stock("3001", 4, 12, small, archive::condition::used);
        test::await(repo().updateLot(lotId, 12, archive::condition::used, small, QStringLiteral("box")));
        if (!caughtUp())
            qFatal("the rows did not arrive");
        host = new QWidget;
        show(host);
    }

    InventoryRow row(const QString &id) const
    {
        for (const InventoryRow &r : providers->inventoryRowsProvider().valueOr({})) {
            if (r.lot.id == id)
                return r;
        }
        qFatal("no row for the lot");
    }

    LotEditorDialog *open(const QString &id)
    {
        showLotEditor(host, *providers, row(id));
        if (!QTest::qWaitFor([this] { return editor() != nullptr; }, 5000))
            return nullptr;
        return editor();
    }

    // The editor when it is the dialog on top.
    LotEditorDialog *editor() const { return qobject_cast<LotEditorDialog *>(dialog()); }
    bool editorOpen() const
    {
        for (Dialog *d : DialogHost::of(&window.window).dialogs()) {
            if (qobject_cast<LotEditorDialog *>(d))
                return true;
        }
        return false;
    }

    QString small;
    QString lotId;
    QWidget *host = nullptr;
};

} // namespace

// The lot editor over a real archive: what Save reads, checks and writes, refusals, failures,
// delete and the way to the where-is search.
class TestLotEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::English); }
    void unchangedSaveAsksNothingAndWritesTheLot();
    void refusedQuantitiesWriteNothing_data();
    void refusedQuantitiesWriteNothing();
    void steppersAroundTheTop_data();
    void steppersAroundTheTop();
    void notesTypedWhilePiecesArriveKeepThePieces();
    void conditionChangeMergesWithAnEqualLot();
    void biggerQuantityAsksAndCancelKeepsTheEditor();
    void failedWriteShowsTheDatabaseMessage();
    void saveKeptOutSaysWhatWasNotDone_data();
    void saveKeptOutSaysWhatWasNotDone();
    void deleteAsksFirst();
    void whereIsClosesTheEditorFirst();
};

void TestLotEditor::unchangedSaveAsksNothingAndWritesTheLot()
{
    EditorFixture f;
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    QCOMPARE(editor->quantityField()->lineEdit()->text(), QStringLiteral("12"));
    QCOMPARE(editor->conditionSwitch()->selected(), 1);
    QVERIFY(editor->locationField());
    QCOMPARE(editor->locationField()->value(), std::optional(f.small));
    QCOMPARE(editor->notesEdit()->toPlainText(), QStringLiteral("box"));

    // The box is overfull already, but minus 12 and plus 12 there add nothing: no question,
    // and the lot is written as it was (a change only when its change time moves on).
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.editorOpen());
    QCOMPARE(f.dialogCount(), 0);
    QCOMPARE(f.lots(), QStringList{"3001 4 U @P x12 [box]"});

    // A click outside saves nothing.
    editor = f.open(f.lotId);
    QVERIFY(editor);
    const int before = f.changes();
    editor->quantityField()->lineEdit()->setText(QStringLiteral("3"));
    QTest::mouseClick(editor->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(!f.editorOpen());
    test::settle();
    QCOMPARE(f.changes(), before);
    QCOMPARE(f.lots(), QStringList{"3001 4 U @P x12 [box]"});
}

void TestLotEditor::refusedQuantitiesWriteNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("letters") << "abc" << QString();
    QTest::newRow("negative") << "-1" << QString();
    QTest::newRow("past 999,999") << "1000000" << QString();
    QTest::newRow("blanks round it") << " 7 " << "3001 4 U @P x7 [box]";
}

void TestLotEditor::refusedQuantitiesWriteNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    EditorFixture f;
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    const int before = f.changes();
    // As pasted past the field's filter.
    editor->quantityField()->lineEdit()->setText(typed);
    // A refused quantity turns Save off, as the wanted-list row's editor does.
    QCOMPARE(editor->saveButton()->isEnabled(), !written.isEmpty());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    if (written.isEmpty()) {
        // Enter in the field saves nothing either.
        QTest::keyClick(editor->quantityField()->lineEdit(), Qt::Key_Return);
        // The field says why.
        QVERIFY(editor->quantityField()->hasError());
        QCOMPARE(editor->quantityField()->helperText(), QStringLiteral("A whole number from 0 to 999,999"));
        test::settle(100);
        QVERIFY(f.editorOpen());
        QCOMPARE(f.changes(), before);
        QCOMPARE(f.message(), QString());
        // A quantity it takes clears the mark.
        test::typeQuantity(editor->quantityField(), QStringLiteral("5"));
        QVERIFY(!editor->quantityField()->hasError());
        QVERIFY(editor->quantityField()->helperText().isEmpty());
        QVERIFY(editor->saveButton()->isEnabled());
        return;
    }
    QTRY_VERIFY(!f.editorOpen());
    QTRY_COMPARE(f.lots(), QStringList{written});
}

// A lot merged past the largest quantity that can be typed: the steppers never lower it, a
// refused quantity says why with the limit in full, and Save never stores fewer pieces than
// the user chose.
void TestLotEditor::steppersAroundTheTop_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    // What the field says after Save; empty: it takes the quantity.
    QTest::addColumn<QString>("hint");
    // The lot after Save; empty: the editor stays open and writes nothing.
    QTest::addColumn<QString>("saved");
    const QString hint = QStringLiteral("A whole number from 0 to 999,999");
    QTest::newRow("merged, plus") << qint64(1000004) << QString() << "+" << 900 << "1000004" << QString()
                                  << "3003 1 N @Shelf x1000004";
    QTest::newRow("merged, plus twice") << qint64(1000004) << QString() << "++" << 400 << "1000004" << QString()
                                        << "3003 1 N @Shelf x1000004";
    QTest::newRow("merged, minus") << qint64(1000004) << QString() << "-" << 900 << "1000003" << hint << QString();
    QTest::newRow("merged, minus, narrow") << qint64(1000004) << QString() << "-" << 400 << "1000003" << hint
                                           << QString();
    QTest::newRow("merged, minus then plus") << qint64(1000004) << QString() << "-+" << 900 << "1000003" << hint
                                             << QString();
    QTest::newRow("merged, minus, minus, plus, plus") << qint64(1000004) << QString() << "--++" << 900 << "1000002"
                                                      << hint << QString();
    QTest::newRow("merged, emptied") << qint64(1000004) << QString() << "c" << 400 << "" << hint << QString();
    QTest::newRow("merged, the top typed, plus") << qint64(1000004) << "999999" << "+" << 900 << "999999"
                                                 << QString() << "3003 1 N @Shelf x999999";
    QTest::newRow("merged, below the top typed, plus") << qint64(1000004) << "999998" << "+" << 900 << "999999"
                                                       << QString() << "3003 1 N @Shelf x999999";
    QTest::newRow("merged, typed back") << qint64(1000004) << "1000004" << "" << 900 << "1000004" << QString()
                                        << "3003 1 N @Shelf x1000004";
    QTest::newRow("top, plus") << qint64(999999) << QString() << "+" << 900 << "999999" << QString()
                               << "3003 1 N @Shelf x999999";
    QTest::newRow("top, minus") << qint64(999999) << QString() << "-" << 900 << "999998" << QString()
                                << "3003 1 N @Shelf x999998";
    QTest::newRow("below the top, plus") << qint64(999998) << QString() << "+" << 900 << "999999" << QString()
                                         << "3003 1 N @Shelf x999999";
    QTest::newRow("past the top typed, narrow") << qint64(7) << "1000000" << "" << 400 << "1000000" << hint
                                                << QString();
}

void TestLotEditor::steppersAroundTheTop()
{
    QFETCH(qint64, stored);
    QFETCH(QString, typed);
    QFETCH(QString, steps);
    QFETCH(int, width);
    QFETCH(QString, shown);
    QFETCH(QString, hint);
    QFETCH(QString, saved);

    EditorFixture f({width, 800});
    // A shelf without a size: no capacity question.
    const QString shelf = f.place(QStringLiteral("Shelf"));
    const qint64 first = qMin<qint64>(stored, 999999);
    const QString lot = f.stock("3003", 1, first, shelf);
    if (stored > first) // an equal lot moved in merges (an addition would be refused)
        test::await(f.repo().moveLots({f.stock("3003", 1, stored - first, std::nullopt)}, shelf));
    QVERIFY(f.caughtUp());
    const QString before = QStringLiteral("3003 1 N @Shelf x%1").arg(stored);
    QVERIFY(f.lots().contains(before));
    LotEditorDialog *editor = f.open(lot);
    QVERIFY(editor);
    QuantityField *field = editor->quantityField();
    QCOMPARE(field->lineEdit()->text(), QString::number(stored));
    const int plain = field->height();

    if (!typed.isEmpty())
        test::typeQuantity(field, typed);
    test::stepQuantity(field, steps);
    QCOMPARE(field->lineEdit()->text(), shown);
    // A refused number says so at once; an emptied field on Save.
    const QString live = shown.isEmpty() ? QString() : hint;
    QCOMPARE(field->hasError(), !live.isEmpty());
    QCOMPARE(field->helperText(), live);
    // Off while refused; an emptied field is refused by Save.
    QCOMPARE(editor->saveButton()->isEnabled(), live.isEmpty());

    const int changes = f.changes();
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    if (!saved.isEmpty()) {
        QTRY_VERIFY(!f.editorOpen());
        QTRY_VERIFY2(f.lots().contains(saved), qPrintable(f.lots().join(u'\n')));
        return;
    }
    // Save says why it writes nothing, the limit in full also in a narrow window, and is off.
    QVERIFY(field->hasError());
    QCOMPARE(field->helperText(), hint);
    QVERIFY(!editor->saveButton()->isEnabled());
    QTRY_VERIFY(test::showsWholeHelper(field));
    QVERIFY(test::helperLines(field, plain) >= 2);
    test::settle(100);
    QVERIFY(f.editorOpen());
    QCOMPARE(f.changes(), changes);
    QVERIFY(f.lots().contains(before));
    QCOMPARE(f.message(), QString());
}

void TestLotEditor::notesTypedWhilePiecesArriveKeepThePieces()
{
    EditorFixture f;
    const QString shelf = f.place(QStringLiteral("Shelf"));
    const QString lot = f.stock("3003", 1, 12, shelf);
    QVERIFY(f.caughtUp());
    LotEditorDialog *editor = f.open(lot);
    QVERIFY(editor);
    // Meanwhile 8 more pieces join the lot (the quick-add panel, a sync).
    test::await(f.repo().addStock(QStringLiteral("3003"), 1, 8, archive::condition::newPart, shelf));
    editor->notesEdit()->setFocus();
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("top"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.editorOpen());
    QTRY_VERIFY(f.lots().contains(QStringLiteral("3003 1 N @Shelf x20 [top]")));
}

void TestLotEditor::conditionChangeMergesWithAnEqualLot()
{
    EditorFixture f;
    f.stock("3001", 4, 5, f.small);
    QVERIFY(f.caughtUp());
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    SegmentedSwitch *condition = editor->conditionSwitch();
    QTest::mouseClick(condition, Qt::LeftButton, {}, condition->segmentCenter(0));
    QCOMPARE(condition->selected(), 0);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.editorOpen());
    QTRY_COMPARE(f.lots(), QStringList{"3001 4 N @P x17 [box]"});
}

void TestLotEditor::biggerQuantityAsksAndCancelKeepsTheEditor()
{
    EditorFixture f;
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    const int before = f.changes();
    editor->quantityField()->lineEdit()->setText(QStringLiteral("13"));
    // A double click asks once.
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialogButton(QStringLiteral("Continue anyway")) != nullptr, 10000);
    test::settle(100);
    QCOMPARE(f.dialogCount(), 2);
    QTest::mouseClick(f.dialogButton(QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_VERIFY(f.editor() == editor);
    QTRY_VERIFY(editor->saveButton()->isEnabled());
    QCOMPARE(editor->quantityField()->lineEdit()->text(), QStringLiteral("13"));
    QCOMPARE(f.changes(), before);

    // Going on writes once, however often Save is pressed meanwhile.
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialogButton(QStringLiteral("Continue anyway")) != nullptr, 10000);
    QTest::mouseClick(f.dialogButton(QStringLiteral("Continue anyway")), Qt::LeftButton);
    if (f.editorOpen())
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.editorOpen());
    QTRY_COMPARE(f.lots(), QStringList{"3001 4 U @P x13 [box]"});
    test::settle(100);
    QCOMPARE(f.changes(), before + 1);
}

void TestLotEditor::failedWriteShowsTheDatabaseMessage()
{
    EditorFixture f;
    f.failLotWrites("UPDATE", "the disk is full");
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    editor->quantityField()->lineEdit()->setText(QStringLiteral("2"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
    QCOMPARE(MessageArea::of(&f.window.window).duration(), MessageArea::defaultDuration);
    QTRY_VERIFY(editor->saveButton()->isEnabled());
    QVERIFY(f.editorOpen());
    QCOMPARE(editor->quantityField()->lineEdit()->text(), QStringLiteral("2"));
    QCOMPARE(f.lots(), QStringList{"3001 4 U @P x12 [box]"});
}

void TestLotEditor::saveKeptOutSaysWhatWasNotDone_data()
{
    test::heldElsewhereRows();
}

// Another program holds the archive when Save reads the lot as it is now and writes it: Save
// says that the lot was not saved and why, whichever step was kept out, and the editor stays
// open with the edited values; once the archive is free, Save writes them.
void TestLotEditor::saveKeptOutSaysWhatWasNotDone()
{
    QFETCH(test::DatabaseHeldElsewhere::Keeps, keeps);
    EditorFixture f;
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    const int before = f.changes();
    editor->quantityField()->lineEdit()->setText(QStringLiteral("2"));

    test::DatabaseHeldElsewhere otherProgram(f.archiveFile(), keeps);
    QVERIFY(otherProgram.isHeld());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        f.message(), QStringLiteral("The lot was not saved: the archive is in use by another program. Try again."),
        30000);
    QTRY_VERIFY(editor->saveButton()->isEnabled());
    QVERIFY(f.editorOpen());
    QCOMPARE(editor->quantityField()->lineEdit()->text(), QStringLiteral("2"));

    otherProgram.release();
    QCOMPARE(f.changes(), before);
    QCOMPARE(f.lots(), QStringList{"3001 4 U @P x12 [box]"});
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.editorOpen());
    QCOMPARE(f.lots(), QStringList{"3001 4 U @P x2 [box]"});
}

void TestLotEditor::deleteAsksFirst()
{
    EditorFixture f;
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 2);
    QCOMPARE(f.dialog()->titleLabel()->text(), QStringLiteral("Delete this lot?"));
    // Without a catalogue: the part number and the colour id.
    QCOMPARE(f.dialog()->messageLabel()->text(), QStringLiteral("3001 (#4) will be removed from the archive."));
    QTest::mouseClick(f.dialogButton(QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_VERIFY(f.editor() == editor);
    QCOMPARE(f.lots().size(), 1);
    // Enter, in a question that deletes, is Cancel.
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(f.editor() == editor);
    QCOMPARE(f.lots().size(), 1);

    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 2);
    QTest::mouseClick(f.dialogButton(QStringLiteral("Delete")), Qt::LeftButton);
    QTRY_VERIFY(!f.editorOpen());
    QTRY_COMPARE(f.lots(), QStringList());
}

void TestLotEditor::whereIsClosesTheEditorFirst()
{
    EditorFixture f;
    LotEditorDialog *editor = f.open(f.lotId);
    QVERIFY(editor);
    QTest::mouseClick(editor->whereIsButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.editorOpen());
    QTRY_VERIFY(qobject_cast<where_is::WhereIsPage *>(Navigator::of(&f.window.window).top()) != nullptr);
    auto *page = qobject_cast<where_is::WhereIsPage *>(Navigator::of(&f.window.window).top());
    QCOMPARE(page->searchField()->text(), QStringLiteral("3001"));
}

QTEST_MAIN(TestLotEditor)
#include "tst_lot_editor.moc"
