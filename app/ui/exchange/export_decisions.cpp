/*
 * Works out, without widgets, what the inventory and wanted-list exports need. It filters rows by
 * id and turns them into ExchangeLots. It builds the offered and final file names. It scans the
 * colours a BrickLink or BrickStore file cannot carry, or would read back under another id, and
 * turns those findings into the question asked before writing. It also builds the message after
 * writing. Shared templates take a lambda that picks the id or item out of a row, so one body
 * serves both InventoryRow and WantedRow.
 */
#include "ui/exchange/export_decisions.h"

#include <QDir>
#include <QSet>

#include "data/archive/archive_records.h"
#include "data/exchange/color_table.h"
#include "data/exchange/exchange_io.h"
#include "l10n/app_localizations.h"

namespace kelvara::ui::exchange {

namespace {

// Keeps row order; `idOf` supplies the key compared against `ids`.
template<class Row, class IdOf>
QList<Row> selected(const QList<Row> &rows, const std::optional<QSet<QString>> &ids, IdOf idOf)
{
    // No set means no filter, while an empty set keeps no row at all.
    if (!ids)
        return rows;
    QList<Row> kept;
    for (const Row &row : rows)
        if (ids->contains(idOf(row)))
            kept.append(row);
    return kept;
}

// What was left out of the file, after a blank; empty when nothing was. The wanted list counts
// rows, not lots.
QString skippedText(const l10n::AppLocalizations &l, const ExchangeWriteResult &result, bool wantedRows)
{
    // Each part starts with a blank so the result can follow the done sentence directly; with no
    // skipped colours or parts it stays empty.
    QString text;
    if (result.skippedColors > 0)
        text += QLatin1Char(' ')
            + (wantedRows ? l.wantedSkippedColors(result.skippedColors) : l.exportSkippedColors(result.skippedColors));
    if (result.skippedParts > 0)
        text += QLatin1Char(' ')
            + (wantedRows ? l.wantedSkippedParts(result.skippedParts) : l.exportSkippedParts(result.skippedParts));
    return text;
}

// How many distinct part and colour pairs are named in the examples before the rest are folded
// into "…".
constexpr qsizetype kUnwritableExamples = 3;

// Rows of either list, each with its part number, colour id and name and quantity.
template<class Row, class ItemOf>
UnwritableColors unwritableColorsOf(const QList<Row> &rows, ItemOf itemOf)
{
    UnwritableColors found;
    QSet<std::pair<QString, int>> named;
    QStringList examples;
    bool more = false;
    for (const Row &row : rows) {
        const auto &item = itemOf(row);
        // A colour with a BrickLink id never counts as unwritable. It adds to `writable` only when
        // the part number can also be written, so a row can be neither.
        if (kelvara::exchange::bricklinkColorOf(item.colorId)) {
            if (kelvara::exchange::io::isExchangeablePartNumber(item.partNum))
                ++found.writable;
            continue;
        }
        ++found.lots;
        found.pieces = archive::addQuantities(found.pieces, item.quantity);
        const std::pair<QString, int> pair(item.partNum, item.colorId);
        // Lots and pieces count every unwritable row, but the examples name each part and colour
        // pair once. For example, 3001 in colour 5 twice (2 and 3 pieces), then 3002 in colour 5
        // once, gives 3 lots, the 5 pieces plus the third row's, and two examples.
        if (named.contains(pair))
            continue;
        named.insert(pair);
        // Once three pairs are named, any later new pair only sets `more`, so the text ends in ",
        // …".
        if (examples.size() < kUnwritableExamples)
            examples.append(item.partNum + QLatin1Char(' ') + row.colorName());
        else
            more = true;
    }
    found.examples = examples.join(QStringLiteral(", ")) + (more ? QStringLiteral(", …") : QString());
    return found;
}

template<class Row, class ItemOf>
QList<RecoloredColor> recoloredColorsOf(const QList<Row> &rows, ItemOf itemOf,
                                        const QHash<int, catalog::CatalogColor> &names)
{
    QList<RecoloredColor> found;
    // Maps a colour id to its entry's position in `found`, so each colour gets one entry, placed
    // where its first row is.
    QHash<int, qsizetype> index;
    for (const Row &row : rows) {
        const int color = itemOf(row).colorId;
        const std::optional<int> readBack = kelvara::exchange::readBackColorOf(color);
        // No read-back id, or a read-back id equal to the colour, means the colour survives the
        // round trip.
        if (!readBack || *readBack == color)
            continue;
        auto at = index.constFind(color);
        if (at == index.constEnd()) {
            const auto known = names.constFind(*readBack);
            at = index.insert(color, found.size());
            // The entry starts at zero lots; the increment below counts this first row too. It
            // uses the read-back colour's catalogue name, or "#" and its number.
            found.append({row.colorName(),
                          known != names.constEnd() ? known->name : QLatin1Char('#') + QString::number(*readBack), 0});
        }
        ++found[*at].lots;
    }
    return found;
}

} // namespace

QString exchangeFormatLabel(const l10n::AppLocalizations &l, ExchangeFormat format)
{
    switch (format) {
    case ExchangeFormat::brickStore:
        return l.exchangeFormatBrickStore();
    case ExchangeFormat::brickLinkXml:
        return l.exchangeFormatBrickLink();
    case ExchangeFormat::rebrickableCsv:
        return l.exchangeFormatRebrickable();
    }
    // Only for a value outside the enumerators; the help text below falls back the same way.
    return {};
}

QString exchangeFormatHelp(const l10n::AppLocalizations &l, ExchangeFormat format)
{
    switch (format) {
    case ExchangeFormat::brickStore:
        return l.exchangeFormatBrickStoreHelp();
    case ExchangeFormat::brickLinkXml:
        return l.exchangeFormatBrickLinkHelp();
    case ExchangeFormat::rebrickableCsv:
        return l.exchangeFormatRebrickableHelp();
    }
    return {};
}

ExchangeFormat exchangeFormatOf(WantedFormat format)
{
    // Every form other than the BrickLink one is written as a Rebrickable CSV.
    return format == WantedFormat::brickLink ? ExchangeFormat::brickLinkXml : ExchangeFormat::rebrickableCsv;
}

QList<InventoryRow> selectedLots(const QList<InventoryRow> &rows, const std::optional<QSet<QString>> &ids)
{
    return selected(rows, ids, [](const InventoryRow &row) { return row.lot.id; });
}

QList<WantedRow> selectedWanted(const QList<WantedRow> &rows, const std::optional<QSet<QString>> &ids)
{
    return selected(rows, ids, [](const WantedRow &row) { return row.item.id; });
}

QList<ExchangeLot> exchangeLotsOf(const QList<InventoryRow> &rows)
{
    QList<ExchangeLot> lots;
    lots.reserve(rows.size());
    for (const InventoryRow &row : rows)
        lots.append({.partNum = row.lot.partNum,
                     .colorId = row.lot.colorId,
                     .quantity = row.lot.quantity,
                     .condition = row.lot.condition,
                     .remarks = row.locationPath.value_or(QString()),
                     .notes = row.lot.notes,
                     .name = row.part ? row.part->name : QString()});
    return lots;
}

QList<ExchangeLot> exchangeLotsOf(const QList<WantedRow> &rows)
{
    QList<ExchangeLot> lots;
    lots.reserve(rows.size());
    for (const WantedRow &row : rows) {
        const QString &condition = row.item.condition;
        lots.append({.partNum = row.item.partNum,
                     .colorId = row.item.colorId,
                     .quantity = row.item.quantity,
                     .condition = condition == archive::condition::any ? std::nullopt : std::optional(condition),
                     .remarks = QString(),
                     .notes = row.item.notes,
                     .name = row.part ? row.part->name : QString()});
    }
    return lots;
}

QString suggestedFileName(const QString &stem, const QString &extension)
{
    return stem + QLatin1Char('.') + extension;
}

QString exportPath(const QString &chosen, const QString &extension)
{
    const QString ending = QLatin1Char('.') + extension;
    // Both sides are lowercased only for the test. The returned path keeps the user's casing.
    return chosen.toLower().endsWith(ending.toLower()) ? chosen : chosen + ending;
}

UnwritableColors unwritableColors(const QList<InventoryRow> &rows)
{
    return unwritableColorsOf(rows, [](const InventoryRow &row) -> const archive::Lot & { return row.lot; });
}

UnwritableColors unwritableColors(const QList<WantedRow> &rows)
{
    return unwritableColorsOf(rows, [](const WantedRow &row) -> const archive::WantedItem & { return row.item; });
}

QList<RecoloredColor> recoloredColors(const QList<InventoryRow> &rows, const QHash<int, catalog::CatalogColor> &names)
{
    return recoloredColorsOf(rows, [](const InventoryRow &row) -> const archive::Lot & { return row.lot; }, names);
}

QList<RecoloredColor> recoloredColors(const QList<WantedRow> &rows, const QHash<int, catalog::CatalogColor> &names)
{
    return recoloredColorsOf(rows, [](const WantedRow &row) -> const archive::WantedItem & { return row.item; }, names);
}

bool limitsColors(ExchangeFormat format)
{
    return format != ExchangeFormat::rebrickableCsv;
}

QString unwritableColorsText(const l10n::AppLocalizations &l, const UnwritableColors &found, bool wantedRows)
{
    return wantedRows ? l.wantedUnwritableColors(found.lots, found.pieces, found.examples)
                      : l.exportUnwritableColors(found.lots, found.pieces, found.examples);
}

std::optional<ColorsQuestion> colorsQuestion(const l10n::AppLocalizations &l, const UnwritableColors &found,
                                             const QList<RecoloredColor> &recolored, bool wantedRows)
{
    // Neither left-out nor recoloured rows: the export goes ahead without a question.
    if (found.lots == 0 && recolored.isEmpty())
        return std::nullopt;
    QStringList changed;
    for (const RecoloredColor &color : recolored)
        changed.append(wantedRows ? l.wantedRecolored(color.lots, color.color, color.readBack)
                                  : l.exportRecolored(color.lots, color.color, color.readBack));
    // The closing note is added only under at least one recoloured line.
    if (!changed.isEmpty())
        changed.append(l.exportRecoloredNote());
    // Only recolourings: everything is written, so the question only confirms with the export
    // label.
    if (found.lots == 0)
        return ColorsQuestion{l.exportRecoloredTitle(), changed.join(QLatin1Char('\n')), l.export_()};
    QString message = unwritableColorsText(l, found, wantedRows);
    // Nothing can be written: no confirm label, `writesSomething` false, and the recoloured lines
    // are dropped since nothing would be read back.
    if (found.writable == 0)
        return ColorsQuestion{wantedRows ? l.wantedNothingWritableTitle() : l.exportNothingWritableTitle(), message,
                              QString(), false};
    // Both cases, for example 2 rows left out and 5 writable with one colour recoloured: the
    // unwritable text, a blank line, then the recoloured line and its note, confirmed by "write
    // the rest".
    if (!changed.isEmpty())
        message += QStringLiteral("\n\n") + changed.join(QLatin1Char('\n'));
    return ColorsQuestion{wantedRows ? l.wantedUnwritableTitle() : l.exportUnwritableTitle(), message,
                          l.exportWriteRest()};
}

QString exportDoneText(const l10n::AppLocalizations &l, const ExchangeWriteResult &result, const QString &path)
{
    // Lot wording, whereas both wanted-list texts pass true for row wording; the path is shown
    // with the platform's separators.
    return l.exportDone(result.written, QDir::toNativeSeparators(path)) + skippedText(l, result, false);
}

QString wantedSavedText(const l10n::AppLocalizations &l, const ExchangeWriteResult &result, const QString &path)
{
    return l.wantedExported(result.written, QDir::toNativeSeparators(path)) + skippedText(l, result, true);
}

QString wantedCopiedText(const l10n::AppLocalizations &l, const ExchangeWriteResult &result)
{
    return l.wantedCopied(result.written) + skippedText(l, result, true);
}

} // namespace kelvara::ui::exchange
