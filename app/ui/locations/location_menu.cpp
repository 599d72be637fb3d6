/*
 * Builds a place's context menu and the two widgets that go with it. createLocationMenu adds an
 * entry for each action from menuItemsFor and tags each with a property; actionOf reads the action
 * back from the entry's data, and it returns nothing for untagged entries, which are the header
 * and the dividers. popupLocationMenu opens that menu without blocking and passes a chosen action
 * to a callback only while the context widget still exists. LocationMenuHeader paints the kind
 * symbol beside the name and kind label, mirrored for right-to-left layouts, and
 * LocationMenuButton keeps at most one menu open and re-emits the choice as a signal.
 */
#include "ui/locations/location_menu.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/menu_item.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

// Header geometry in pixels: the 36 px symbol square sits 12 from the edge, and the text starts 12
// after it, at 12 + 36 + 12 = 60.
constexpr int headerPadding = 12;
constexpr int symbolBox = 36;
constexpr int symbolSize = 20;
constexpr int headerGap = 12;
// Marks the entries that carry an action.
constexpr const char *actionProperty = "kelvaraLocationAction";

} // namespace

// --- LocationMenuHeader ---

LocationMenuHeader::LocationMenuHeader(const archive::Location &place, QWidget *parent)
    : QWidget(parent)
    , m_place(place)
{
    // Only the width follows the text; the height stays 56 whatever the language or name.
    setFixedHeight(height);
    // Clicks pass through the header, and its action is also disabled in createLocationMenu, so it
    // can never be triggered.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The kind label depends on the language, so it is refreshed here; updateGeometry lets the
    // menu pick up the new width from sizeHint.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_kindLabel = locationKindLabel(l, m_place.kind);
        updateGeometry();
        update();
    });
}

QSize LocationMenuHeader::sizeHint() const
{
    const Theme &theme = Theme::current();
    // Widest of the two lines. For example, 150 px of text gives ceil(24 + 36 + 12 + 150) = 222,
    // while 300 px gives 372, which the cap below cuts to 320.
    const double text = std::max(QFontMetricsF(theme.text.font(TextRole::titleSmall)).horizontalAdvance(m_place.name),
                                 QFontMetricsF(theme.text.font(TextRole::bodySmall)).horizontalAdvance(m_kindLabel));
    // Not wider than a menu usually is; a long name ends in an ellipsis.
    const int width = std::min(320, int(std::ceil(2 * headerPadding + symbolBox + headerGap + text)));
    return {width, height};
}

void LocationMenuHeader::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each rect is built for left-to-right and then reflected about the middle: in a 200 px wide
    // header, the box at x 12 with width 36 (right edge 48) moves to 200 - 48 = 152, which again
    // leaves 12 px to the edge.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto mirrored = [&](QRectF r) {
        if (rtl)
            r.moveLeft(width() - r.right());
        return r;
    };
    // Vertically centred: (56 - 36) / 2 = 10 from the top.
    const QRectF box = mirrored(QRectF(headerPadding, (height - symbolBox) / 2.0, symbolBox, symbolBox));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.primaryContainer());
    painter.drawRoundedRect(box, 10, 10);
    // The 20 px icon is centred inside the 36 px box.
    const QRectF symbol(box.center() - QPointF(symbolSize / 2.0, symbolSize / 2.0), QSizeF(symbolSize, symbolSize));
    locationKindIcon(m_place.kind, theme.colors.onPrimaryContainer()).paint(&painter, symbol.toRect());

    const double left = headerPadding + symbolBox + headerGap;
    // Clamped at zero so a header narrower than 72 px never asks for a negative eliding width.
    const double textWidth = std::max(0.0, width() - left - headerPadding);
    const QFont nameFont = theme.text.font(TextRole::titleSmall);
    const QFont kindFont = theme.text.font(TextRole::bodySmall);
    const double nameHeight = theme.text.style(TextRole::titleSmall).lineHeight;
    const double kindHeight = theme.text.style(TextRole::bodySmall).lineHeight;
    // Name and kind are centred as one two-line block, so together they fill the 56 px height
    // evenly.
    const double top = (height - nameHeight - kindHeight) / 2;
    const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    painter.setFont(nameFont);
    painter.setPen(theme.colors.onSurface());
    painter.drawText(mirrored(QRectF(left, top, textWidth, nameHeight)), align,
                     QFontMetricsF(nameFont).elidedText(m_place.name, Qt::ElideRight, textWidth));
    painter.setFont(kindFont);
    painter.setPen(theme.colors.onSurfaceVariant());
    painter.drawText(mirrored(QRectF(left, top + nameHeight, textWidth, kindHeight)), align,
                     QFontMetricsF(kindFont).elidedText(m_kindLabel, Qt::ElideRight, textWidth));
}

