#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "lots_fixture.h"
#include "ui/lots/lot_editor_dialog.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/navigator.h"
#include "ui/shared/quantity_field.h"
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
    EditorFixture()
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
    void notesTypedWhilePiecesArriveKeepThePieces();
    void conditionChangeMergesWithAnEqualLot();
    void biggerQuantityAsksAndCancelKeepsTheEditor();
    void failedWriteShowsTheDatabaseMessage();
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
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    if (written.isEmpty()) {
        QVERIFY(editor->quantityField()->hasError());
        test::settle(100);
        QVERIFY(f.editorOpen());
        QCOMPARE(f.changes(), before);
        QCOMPARE(f.message(), QString());
        // Typing again clears the mark.
        QTest::keyClick(editor->quantityField()->lineEdit(), Qt::Key_5);
        QVERIFY(!editor->quantityField()->hasError());
        return;
    }
    QTRY_VERIFY(!f.editorOpen());
    QTRY_COMPARE(f.lots(), QStringList{written});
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
