#include "ui/shared/wheel_focus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace kelvara::ui {

namespace {

const char *const kRuleName = "kelvara-wheel-focus-rule";

class WheelFocusRule final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !takesWheelOnlyWithFocus(widget))
            return false;
        if (type == QEvent::Polish) {
            // The wheel must not hand such a control the focus on its way to the page.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Filtered but left ignored: the application hands the wheel on to the parents, up to
        // the scrolling page.
        event->ignore();
        return true;
    }
};

} // namespace

bool takesWheelOnlyWithFocus(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QComboBox *>(widget);
}

void installWheelFocusRule(QCoreApplication *application)
{
    if (!application
        || application->findChild<QObject *>(QLatin1String(kRuleName), Qt::FindDirectChildrenOnly))
        return;
    auto *rule = new WheelFocusRule(application);
    rule->setObjectName(QLatin1String(kRuleName));
    application->installEventFilter(rule);
}

} // namespace kelvara::ui
