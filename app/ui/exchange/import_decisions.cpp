/*
 * Turns a read exchange file into what the import dialog shows and writes, with no widgets and no
 * shared state. partNumbersOf, unknownPartNumbers and unknownPartsList find and list the part
 * numbers the catalogue lacks. matchRemarks runs once per file, and lotImportRows later indexes
 * its places by lot position. importNotices fixes the order of the notices, and importNoticeText
 * words each one. The row builders fill in defaults from the dialog's choices, stockChangesOf
 * derives the capacity deltas, and fittedImportTitle elides the file name to fit a width.
 */
#include "ui/exchange/import_decisions.h"

#include <algorithm>

#include <QSet>

#include "l10n/app_localizations.h"
#include "ui/shared/formatting.h"

namespace kelvara::ui::exchange {

namespace {

// This cap applies to the part-number list and to both colour lists.
constexpr qsizetype kListedUnknownParts = 5;
// A colour a file writes as a long text is named by its start.
constexpr qsizetype kColorTextLength = 16;

// A character that shows nothing, or no more than a plain blank would: a format or control
// character (a byte-order mark, a zero-width space), a blank or separator other than U+0020, a
// surrogate without its pair, a noncharacter.
bool showsNothing(char32_t code)
{
    // Format, control, surrogate, line and paragraph separator characters always count as
    // invisible.
    switch (QChar::category(code)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        // A space separator counts as invisible unless it is the plain blank; U+00A0, for example,
        // is written out.
        return code != U' ';
    default:
        // Characters of every other category count only when they are noncharacters, such as
        // U+FFFF.
        return QChar::isNonCharacter(code);
    }
}

// The part number with each character that shows nothing written as its code point
// ("3001<U+FEFF>"), so that it is not taken for a number the catalogue has.
QString visiblePartNumber(const QString &partNum)
{
    QString shown;
    shown.reserve(partNum.size());
    for (qsizetype i = 0; i < partNum.size(); ++i) {
        const QChar c = partNum.at(i);
        // A pair needs a high surrogate followed by a low one. A lone surrogate is tested as its
        // own code unit, and showsNothing marks it invisible.
        const bool pair = c.isHighSurrogate() && i + 1 < partNum.size() && partNum.at(i + 1).isLowSurrogate();
        // For example, the units D83D and DE00 combine to U+1F600.
        const char32_t code = pair ? QChar::surrogateToUcs4(c, partNum.at(i + 1)) : c.unicode();
        // The code is padded to at least four hex digits and uppercased, so U+A0 becomes
        // "<U+00A0>".
        if (showsNothing(code))
            shown += QStringLiteral("<U+%1>").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += pair ? partNum.mid(i, 2) : QString(c);
        // This skips the low half that has already been consumed.
        if (pair)
            ++i;
    }
    return shown;
}

} // namespace

QStringList partNumbersOf(const QList<ExchangeLot> &lots)
{
    // The set answers membership, and the list keeps the order of first appearance; later
    // duplicates are dropped.
    QStringList partNums;
    QSet<QString> seen;
    for (const ExchangeLot &lot : lots)
        if (!seen.contains(lot.partNum)) {
            seen.insert(lot.partNum);
            partNums.append(lot.partNum);
        }
    return partNums;
}

QStringList unknownPartNumbers(const QStringList &partNums, const QHash<QString, catalog::CatalogPart> &known)
{
    QStringList unknown;
    for (const QString &partNum : partNums)
        if (!known.contains(partNum))
            unknown.append(partNum);
    return unknown;
}

QString unknownPartsList(const QStringList &unknown)
{
    QStringList sorted = unknown;
    // QString's own order compares UTF-16 code units: "A1" before "a1".
    std::sort(sorted.begin(), sorted.end());
    QStringList shown;
    // Sorting uses the raw numbers, and only the first five sorted numbers are made visible. mid()
    // also copes with fewer than five.
    for (const QString &partNum : sorted.mid(0, kListedUnknownParts))
        shown.append(visiblePartNumber(partNum));
    QString list = shown.join(QStringLiteral(", "));
    // Adds "…" only when six or more numbers exist.
    if (sorted.size() > kListedUnknownParts)
        list += QStringLiteral("…");
    return list;
}

RemarkMatches matchRemarks(const QList<ExchangeLot> &lots, const kelvara::exchange::LocationMatcher &matcher)
{
    RemarkMatches matches;
    // Each lot gets an entry, even one with empty remarks, so places[i] always belongs to lot i.
    matches.places.reserve(lots.size());
    for (const ExchangeLot &lot : lots) {
        // Lots with remarks are counted before matching, so a lot whose remarks match no place
        // still counts here.
        if (!lot.remarks.isEmpty())
            ++matches.withRemarks;
        std::optional<QString> place = matcher.match(lot.remarks);
        if (place)
            ++matches.matched;
        matches.places.append(std::move(place));
    }
    return matches;
}

bool lacksCondition(const QList<ExchangeLot> &lots)
{
    return std::any_of(lots.begin(), lots.end(), [](const ExchangeLot &lot) { return !lot.condition; });
}

QString joinNotes(const QStringList &texts)
{
    QStringList kept;
    // Empty texts are dropped so that no separator dangles: {"", "box 3"} gives "box 3".
    for (const QString &text : texts)
        if (!text.isEmpty())
            kept.append(text);
    return kept.join(QStringLiteral(" · "));
}

QList<archive::LotImportRow> lotImportRows(const QList<ExchangeLot> &lots, const RemarkMatches &matches,
                                           const InventoryChoices &choices)
{
    QList<archive::LotImportRow> rows;
    rows.reserve(lots.size());
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const ExchangeLot &lot = lots.at(i);
        // A lot has its own place only when file locations are in use and a match exists at its
        // index. The size check covers matches that hold fewer entries than there are lots.
        const std::optional<QString> own =
            choices.useFileLocations && i < matches.places.size() ? matches.places.at(i) : std::nullopt;
        // Remarks that found no place would be lost with the lot in the default place: they go
        // into its notes. Without the file's locations the user has said they do not matter.
        const bool keepRemarks = choices.useFileLocations && !own;
        // Example: with file locations on, remarks "shelf A" that match nothing, and notes "old",
        // the row goes to the default place with notes "old · shelf A".
        rows.append({.partNum = lot.partNum,
                     .colorId = lot.colorId,
                     .condition = lot.condition.value_or(choices.defaultCondition),
                     .locationId = own ? own : choices.defaultPlace,
                     .notes = joinNotes({lot.notes, keepRemarks ? lot.remarks : QString()}),
                     .quantity = lot.quantity});
    }
    return rows;
}

