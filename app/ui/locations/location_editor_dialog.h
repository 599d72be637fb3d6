#pragma once

#include <array>
#include <optional>

#include <QFuture>
#include <QVariant>

#include "data/archive/archive_records.h"
#include "ui/locations/location_editor_rules.h"
#include "ui/shared/writing_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class InputField;
class LocationKindDropdown;
} // namespace kelvara::ui

namespace kelvara::ui::locations {

// Creates a place (at the top level or inside `parent`) or edits `existing`: its kind, name,
// label code, notes and, for the kinds that have them, its inside dimensions, optionally given to
// the places of the same kind beside it. Save writes through the repository and closes the dialog
// once the write is through; while it runs Save is disabled, and a failed write keeps the dialog
// open and shows its error for 4 s.
class LocationEditorDialog : public WritingDialog
{
    Q_OBJECT
public:
    // No caller gives both `parent` and `existing`.
    LocationEditorDialog(Providers &providers, const std::optional<archive::Location> &parent,
                         const std::optional<archive::Location> &existing, QWidget *parentWidget = nullptr);

    bool isEditing() const { return m_existing.has_value(); }
    archive::LocationKind kind() const { return m_kind; }
    // The size fields as they read now.
    InnerSizeInput innerSize() const;
    // The places that would get the same dimensions: the siblings of the current kind while the
    // size section is shown and the option is set; else none.
    QStringList sameSizeIds() const;

    // Writes when the input is valid (a name that is not blank, valid dimensions) and no write
    // is running; else does nothing.
    void save();

    // The controls, for tests and screens.
    QLabel *insideLine() const { return m_inside; }
    LocationKindDropdown *kindField() const { return m_kindField; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *codeEdit() const { return m_code; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QWidget *sizeSection() const { return m_sizeSection; }
    // Width, depth, height.
    const std::array<QLineEdit *, 3> &sizeEdits() const { return m_size; }
    QLabel *sizeHelp() const { return m_sizeHelp; }
    // The same-dimensions option: its line (shown when there are siblings), box and text.
    QWidget *sameSizeLine() const { return m_sameSizeLine; }
    QCheckBox *sameSizeBox() const { return m_sameSize; }
    QLabel *sameSizeText() const { return m_sameSizeText; }
    QPushButton *saveButton() const { return m_save; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The siblings worked out from the current tree and kind.
    QList<archive::Location> siblings() const;
    std::optional<QString> parentId() const;
    void refresh() override;

    Providers &m_providers;
    // The texts of the window's language; null until the dialog is in a window.
    const l10n::AppLocalizations *m_texts = nullptr;
    std::optional<archive::Location> m_parent;
    std::optional<archive::Location> m_existing;
    archive::LocationKind m_kind;

    QLabel *m_inside = nullptr;
    LocationKindDropdown *m_kindField;
    QLineEdit *m_name;
    QLineEdit *m_code;
    QPlainTextEdit *m_notes;
    InputField *m_nameField;
    InputField *m_codeField;
    InputField *m_notesField;
    QWidget *m_sizeSection;
    QLabel *m_sizeHeading;
    std::array<QLineEdit *, 3> m_size{};
    std::array<InputField *, 3> m_sizeFields{};
    QLabel *m_sizeHelp;
    QWidget *m_sameSizeLine;
    QCheckBox *m_sameSize;
    QLabel *m_sameSizeText;
    QPushButton *m_save;
};

// Shows the editor in the window of `context`; the future finishes when it closes.
QFuture<QVariant> showLocationEditor(QWidget *context, Providers &providers,
                                     const std::optional<archive::Location> &parent,
                                     const std::optional<archive::Location> &existing);

} // namespace kelvara::ui::locations
