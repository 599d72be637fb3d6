#include "data/catalog/catalog_dump_reader.h"

#include <algorithm>
#include <charconv>

#include <QHash>
#include <QStringDecoder>

#include <zlib.h>

namespace kelvara::catalog {

DumpError::DumpError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

const QString inventoryPartsFile = QStringLiteral("inventory_parts.csv.gz");

[[noreturn]] void tooLarge(qint64 maxBytes)
{
    throw DumpError(QStringLiteral("A catalogue file decompresses to more than %1 bytes.").arg(maxBytes));
}

std::optional<int> wholeNumber(const char *begin, const char *end)
{
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The columns of "inventory_parts.csv.gz" by their header position.
struct InventoryPartsReader
{
    const QSet<int> &chosen;
    InventoryPartsData data;
    QHash<QByteArray, int> partIndex; // part number -> index into `parts`
    QList<QString> parts;
    QHash<quint64, int> countIndex; // (part index, colour) -> index into the counts
    bool headerSeen = false;
    int inventoryColumn = -1;
    int partColumn = -1;
    int colorColumn = -1;
    int quantityColumn = -1;
    int spareColumn = -1;
    qint64 lineNumber = 0;

    [[noreturn]] void fail(const QString &what) const
    {
        throw DumpError(QStringLiteral("%1, line %2: %3").arg(inventoryPartsFile).arg(lineNumber).arg(what));
    }

    template<class Field>
    Field field(const QList<Field> &fields, int column, const char *name) const
    {
        if (column < 0)
            fail(QStringLiteral("the header has no column \"%1\"").arg(QLatin1String(name)));
        if (column >= fields.size())
            fail(QStringLiteral("the line has no field for \"%1\"").arg(QLatin1String(name)));
        return fields[column];
    }

    int number(const QByteArray &text, int column, const char *name) const
    {
        const auto value = wholeNumber(text.constData(), text.constData() + text.size());
        if (!value)
            fail(QStringLiteral("\"%1\" in column \"%2\" is not a whole number")
                     .arg(QString::fromUtf8(text), QLatin1String(name)));
        return *value;
    }

    void header(const QList<QByteArray> &names)
    {
        headerSeen = true;
        inventoryColumn = int(names.indexOf("inventory_id"));
        partColumn = int(names.indexOf("part_num"));
        colorColumn = int(names.indexOf("color_id"));
        quantityColumn = int(names.indexOf("quantity"));
        spareColumn = int(names.indexOf("is_spare"));
    }

    int internPart(const QByteArray &partNum)
    {
        const auto found = partIndex.constFind(partNum);
        if (found != partIndex.cend())
            return *found;
        const int index = int(parts.size());
        parts.append(QString::fromUtf8(partNum));
        partIndex.insert(QByteArray(partNum.constData(), partNum.size()), index);
        return index;
    }

    void dataLine(const QList<QByteArray> &fields)
    {
        const int part = internPart(field(fields, partColumn, "part_num"));
        const int color = number(field(fields, colorColumn, "color_id"), colorColumn, "color_id");
        const quint64 key = (quint64(quint32(part)) << 32) | quint32(color);
        const auto found = countIndex.constFind(key);
        if (found != countIndex.cend()) {
            ++data.partColorCounts[*found].count;
        } else {
            countIndex.insert(key, int(data.partColorCounts.size()));
            data.partColorCounts.append({parts[part], color, 1});
        }
        const int inventory = number(field(fields, inventoryColumn, "inventory_id"), inventoryColumn, "inventory_id");
        if (!chosen.contains(inventory))
            return;
        const int quantity = number(field(fields, quantityColumn, "quantity"), quantityColumn, "quantity");
        const bool spare = field(fields, spareColumn, "is_spare").toLower() == "true";
        data.inventoryIds.push_back(inventory);
        data.partNums.append(parts[part]);
        data.colorIds.push_back(color);
        data.quantities.push_back(quantity);
        data.spares.push_back(spare);
    }

    // One line without its line end. Fields are UTF-8 bytes; a line with a quote goes
    // through the CSV reader, any other is cut at commas.
    void line(const QByteArray &bytes)
    {
        ++lineNumber;
        if (bytes.isEmpty())
            return;
        QList<QByteArray> fields;
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
        if (!ascii)
            decodeUtf8(bytes, inventoryPartsFile); // rejects malformed input
        if (bytes.contains('"')) {
            const QList<CsvRow> rows = parseCsv(QString::fromUtf8(bytes));
            for (const QString &f : rows.value(0))
                fields.append(f.toUtf8());
        } else {
            fields = bytes.split(',');
        }
        if (!headerSeen)
            header(fields);
        else
            dataLine(fields);
    }
};

} // namespace

void inflateGzip(const QByteArray &compressed, qint64 maxBytes,
                 const std::function<void(const char *data, qsizetype size)> &sink)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw DumpError(QStringLiteral("Cannot start gzip decoding."));
    struct Guard
    {
        z_stream *s;
        ~Guard() { inflateEnd(s); }
    } guard{&stream};

