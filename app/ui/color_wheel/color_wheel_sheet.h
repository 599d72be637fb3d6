#pragma once

#include <optional>

#include <QList>
#include <QSet>

#include "data/catalog/catalog_database.h"
#include "ui/color_wheel/color_chooser_model.h"
#include "ui/shared/dialog_host.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ChipStrip;
class InputField;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::color_wheel {

class ColorDial;
class DialArea;

// The panel of showColorWheel (ui/color_wheel/color_wheel.h): the title, the filter, the part
// switch, the chips, the dial with its hint, and Cancel and Choose; in one column, or in two
// (controls left, dial right) when the panel is wide and low. It answers with the chosen colour
// id (Choose, a tap in the dial's middle or on the current dot, Enter in the filter), or nothing.
class ColorWheelSheet : public Dialog
{
    Q_OBJECT
public:
    ColorWheelSheet(const QList<catalog::CatalogColor> &colors, const QSet<int> &partColors,
                    const QList<int> &recentColorIds, std::optional<int> selectedId, ChooserContainer container,
                    QWidget *parent = nullptr);

    ChooserContainer container() const { return m_container; }
    const ColorChooserModel &model() const { return m_model; }
    bool isTwoColumns() const { return m_twoColumns; }

    // The controls, for tests and screens.
    QLineEdit *filterEdit() const { return m_filter; }
    QToolButton *clearButton() const { return m_clear; }
    SegmentedSwitch *partSwitch() const { return m_partSwitch; }
    QLabel *recentLabel() const { return m_recentLabel; }
    ChipStrip *chipStrip() const { return m_chips; }
    QList<QPushButton *> chips() const { return m_chipButtons; }
    ColorDial *dial() const;
    QLabel *noMatchLabel() const;
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *chooseButton() const { return m_choose; }

    QRect geometryIn(const QRect &area) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool twoColumns);
    void applyTexts();
    void refresh();
    // Makes the chips anew when they changed, or always with `redraw`.
    void refreshChips(bool redraw = false);
    void chooseCurrent();

    ChooserContainer m_container;
    ColorChooserModel m_model;
    const l10n::AppLocalizations *m_texts = nullptr;
    bool m_twoColumns = false;

    QWidget *m_titleRow;
    QLabel *m_title;
    QWidget *m_controls;
    QLineEdit *m_filter;
    InputField *m_filterField;
    QToolButton *m_clear;
    QWidget *m_partBlock;
    SegmentedSwitch *m_partSwitch;
    QWidget *m_chipsBlock;
    QLabel *m_recentLabel;
    ChipStrip *m_chips;
    QList<QPushButton *> m_chipButtons;
    QList<int> m_chipIds;
    QWidget *m_afterControls;
    DialArea *m_dialArea;
    QLabel *m_hint;
    QWidget *m_buttonsRow;
    QPushButton *m_cancel;
    QPushButton *m_choose;
    QScrollArea *m_leftColumn = nullptr;
};

} // namespace kelvara::ui::color_wheel
