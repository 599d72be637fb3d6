/*
 * Turns the gzip-compressed CSV files of the catalogue dump into compact in-memory tables while
 * decompressing them piece by piece. inflateGzip hands its output to a sink. readDumpFile decodes
 * each piece as UTF-8, carries a sequence cut at a piece boundary over to the next piece, and
 * feeds the text to DumpRecordsParser, which stores all fields end to end in one string with a
 * list of end offsets. readInventoryParts splits the raw bytes into lines itself and gives each
 * line to InventoryPartsReader, which interns part numbers, counts (part, colour) pairs over the
 * whole file and keeps only the lines of chosen inventories. Both readers prefix errors with the
 * file name and stop once the output passes maxBytes.
 */
#include "data/catalog/catalog_dump_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <QHash>
#include <QtEndian>
#include <QStringDecoder>

#include <zlib.h>

namespace kelvara::catalog {

DumpError::DumpError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

const QString inventoryPartsFile = QStringLiteral("inventory_parts.csv.gz");

// Its message carries no file name; readDumpFile and readInventoryParts add one when they catch
// it.
[[noreturn]] void tooLarge(qint64 maxBytes)
{
    throw DumpError(QStringLiteral("A catalogue file decompresses to more than %1 bytes.").arg(maxBytes));
}

// Parses exactly [begin, end) as an int: a leading '+' is skipped and from_chars accepts a leading
// '-'. "+12" gives 12 and "-3" gives -3, while "", "+", "12a" and values beyond int's range give
// nullopt, because the whole range must be consumed without error.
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

// Numbers distinct keys in order of first sight: an open-addressing table, since the
// millions of lookups of the largest file dominate its reading time.
class KeyNumbers
{
public:
    // The number of the key with this hash for which `same(number)` holds, or a new one.
    template<class Same>
    int find(quint64 hash, Same same, bool *added)
    {
        // Checked on every call, lookups included. On the first call the empty table grows to 1024
        // slots. With 1024 slots and 512 keys stored, (512 + 1) * 2 = 1026 > 1024, so the table
        // doubles first. The table is therefore never more than half full, and the probe below
        // always reaches an empty slot.
        if ((m_count + 1) * 2 > qsizetype(m_slots.size()))
            grow();
        // The size is always a power of two (1024, then doubled), so the mask takes the low bits
        // of the hash as the start slot.
        const std::size_t mask = m_slots.size() - 1;
        // Linear probing that wraps at the end. Numbers are handed out 0, 1, 2 … in order of first
        // sight, and callers rely on this to index their own parallel vectors.
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.number < 0) {
                slot = {hash, int(m_count++)};
                *added = true;
                return slot.number;
            }
            // The stored hash is compared first, so `same`, which reads the caller's data, runs
            // only on likely matches.
            if (slot.hash == hash && same(slot.number)) {
                *added = false;
                return slot.number;
            }
        }
    }

private:
    struct Slot
    {
        quint64 hash = 0;
        // -1 marks an empty slot; keys are never removed.
        int number = -1;
    };

    void grow()
    {
        // Builds the larger table in `old` and swaps, so `old` then holds the previous slots to
        // reinsert.
        std::vector<Slot> old(std::max<std::size_t>(1024, m_slots.size() * 2));
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.number < 0)
                continue;
            // Reinsertion needs no `same` check because stored keys are distinct; each key keeps
            // its number.
            std::size_t i = std::size_t(slot.hash) & mask;
            while (m_slots[i].number >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    qsizetype m_count = 0;
};

quint64 hashBytes(QByteArrayView bytes)
{
    // 64-bit FNV-1a over the bytes. The final step folds high bits into the low bits that
    // KeyNumbers' mask uses to pick a slot.
    quint64 hash = 14695981039346656037ull; // FNV-1a
    for (char c : bytes)
        hash = (hash ^ uchar(c)) * 1099511628211ull;
    return hash ^ (hash >> 29);
}

// Spreads a packed (part, colour) key over all bits. Without it, the low bits the mask uses would
// be the colour id alone, so every pair with the same colour would start probing at the same slot.
quint64 mix(quint64 key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return key;
}

// The columns of "inventory_parts.csv.gz" by their header position.
struct InventoryPartsReader
{
    // Keeps a reference to `chosenIds`, so the set must outlive the reader.
    explicit InventoryPartsReader(const QSet<int> &chosenIds)
        : chosen(chosenIds)
    {
    }

