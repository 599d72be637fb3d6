/*
 * Lays out an alert dialog from top to bottom: an optional icon row, a title or title widget, a
 * scrolling column with the message and any content, and a row of buttons. Each setter swaps its
 * part in or out and asks for a new geometry. sizeHint takes a fixed content width when one is
 * set, and otherwise the widest visible part bounded to the dialog limits, then takes its height
 * from heightForWidth. confirm() builds a cancel and confirm dialog from a Confirmation and turns
 * its answer into a bool.
 */
#include "ui/shared/alert_dialog.h"

#include <QBoxLayout>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "ui/shared/fit_scroll_area.h"
#include "ui/shared/flow_layout.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

namespace {

constexpr int kPadding = 24;
constexpr int kIconSize = 24;
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 560;

} // namespace

AlertDialog::AlertDialog(QWidget *parent)
    : Dialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);

    m_iconRow = new QHBoxLayout;
    m_iconRow->setContentsMargins(0, 0, 0, 16);
    layout->addLayout(m_iconRow);

    m_title = createLabel(TextRole::headlineSmall, ColorRole::onSurface, this);
    m_title->hide();
    layout->addWidget(m_title);
    layout->addSpacing(16);

    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    m_message = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, m_column);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    m_columnLayout->addWidget(m_message);

    m_scroll = new FitScrollArea(m_column, this);
    layout->addWidget(m_scroll, 1);

    layout->addSpacing(kPadding);
    // The buttons at the end; on a window too narrow for them all in one row, the first ones
    // go up a row.
    m_actions = new FlowLayout(nullptr, 8, 8);
    m_actions->setRowsAtEnd(true);
    layout->addLayout(m_actions);
}

void AlertDialog::setIcon(const QString &name, std::optional<ColorRole> color)
{
    // Replaces any earlier icon.
    delete m_icon;
    m_icon = createSymbol(name, color.value_or(ColorRole::secondary), kIconSize, IconForm::outlined, this);
    m_iconRow->addWidget(m_icon, 0, Qt::AlignHCenter);
    // Once there is an icon, the title is centred under it.
    m_title->setAlignment(Qt::AlignHCenter);
}

void AlertDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void AlertDialog::setTitleWidget(QWidget *title)
{
    // Replacing the title widget frees the earlier one. A null widget only removes it.
    delete m_titleWidget;
    m_titleWidget = title;
    // A title widget and a text title never show together: setting one clears the text title.
    setTitle(QString());
    if (title) {
        auto *layout = static_cast<QVBoxLayout *>(this->layout());
        // Inserted right after the hidden text title, so it takes the title's place above the
        // scrolling column.
        layout->insertWidget(layout->indexOf(m_title) + 1, title);
    }
    updateGeometry();
}

void AlertDialog::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void AlertDialog::setContent(QWidget *content)
{
    // Replacing the content frees the earlier one. A null widget only removes it.
    delete m_content;
    m_content = content;
    if (content) {
        // The gap is added only when a message shows above the content.
        if (m_message->isVisibleTo(m_column))
            m_columnLayout->addSpacing(12);
        m_columnLayout->addWidget(content);
    }
    updateGeometry();
}

void AlertDialog::setContentWidth(int width)
{
    m_contentWidth = width;
    // A width of zero or less removes the cap again.
    m_scroll->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
    updateGeometry();
}

QPushButton *AlertDialog::addButton(const QString &label, ButtonKind kind)
{
    auto *button = new QPushButton(label, this);
    styleButton(button, kind);
    // Enter presses the button that has the focus.
    button->setAutoDefault(true);
    m_actions->addWidget(button);
    m_buttons.append(button);
    return button;
}

QPushButton *AlertDialog::addCancelButton(const QString &label)
{
    QPushButton *button = addButton(label, ButtonKind::text);
    connect(button, &QPushButton::clicked, this, &Dialog::dismiss);
    return button;
}

QPushButton *AlertDialog::addAnswerButton(const QString &label, ButtonKind kind, const QVariant &answer)
{
    QPushButton *button = addButton(label, kind);
    // Closes the dialog with this button's answer. confirm() reads that answer.
    connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
    return button;
}

QSize AlertDialog::sizeHint() const
{
    const QMargins frame = contentsMargins();
    const int chrome = 2 * kPadding + frame.left() + frame.right();
    int width = 0;
    // A fixed content width skips the measuring below.
    if (m_contentWidth > 0) {
        width = m_contentWidth;
    } else {
        // As wide as the longest line wants, within the limits of a dialog.
        const QFontMetrics message(m_message->font());
        const QFontMetrics title(m_title->font());
        if (m_message->isVisibleTo(this))
            width = message.horizontalAdvance(m_message->text()) + 1;
        if (m_title->isVisibleTo(this))
            width = qMax(width, title.horizontalAdvance(m_title->text()) + 1);
        if (m_titleWidget)
            width = qMax(width, m_titleWidget->sizeHint().width());
        if (m_content)
            width = qMax(width, m_content->sizeHint().width());
        width = qMax(width, m_actions->sizeHint().width());
        // The limits exclude the padding on both sides, so the content width is held between 232
        // and 512. The chrome added next brings the total back to between 280 and 560, plus the
        // frame margins.
        width = qBound(kMinWidth - 2 * kPadding, width, kMaxWidth - 2 * kPadding);
    }
    width += chrome;
    const int height = heightForWidth(width);
    // Falls back to QFrame's hint when heightForWidth gives no height.
    return {width, height > 0 ? height : QFrame::sizeHint().height()};
}

QFuture<bool> confirm(QWidget *context, const Confirmation &question)
{
    return showDialog(context, confirmationDialog(context, question)).then([](const QVariant &answer) {
        // A dismissed dialog gives an invalid answer, so only an explicit true answer confirms.
        return answer.isValid() && answer.toBool();
    });
}

AlertDialog *confirmationDialog(const QWidget *context, const Confirmation &question)
{
    auto *dialog = new AlertDialog;
    if (!question.icon.isEmpty())
        dialog->setIcon(question.icon, question.iconColor);
    dialog->setTitle(question.title);
    dialog->setMessage(question.message);
    if (question.content)
        dialog->setContent(question.content);
    if (question.contentWidth > 0)
        dialog->setContentWidth(question.contentWidth);
    // Without a label of its own, the cancel button takes the localized "Cancel".
    dialog->addCancelButton(question.cancelLabel.isEmpty() ? l10n::AppLocalizations::of(context).cancel()
                                                           : question.cancelLabel);
    QPushButton *confirmButton = dialog->addAnswerButton(
        question.confirmLabel, question.destructive ? ButtonKind::danger : ButtonKind::filled, true);
    // The dialog host gives the focus, and with it Enter, to the control that asked for it.
    if (question.enterConfirms)
        confirmButton->setFocus();
    return dialog;
}

} // namespace kelvara::ui
