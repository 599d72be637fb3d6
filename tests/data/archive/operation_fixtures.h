#pragma once

// An archive in a temporary folder with the places "a", "b" and "c", a clock the test sets,
// and rows written as one readable line each, for the tests of the lot and wanted-list
// operations.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "data/archive/archive_repository.h"
#include "support/test_support.h"

namespace kelvara::archive::fixtures {

// Seeded rows carry t1; operations run at t2.
inline const QDateTime t1 = fromStoredTime(1700000000);
inline const QDateTime t2 = fromStoredTime(1700000100);

inline Lot lotRow(const QString &id, const QString &partNum, int colorId, int quantity, const QString &condition,
                  const std::optional<QString> &locationId, const QString &notes = {})
{
    Lot l;
    l.id = id;
    l.partNum = partNum;
    l.colorId = colorId;
    l.quantity = quantity;
    l.condition = condition;
    l.locationId = locationId;
    l.notes = notes;
    l.createdAt = l.updatedAt = t1;
    return l;
}

inline WantedItem wantedRow(const QString &id, const QString &partNum, int colorId, int quantity,
                            const QString &condition, const QString &notes = {})
{
    WantedItem w;
    w.id = id;
    w.partNum = partNum;
    w.colorId = colorId;
    w.quantity = quantity;
    w.condition = condition;
    w.notes = notes;
    w.createdAt = w.updatedAt = t1;
    return w;
}

// Lots and wanted items ordered by id, so that rows read back after an undo compare equal
// whatever their order in the table.
struct Rows
{
    QList<Lot> lots;
    QList<WantedItem> wanted;

    bool operator==(const Rows &) const = default;
};

inline QString timeName(const QDateTime &time)
{
    if (time == t1)
        return QStringLiteral("1");
    if (time == t2)
        return QStringLiteral("2");
    return QString::number(toStoredTime(time));
}

// "id part/colour/condition@place xQuantity 'notes' cCreated uUpdated"; ids made by an
// operation (not in `seeded`) show as "new" and must be random UUIDs.
inline QString describe(const Lot &l, const QSet<QString> &seeded)
{
    QString marker;
    if (!l.markerText.isEmpty() || l.markerColor)
        marker = QStringLiteral(" [%1 %2]").arg(l.markerText).arg(l.markerColor.value_or(-1));
    return QStringLiteral("%1 %2/%3/%4@%5 x%6 '%7'%8 c%9 u%10")
        .arg(seeded.contains(l.id) ? l.id : QStringLiteral("new"), l.partNum)
        .arg(l.colorId)
        .arg(l.condition, l.locationId.value_or(QStringLiteral("-")))
        .arg(l.quantity)
        .arg(l.notes, marker, timeName(l.createdAt), timeName(l.updatedAt));
}

inline QString describe(const WantedItem &w, const QSet<QString> &seeded)
{
    return QStringLiteral("%1 %2/%3/%4 x%5 '%6' c%7 u%8")
        .arg(seeded.contains(w.id) ? w.id : QStringLiteral("new"), w.partNum)
        .arg(w.colorId)
        .arg(w.condition)
        .arg(w.quantity)
        .arg(w.notes, timeName(w.createdAt), timeName(w.updatedAt));
}

template<class Row>
QStringList describeAll(const QList<Row> &rows, const QSet<QString> &seeded)
{
    QStringList lines;
    for (const Row &row : rows) {
        if (!seeded.contains(row.id) && QUuid::fromString(row.id).version() != QUuid::Random)
            lines.append(QStringLiteral("bad id ") + row.id);
        lines.append(describe(row, seeded));
    }
    lines.sort();
    return lines;
}

template<class Row>
QSet<QString> idsOf(const QList<Row> &rows)
{
    QSet<QString> ids;
    for (const Row &row : rows)
        ids.insert(row.id);
    return ids;
}

inline QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

class ArchiveFixture
{
public:
    // A fresh archive with the places "a", "b" and "c" and an empty history.
    void open()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = ArchiveDatabase::make(m_dir->filePath(QStringLiteral("kelvara.db")));
        time = t2;
        calls = 0;
        m_repo = std::make_unique<ArchiveRepository>(m_db, [this] { ++calls; }, [this] { return time; });
        test::await(m_db->write([](db::Connection &c) {
            for (const char *id : {"a", "b", "c"})
                insertRow(c, LocationsCompanion::insert(QLatin1String(id), LocationKind::drawer, QLatin1String(id), t1, t1));
        }));
    }

    void close()
    {
        m_repo.reset();
        test::await(m_db->close());
        m_db.reset();
        m_dir.reset();
    }

    // Writes the rows directly, past the history.
    void seed(const QList<Lot> &lots, const QList<WantedItem> &wanted = {})
    {
        test::await(m_db->write([lots, wanted](db::Connection &c) {
            for (const Lot &l : lots)
                insertRow(c, toCompanion(l));
            for (const WantedItem &w : wanted)
                insertRow(c, toCompanion(w));
        }));
    }

    Rows rows()
    {
        return test::await(m_db->run([](db::Connection &c) {
            const auto byId = [](const auto &x, const auto &y) { return x.id < y.id; };
            Rows r{selectRows<Lot>(c), selectRows<WantedItem>(c)};
            std::sort(r.lots.begin(), r.lots.end(), byId);
            std::sort(r.wanted.begin(), r.wanted.end(), byId);
            return r;
        }));
    }

    ArchiveRepository &repo() { return *m_repo; }
    const std::shared_ptr<db::Database> &database() const { return m_db; }

    // After an operation that turned `before` into `after` as one change of kind `op`:
    // undo gives back exactly `before`, redo exactly `after`, each calling back once.
    void checkUndoRedo(const Rows &before, const Rows &after, ArchiveOp op)
    {
        QCOMPARE(m_repo->history().undoOp(), op);
        const int callsBefore = calls;
        QCOMPARE(test::await(m_repo->undo()), op);
        QVERIFY(rows() == before);
        QCOMPARE(test::await(m_repo->redo()), op);
        QVERIFY(rows() == after);
        QCOMPARE(calls, callsBefore + 2);
    }

    // Nothing written, recorded or called back.
    void checkNothingRecorded(const Rows &before)
    {
        QVERIFY(rows() == before);
        QCOMPARE(calls, 0);
        QVERIFY(m_repo->history().undoList().isEmpty());
    }

    QDateTime time;
    int calls = 0;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<db::Database> m_db;
    std::unique_ptr<ArchiveRepository> m_repo;
};

} // namespace kelvara::archive::fixtures
