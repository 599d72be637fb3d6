/*
 * Routes reading and writing of the three exchange formats to their io readers and writers, maps
 * file names to formats and words the Italian diagnostic of each error kind. readExchangeFile is
 * the byte path: it rejects bytes that are not well-formed UTF-8, giving the offset of the first
 * bad byte, then hands the CSV reader decoded text and the XML readers the bytes unchanged.
 * readExchange starts from text that is already decoded. The helpers at the end (parseInteger,
 * isExchangeablePartNumber and countPieces) are used by the readers and writers.
 */
#include "data/exchange/exchange_formats.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QtNumeric>

#include "data/archive/archive_records.h"
#include "data/exchange/exchange_io.h"

namespace kelvara::exchange {

namespace {

// The offset of the first byte that does not start a well-formed UTF-8 sequence (overlong
// forms, surrogates and code points past U+10FFFF included), or -1 when all are fine.
qsizetype invalidUtf8Offset(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Eight bytes at a time while none has its high bit set, i.e. a run of ASCII; memcpy
        // avoids an unaligned read.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length;
        char32_t code;
        // C0 and C1 are left out as leads because they could only encode code points below 0x80 in
        // two bytes, which is overlong.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the data fails at its lead byte.
        if (n - i < length)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Checks after decoding: E0 80 80 decodes to 0, an overlong form; ED A0 80 to U+D800, a
        // surrogate; F4 90 80 80 to 0x110000, past the last code point.
        if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            return i;
        if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
            return i;
        i += length;
    }
    return -1;
}

} // namespace

QString extensionOf(ExchangeFormat format)
{
    switch (format) {
    case ExchangeFormat::rebrickableCsv:
        return QStringLiteral("csv");
    case ExchangeFormat::brickLinkXml:
        return QStringLiteral("xml");
    case ExchangeFormat::brickStore:
        return QStringLiteral("bsx");
    }
    return {};
}

std::optional<ExchangeFormat> exchangeFormatFromFileName(const QString &fileName)
{
    // Either separator ends the folder part, so both slash styles work; with neither, lastIndexOf
    // gives -1 and mid keeps the whole name.
    const qsizetype folderEnd
        = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString name = fileName.mid(folderEnd + 1).toLower();
    // Example: C:\Lists\Parts.tar.XML gives parts.tar.xml, then xml, so brickLinkXml; a name
    // without a dot, such as csv, is compared whole.
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    for (ExchangeFormat format : exchangeFormats) {
        if (extensionOf(format) == last)
            return format;
    }
    return std::nullopt;
}

QDebug operator<<(QDebug debug, const ExchangeLot &lot)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ExchangeLot(" << lot.partNum << ", color " << lot.colorId << ", qty " << lot.quantity << ", "
                    << (lot.condition ? *lot.condition : QStringLiteral("-")) << ", remarks " << lot.remarks
                    << ", notes " << lot.notes << ", name " << lot.name << ')';
    return debug;
}

qint64 ExchangeReadResult::pieces() const
{
    qint64 total = 0;
    for (const ExchangeLot &lot : lots)
        total = archive::addQuantities(total, lot.quantity);
    return total;
}

// what() is filled from the Italian text when the error is built, so message() returns that
// wording whatever the user's language; kind and detail stay for the caller's own message.
ExchangeFormatError::ExchangeFormatError(ExchangeError kind, const QString &detail)
    : std::runtime_error(italianText(kind, detail).toStdString())
    , m_kind(kind)
    , m_detail(detail)
{
}

QString ExchangeFormatError::italianText(ExchangeError kind, const QString &detail)
{
    // Kinds with a placeholder put detail into it, by arg or by appending; the others ignore
    // detail.
    switch (kind) {
    case ExchangeError::notUtf8:
        return QStringLiteral("Il file non è in UTF-8 valido (byte %1)").arg(detail);
    case ExchangeError::xmlNulCharacter:
        return QStringLiteral("XML non valido: carattere nullo (byte %1)").arg(detail);
    case ExchangeError::xmlMalformed:
        return QStringLiteral("XML non valido: markup malformato (byte %1)").arg(detail);
    case ExchangeError::xmlMismatchedTag:
        return QStringLiteral("XML non valido: un tag di chiusura non corrisponde a quello di apertura (byte %1)")
            .arg(detail);
    case ExchangeError::xmlNoElement:
        return QStringLiteral("XML non valido: nessun elemento");
    case ExchangeError::xmlEntityDeclaration:
        return QStringLiteral("XML non valido: dichiarazioni di entità non ammesse");
    case ExchangeError::xmlForbiddenReference:
        return QStringLiteral("XML non valido: riferimento a un carattere non ammesso ") + detail;
    case ExchangeError::missingInventory:
        return QStringLiteral("Manca l'elemento INVENTORY");
    case ExchangeError::notBrickStore:
        return QStringLiteral("Non è un file BrickStore");
    case ExchangeError::itemWithoutPartNumber:
        return QStringLiteral("Articolo senza codice");
    case ExchangeError::emptyFile:
        return QStringLiteral("File vuoto");
    case ExchangeError::missingColumns:
        return QStringLiteral("Servono le colonne Part, Color e Quantity");
    case ExchangeError::semicolonSeparated:
        return QStringLiteral("Il file è separato da punti e virgola (") + detail
            + QStringLiteral(") e deve essere separato da virgole");
    case ExchangeError::invalidRow:
        return QStringLiteral("Riga non valida: ") + detail;
    case ExchangeError::tooManyPieces:
        return QStringLiteral("Quantità totale troppo grande");
    case ExchangeError::fileMissing:
        return QStringLiteral("Il file non esiste più");
    case ExchangeError::fileUnreadable:
        return QStringLiteral("Il sistema non è riuscito a leggerlo");
    }
    // A value outside the enumerators yields the detail alone.
    return detail;
}

