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

// Goes to the folder of `path`, types its file name into the name field (replacing what is there)
// and presses the confirming button.
inline void typeAndAccept(QFileDialog *dialog, const QString &path)
{
    const QFileInfo target(path);
    dialog->setDirectory(target.absolutePath());
    QLineEdit *field = fileNameField(dialog);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, target.fileName());
    QTest::mouseClick(acceptButton(dialog), Qt::LeftButton);
}

inline void cancelFileDialog(QFileDialog *dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Answers the next message box (Qt's "already exists. Do you want to replace it?") with `button`
// as soon as it shows: it runs in a nested event loop, so the answer is given from a timer. Gives
// up after 20 s.
inline void answerNextMessageBox(QMessageBox::StandardButton button)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, ticks = 0]() mutable {
        if (++ticks > 1000) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                if (QAbstractButton *answer = box->button(button)) {
                    timer->deleteLater();
                    timer->stop();
                    QTest::mouseClick(answer, Qt::LeftButton);
                    return;
                }
            }
    });
    timer->start();
}

} // namespace kelvara::test
