#pragma once

#include <optional>

#include <QFuture>
#include <QLabel>
#include <QString>

#include "ui/shared/dialog_host.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_widgets.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kelvara::ui {

class FlowLayout;

// The standard dialog: an optional symbol at the top, a title, a message and/or a content
// view that scrolls when the window is short, and a row of buttons at the end. 24 of padding;
// 280 … 560 wide unless a content width is set.
//
//   auto *dialog = new AlertDialog;
//   dialog->setIcon("tune");
//   dialog->setTitle(l.calibrateTitle());
//   dialog->setMessage(l.calibrateMessage(...));     // plain text
//   dialog->setContentWidth(420);
//   dialog->addCancelButton(l.cancel());
//   dialog->addAnswerButton(l.calibrateApply(), ButtonKind::filled, true);
//   showDialog(this, dialog).then(this, [](const QVariant &answer) { ... });
class AlertDialog : public Dialog
{
    Q_OBJECT
public:
    explicit AlertDialog(QWidget *parent = nullptr);

    // A symbol of 24 above the title (secondary unless a colour is given); the title is then
    // centred.
    void setIcon(const QString &name, std::optional<ColorRole> color = std::nullopt);
    void setTitle(const QString &title);
    // A view in place of the title (a picture beside a name); the dialog takes it over.
    void setTitleWidget(QWidget *title);
    // Plain text (names of places and parts go into it), bodyMedium in onSurfaceVariant.
    void setMessage(const QString &message);
    // A view below the message; the dialog takes it over.
    void setContent(QWidget *content);
    // The width of the message and content column; 0 (the default) for the natural width. A
    // window too narrow for it makes the column narrower.
    void setContentWidth(int width);

    // A button at the end of the row (after the ones added before).
    QPushButton *addButton(const QString &label, ButtonKind kind);
    // A text button that dismisses the dialog (answer: none).
    QPushButton *addCancelButton(const QString &label);
    // A button that closes the dialog with `answer`.
    QPushButton *addAnswerButton(const QString &label, ButtonKind kind, const QVariant &answer);

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QList<QPushButton *> buttons() const { return m_buttons; }

    QSize sizeHint() const override;

private:
    QHBoxLayout *m_iconRow;
    QLabel *m_icon = nullptr;
    QLabel *m_title;
    QWidget *m_titleWidget = nullptr;
    QLabel *m_message;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_columnLayout;
    FlowLayout *m_actions;
    QList<QPushButton *> m_buttons;
    int m_contentWidth = 0;
};

// A question before an action: a text button that answers no and a filled button that answers
// yes (in the error colour for a deletion). Closing it any other way answers no. Enter presses
// Cancel unless the question says otherwise.
struct Confirmation
{
    // A symbol above the title, none when empty.
    QString icon{};
    std::optional<ColorRole> iconColor{};
    QString title{};
    // Plain text.
    QString message{};
    // A view below the message, taken over by the dialog.
    QWidget *content = nullptr;
    int contentWidth = 0;
    QString confirmLabel{};
    // The language's "Cancel" when empty.
    QString cancelLabel{};
    // The confirming button in the error colour.
    bool destructive = false;
    // Enter presses the confirming button (it has the focus at the opening), for a question whose
    // yes destroys nothing; otherwise Enter presses Cancel, which has it.
    bool enterConfirms = false;
};

// Asks `question` in the window of `context`; true only when the user confirms. Cancelled (no
// continuation runs) when `context` has gone by then.
QFuture<bool> confirm(QWidget *context, const Confirmation &question);
// The dialog that confirm() shows, for a caller that must be able to close it itself: its answer
// is true from the confirming button. `context` gives the language.
AlertDialog *confirmationDialog(const QWidget *context, const Confirmation &question);

} // namespace kelvara::ui
