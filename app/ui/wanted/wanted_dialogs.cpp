/*
 * Builds the wanted-row editor and the receive dialog on top of WritingDialog. The editor shows
 * the row's header, a quantity and condition line and a notes field. Its refresh checks the typed
 * input through wantedEditorChanges and gates Save and Delete on isWriting. Save reads the row
 * again and writes the merged fields through closeAfterCheck. The receive dialog asks for a place
 * and, if needed, a condition, runs the capacity check and then receiveWanted. showWantedEditor
 * and showReceiveDialog create each dialog without a parent and hand it to showDialog.
 */
#include "ui/wanted/wanted_dialogs.h"

#include <memory>

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "data/archive/archive_repository.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/shared/formatting.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/part_header.h"
#include "ui/shared/quantity_condition_line.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme_widgets.h"
#include "ui/wanted/wanted_rules.h"

namespace kelvara::ui::wanted {

namespace {

// Content widths of the two dialogs and the width of the quantity field.
constexpr int editorWidth = 440;
constexpr int receiveWidth = 460;
constexpr int quantityWidth = 200;

// The editor's segments, in order, and the receive dialog's (New and Used).
const QStringList editorConditions = {archive::condition::newPart, archive::condition::used, archive::condition::any};

} // namespace

WantedEditorDialog::WantedEditorDialog(Providers &providers, const WantedRow &row, QWidget *parent)
    : WritingDialog(parent)
    , m_providers(providers)
    , m_row(row)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The colour strip is drawn only when the row has a catalogue colour.
    const std::optional<QColor> strip = row.color ? std::optional(catalogColorValue(*row.color)) : std::nullopt;
    column->addWidget(partHeader(row.imageUrl(), 52, strip, row.displayName(), row.color, wantedColorLine(row)));

    const QuantityConditionLine amounts =
        createQuantityConditionLine(QString::number(row.item.quantity), quantityWidth, 16, 12, content);
    m_quantity = amounts.quantity;
    m_condition = amounts.condition;
    column->addWidget(amounts.line);

    m_notes = createNotesEditor(row.item.notes, content);
    m_notesField = new InputField(m_notes, QString(), content);
    column->addWidget(m_notesField);

    setContent(content);
    setContentWidth(editorWidth);
    // Buttons are created with empty texts; the language callback below gives them their words.
    m_delete = addButton(QString(), ButtonKind::text);
    m_cancel = addCancelButton(QString());
    m_save = addButton(QString(), ButtonKind::filled);
    connect(m_delete, &QPushButton::clicked, this, &WantedEditorDialog::deleteRow);
    connect(m_save, &QPushButton::clicked, this, &WantedEditorDialog::save);
    // Each edit of the quantity reruns refresh, which switches Save and the field's refusal mark.
    connect(m_quantity->lineEdit(), &QLineEdit::textChanged, this, &WantedEditorDialog::refresh);
    // Enter in the quantity saves nothing: a row changes only through its Save button.
    keepEnterInField(m_quantity);

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setTitle(l.wantedEditTitle());
        // Segment order must match editorConditions: index 0 New, 1 Used, 2 Any.
        m_condition->setSegments({l.conditionNew(), l.conditionUsed(), l.conditionAny()});
        m_notesField->setLabel(l.notes());
        m_delete->setText(l.deleteAction());
        m_cancel->setText(l.cancel());
        m_save->setText(l.save());
        refresh();
    });
    // A condition not in editorConditions selects the last segment, Any; e.g. a row in "used"
    // selects index 1.
    const qsizetype segment = editorConditions.indexOf(row.item.condition);
    m_condition->setSelected(segment < 0 ? int(editorConditions.size()) - 1 : int(segment));
    // Focus and a full selection let the first keystroke replace the quantity.
    m_quantity->lineEdit()->setFocus();
    m_quantity->lineEdit()->selectAll();
    refresh();
}

WantedEditorInput WantedEditorDialog::input() const
{
    // A selection outside the list (e.g. -1 with nothing selected) falls back to Any.
    return {m_quantity->lineEdit()->text(), editorConditions.value(m_condition->selected(), archive::condition::any),
            m_notes->toPlainText()};
}

void WantedEditorDialog::refresh()
{
    // The input is valid exactly when wantedEditorChanges yields a set of changes.
    const bool valid = wantedEditorChanges(m_row.item, input()).has_value();
    m_quantity->setRefused(!valid);
    // While a write runs, both Save and Delete are off, so neither can start a second write.
    m_save->setEnabled(valid && !isWriting());
    m_delete->setEnabled(!isWriting());
}

