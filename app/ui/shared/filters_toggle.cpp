/*
 * Draws the filters button. refresh picks the funnel icon's form from m_open and its colour from
 * m_count; it runs after each setter and on every theme change. paintEvent draws the count badge
 * over the standard button painting. A language change resets the tooltip and the accessible name.
 */
#include "ui/shared/filters_toggle.h"

#include <QPainter>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/language.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

namespace {

constexpr int kToggleIconSize = 24;
constexpr int kBadgeHeight = 16;

} // namespace

FiltersToggle::FiltersToggle(QWidget *parent)
    : QToolButton(parent)
{
    setIconSize(QSize(kToggleIconSize, kToggleIconSize));
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &FiltersToggle::refresh);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setToolTip(l.filters());
        setAccessibleName(l.filters());
    });
    refresh();
}

void FiltersToggle::setOpen(bool open)
{
    m_open = open;
    refresh();
}

void FiltersToggle::setCount(int count)
{
    // A negative count is clamped to 0, which also hides the badge.
    m_count = qMax(0, count);
    refresh();
}

QString FiltersToggle::badgeText() const
{
    // Counts of 1000 and above read "999+", so the badge is never wider than four characters.
    return m_count > 999 ? QStringLiteral("999+") : QString::number(m_count);
}

QColor FiltersToggle::symbolColor() const
{
    const ColorScheme &colors = Theme::current().colors;
    return m_count >= 1 ? colors.primary() : colors.onSurfaceVariant();
}

void FiltersToggle::refresh()
{
    setIcon(ui::icon(QStringLiteral("filter_alt"), symbolColor(), m_open ? IconForm::filled : IconForm::outlined));
    update();
}

void FiltersToggle::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (!badgeShown())
        return;
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = theme.text.font(TextRole::labelSmall);
    painter.setFont(font);
    const QString text = badgeText();
    // The width is the text width plus 8 of padding, never less than the badge height. Since the
    // corner radius is half the height, a one-digit count gives a 16 by 16 circle.
    const int width = qMax(kBadgeHeight, painter.fontMetrics().horizontalAdvance(text) + 8);
    // Over the symbol's upper end corner.
    const QRect symbol(QPoint((this->width() - kToggleIconSize) / 2, (height() - kToggleIconSize) / 2), QSize(kToggleIconSize, kToggleIconSize));
    // Example: a 40 by 40 button puts the symbol at (8, 8), 24 by 24. Its right() is 31, so the
    // badge starts at (23, 4), overlapping the symbol's top right by 8 and rising 4 above it.
    const QRectF badge(symbol.right() - 8, symbol.top() - 4, width, kBadgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.error());
    painter.drawRoundedRect(badge, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    painter.setPen(theme.colors.onError());
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace kelvara::ui
