/*
 * Edits one lot's quantity, condition, place and notes in a dialog that can also delete the lot or
 * leave for the where-is page of its part. input() gathers the widgets' values, and editorChanges
 * turns them into changes, or into none when the quantity is refused. Save rereads the lot,
 * applies the changes to that copy, asks the capacity check and then writes through closeAfter.
 * m_busy covers that work and keeps Save disabled meanwhile. The place chooser appears only once
 * the place tree has loaded, and follows each later tree.
 */
#include "ui/lots/lot_editor_dialog.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/routes.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/part_header.h"
#include "ui/shared/quantity_condition_line.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::lots {

namespace {

constexpr int editorWidth = 460;
constexpr int quantityWidth = 200;
// The condition switch's segments.
constexpr int newSegment = 0;
// The segment indexes follow the order setSegments gives them: new first, then used.
constexpr int usedSegment = 1;

// A text button with a symbol.
QPushButton *symbolButton(AlertDialog *dialog, const QString &iconName)
{
    // Delete and Where-is are added before Cancel and Save, so they come first among the dialog's
    // buttons.
    QPushButton *button = dialog->addButton(QString(), ButtonKind::text);
    button->setIcon(icon(iconName));
    return button;
}

} // namespace

LotEditorDialog::LotEditorDialog(Providers &providers, const InventoryRow &row, QWidget *parent)
    : WritingDialog(parent)
    , m_providers(providers)
    , m_row(row)
{
    setTitleWidget(partHeader(row.imageUrl(), 56, std::nullopt, row.displayName(), row.color,
                               row.colorName() + QStringLiteral(" · ") + row.lot.partNum));

    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    const QuantityConditionLine amounts =
        createQuantityConditionLine(QString::number(row.lot.quantity), quantityWidth, 16, 12, content);
    m_quantity = amounts.quantity;
    m_condition = amounts.condition;
    m_column->addWidget(amounts.line);

    m_notes = createNotesEditor(row.lot.notes, content);
    m_notesField = new InputField(m_notes, QString(), content);
    m_column->addWidget(m_notesField);

    setContent(content);
    setContentWidth(editorWidth);

    m_delete = symbolButton(this, QStringLiteral("delete"));
    m_whereIs = symbolButton(this, QStringLiteral("search"));
    m_cancel = addCancelButton(QString());
    m_save = addButton(QString(), ButtonKind::filled);
    connect(m_delete, &QPushButton::clicked, this, &LotEditorDialog::deleteLot);
    connect(m_whereIs, &QPushButton::clicked, this, &LotEditorDialog::showWhereIs);
    connect(m_save, &QPushButton::clicked, this, &LotEditorDialog::save);
    connect(m_quantity, &QuantityField::submitted, this, &LotEditorDialog::save);
    keepEnterInField(m_quantity);
    m_quantity->setLeast(0);
    // A refused number says so at once; an emptied field only on Save, the user typing anew.
    connect(m_quantity->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_quantity->setRefused(!text.trimmed().isEmpty() && !editorChanges(m_row.lot, input()));
        // Refreshing after each edit keeps Save disabled for as long as the quantity is refused.
        refresh();
    });

    m_providers.locationTreeProvider().watch(this, [this] { followTree(); });
    // Called once directly as well, for a tree that has already loaded before the watch.
    followTree();

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_condition->setSegments({l.conditionNew(), l.conditionUsed()});
        m_notesField->setLabel(l.notes());
        m_delete->setText(l.deleteAction());
        m_whereIs->setText(l.whereIs());
        m_cancel->setText(l.cancel());
        m_save->setText(l.save());
    });
    m_condition->setSelected(row.lot.condition == archive::condition::used ? usedSegment : newSegment);
    m_quantity->lineEdit()->setFocus();
    m_quantity->lineEdit()->selectAll();
    refresh();
}