void WantedEditorDialog::save()
{
    const std::optional<WantedFieldChanges> changes = wantedEditorChanges(m_row.item, input());
    if (isWriting() || !changes)
        return;
    // The row as it is now (a sync may have changed it meanwhile), with the user's changes over
    // it; a row deleted meanwhile makes the write fail and say so. The read is the save's first
    // step: kept out, the row was not saved.
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // Shared because both the read's continuation and the later write use it after save has
    // returned.
    auto current = std::make_shared<archive::WantedItem>(m_row.item);
    const QFuture<bool> read =
        reportFailure(this, repository->wantedItemWithId(m_row.item.id), WriteAction::editWanted)
            .then(this, [current](const std::optional<archive::WantedItem> &now) {
                // When the read finds no row, the copy the editor opened with stays in place.
                if (now)
                    *current = *now;
                // The continuation always yields true; a failed read fails this future instead and
                // stops the save.
                return true;
            });
    closeAfterCheck(read, [repository, current, changes = *changes] {
        // The user's changes are laid over the row as read, not over the row the editor opened
        // with.
        const archive::WantedItem edited = editedWantedItem(*current, changes);
        return repository->updateWanted(edited.id, edited.quantity, edited.condition, edited.notes);
    }, WriteAction::editWanted);
}

void WantedEditorDialog::deleteRow()
{
    // One id in the list; there is no confirmation step before the write.
    if (!isWriting())
        closeAfter(m_providers.archiveRepoProvider().current()->deleteWanted({m_row.item.id}),
                   WriteAction::deleteWanted);
}

ReceiveDialog::ReceiveDialog(Providers &providers, QList<WantedRow> rows, const archive::LocationTree &tree,
                             QWidget *parent)
    : WritingDialog(parent)
    , m_providers(providers)
    , m_rows(std::move(rows))
{
    // The receive dialog carries an icon; the editor does not.
    setIcon(QStringLiteral("inbox"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_location = new LocationDropdown(tree, std::nullopt, content);
    m_location->startAt(std::nullopt);
    column->addWidget(m_location);
    QLabel *conditionText = nullptr;
    // The condition question exists only when some row is wanted in any condition; otherwise
    // conditionText and m_condition stay null.
    if (hasAnyCondition(m_rows)) {
        conditionText = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, content);
        column->addWidget(conditionText);
        m_condition = new SegmentedSwitch(content);
        column->addWidget(m_condition, 0, Qt::AlignLeft);
    }
    setContent(content);
    setContentWidth(receiveWidth);
    m_cancel = addCancelButton(QString());
    // Qualified because ReceiveDialog's own addButton() getter hides the base class's addButton
    // overloads.
    m_add = AlertDialog::addButton(QString(), ButtonKind::filled);
    connect(m_add, &QPushButton::clicked, this, &ReceiveDialog::confirm);
    // A change of place reruns refresh, which gates Add on having a choice.
    connect(m_location, &LocationDropdown::changed, this, &ReceiveDialog::refresh);

    onLanguageChanged(this, [this, conditionText](const l10n::AppLocalizations &l) {
        setTitle(l.wantedReceiveTitle(int(m_rows.size())));
        const qint64 pieces = wantedPieces(m_rows);
        // The summary gets both the raw total, for plural forms, and the total formatted for the
        // language.
        setMessage(l.wantedReceiveSummary(pieces, formatNumber(this, pieces)));
        if (m_condition) {
            // conditionText is non-null exactly when m_condition is, so this guard covers both.
            conditionText->setText(l.wantedReceiveCondition());
            m_condition->setSegments({l.conditionNew(), l.conditionUsed()});
        }
        m_cancel->setText(l.cancel());
        m_add->setText(l.add());
    });
    refresh();
    // Where each part already lies, as quick-add suggests it.
    QList<archive::PartInColor> parts;
    for (const WantedRow &row : std::as_const(m_rows))
        parts.append({row.item.partNum, row.item.colorId});
    // Connected before startAtSharedPlace so the place it starts at also reaches refresh.
    connect(m_location, &LocationDropdown::started, this, &ReceiveDialog::refresh);
    m_location->startAtSharedPlace(m_providers.archiveRepoProvider().current()->existingLocationsFor(parts));
}

void ReceiveDialog::refresh()
{
    // Add needs a chosen place (which may be "No location") and no write in progress.
    m_add->setEnabled(m_location->hasChoice() && !isWriting());
}

void ReceiveDialog::confirm()
{
    if (isWriting() || !m_location->hasChoice())
        return;
    const std::optional<QString> place = m_location->value();
    // Segment 1 is Used; segment 0, or no switch at all, books any-condition rows as New.
    const QString anyCondition =
        m_condition && m_condition->selected() == 1 ? archive::condition::used : archive::condition::newPart;
    // Writing from the press on, through the capacity question: a second press asks, and books,
    // nothing again.
    closeAfterCheck(occupancy::confirmCapacity(this, m_providers, receiveChanges(m_rows, place), WriteAction::receiveWanted),
                    [this, place, anyCondition] {
                        // The repository is fetched again when the write starts, not when the
                        // dialog opened.
                        return m_providers.archiveRepoProvider().current()->receiveWanted(
                            wantedReceipts(m_rows, anyCondition), place);
                    },
                    WriteAction(WriteAction::receiveWanted, m_providers));
}

QFuture<QVariant> showWantedEditor(QWidget *context, Providers &providers, const WantedRow &row)
{
    return showDialog(context, new WantedEditorDialog(providers, row));
}

QFuture<QVariant> showReceiveDialog(QWidget *context, Providers &providers, const QList<WantedRow> &rows,
                                    const archive::LocationTree &tree)
{
    return showDialog(context, new ReceiveDialog(providers, rows, tree));
}

} // namespace kelvara::ui::wanted
