// Undo and redo by button and key over the real root view and archive: the tooltips, the
// messages, which keys count, the keys right after the start and over a dialog, quick presses
// in a row, a text field's own undo, and a failed undo.
#include <sqlite3.h>

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "../home/app_fixture.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/navigator.h"
#include "ui/undo/undo_buttons.h"
#include "ui/undo/undo_commands.h"
#include "ui/undo/undo_shortcuts.h"

using namespace kelvara;
using namespace kelvara::ui;

// Registration for the data column of optional commands, where nullopt means the keys are no undo
// shortcut.
Q_DECLARE_METATYPE(std::optional<kelvara::ui::UndoCommand>)

namespace {

// The key goes where a real one goes: to the focused control, else to the window.
void press(test::AppFixture &f, int key, Qt::KeyboardModifiers modifiers)
{
    // With nothing focused, the key goes to the app's root widget, just as a real key goes to the
    // window.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f.app.get();
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

UndoState undoState(test::AppFixture &f)
{
    // The provider's current state holds the operation that undo and redo would each act on next,
    // or nullopt if there is none.
    return f.providers->undoStateProvider().current();
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyCommands_data();
    void keyCommands();
    void emptyHistory();
    void tooltipsAndMessages();
    void keysRightAfterStart_data();
    void keysRightAfterStart();
    void keysOverDialog();
    void quickPressesUndoOneChangeEach();
    void textFieldKeepsItsOwnUndo();
    void failedUndoShowsItsError();
};

void TestUndo::keyCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<std::optional<UndoCommand>>("command");
    const std::optional<UndoCommand> none;
    const auto undo = std::optional(UndoCommand::undo);
    const auto redo = std::optional(UndoCommand::redo);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers meta = Qt::MetaModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // In the rows below, Z with Ctrl or Meta undoes, adding Shift makes it redo, and Ctrl+Y
    // redoes. The keypad flag is ignored, while Alt, Ctrl with Meta, Shift+Y, Meta+Y and no
    // modifier all give no command.
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << undo;
    QTest::newRow("Meta+Z") << int(Qt::Key_Z) << meta << undo;
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << redo;
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (ctrl | shift) << redo;
    QTest::newRow("Meta+Shift+Z") << int(Qt::Key_Z) << (meta | shift) << redo;
    QTest::newRow("Ctrl+Z, Num Lock on") << int(Qt::Key_Z) << (ctrl | Qt::KeypadModifier) << undo;
    QTest::newRow("Ctrl+Alt+Z") << int(Qt::Key_Z) << (ctrl | Qt::AltModifier) << none;
    QTest::newRow("Ctrl+Meta+Z") << int(Qt::Key_Z) << (ctrl | meta) << none;
    QTest::newRow("Ctrl+Shift+Y") << int(Qt::Key_Y) << (ctrl | shift) << none;
    QTest::newRow("Meta+Y") << int(Qt::Key_Y) << meta << none;
    QTest::newRow("Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers() << none;
    QTest::newRow("Shift+Z") << int(Qt::Key_Z) << shift << none;
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << none;
}

void TestUndo::keyCommands()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(std::optional<UndoCommand>, command);
    // Checks only the pure mapping from key and modifiers, without any widget or archive.
    QCOMPARE(undoCommandFor(key, modifiers), command);
}

void TestUndo::emptyHistory()
{
    test::AppFixture f;
    QVERIFY(f.show());
    UndoButtons *buttons = f.home()->undoButtons();
    QVERIFY(!buttons->undoButton()->isEnabled());
    QVERIFY(!buttons->redoButton()->isEnabled());
    // With an empty history, the tooltips show the bare verbs with no change named.
    QCOMPARE(buttons->undoButton()->toolTip(), QStringLiteral("Undo"));
    QCOMPARE(buttons->redoButton()->toolTip(), QStringLiteral("Redo"));

    // Waits for the totals to load first, so a zero after the press cannot just mean they were not
    // loaded yet.
    QTRY_COMPARE(f.pieces(), 0);
    press(f, Qt::Key_Z, Qt::ControlModifier);
    // Gives a wrongly fired undo time to post a message before the check.
    test::settle(100);
    QCOMPARE(f.message(), QString());
    QCOMPARE(undoState(f), UndoState());
}

void TestUndo::tooltipsAndMessages()
{
    test::AppFixture f;
    QVERIFY(f.show());
    UndoButtons *buttons = f.home()->undoButtons();
    f.addStock(5);
    // The tooltip names the change that would be undone; it is retried because the state arrives
    // through the provider.
    QTRY_COMPARE(buttons->undoButton()->toolTip(), QStringLiteral("Undo: pieces added"));
    QVERIFY(buttons->undoButton()->isEnabled());
    QVERIFY(!buttons->redoButton()->isEnabled());

    QTest::mouseClick(buttons->undoButton(), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("Undone: pieces added"));
    // Undo confirmations use the default message duration.
    QCOMPARE(MessageArea::of(f.app.get()).duration(), MessageArea::defaultDuration);
    QTRY_COMPARE(buttons->redoButton()->toolTip(), QStringLiteral("Redo: pieces added"));
    QVERIFY(!buttons->undoButton()->isEnabled());
    // With the only change undone, the undo tooltip falls back to the bare verb.
    QCOMPARE(buttons->undoButton()->toolTip(), QStringLiteral("Undo"));
    QTRY_COMPARE(f.pieces(), 0);

    QTest::mouseClick(buttons->redoButton(), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("Redone: pieces added"));
    QTRY_COMPARE(f.pieces(), 5);
}

void TestUndo::keysRightAfterStart_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qint64>("pieces");
    // Two changes (1 and then 10 pieces), the second undone: undo leaves 0, redo 11.
    QTest::newRow("Ctrl+Z undoes") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier) << qint64(0);
    QTest::newRow("Meta+Z undoes") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::MetaModifier) << qint64(0);
    QTest::newRow("Ctrl+Shift+Z redoes") << int(Qt::Key_Z) << (Qt::ControlModifier | Qt::ShiftModifier) << qint64(11);
    QTest::newRow("Ctrl+Y redoes") << int(Qt::Key_Y) << Qt::KeyboardModifiers(Qt::ControlModifier) << qint64(11);
    // No command, so the total stays at the 1 piece of the first change.
    QTest::newRow("Ctrl+Alt+Z does nothing") << int(Qt::Key_Z) << (Qt::ControlModifier | Qt::AltModifier) << qint64(1);
}

