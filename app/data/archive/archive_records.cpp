/*
 * Gives the row types hashing and debug printing, maps stored kind positions and times to values,
 * adds and multiplies quantities so they stop at the qint64 limits, and makes new ids.
 * `fromStoredTime` keeps one per-thread cache of local-time values keyed by seconds. The cache is
 * emptied when the system time zone id changes or when it reaches its size cap.
 */
#include "data/archive/archive_records.h"

#include <limits>

#include <QElapsedTimer>
#include <QHash>
#include <QHashFunctions>
#include <QTimeZone>
#include <QtNumeric>
#include <QUuid>

namespace kelvara::archive {

namespace {

template<class T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    // An empty optional hashes like one holding -1. That only makes a collision, because equality
    // still tells the two apart.
    return value ? qHash(*value, seed) : qHash(-1, seed);
}

QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("none");
}

template<class T>
QString optionalNumber(const std::optional<T> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

} // namespace

size_t qHash(const Location &r, size_t seed)
{
    // Each field is folded into the seed in turn, so the order of these calls decides the result.
    // Times enter as whole stored seconds.
    QtPrivate::QHashCombine hash;
    seed = hash(seed, r.id);
    seed = hashOptional(r.parentId, seed);
    seed = hash(seed, int(r.kind));
    seed = hash(seed, r.name);
    seed = hash(seed, r.code);
    seed = hash(seed, r.sortOrder);
    seed = hash(seed, r.notes);
    // The six grid fields share the type optional<int>, so one initializer list covers them. The
    // doubles need their own list.
    for (const auto &v : {r.gridRows, r.gridCols, r.cellRow, r.cellCol, r.cellRowSpan, r.cellColSpan})
        seed = hashOptional(v, seed);
    for (const auto &v : {r.innerWidth, r.innerDepth, r.innerHeight})
        seed = hashOptional(v, seed);
    seed = hash(seed, toStoredTime(r.createdAt));
    return hash(seed, toStoredTime(r.updatedAt));
}

size_t qHash(const Lot &r, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, r.id);
    seed = hash(seed, r.partNum);
    seed = hash(seed, r.colorId);
    seed = hashOptional(r.locationId, seed);
    seed = hash(seed, r.quantity);
    seed = hash(seed, r.condition);
    seed = hash(seed, r.notes);
    seed = hash(seed, r.markerText);
    seed = hashOptional(r.markerColor, seed);
    seed = hash(seed, toStoredTime(r.createdAt));
    return hash(seed, toStoredTime(r.updatedAt));
}

size_t qHash(const WantedItem &r, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, r.id);
    seed = hash(seed, r.partNum);
    seed = hash(seed, r.colorId);
    seed = hash(seed, r.quantity);
    seed = hash(seed, r.condition);
    seed = hash(seed, r.notes);
    seed = hash(seed, toStoredTime(r.createdAt));
    return hash(seed, toStoredTime(r.updatedAt));
}

size_t qHash(const MetaEntry &r, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, r.key);
    return hash(seed, r.value);
}

QDebug operator<<(QDebug debug, const Location &r)
{
    QDebugStateSaver saver(debug);
    // The saver restores the stream's spacing mode when it goes out of scope, so nospace() affects
    // only this row.
    debug.nospace() << "Location(id: " << r.id << ", parentId: " << optionalText(r.parentId)
                    << ", kind: " << int(r.kind) << ", name: " << r.name << ", code: " << r.code
                    << ", sortOrder: " << r.sortOrder << ", notes: " << r.notes
                    << ", grid: " << optionalNumber(r.gridRows) << "x" << optionalNumber(r.gridCols)
                    << ", cell: " << optionalNumber(r.cellRow) << "," << optionalNumber(r.cellCol) << " span "
                    << optionalNumber(r.cellRowSpan) << "x" << optionalNumber(r.cellColSpan)
                    << ", inner: " << optionalNumber(r.innerWidth) << "x" << optionalNumber(r.innerDepth) << "x"
                    << optionalNumber(r.innerHeight) << ", createdAt: " << toStoredTime(r.createdAt)
                    << ", updatedAt: " << toStoredTime(r.updatedAt) << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const Lot &r)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Lot(id: " << r.id << ", partNum: " << r.partNum << ", colorId: " << r.colorId
                    << ", locationId: " << optionalText(r.locationId) << ", quantity: " << r.quantity
                    << ", condition: " << r.condition << ", notes: " << r.notes << ", markerText: " << r.markerText
                    << ", markerColor: " << optionalNumber(r.markerColor)
                    << ", createdAt: " << toStoredTime(r.createdAt) << ", updatedAt: " << toStoredTime(r.updatedAt)
                    << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const WantedItem &r)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "WantedItem(id: " << r.id << ", partNum: " << r.partNum << ", colorId: " << r.colorId
                    << ", quantity: " << r.quantity << ", condition: " << r.condition << ", notes: " << r.notes
                    << ", createdAt: " << toStoredTime(r.createdAt) << ", updatedAt: " << toStoredTime(r.updatedAt)
                    << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const MetaEntry &r)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MetaEntry(key: " << r.key << ", value: " << r.value << ")";
    return debug;
}

std::optional<LocationKind> locationKindFromStored(qint64 position)
{
    // Example: position 2 gives drawer, while 8 or -1 gives none.
    if (position < 0 || position >= locationKindCount)
        return std::nullopt;
    return LocationKind(position);
}

qint64 toStoredTime(const QDateTime &time)
{
    // An invalid time is stored as 0.
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

namespace {

// Building a local-time value makes the C library look at the system's time zone again
// (a file status call each time), which dominates re-reading thousands of rows; and each
// re-read meets the same seconds as the one before. The cache holds exactly the values Qt
// builds, and starts over when the system's zone changes (looked at once a second) or
// when it has grown large.
class LocalTimes
{
public:
    QDateTime at(qint64 seconds)
    {
        // The first call finds the timer invalid and reads the zone. After that the zone id is
        // read at most once per `zoneCheckMs`.
        if (!m_checked.isValid() || m_checked.hasExpired(zoneCheckMs)) {
            m_checked.start();
            const QByteArray zone = QTimeZone::systemTimeZoneId();
            if (zone != m_zone) {
                m_zone = zone;
                m_values.clear();
            }
        }
        if (const auto it = m_values.constFind(seconds); it != m_values.cend())
            return *it;
        // At 131072 entries the whole cache is dropped instead of evicting single values.
        if (m_values.size() >= maxValues)
            m_values.clear();
        // insert returns an iterator to the stored value, so the caller gets the cached copy.
        return *m_values.insert(seconds, QDateTime::fromSecsSinceEpoch(seconds));
    }

private:
    static constexpr qint64 zoneCheckMs = 1000;
    static constexpr qsizetype maxValues = 1 << 17;

    QHash<qint64, QDateTime> m_values;
    QElapsedTimer m_checked;
    QByteArray m_zone;
};

} // namespace

QDateTime fromStoredTime(qint64 seconds)
{
    // One cache per thread: the rows are read on the database's worker.
    thread_local LocalTimes times;
    return times.at(seconds);
}

qint64 addQuantities(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Example: max + 1 overflows with b > 0, so the result is max.
    if (!qAddOverflow(a, b, &sum))
        return sum;
    // Only two numbers of the same sign overflow, and they overflow towards that sign.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 multiplyQuantities(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (!qMulOverflow(a, b, &product))
        return product;
    // Equal signs overflow towards a positive product. Example: min * -1 gives max.
    return (a < 0) == (b < 0) ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

QString newId()
{
    // Gives the 36-character text form, with hyphens and without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace kelvara::archive