ExchangeReadResult readExchange(ExchangeFormat format, const QString &text)
{
    switch (format) {
    case ExchangeFormat::rebrickableCsv:
        return io::readRebrickableCsv(text);
    case ExchangeFormat::brickLinkXml:
        // The XML readers take bytes, so the decoded text is encoded back to UTF-8 before parsing.
        return io::readBrickLinkXml(text.toUtf8());
    case ExchangeFormat::brickStore:
        return io::readBrickStore(text.toUtf8());
    }
    // Reached only for a value outside the three formats, giving an empty result.
    return {};
}

ExchangeReadResult readExchangeFile(ExchangeFormat format, const QByteArray &bytes)
{
    // Checked before dispatch, so no reader gets malformed bytes; the detail is the offset in
    // decimal.
    if (const qsizetype bad = invalidUtf8Offset(bytes); bad >= 0)
        throw ExchangeFormatError(ExchangeError::notUtf8, QString::number(bad));
    switch (format) {
    case ExchangeFormat::rebrickableCsv:
        // The CSV reader works on text, so its bytes are decoded here; the XML readers parse the
        // bytes as given.
        return io::readRebrickableCsv(io::utf8Text(bytes));
    case ExchangeFormat::brickLinkXml:
        return io::readBrickLinkXml(bytes);
    case ExchangeFormat::brickStore:
        return io::readBrickStore(bytes);
    }
    return {};
}

ExchangeWriteResult writeExchange(ExchangeFormat format, const QList<ExchangeLot> &lots)
{
    switch (format) {
    case ExchangeFormat::rebrickableCsv:
        return io::writeRebrickableCsv(lots);
    case ExchangeFormat::brickLinkXml:
        return io::writeBrickLinkXml(lots);
    case ExchangeFormat::brickStore:
        return io::writeBrickStore(lots);
    }
    return {};
}

ExchangeWriteResult writeBrickLinkWantedList(const QList<ExchangeLot> &lots)
{
    return io::writeBrickLinkWanted(lots);
}

namespace io {

std::optional<qint64> parseInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // An empty text, or a sign alone, is no number.
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range holds the smallest value too.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // No blanks, dots or exponent: " 5" and "5.0" both give none.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Each digit makes value*10 - digit, e.g. "42" goes 0, -4, -42; both steps are checked, so
        // the first overflow stops the parse.
        if (qMulOverflow(value, qint64(10), &value) || qSubOverflow(value, qint64(c - u'0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // The smallest value has no positive counterpart: "9223372036854775808" accumulates to it and
    // is refused here, while "-9223372036854775808" was returned just above.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

bool isExchangeablePartNumber(QStringView partNum)
{
    // Returns true at the first character that survives. Lone surrogates, code units below 0x20,
    // U+FFFE, U+FFFF and whitespace are skipped. Example: a tab, U+0001 and a space give false;
    // 3001 gives true at its first digit.
    const qsizetype n = partNum.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = partNum[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < n && partNum[i + 1].isLowSurrogate())
                return true; // a whole character beyond the basic plane: never a blank
            continue;
        }
        const char16_t code = c.unicode();
        if (c.isLowSurrogate() || code < 0x20 || code == 0xFFFE || code == 0xFFFF || c.isSpace())
            continue;
        return true;
    }
    return false;
}

void countPieces(qint64 &total, qint64 quantity)
{
    // Throws tooManyPieces when the sum would pass the range of qint64, e.g. a total of
    // 9223372036854775807 plus 1.
    if (qAddOverflow(total, quantity, &total))
        throw ExchangeFormatError(ExchangeError::tooManyPieces);
}

} // namespace io

} // namespace kelvara::exchange
