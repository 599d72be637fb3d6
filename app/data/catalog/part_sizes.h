#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringView>

namespace kelvara::catalog {

// The volumes of parts, read from the part-size table that ships with the program
// ("part,x,y,z" lines of extents in LDraw units, gzip-compressed). Immutable once parsed.
class PartSizes
{
public:
    // Cubic millimetres per cubic LDraw unit (1 unit = 0.4 mm).
    static constexpr double cubicMillimetresPerUnit = 0.064;

    PartSizes() = default;

    // Decompresses and reads the table; fails (DumpError) when the bytes are not gzip
    // or the text is not UTF-8. Lines that do not fit the format are skipped.
    static PartSizes parse(const QByteArray &compressed);

    // The volume of one piece in mm³; a printed or decorated part falls back to its
    // base part ("3001pr0001" -> "3001"). None when neither is known.
    std::optional<double> volumeOf(const QString &partNumber) const;
    // volumeOf as a function value that keeps its own reference to the table.
    std::function<std::optional<double>(const QString &partNumber)> volumeLookup() const;

    qsizetype size() const { return m_volumes.size(); }

private:
    QHash<QString, double> m_volumes; // part number as written in the table -> mm³
};

// The base number of a printed or decorated part, from its lower-cased number: digits, an
// optional letter, then one of the suffixes "pr", "pat", "pb", "px", "ps" or "p" and a digit
// ("3626bpr0001" is 3626b, "3001p01" is 3001). None for any other number ("3001pa01").
std::optional<QStringView> decoratedPartBase(QStringView partNumber);

// Reads the part-size table once per run: the first call starts reading and parsing on
// a background worker, later calls get the same future. The result is none when the
// table is missing or unreadable; that is logged, and the program goes on without sizes.
class PartSizesLoader
{
public:
    explicit PartSizesLoader(QString assetPath);

    QFuture<std::optional<PartSizes>> sizes();

private:
    QString m_assetPath;
    std::optional<QFuture<std::optional<PartSizes>>> m_sizes;
};

} // namespace kelvara::catalog
