#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QString>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "labels/label_layout.h"
#include "labels/label_settings.h"
#include "ui/shared/input_field.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kelvara::ui {
class ChooserCombo;
class SwitchTile;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::labels_page {

// A dense field for a measure in millimetres or a whole number. Only digits (and for
// millimetres "." and ",") can be typed. The text is the user's: a value handed in later does
// not replace it, except that an empty field shows the value when it is first shown and when
// the language changes. Every edit that reads as a number reports it.
class NumberField : public InputField
{
    Q_OBJECT
public:
    NumberField(double value, bool wholeNumbers, QWidget *parent = nullptr);

    void setValue(double value) { m_value = value; }
    QLineEdit *line() const;

Q_SIGNALS:
    void numberEntered(double value);

private:
    void fillWhenEmpty();

    double m_value;
};

// The measures of the custom sheet or roll: for a sheet the page (A4 or Letter), then the
// measures in pairs, and a line in the error colour while the layout is not valid. Each change
// hands the whole layout up, valid or not.
class CustomLayoutFields : public QWidget
{
    Q_OBJECT
public:
    explicit CustomLayoutFields(const labels::LabelLayout &layout, QWidget *parent = nullptr);

    // The layout in force; the fields keep their texts.
    void setLayout(const labels::LabelLayout &layout);
    const labels::LabelLayout &layout() const { return m_layout; }

    SegmentedSwitch *pageSwitch() const { return m_page; }
    // The field of a measure by its tag ("w", "cols", "gy").
    NumberField *field(const QString &tag) const { return m_fields.value(tag); }
    QLabel *errorLabel() const { return m_error; }

Q_SIGNALS:
    void layoutChanged(const kelvara::labels::LabelLayout &layout);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void change(const labels::LabelLayout &layout);
    // The fields in pairs, or one a row where a pair's labels would be cut (measureRows).
    void arrangeFields();

    labels::LabelLayout m_layout;
    SegmentedSwitch *m_page = nullptr;
    QHash<QString, NumberField *> m_fields;
    QList<NumberField *> m_order;
    QVBoxLayout *m_rowsColumn;
    QList<QList<int>> m_rows;
    QLabel *m_error;
};

// The medium (sheets or roll) and the stock of that medium.
class LayoutPicker : public QWidget
{
    Q_OBJECT
public:
    explicit LayoutPicker(QWidget *parent = nullptr);

    void setSettings(const labels::LabelSettings &settings);

    SegmentedSwitch *mediumSwitch() const { return m_medium; }
    ChooserCombo *comboBox() const { return m_combo; }

Q_SIGNALS:
    void settingsChanged(const kelvara::labels::LabelSettings &settings);

private:
    void fill();

    labels::LabelSettings m_settings;
    SegmentedSwitch *m_medium;
    ChooserCombo *m_combo;
    bool m_filling = false;
};

// What the options show, all of it handed in by the page.
struct OptionsState
{
    labels::LabelSettings settings;
    // None when there is nothing to choose.
    std::optional<bool> subtree;
    QList<archive::LocationKind> kinds;
    QSet<archive::LocationKind> excluded;
    int startPosition = 0;
    QString summary;
    // Some selected place has a code and another name.
    bool nameBelowCodeEnabled = false;
};

// The options of the labels page: the summary, which places, the stock, the start on a partly
// used sheet and what each label shows. Holds nothing of its own: it shows the state it is given
// and reports what the user changes.
class LabelOptions : public QScrollArea
{
    Q_OBJECT
public:
    explicit LabelOptions(QWidget *parent = nullptr);

    void setState(const OptionsState &state);

    // The parts, for tests and screens.
    QLabel *summaryLabel() const { return m_summary; }
    SegmentedSwitch *scopeSwitch() const { return m_scope; }
    QList<QPushButton *> kindChips() const { return m_chips; }
    LayoutPicker *layoutPicker() const { return m_picker; }
    CustomLayoutFields *customFields() const { return m_custom; }
    NumberField *startField() const { return m_start; }
    SwitchTile *rotateSwitch() const { return m_rotate; }
    SwitchTile *showNameSwitch() const { return m_showName; }
    SwitchTile *showPathSwitch() const { return m_showPath; }
    SwitchTile *showContentsSwitch() const { return m_showContents; }
    SwitchTile *showImageSwitch() const { return m_showImage; }
    SwitchTile *outlineSwitch() const { return m_outline; }

Q_SIGNALS:
    void settingsChanged(const kelvara::labels::LabelSettings &settings);
    void subtreeChosen(bool subtree);
    void kindToggled(kelvara::archive::LocationKind kind);
    void startChosen(int startPosition);

private:
    void applyTexts();
    void showKinds();
    void showLayoutFields();
    SwitchTile *addSwitch(QVBoxLayout *column, std::optional<bool> labels::LabelSettingsChange::*flag);
    void changeFlag(std::optional<bool> labels::LabelSettingsChange::*flag, bool value);

    OptionsState m_state;
    QLabel *m_summary;
    SegmentedSwitch *m_scope;
    QLabel *m_kindsHeading;
    QWidget *m_kindsBox;
    QList<QPushButton *> m_chips;
    QList<archive::LocationKind> m_shownKinds;
    QLabel *m_formatHeading;
    LayoutPicker *m_picker;
    QVBoxLayout *m_layoutFields;
    CustomLayoutFields *m_custom = nullptr;
    NumberField *m_start = nullptr;
    // The layout the custom and start fields were made for.
    QString m_fieldsLayoutId;
    SwitchTile *m_rotate;
    QLabel *m_contentHeading;
    SwitchTile *m_showName;
    SwitchTile *m_showPath;
    SwitchTile *m_showContents;
    SwitchTile *m_showImage;
    SwitchTile *m_outline;
};

} // namespace kelvara::ui::labels_page
