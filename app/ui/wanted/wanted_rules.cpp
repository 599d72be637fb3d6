/*
 * Plain functions over lists of WantedRow, called by the page, its tiles and its dialogs. They
 * filter by search words, sum pieces with saturation, build a tile's text lines, prune and collect
 * the selection, compare the editor's fields and turn the selected rows into receipts and stock
 * changes. None of them keeps state: each takes the rows and returns a new value.
 */
#include "ui/wanted/wanted_rules.h"

#include <algorithm>
#include <limits>

#include <QRegularExpression>

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"
#include "ui/shared/quantity_field.h"

namespace kelvara::ui::wanted {

namespace {

// Sums of quantities stop at the qint64 maximum instead of wrapping; for example, the maximum plus
// 5 gives the maximum.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return qAddOverflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

} // namespace

QString wantedConditionLabel(const l10n::AppLocalizations &l, const QString &condition)
{
    // Any code other than the two fixed ones, the empty one included, falls to Any.
    if (condition == archive::condition::newPart)
        return l.conditionNew();
    if (condition == archive::condition::used)
        return l.conditionUsed();
    return l.conditionAny();
}

QList<qsizetype> visibleWantedRows(const QList<WantedRow> &rows, const QString &query)
{
    const QStringList words = searchWords(query);
    QList<qsizetype> visible;
    // Reserved for the case where every row is shown.
    visible.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (words.isEmpty() || matchesSearch(rows[i].searchText(), words))
            visible.append(i);
    }
    return visible;
}

WantedSummary summarizeWanted(const QList<WantedRow> &rows, const QList<qsizetype> &visible)
{
    // rows counts the visible positions, and pieces sums only their quantities.
    WantedSummary summary{visible.size(), 0};
    for (const qsizetype i : visible)
        summary.pieces = saturatingAdd(summary.pieces, rows.at(i).item.quantity);
    return summary;
}

QString wantedColorLine(const WantedRow &row)
{
    return row.colorName() + QStringLiteral(" · ") + row.item.partNum;
}

QString wantedNoteLine(const QString &notes)
{
    // Compiled once. Splits at CR, LF and the Unicode line and paragraph separators, so "\r\n"
    // leaves an empty part, which is skipped.
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    // Lines of blanks only are skipped by the trim check too, so "\n  \n foo " gives "foo".
    for (const QString &line : notes.split(lineBreak, Qt::SkipEmptyParts)) {
        if (const QString text = line.trimmed(); !text.isEmpty())
            return text;
    }
    return {};
}

QString wantedSecondLine(const l10n::AppLocalizations &l, const QString &languageCode, const WantedRow &row)
{
    QStringList parts;
    if (row.have > 0)
        parts << l.wantedHave(formatNumber(languageCode, row.have));
    if (const QString notes = wantedNoteLine(row.item.notes); !notes.isEmpty())
        parts << notes;
    return parts.join(QStringLiteral(" · "));
}

Selection prunedWantedSelection(const Selection &selection, const QList<WantedRow> &rows)
{
    // No selection mode stays none.
    if (!selection)
        return selection;
    QSet<QString> existing;
    existing.reserve(rows.size());
    for (const WantedRow &row : rows)
        existing.insert(row.item.id);
    return prunedSelection(selection, existing, EmptiedSelection::endMode);
}

QList<WantedRow> selectedWantedRows(const QList<WantedRow> &rows, const Selection &selection)
{
    QList<WantedRow> selected;
    if (!selection)
        return selected;
    // Follows list order, not selection order; ids with no row drop out.
    for (const WantedRow &row : rows) {
        if (selection->contains(row.item.id))
            selected.append(row);
    }
    return selected;
}

std::optional<WantedFieldChanges> wantedEditorChanges(const archive::WantedItem &opened,
                                                      const WantedEditorInput &input)
{
    WantedFieldChanges changes;
    // Text left as it was changes nothing, even when the row's quantity is out of range. Text that
    // was typed but refused rejects the whole edit.
    if (const QuantityEdit quantity = quantityEdit(opened.quantity, input.quantityText); !quantity.untouched) {
        if (!quantity.typed)
            return std::nullopt;
        changes.quantity = *quantity.typed;
    }
    if (input.condition != opened.condition)
        changes.condition = input.condition;
    // Compared untrimmed but written trimmed: changing "abc" to "abc " counts as a change that
    // writes back "abc".
    if (input.notes != opened.notes)
        changes.notes = input.notes.trimmed();
    return changes;
}

archive::WantedItem editedWantedItem(const archive::WantedItem &current, const WantedFieldChanges &changes)
{
    // Fields without a change keep current's value, including values changed elsewhere meanwhile.
    archive::WantedItem item = current;
    if (changes.quantity)
        item.quantity = *changes.quantity;
    if (changes.condition)
        item.condition = *changes.condition;
    if (changes.notes)
        item.notes = *changes.notes;
    return item;
}

qint64 wantedPieces(const QList<WantedRow> &rows)
{
    qint64 pieces = 0;
    for (const WantedRow &row : rows)
        pieces = saturatingAdd(pieces, row.item.quantity);
    return pieces;
}

bool hasAnyCondition(const QList<WantedRow> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const WantedRow &row) {
        // Any code other than N or U counts as any condition, matching wantedConditionLabel.
        return row.item.condition != archive::condition::newPart && row.item.condition != archive::condition::used;
    });
}

QMap<QString, archive::WantedReceipt> wantedReceipts(const QList<WantedRow> &rows, const QString &anyCondition)
{
    QMap<QString, archive::WantedReceipt> receipts;
    for (const WantedRow &row : rows) {
        const QString &wanted = row.item.condition;
        const bool fixed = wanted == archive::condition::newPart || wanted == archive::condition::used;
        // Keyed by row id: a row wanted in "U" is received as "U", and one wanted in any condition
        // is received in anyCondition.
        receipts.insert(row.item.id, {fixed ? wanted : anyCondition, row.item.quantity});
    }
    return receipts;
}

QList<archive::StockChange> receiveChanges(const QList<WantedRow> &rows, const std::optional<QString> &locationId)
{
    QList<archive::StockChange> changes;
    changes.reserve(rows.size());
    for (const WantedRow &row : rows)
        changes.append({row.item.quantity, locationId, row.item.partNum});
    return changes;
}

} // namespace kelvara::ui::wanted
