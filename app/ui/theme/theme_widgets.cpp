/*
 * Lets widgets follow the current theme. Dynamic properties select style-sheet rules for button
 * kinds, chips, input errors, bare fields and idle scroll bars, and a repolish makes a changed
 * property take effect. Text and colour roles are stored as int properties and re-applied on each
 * theme change through onThemeChanged. onThemeChanged applies a callback once at once, then again
 * on every ThemeNotifier::changed while its context object lives. Card and Panel read
 * Theme::current() while they paint, and createMenu cuts popups to the theme's menu radius.
 */
#include "ui/theme/theme_widgets.h"

#include <iterator>

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace kelvara::ui {

namespace {

// Re-evaluates the style sheet for a widget whose selecting property changed.
void repolish(QWidget *widget)
{
    // Unpolishing and then polishing makes the style match the sheet again against the new
    // property value. Without it, a property set after the widget was polished would not change
    // the widget's look.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setDynamicProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // Equal values skip the costly repolish. A property that is not yet set is an invalid QVariant
    // and never equals the value, so the first call always applies.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    repolish(widget);
}

} // namespace

void onThemeChanged(QObject *context, std::function<void(const Theme &)> apply)
{
    // Applies at once, so callers need no separate first setup. The connection uses context as its
    // receiver, so it ends when the context is destroyed.
    apply(Theme::current());
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, context,
                     [apply = std::move(apply)] { apply(Theme::current()); });
}

namespace {

constexpr const char *kTextRoleProperty = "kelvaraTextRole";
constexpr const char *kTextColorProperty = "kelvaraTextColor";
constexpr const char *kFollowsProperty = "kelvaraFollowsText";

// Applies the widget's text role and colour role, as far as set, from the current theme.
void applyText(QWidget *widget, const Theme &theme)
{
    // A role that was never set reads as an invalid QVariant, and the font is left untouched.
    const QVariant role = widget->property(kTextRoleProperty);
    if (role.isValid())
        widget->setFont(theme.text.font(static_cast<TextRole>(role.toInt())));
    const QVariant color = widget->property(kTextColorProperty);
    if (color.isValid()) {
        // Both WindowText and Text are set, so the colour reaches labels as well as text-editing
        // widgets.
        QPalette palette = widget->palette();
        const QColor c = theme.colors.color(static_cast<ColorRole>(color.toInt()));
        palette.setColor(QPalette::WindowText, c);
        palette.setColor(QPalette::Text, c);
        widget->setPalette(palette);
    }
}

void followText(QWidget *widget)
{
    // The marker makes sure each widget connects to theme changes only once. Later calls only
    // re-apply the roles with the current theme.
    if (widget->property(kFollowsProperty).toBool()) {
        applyText(widget, Theme::current());
        return;
    }
    widget->setProperty(kFollowsProperty, true);
    onThemeChanged(widget, [widget](const Theme &theme) { applyText(widget, theme); });
}

} // namespace

void setTextStyle(QWidget *widget, TextRole role, std::optional<ColorRole> color)
{
    widget->setProperty(kTextRoleProperty, static_cast<int>(role));
    // A colour role is only overwritten when one is given. Passing nullopt keeps a colour set
    // earlier.
    if (color)
        widget->setProperty(kTextColorProperty, static_cast<int>(*color));
    followText(widget);
}

void setTextColor(QWidget *widget, ColorRole color)
{
    widget->setProperty(kTextColorProperty, static_cast<int>(color));
    followText(widget);
}

QLabel *createLabel(TextRole role, ColorRole color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text only, so text containing markup is shown as it is. Word wrap is on by default.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextStyle(label, role, color);
    return label;
}

QLabel *createSymbol(const QString &name, ColorRole color, int size, IconForm form, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    // The pixmap is rebuilt on every theme change, at the label's device pixel ratio at that time.
    onThemeChanged(label, [label, name, color, size, form](const Theme &theme) {
        label->setPixmap(icon(name, form, theme.colors.color(color)).pixmap(QSize(size, size), label->devicePixelRatioF()));
    });
    return label;
}

namespace {

// The index is the ButtonKind's integer value in both directions, so this order must match the
// order of the enumerators.
constexpr const char *kButtonKindNames[] = {"outlined", "filled", "tonal", "text", "danger", "fab"};

} // namespace

void styleButton(QAbstractButton *button, ButtonKind kind)
{
    setDynamicProperty(button, "kelvaraButton", QString::fromLatin1(kButtonKindNames[static_cast<int>(kind)]));
}

