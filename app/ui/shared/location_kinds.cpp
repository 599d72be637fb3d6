/*
 * Maps each location kind to a symbol name and form, a colour and a cached icon; an unlisted value
 * falls back to a default symbol and colour. LocationKindBadge paints a rounded square in the
 * kind's colour blended into the surface, with the icon centred on it. LocationKindDropdown fills
 * a combo with one entry per kind in locationKindOrder, holding the kind as its item data, and
 * takes the label and entry texts from the language callback.
 */
#include "ui/shared/location_kinds.h"

#include <utility>

#include <QHash>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "ui/shared/chooser_combo.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

using archive::LocationKind;

KindSymbol locationKindSymbol(LocationKind kind)
{
    switch (kind) {
    case LocationKind::warehouse:
        return {QStringLiteral("warehouse")};
    case LocationKind::cabinet:
        return {QStringLiteral("inventory_2")};
    case LocationKind::drawer:
        return {QStringLiteral("view_agenda")};
    case LocationKind::compartment:
        return {QStringLiteral("grid_view"), IconForm::filled};
    case LocationKind::furniture:
        return {QStringLiteral("shelves"), IconForm::filled};
    case LocationKind::shelf:
        return {QStringLiteral("table_rows")};
    case LocationKind::box:
        return {QStringLiteral("work")};
    case LocationKind::bag:
        return {QStringLiteral("shopping_bag")};
    }
    // Reached only for a value outside the listed kinds.
    return {QStringLiteral("inventory_2")};
}

QIcon locationKindIcon(LocationKind kind, const QColor &color)
{
    // A place list holds thousands of entries of eight kinds: each symbol is read once.
    thread_local QHash<std::pair<int, QRgb>, QIcon> made;
    // Icons are cached per thread and keyed by kind and colour, so each kind and colour pair is
    // drawn once per thread; an invalid colour is keyed as 0.
    const std::pair<int, QRgb> key(int(kind), color.isValid() ? color.rgba() : 0);
    auto it = made.constFind(key);
    if (it == made.cend()) {
        const KindSymbol symbol = locationKindSymbol(kind);
        it = made.insert(key, icon(symbol.name, symbol.form, color));
    }
    return *it;
}

QColor locationKindColor(LocationKind kind)
{
    switch (kind) {
    case LocationKind::warehouse:
        return QColor::fromRgba(0xFF6C6E68);
    case LocationKind::cabinet:
        return QColor::fromRgba(0xFF0055BF);
    case LocationKind::drawer:
        return QColor::fromRgba(0xFFD4A017);
    case LocationKind::compartment:
        return QColor::fromRgba(0xFF4B9F4A);
    case LocationKind::furniture:
        return QColor::fromRgba(0xFFA0703F);
    case LocationKind::shelf:
        return QColor::fromRgba(0xFF958A73);
    case LocationKind::box:
        return QColor::fromRgba(0xFFC91A09);
    case LocationKind::bag:
        return QColor::fromRgba(0xFF5A93DB);
    }
    return QColor::fromRgba(0xFF6C6E68);
}

// --- LocationKindBadge ---

LocationKindBadge::LocationKindBadge(LocationKind kind, double size, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_size(size)
{
    setFixedSize(sizeHint());
}

void LocationKindBadge::setKind(LocationKind kind)
{
    m_kind = kind;
    update();
}

QColor LocationKindBadge::fillColor(LocationKind kind)
{
    // The fill is the low surface colour moved 18 % toward the kind's colour.
    return lerpColor(Theme::current().colors.surfaceContainerLow(), locationKindColor(kind), 0.18);
}

QColor LocationKindBadge::symbolColor(LocationKind kind)
{
    // The symbol is the kind's colour moved 20 % toward onSurface, so it reads against the fill.
    return lerpColor(locationKindColor(kind), Theme::current().colors.onSurface(), 0.2);
}

void LocationKindBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(m_kind));
    const QRectF square(0, 0, m_size, m_size);
    // Corners are 28 % of the side and the symbol 56 %: a 40 wide badge gets radius 11.2 and a
    // 22.4 symbol starting at 8.8.
    painter.drawRoundedRect(square, 0.28 * m_size, 0.28 * m_size);
    const double symbol = 0.56 * m_size;
    const QRectF at(square.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol));
    locationKindIcon(m_kind, symbolColor(m_kind)).paint(&painter, at.toAlignedRect());
}

// --- LocationKindDropdown ---

LocationKindDropdown::LocationKindDropdown(LocationKind value, QWidget *parent)
    : InputField(new ChooserCombo, QString(), parent)
{
    QComboBox *combo = comboBox();
    // Entries start without text and hold the kind as an int; the language callback fills in the
    // texts.
    for (LocationKind kind : locationKindOrder)
        combo->addItem(locationKindIcon(kind, locationKindColor(kind)), QString(), int(kind));
    setValue(value);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setLabel(l.locationKind());
        for (int i = 0; i < comboBox()->count(); ++i)
            comboBox()->setItemText(i, locationKindLabel(l, LocationKind(comboBox()->itemData(i).toInt())));
    });
    // activated comes only from the user, so setValue never emits changed.
    connect(combo, &QComboBox::activated, this, [this] { Q_EMIT changed(this->value()); });
}

QComboBox *LocationKindDropdown::comboBox() const
{
    return static_cast<QComboBox *>(editor());
}

LocationKind LocationKindDropdown::value() const
{
    return LocationKind(comboBox()->currentData().toInt());
}

void LocationKindDropdown::setValue(LocationKind kind)
{
    // A kind that is not in locationKindOrder is not found, so the index becomes -1 and nothing is
    // selected.
    comboBox()->setCurrentIndex(comboBox()->findData(int(kind)));
}

} // namespace kelvara::ui
