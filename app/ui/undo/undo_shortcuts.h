#pragma once

#include <optional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {

enum class UndoCommand { undo, redo };

// The command of a key with exactly these modifiers held: Ctrl+Z and Meta+Z undo; Ctrl+Y,
// Ctrl+Shift+Z and Meta+Shift+Z redo; none for any other key or any further modifier (Alt).
// Num Lock (the keypad flag) does not count.
std::optional<UndoCommand> undoCommandFor(int key, Qt::KeyboardModifiers modifiers);

// Whether `widget` (the focused control) is a text field the user can type in: it keeps the
// undo and redo keys for its own typing.
bool isEditableTextField(const QWidget *widget);

// The undo and redo keys over every page and dialog of the window of `root`: one filter on the
// whole application sees each key before any control does, so the keys work right after the
// start with nothing focused, over open dialogs (which keep every other key to themselves),
// and while a key is held (each repeat is one command). A focused editable text field gets the
// keys for its own typing instead. Lives as long as `root`.
class UndoShortcuts : public QObject
{
    Q_OBJECT
public:
    UndoShortcuts(Providers &providers, QWidget *root);
    ~UndoShortcuts() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Providers &m_providers;
    QPointer<QWidget> m_root;
};

} // namespace kelvara::ui