    const QSet<int> &chosen;
    InventoryPartsData data;
    KeyNumbers partNumbers; // part number -> index into data.parts
    std::vector<QByteArray> partBytes;
    KeyNumbers pairNumbers; // (part, colour) -> index into the counts
    // pairs[i] is the packed key numbered i and counts[i] its number of lines; both grow in step
    // with pairNumbers.
    std::vector<quint64> pairs;
    std::vector<int> counts;
    // A cache of the last inventory id and whether it was chosen; see isChosen().
    int lastInventory = 0;
    bool lastChosen = false;
    bool haveLast = false;
    bool headerSeen = false;
    // Header positions of the needed columns. A column stays at -1 when the header lacks it, and
    // that fails only when a line needs the field.
    int inventoryColumn = -1;
    int partColumn = -1;
    int colorColumn = -1;
    int quantityColumn = -1;
    int spareColumn = -1;
    // Counts every line, blank ones included, for error messages.
    qint64 lineNumber = 0;
    // The fields of the current line; `unquoted` holds the texts of a line read with
    // the CSV reader, which `fields` then points into.
    std::vector<QByteArrayView> fields;
    QList<QByteArray> unquoted;

    [[noreturn]] void fail(const QString &what) const
    {
        throw DumpError(QStringLiteral("%1, line %2: %3").arg(inventoryPartsFile).arg(lineNumber).arg(what));
    }

    // Tells a column missing from the header apart from a line too short to reach it. Extra fields
    // on a line are ignored.
    QByteArrayView field(int column, const char *name) const
    {
        if (column < 0)
            fail(QStringLiteral("the header has no column \"%1\"").arg(QLatin1String(name)));
        if (std::size_t(column) >= fields.size())
            fail(QStringLiteral("the line has no field for \"%1\"").arg(QLatin1String(name)));
        return fields[std::size_t(column)];
    }

    int number(int column, const char *name) const
    {
        const QByteArrayView text = field(column, name);
        const auto value = wholeNumber(text.data(), text.data() + text.size());
        if (!value)
            fail(QStringLiteral("\"%1\" in column \"%2\" is not a whole number")
                     .arg(QString::fromUtf8(text), QLatin1String(name)));
        return *value;
    }

    // Unpacks each pair key: the high 32 bits are the part's index into data.parts, and the low 32
    // bits are the colour id cast back to int. Pairs come out in order of first sight. The
    // reader's data is left moved from, so this is called once.
    InventoryPartsData finish()
    {
        data.partColorCounts.reserve(qsizetype(pairs.size()));
        for (std::size_t i = 0; i < pairs.size(); ++i)
            data.partColorCounts.append({data.parts[int(pairs[i] >> 32)], int(quint32(pairs[i])), counts[i]});
        return std::move(data);
    }