void TestUndo::keysRightAfterStart()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qint64, pieces);
    test::AppFixture f;
    f.addStock(1);
    f.addStock(10);
    // Undone through the repository before the window shows, so both undo and redo have a change
    // at startup.
    test::await(f.repo().undo());
    QVERIFY(f.show());
    QTRY_COMPARE(f.pieces(), 1);
    // Nothing clicked, nothing focused by the test: the key goes where the platform sends it.
    press(f, key, modifiers);
    QTRY_COMPARE(f.pieces(), pieces);
    // The retried check stops at the first match, so a settle and a second comparison rule out a
    // second undo or redo from the same press.
    test::settle(100);
    QCOMPARE(f.pieces(), pieces);
}

void TestUndo::keysOverDialog()
{
    test::AppFixture f;
    f.addStock(3);
    QVERIFY(f.show());
    auto *dialog = new AlertDialog;
    dialog->setTitle(QStringLiteral("A question"));
    dialog->addCancelButton(QStringLiteral("Cancel"));
    // The dialog stays open while the key is pressed, to show that undo still reaches the archive
    // and leaves the dialog up.
    showDialog(f.app.get(), dialog);
    QTRY_VERIFY(dialog->isVisible());
    QTRY_COMPARE(f.pieces(), 3);
    press(f, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(f.pieces(), 0);
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE(f.message(), QStringLiteral("Undone: pieces added"));
}

void TestUndo::quickPressesUndoOneChangeEach()
{
    test::AppFixture f;
    archive::LocationInput box;
    box.code = QStringLiteral("B1");
    box.name = QStringLiteral("Box");
    // History in order: the new location, then 2 pieces, then 7 pieces in the box, for a total of
    // 2 + 7 = 9.
    const QString boxId = test::await(f.repo().addLocation(box));
    f.addStock(2);
    test::await(f.repo().addStock(QStringLiteral("3003"), 1, 7, QStringLiteral("N"), boxId));
    QVERIFY(f.show());
    QTRY_COMPARE(f.pieces(), 9);

    // Three presses before the first undo has reached the database.
    for (int i = 0; i < 3; ++i)
        press(f, Qt::Key_Z, Qt::ControlModifier);
    // Three queued presses undo one change each, even though all of them come before the first
    // undo reaches the database. Redo is left at the oldest change, the location, and nothing
    // remains to undo.
    QTRY_COMPARE(undoState(f).redo, std::optional(archive::ArchiveOp::addLocation));
    QCOMPARE(undoState(f).undo, std::nullopt);
    QTRY_COMPARE(f.message(), QStringLiteral("Undone: new location"));
    QTRY_COMPARE(f.pieces(), 0);

    // And back, in order: the box first, then the pieces in it.
    for (int i = 0; i < 3; ++i)
        press(f, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(f.pieces(), 9);
    // The last redo is the second stock addition, so its message is the one left showing.
    QTRY_COMPARE(f.message(), QStringLiteral("Redone: pieces added"));
    QCOMPARE(undoState(f).redo, std::nullopt);
}

void TestUndo::textFieldKeepsItsOwnUndo()
{
    test::AppFixture f;
    f.addStock(4);
    QVERIFY(f.show());
    QTRY_COMPARE(f.pieces(), 4);
    // A page with a search field, on top of the home page.
    auto *page = new QWidget;
    auto *field = new QLineEdit(page);
    auto *other = new QToolButton(page);
    // A strong focus policy lets focus move off the field onto another control on the same page.
    other->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(page);
    column->addWidget(field);
    column->addWidget(other);
    pushPage(f.home(), page);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Typing gives the line edit its own undo history, apart from the archive's.
    QTest::keyClicks(field, QStringLiteral("brick"));

    // While the field has focus, the shortcuts act on its text and not on the archive.
    press(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), QString());
    press(f, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("brick"));
    test::settle(100);
    // After a settle, the total and the empty message confirm that the archive history was not
    // touched.
    QCOMPARE(f.pieces(), 4);
    QCOMPARE(f.message(), QString());

    // Out of the field, the keys are the archive's again.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    press(f, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(f.pieces(), 0);
    // The field keeps its text, so this press went to the archive alone.
    QCOMPARE(field->text(), QStringLiteral("brick"));
}

void TestUndo::failedUndoShowsItsError()
{
    test::AppFixture f;
    f.addStock(2);
    // Taking the lot away again fails inside the database, as a full disk would.
    sqlite3 *db = nullptr;
    // A second connection to the app's database file, opened directly, beside the app's own.
    QCOMPARE(sqlite3_open(QDir(f.dir.path()).filePath(QStringLiteral("kelvara.db")).toUtf8().constData(), &db), SQLITE_OK);
    // The providers may still be reading what the addition changed.
    sqlite3_busy_timeout(db, 5000);
    // The trigger aborts every delete on lots with a disk-full error, so undoing the stock
    // addition fails inside the database.
    QCOMPARE(sqlite3_exec(db, "CREATE TRIGGER no_delete BEFORE DELETE ON lots BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Closed before the app shows, so this connection holds nothing while the app runs.
    sqlite3_close(db);
    QVERIFY(f.show());

    // undoLast is called directly so that its future can be inspected; failureOf yields the error
    // text of a failed future.
    const std::optional<QString> failure = test::failureOf(undoLast(f.home(), *f.providers));
    QVERIFY(failure);
    QVERIFY2(failure->contains(QStringLiteral("database or disk is full")), qPrintable(*failure));
    // The message and the totals follow the failed future a moment later.
    QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
    QCOMPARE(MessageArea::of(f.app.get()).duration(), MessageArea::defaultDuration);
    // Nothing was undone: the change is still the one to undo.
    QTRY_COMPARE(undoState(f).undo, std::optional(archive::ArchiveOp::addStock));
    // The stock addition stays undoable and its 2 pieces remain.
    QTRY_COMPARE(f.pieces(), 2);
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
