#pragma once

#include <optional>

#include <QColor>
#include <QWidget>

class QPainter;

#include "data/archive/occupancy.h"

namespace kelvara::ui::occupancy {

// The length of a bar's fill: the fraction clamped to 0 … 1 of the width (none for NaN).
double filledLength(double width, double fraction);

// The bar of a fill estimate in `track` (its height the thickness): the fill over the track
// colour, with round ends. For views that paint many bars themselves.
void paintOccupancyBar(QPainter &painter, const QRectF &track, double fraction, const QColor &trackColor);

// A fill estimate as a thin horizontal bar with round ends: the fill, in the fill colour of
// the unclamped fraction, over a track. Callers choose its thickness, width and track; with
// details on, resting the pointer on it explains the estimate.
class OccupancyBar : public QWidget
{
    Q_OBJECT
public:
    explicit OccupancyBar(const archive::Occupancy &occupancy, double height = 6, QWidget *parent = nullptr);

    const archive::Occupancy &occupancy() const { return m_occupancy; }
    void setOccupancy(const archive::Occupancy &occupancy);
    void setShowDetails(bool show);
    // None: the colour scheme's highest surface container.
    void setBackground(std::optional<QColor> background);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    archive::Occupancy m_occupancy;
    double m_height;
    bool m_showDetails = false;
    std::optional<QColor> m_background;
};

} // namespace kelvara::ui::occupancy