    std::vector<char> out(256 * 1024);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    qint64 total = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw DumpError(QStringLiteral("The gzip data is damaged (%1).")
                                .arg(QString::fromUtf8(stream.msg ? stream.msg : "unknown error")));
        const qsizetype produced = qsizetype(out.size() - stream.avail_out);
        total += produced;
        if (total > maxBytes)
            tooLarge(maxBytes);
        if (produced > 0)
            sink(out.data(), produced);
        if (rc == Z_STREAM_END) {
            if (stream.avail_in == 0)
                return;
            inflateReset(&stream); // a further gzip member follows
        } else if (rc == Z_BUF_ERROR || (produced == 0 && stream.avail_in == 0)) {
            throw DumpError(QStringLiteral("The gzip data ends too early."));
        }
    }
}

QString decodeUtf8(const QByteArray &bytes, const QString &fileName)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DumpError(QStringLiteral("%1 is not valid UTF-8 text.").arg(fileName));
    return text;
}

std::optional<int> wholeNumber(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    return wholeNumber(latin.constData(), latin.constData() + latin.size());
}

QList<CsvRecord> readDumpFile(const QByteArray &compressed, const QString &fileName, qint64 maxBytes)
{
    QByteArray text;
    try {
        inflateGzip(compressed, maxBytes, [&](const char *data, qsizetype size) { text.append(data, size); });
    } catch (const DumpError &e) {
        throw DumpError(fileName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    return csvRecords(parseCsv(decodeUtf8(text, fileName))).toList();
}

InventoryPartsData readInventoryParts(const QByteArray &compressed, const QSet<int> &chosen, qint64 maxBytes)
{
    InventoryPartsReader reader{chosen, {}, {}, {}, {}};
    QByteArray pending;
    bool afterCr = false;
    try {
        inflateGzip(compressed, maxBytes, [&](const char *data, qsizetype size) {
            const char *p = data;
            const char *const end = data + size;
            while (p != end) {
                if (afterCr && *p == '\n') { // the LF of a CR LF pair
                    afterCr = false;
                    ++p;
                    continue;
                }
                afterCr = false;
                const char *lineEnd = p;
                while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\r')
                    ++lineEnd;
                if (lineEnd == end) {
                    pending.append(p, end - p);
                    break;
                }
                if (pending.isEmpty()) {
                    reader.line(QByteArray::fromRawData(p, lineEnd - p));
                } else {
                    pending.append(p, lineEnd - p);
                    reader.line(pending);
                    pending.clear();
                }
                afterCr = *lineEnd == '\r';
                p = lineEnd + 1;
            }
        });
    } catch (const DumpError &e) {
        if (QString::fromUtf8(e.what()).startsWith(inventoryPartsFile))
            throw;
        throw DumpError(inventoryPartsFile + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    if (!pending.isEmpty())
        reader.line(pending);
    return std::move(reader.data);
}

} // namespace kelvara::catalog