    // Runs on the first non-blank line. Names are matched byte for byte, and the first matching
    // position wins.
    void header()
    {
        headerSeen = true;
        const auto position = [this](const char *name) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i] == QByteArrayView(name))
                    return int(i);
            }
            return -1;
        };
        inventoryColumn = position("inventory_id");
        partColumn = position("part_num");
        colorColumn = position("color_id");
        quantityColumn = position("quantity");
        spareColumn = position("is_spare");
    }

    // KeyNumbers numbers keys in order of first sight, so a new part's number equals the current
    // size of partBytes and data.parts, and appending keeps all three aligned. partBytes keeps a
    // byte copy for later comparisons, because `partNum` points into a buffer that does not
    // outlive this line.
    int internPart(QByteArrayView partNum)
    {
        bool added = false;
        const int index = partNumbers.find(
            hashBytes(partNum), [&](int known) { return partBytes[std::size_t(known)] == partNum; }, &added);
        if (added) {
            partBytes.emplace_back(partNum.data(), partNum.size());
            data.parts.append(QString::fromUtf8(partNum));
        }
        return index;
    }

    // Runs for every data line, chosen or not.
    void countPair(int part, int color)
    {
        // Example: part index 3 and colour 14 pack to 0x0000000300000000 | 14. The quint32 cast
        // keeps a negative colour from spilling into the part bits.
        const quint64 key = (quint64(quint32(part)) << 32) | quint32(color);
        bool added = false;
        const int index = pairNumbers.find(mix(key), [&](int known) { return pairs[std::size_t(known)] == key; }, &added);
        if (added) {
            pairs.push_back(key);
            counts.push_back(1);
        } else {
            ++counts[std::size_t(index)];
        }
    }

    // Only speed depends on the grouping: an inventory that turns up again later is simply looked
    // up again.
    bool isChosen(int inventory)
    {
        // Lines come grouped by inventory.
        if (!haveLast || inventory != lastInventory) {
            haveLast = true;
            lastInventory = inventory;
            lastChosen = chosen.contains(inventory);
        }
        return lastChosen;
    }

    void dataLine()
    {
        // The part and colour are read and counted before the inventory is checked, so
        // partColorCounts covers the whole file while the parallel lists keep only chosen
        // inventories. Quantity and is_spare are therefore required only on chosen lines.
        const int part = internPart(field(partColumn, "part_num"));
        const int color = number(colorColumn, "color_id");
        countPair(part, color);
        const int inventory = number(inventoryColumn, "inventory_id");
        if (!isChosen(inventory))
            return;
        const int quantity = number(quantityColumn, "quantity");
        // Only "true", in any letter case, counts as spare; any other text is false.
        const bool spare = field(spareColumn, "is_spare").compare("true", Qt::CaseInsensitive) == 0;
        // The five pushes keep the parallel lists the same length.
        data.inventoryIds.push_back(inventory);
        data.partIndices.push_back(part);
        data.colorIds.push_back(color);
        data.quantities.push_back(quantity);
        data.spares.push_back(spare);
    }

    // One line without its line end, as UTF-8. A line with a quote goes through the
    // CSV reader; any other is cut at commas.
    void line(QByteArrayView bytes)
    {
        // Counted before the blank check, so line numbers in messages match the file.
        ++lineNumber;
        if (bytes.isEmpty())
            return;
        // A pure-ASCII line skips decoding. Any other line is checked as a whole, and malformed
        // UTF-8 throws a DumpError.
        if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
            decodeUtf8(bytes.toByteArray(), inventoryPartsFile); // rejects malformed input
        fields.clear();
        if (bytes.contains('"')) {
            // Owned texts of a quoted line. `fields` points into them, so they are cleared only
            // here, after `fields` itself.
            unquoted.clear();
            // Only the first record parseCsv returns is used; value(0) yields no fields when there
            // is none.
            for (const QString &f : parseCsv(QString::fromUtf8(bytes)).value(0))
                unquoted.append(f.toUtf8());
            for (const QByteArray &f : unquoted)
                fields.push_back(f);
        } else {
            // Fields are views into `bytes` and are valid only for this call. "a,,b" gives "a", ""
            // and "b", and a trailing comma gives a final empty field.
            qsizetype start = 0;
            for (qsizetype comma = bytes.indexOf(','); comma >= 0; comma = bytes.indexOf(',', start)) {
                fields.push_back(bytes.sliced(start, comma - start));
                start = comma + 1;
            }
            fields.push_back(bytes.sliced(start));
        }
        if (!headerSeen)
            header();
        else
            dataLine();
    }
};

} // namespace

// Keeps the records of an ordinary file as they are split, keyed like csvRecords(), so
// that neither the whole text nor a string per field is ever held.
class DumpRecordsParser : public CsvSplitter
{
public:
    // Reserves the UTF-8 byte hint as characters. That is enough, because a UTF-16 text never
    // needs more units than its UTF-8 bytes.
    explicit DumpRecordsParser(qsizetype expectedChars) { m_records.m_text.reserve(expectedChars); }

    // Calls finish() before handing back the records, then squeeze() drops reserved room that went
    // unused. The parser is left emptied.
    DumpRecords take()
    {
        finish();
        m_records.m_text.squeeze();
        m_records.m_ends.squeeze();
        return std::move(m_records);
    }

protected:
    void addText(QStringView text) override { m_records.m_text.append(text); }

    void endField() override
    {
        // Ends are stored as quint32 offsets, so the text may hold at most 4294967295 characters.
        // The check runs before the end is appended.
        if (quint64(m_records.m_text.size()) > std::numeric_limits<quint32>::max())
            throw DumpError(QStringLiteral("A catalogue file holds more than %1 characters.")
                                .arg(std::numeric_limits<quint32>::max()));
        m_records.m_ends.append(quint32(m_records.m_text.size()));
    }

