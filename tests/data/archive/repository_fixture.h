#pragma once

// A repository on a fresh archive file, for the tests of the named operations: rows are
// seeded directly (not recorded), read back sorted by id, and every write can be checked
// to come back exactly through undo and redo.

#include <algorithm>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QTemporaryDir>

#include "data/archive/archive_repository.h"
#include "place_fixtures.h"
#include "support/test_support.h"

namespace kelvara::archive::fixtures {

inline const QDateTime seededAt = fromStoredTime(1700000000);
inline const QDateTime operationAt = fromStoredTime(1700003600);

inline Location storedPlace(const QString &id, const std::optional<QString> &parentId = std::nullopt,
                            LocationKind kind = LocationKind::drawer, int sortOrder = 0)
{
    Location l;
    l.id = id;
    l.parentId = parentId;
    l.kind = kind;
    l.name = QStringLiteral("Place ") + id;
    l.code = id.toUpper();
    l.sortOrder = sortOrder;
    l.createdAt = l.updatedAt = seededAt;
    return l;
}

inline Lot storedLot(const QString &id, const std::optional<QString> &locationId, const QString &partNum, int colorId,
                     const QString &condition, qint64 quantity, const QString &notes = QString())
{
    Lot l;
    l.id = id;
    l.partNum = partNum;
    l.colorId = colorId;
    l.condition = condition;
    l.locationId = locationId;
    l.quantity = quantity;
    l.notes = notes;
    l.createdAt = l.updatedAt = seededAt;
    return l;
}

// "part/colour/condition@place=quantity notes", "-" for no place: lots compared without ids.
inline QString describe(const Lot &l)
{
    return QStringLiteral("%1/%2/%3@%4=%5 %6")
        .arg(l.partNum)
        .arg(l.colorId)
        .arg(l.condition, l.locationId.value_or(QStringLiteral("-")))
        .arg(l.quantity)
        .arg(l.notes)
        .trimmed();
}

class RepositoryFixture
{
public:
    RepositoryFixture()
        : database(ArchiveDatabase::make(m_dir.filePath(QStringLiteral("kelvara.db"))))
        , repo(std::make_unique<ArchiveRepository>(
              database, [this] { ++calls; }, [this] { return time; }))
    {
    }

    ~RepositoryFixture()
    {
        repo.reset();
        test::await(database->close());
    }

    // Writes the rows as they stand, parents before children, without recording anything.
    void seed(const QList<Location> &places, const QList<Lot> &lots = {})
    {
        test::await(database->write([places, lots](db::Connection &c) {
            for (const Location &place : places)
                insertRow(c, toCompanion(place));
            for (const Lot &lot : lots)
                insertRow(c, toCompanion(lot));
        }));
    }

    // Every row of the tracked tables, each table sorted by id.
    ArchiveSnapshot rows()
    {
        ArchiveSnapshot all = test::await(database->run([](db::Connection &c) {
            return ArchiveSnapshot{selectRows<Location>(c), selectRows<Lot>(c), selectRows<WantedItem>(c)};
        }));
        const auto byId = [](const auto &a, const auto &b) { return a.id < b.id; };
        std::sort(all.locations.begin(), all.locations.end(), byId);
        std::sort(all.lots.begin(), all.lots.end(), byId);
        std::sort(all.wanted.begin(), all.wanted.end(), byId);
        return all;
    }

    std::optional<Location> place(const QString &id)
    {
        for (const Location &l : rows().locations) {
            if (l.id == id)
                return l;
        }
        return std::nullopt;
    }

    QList<Location> childrenOf(const QString &parentId)
    {
        QList<Location> children;
        for (const Location &l : rows().locations) {
            if (l.parentId == parentId)
                children.append(l);
        }
        std::sort(children.begin(), children.end(),
                  [](const Location &a, const Location &b) { return a.sortOrder < b.sortOrder; });
        return children;
    }

    // Ids of every place, sorted.
    QStringList placeIds()
    {
        QStringList ids;
        for (const Location &l : rows().locations)
            ids.append(l.id);
        return ids;
    }

    QStringList lotsDescribed()
    {
        QStringList described;
        for (const Lot &l : rows().lots)
            described.append(describe(l));
        described.sort();
        return described;
    }

    // Checks the newest write, recorded as `op`: undo gives back exactly `before`, redo
    // exactly the rows as they are now, each calling the change callback once. The empty
    // text when all holds, else what went wrong.
    QString undoRedoMismatch(ArchiveOp op, const ArchiveSnapshot &before)
    {
        const ArchiveSnapshot after = rows();
        const int callsBefore = calls;
        if (test::await(repo->undo()) != op)
            return QStringLiteral("undo reverted another kind of change");
        if (const QString m = mismatch(rows(), before, "undo"); !m.isEmpty())
            return m;
        if (test::await(repo->redo()) != op)
            return QStringLiteral("redo re-applied another kind of change");
        if (const QString m = mismatch(rows(), after, "redo"); !m.isEmpty())
            return m;
        if (calls != callsBefore + 2)
            return QStringLiteral("undo and redo called back %1 times").arg(calls - callsBefore);
        return QString();
    }

    int recorded() const { return int(repo->history().undoList().size()); }

private:
    static QString mismatch(const ArchiveSnapshot &actual, const ArchiveSnapshot &expected, const char *step)
    {
        if (actual.locations != expected.locations)
            return QStringLiteral("places differ after %1").arg(QLatin1String(step));
        if (actual.lots != expected.lots)
            return QStringLiteral("lots differ after %1").arg(QLatin1String(step));
        if (actual.wanted != expected.wanted)
            return QStringLiteral("wanted items differ after %1").arg(QLatin1String(step));
        return QString();
    }

    QTemporaryDir m_dir;

public:
    std::shared_ptr<db::Database> database;
    std::unique_ptr<ArchiveRepository> repo;
    int calls = 0;
    QDateTime time = operationAt;
};

} // namespace kelvara::archive::fixtures
