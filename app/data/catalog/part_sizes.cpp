/*
 * Builds a table of part volumes from the gzip-compressed size CSV and answers volume lookups by
 * part number. PartSizes::parse inflates the bytes, decodes them as UTF-8, skips the first line as
 * a header, and stores x·y·z times the unit factor under the first field of each line. volumeOf
 * lower-cases the number it is given and tries it as it is, then the base that decoratedPartBase
 * finds. PartSizesLoader holds a single future from runInPool, so the file is read and parsed at
 * most once per loader, and any failure is logged and becomes none.
 */
#include "data/catalog/part_sizes.h"

#include <exception>

#include <QFile>
#include <QStringView>
#include <QtDebug>

#include "app_thread_future.h"
#include "data/catalog/catalog_dump_reader.h"

namespace kelvara::catalog {

namespace {

// The table is a few hundred kilobytes; anything far larger is not the table.
constexpr qint64 maxTableBytes = 64 * 1024 * 1024;

// A whole decimal number of digits only, blanks around it allowed.
std::optional<qint64> extent(QStringView field)
{
    // At most 12 digits keeps the value below 10^12, far inside qint64. For example, " 40 " reads
    // as 40, while "-3", "4.5" and an empty field read as none.
    field = field.trimmed();
    if (field.isEmpty() || field.size() > 12)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Calls fn with each line, ending lines at LF, CR LF and CR.
template<class Fn>
void forEachLine(QStringView text, Fn fn)
{
    // A blank line in the middle of the text is passed as an empty view. A final line ending with
    // no break is passed too, but a trailing break adds no empty line, since the loop stops when
    // start reaches size. For example, "a\r\nb\rc\n" yields a, b and c.
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        fn(text.mid(start, end - start));
        if (end + 1 < size && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

} // namespace

std::optional<QStringView> decoratedPartBase(QStringView partNumber)
{
    // "^([0-9]+[a-z]?)(?:pr|pat|pb|px|ps|p)[0-9]" read by hand: the search asks it of thousands of
    // hits. Like the expression, it tries the base with its letter first.
    const auto isDigitAt = [&](qsizetype i) { return i < partNumber.size() && partNumber.at(i).isDigit() && partNumber.at(i).unicode() < 0x80; };
    qsizetype digits = 0;
    while (isDigitAt(digits))
        ++digits;
    if (digits == 0)
        return std::nullopt;
    const bool letter = digits < partNumber.size() && partNumber.at(digits) >= QLatin1Char('a')
        && partNumber.at(digits) <= QLatin1Char('z');
    // Both ends are needed because the suffix letter can pass for the optional letter. In
    // "3001p01", end 5 leaves "01", which matches no suffix, and end 4 leaves "p01", giving
    // "3001". In "3626bpr0001", end 5 leaves "pr0001", giving "3626b". In "3001pa01", neither end
    // is followed by a suffix and then a digit, so the result is none.
    for (const qsizetype end : {letter ? digits + 1 : -1, digits}) {
        if (end < 0)
            continue;
        for (const char *suffix : {"pr", "pat", "pb", "px", "ps", "p"}) {
            const QLatin1StringView decoration(suffix);
            if (partNumber.mid(end).startsWith(decoration) && isDigitAt(end + decoration.size()))
                return partNumber.left(end);
        }
    }
    return std::nullopt;
}

PartSizes PartSizes::parse(const QByteArray &compressed)
{
    QByteArray bytes;
    inflateGzip(compressed, maxTableBytes, [&](const char *data, qsizetype size) { bytes.append(data, size); });
    const QString text = decodeUtf8(bytes, QStringLiteral("part_sizes.csv.gz"));

    PartSizes sizes;
    bool header = true;
    forEachLine(text, [&](QStringView line) {
        if (header) {
            header = false;
            return;
        }
        // A line with fewer than four fields, such as a blank line, or with any extent that is not
        // a whole number is dropped. A part number that appears again replaces its earlier volume
        // in the hash.
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() < 4)
            return;
        const auto x = extent(fields[1]);
        const auto y = extent(fields[2]);
        const auto z = extent(fields[3]);
        if (!x || !y || !z)
            return;
        // The product of the whole numbers first, then the unit factor.
        sizes.m_volumes.insert(fields[0].toString(), double(*x) * double(*y) * double(*z) * cubicMillimetresPerUnit);
    });
    return sizes;
}

std::optional<double> PartSizes::volumeOf(const QString &partNumber) const
{
    const QString key = partNumber.toLower();
    if (const auto found = m_volumes.constFind(key); found != m_volumes.cend())
        return *found;
    const std::optional<QStringView> base = decoratedPartBase(key);
    if (!base)
        return std::nullopt;
    if (const auto found = m_volumes.constFind(base->toString()); found != m_volumes.cend())
        return *found;
    return std::nullopt;
}

std::function<std::optional<double>(const QString &)> PartSizes::volumeLookup() const
{
    // The lambda captures its own PartSizes object, so it stays usable after this one is gone.
    return [sizes = *this](const QString &partNumber) { return sizes.volumeOf(partNumber); };
}

PartSizesLoader::PartSizesLoader(QString assetPath)
    : m_assetPath(std::move(assetPath))
{
}

QFuture<std::optional<PartSizes>> PartSizesLoader::sizes()
{
    // Only the first call starts the work. Later calls return the stored future, whether it has
    // finished or not.
    if (!m_sizes) {
        m_sizes = runInPool([path = m_assetPath]() -> std::optional<PartSizes> {
            // Without the table every capacity check is skipped, so say so rather than go quiet.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                qWarning().noquote() << "Part sizes unavailable, capacity checks are off:" << path
                                     << "cannot be read -" << file.errorString();
                return std::nullopt;
            }
            // The catch covers failures that parse throws as a std::exception, such as bytes that
            // are not gzip or not UTF-8.
            try {
                return PartSizes::parse(file.readAll());
            } catch (const std::exception &e) {
                qWarning().noquote() << "Part sizes unavailable, capacity checks are off:" << path
                                     << "is damaged -" << QString::fromUtf8(e.what());
                return std::nullopt;
            }
        });
    }
    return *m_sizes;
}

} // namespace kelvara::catalog
