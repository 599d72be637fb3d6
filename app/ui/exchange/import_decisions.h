#pragma once

#include <optional>

#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/archive/archive_inputs.h"
#include "data/archive/occupancy.h"
#include "data/catalog/catalog_database.h"
#include "data/exchange/exchange_formats.h"
#include "data/exchange/location_matcher.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the import dialog decides, without widgets: which part numbers the catalogue lacks, which
// lots name a place in their remarks, what the summary and the notices say, and the rows that
// Import writes into the inventory or the wanted list.
namespace kelvara::ui::exchange {

using kelvara::exchange::ExchangeLot;
using kelvara::exchange::ExchangeReadResult;

// The part numbers of the lots, each once, in the order of their first lot.
QStringList partNumbersOf(const QList<ExchangeLot> &lots);
// Those of `partNums` the catalogue did not return (`known`, compared exactly, case included).
QStringList unknownPartNumbers(const QStringList &partNums, const QHash<QString, catalog::CatalogPart> &known);
// The list in the notice about unknown part numbers: the first five in ascending order of their
// UTF-16 code units (capitals before small letters), joined with ", ", and "…" after them when
// there are six or more. A character that shows nothing (a byte-order mark, another format or
// control character, a blank other than U+0020) is written as its code point: "3001<U+FEFF>".
QString unknownPartsList(const QStringList &unknown);

// The places that the lots' remarks name, worked out once when the dialog opens.
struct RemarkMatches
{
    // One per lot, in lot order: the place its remarks name, none when they name none.
    QList<std::optional<QString>> places;
    qsizetype withRemarks = 0; // lots whose remarks are not empty
    qsizetype matched = 0;     // lots whose remarks name a place

    bool operator==(const RemarkMatches &) const = default;
};
RemarkMatches matchRemarks(const QList<ExchangeLot> &lots, const kelvara::exchange::LocationMatcher &matcher);

// Whether some lot leaves its condition to the dialog.
bool lacksCondition(const QList<ExchangeLot> &lots);

// The dialog's choices for an import into the inventory.
struct InventoryChoices
{
    bool useFileLocations = false;
    // Where lots without a place of their own go; none leaves them unplaced.
    std::optional<QString> defaultPlace;
    // For lots whose file does not say: "N" or "U".
    QString defaultCondition = QStringLiteral("N");
};

// One row per lot, in lot order. With the file's locations a lot goes to the place its remarks
// name, else to the default place; remarks that name no place are kept after its notes. Without
// them every lot goes to the default place and the remarks are dropped.
QList<archive::LotImportRow> lotImportRows(const QList<ExchangeLot> &lots, const RemarkMatches &matches,
                                           const InventoryChoices &choices);
// One row per lot: a lot without condition is wanted in any; its remarks follow its notes
// unless they are the same text.
QList<archive::WantedImportRow> wantedImportRows(const QList<ExchangeLot> &lots);
// The pieces each row brings to its place, for the capacity check.
QList<archive::StockChange> stockChangesOf(const QList<archive::LotImportRow> &rows);

// The colours of the lots that the catalogue lacks (`known`: the ids it has): each id once, in the
// order of its first lot, and how many lots have one. They are imported all the same, like part
// numbers the catalogue lacks: a newer file than the catalogue, or no catalogue yet.
struct UnknownCatalogColors
{
    QList<int> ids;
    qsizetype lots = 0;

    bool operator==(const UnknownCatalogColors &) const = default;
};
UnknownCatalogColors unknownCatalogColors(const QList<ExchangeLot> &lots, const QSet<int> &known);

// What the dialog says before the import, in this order: the file is a wanted list, then what is
// left out by kind, then what is imported though the catalogue lacks it.
enum class ImportNoticeKind {
    wantedList,
    notParts,
    zeroQuantity,
    unknownBrickLinkColors,
    invalidItems,
    colorsNotInCatalog,
    partsNotInCatalog,
};
struct ImportNotice
{
    ImportNoticeKind kind;
    qsizetype count = 0;
    // The first few colours or part numbers, for the kinds that name them.
    QString list;
    // The BrickLink colours left out, each with its lots (unknownBrickLinkColors).
    QList<kelvara::exchange::UnknownColor> colors;

    bool operator==(const ImportNotice &) const = default;
};
QList<ImportNotice> importNotices(const ExchangeReadResult &result, const QStringList &unknownParts,
                                  const UnknownCatalogColors &unknownColors);
QString importNoticeText(const l10n::AppLocalizations &l, const ImportNotice &notice);
// The BrickLink colours in the notice of those left out: the first five as the file writes them
// ("#30", a text that is no number as it stands, cut when long), each with its lots when there
// are several, and "…" after them when there are more.
QString unknownColorsList(const l10n::AppLocalizations &l, const QList<kelvara::exchange::UnknownColor> &colors);

// The title "Import <file>" within `width` pixels of `metrics`: a file name too long for it loses
// its middle ("mobile_poli…7288.bsx"), never its start or its end.
QString fittedImportTitle(const l10n::AppLocalizations &l, const QString &fileName, const QFontMetrics &metrics,
                          int width);

// The non-empty texts joined with " · ".
QString joinNotes(const QStringList &texts);

// The summary line: the lots (or rows, for the wanted list) and their pieces, or that the file
// holds nothing to import.
QString importSummaryText(const l10n::AppLocalizations &l, const QString &languageCode,
                          const ExchangeReadResult &result, bool toWanted);
// The texts of the notices that apply, in their order.
QStringList importNoticeTexts(const l10n::AppLocalizations &l, const ExchangeReadResult &result,
                              const QStringList &unknownParts, const UnknownCatalogColors &unknownColors = {});

} // namespace kelvara::ui::exchange
