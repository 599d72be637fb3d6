/*
 * Draws custom menu entries and adds them to a QMenu. menuItem wraps a MenuRow in a QWidgetAction
 * and stores the row on the action under the property "kelvaraRow". MenuRow::isActive uses that
 * property to match the menu's active action back to its row. Every hover in the menu repaints
 * every row. The row reads its colours and font from the current theme at each call, so a theme
 * change needs only a relayout and a repaint.
 */
#include "ui/shared/menu_item.h"

#include <cmath>

#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include "ui/icons.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

// Layout sizes in logical pixels, used by both sizeHint and paintEvent, which must agree on them
// for a row at its hinted width to show its label whole.
constexpr int kHeight = 44;
constexpr int kMenuPadding = 12;
constexpr int kMenuIconSize = 20;
constexpr int kGap = 14;
constexpr int kCheckSize = 18;
constexpr int kMinimumWidth = 112;

} // namespace

MenuRow::MenuRow(const QString &iconName, const QString &label, bool danger, bool selected, QWidget *parent)
    : QWidget(parent)
    , m_iconName(iconName)
    , m_label(label)
    , m_danger(danger)
    , m_selected(selected)
{
    setAttribute(Qt::WA_Hover);
    // A new theme can bring a different label font, and so a different width, hence updateGeometry
    // as well as a repaint.
    onThemeChanged(this, [this](const Theme &) {
        updateGeometry();
        update();
    });
}

QColor MenuRow::iconColor() const
{
    const ColorScheme &colors = Theme::current().colors;
    return m_danger ? colors.error() : colors.primary();
}

QColor MenuRow::labelColor() const
{
    const ColorScheme &colors = Theme::current().colors;
    if (m_danger)
        return colors.error();
    return m_selected ? colors.primary() : colors.onSurface();
}

QFont MenuRow::labelFont() const
{
    TextStyle style = Theme::current().text.style(TextRole::labelLarge);
    if (m_selected)
        style.weight = 600;
    return style.font();
}

QSize MenuRow::sizeHint() const
{
    // Rounded up, with a pixel to spare: the row that asks for this width shows its label whole
    // at every hinting (QFontMetrics would round a fraction of a pixel down, and the label be cut).
    const int text = int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(m_label))) + 1;
    // For example, a label 60.3 wide gives text 62 and width 12+20+14+62+12 = 120. Selected, it
    // adds 14+18 for 152. Anything below 112 becomes 112.
    const int width = kMenuPadding + kMenuIconSize + kGap + text + (m_selected ? kGap + kCheckSize : 0) + kMenuPadding;
    return {qMax(kMinimumWidth, width), kHeight};
}

bool MenuRow::isActive() const
{
    // Mouse hover counts, and so does keyboard navigation, through the menu's active action, which
    // is compared with the row that menuItem stored on it.
    if (underMouse())
        return true;
    const auto *menu = qobject_cast<const QMenu *>(parentWidget());
    return menu && menu->activeAction() && menu->activeAction()->property("kelvaraRow").value<QObject *>() == this;
}

void MenuRow::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);
    else if (isActive())
        painter.fillRect(rect(), withOpacity(theme.colors.onSurface(), 0.08));

    // The place lambda mirrors x in right-to-left layouts. With width 200, x 12 and w 20, the
    // rectangle starts at 168.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Lays out from the start edge; in right-to-left layouts mirrored.
    const auto place = [&](int x, int w, int h) {
        const int top = (height() - h) / 2;
        return rtl ? QRect(width() - x - w, top, w, h) : QRect(x, top, w, h);
    };
    int x = kMenuPadding;
    icon(m_iconName, iconColor()).paint(&painter, place(x, kMenuIconSize, kMenuIconSize));
    x += kMenuIconSize + kGap;

    // The label's far edge leaves room for the gap and check mark when the row is selected.
    const int end = width() - kMenuPadding - (m_selected ? kGap + kCheckSize : 0);
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    const QRect textRect = place(x, qMax(0, end - x), height());
    // The label is measured with fractional metrics, like sizeHint, so it is elided only when it
    // truly does not fit.
    const QString text = QFontMetricsF(labelFont()).horizontalAdvance(m_label) <= textRect.width()
        ? m_label
        : painter.fontMetrics().elidedText(m_label, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);

    if (m_selected)
        icon(QStringLiteral("check"), theme.colors.primary()).paint(&painter, place(end + kGap, kCheckSize, kCheckSize));
}

QAction *menuItem(QMenu *menu, const QVariant &value, const QString &iconName, const QString &label, bool danger,
                  bool enabled, bool selected)
{
    // The action is parented to the menu. The row gets no parent here; setDefaultWidget hands it
    // to the action.
    auto *action = new QWidgetAction(menu);
    auto *row = new MenuRow(iconName, label, danger, selected);
    action->setDefaultWidget(row);
    action->setData(value);
    action->setText(label);
    action->setEnabled(enabled);
    action->setProperty("kelvaraRow", QVariant::fromValue<QObject *>(row));
    menu->addAction(action);
    // hovered fires whenever the active entry changes. Repainting every row lets the previous
    // entry drop its highlight. The connection ends when the row is destroyed.
    QObject::connect(menu, &QMenu::hovered, row, [row] { row->update(); });
    return action;
}

QAction *menuDivider(QMenu *menu)
{
    return menu->addSeparator();
}

} // namespace kelvara::ui
