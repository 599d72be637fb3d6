/*
 * Builds a column holding an optional top bar over an empty state that fills the rest, and refills
 * the titles and the message whenever the language changes.
 */
#include "ui/shared/placeholder_page.h"

#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/language.h"
#include "ui/shared/top_bar.h"

namespace kelvara::ui {

PlaceholderPage::PlaceholderPage(const QString &icon, Title title, Bar bar, QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // m_bar is created only with Bar::topBar and otherwise stays null, which the language handler
    // checks before using it.
    if (bar == Bar::topBar) {
        m_bar = new TopBar(this);
        column->addWidget(m_bar);
    }
    m_empty = new EmptyState(icon, QString(), QString(), nullptr, this);
    column->addWidget(m_empty, 1);
    onLanguageChanged(this, [this, title = std::move(title)](const l10n::AppLocalizations &l) {
        if (m_bar)
            m_bar->setTitle(title(l));
        m_empty->setTitle(title(l));
        m_empty->setMessage(l.nothingYet());
    });
}

} // namespace kelvara::ui