void LotEditorDialog::followTree()
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    if (!tree)
        return;
    if (m_location) {
        // Later trees are handed to the existing chooser instead of building a new one.
        m_location->setTree(*tree);
        return;
    }
    // The chooser shows once the tree is there, above the notes.
    m_location = new LocationDropdown(*tree, m_row.lot.locationId);
    // Inserted at the notes field's index, which puts it just above the notes; updateGeometry lets
    // the dialog grow to fit.
    m_column->insertWidget(m_column->indexOf(m_notesField), m_location);
    updateGeometry();
}

LotEditorInput LotEditorDialog::input() const
{
    // Until the chooser exists, placeShown is false and the lot's own place is passed on.
    return {
        .quantityText = m_quantity->lineEdit()->text(),
        .condition = m_condition->selected() == usedSegment ? archive::condition::used : archive::condition::newPart,
        .placeShown = m_location != nullptr,
        .locationId = m_location ? m_location->value() : m_row.lot.locationId,
        .notes = m_notes->toPlainText(),
    };
}

void LotEditorDialog::refresh()
{
    // Save is enabled unless a save is running or the quantity is refused.
    m_save->setEnabled(!isBusy() && !m_quantity->isRefused());
}

void LotEditorDialog::save()
{
    if (isBusy())
        return;
    const std::optional<LotFieldChanges> changes = editorChanges(m_row.lot, input());
    if (!changes) {
        m_quantity->setRefused(true);
        m_quantity->lineEdit()->setFocus();
        refresh();
        return;
    }
    // Set before the asynchronous steps start; cleared again on a failed read, on the capacity
    // answer or when that check is cancelled.
    m_busy = true;
    refresh();
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // The read is the save's first step: kept out, the lot was not saved.
    reportFailure(this, repository->lotWithId(m_row.lot.id), WriteAction::editLot)
        .then(this, [this, changes = *changes](QFuture<std::optional<archive::Lot>> read) {
            std::optional<archive::Lot> now;
            try {
                now = read.result();
            } catch (const std::exception &) {
                // Shown by reportFailure.
                m_busy = false;
                refresh();
                return;
            }
            // A lot deleted meanwhile: the write below fails and says so.
            write(changes, now.value_or(m_row.lot));
        });
}

void LotEditorDialog::write(const LotFieldChanges &changes, const archive::Lot &current)
{
    // The edits are applied to the freshly read lot, not to the one the dialog opened with.
    const archive::Lot edited = editedLot(current, changes);
    // editChanges(current, edited) gives the stock changes the check weighs.
    occupancy::confirmCapacity(this, m_providers, editChanges(current, edited), WriteAction::editLot)
        .then(this, [this, edited](bool proceed) {
            m_busy = false;
            if (!proceed) {
                refresh();
                return;
            }
            closeAfter(m_providers.archiveRepoProvider().current()->updateLot(
                           edited.id, edited.quantity, edited.condition, edited.locationId, edited.notes),
                       WriteAction::editLot);
        })
        .onCanceled(this, [this] {
            m_busy = false;
            refresh();
        });
}

void LotEditorDialog::deleteLot()
{
    if (isBusy())
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    Confirmation question;
    question.icon = QStringLiteral("delete");
    question.title = l.deleteLotTitle();
    question.message = l.deleteLotMessage(m_row.displayName(), m_row.colorName());
    question.confirmLabel = l.deleteAction();
    question.destructive = true;
    confirm(this, question).then(this, [this](bool yes) {
        // Busy is checked again because a save may have started while the question was open.
        if (yes && !isBusy())
            closeAfter(m_providers.archiveRepoProvider().current()->deleteLot(m_row.lot.id), WriteAction::deleteLots);
    });
}

void LotEditorDialog::showWhereIs()
{
    QWidget *host = window();
    Providers &providers = m_providers;
    const QString partNum = m_row.lot.partNum;
    // Window, providers and part number are taken before dismiss, so the call after it uses no
    // member of the dialog.
    dismiss();
    routes::openWhereIs(host, providers, partNum);
}

QFuture<QVariant> showLotEditor(QWidget *context, Providers &providers, const InventoryRow &row)
{
    // The future answers when the dialog closes, with its answer as a QVariant.
    return showDialog(context, new LotEditorDialog(providers, row));
}

} // namespace kelvara::ui::lots
