#include "ui/undo/undo_shortcuts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "ui/undo/undo_commands.h"

namespace kelvara::ui {

std::optional<UndoCommand> undoCommandFor(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (key == Qt::Key_Z) {
        if (held == Qt::ControlModifier || held == Qt::MetaModifier)
            return UndoCommand::undo;
        if (held == (Qt::ControlModifier | Qt::ShiftModifier) || held == (Qt::MetaModifier | Qt::ShiftModifier))
            return UndoCommand::redo;
    }
    if (key == Qt::Key_Y && held == Qt::ControlModifier)
        return UndoCommand::redo;
    return std::nullopt;
}

bool isEditableTextField(const QWidget *widget)
{
    // The focused control itself or a field it lies in (the line edit of a combo box).
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return !line->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(w))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            return !spin->isReadOnly();
        if (const auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->isEditable();
    }
    return false;
}

UndoShortcuts::UndoShortcuts(Providers &providers, QWidget *root)
    : QObject(root)
    , m_providers(providers)
    , m_root(root)
{
    qApp->installEventFilter(this);
}

UndoShortcuts::~UndoShortcuts()
{
    qApp->removeEventFilter(this);
}

bool UndoShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Once per key: the widget it goes to first (the focused control, or the window when nothing
    // has the focus), not the window object of the platform before it.
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (!widget || !m_root || widget->window() != m_root->window())
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const std::optional<UndoCommand> command = undoCommandFor(key->key(), key->modifiers());
    if (!command || isEditableTextField(QApplication::focusWidget()))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Taken as a key press, which comes here next, not as a shortcut of some control.
        event->accept();
        return true;
    }
    if (*command == UndoCommand::undo)
        undoLast(m_root, m_providers);
    else
        redoLast(m_root, m_providers);
    return true;
}

} // namespace kelvara::ui
