#include "ui/shared/page_states.h"

#include <QBoxLayout>
#include <QDebug>
#include <QLabel>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/icons.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/language.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

PageStates::PageStates(const QString &emptyIcon, QWidget *parent)
    : QStackedWidget(parent)
{
    m_loading = loadingBox(this);
    addWidget(m_loading);
    // The text and the button in the middle, at least 24 from the edges.
    auto *failure = new QWidget(this);
    auto *column = new QVBoxLayout(failure);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    m_failure = createLabel(TextRole::bodyLarge, ColorRole::error, failure);
    m_failure->setAlignment(Qt::AlignCenter);
    column->addWidget(m_failure, 0, Qt::AlignHCenter);
    m_retry = new QPushButton(failure);
    m_retry->setIcon(icon(QStringLiteral("refresh")));
    styleButton(m_retry, ButtonKind::text);
    m_retry->hide();
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    addWidget(failure);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    m_empty = new EmptyState(emptyIcon, QString(), QString(), nullptr, this);
    addWidget(m_empty);
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        if (currentWidget() != failureView())
            m_queryFailure.reset();
    });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        if (m_queryFailure)
            m_failure->setText(l.failureData());
    });
}

void PageStates::showLoading()
{
    setCurrentWidget(m_loading);
}

void PageStates::showFailure(const QString &text, const QString &retryText, std::function<void()> retry)
{
    m_failure->setText(text);
    m_retry->setText(retryText);
    m_retry->setVisible(bool(retry));
    m_onRetry = std::move(retry);
    setCurrentWidget(failureView());
}

void PageStates::showQueryFailure(const QString &diagnostic, const QString &retryText, std::function<void()> retry)
{
    const bool logged = m_queryFailure == diagnostic && currentWidget() == failureView();
    if (!logged)
        qWarning().noquote() << "Lettura non riuscita:" << diagnostic;
    // Its text comes with the language (at once when the page is in a window).
    showFailure(QString(), retryText, std::move(retry));
    m_queryFailure = diagnostic;
    if (l10n::LocalizationScope::find(this))
        m_failure->setText(l10n::AppLocalizations::of(this).failureData());
}

void PageStates::showEmpty()
{
    setCurrentWidget(m_empty);
}

QWidget *PageStates::failureView() const
{
    return m_failure->parentWidget();
}

bool PageStates::isLoading() const
{
    return currentWidget() == m_loading;
}

QString PageStates::shownFailure() const
{
    return currentWidget() == failureView() ? m_failure->text() : QString();
}

} // namespace kelvara::ui