// --- menus ---

QMenu *createLocationMenu(QWidget *parent, const l10n::AppLocalizations &l, const archive::Location &place,
                          bool canCalibrate, bool withHeader)
{
    QMenu *menu = createMenu(parent);
    if (withHeader) {
        auto *header = new QWidgetAction(menu);
        header->setDefaultWidget(new LocationMenuHeader(place, menu));
        // Disabled as well as click-through, so choosing the header can never reach the triggered
        // handler as an action.
        header->setEnabled(false);
        menu->addAction(header);
        menuDivider(menu);
    }
    // A nullopt item in the list marks where a divider goes.
    for (const std::optional<LocationAction> &item : menuItemsFor(place, canCalibrate)) {
        if (!item) {
            menuDivider(menu);
            continue;
        }
        const ActionEntry entry = actionEntry(l, *item);
        QAction *action = menuItem(menu, int(*item), entry.icon, entry.label, entry.danger);
        // This property is what actionOf checks, so entries added without it (header, dividers)
        // never produce an action.
        action->setProperty(actionProperty, true);
    }
    return menu;
}

std::optional<LocationAction> actionOf(const QAction *entry)
{
    // A null entry and any entry without the tag give nullopt, even if that entry carries data.
    if (!entry || !entry->property(actionProperty).toBool())
        return std::nullopt;
    return LocationAction(entry->data().toInt());
}

QMenu *popupLocationMenu(QWidget *context, const archive::Location &place, bool canCalibrate, bool withHeader,
                         const QPoint &globalPosition, ActionHandler onChosen)
{
    QMenu *menu = createLocationMenu(context, l10n::AppLocalizations::of(context), place, canCalibrate, withHeader);
    // The menu deletes itself after closing, so the returned pointer may only be used while the
    // menu is open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The guard turns null if `context` is destroyed while the menu is still open, and a later
    // choice then calls nothing.
    QPointer<QWidget> guard(context);
    // The menu is the connection's context, so the handler and the captured callback go away
    // together with the menu.
    QObject::connect(menu, &QMenu::triggered, menu, [guard, onChosen = std::move(onChosen)](QAction *entry) {
        const std::optional<LocationAction> action = actionOf(entry);
        if (action && guard)
            onChosen(*action);
    });
    menu->popup(globalPosition);
    return menu;
}

// --- LocationMenuButton ---

LocationMenuButton::LocationMenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(24, 24));
    onThemeChanged(this, [this](const Theme &theme) { setIcon(ui::icon(QStringLiteral("more_vert"), theme.colors.onSurfaceVariant())); });
    connect(this, &QToolButton::clicked, this, &LocationMenuButton::open);
}

void LocationMenuButton::setPlace(const archive::Location &place, bool canCalibrate)
{
    m_place = place;
    m_canCalibrate = canCalibrate;
}

void LocationMenuButton::open()
{
    // While a menu from this button is open, further clicks are ignored.
    if (m_menu)
        return;
    // Over the button, its top left corner at the button's.
    m_menu = popupLocationMenu(this, m_place, m_canCalibrate, false, mapToGlobal(QPoint(0, 0)),
                               [this](LocationAction action) { Q_EMIT chosen(action); });
    // The menu deletes itself on close; clearing the pointer here lets the next click open a fresh
    // one.
    connect(m_menu, &QObject::destroyed, this, [this] { m_menu = nullptr; });
}

} // namespace kelvara::ui::locations
