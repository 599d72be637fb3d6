#include "ui/shared/query_failure.h"

#include <QDebug>
#include <QLabel>
#include <QStackedWidget>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "ui/shared/failure_text.h"
#include "ui/shared/language.h"

namespace kelvara::ui {

QueryFailure::QueryFailure(QStackedWidget *stack, QWidget *loading, QWidget *view, QLabel *label)
    : QueryFailure(label)
{
    m_stack = stack;
    m_loading = loading;
    m_view = view;
    connect(stack, &QStackedWidget::currentChanged, this, [this] {
        if (m_stack->currentWidget() != m_view && m_stack->currentWidget() != m_loading)
            forget();
    });
}

QueryFailure::QueryFailure(QLabel *label)
    : QObject(label)
    , m_label(label)
{
    onLanguageChanged(label, [this](const l10n::AppLocalizations &) {
        if (m_diagnostic)
            showText();
    });
}

void QueryFailure::show(const QString &diagnostic, const std::exception_ptr &failure)
{
    // A page shows its state anew at every change: the same failure is logged once.
    if (m_diagnostic != diagnostic)
        qWarning().noquote() << "Lettura non riuscita:" << diagnostic;
    m_diagnostic = diagnostic;
    m_failure = failure;
    showText();
    if (m_stack)
        m_stack->setCurrentWidget(m_view);
}

void QueryFailure::showText()
{
    // Its text comes with the language (at once when the page is in a window).
    m_label->setText(l10n::LocalizationScope::find(m_label)
                         ? readFailureText(l10n::AppLocalizations::of(m_label), m_failure)
                         : QString());
}

void QueryFailure::forget()
{
    m_diagnostic.reset();
    m_failure = nullptr;
}

} // namespace kelvara::ui