QList<archive::WantedImportRow> wantedImportRows(const QList<ExchangeLot> &lots)
{
    QList<archive::WantedImportRow> rows;
    rows.reserve(lots.size());
    // A lot's remarks are dropped when they repeat its notes, so the same text does not appear
    // twice.
    for (const ExchangeLot &lot : lots)
        rows.append({.partNum = lot.partNum,
                     .colorId = lot.colorId,
                     .condition = lot.condition.value_or(archive::condition::any),
                     .notes = joinNotes({lot.notes, lot.remarks == lot.notes ? QString() : lot.remarks}),
                     .quantity = lot.quantity});
    return rows;
}

QList<archive::StockChange> stockChangesOf(const QList<archive::LotImportRow> &rows)
{
    QList<archive::StockChange> changes;
    changes.reserve(rows.size());
    for (const archive::LotImportRow &row : rows)
        changes.append({.delta = row.quantity, .locationId = row.locationId, .partNum = row.partNum});
    return changes;
}

QString importSummaryText(const l10n::AppLocalizations &l, const QString &languageCode,
                          const ExchangeReadResult &result, bool toWanted)
{
    // An empty file reads the same whether it goes to the inventory or to the wanted list.
    if (result.lots.isEmpty())
        return l.importNothing();
    // The raw count chooses the plural form, and the formatted text gives the digits for the
    // language.
    const qint64 pieces = result.pieces();
    const QString piecesText = formatNumber(languageCode, pieces);
    return toWanted ? l.importWantedSummary(result.lots.size(), pieces, piecesText)
                    : l.importSummary(result.lots.size(), pieces, piecesText);
}

UnknownCatalogColors unknownCatalogColors(const QList<ExchangeLot> &lots, const QSet<int> &known)
{
    UnknownCatalogColors unknown;
    QSet<int> seen;
    for (const ExchangeLot &lot : lots) {
        // Example: colours 5, 99, 99, 7 with known {5, 7} give ids [99] and lots 2.
        if (known.contains(lot.colorId))
            continue;
        ++unknown.lots;
        if (!seen.contains(lot.colorId)) {
            seen.insert(lot.colorId);
            unknown.ids.append(lot.colorId);
        }
    }
    return unknown;
}

