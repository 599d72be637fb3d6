/*
 * Builds the undo and redo icon buttons and keeps their enabled state and tooltips in step with
 * the archive's undo state and the language. Clicks run undoLast or redoLast with this widget as
 * the context. refresh reads the provider's current UndoState and is rerun on every undo-state
 * change and every language change.
 */
#include "ui/undo/undo_buttons.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/icons.h"
#include "ui/shared/language.h"
#include "ui/undo/undo_commands.h"

namespace kelvara::ui {

QString undoToolTip(const l10n::AppLocalizations &l, const std::optional<archive::ArchiveOp> &op)
{
    // With an operation the tooltip names it through archiveOpLabel, e.g. "Undo: pieces added";
    // with none it is the plain "Undo".
    return op ? l.undoAction(archiveOpLabel(l, *op)) : l.undo();
}

QString redoToolTip(const l10n::AppLocalizations &l, const std::optional<archive::ArchiveOp> &op)
{
    return op ? l.redoAction(archiveOpLabel(l, *op)) : l.redo();
}

UndoButtons::UndoButtons(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_undo = new QToolButton(this);
    m_undo->setIcon(icon(QStringLiteral("undo")));
    m_redo = new QToolButton(this);
    m_redo->setIcon(icon(QStringLiteral("redo")));
    for (QToolButton *button : {m_undo, m_redo}) {
        button->setIconSize({24, 24});
        row->addWidget(button);
    }
    // The returned future is dropped: success and failure are reported in the context window's
    // message area, not here.
    connect(m_undo, &QToolButton::clicked, this, [this] { undoLast(this, m_providers); });
    connect(m_redo, &QToolButton::clicked, this, [this] { redoLast(this, m_providers); });

    // Both subscriptions only call refresh, so the buttons always show whatever the provider holds
    // at that moment.
    providers.undoStateProvider().watch(this, [this] { refresh(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &) { refresh(); });
    // Run once now so the buttons start disabled or enabled correctly before any change arrives.
    refresh();
}

void UndoButtons::refresh()
{
    const UndoState state = m_providers.undoStateProvider().current();
    // Each button is enabled only while the state holds an operation for it.
    m_undo->setEnabled(state.undo.has_value());
    m_redo->setEnabled(state.redo.has_value());
    // The texts follow the language once the buttons are in a window of the program.
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this)) {
        const l10n::AppLocalizations &l = scope->localizations();
        // Labels are texts of the program's own catalogue, no markup.
        m_undo->setToolTip(undoToolTip(l, state.undo));
        m_redo->setToolTip(redoToolTip(l, state.redo));
    }
}

} // namespace kelvara::ui
