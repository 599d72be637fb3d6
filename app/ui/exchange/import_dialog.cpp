/*
 * Shows a read file before it is imported and writes it. makeImportPreview works out once
 * everything that depends on the file (remark matches, unknown parts and colours). ImportDialog
 * builds its widgets from that preview: a summary, one label per notice, and a destination switch
 * and inventory options only when the file has lots. applyTexts keeps the localizations for
 * fitTitle and refresh, and refresh keeps the summary, the options' visibility and the Import
 * button in step with the destination and the write state. import writes wanted rows directly, and
 * it writes inventory rows through a capacity check.
 */
#include "ui/exchange/import_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "data/exchange/location_matcher.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::exchange {

namespace {

constexpr int kBlockGap = 16;
constexpr int kNoticeIcon = 18;
// These values double as SegmentedSwitch indices: inventory is 0 and wanted is 1; new is 0 and
// used is 1.
enum Destination { inventory, wanted };
enum Condition { conditionNew, conditionUsed };

QVBoxLayout *column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

ImportPreview makeImportPreview(const QString &fileName, const ExchangeReadResult &result,
                                const archive::LocationTree &tree,
                                const QHash<QString, catalog::CatalogPart> &knownParts, const QSet<int> &knownColors,
                                bool toWanted)
{
    // The matcher is used only to match remarks. The tree itself is stored in the preview for the
    // place dropdown.
    const kelvara::exchange::LocationMatcher matcher(tree);
    return {.fileName = fileName,
            .result = result,
            .tree = tree,
            .matches = matchRemarks(result.lots, matcher),
            .unknownParts = unknownPartNumbers(partNumbersOf(result.lots), knownParts),
            .unknownColors = unknownCatalogColors(result.lots, knownColors),
            .toWanted = toWanted};
}

ImportDialog::ImportDialog(Providers &providers, ImportPreview preview, QWidget *parent)
    : WritingDialog(parent)
    , m_providers(providers)
    , m_preview(std::move(preview))
{
    auto *content = new QWidget;
    QVBoxLayout *layout = column(content, kBlockGap);
    m_summary = createLabel(TextRole::bodyMedium, ColorRole::onSurface, content);
    layout->addWidget(m_summary);
    if (QWidget *notices = makeNotices())
        layout->addWidget(notices);
    // A file without lots gets no destination and no options. The later null checks on those
    // members cover this case.
    if (!m_preview.result.lots.isEmpty()) {
        layout->addWidget(makeDestination());
        layout->addWidget(makeInventoryChoices());
    }

    setIcon(QStringLiteral("download"));
    // The title follows the width it has: a long file name loses its middle.
    titleLabel()->installEventFilter(this);
    setContent(content);
    setContentWidth(kContentWidth);
    addCancelButton(QString());
    m_import = addButton(QString(), ButtonKind::filled);
    connect(m_import, &QPushButton::clicked, this, &ImportDialog::import);

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { applyTexts(l); });
    // The summary waits for the first applyTexts, because m_texts may not be set yet.
    refresh();
}

QWidget *ImportDialog::makeNotices()
{
    // Only the count is needed here. applyTexts fills the labels from importNoticeTexts, which
    // builds the same list in the same order.
    const qsizetype count =
        importNotices(m_preview.result, m_preview.unknownParts, m_preview.unknownColors).size();
    if (count == 0)
        return nullptr;
    auto *block = new QWidget;
    QVBoxLayout *layout = column(block, 8);
    for (qsizetype i = 0; i < count; ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(createSymbol(QStringLiteral("info"), ColorRole::onSurfaceVariant, kNoticeIcon), 0,
                        Qt::AlignTop);
        QLabel *text = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, block);
        line->addWidget(text, 1);
        layout->addLayout(line);
        m_notices.append(text);
    }
    return block;
}

QWidget *ImportDialog::makeDestination()
{
    m_destinationBlock = new QWidget;
    QVBoxLayout *layout = column(m_destinationBlock, 8);
    m_destinationLabel = createLabel(TextRole::labelLarge, ColorRole::onSurfaceVariant, m_destinationBlock);
    layout->addWidget(m_destinationLabel);
    m_destination = new SegmentedSwitch(m_destinationBlock);
    // The switch starts at the destination the preview was opened with.
    m_destination->setSelected(m_preview.toWanted ? wanted : inventory);
    layout->addWidget(m_destination, 0, Qt::AlignLeft);
    connect(m_destination, &SegmentedSwitch::chosen, this,
            [this](int index) { setToWanted(index == wanted); });
    return m_destinationBlock;
}

