/*
 * Builds the row of selection-mode controls and the stack that swaps it with a list's summary.
 * SelectionBar forwards each button's click straight to a signal of its own and rewrites its texts
 * whenever the language changes. refresh derives the enabled state of the action, export and
 * delete buttons and the count text from m_count and m_actionsEnabled, so every setter ends by
 * calling it. SelectionHeader holds the summary as page 0 and the bar as page 1, and setSelecting
 * picks between them.
 */
#include "ui/shared/selection_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/language.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

QToolButton *iconButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon(name));
    return button;
}

} // namespace

SelectionBar::SelectionBar(const QString &actionIcon, ActionText actionText, CountText countText, QWidget *parent)
    : QWidget(parent)
    , m_actionText(std::move(actionText))
    , m_countText(std::move(countText))
{
    auto *row = new FlowLayout(this, 8, 8);
    row->setContentsMargins(8, 4, 8, 4);
    m_close = iconButton(QStringLiteral("close"), this);
    row->addWidget(m_close);
    m_countLabel = createLabel(TextRole::titleSmall, ColorRole::onSurface, this);
    m_countLabel->setWordWrap(false);
    row->addWidget(m_countLabel);
    m_selectAll = new QPushButton(this);
    styleButton(m_selectAll, ButtonKind::text);
    row->addWidget(m_selectAll);
    m_action = new QPushButton(this);
    styleButton(m_action, ButtonKind::tonal);
    m_action->setIcon(icon(actionIcon));
    row->addWidget(m_action);
    m_export = iconButton(QStringLiteral("upload"), this);
    row->addWidget(m_export);
    m_delete = iconButton(QStringLiteral("delete"), this);
    row->addWidget(m_delete);

    connect(m_close, &QToolButton::clicked, this, &SelectionBar::closeRequested);
    connect(m_selectAll, &QPushButton::clicked, this, &SelectionBar::selectAllRequested);
    connect(m_action, &QPushButton::clicked, this, &SelectionBar::actionRequested);
    connect(m_export, &QToolButton::clicked, this, &SelectionBar::exportRequested);
    connect(m_delete, &QToolButton::clicked, this, &SelectionBar::deleteRequested);
    // Stores the localizations that refresh needs for the count text, then refreshes so the count
    // is worded in the new language too.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        m_close->setToolTip(l.closeAction());
        m_selectAll->setText(l.selectAll());
        m_action->setText(m_actionText(l));
        m_export->setToolTip(l.export_());
        m_delete->setToolTip(l.deleteAction());
        refresh();
    });
    // Until a language arrives m_texts is null, so this first call sets only the enabled states
    // and leaves the count label empty.
    refresh();
}

void SelectionBar::setCount(int count)
{
    m_count = count;
    refresh();
}

void SelectionBar::setActionsEnabled(bool enabled)
{
    m_actionsEnabled = enabled;
    refresh();
}

void SelectionBar::refresh()
{
    // Close and select all stay enabled throughout; the three acting buttons need at least one
    // selected row and no bulk action running.
    const bool any = m_count > 0 && m_actionsEnabled;
    m_action->setEnabled(any);
    m_export->setEnabled(any);
    m_delete->setEnabled(any);
    if (m_texts)
        m_countLabel->setText(m_countText(*m_texts, m_count));
}

SelectionHeader::SelectionHeader(QWidget *summary, SelectionBar *bar, QWidget *parent)
    : QStackedWidget(parent)
{
    // The stack measures every page, shown or not: its height is the taller one's.
    addWidget(summary);
    addWidget(bar);
}

void SelectionHeader::setSelecting(bool selecting)
{
    // Follows the order of addWidget in the constructor: summary at 0, bar at 1.
    setCurrentIndex(selecting ? 1 : 0);
}

} // namespace kelvara::ui