std::optional<ButtonKind> buttonKindOf(const QAbstractButton *button)
{
    const QString kind = button->property("kelvaraButton").toString();
    // An unset or unknown string matches no name and gives nullopt.
    for (int i = 0; i < int(std::size(kButtonKindNames)); ++i) {
        if (kind == QLatin1String(kButtonKindNames[i]))
            return ButtonKind(i);
    }
    return std::nullopt;
}

QColor buttonForeground(const QAbstractButton *button, const Theme &theme)
{
    // Every disabled button returns plain onSurface, with no opacity applied here.
    if (!button->isEnabled())
        return theme.colors.onSurface();
    if (button->property("kelvaraChip").toBool())
        return theme.chipColors(button->isChecked()).foreground;
    // A push button without a kind counts as outlined, which matches the style sheet's rule for a
    // plain QPushButton.
    if (qobject_cast<const QPushButton *>(button))
        return theme.button(buttonKindOf(button).value_or(ButtonKind::outlined)).foreground;
    return theme.iconButtonForeground();
}

void styleChip(QAbstractButton *chip)
{
    // Checkable so that the chip's :checked rule and chipColors(true) apply to a selected chip.
    chip->setCheckable(true);
    setDynamicProperty(chip, "kelvaraChip", true);
}

void markInputError(QWidget *field, bool error)
{
    setDynamicProperty(field, "kelvaraError", error);
}

void markBare(QWidget *field)
{
    setDynamicProperty(field, "kelvaraBare", true);
}

void keepScrollBarLane(QAbstractScrollArea *area)
{
    // The bar is always shown, so the content width never changes. When the range is empty
    // (maximum <= minimum), kelvaraIdle makes the handle transparent. A range of 0..0 counts as
    // idle.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar *bar = area->verticalScrollBar();
    const auto follow = [bar](int minimum, int maximum) { setDynamicProperty(bar, "kelvaraIdle", maximum <= minimum); };
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, follow);
    // Sets the idle state for the current range, because rangeChanged only reports later changes.
    follow(bar->minimum(), bar->maximum());
}

namespace {

// Cuts a popup to its rounded shape: where the desktop composes no see-through windows, the
// corners outside it would show black.
class RoundedShape : public QObject
{
public:
    using QObject::QObject;

    // The radius is read from the current theme on every resize or show, so a theme change takes
    // effect the next time the menu opens. Returning false lets the menu handle the event as
    // usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *popup = static_cast<QWidget *>(watched);
            const double radius = Theme::current().menu().radius;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(popup->rect()), radius, radius);
            // The rounded path becomes an integer polygon, so the mask's corners are hard-edged,
            // not smooth.
            popup->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        return false;
    }
};

} // namespace

QMenu *createMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Rounded corners need a see-through window behind them.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // The filter is a child of the menu, so it is deleted along with the menu.
    menu->installEventFilter(new RoundedShape(menu));
    return menu;
}

QFrame *createDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *divider = new QFrame(parent);
    // This property selects the style sheet's divider rule. The fixed 1 px side makes it a line.
    divider->setProperty("kelvaraDivider", true);
    if (orientation == Qt::Horizontal)
        divider->setFixedHeight(1);
    else
        divider->setFixedWidth(1);
    return divider;
}

Card::Card(QWidget *parent)
    : QFrame(parent)
{
}

Card::Card(ColorRole background, QWidget *parent)
    : QFrame(parent)
    , m_background(background)
{
}

void Card::setBackground(std::optional<ColorRole> background)
{
    m_background = background;
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const CardStyle card = theme.card();
    PanelDecoration decoration;
    // A background role set on the card replaces the card colour. Radius and border always come
    // from the theme's CardStyle.
    decoration.color = m_background ? theme.colors.color(*m_background) : card.color;
    decoration.radius = card.radius;
    decoration.borderColor = card.border.color;
    decoration.borderWidth = card.border.width;
    QPainter painter(this);
    decoration.paint(painter, QRectF(rect()));
}

Panel::Panel(bool bordered, ColorOf color, QWidget *parent)
    : QFrame(parent)
    , m_bordered(bordered)
    , m_color(std::move(color))
{
}

void Panel::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

void Panel::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    // An empty colour function falls back to the style's accent colour.
    const QColor color = m_color ? m_color(theme) : theme.style.accent;
    QPainter painter(this);
    const PanelDecoration decoration = theme.style.panel(m_bordered, color);
    QRectF body(rect());
    // With a shadow, the body is shrunk by the shadow offset at the right and bottom. An offset of
    // (2, 3) turns a 100×50 panel into a 98×47 body.
    if (decoration.shadowColor)
        body.adjust(0, 0, -decoration.shadowOffset.x(), -decoration.shadowOffset.y());
    decoration.paint(painter, body);
}

} // namespace kelvara::ui
