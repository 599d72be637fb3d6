#pragma once

#include <QFuture>
#include <QVariant>

#include "read_models.h"
#include "ui/lots/lot_writes.h"
#include "ui/shared/writing_dialog.h"

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class InputField;
class LocationDropdown;
class QuantityField;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::lots {

// Edits one lot: its quantity, condition, place (while the place tree is there; the chooser
// follows it) and notes; deletes it after a question; leads to the where-is search for its part.
//
// Save reads the lot again: the fields the user left as they were take the lot's values of now
// (an undo or a sync may have changed it meanwhile), the others the typed ones; the capacity
// check counts minus the lot as it is now and plus the lot as it will be. Busy from the press
// on, so that a double click saves once. A typed quantity that is not a whole number from 0 to
// 999,999 is refused: the field says why as soon as it shows one (an emptied field on Save), and
// Save is off and writes nothing; the quantity the lot opened with is never refused, however
// large. A click outside, Escape and Cancel save nothing; a failed write keeps the editor open
// and shows its error for 4 s.
class LotEditorDialog : public WritingDialog
{
    Q_OBJECT
public:
    LotEditorDialog(Providers &providers, const InventoryRow &row, QWidget *parent = nullptr);

    const InventoryRow &row() const { return m_row; }
    // The fields as they read now.
    LotEditorInput input() const;
    // From Save to the end of its write.
    bool isBusy() const { return m_busy || isWriting(); }

    void save();
    // Asks "Delete this lot?"; deletes it and closes on yes.
    void deleteLot();
    // Closes the editor, then opens the where-is search for the lot's part.
    void showWhereIs();

    // The controls, for tests and screens.
    QuantityField *quantityField() const { return m_quantity; }
    SegmentedSwitch *conditionSwitch() const { return m_condition; }
    // Null while the place tree loads.
    LocationDropdown *locationField() const { return m_location; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *whereIsButton() const { return m_whereIs; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

private:
    void followTree();
    void refresh() override;
    void write(const LotFieldChanges &changes, const archive::Lot &current);

    Providers &m_providers;
    InventoryRow m_row;
    bool m_busy = false;
    QVBoxLayout *m_column;
    QuantityField *m_quantity;
    SegmentedSwitch *m_condition;
    LocationDropdown *m_location = nullptr;
    QPlainTextEdit *m_notes;
    InputField *m_notesField;
    QPushButton *m_delete;
    QPushButton *m_whereIs;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

// Shows the editor for `row` in the window of `context`; the future finishes when it closes.
QFuture<QVariant> showLotEditor(QWidget *context, Providers &providers, const InventoryRow &row);

} // namespace kelvara::ui::lots
