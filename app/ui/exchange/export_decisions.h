#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "data/exchange/exchange_formats.h"
#include "read_models.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the exports decide, without widgets: which rows go out, the lots they become, the file
// name offered and the one written, and the message after the export.
namespace kelvara::ui::exchange {

using kelvara::exchange::ExchangeFormat;
using kelvara::exchange::ExchangeLot;
using kelvara::exchange::ExchangeWriteResult;

// The two forms of a wanted-list export, in the order the dialog offers them.
enum class WantedFormat { brickLink, rebrickable };

QString exchangeFormatLabel(const l10n::AppLocalizations &l, ExchangeFormat format);
QString exchangeFormatHelp(const l10n::AppLocalizations &l, ExchangeFormat format);
// The exchange format a wanted-list form is written in: the BrickLink one is its wanted list.
ExchangeFormat exchangeFormatOf(WantedFormat format);

// The rows whose id is in `ids` (all of them for none), in their order.
QList<InventoryRow> selectedLots(const QList<InventoryRow> &rows, const std::optional<QSet<QString>> &ids);
QList<WantedRow> selectedWanted(const QList<WantedRow> &rows, const std::optional<QSet<QString>> &ids);

// A lot as the files carry it: its place's path as remarks (empty without a place), the
// catalogue name of its part (empty when the catalogue lacks it).
QList<ExchangeLot> exchangeLotsOf(const QList<InventoryRow> &rows);
// A wanted item: "any condition" as none, its notes, no remarks.
QList<ExchangeLot> exchangeLotsOf(const QList<WantedRow> &rows);

// The name the save dialog offers: `stem`, a dot and the extension ("kelvara.bsx").
QString suggestedFileName(const QString &stem, const QString &extension);
// The path written: the chosen one, with "." and the extension appended unless it already ends
// with them in any case ("inv" → "inv.bsx", "INV.BSX" stays, "inv.txt" → "inv.txt.bsx").
QString exportPath(const QString &chosen, const QString &extension);

// The lots (or wanted rows) whose colour a BrickLink or BrickStore file cannot hold, found before
// the file is written, and how many such a file would hold.
struct UnwritableColors
{
    qsizetype lots = 0;
    qint64 pieces = 0;
    // The first few as part number and colour name ("3001 Pearl Titanium"), each pair once, in
    // row order; "…" after them when there are more.
    QString examples;
    // The rows the file would hold: a colour it can carry and a part number it can write.
    qsizetype writable = 0;

    bool operator==(const UnwritableColors &) const = default;
};
UnwritableColors unwritableColors(const QList<InventoryRow> &rows);
UnwritableColors unwritableColors(const QList<WantedRow> &rows);

// A colour that BrickLink files hold under the id of another, so that its lots (or wanted rows)
// come back in that one when the file is read: the names of both, and how many lots have it.
struct RecoloredColor
{
    QString color;
    QString readBack;
    qsizetype lots = 0;

    bool operator==(const RecoloredColor &) const = default;
};
// Each such colour of the rows once, in the order of its first row; `names` gives the colours'
// names (a colour it lacks is named by its number, "#148").
QList<RecoloredColor> recoloredColors(const QList<InventoryRow> &rows, const QHash<int, catalog::CatalogColor> &names);
QList<RecoloredColor> recoloredColors(const QList<WantedRow> &rows, const QHash<int, catalog::CatalogColor> &names);
// Whether the format cannot hold every colour (the Rebrickable CSV, which carries Rebrickable
// ids, holds them all).
bool limitsColors(ExchangeFormat format);
// The question's message: how many lots (or rows) and pieces, and the first of them.
QString unwritableColorsText(const l10n::AppLocalizations &l, const UnwritableColors &found, bool wantedRows);

// The question before a BrickLink or BrickStore file is written: the lots (or rows) it leaves out
// and those that will read back in another colour; none when there are neither. When the lots it
// leaves out are all there are, it says that none can be written and writes nothing.
struct ColorsQuestion
{
    QString title;
    QString message;
    QString confirmLabel;
    // False: no lot (or row) is left to write, and the question only closes.
    bool writesSomething = true;

    bool operator==(const ColorsQuestion &) const = default;
};
std::optional<ColorsQuestion> colorsQuestion(const l10n::AppLocalizations &l, const UnwritableColors &found,
                                             const QList<RecoloredColor> &recolored, bool wantedRows);

// After a file was written: how many lots (or wanted rows) went into it and where, then what was
// left out.
QString exportDoneText(const l10n::AppLocalizations &l, const ExchangeWriteResult &result, const QString &path);
QString wantedSavedText(const l10n::AppLocalizations &l, const ExchangeWriteResult &result, const QString &path);
// After the wanted list went to the clipboard.
QString wantedCopiedText(const l10n::AppLocalizations &l, const ExchangeWriteResult &result);

} // namespace kelvara::ui::exchange
