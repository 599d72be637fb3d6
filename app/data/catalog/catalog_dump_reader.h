#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/catalog/csv.h"

namespace kelvara::catalog {

// A catalogue file that cannot be read: damaged gzip data, malformed UTF-8, a missing
// column or a field that is not a whole number. The message names the file.
class DumpError : public std::runtime_error
{
public:
    explicit DumpError(const QString &message);
};

// The lines of "inventory_parts.csv.gz" that belong to chosen inventories, as parallel
// lists in file order, and how often each part and colour occurs in the whole file.
// A line names its part by position in `parts`, so equal part numbers share one text.
struct InventoryPartsData
{
    struct PartColorCount
    {
        QString partNum;
        int colorId = 0;
        int count = 0;
        bool operator==(const PartColorCount &) const = default;
    };

    QList<QString> parts; // each distinct part number once

    std::vector<int> inventoryIds;
    std::vector<int> partIndices; // into `parts`
    std::vector<int> colorIds;
    std::vector<int> quantities;
    std::vector<bool> spares;
    // In the order of each pair's first line.
    QList<PartColorCount> partColorCounts;

    qsizetype size() const { return qsizetype(inventoryIds.size()); }
    const QString &partNum(qsizetype line) const { return parts[partIndices[std::size_t(line)]]; }
};

// Decompresses gzip data (one or more members), handing the output on in pieces.
// Fails beyond maxBytes of output.
void inflateGzip(const QByteArray &compressed, qint64 maxBytes,
                 const std::function<void(const char *data, qsizetype size)> &sink);

// Strict UTF-8: a malformed sequence is an error. A byte-order mark is kept.
QString decodeUtf8(QByteArrayView bytes, const QString &fileName);

// A whole decimal number with an optional sign, or none.
std::optional<int> wholeNumber(const QString &text);

// One ordinary file of the dump: the names of its header and its records, keyed as
// csvRecords() keys them. The fields of all records stand in one text with the end of
// each, since a string per field takes several times the file's size and the build holds
// every file until its transaction ends. The header is kept apart so that a file without
// records still shows which columns it has.
class DumpRecords
{
public:
    // The header's names (CsvHeader::keys()); none when the file has not even a header.
    QStringList columns() const;
    qsizetype size() const;
    // The position of the column read for a name, or -1.
    int column(const QString &name) const;
    // The field at a position from column(); the empty text for -1.
    QString field(qsizetype row, int column) const;
    QString value(qsizetype row, const QString &name) const { return field(row, column(name)); }

private:
    friend class DumpRecordsParser;

    std::shared_ptr<const CsvHeader> m_header;
    QString m_text;
    QList<quint32> m_ends; // header width entries per record
};

// Reads one ordinary file of the dump: gunzip, UTF-8, CSV, keyed by its header, one piece
// of the decompressed text at a time.
DumpRecords readDumpFile(const QByteArray &compressed, const QString &fileName, qint64 maxBytes);

// Reads "inventory_parts.csv.gz" line by line without holding its text whole.
InventoryPartsData readInventoryParts(const QByteArray &compressed, const QSet<int> &chosen, qint64 maxBytes);

} // namespace kelvara::catalog
