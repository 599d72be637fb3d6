#pragma once

#include <optional>

#include <QString>

#include "data/archive/location_tree.h"
#include "ui/shared/input_field.h"

class QComboBox;

namespace kelvara::ui {

// The place chooser: a drop-down field labelled "Location" with a pin in front. Its entries are
// "No location" and then every place of the tree depth first, indented 16 per level, each its
// kind's symbol and its name with the code in parentheses when it has one. The closed field
// shows "No location" or the chosen place's path fitted to its width.
class LocationDropdown : public InputField
{
    Q_OBJECT
public:
    // A `value` that names no place of the tree counts as none.
    LocationDropdown(const archive::LocationTree &tree, const std::optional<QString> &value, QWidget *parent = nullptr);

    // Keeps the chosen place when it is still in the new tree, else none.
    void setTree(const archive::LocationTree &tree);
    void setValue(const std::optional<QString> &value);
    std::optional<QString> value() const;

    QComboBox *comboBox() const;
    // The text of an entry: the name, and " (code)" when the place has a code.
    static QString entryText(const archive::Location &place);

Q_SIGNALS:
    // The user chose an entry: a place's id, or none for "No location".
    void changed(const std::optional<QString> &id);

private:
    void fill();

    archive::LocationTree m_tree;
    QString m_noLocation;
};

} // namespace kelvara::ui
