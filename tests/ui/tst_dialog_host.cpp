/*
 * Tests the layer of dialogs and sheets drawn inside a window. DialogHost::of(window) gives the
 * host for that window, whose top() is the dialog in front and whose dialogs() is the whole stack;
 * confirm() and showDialog() put a dialog on it from a widget and return a QFuture that finishes
 * with the answer. Each test shows a Screen, usually with its search field focused, opens a
 * dialog, acts through the mouse, keys, done() or dismiss(), and then checks the future, the stack
 * and where the focus lands. confirm() answers with a bool, and showDialog() with a QVariant that
 * is invalid when the dialog was dismissed; when the caller or the window goes away, the future is
 * cancelled. Form and Controls are small dialogs whose buttons end them with fixed strings.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "support/test_support.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/dialog_host.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"
#include "view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

// A page with a field that has the focus, as the screen under a dialog.
struct Screen : test::TestWindow
{
    // Holds the focus before each question; the tests check that it comes back here once the
    // dialog closes.
    QLineEdit *search;
    // A control on the page, used to check that focus and clicks meant for the page are held back
    // while a dialog is open.
    QPushButton *below;

    Screen()
    {
        // The layout and both controls are children of the test window.
        auto *layout = new QVBoxLayout(&window);
        search = new QLineEdit(&window);
        below = new QPushButton(QStringLiteral("Below"), &window);
        layout->addWidget(search);
        layout->addWidget(below);
        layout->addStretch();
    }

    // Fails if the window does not show or the field does not take the focus, so no later check of
    // the focus coming back runs against the wrong widget.
    bool showFocused()
    {
        if (!show())
            return false;
        search->setFocus();
        return search->hasFocus();
    }
};

// A dialog with two fields and a button, for the focus tests.
struct Form : Dialog
{
    // Made without a parent; the dialog's layout in the constructor makes them its children.
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;
    QPushButton *ok = new QPushButton(QStringLiteral("OK"));

    Form()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(ok);
        // OK ends the dialog with "ok", which the future from showDialog carries as a QVariant.
        connect(ok, &QPushButton::clicked, this, [this] { done(QStringLiteral("ok")); });
    }
};

// A dialog of the controls Enter can meet, its buttons styled as a screen styles its own (they
// do not press themselves on Enter), so that the dialog helper alone decides what Enter does.
struct Controls : Dialog
{
    // An ordinary field: Enter in it presses the filled button.
    QLineEdit *field = new QLineEdit;
    // Enter takes its first hit.
    QLineEdit *search = new QLineEdit;
    QCheckBox *box = new QCheckBox(QStringLiteral("Keep"));
    QPlainTextEdit *notes = new QPlainTextEdit;
    QPushButton *other = new QPushButton(QStringLiteral("Other"));
    QPushButton *confirm = new QPushButton(QStringLiteral("Confirm"));
    // Counts the search field's returnPressed signals, each one run of its own action.
    int searches = 0;

    Controls()
    {
        auto *layout = new QVBoxLayout(this);
        // A list of QWidget pointers, because the members are of different types.
        for (QWidget *control : std::initializer_list<QWidget *>{field, search, box, notes, other, confirm})
            layout->addWidget(control);
        styleButton(other, ButtonKind::tonal);
        styleButton(confirm, ButtonKind::filled);
        // The search field keeps Enter: the test expects returnPressed to fire once and the dialog
        // to stay open.
        keepEnterInField(search);
        connect(search, &QLineEdit::returnPressed, this, [this] { ++searches; });
        // Each button answers with its own string, so the test can tell which one was pressed.
        connect(other, &QPushButton::clicked, this, [this] { done(QStringLiteral("other")); });
        connect(confirm, &QPushButton::clicked, this, [this] { done(QStringLiteral("confirm")); });
    }
};

// Clicks at (5, 5) on the layer behind the top dialog, a point outside the dialog in these tests;
// it needs an open dialog, since host.top() is used without a check.
void clickBarrier(DialogHost &host)
{
    QWidget *layer = host.top()->parentWidget();
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace

// Dialogs and sheets drawn in the window: their answers, dismissal, focus and callers that go.
class TestDialogHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One theme serves all the tests in this class.
    void initTestCase();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void enterPressesTheFilledButton_data();
    void enterPressesTheFilledButton();
    void deletionConfirmsInTheErrorColour();
    void undismissibleDialogIgnoresBarrierAndEscape();
    void answerIsDroppedWhenTheCallerHasGone();
    void windowClosingCancelsTheAnswer();
    void focusStaysInsideAndComesBack();
    void aDialogSetAsideLetsThePageHaveTheFocus();
    void dialogsStack();
    void sheetMenuAnswersWithTheChosenEntry();
    void sheetDraggedDownByItsHandle_data();
    void sheetDraggedDownByItsHandle();
    void placementInTheWindow();
    void shortMessageAndManyButtonsShowWhole();
};

void TestDialogHost::initTestCase()
{
    test::applyTheme();
}

// Four ways to say no and one to say yes; the Enter row expects no, so Return must reach the
// Cancel button and not press Delete.
void TestDialogHost::confirmationAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("confirm button") << "confirm" << true;
    QTest::newRow("cancel button") << "cancel" << false;
    QTest::newRow("click on the barrier") << "barrier" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("enter on the focused cancel button") << "enter" << false;
}

void TestDialogHost::confirmationAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, expected);
    Screen screen;
    QVERIFY(screen.showFocused());
    // Asked from the search field; the host is the one belonging to that field's window.
    QFuture<bool> answer = confirm(screen.search, {.icon = QStringLiteral("delete"),
                                                  .title = QStringLiteral("Delete this location?"),
                                                  .message = QStringLiteral("\"<b>Drawer</b>\" will be deleted."),
                                                  .confirmLabel = QStringLiteral("Delete"),
                                                  .destructive = true});
    DialogHost &host = DialogHost::of(&screen.window);
    auto *dialog = qobject_cast<AlertDialog *>(host.top());
    QVERIFY(dialog);
    // Names from the archive are shown as they are, never as markup.
    QCOMPARE(dialog->messageLabel()->textFormat(), Qt::PlainText);
    QVERIFY(dialog->isVisible());
    // A text button that answers no first, the confirming one last.
    QCOMPARE(dialog->buttons().size(), 2);
    QCOMPARE(dialog->buttons().at(0)->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog->buttons().at(1)->text(), QStringLiteral("Delete"));

    // Answers in the way the data row names, each on the widget that would get it.
    if (how == QLatin1String("confirm"))
        QTest::mouseClick(dialog->buttons().at(1), Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(dialog->buttons().at(0), Qt::LeftButton);
    else if (how == QLatin1String("barrier"))
        clickBarrier(host);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // The answer carried by the future must match the row.
    QCOMPARE(test::await(answer), expected);
    // Once answered, no dialog is left on the host.
    QVERIFY(!host.top());
    // The focus is back where it was before the question.
    QTRY_VERIFY(screen.search->hasFocus());
}

void TestDialogHost::enterPressesTheFilledButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("filledEnabled");
    // The first row with keypad Enter sends Key_Enter together with the keypad modifier.
    QTest::addColumn<QString>("answer"); // empty: the dialog stays open

    QTest::newRow("in a field") << "field" << int(Qt::Key_Return) << true << "confirm";
    // Keypad Enter counts the same as Return.
    QTest::newRow("keypad Enter in a field") << "field" << int(Qt::Key_Enter) << true << "confirm";
    QTest::newRow("on a check box") << "box" << int(Qt::Key_Return) << true << "confirm";
    QTest::newRow("on the dialog itself") << "dialog" << int(Qt::Key_Return) << true << "confirm";
    QTest::newRow("on the filled button") << "confirm" << int(Qt::Key_Return) << true << "confirm";
    // Enter on a focused button presses that button and not the filled one.
    QTest::newRow("on another button") << "other" << int(Qt::Key_Return) << true << "other";
    // The multi-line field keeps Enter and takes a line break.
    QTest::newRow("in a multi-line field") << "notes" << int(Qt::Key_Return) << true << "";
    QTest::newRow("in a field with an Enter of its own") << "search" << int(Qt::Key_Return) << true << "";
    // With the filled button disabled, Enter in a field does nothing.
    QTest::newRow("with the filled button disabled") << "field" << int(Qt::Key_Return) << false << "";
}

void TestDialogHost::enterPressesTheFilledButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, filledEnabled);
    QFETCH(QString, answer);
    Screen screen;
    QVERIFY(screen.showFocused());
    auto *dialog = new Controls;
    dialog->confirm->setEnabled(filledEnabled);
    QFuture<QVariant> future = showDialog(&screen.window, dialog);
    const QHash<QString, QWidget *> targets{{"field", dialog->field}, {"box", dialog->box},     {"dialog", dialog},
                                            {"confirm", dialog->confirm}, {"other", dialog->other},
                                            {"notes", dialog->notes}, {"search", dialog->search}};
    // Focus is set after the dialog is shown; the retrying comparison waits until the event loop
    // has moved it there.
    targets.value(focus)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), targets.value(focus));

    // The keypad modifier goes only with Key_Enter, as a real keypad sends it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (!answer.isEmpty()) {
        QCOMPARE(test::await(future).toString(), answer);
        return;
    }
    // On the rows that stay open, the future is unfinished and the dialog is still in front.
    QVERIFY(!future.isFinished());
    QCOMPARE(DialogHost::of(&screen.window).top(), dialog);
    // The field that keeps Enter ran its own action once; the multi-line one took a line break.
    QCOMPARE(dialog->searches, focus == QLatin1String("search") ? 1 : 0);
    QCOMPARE(dialog->notes->toPlainText(), focus == QLatin1String("notes") ? QStringLiteral("\n") : QString());
    // Dismissing ends it with no answer, which arrives as an invalid QVariant.
    dialog->dismiss();
    QVERIFY(!test::await(future).isValid());
}

void TestDialogHost::deletionConfirmsInTheErrorColour()
{
    Screen screen;
    QVERIFY(screen.show());
    const Theme &theme = Theme::current();
    // Two rounds, each opening, checking and dismissing its own question.
    for (const bool destructive : {true, false}) {
        QFuture<bool> answer = confirm(&screen.window, {.title = QStringLiteral("Remove grid"),
                                                       .confirmLabel = QStringLiteral("Remove grid"),
                                                       .destructive = destructive});
        auto *dialog = qobject_cast<AlertDialog *>(DialogHost::of(&screen.window).top());
        QPushButton *yes = dialog->buttons().last();
        // The button is grabbed alone, so the pixel coordinates are the button's own.
        const QImage image = yes->grab().toImage();
        // Beside the label, inside the stadium.
        const QColor fill = image.pixelColor(image.width() - 8, image.height() / 2);
        // Compared as QColor, alpha included: the fill is the error colour only for a destructive
        // question.
        QCOMPARE(fill, destructive ? theme.colors.error() : theme.colors.primary());
        // Cancel is a text button: no fill of its own.
        const QImage cancel = dialog->buttons().first()->grab().toImage();
        // A fully transparent pixel near the left edge shows that Cancel draws no fill.
        QCOMPARE(cancel.pixelColor(3, cancel.height() / 2).alpha(), 0);
        dialog->dismiss();
        // Dismissing a confirmation answers false.
        QCOMPARE(test::await(answer), false);
    }
}

void TestDialogHost::undismissibleDialogIgnoresBarrierAndEscape()
{
    Screen screen;
    QVERIFY(screen.showFocused());
    auto *progress = new AlertDialog;
    progress->setTitle(QStringLiteral("Updating catalog"));
    progress->setMessage(QStringLiteral("Downloading parts.csv.gz…"));
    // Not dismissible: only done() ends it, as the rest of the test checks.
    progress->setDismissible(false);
    QFuture<QVariant> answer = showDialog(screen.search, progress);
    DialogHost &host = DialogHost::of(&screen.window);

    clickBarrier(host);
    // Escape is sent to the dialog itself.
    QTest::keyClick(progress, Qt::Key_Escape);
    // Lets the queued events run before the dialog is checked as still open.
    test::settle();
    QCOMPARE(host.top(), progress);
    QVERIFY(!answer.isFinished());
    // Keys meant for the page below do not reach it either.
    QTest::keyClicks(progress, QStringLiteral("abc"));
    QVERIFY(screen.search->text().isEmpty());

    // The dialog ends with whatever value is passed to done().
    progress->done(QStringLiteral("updated"));
    QCOMPARE(test::await(answer).toString(), QStringLiteral("updated"));
    QVERIFY(!host.top());
}

void TestDialogHost::answerIsDroppedWhenTheCallerHasGone()
{
    Screen screen;
    QVERIFY(screen.show());
    // The page is a child of the window, so deleting it leaves the window and its host in place.
    auto *page = new QWidget(&screen.window);
    bool continued = false;
    QFuture<bool> answer = confirm(page, {.title = QStringLiteral("Out of space"),
                                         .confirmLabel = QStringLiteral("Continue anyway")});
    // The continuation runs in the page's context; the test checks that it never runs once the
    // page is gone.
    QFuture<void> next = answer.then(page, [&continued](bool) { continued = true; });
    // The screen goes (a destination change, a replaced archive) while the question is open.
    delete page;
    DialogHost &host = DialogHost::of(&screen.window);
    auto *dialog = qobject_cast<AlertDialog *>(host.top());
    QVERIFY(dialog);
    // The user answers after the caller has gone.
    QTest::mouseClick(dialog->buttons().last(), Qt::LeftButton);
    QVERIFY(test::waitFor(answer));
    // The answer is not delivered: the future finishes cancelled.
    QVERIFY(answer.isCanceled());
    // Gives any queued continuation the chance to run before the check that it did not.
    test::settle();
    QVERIFY(!continued);
    QVERIFY(!host.top());
}

void TestDialogHost::windowClosingCancelsTheAnswer()
{
    // Declared outside the block, so the future outlives the window.
    QFuture<QVariant> answer;
    {
        Screen screen;
        QVERIFY(screen.show());
        answer = showDialog(&screen.window, new Form);
    }
    // Destroying the window finishes the open question's future, cancelled, without any further
    // wait.
    QVERIFY(answer.isFinished());
    QVERIFY(answer.isCanceled());
}

void TestDialogHost::focusStaysInsideAndComesBack()
{
    Screen screen;
    QVERIFY(screen.showFocused());
    auto *form = new Form;
    // Focus asked for before the dialog is shown; showing it hands the focus to this field.
    form->second->setFocus();
    QFuture<QVariant> answer = showDialog(screen.search, form);
    // The control the dialog asked for has the focus.
    QTRY_VERIFY(form->second->hasFocus());

    // Tab and Shift+Tab go round the dialog's controls only.
    QTest::keyClick(form->second, Qt::Key_Tab);
    QVERIFY(form->ok->hasFocus());
    QTest::keyClick(form->ok, Qt::Key_Tab);
    QVERIFY(form->first->hasFocus());
    QTest::keyClick(form->first, Qt::Key_Backtab);
    QVERIFY(form->ok->hasFocus());

    // Focus put on the page below (a page that rebuilt itself) is taken back.
    screen.below->setFocus();
    // The focus was moved back into the dialog.
    QVERIFY(form->isAncestorOf(QApplication::focusWidget()));
    // Clicks on the page below land on the barrier.
    QSignalSpy pressed(screen.below, &QPushButton::clicked);
    // The dialog's parent is the barrier layer that covers the page.
    QWidget *layer = form->parentWidget();
    // The centre of the page's button, in the layer's coordinates.
    const QPoint onButton = layer->mapFrom(&screen.window, screen.below->geometry().center());
    // Only when the dialog does not cover that point can a click there reach the barrier;
    // otherwise the dialog is dismissed by hand.
    if (!form->geometry().contains(onButton)) {
        QTest::mouseClick(layer, Qt::LeftButton, {}, onButton);
        // The click hit the barrier, not the page's button, and dismissed the dialog with no
        // answer.
        QCOMPARE(pressed.count(), 0);
        QVERIFY(answer.isFinished());
        QVERIFY(!test::await(answer).isValid());
    } else {
        form->dismiss();
    }
    // Either way the focus goes back to the field that had it before.
    QTRY_VERIFY(screen.search->hasFocus());
}

void TestDialogHost::aDialogSetAsideLetsThePageHaveTheFocus()
{
    Screen screen;
    QVERIFY(screen.showFocused());
    auto *form = new Form;
    form->second->setFocus();
    QFuture<QVariant> answer = showDialog(screen.search, form);
    DialogHost &host = DialogHost::of(&screen.window);
    QTRY_VERIFY(form->second->hasFocus());

    // Aside: hidden with its barrier, and the page below keeps the focus it takes.
    host.setAside(form, true);
    // The host reports the dialog as set aside and hides it.
    QVERIFY(host.isAside(form));
    QVERIFY(!form->isVisible());
    screen.below->setFocus();
    QVERIFY(screen.below->hasFocus());
    QSignalSpy pressed(screen.below, &QPushButton::clicked);
    QTest::mouseClick(screen.below, Qt::LeftButton);
    // With the dialog aside, the page's button gets the click.
    QCOMPARE(pressed.count(), 1);

    // Back: shown, open as before, the focus where it was inside it.
    host.setAside(form, false);
    QVERIFY(form->isVisible());
    // The focus comes back to the second field, where it was inside the dialog.
    QVERIFY(form->second->hasFocus());
    QVERIFY(!answer.isFinished());
    // It is still the front dialog, and its answer still comes from OK.
    QCOMPARE(host.top(), form);
    QTest::mouseClick(form->ok, Qt::LeftButton);
    QCOMPARE(test::await(answer).toString(), QStringLiteral("ok"));
}

void TestDialogHost::dialogsStack()
{
    Screen screen;
    QVERIFY(screen.showFocused());
    DialogHost &host = DialogHost::of(&screen.window);
    auto *editor = new Form;
    QFuture<QVariant> first = showDialog(screen.search, editor);
    QTRY_VERIFY(editor->first->hasFocus());
    // A question asked from inside the dialog goes on top of it.
    QFuture<bool> second = confirm(editor->first, {.title = QStringLiteral("Out of space"),
                                                   .confirmLabel = QStringLiteral("Continue anyway")});
    // Both dialogs are on the stack, the question in front.
    QCOMPARE(host.dialogs().size(), 2);
    QVERIFY(host.top() != editor);
    // Escape goes to the widget with the focus, which is in the question.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(test::await(second), false);
    // Escape closed the top one only, and the focus is back in the one below.
    QCOMPARE(host.top(), editor);
    // The editor stays open, and its answer is still pending.
    QVERIFY(!first.isFinished());
    QTRY_VERIFY(editor->first->hasFocus());
    QTest::mouseClick(editor->ok, Qt::LeftButton);
    QCOMPARE(test::await(first).toString(), QStringLiteral("ok"));
}

void TestDialogHost::sheetDraggedDownByItsHandle_data()
{
    QTest::addColumn<bool>("draggable");
    QTest::newRow("with its handle: dismissed") << true;
    QTest::newRow("not draggable: stays") << false;
}

void TestDialogHost::sheetDraggedDownByItsHandle()
{
    QFETCH(bool, draggable);
    Screen screen;
    QVERIFY(screen.show());
    auto *sheet = new BottomSheet;
    sheet->addItem(QStringLiteral("inventory_2"), QStringLiteral("Show contents"), QStringLiteral("open"));
    sheet->setDraggable(draggable);
    QFuture<QVariant> answer = showDialog(&screen.window, sheet);
    // Waits until the sheet's bottom edge reaches the window's last row.
    QTRY_VERIFY(sheet->geometry().bottom() == screen.window.height() - 1);
    // Room for the handle only when there is one.
    QCOMPARE(sheet->contentsMargins().top() >= 48, draggable);

    // Ten pixels below the sheet's top, where the handle is when there is one.
    const QPoint handle(sheet->width() / 2, 10);
    QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
    // Drags down by the sheet's whole height.
    QTest::mouseMove(sheet, handle + QPoint(0, sheet->height()));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, handle + QPoint(0, sheet->height()));
    if (draggable) {
        QVERIFY(test::waitFor(answer));
        // Dragged away, the sheet answers nothing: the result is an invalid QVariant.
        QVERIFY(!answer.result().isValid());
    } else {
        test::settle();
        QVERIFY(!answer.isFinished());
        // A sheet that is not draggable stays at the bottom of the window and stays open.
        QCOMPARE(sheet->geometry().bottom(), screen.window.height() - 1);
    }
}

void TestDialogHost::sheetMenuAnswersWithTheChosenEntry()
{
    Screen screen;
    QVERIFY(screen.show());
    auto *sheet = new BottomSheet;
    sheet->addItem(QStringLiteral("inventory_2"), QStringLiteral("Show contents"), QStringLiteral("open"));
    sheet->addDivider();
    // The fourth argument is a second line of text, which makes the entry two lines tall.
    SheetMenuItem *split = sheet->addItem(QStringLiteral("call_split"), QStringLiteral("Split into single cells"),
                                          QStringLiteral("split"),
                                          QStringLiteral("The contents stay in the first cell; the others become "
                                                         "empty drawers."));
    // The trailing true gives this entry the error colour for both its icon and its label, as the
    // checks below expect.
    SheetMenuItem *remove = sheet->addItem(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("delete"),
                                           QString(), true);
    QFuture<QVariant> answer = showDialog(&screen.window, sheet);
    QTRY_VERIFY(sheet->geometry().bottom() == screen.window.height() - 1);

    const Theme &theme = Theme::current();
    QCOMPARE(remove->iconColor(), theme.colors.error());
    QCOMPARE(remove->labelColor(), theme.colors.error());
    QCOMPARE(split->iconColor(), theme.colors.primary());
    QCOMPARE(split->labelColor(), theme.colors.onSurface());
    // Dense without a second line, two lines with one.
    QVERIFY(remove->isDense());
    QVERIFY(!split->isDense());
    QVERIFY(split->height() > remove->height());

    // Clicks inside the entry, 40 pixels from its left edge and at half its height.
    QTest::mouseClick(split, Qt::LeftButton, {}, QPoint(40, split->height() / 2));
    QCOMPARE(test::await(answer).toString(), QStringLiteral("split"));

    // Entries are reached by the keyboard too; Escape answers none.
    auto *again = new BottomSheet;
    again->addItem(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("edit"));
    again->addItem(QStringLiteral("open_with"), QStringLiteral("Move or resize"), QStringLiteral("move"));
    QFuture<QVariant> keyed = showDialog(&screen.window, again);
    // A sheet opened from the page gives its first entry the focus.
    QTRY_VERIFY(again->items().first()->hasFocus());
    // Down moves to the second entry, and Return chooses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(test::await(keyed).toString(), QStringLiteral("move"));

    auto *dismissed = new BottomSheet;
    dismissed->addItem(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("edit"));
    QFuture<QVariant> none = showDialog(&screen.window, dismissed);
    // Escape dismisses the sheet with no entry chosen.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!test::await(none).isValid());
}

void TestDialogHost::placementInTheWindow()
{
    Screen screen;
    screen.window.resize(1200, 800);
    QVERIFY(screen.show());
    auto *alert = new AlertDialog;
    alert->setTitle(QStringLiteral("Out of space"));
    alert->setMessage(QStringLiteral("By the estimate, this container would go over capacity:"));
    // The dialog's width follows this content width rather than the window's.
    alert->setContentWidth(420);
    alert->addCancelButton(QStringLiteral("Cancel"));
    showDialog(&screen.window, alert);
    // The content column of 420 plus the padding, in the middle.
    QCOMPARE(alert->width(), 420 + 48);
    // Centred within a pixel of (600, 400), the middle of the 1200 × 800 window.
    QVERIFY(qAbs(alert->geometry().center().x() - 600) <= 1);
    QVERIFY(qAbs(alert->geometry().center().y() - 400) <= 1);

    // A short window leaves 24 above and below; the content scrolls.
    screen.window.resize(1200, 160);
    // Retried because the dialog is placed again after the window is resized.
    QTRY_VERIFY(alert->geometry().top() >= 24 && alert->geometry().bottom() <= 160 - 24);
    alert->dismiss();

    // A sheet is at most 640 wide, at the bottom, and leaves 72 of the window above it.
    screen.window.resize(1200, 800);
    auto *sheet = new BottomSheet;
    for (int i = 0; i < 30; ++i)
        sheet->addItem(QStringLiteral("edit"), QStringLiteral("Entry %1").arg(i), i);
    showDialog(&screen.window, sheet);
    // 799 is the last row of an 800-high window.
    QTRY_COMPARE(sheet->geometry().bottom(), 799);
    // Capped at 640 in a window 1200 wide.
    QCOMPARE(sheet->width(), 640);
    QCOMPARE(sheet->height(), 800 - 72);
    sheet->dismiss();

    // A full-window dialog covers it all.
    auto *full = new Dialog;
    full->setPlacement(Dialog::Placement::fullWindow);
    showDialog(&screen.window, full);
    // A full-window dialog takes the window's whole rectangle.
    QCOMPARE(full->geometry(), screen.window.rect());
    full->dismiss();
}

void TestDialogHost::shortMessageAndManyButtonsShowWhole()
{
    Screen screen;
    screen.window.resize(1200, 800);
    QVERIFY(screen.show());
    // A message of one line, as wide as the dialog makes itself for it: shown whole, not one
    // wrapped line in a scrolling box.
    confirm(&screen.window, {.title = QStringLiteral("Delete 3 lots?"),
                             .message = QStringLiteral("The pieces will be removed from the archive."),
                             .confirmLabel = QStringLiteral("Delete")});
    auto *question = qobject_cast<AlertDialog *>(DialogHost::of(&screen.window).top());
    QVERIFY(question);
    QLabel *message = question->messageLabel();
    // The label's height equals the height it needs at its width, so no text is cut off or
    // scrolled.
    QTRY_COMPARE(message->height(), message->heightForWidth(message->width()));
    // Exactly one line spacing high: the message sits on one line.
    QCOMPARE(message->height(), message->fontMetrics().lineSpacing());
    question->dismiss();

    // Four buttons in a narrow window: the first ones go up a row, every one whole and inside.
    screen.window.resize(400, 800);
    auto *alert = new AlertDialog;
    alert->setTitle(QStringLiteral("Brick 2 x 4"));
    // Three text buttons followed by one filled button make the four.
    for (const QString &label : {QStringLiteral("Delete"), QStringLiteral("Where is it?"), QStringLiteral("Cancel")})
        alert->addButton(label, ButtonKind::text);
    alert->addButton(QStringLiteral("Save"), ButtonKind::filled);
    showDialog(&screen.window, alert);
    QTRY_VERIFY(alert->isVisible());
    // Carries out the pending layout requests, so the button geometries read below are final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QPushButton *button : alert->buttons()) {
        QVERIFY2(alert->rect().contains(button->geometry()), qPrintable(button->text()));
        // Each button keeps its size hint width; none is squeezed to fit.
        QCOMPARE(button->width(), button->sizeHint().width());
    }
    // The last one ends the last row at the dialog's end padding.
    QCOMPARE(alert->buttons().last()->geometry().right(), alert->width() - 24 - 1);
    // The last button is lower than the first, so the buttons wrap onto more than one row.
    QVERIFY(alert->buttons().last()->y() > alert->buttons().first()->y());
}

QTEST_MAIN(TestDialogHost)
#include "tst_dialog_host.moc"
