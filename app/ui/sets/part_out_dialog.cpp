/*
 * Builds the part-out dialog and keeps its Add button, spares box and summary in step with the
 * chosen place, condition and spares flag. The constructor wires the controls to refresh. It then
 * refreshes before any text exists and asks the place dropdown to start where the set's parts
 * already lie. refresh recomputes the totals from the parts, copies and spares flag on every call;
 * retranslate stores the texts and refreshes again. confirm takes a snapshot of the choices and
 * hands the capacity check and the batch write to the base dialog; showPartOut turns the answer
 * into a PartOutResult.
 */
#include "ui/sets/part_out_dialog.h"

#include <utility>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "data/archive/archive_repository.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/sets/set_rules.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::sets {

namespace {

constexpr int contentWidth = 460;

// The condition codes of the switch's segments, in order.
const QStringList conditionCodes{archive::condition::newPart, archive::condition::used};

} // namespace

PartOutDialog::PartOutDialog(Providers &providers, const catalog::SetInfo &info, const QList<catalog::SetPart> &parts,
                             int copies, const archive::LocationTree &tree, QWidget *parent)
    : WritingDialog(parent)
    , m_providers(providers)
    , m_info(info)
    , m_parts(parts)
    , m_copies(copies)
    , m_condition(archive::condition::newPart)
{
    setIcon(QStringLiteral("call_split"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_location = new LocationDropdown(tree, std::nullopt, content);
    // The dropdown starts with nothing chosen, so Add stays disabled until startWhereThePartsLie
    // or the user picks a place.
    m_location->startAt(std::nullopt);
    column->addWidget(m_location);
    column->addSpacing(16);
    m_conditionSwitch = new SegmentedSwitch(content);
    column->addWidget(m_conditionSwitch, 0, Qt::AlignLeft);
    column->addSpacing(8);
    m_spares = new QCheckBox(content);
    m_spares->setChecked(m_includeSpares);
    column->addWidget(m_spares);
    column->addSpacing(8);
    m_summary = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
    column->addWidget(m_summary);
    setContent(content);
    setContentWidth(contentWidth);

    m_cancel = addCancelButton(QString());
    m_add = addButton(QString(), ButtonKind::filled);

    connect(m_location, &LocationDropdown::changed, this, &PartOutDialog::refresh);
    connect(m_conditionSwitch, &SegmentedSwitch::chosen, this,
            [this](int index) { m_condition = conditionCodes.value(index, m_condition); });
    connect(m_spares, &QCheckBox::toggled, this, [this](bool checked) {
        m_includeSpares = checked;
        refresh();
    });
    connect(m_add, &QPushButton::clicked, this, &PartOutDialog::confirm);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { retranslate(l); });
    // `m_texts` may still be null here. In that case refresh sets only the enabled and visible
    // states and the switch's selection.
    refresh();
    startWhereThePartsLie();
}

void PartOutDialog::startWhereThePartsLie()
{
    // Where each part of the set already lies, as quick-add suggests it.
    QList<archive::PartInColor> parts;
    // Each (part, colour) pair is asked about once, however many copies or spare lines repeat it.
    // Spares are always included here, so their places count too.
    QSet<std::pair<QString, int>> seen;
    for (const archive::StockBatchItem &item : partOutItems(m_parts, m_copies, true)) {
        if (!seen.contains({item.partNum, item.colorId})) {
            seen.insert({item.partNum, item.colorId});
            parts.append({item.partNum, item.colorId});
        }
    }
    // This is connected after the constructor's first refresh, so Add's state is recomputed once
    // the dropdown has started at the shared place.
    connect(m_location, &LocationDropdown::started, this, &PartOutDialog::refresh);
    m_location->startAtSharedPlace(m_providers.archiveRepoProvider().current()->existingLocationsFor(parts));
}

void PartOutDialog::retranslate(const l10n::AppLocalizations &l)
{
    m_texts = &l;
    setTitle(l.partOutTitle(m_info.set.name));
    m_conditionSwitch->setSegments({l.conditionNew(), l.conditionUsed()});
    m_cancel->setText(l.cancel());
    m_add->setText(l.add());
    refresh();
}

void PartOutDialog::refresh()
{
    const PartOutTotals totals = partOutTotals(m_parts, m_copies, m_includeSpares);
    m_add->setEnabled(!isWriting() && totals.pieces != 0 && m_location->hasChoice());
    m_spares->setVisible(totals.spares >= 1);
    // A condition missing from the list gives an indexOf of -1, which is held to 0, the first
    // segment.
    m_conditionSwitch->setSelected(int(std::max<qsizetype>(0, conditionCodes.indexOf(m_condition))));
    if (!m_texts)
        return;
    const QString language = languageOf(this);
    m_spares->setText(buttonText(m_texts->partOutIncludeSpares(formatNumber(language, totals.spares))));
    m_summary->setText(m_texts->partOutSummary(totals.pieces, formatNumber(language, totals.pieces), totals.lots));
}

void PartOutDialog::confirm()
{
    const QList<archive::StockBatchItem> items = partOutItems(m_parts, m_copies, m_includeSpares);
    const qint64 pieces = partOutTotals(m_parts, m_copies, m_includeSpares).pieces;
    // These are the same conditions that enable Add, tested again at the click. Without pieces,
    // without a place choice or during a write, confirm does nothing.
    if (isWriting() || pieces == 0 || !m_location->hasChoice())
        return;
    // What the user chose at the click, whatever happens meanwhile.
    const std::optional<QString> locationId = m_location->value();
    const QString condition = m_condition;
    // The capacity check and the write use the same items and place. The lambda holds copies of
    // them, so later changes to the controls do not reach it.
    closeAfterCheck(occupancy::confirmCapacity(this, m_providers, partOutChanges(items, locationId), WriteAction::partOut),
                    [this, items, condition, locationId] {
                        return m_providers.archiveRepoProvider().current()->addStockBatch(items, condition,
                                                                                          locationId);
                    },
                    WriteAction(WriteAction::partOut, m_providers),
                    QVariant::fromValue(PartOutResult{locationId, pieces}));
}

QFuture<std::optional<PartOutResult>> showPartOut(QWidget *context, Providers &providers,
                                                  const catalog::SetInfo &info,
                                                  const QList<catalog::SetPart> &parts, int copies,
                                                  const archive::LocationTree &tree)
{
    return showDialog(context, new PartOutDialog(providers, info, parts, copies, tree))
        .then([](const QVariant &answer) -> std::optional<PartOutResult> {
            // Any answer that does not hold a PartOutResult, such as closing without adding,
            // becomes none.
            if (!answer.canConvert<PartOutResult>())
                return std::nullopt;
            return answer.value<PartOutResult>();
        });
}

} // namespace kelvara::ui::sets
