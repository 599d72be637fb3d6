#pragma once

#include <optional>

#include <QFuture>
#include <QVariant>

#include "data/archive/archive_records.h"
#include "ui/locations/location_editor_rules.h"
#include "ui/shared/writing_dialog.h"

class QLabel;
class QLineEdit;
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

// Creates a numbered run of places inside one place in one step (the drawers A01 … A24 of a
// cabinet): a kind, a prefix, the first and the last number, and a preview of the names. Create
// writes through the repository and closes the dialog once the write is through; while it runs
// Create is disabled, and a failed write keeps the dialog open and shows its error for 4 s.
class LocationSeriesDialog : public WritingDialog
{
    Q_OBJECT
public:
    LocationSeriesDialog(Providers &providers, const archive::Location &parent, QWidget *parentWidget = nullptr);

    archive::LocationKind kind() const { return m_kind; }
    std::optional<SeriesRange> range() const;

    // Writes when the range is valid and no write is running; else does nothing.
    void create();

    // The controls, for tests and screens.
    QLabel *helpLine() const { return m_help; }
    LocationKindDropdown *kindField() const { return m_kindField; }
    QLineEdit *prefixEdit() const { return m_prefix; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QLabel *previewLine() const { return m_preview; }
    QPushButton *createButton() const { return m_create; }

private:
    void refresh() override;

    Providers &m_providers;
    // The texts of the window's language; null until the dialog is in a window.
    const l10n::AppLocalizations *m_texts = nullptr;
    archive::Location m_parent;
    archive::LocationKind m_kind;

    QLabel *m_help;
    LocationKindDropdown *m_kindField;
    QLineEdit *m_prefix;
    QLineEdit *m_from;
    QLineEdit *m_to;
    InputField *m_prefixField;
    InputField *m_fromField;
    InputField *m_toField;
    QLabel *m_preview;
    QPushButton *m_create;
};

// Shows the series dialog for `parent` in the window of `context`; the future finishes when it
// closes.
QFuture<QVariant> showSeriesDialog(QWidget *context, Providers &providers, const archive::Location &parent);

} // namespace kelvara::ui::locations
