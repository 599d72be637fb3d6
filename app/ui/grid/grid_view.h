#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "data/archive/grid_geometry.h"
#include "ui/grid/grid_area.h"
#include "ui/grid/grid_decisions.h"

class QLabel;
class QPushButton;

namespace kelvara::ui {
class LocationPath;
}

namespace kelvara::ui {
class SegmentedSwitch;
}

namespace kelvara::ui::grid {

class Stepper;

// The body of the grid page of a place with a grid, top to bottom: on narrow windows the path
// and the mode switch; in design mode the toolbar (size steppers, fill, remove); the hint line;
// the grid itself; in design mode the places not in the grid as chips. It shows what it is
// given and reports what the user asks for; the page decides and writes.
class GridView : public QWidget
{
    Q_OBJECT
public:
    struct State
    {
        archive::Location place;
        QString path;
        archive::GridOccupancy grid{0, 0, {}};
        QList<GridTile> tiles;
        QList<archive::Location> unplaced;
        GridMode mode = GridMode::use;
        std::optional<QString> placingId;
        std::optional<QString> highlight;
        bool narrow = false;
        // Room kept free below everything, for a button floating over the end of the view.
        int bottomRoom = 0;
    };

    explicit GridView(QWidget *parent = nullptr);

    void setState(State state);
    const State &state() const { return m_state; }

    GridArea *area() const { return m_area; }
    SegmentedSwitch *modeSwitch() const { return m_modeSwitch; }
    Stepper *rowsStepper() const { return m_rows; }
    Stepper *colsStepper() const { return m_cols; }
    QPushButton *fillButton() const { return m_fill; }
    QPushButton *removeButton() const { return m_remove; }
    QLabel *hintLabel() const { return m_hint; }
    QList<QPushButton *> unplacedChips() const { return m_chips; }

Q_SIGNALS:
    void modeChosen(kelvara::ui::grid::GridMode mode);
    void resizeRequested(int rows, int cols);
    void fillRequested();
    void removeRequested();
    // A chip was selected (the place to place) or deselected (none).
    void placingChosen(const std::optional<QString> &id);

private:
    void retranslate();
    void rebuildChips();

    State m_state;
    QWidget *m_header;
    LocationPath *m_path;
    SegmentedSwitch *m_modeSwitch;
    QWidget *m_toolbar;
    Stepper *m_rows;
    Stepper *m_cols;
    QPushButton *m_fill;
    QPushButton *m_remove;
    QLabel *m_hint;
    GridArea *m_area;
    QWidget *m_unplacedRow;
    QLabel *m_unplacedLabel;
    QWidget *m_chipBox;
    QList<QPushButton *> m_chips;
};

} // namespace kelvara::ui::grid
