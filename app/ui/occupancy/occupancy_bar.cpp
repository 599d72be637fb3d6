/*
 * Draws a fill estimate as a rounded bar. paintOccupancyBar does the painting for any track, and
 * OccupancyBar is a widget that centres a track of its chosen thickness. The widget repaints on
 * new data and on each theme change, and shows the estimate's details as a tooltip when asked to.
 */
#include "ui/occupancy/occupancy_bar.h"

#include <algorithm>
#include <cmath>

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_display.h"
#include "ui/shared/formatting.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::occupancy {

// For a width of 200, a fraction of 0.45 gives 90, 1.3 gives 200 and −0.1 gives 0.
double filledLength(double width, double fraction)
{
    if (std::isnan(fraction))
        return 0;
    return width * std::clamp(fraction, 0.0, 1.0);
}

OccupancyBar::OccupancyBar(const archive::Occupancy &occupancy, double height, QWidget *parent)
    : QWidget(parent)
    , m_occupancy(occupancy)
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onThemeChanged(this, [this](const Theme &) { update(); });
}

void OccupancyBar::setOccupancy(const archive::Occupancy &occupancy)
{
    m_occupancy = occupancy;
    update();
}

// No repaint is needed, because the flag only affects the next tooltip.
void OccupancyBar::setShowDetails(bool show)
{
    m_showDetails = show;
}

void OccupancyBar::setBackground(std::optional<QColor> background)
{
    m_background = background;
    update();
}

QSize OccupancyBar::sizeHint() const
{
    return {240, int(std::ceil(m_height))};
}

QSize OccupancyBar::minimumSizeHint() const
{
    return {int(std::ceil(m_height)), int(std::ceil(m_height))};
}

bool OccupancyBar::event(QEvent *event)
{
    // True is returned either way, so QWidget never handles the tooltip itself; with details off,
    // Qt offers the ignored event to the parent widget instead.
    if (event->type() == QEvent::ToolTip) {
        if (m_showDetails) {
            const QString details = occupancyDetails(l10n::AppLocalizations::of(this), m_occupancy);
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(details), this);
        } else {
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void paintOccupancyBar(QPainter &painter, const QRectF &track, double fraction, const QColor &trackColor)
{
    const ColorScheme &colors = Theme::current().colors;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height as the radius makes each end a half circle.
    const double radius = track.height() / 2;
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    const double length = filledLength(track.width(), fraction);
    // A zero length, NaN included, paints only the track.
    if (length > 0) {
        // Clipped to the track: the fill shares its round start and is cut straight at its end.
        QPainterPath shape;
        shape.addRoundedRect(track, radius, radius);
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.setBrush(occupancyColor(colors, fraction));
        painter.drawRect(QRectF(track.left(), track.top(), length, track.height()));
    }
    painter.restore();
}

void OccupancyBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The track is centred vertically: a widget 20 high with a thickness of 6 gets a track from y
    // 7 to 13.
    const double thickness = std::min(m_height, double(height()));
    const QRectF track(0, (height() - thickness) / 2, width(), thickness);
    paintOccupancyBar(painter, track, m_occupancy.fraction(),
                      m_background.value_or(Theme::current().colors.surfaceContainerHighest()));
}

} // namespace kelvara::ui::occupancy
