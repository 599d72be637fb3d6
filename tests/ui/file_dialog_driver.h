#pragma once

// Driving the file dialogs of ui/shared/file_dialogs.h in widget tests as a user would: wait for
// the dialog, type a path into its name field and press its confirming button, or cancel it; and
// answer the question Qt's save dialog asks before it replaces a file.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kelvara::test {

// The visible file dialog named `objectName` ("kelvaraOpenFileDialog", "kelvaraSaveFileDialog"),
// or null.
inline QFileDialog *visibleFileDialog(const QString &objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget);
            dialog && dialog->isVisible() && dialog->objectName() == objectName)
            return dialog;
    return nullptr;
}

inline QFileDialog *openFileDialog()
{
    return visibleFileDialog(QStringLiteral("kelvaraOpenFileDialog"));
}

inline QFileDialog *saveFileDialog()
{
    return visibleFileDialog(QStringLiteral("kelvaraSaveFileDialog"));
}

inline QLineEdit *fileNameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// The confirming button ("Open", "Save" or the text the dialog was given).
inline QPushButton *acceptButton(QFileDialog *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton *>(button);
    return nullptr;
}

// Goes to `folder`, types `text` into the name field (replacing what is there) and presses the
// confirming button. The dialog is made the active window first: as for a user, the name field
// then has the focus, and the dialog lets go of a file it had picked for a name typed earlier.
inline void typeAndAccept(QFileDialog *dialog, const QString &folder, const QString &text)
{
    dialog->setDirectory(folder);
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog))
        qWarning("the file dialog did not become active");
    QLineEdit *field = fileNameField(dialog);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::mouseClick(acceptButton(dialog), Qt::LeftButton);
}

// The same with the folder and the file name of `path`.
inline void typeAndAccept(QFileDialog *dialog, const QString &path)
{
    const QFileInfo target(path);
    typeAndAccept(dialog, target.absolutePath(), target.fileName());
}

inline void cancelFileDialog(QFileDialog *dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Answers the next message box (Qt's "already exists. Do you want to replace it?") with `button`
// once it is shown and laid out: it runs in a nested event loop, so the answer is given from a
// timer. Gives up after 20 s.
inline void answerNextMessageBox(QMessageBox::StandardButton button)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, ticks = 0, seen = QPointer<QMessageBox>()]() mutable {
        if (++ticks > 1000) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            // Seen a tick before: its buttons have their places by now.
            if (box != seen) {
                seen = box;
                return;
            }
            if (QAbstractButton *answer = box->button(button)) {
                timer->stop();
                timer->deleteLater();
                QTest::mouseClick(answer, Qt::LeftButton);
            }
            return;
        }
    });
    timer->start();
}

} // namespace kelvara::test
