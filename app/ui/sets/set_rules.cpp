/*
 * Turns catalogue counts, search state, build checks, lots and set inventories into the enums,
 * texts and lists that the sets page, the set detail page and the part-out dialog show. Each
 * function holds no state and touches no widget: callers pass in the localizations, the language
 * and the data. The same separator joins set details and lot chip details, and it also splits
 * stored wanted notes in wantsPiecesOf, where copiesMark is stripped again.
 */
#include "ui/sets/set_rules.h"

#include <QSet>
#include <QStringList>

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::sets {

namespace {

// Changing it also changes how wantsPiecesOf splits notes that are already stored.
const QString separator = QStringLiteral(" · ");
// Before the number of copies in a wanted note: a blank and the multiplication sign.
const QString copiesMark = QStringLiteral(" \u00D7");

} // namespace

SetsContent setsContent(const catalog::CatalogStatus *status)
{
    // A null status and any catalogue with at least one set both give the search. Only a loaded
    // status with zero sets picks one of the catalogue offers.
    if (!status || status->sets > 0)
        return SetsContent::search;
    // For example, 0 sets with 5000 parts asks for an update, while 0 of both asks for a download.
    return status->parts > 0 ? SetsContent::setsMissing : SetsContent::catalogMissing;
}

SetsResults setsResults(const QString &query, bool answered, bool failed, bool hasResults)
{
    // A blank or whitespace-only query shows the start state first, even while an older answer is
    // still held.
    if (query.trimmed().isEmpty())
        return SetsResults::start;
    // While the current text waits, the results of an earlier text stay listed. The spinner shows
    // only when there are none.
    if (!answered)
        return hasResults ? SetsResults::list : SetsResults::loading;
    // A failure of the current text wins over any results still held.
    if (failed)
        return SetsResults::failed;
    return hasResults ? SetsResults::list : SetsResults::noResults;
}

QString setDetails(const l10n::AppLocalizations &l, const QString &language, const catalog::SetInfo &info)
{
    QStringList parts{info.set.setNum};
    // Years below 1 are left out, so the number goes straight on to the theme or the pieces.
    if (info.set.year >= 1)
        parts.append(QString::number(info.set.year));
    if (info.themeName)
        parts.append(*info.themeName);
    const qint64 pieces = info.set.numParts;
    // The count goes in twice: raw for choosing the plural, and formatted in the language's
    // digits.
    parts.append(l.setPieces(pieces, formatNumber(language, pieces)));
    return parts.join(separator);
}

QString wantedNote(const QString &setNum, int copies)
{
    // For example, "1234-1" with 3 copies gives "1234-1 ×3", and with 1 copy stays "1234-1".
    return copies > 1 ? setNum + copiesMark + QString::number(copies) : setNum;
}

bool wantsPiecesOf(const QList<archive::WantedItem> &items, const QString &setNum)
{
    for (const archive::WantedItem &item : items) {
        // Each piece is compared after cutting at the copies mark. So "1234-1 ×3" matches
        // "1234-1", but "1234-10" does not.
        for (const QString &piece : item.notes.split(separator)) {
            const qsizetype mark = piece.indexOf(copiesMark);
            if ((mark < 0 ? piece : piece.left(mark)) == setNum)
                return true;
        }
    }
    return false;
}

QList<archive::WantedImportRow> missingWantedRows(const catalog::BuildCheck &check, const QString &note)
{
    QList<archive::WantedImportRow> rows;
    for (const catalog::BuildLine &line : check.lines) {
        if (line.missing() <= 0)
            continue;
        archive::WantedImportRow row;
        row.partNum = line.part.partNum;
        row.colorId = line.part.colorId;
        row.condition = archive::condition::any;
        row.notes = note;
        row.quantity = line.missing();
        rows.append(row);
    }
    return rows;
}

bool showsMissingOnly(std::optional<bool> chosen, const catalog::BuildCheck &check)
{
    // With no choice made, the filter is on. A complete check returns false whatever was chosen.
    return !check.complete() && chosen.value_or(true);
}

QList<catalog::BuildLine> shownLines(const catalog::BuildCheck &check, bool missingOnly)
{
    // Both branches keep the order of check.lines.
    if (!missingOnly)
        return check.lines;
    QList<catalog::BuildLine> lines;
    for (const catalog::BuildLine &line : check.lines) {
        if (line.missing() > 0)
            lines.append(line);
    }
    return lines;
}

QString buildProgressText(const l10n::AppLocalizations &l, const QString &language, const catalog::BuildCheck &check)
{
    if (check.complete())
        return l.buildComplete();
    // The missing pieces go in raw for the plural and formatted for display.
    return l.buildProgress(QString::number(check.percentCovered()), check.missingPieces,
                           formatNumber(language, check.missingPieces), check.missingLines);
}

LotChipLabel lotChipLabel(const l10n::AppLocalizations &l, const QString &language, const archive::LocationTree &tree,
                          const archive::Lot &lot)
{
    // details always starts with the separator, so text() reads like "Box · 12", with " · Used"
    // added only for used lots.
    QString details = separator + formatNumber(language, lot.quantity);
    if (lot.condition == archive::condition::used)
        details += separator + l.conditionUsed();
    if (lot.locationId)
        return {tree.pathOf(*lot.locationId), true, details};
    return {l.noLocation(), false, details};
}

QList<archive::StockBatchItem> partOutItems(const QList<catalog::SetPart> &parts, int copies, bool includeSpares)
{
    QList<archive::StockBatchItem> items;
    items.reserve(parts.size());
    for (const catalog::SetPart &part : parts) {
        // Each kept line stays its own item, so a part and colour listed twice gives two items.
        if (part.isSpare && !includeSpares)
            continue;
        items.append({part.partNum, part.colorId, archive::multiplyQuantities(part.quantity, copies)});
    }
    return items;
}

PartOutTotals partOutTotals(const QList<catalog::SetPart> &parts, int copies, bool includeSpares)
{
    PartOutTotals totals;
    QSet<catalog::PartColorKey> pairs;
    for (const archive::StockBatchItem &item : partOutItems(parts, copies, includeSpares)) {
        totals.pieces = archive::addQuantities(totals.pieces, item.quantity);
        pairs.insert({item.partNum, item.colorId});
    }
    totals.lots = int(pairs.size());
    // Spares are summed from every part, not from the items, so they are counted even when
    // includeSpares is false.
    for (const catalog::SetPart &part : parts) {
        if (part.isSpare)
            totals.spares = archive::addQuantities(totals.spares, archive::multiplyQuantities(part.quantity, copies));
    }
    return totals;
}

QList<archive::StockChange> partOutChanges(const QList<archive::StockBatchItem> &items,
                                           const std::optional<QString> &locationId)
{
    QList<archive::StockChange> changes;
    changes.reserve(items.size());
    // Every change goes to the same locationId, in the items' order.
    for (const archive::StockBatchItem &item : items)
        changes.append({item.quantity, locationId, item.partNum});
    return changes;
}

} // namespace kelvara::ui::sets
