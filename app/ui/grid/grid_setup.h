#pragma once

#include <functional>

#include <QFuture>
#include <QList>
#include <QWidget>

#include "data/archive/archive_records.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::grid {

class GridPreview;
class Stepper;

// The first-time screen of a place without a grid: presets, the number of rows and columns,
// a miniature of the grid, whether to fill every cell with a new place, and the button that
// creates the grid. Its choices last while it is shown.
class GridSetup : public QWidget
{
    Q_OBJECT
public:
    // Called with rows, columns and the fill option when the user confirms; the button waits
    // for the future so that a second click creates nothing twice.
    using CreateAction = std::function<QFuture<void>(int rows, int cols, bool fill)>;

    GridSetup(const archive::Location &place, CreateAction create, QWidget *parent = nullptr);

    // The place whose grid is set up, as it is now (its kind names the places that fill creates).
    void setPlace(const archive::Location &place);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    bool fill() const;

    // Controls for tests and screens.
    QList<QPushButton *> presetChips() const { return m_presets; }
    Stepper *rowsStepper() const { return m_rowsStepper; }
    Stepper *colsStepper() const { return m_colsStepper; }
    QCheckBox *fillBox() const { return m_fill; }
    QPushButton *createButton() const { return m_create; }

private:
    void setSize(int rows, int cols);
    void retranslate(const l10n::AppLocalizations &l);
    void updateFillText(const l10n::AppLocalizations &l);
    void create();

    archive::Location m_place;
    CreateAction m_createAction;
    int m_rows = 8;
    int m_cols = 8;
    bool m_creating = false;

    QLabel *m_title;
    QLabel *m_message;
    QList<QPushButton *> m_presets;
    Stepper *m_rowsStepper;
    Stepper *m_colsStepper;
    GridPreview *m_preview;
    QCheckBox *m_fill;
    QLabel *m_fillHelp;
    QPushButton *m_create;
};

} // namespace kelvara::ui::grid
