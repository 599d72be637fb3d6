/*
 * Builds the stack a page shows in place of its own views: the loading view at index 0, the
 * failure view at 1 and the empty state at 2, so the page's views start at 3. The show methods
 * only switch the current widget, except for query failures, which go through a QueryFailure
 * object that shares the loading view, the failure view and its label. showLoading asks that
 * object whether a shown failure is kept, and the retry button's busy spin is cleared whenever the
 * stack moves off the failure view.
 */
#include "ui/shared/page_states.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "provider.h"
#include "ui/icons.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/progress_ring.h"
#include "ui/shared/query_failure.h"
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
    // The whole width, centred in it: a label narrowed to its own width would keep the height
    // of the text laid out at the whole width, one line where it wraps onto two.
    column->addWidget(m_failure);
    m_retry = new QPushButton(failure);
    m_retry->setIcon(icon(QStringLiteral("refresh")));
    styleButton(m_retry, ButtonKind::text);
    m_retry->hide();
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    addWidget(failure);
    // It is handed the stack, the loading view, the failure view and its label; showQueryFailure
    // passes failures to it, and showLoading asks it whether the failure is kept.
    m_queryFailure = new QueryFailure(this, m_loading, failure, m_failure);
    // The button runs whatever m_onRetry holds when clicked, so offerRetry can swap the action
    // without connecting again.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    // Stops the spin that showLoading may have started, so the button is idle the next time a
    // failure shows.
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        if (currentWidget() != failureView())
            setButtonBusy(m_retry, false, 18);
    });
    m_empty = new EmptyState(emptyIcon, QString(), QString(), nullptr, this);
    addWidget(m_empty);
}

void PageStates::showLoading()
{
    // A kept query failure stays in view: instead of switching to loading, the retry button turns
    // busy.
    if (currentWidget() == failureView() && m_queryFailure->isKept()) {
        setButtonBusy(m_retry, true, 18);
        return;
    }
    setCurrentWidget(m_loading);
}

void PageStates::showFailure(const QString &text, const QString &retryText, std::function<void()> retry)
{
    m_queryFailure->forget();
    m_failure->setText(text);
    offerRetry(retryText, std::move(retry));
    setCurrentWidget(failureView());
}

void PageStates::showQueryFailure(ProviderBase &failed, const QString &retryText, std::function<void()> retry)
{
    // This neither sets the label nor switches the view; it hands the provider's error and failure
    // to QueryFailure.
    offerRetry(retryText, std::move(retry));
    m_queryFailure->show(failed.error(), failed.failure());
}

void PageStates::offerRetry(const QString &retryText, std::function<void()> retry)
{
    setButtonBusy(m_retry, false, 18);
    m_retry->setText(retryText);
    // An empty `retry` hides the button, as with showFailure(text) and its defaults; the stored
    // action is still replaced.
    m_retry->setVisible(bool(retry));
    m_onRetry = std::move(retry);
}

void PageStates::showEmpty()
{
    setCurrentWidget(m_empty);
}

QWidget *PageStates::failureView() const
{
    // The failure view is not stored: it is the label's parent, the widget built in the
    // constructor.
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