    // Brings each record to the header's width, so m_ends always holds width entries per record;
    // size() and field() index by that.
    void endRecord() override
    {
        QString &text = m_records.m_text;
        QList<quint32> &ends = m_records.m_ends;
        const qsizetype fields = ends.size() - m_recordFirst;
        // The first record becomes the header and is then removed from the text and the ends.
        if (!m_records.m_header) {
            CsvRow names;
            for (qsizetype i = m_recordFirst; i < ends.size(); ++i) {
                const quint32 start = i == m_recordFirst ? quint32(m_recordText) : ends[i - 1];
                names.append(text.sliced(start, ends[i] - start));
            }
            m_records.m_header = std::make_shared<const CsvHeader>(names);
            text.truncate(m_recordText);
            ends.resize(m_recordFirst);
        } else if (fields == 1 && ends.last() == m_recordText) {
            ends.resize(m_recordFirst); // a blank line
        } else {
            const qsizetype width = m_records.m_header->width();
            // Example with width 3: a record of 5 fields keeps the first 3 and cuts the text at
            // the end of the third. A record of 2 fields gets one empty field, whose end is the
            // current text size.
            if (fields > width) {
                text.truncate(ends[m_recordFirst + width - 1]);
                ends.resize(m_recordFirst + width);
            }
            for (qsizetype i = fields; i < width; ++i)
                ends.append(quint32(text.size()));
        }
        // The next record starts after this one.
        m_recordFirst = ends.size();
        m_recordText = text.size();
    }

private:
    DumpRecords m_records;
    qsizetype m_recordFirst = 0; // the first field of the record being read, in m_ends
    qsizetype m_recordText = 0;  // where its text begins
};

namespace {

// The length of `bytes` without a UTF-8 sequence cut off at its end.
qsizetype wholeUtf8Length(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // Walks back over at most three bytes to the last lead byte and compares the length it
    // announces with the bytes after it. Ending E2 82: a continuation at back 1, then lead E2 at
    // back 2 announcing 3 bytes, so 2 bytes are held back. Ending E2 82 AC is complete. Invalid
    // bytes are left for decodeUtf8 to reject.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const uchar c = uchar(bytes[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: its lead stands further back
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// The decompressed size that gzip data records at its end (of its last member only), as
// room to reserve: at most what such data can decompress to and what is allowed.
qsizetype gzipSizeHint(const QByteArray &compressed, qint64 maxBytes)
{
    // Gzip data has at least a 10-byte header and an 8-byte trailer; anything shorter reserves
    // nothing.
    if (compressed.size() < 18)
        return 0;
    // The last four bytes of the trailer hold the size modulo 2^32, little-endian.
    const quint32 recorded = qFromLittleEndian<quint32>(compressed.constData() + compressed.size() - 4);
    // Capped by maxBytes and by 1032 bytes per compressed byte, so a wrapped or wrong size field
    // cannot make the parser reserve more. Example: 1000 compressed bytes recording 5000000 give
    // at most 1032000.
    return qsizetype(std::min({qint64(recorded), maxBytes, qint64(compressed.size()) * 1032}));
}

} // namespace

QStringList DumpRecords::columns() const
{
    return m_header ? m_header->keys() : QStringList();
}

qsizetype DumpRecords::size() const
{
    // Always a whole number of records, because endRecord() pads or cuts each record to the header
    // width. Gives 0 without a header.
    return m_header ? m_ends.size() / m_header->width() : 0;
}

int DumpRecords::column(const QString &name) const
{
    return m_header ? m_header->column(name) : -1;
}

// Needs a row below size() and a column from column(); -1 gives the empty text. Example with width
// 3, row 1, column 2: index 5, whose text runs from m_ends[4] to m_ends[5].
QString DumpRecords::field(qsizetype row, int column) const
{
    if (column < 0)
        return QString();
    const qsizetype index = row * m_header->width() + column;
    const quint32 start = index == 0 ? 0 : m_ends[index - 1];
    return m_text.sliced(start, m_ends[index] - start);
}

void inflateGzip(const QByteArray &compressed, qint64 maxBytes,
                 const std::function<void(const char *data, qsizetype size)> &sink)
{
    z_stream stream{};
    // 16 + MAX_WBITS makes zlib expect a gzip wrapper rather than its own zlib header.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw DumpError(QStringLiteral("Cannot start gzip decoding."));
    // Frees the zlib state on every exit, including exceptions thrown from the sink.
    struct Guard
    {
        z_stream *s;
        ~Guard() { inflateEnd(s); }
    } guard{&stream};

    // Output comes in pieces of up to 256 KiB; the sink sees each piece only during its call.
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
        // Checked before the sink call, so the piece that crosses the limit never reaches the
        // sink.
        if (total > maxBytes)
            tooLarge(maxBytes);
        if (produced > 0)
            sink(out.data(), produced);
        // Input left after a member's end is read as a further member, and the running total keeps
        // counting across members.
        if (rc == Z_STREAM_END) {
            if (stream.avail_in == 0)
                return;
            inflateReset(&stream); // a further gzip member follows
        } else if (rc == Z_BUF_ERROR || (produced == 0 && stream.avail_in == 0)) {
            throw DumpError(QStringLiteral("The gzip data ends too early."));
        }
    }
}

