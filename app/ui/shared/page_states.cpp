#include "ui/shared/page_states.h"

#include <QLabel>

#include "ui/shared/empty_state.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

PageStates::PageStates(const QString &emptyIcon, QWidget *parent)
    : QStackedWidget(parent)
{
    m_loading = loadingBox(this);
    addWidget(m_loading);
    m_failure = createLabel(TextRole::bodyLarge, ColorRole::error);
    m_failure->setAlignment(Qt::AlignCenter);
    addWidget(centredBox(m_failure, this));
    m_empty = new EmptyState(emptyIcon, QString(), QString(), nullptr, this);
    addWidget(m_empty);
}

void PageStates::showLoading()
{
    setCurrentWidget(m_loading);
}

void PageStates::showFailure(const QString &text)
{
    m_failure->setText(text);
    setCurrentWidget(m_failure->parentWidget());
}

void PageStates::showEmpty()
{
    setCurrentWidget(m_empty);
}

bool PageStates::isLoading() const
{
    return currentWidget() == m_loading;
}

QString PageStates::shownFailure() const
{
    return currentWidget() == m_failure->parentWidget() ? m_failure->text() : QString();
}

} // namespace kelvara::ui