QList<ImportNotice> importNotices(const ExchangeReadResult &result, const QStringList &unknownParts,
                                  const UnknownCatalogColors &unknownColors)
{
    QList<ImportNotice> notices;
    // The wanted-list notice always comes first and carries no count.
    if (result.isWantedList)
        notices.append({ImportNoticeKind::wantedList, 0, {}, {}});
    // This array fixes the order of the left-out kinds. Only kinds with a nonzero count produce a
    // notice, and only unknown BrickLink colours carry their colour list.
    const std::pair<ImportNoticeKind, qsizetype> leftOut[] = {
        {ImportNoticeKind::notParts, result.skippedItems},
        {ImportNoticeKind::zeroQuantity, result.zeroQuantity},
        {ImportNoticeKind::unknownBrickLinkColors, result.unknownColors},
        {ImportNoticeKind::invalidItems, result.invalidItems},
    };
    for (const auto &[kind, count] : leftOut)
        if (count > 0)
            notices.append({kind, count, {},
                            kind == ImportNoticeKind::unknownBrickLinkColors ? result.unknownColorLots
                                                                             : QList<kelvara::exchange::UnknownColor>()});
    // Catalogue colours are listed as "#id", first five ids, with "…" after them when there are
    // more.
    if (unknownColors.lots > 0) {
        QStringList ids;
        for (const int id : unknownColors.ids.mid(0, kListedUnknownParts))
            ids.append(QLatin1Char('#') + QString::number(id));
        QString list = ids.join(QStringLiteral(", "));
        if (unknownColors.ids.size() > kListedUnknownParts)
            list += QStringLiteral("…");
        notices.append({ImportNoticeKind::colorsNotInCatalog, unknownColors.lots, list, {}});
    }
    // Parts the catalogue lacks always come last.
    if (!unknownParts.isEmpty())
        notices.append({ImportNoticeKind::partsNotInCatalog, unknownParts.size(), unknownPartsList(unknownParts), {}});
    return notices;
}

QString importNoticeText(const l10n::AppLocalizations &l, const ImportNotice &notice)
{
    // Each kind has its own text. The trailing return is reached only by a value outside the enum.
    switch (notice.kind) {
    case ImportNoticeKind::wantedList:
        return l.importWantedDetected();
    case ImportNoticeKind::notParts:
        return l.importSkippedItems(notice.count);
    case ImportNoticeKind::zeroQuantity:
        return l.importZeroQuantity(notice.count);
    case ImportNoticeKind::unknownBrickLinkColors:
        return l.importUnknownColors(notice.count, unknownColorsList(l, notice.colors));
    case ImportNoticeKind::invalidItems:
        return l.importInvalidItems(notice.count);
    case ImportNoticeKind::colorsNotInCatalog:
        return l.importUnknownCatalogColors(notice.count, notice.list);
    case ImportNoticeKind::partsNotInCatalog:
        return l.importUnknownParts(notice.count, notice.list);
    }
    return {};
}

QString unknownColorsList(const l10n::AppLocalizations &l, const QList<kelvara::exchange::UnknownColor> &colors)
{
    QStringList named;
    for (const kelvara::exchange::UnknownColor &unknown : colors.mid(0, kListedUnknownParts)) {
        bool number = false;
        // A colour that parses as a whole number is shown as "#30". Any other text is shown as the
        // file writes it.
        unknown.color.toLongLong(&number);
        QString color = number ? QLatin1Char('#') + unknown.color : unknown.color;
        // A text longer than 16 units keeps 15 and gains "…". If unit 14 is a high surrogate, it
        // keeps 14, so a surrogate pair is not split.
        if (!number && color.size() > kColorTextLength) {
            qsizetype cut = kColorTextLength - 1;
            if (color.at(cut - 1).isHighSurrogate())
                --cut; // never half a character
            color = color.left(cut) + QStringLiteral("…");
        }
        // With one colour the notice's count is its count.
        named.append(colors.size() > 1 ? l.importUnknownColorLots(color, unknown.lots) : color);
    }
    QString list = named.join(QStringLiteral(", "));
    // The "…" depends on the full number of colours, not on the five shown.
    if (colors.size() > kListedUnknownParts)
        list += QStringLiteral("…");
    return list;
}

QStringList importNoticeTexts(const l10n::AppLocalizations &l, const ExchangeReadResult &result,
                              const QStringList &unknownParts, const UnknownCatalogColors &unknownColors)
{
    QStringList texts;
    // The dialog builds one label per notice from the same importNotices call, so text i lands on
    // label i.
    for (const ImportNotice &notice : importNotices(result, unknownParts, unknownColors))
        texts.append(importNoticeText(l, notice));
    return texts;
}

QString fittedImportTitle(const l10n::AppLocalizations &l, const QString &fileName, const QFontMetrics &metrics,
                          int width)
{
    // A title that already fits is returned whole.
    const QString whole = l.importTitle(fileName);
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // The room the name has beside the rest of the title; shrunk further should the joined
    // text still come out a little wider (kerning across the joins).
    int room = width - metrics.horizontalAdvance(l.importTitle(QString()));
    QString title;
    do {
        // std::max keeps the width passed to elidedText from going negative on the last tries.
        title = l.importTitle(metrics.elidedText(fileName, Qt::ElideMiddle, std::max(room, 0)));
        room -= 4;
    } while (metrics.horizontalAdvance(title) > width && room > 0);
    return title;
}

} // namespace kelvara::ui::exchange
