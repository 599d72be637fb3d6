#pragma once

#include <optional>

#include <QDateTime>
#include <QDebug>
#include <QMetaType>
#include <QString>

namespace kelvara::archive {

// The kinds of place, stored by position: the order is part of the file format.
enum class LocationKind { warehouse, cabinet, drawer, compartment, furniture, shelf, box, bag };
inline constexpr int locationKindCount = 8;

// The kind stored at `position`, or none when the position names no kind (a damaged
// file or one from a newer version).
std::optional<LocationKind> locationKindFromStored(qint64 position);
inline int toStoredKind(LocationKind kind) { return int(kind); }

// The kind of a recorded change, in the order shown to the user.
enum class ArchiveOp {
    addLocation,
    editLocation,
    deleteLocation,
    editGrid,
    addStock,
    partOut,
    editLot,
    moveLots,
    deleteLots,
    importLots,
    addWanted,
    editWanted,
    deleteWanted,
    receiveWanted,
    moveLocation,
};

namespace condition {
inline const QString newPart = QStringLiteral("N");
inline const QString used = QStringLiteral("U");
inline const QString any = QStringLiteral("X"); // wanted items only
} // namespace condition

// Rows are plain values: copy, change the copy (copyWith), compare over every field.
template<class Row>
struct RowValue
{
    template<class Change>
    Row copyWith(Change &&change) const
    {
        Row copy = static_cast<const Row &>(*this);
        change(copy);
        return copy;
    }

    // Lets the rows' defaulted == compare their base too.
    bool operator==(const RowValue &) const = default;
};

// One storage place (a row of `locations`).
struct Location : RowValue<Location>
{
    QString id;
    std::optional<QString> parentId;
    LocationKind kind = LocationKind::box;
    QString name;
    QString code;
    int sortOrder = 0;
    QString notes;
    std::optional<int> gridRows;
    std::optional<int> gridCols;
    std::optional<int> cellRow;
    std::optional<int> cellCol;
    std::optional<int> cellRowSpan;
    std::optional<int> cellColSpan;
    std::optional<double> innerWidth;
    std::optional<double> innerDepth;
    std::optional<double> innerHeight;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Location &) const = default;
};

// A quantity of one part in one colour and condition at one place (a row of `lots`).
struct Lot : RowValue<Lot>
{
    QString id;
    QString partNum;
    int colorId = 0;
    std::optional<QString> locationId;
    qint64 quantity = 0;
    QString condition = condition::newPart;
    QString notes;
    QString markerText;
    std::optional<qint64> markerColor;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Lot &) const = default;
};

// An entry of the wanted list (a row of `wanted_items`).
struct WantedItem : RowValue<WantedItem>
{
    QString id;
    QString partNum;
    int colorId = 0;
    qint64 quantity = 0;
    QString condition = condition::any;
    QString notes;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const WantedItem &) const = default;
};

// A key/value pair of `meta`.
struct MetaEntry : RowValue<MetaEntry>
{
    QString key;
    QString value;

    bool operator==(const MetaEntry &) const = default;
};

size_t qHash(const Location &row, size_t seed = 0);
size_t qHash(const Lot &row, size_t seed = 0);
size_t qHash(const WantedItem &row, size_t seed = 0);
size_t qHash(const MetaEntry &row, size_t seed = 0);

QDebug operator<<(QDebug debug, const Location &row);
QDebug operator<<(QDebug debug, const Lot &row);
QDebug operator<<(QDebug debug, const WantedItem &row);
QDebug operator<<(QDebug debug, const MetaEntry &row);

// Times are whole seconds since the epoch; the fraction is dropped.
qint64 toStoredTime(const QDateTime &time);
QDateTime fromStoredTime(qint64 seconds);

// Quantities are 64-bit like SQLite's integers. Sums and products of them stop at the
// limits of qint64 instead of wrapping around to a count of the wrong sign.
qint64 addQuantities(qint64 a, qint64 b);
qint64 multiplyQuantities(qint64 a, qint64 b);

// A new random UUID version 4 in lower-case text with hyphens.
QString newId();

} // namespace kelvara::archive

// Rows hold no pointer into themselves, so a list of thousands of them grows by moving
// its memory rather than each row.
Q_DECLARE_TYPEINFO(kelvara::archive::Location, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kelvara::archive::Lot, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kelvara::archive::WantedItem, Q_RELOCATABLE_TYPE);

Q_DECLARE_METATYPE(kelvara::archive::LocationKind)
Q_DECLARE_METATYPE(kelvara::archive::Location)
Q_DECLARE_METATYPE(kelvara::archive::Lot)