QString decodeUtf8(QByteArrayView bytes, const QString &fileName)
{
    // Stateless keeps nothing between calls, which is why readDumpFile never passes a sequence
    // split over two pieces. ConvertInitialBom turns a leading mark into U+FEFF in the result
    // instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DumpError(QStringLiteral("%1 is not valid UTF-8 text.").arg(fileName));
    return text;
}

std::optional<int> wholeNumber(const QString &text)
{
    // toLatin1() turns any character outside Latin-1 into '?', so such text is never a number.
    const QByteArray latin = text.toLatin1();
    return wholeNumber(latin.constData(), latin.constData() + latin.size());
}

DumpRecords readDumpFile(const QByteArray &compressed, const QString &fileName, qint64 maxBytes)
{
    // The size hint lets the parser's text be allocated once rather than grown repeatedly.
    DumpRecordsParser parser(gzipSizeHint(compressed, maxBytes));
    QByteArray cut; // the start of a UTF-8 sequence that the previous piece cut off
    try {
        // Each piece is decoded only up to its last whole UTF-8 sequence. The rest waits in `cut`
        // and is joined to the next piece. Example: a piece ending E2 82 decodes all but those two
        // bytes, which go in front of the next piece.
        inflateGzip(compressed, maxBytes, [&](const char *data, qsizetype size) {
            QByteArrayView piece(data, size);
            if (!cut.isEmpty()) {
                cut.append(data, size);
                piece = cut;
            }
            const qsizetype whole = wholeUtf8Length(piece);
            parser.feed(decodeUtf8(piece.first(whole), fileName));
            cut = piece.sliced(whole).toByteArray();
        });
    } catch (const DumpError &e) {
        // decodeUtf8 messages already begin with the file name. Others, such as gzip errors or the
        // size limits, get it prefixed: "parts.csv.gz: The gzip data ends too early."
        if (QString::fromUtf8(e.what()).startsWith(fileName))
            throw;
        throw DumpError(fileName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Any bytes left here are an incomplete sequence, so the stateless decoder rejects the file.
    // This call sits outside the try because its message already names the file.
    if (!cut.isEmpty())
        decodeUtf8(cut, fileName); // a sequence cut off by the end of the file
    return parser.take();
}

InventoryPartsData readInventoryParts(const QByteArray &compressed, const QSet<int> &chosen, qint64 maxBytes)
{
    InventoryPartsReader reader(chosen);
    QByteArray pending;
    bool afterCr = false;
    try {
        // Splits lines at LF, CR or CR LF by hand. A line wholly inside one piece is passed as a
        // view without copying; a line that spans pieces is collected in `pending`.
        inflateGzip(compressed, maxBytes, [&](const char *data, qsizetype size) {
            const char *p = data;
            const char *const end = data + size;
            while (p != end) {
                // afterCr survives between pieces, so a CR ending one piece and an LF starting the
                // next make a single line end. An empty line between two CRs is skipped by the
                // reader.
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
                    reader.line(QByteArrayView(p, lineEnd - p));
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
        // Messages from fail() and decodeUtf8 already start with the file name; gzip and size
        // errors get it prefixed.
        if (QString::fromUtf8(e.what()).startsWith(inventoryPartsFile))
            throw;
        throw DumpError(inventoryPartsFile + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // The last line may lack a line end.
    if (!pending.isEmpty())
        reader.line(pending);
    return reader.finish();
}

} // namespace kelvara::catalog
