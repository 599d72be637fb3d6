#pragma once

#include <QFuture>
#include <QList>
#include <QVariant>

#include "data/archive/location_tree.h"
#include "read_models.h"
#include "ui/shared/writing_dialog.h"
#include "ui/wanted/wanted_rules.h"

class QPlainTextEdit;
class QPushButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class InputField;
class LocationDropdown;
class QuantityField;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::wanted {

// Edits one wanted row: quantity, condition (New, Used or Any) and notes. Save reads the row
// again and writes the fields the user changed over it, so that a change that arrived meanwhile
// (a sync) stays in the others (notes trimmed; a row that then equals another of the same part,
// colour and condition merges into it); Delete removes the row at once, without a question (undo
// brings it back). A typed quantity that is not a whole number from 1 to 999,999 turns Save off
// and the field says why; the quantity the row opened with is never refused. Enter in the field
// does nothing. A failed write keeps the editor open and shows its error for 4 s.
class WantedEditorDialog : public WritingDialog
{
    Q_OBJECT
public:
    WantedEditorDialog(Providers &providers, const WantedRow &row, QWidget *parent = nullptr);

    void save();
    void deleteRow();

    // The controls, for tests and screens.
    QuantityField *quantityField() const { return m_quantity; }
    SegmentedSwitch *conditionSwitch() const { return m_condition; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

private:
    void refresh() override;
    WantedEditorInput input() const;

    Providers &m_providers;
    WantedRow m_row;
    QuantityField *m_quantity;
    SegmentedSwitch *m_condition;
    QPlainTextEdit *m_notes;
    InputField *m_notesField;
    QPushButton *m_delete;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

// Books the rows as received: every row's whole quantity into one place (or none), rows wanted in
// any condition in the condition chosen here (asked only when there are such rows), after the
// capacity check, in one undoable change. The place starts where the rows' parts already lie,
// when that is one place for all of them; else nothing is chosen and Add waits for a place or
// "No location". Busy from the press on, so that a double click books
// once; a refused capacity question writes nothing and keeps the choices; a failed write shows
// its error for 4 s and lets Add be pressed again. Closes with true once booked.
class ReceiveDialog : public WritingDialog
{
    Q_OBJECT
public:
    // `rows`: the rows to receive as they were when the dialog opened.
    ReceiveDialog(Providers &providers, QList<WantedRow> rows, const archive::LocationTree &tree,
                  QWidget *parent = nullptr);

    void confirm();

    // The controls, for tests and screens.
    LocationDropdown *locationField() const { return m_location; }
    // Null when no row is wanted in any condition.
    SegmentedSwitch *conditionSwitch() const { return m_condition; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }

private:
    void refresh() override;

    Providers &m_providers;
    QList<WantedRow> m_rows;
    LocationDropdown *m_location;
    SegmentedSwitch *m_condition = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_add;
};

// Show the dialogs in the window of `context`; the futures finish when they close (true when
// the receive dialog booked the pieces, invalid when it was left).
QFuture<QVariant> showWantedEditor(QWidget *context, Providers &providers, const WantedRow &row);
QFuture<QVariant> showReceiveDialog(QWidget *context, Providers &providers, const QList<WantedRow> &rows,
                                    const archive::LocationTree &tree);

} // namespace kelvara::ui::wanted
