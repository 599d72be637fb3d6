/*
 * Keeps a floating add button over its area: it filters the area's resize and move events and
 * places itself again on each one, and also when shown and when its label changes.
 */
#include "ui/shared/add_button.h"

#include <QEvent>

#include "ui/icons.h"
#include "ui/shared/screen_size.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

constexpr int kAddIconSize = 24;

} // namespace

AddButton::AddButton(QWidget *area, QWidget *parent)
    : QPushButton(parent ? parent : area)
    , m_area(area)
{
    setIcon(ui::icon(QStringLiteral("add")));
    setIconSize({kAddIconSize, kAddIconSize});
    styleButton(this, ButtonKind::fab);
    m_area->installEventFilter(this);
}

void AddButton::setLabel(const QString &label)
{
    setText(label);
    place();
}

int AddButton::coveredHeight() const
{
    // The size-hint height plus the fab margin both above and below the button.
    return sizeHint().height() + 2 * kFabMargin;
}

bool AddButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QPushButton::eventFilter(watched, event);
}

void AddButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    place();
}

void AddButton::place()
{
    // Resizes to the current label first, so the position is computed from the real size.
    adjustSize();
    const FabLocation location = phoneFabLocation(this).value_or(FabLocation::endFloat);
    const QPoint inArea = fabPosition(location, m_area->size(), size(), QMargins(), layoutDirection());
    // When the area is not the parent, the point in area coordinates is mapped into the parent's
    // coordinates.
    move(m_area == parentWidget() ? inArea : m_area->mapTo(parentWidget(), inArea));
    // Raised above its siblings on every placement, so widgets added to the area later do not
    // cover it.
    raise();
}

} // namespace kelvara::ui
