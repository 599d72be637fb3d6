#pragma once

#include <QString>
#include <QWidget>

#include "providers.h"

class QToolButton;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// The tooltip of the undo button ("Undo: pieces added", or "Undo" with nothing to undo) and of
// the redo button.
QString undoToolTip(const l10n::AppLocalizations &l, const std::optional<archive::ArchiveOp> &op);
QString redoToolTip(const l10n::AppLocalizations &l, const std::optional<archive::ArchiveOp> &op);

// The undo and redo icon buttons side by side, for a page's top bar: each disabled while the
// history holds nothing for it, its tooltip naming the change it would undo or redo.
class UndoButtons : public QWidget
{
    Q_OBJECT
public:
    explicit UndoButtons(Providers &providers, QWidget *parent = nullptr);

    QToolButton *undoButton() const { return m_undo; }
    QToolButton *redoButton() const { return m_redo; }

private:
    void refresh();

    Providers &m_providers;
    QToolButton *m_undo;
    QToolButton *m_redo;
};

} // namespace kelvara::ui
