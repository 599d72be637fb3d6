/*
 * Builds one result card for a part group: a header with the first row's picture and name and a
 * subtitle of part number plus the localized pieces-and-places summary, a divider, then one dense
 * list tile per row in the group's order. Each tile shows a colour dot, the row's place path
 * clamped to two lines (or the no-location text), the colour line from lotColorLine, and a
 * trailing quantity built by lotEnd. Tiles of rows that have a location id become activatable and
 * re-emit placeOpened with that id; all tiles are kept in m_rows.
 */
#include "ui/where_is/part_card.h"

#include <QBoxLayout>
#include <QLabel>

#include "l10n/app_localizations.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/formatting.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/part_image.h"

namespace kelvara::ui::where_is {

namespace {

// Sizes in pixels: the part picture's side, the colour dot's diameter and the chevron's side,
// which lotEnd also reserves as blank room when a row cannot be opened.
constexpr int imageSize = 52;
constexpr int dotSize = 18;
constexpr int chevronSize = 24;

// Builds a lot row's trailing widget: the formatted quantity, unwrapped so it stays on one line,
// then a chevron only when the row opens a place.
QWidget *lotEnd(const QString &quantity, bool openable)
{
    auto *end = new QWidget;
    auto *layout = new QHBoxLayout(end);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel *number = createLabel(TextRole::titleMedium, ColorRole::onSurface, end);
    number->setWordWrap(false);
    number->setText(quantity);
    layout->addWidget(number);
    // Without a chevron its room stays, so that every quantity of the card ends in one column.
    if (openable)
        layout->addWidget(createSymbol(QStringLiteral("chevron_right"), ColorRole::outline, chevronSize,
                                       IconForm::outlined, end));
    else
        layout->addSpacing(layout->spacing() + chevronSize);
    return end;
}

} // namespace

PartCard::PartCard(const l10n::AppLocalizations &l, const QString &languageCode, const PartGroup &group,
                   QWidget *parent)
    : Card(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    // The group must have at least one row, since constFirst on an empty list is undefined; the
    // card's picture and name come from that first row.
    const InventoryRow &first = group.rows.constFirst();
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(16);
    header->addWidget(new PartImage(first.imageUrl(), imageSize, std::nullopt, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = createLabel(TextRole::titleMedium, ColorRole::onSurface, this);
    m_title->setText(first.displayName());
    texts->addWidget(m_title);
    m_subtitle = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, this);
    // For part 3001 the subtitle reads "3001 · " followed by whereIsSummary of the piece count,
    // formatted in the page's language, and the place count.
    m_subtitle->setText(group.partNum + QStringLiteral(" · ")
                        + l.whereIsSummary(group.pieces, formatNumber(languageCode, group.pieces), group.places));
    texts->addWidget(m_subtitle);
    header->addLayout(texts, 1);
    column->addLayout(header);
    column->addWidget(createDivider(Qt::Horizontal, this));

    for (const InventoryRow &row : group.rows) {
        auto *tile = new ListTile(this);
        tile->setDense(true);
        tile->setLeading(new ColorDot(row.color, dotSize));
        auto *path = new ClampedLabel(2);
        path->setText(row.locationPath ? *row.locationPath : l.noLocation());
        setTextStyle(path, TextRole::bodyLarge, ColorRole::onSurface);
        tile->setTitleWidget(path);
        tile->setSubtitle(lotColorLine(l, row));
        // The lambda captures the id by value, so the signal still carries it after the group
        // passed in is gone.
        const std::optional<QString> place = row.lot.locationId;
        tile->setTrailing(lotEnd(formatNumber(languageCode, row.lot.quantity), place.has_value()));
        if (place) {
            tile->setActivatable(true);
            connect(tile, &ListTile::activated, this, [this, id = *place] { Q_EMIT placeOpened(id); });
        }
        column->addWidget(tile);
        m_rows.append(tile);
    }
}

} // namespace kelvara::ui::where_is
