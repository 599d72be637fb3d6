#pragma once

#include <optional>

#include "data/archive/location_tree.h"
#include "data/archive/placement_planner.h"
#include "read_models.h"
#include "ui/theme/theme_widgets.h"

class QCheckBox;
class QLabel;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ClampedLabel;
class ColorDot;
class PartImage;
namespace occupancy {
class OccupancyBar;
}
} // namespace kelvara::ui

namespace kelvara::ui::placement {

// One lot without a place as a card: its checkbox, picture, name and colour, where it would go
// (the place's path, how full the place would be and why), and its quantity. A tap anywhere but
// on the checkbox, or Enter, asks for another choice.
class PlacementTile : public Card
{
    Q_OBJECT
public:
    explicit PlacementTile(QWidget *parent = nullptr);

    // `row` is the lot's row, or null while the rows are missing.
    void setPlacement(const l10n::AppLocalizations &l, const QString &languageCode,
                      const archive::Placement &placement, const InventoryRow *row, const archive::LocationTree &tree);
    const archive::Placement &placement() const { return m_placement; }

    QCheckBox *checkBox() const { return m_check; }
    // The suggestion as shown: the place's path, or the text saying that there is none.
    QString suggestionText() const;
    // The line under the place (reason and fill), empty when there is no place.
    QString detailText() const;
    occupancy::OccupancyBar *bar() const { return m_bar; }

Q_SIGNALS:
    void tapped();
    // The user checked (back to the suggestion) or unchecked (leave without a place) the lot.
    void checkToggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    archive::Placement m_placement;
    QCheckBox *m_check;
    PartImage *m_image;
    ClampedLabel *m_name;
    ColorDot *m_dot;
    ClampedLabel *m_colorLine;
    QLabel *m_none;
    QWidget *m_placeRow;
    ClampedLabel *m_path;
    QWidget *m_fillRow;
    occupancy::OccupancyBar *m_bar;
    ClampedLabel *m_detail;
    QLabel *m_quantity;
};

} // namespace kelvara::ui::placement
