// Reader and writer of the Rebrickable parts-list CSV.
#include <optional>
#include <vector>

#include <QHash>
#include <QtNumeric>

#include "data/catalog/csv.h"
#include "data/exchange/exchange_io.h"

namespace kelvara::exchange::io {

namespace {

// A column past the end of a short row reads as empty, so the row fails the reader's checks
// instead of indexing out of range. Cells are trimmed, so a part of only spaces counts as empty.
QString cell(const QStringList &row, qsizetype column)
{
    return column < row.size() ? row[column].trimmed() : QString();
}

void appendCsvField(QString &out, const QString &value)
{
    // A field is quoted only when it holds a quote, comma or line break, and inner quotes are
    // doubled: 5,x"y is written as "5,x""y".
    const bool quoted = value.contains(QLatin1Char('"')) || value.contains(QLatin1Char(','))
        || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quoted) {
        out += value;
        return;
    }
    out += QLatin1Char('"');
    out += QString(value).replace(QLatin1Char('"'), QLatin1String("\"\""));
    out += QLatin1Char('"');
}

// The names of a header's cells, as the reader compares them.
QStringList columnNames(const QStringList &cells)
{
    QStringList names;
    for (const QString &cell : cells)
        names.append(cell.trimmed().toLower());
    return names;
}

// All three names must be present, in any order; other columns are allowed and the reader ignores
// them.
bool namesTheColumns(const QStringList &names)
{
    return names.contains(QLatin1String("part")) && names.contains(QLatin1String("color"))
        && names.contains(QLatin1String("quantity"));
}

// The first line, as written, when it names the three columns separated by semicolons, as a
// spreadsheet in a language with a decimal comma saves a CSV; none otherwise.
std::optional<QString> semicolonHeader(const QString &text)
{
    // Looks only at the text up to the first CR or LF. Each cell loses one pair of surrounding
    // quotes, so "Part";"Color";"Quantity" passes.
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
        ++end;
    const QString line = text.first(end).trimmed();
    QStringList cells;
    for (const QString &piece : line.split(QLatin1Char(';'))) {
        const QString cell = piece.trimmed();
        const bool quoted = cell.size() >= 2 && cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"'));
        cells.append(quoted ? cell.sliced(1, cell.size() - 2) : cell);
    }
    if (!namesTheColumns(columnNames(cells)))
        return std::nullopt;
    return line;
}

} // namespace

ExchangeReadResult readRebrickableCsv(QString text)
{
    // A byte-order mark only at the very start: a U+FEFF anywhere else is part of a value.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QList<QStringList> rows = catalog::parseCsv(text);
    if (rows.isEmpty())
        throw ExchangeFormatError(ExchangeError::emptyFile);

    // Names are compared trimmed and in lower case, so " PART " matches; indexOf below takes the
    // first column when a name repeats.
    const QStringList header = columnNames(rows.first());
    if (!namesTheColumns(header)) {
        // The first line is tried with semicolons only when the comma reading lacks the columns,
        // so the user learns which separator to change rather than just that columns are missing.
        if (const std::optional<QString> semicolons = semicolonHeader(text))
            throw ExchangeFormatError(ExchangeError::semicolonSeparated, *semicolons);
        throw ExchangeFormatError(ExchangeError::missingColumns);
    }
    const qsizetype partColumn = header.indexOf(QLatin1String("part"));
    const qsizetype colorColumn = header.indexOf(QLatin1String("color"));
    const qsizetype quantityColumn = header.indexOf(QLatin1String("quantity"));

    ExchangeReadResult result;
    result.lots.reserve(rows.size() - 1);
    qint64 pieces = 0;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        // A row of one blank cell, such as an empty line, is skipped without being counted
        // anywhere.
        if (row.size() == 1 && row.first().trimmed().isEmpty())
            continue;
        const QString partNum = cell(row, partColumn);
        const std::optional<qint64> color = parseInteger(cell(row, colorColumn));
        const std::optional<qint64> quantity = parseInteger(cell(row, quantityColumn));
        // A missing part, a colour or quantity that is not a plain integer, or a colour outside
        // int (e.g. 4294967296) fails the whole file; the detail is the row rejoined with commas.
        if (partNum.isEmpty() || !color || *color != int(*color) || !quantity)
            throw ExchangeFormatError(ExchangeError::invalidRow, row.join(QLatin1Char(',')));
        // Checked before the quantity, so a row with an unwritable part number and quantity 0
        // counts only as an invalid item.
        if (!isExchangeablePartNumber(partNum)) {
            ++result.invalidItems;
            continue;
        }
        if (*quantity < 1) {
            ++result.zeroQuantity;
            continue;
        }
        // The running total only guards against overflow: countPieces throws tooManyPieces once
        // the file's sum would pass 64 bits.
        countPieces(pieces, *quantity);
        ExchangeLot lot;
        lot.partNum = partNum;
        lot.colorId = int(*color);
        lot.quantity = *quantity;
        result.lots.append(std::move(lot));
    }
    return result;
}

// Condition, remarks, notes and name are not written; the colour goes out as the lot's Rebrickable
// id.
ExchangeWriteResult writeRebrickableCsv(const QList<ExchangeLot> &lots)
{
    struct Line
    {
        QString partNum;
        int colorId;
        qint64 quantity;
    };
    // One line per part and colour, in the order of first appearance. A total that would
    // not fit in 64 bits goes on in a new line of the same pair rather than wrapping.
    std::vector<Line> lines;
    QHash<std::pair<QString, int>, size_t> lineOf;
    ExchangeWriteResult result;
    for (const ExchangeLot &lot : lots) {
        if (!isExchangeablePartNumber(lot.partNum)) {
            ++result.skippedParts;
            continue;
        }
        const std::pair<QString, int> key(lot.partNum, lot.colorId);
        const auto it = lineOf.constFind(key);
        if (it != lineOf.constEnd()) {
            if (qint64 sum; !qAddOverflow(lines[*it].quantity, lot.quantity, &sum)) {
                lines[*it].quantity = sum;
                continue;
            }
        }
        lineOf.insert(key, lines.size());
        lines.push_back({lot.partNum, lot.colorId, lot.quantity});
    }

    QString &text = result.text;
    text.reserve(24 + qsizetype(lines.size()) * 24);
    text += QLatin1String("Part,Color,Quantity\r\n");
    for (const Line &line : lines) {
        appendCsvField(text, line.partNum);
        text += QLatin1Char(',');
        text += QString::number(line.colorId);
        text += QLatin1Char(',');
        text += QString::number(line.quantity);
        text += QLatin1String("\r\n");
    }
    // Counts lots, not lines. Example: three lots, one with a blank part number, give written 2
    // even when the other two share one line.
    result.written = lots.size() - result.skippedParts;
    return result;
}

} // namespace kelvara::exchange::io
