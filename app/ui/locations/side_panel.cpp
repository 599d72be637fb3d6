/*
 * Builds the side panel as one column: a header row with the kind badge, the path and three icon
 * buttons, then a divider, then one replaceable body. setPlace updates the header and stores the
 * place that the grid and add buttons emit with. setBody swaps the body and records the place id
 * that bodyPlaceId reports.
 */
#include "ui/locations/side_panel.h"

#include <QBoxLayout>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/location_path.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

QToolButton *panelIconButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    // The icon is recoloured on every theme change with the scheme's on-surface-variant colour;
    // the lambda holds the button pointer and a copy of the name.
    onThemeChanged(button, [button, name](const Theme &theme) { button->setIcon(icon(name, theme.colors.onSurfaceVariant())); });
    return button;
}

} // namespace

// The badge starts as a box of size 36 and the path starts empty until setPlace is called. The
// three buttons are created as children of the panel.
LocationSidePanel::LocationSidePanel(QWidget *parent)
    : QWidget(parent)
    , m_badge(new LocationKindBadge(archive::LocationKind::box, 36))
    , m_path(new LocationPath(QString(), TextRole::titleSmall))
    , m_grid(panelIconButton(QStringLiteral("grid_view"), this))
    , m_add(panelIconButton(QStringLiteral("add"), this))
    , m_close(panelIconButton(QStringLiteral("close"), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 8, 12);
    header->setSpacing(8);
    header->addWidget(m_badge);
    header->addSpacing(4);
    header->addWidget(m_path, 1);
    header->addWidget(m_grid);
    header->addWidget(m_add);
    header->addWidget(m_close);
    column->addLayout(header);
    // Nothing follows the divider yet; setBody later appends the body as the column's third item,
    // with a stretch of 1.
    column->addWidget(createDivider(Qt::Horizontal, this));

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_grid->setToolTip(l.gridView());
        m_add->setToolTip(l.addPiecesHere());
        m_close->setToolTip(l.closeAction());
    });
    // The signals read m_place at click time, so they always carry the place from the latest
    // setPlace.
    connect(m_grid, &QToolButton::clicked, this, [this] { Q_EMIT gridRequested(m_place); });
    connect(m_add, &QToolButton::clicked, this, [this] { Q_EMIT addRequested(m_place); });
    connect(m_close, &QToolButton::clicked, this, &LocationSidePanel::closeRequested);
}

void LocationSidePanel::setBody(QWidget *body, const QString &placeId)
{
    // The previous body is deleted even when the new one is null; the panel owns whichever body it
    // holds.
    delete m_body;
    m_body = body;
    m_bodyPlaceId = body ? placeId : QString();
    if (body)
        static_cast<QVBoxLayout *>(layout())->addWidget(body, 1);
}

void LocationSidePanel::setPlace(const archive::Location &place, const QString &path, bool showGrid)
{
    m_place = place;
    m_badge->setKind(place.kind);
    m_path->setPath(path);
    m_grid->setVisible(showGrid);
}

} // namespace kelvara::ui::locations