QWidget *ImportDialog::makeInventoryChoices()
{
    m_inventoryBlock = new QWidget;
    QVBoxLayout *layout = column(m_inventoryBlock, kBlockGap);

    // The file-locations box appears only when some lot has remarks, and it starts checked.
    if (m_preview.matches.withRemarks > 0) {
        // The box before a title and a line that wrap; a click on either toggles the box.
        m_fileLocations = new QWidget(m_inventoryBlock);
        auto *row = new QHBoxLayout(m_fileLocations);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        m_useFileLocations = new QCheckBox(m_fileLocations);
        m_useFileLocations->setChecked(true);
        row->addWidget(m_useFileLocations, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_fileLocationsTitle = createLabel(TextRole::bodyLarge, ColorRole::onSurface, m_fileLocations);
        m_fileLocationsLine = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_fileLocations);
        for (QLabel *label : {m_fileLocationsTitle, m_fileLocationsLine}) {
            // The labels are filtered so that a left click on either one toggles the box.
            label->installEventFilter(this);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        layout->addWidget(m_fileLocations);
    }

    // The dropdown starts with no place chosen.
    m_place = new LocationDropdown(m_preview.tree, std::nullopt, m_inventoryBlock);
    layout->addWidget(m_place);

    // The condition switch appears only when some lot lacks a condition, and it starts at New.
    if (lacksCondition(m_preview.result.lots)) {
        m_conditionBlock = new QWidget(m_inventoryBlock);
        QVBoxLayout *condition = column(m_conditionBlock, 8);
        m_conditionLabel = createLabel(TextRole::labelLarge, ColorRole::onSurfaceVariant, m_conditionBlock);
        condition->addWidget(m_conditionLabel);
        m_condition = new SegmentedSwitch(m_conditionBlock);
        m_condition->setSelected(conditionNew);
        condition->addWidget(m_condition, 0, Qt::AlignLeft);
        layout->addWidget(m_conditionBlock);
    }
    return m_inventoryBlock;
}

void ImportDialog::applyTexts(const l10n::AppLocalizations &l)
{
    // This is kept for fitTitle and refresh, which also run later from events.
    m_texts = &l;
    fitTitle();
    const QStringList notices = importNoticeTexts(l, m_preview.result, m_preview.unknownParts, m_preview.unknownColors);
    // The loop is bounded by both lists, so a mismatch in counts writes no label twice and reads
    // nothing past the end.
    for (qsizetype i = 0; i < m_notices.size() && i < notices.size(); ++i)
        m_notices.at(i)->setText(notices.at(i));
    if (m_destination) {
        m_destinationLabel->setText(l.importDestination());
        m_destination->setSegments({l.importToInventory(), l.importToWanted()},
                                   {QStringLiteral("list"), QStringLiteral("shopping_cart")});
    }
    if (m_fileLocations) {
        m_useFileLocations->setAccessibleName(l.importUseFileLocations());
        m_fileLocationsTitle->setText(l.importUseFileLocations());
        m_fileLocationsLine->setText(
            l.importLocationsMatched(m_preview.matches.matched, m_preview.result.lots.size()));
    }
    if (m_condition) {
        m_conditionLabel->setText(l.importCondition());
        m_condition->setSegments({l.conditionNew(), l.conditionUsed()});
    }
    buttons().constFirst()->setText(l.cancel());
    m_import->setText(l.importButton());
    // This call rewords the summary in the new language.
    refresh();
}

void ImportDialog::setToWanted(bool toWanted)
{
    // The same destination changes nothing. A change also moves the switch, which matters when the
    // call does not come from the switch.
    if (m_preview.toWanted == toWanted)
        return;
    m_preview.toWanted = toWanted;
    if (m_destination)
        m_destination->setSelected(toWanted ? wanted : inventory);
    refresh();
}

InventoryChoices ImportDialog::inventoryChoices() const
{
    // Missing widgets give the neutral choices: no file locations, no default place, and New
    // unless the switch shows Used.
    return {.useFileLocations = m_useFileLocations && m_useFileLocations->isChecked(),
            .defaultPlace = m_place ? m_place->value() : std::nullopt,
            .defaultCondition = m_condition && m_condition->selected() == conditionUsed ? archive::condition::used
                                                                                         : archive::condition::newPart};
}

QStringList ImportDialog::noticeTexts() const
{
    QStringList texts;
    for (const QLabel *notice : m_notices)
        texts.append(notice->text());
    return texts;
}

void ImportDialog::refresh()
{
    if (m_texts)
        m_summary->setText(importSummaryText(*m_texts, languageOf(this), m_preview.result, m_preview.toWanted));
    // Inventory options are hidden, not destroyed, when importing into the wanted list, so they
    // keep their values if the user switches back.
    if (m_inventoryBlock)
        m_inventoryBlock->setVisible(!m_preview.toWanted);
    // Import is disabled during a write and for a file without lots.
    m_import->setEnabled(!isWriting() && !m_preview.result.lots.isEmpty());
    // The content changed height: the dialog follows it.
    updateGeometry();
}

void ImportDialog::import()
{
    const QList<ExchangeLot> &lots = m_preview.result.lots;
    // The same guard ignores a second click while a write runs.
    if (isWriting() || lots.isEmpty())
        return;
    if (m_preview.toWanted) {
        // Wanted rows need no capacity check and are written at once.
        closeAfter(m_providers.archiveRepoProvider().current()->addWanted(wantedImportRows(lots)),
                   WriteAction(WriteAction::importFile, m_providers));
        return;
    }
    // The rows are built once and captured by value, so the capacity check and the write see the
    // same rows.
    const QList<archive::LotImportRow> rows = lotImportRows(lots, m_preview.matches, inventoryChoices());
    closeAfterCheck(
        occupancy::confirmCapacity(this, m_providers, stockChangesOf(rows), WriteAction::importFile),
        [this, rows] { return m_providers.archiveRepoProvider().current()->importLots(rows); },
        WriteAction(WriteAction::importFile, m_providers));
}

void ImportDialog::fitTitle()
{
    if (!m_texts)
        return;
    QLabel *title = titleLabel();
    // Until the dialog is laid out the title has the content's width.
    const int width = title->testAttribute(Qt::WA_Resized) ? title->contentsRect().width() : kContentWidth;
    setTitle(fittedImportTitle(*m_texts, m_preview.fileName, title->fontMetrics(), width));
}

bool ImportDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == titleLabel() && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        QMetaObject::invokeMethod(this, &ImportDialog::fitTitle, Qt::QueuedConnection);
    if (m_useFileLocations && (watched == m_fileLocationsTitle || watched == m_fileLocationsLine)
        && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_useFileLocations->toggle();
        // The click is consumed once it has toggled the box.
        return true;
    }
    return WritingDialog::eventFilter(watched, event);
}

} // namespace kelvara::ui::exchange
