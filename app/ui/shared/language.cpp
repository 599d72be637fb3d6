/*
 * Backs onLanguageChanged with a follower object owned by the widget, so it is deleted with it.
 * The follower looks for the widget's localisation scope. Until it finds one, it watches the
 * widget's parent changes and shows and tries again. Once attached, it stops watching and calls
 * `apply` again on each locale change.
 */
#include "ui/shared/language.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "l10n/localization_scope.h"

namespace kelvara::ui {

namespace {

// Watches the widget until it finds its scope, then follows the scope's language.
class LanguageFollower : public QObject
{
public:
    LanguageFollower(QWidget *widget, std::function<void(const l10n::AppLocalizations &)> apply)
        : QObject(widget)
        , m_widget(widget)
        , m_apply(std::move(apply))
    {
        if (!tryAttach())
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets the widget go on handling the event itself; the filter only looks
        // at the event.
        if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
            && tryAttach())
            m_widget->removeEventFilter(this);
        return false;
    }

private:
    bool tryAttach()
    {
        l10n::LocalizationScope *scope = l10n::LocalizationScope::find(m_widget);
        if (!scope)
            return false;
        connect(scope, &l10n::LocalizationScope::localeChanged, this,
                [this, scope] { m_apply(scope->localizations()); });
        m_apply(scope->localizations());
        return true;
    }

    QWidget *m_widget;
    std::function<void(const l10n::AppLocalizations &)> m_apply;
};

} // namespace

void onLanguageChanged(QWidget *widget, std::function<void(const l10n::AppLocalizations &)> apply)
{
    new LanguageFollower(widget, std::move(apply));
}

} // namespace kelvara::ui
