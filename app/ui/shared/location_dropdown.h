#pragma once

#include <optional>

#include <QFuture>
#include <QList>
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

    // Keeps the chosen place when it is still in the new tree, else none; nothing chosen stays so.
    void setTree(const archive::LocationTree &tree);
    void setValue(const std::optional<QString> &value);
    std::optional<QString> value() const;
    // For a write that must not guess where the pieces go: `place` chosen when the tree holds it,
    // else nothing chosen, the field empty and saying to choose, until the user chooses a place
    // or "No location".
    void startAt(const std::optional<QString> &place);
    // startAt the place that every entry of `places` names (sharedPlace) once they arrive (where
    // the parts to add already lie), unless the user has chosen meanwhile; then `started`.
    void startAtSharedPlace(QFuture<QList<std::optional<QString>>> places);
    bool hasChoice() const;
    // The place a dialog that puts pieces somewhere starts on: the one place that every entry of
    // `places` names (the places of the lots to move, where each part to add already lies); none
    // when they differ, one of them is none or there are none, and the dialog then starts with
    // nothing chosen.
    static std::optional<QString> sharedPlace(const QList<std::optional<QString>> &places);

    QComboBox *comboBox() const;
    // The text of an entry: the name, and " (code)" when the place has a code.
    static QString entryText(const archive::Location &place);

Q_SIGNALS:
    // The user chose an entry: a place's id, or none for "No location".
    void changed(const std::optional<QString> &id);
    // startAtSharedPlace has set where the chooser starts.
    void started();


private:
    void fill();
    void refreshHelper();

    archive::LocationTree m_tree;
    QString m_noLocation;
    QString m_notChosen;
};

} // namespace kelvara::ui
