#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QQueue>
#include <QSet>

#include "data/archive/archive_database.h"
#include "data/archive/archive_history.h"
#include "data/archive/archive_inputs.h"
#include "data/archive/archive_reads.h"
#include "data/archive/archive_records.h"
#include "data/archive/place_inputs.h"
#include "data/db/database.h"

namespace kelvara::archive {

// What a write gets on the database worker: the connection, inside the write's
// transaction, and the operation's one clock reading, in whole seconds.
struct WriteContext
{
    db::Connection &db;
    QDateTime now;
};

namespace detail {

template<class>
struct FutureValue;
template<class T>
struct FutureValue<QFuture<T>>
{
    using type = T;
};

// Hands a finished future's result or failure on to `promise` and finishes it.
template<class T>
void forwardResult(QFuture<T> &done, QPromise<T> &promise)
{
    try {
        done.waitForFinished(); // rethrows the failure
        if (done.isCanceled())
            throw db::DatabaseError(QStringLiteral("The archive write was cancelled."));
        if constexpr (!std::is_void_v<T>)
            promise.addResult(done.result());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

} // namespace detail

// The only gateway to the archive database. Lives on the UI thread; every operation
// returns a future that finishes there. The undo history lives and dies with it.
class ArchiveRepository : public QObject
{
    Q_OBJECT
public:
    using ChangeCallback = std::function<void()>;
    using Clock = std::function<QDateTime()>;

    // Reads and writes nothing yet. `onChanged` is called after every recorded change,
    // undo and redo; `clock` gives the current time (the local clock when empty).
    ArchiveRepository(std::shared_ptr<db::Database> database, ChangeCallback onChanged, Clock clock = {},
                      QObject *parent = nullptr);
    ~ArchiveRepository() override;

    const std::shared_ptr<db::Database> &database() const { return m_db; }
    ArchiveHistory &history() { return *m_history; }
    const ArchiveHistory &history() const { return *m_history; }

    // Writes the newest recorded change back to its rows before; none when the undo
    // list is empty (then nothing is written or called).
    QFuture<std::optional<ArchiveOp>> undo();
    // Writes the newest undone change back to its rows after; none when the redo list
    // is empty.
    QFuture<std::optional<ArchiveOp>> redo();

    // The one write queue of the archive. `start` runs on the UI thread once every write
    // queued before it has finished, including what it does on the UI thread after its
    // commit (the history push), and returns the future of its own write; the returned
    // future finishes with that one. Tracked operations, undo, redo and every other write
    // of the archive (the fill factor, replacing the file) go through here, so that an
    // undo never overtakes the operation it should revert.
    template<class Start>
    auto enqueueWrite(Start start) -> std::invoke_result_t<Start>;

    // --- lot and wanted-list operations ---
    // Every operation below is one recorded change (see tracked()). Pieces that arrive at a
    // place join the lot of the same part, colour and condition there (or among the
    // unplaced lots when the place is none). A sum of pieces past the 64-bit limit fails the
    // operation ("Quantity too large"), which then writes and records nothing; the place
    // operations that move lots (deleteLocation, mergeLocations) fail the same way. The
    // additions (addStock, addStockBatch, importLots, addWanted, receiveWanted) fail so already
    // when a lot or wanted-list row they write would hold more than maxQuantity pieces, with a
    // QuantityLimitError that names it (quantity_limit.h).

    // Adds pieces to the equal lot, or makes a new lot with empty notes; the lot as written. A
    // quantity below 1 fails, writing and recording nothing.
    QFuture<Lot> addStock(const QString &partNum, int colorId, qint64 quantity, const QString &condition,
                          const std::optional<QString> &locationId);
    // Adds a set's parts in one condition to one place (a part-out).
    QFuture<void> addStockBatch(const QList<StockBatchItem> &items, const QString &condition,
                                const std::optional<QString> &locationId);
    // Adds each row to the lot of its part, colour, condition and place, joining notes.
    QFuture<void> importLots(const QList<LotImportRow> &rows, ArchiveOp op = ArchiveOp::importLots);
    // Sets a lot's quantity (0 included), condition and notes and moves it; merges it into
    // an equal lot at the target. Fails when no lot has the id.
    QFuture<void> updateLot(const QString &id, qint64 quantity, const QString &condition,
                            const std::optional<QString> &locationId, const QString &notes);
    QFuture<void> moveLots(const QStringList &ids, const std::optional<QString> &locationId);
    // Moves each lot (by id) to its place (by id).
    QFuture<void> placeLots(const QMap<QString, QString> &placements);
    QFuture<void> deleteLots(const QStringList &ids);
    QFuture<void> deleteLot(const QString &id);

    // Adds each row to the entry of its part, colour and condition ("X" being one of its own).
    QFuture<void> addWanted(const QList<WantedImportRow> &rows);
    // Sets an entry's quantity, condition and notes; merges it into another entry that
    // already has the new condition. Fails when no entry has the id.
    QFuture<void> updateWanted(const QString &id, qint64 quantity, const QString &condition, const QString &notes);
    QFuture<void> deleteWanted(const QStringList &ids);
    // Books received pieces (by entry id) as lots at the place and lowers the entries; an
    // entry received in full leaves the list. Fails, writing nothing, on a receipt whose
    // condition is not "N" or "U".
    QFuture<void> receiveWanted(const QMap<QString, WantedReceipt> &receipts, const std::optional<QString> &locationId);

    // --- place and grid operations ---
    // Each is one recorded change; one that changes no row records nothing.

    // Adds a place (sort order from its cell, else 0) and sets the inside size of it and
    // of the places in sameSizeIds; the new place's id.
    QFuture<QString> addLocation(const LocationInput &place);
    // Adds the places prefix+from .. prefix+to, numbers padded with zeros to the width of
    // `to`, each sorted by its number. Nothing when from > to; fails on a negative `from`
    // or more than maxSeriesLength places.
    QFuture<void> addLocationSeries(const QString &prefix, int from, int to, LocationKind kind,
                                    const std::optional<QString> &parentId);
    static constexpr int maxSeriesLength = 1000;
    QFuture<void> updateLocation(const QString &id, const LocationEdit &edit);
    // Puts the place last among the children of its new parent (none: the top level),
    // out of any grid cell. Refused silently when that would break the tree.
    QFuture<void> moveLocation(const QString &id, const std::optional<QString> &newParentId);
    // Deletes the place and everything below it; their lots become unplaced.
    QFuture<void> deleteLocation(const QString &id);

    // Sets the grid size; fails when either is below 1. Children keep their cells.
    QFuture<void> setGrid(const QString &id, int rows, int cols);
    // Removes the grid and its children's cells, keeping their sort orders and times.
    QFuture<void> clearGrid(const QString &id);
    // One 1 x 1 child named after its cell code per cell; the caller passes free cells.
    QFuture<void> addGridCells(const QString &gridId, const QList<GridPosition> &cells, LocationKind kind);
    // Gives the place that rectangle of its parent's grid, or takes it out of the grid.
    QFuture<void> placeInGrid(const QString &id, const std::optional<GridCell> &cell);
    // Shrinks a place spanning several cells to its top-left cell and adds a sibling on
    // each other cell. Fails when no place has the id.
    QFuture<void> splitLocation(const QString &id);
    // Moves the lots and children of the places in `ids` to the target, deletes them and
    // gives the target `cell`. Fails when the target lies below one of them.
    QFuture<void> mergeLocations(const QString &targetId, const QStringList &ids, const GridCell &cell);

    // --- live queries and reads ---
    // A live query delivers its result now and a fresh one after every committed change of
    // the tables it reads, on the UI thread, until cancelWatch(), the destruction of
    // `context`, or detach(). A failed read reaches onError and the query stays.

    // By sort order, then name.
    db::LiveQueryId watchLocations(const QObject *context, LiveResult<QList<Location>> onResult,
                                   LiveError onError = {});
    // Newest change first; rows of the same second by rowid (the order they were inserted
    // in). After a change only the lots it wrote are read again.
    db::LiveQueryId watchLots(const QObject *context, LiveResult<QList<Lot>> onResult, LiveError onError = {});
    // In the order of watchLots(), read the same way.
    db::LiveQueryId watchWanted(const QObject *context, LiveResult<QList<WantedItem>> onResult,
                                LiveError onError = {});
    db::LiveQueryId watchStats(const QObject *context, LiveResult<ArchiveStats> onResult, LiveError onError = {});
    // Most pieces first.
    db::LiveQueryId watchColorTotals(const QObject *context, LiveResult<QList<ColorTotal>> onResult,
                                     LiveError onError = {});
    // Only places that hold lots themselves have an entry.
    db::LiveQueryId watchLocationTotals(const QObject *context, LiveResult<QHash<QString, LocationTotal>> onResult,
                                        LiveError onError = {});
    // The stored fill factor, or defaultFillFactor when none usable is stored.
    db::LiveQueryId watchFillFactor(const QObject *context, LiveResult<double> onResult, LiveError onError = {});
    void cancelWatch(db::LiveQueryId id);
    // The live queries of this repository still running.
    int liveQueryCount() const { return int(m_live.size()); }
    // Cancels every live query of this repository; none of them delivers anything after.
    QFuture<void> detach();

    // Stores the fill factor (none: back to the default). Not undoable, but calls the change
    // callback. Fails, storing nothing, on a value that is not finite or not above 0.
    QFuture<void> setFillFactor(std::optional<double> value);
    QFuture<QString> archiveId();
    // The lot, and the wanted item, with that id as it is now; none when there is none.
    QFuture<std::optional<Lot>> lotWithId(const QString &id);
    QFuture<std::optional<WantedItem>> wantedItemWithId(const QString &id);
    // Among the places holding the part: one holding it in that colour first, then the one
    // with most of its pieces, then the latest changed. None when no placed lot has it.
    QFuture<std::optional<QString>> existingLocationFor(const QString &partNum, std::optional<int> colorId);
    // existingLocationFor of each part, in one read.
    QFuture<QList<std::optional<QString>>> existingLocationsFor(const QList<PartInColor> &parts);
    // The colours of the lots, latest changed first, at most recentColorLimit.
    QFuture<QList<int>> recentColorIds();
    static constexpr int recentColorLimit = 12;

    // The three tracked tables whole (worker side): the reference every recorded change
    // equals the diff() of, taken before and after its body.
    static ArchiveSnapshot snapshot(db::Connection &connection);

protected:
    // The write path of every named operation. Runs body(WriteContext &) on the worker in
    // one transaction, capturing the rows of places, lots and wanted items it writes; when
    // any of them differ, the difference (exactly what diff() of whole snapshots before and
    // after would give) is pushed on the history as one change of kind `op` and the change
    // callback is called. The result is the body's. A body that throws rolls the
    // transaction back, records and calls nothing, and fails the future with its error.
    // The body is copied to the worker: capture values, never `this`.
    template<class Body>
    auto tracked(ArchiveOp op, Body body) -> QFuture<std::invoke_result_t<Body, WriteContext &>>;

    // The clock's current time in whole seconds, as the database keeps it.
    QDateTime now() const;
    void notifyChanged();

private:
    // Worker side of tracked(): runs the body while capturing the rows it writes, and
    // gives the change that diff() of whole snapshots before and after would give.
    static ArchiveChange trackChange(ArchiveOp op, db::Connection &connection, const std::function<void()> &body);
    static void restore(db::Connection &connection, const ArchiveChange &change, bool redo);
    void record(const ArchiveChange &change);
    QFuture<std::optional<ArchiveOp>> step(bool redo);

    void pushWrite(std::function<void()> write);
    void writeFinished();
    void startNextWrite();
    static std::optional<QString> existingLocationIn(db::Connection &c, const QString &partNum,
                                                     std::optional<int> colorId);
    // The row of the table of `Row` with that id as it is now.
    template<class Row>
    QFuture<std::optional<Row>> rowWithId(const QString &id);

    // --- private helpers of the lot and wanted-list operations ---
    // Worker side, inside a tracked operation's transaction.

    // Moves the lots (as given, possibly changed in memory) to `target`, merging each into
    // the equal lot there; lots that merge are deleted, the survivor keeps its own markers.
    // Lots in `leaving` are moved elsewhere later in the same operation: none is merged into.
    static void mergeLotsInto(db::Connection &connection, const QList<Lot> &lots,
                              const std::optional<QString> &target, const QDateTime &now,
                              const QSet<QString> &leaving = {});
    // Moves every lot of the given places to `target` through mergeLotsInto().
    static void moveLotsOfPlaces(db::Connection &connection, const QStringList &placeIds,
                                 const std::optional<QString> &target, const QDateTime &now);
    // Joins wanted-item notes piece by piece: pieces between " · " kept once, in order.
    static QString joinNotes(const QString &first, const QString &second);

    // --- private helpers of the place and grid operations ---

    // The insert record of a new place: sort order as given, else row x 1000 + column of
    // the cell, else 0; created and updated `now`.
    static LocationsCompanion newLocation(const QString &id, const std::optional<QString> &parentId, LocationKind kind,
                                          const QString &name, const QString &code, const QDateTime &now,
                                          const std::optional<GridCell> &cell = std::nullopt,
                                          const QString &notes = QString(), std::optional<int> sortOrder = std::nullopt);
    // Sets exactly the inside dimensions (all none without a size) and updatedAt.
    static LocationsCompanion innerSizeCompanion(const std::optional<InnerSize> &size, const QDateTime &now);

    // --- private helpers and state of the live queries and reads ---
    template<class T>
    db::LiveQueryId live(const QObject *context, const QStringList &tables, std::function<T(db::Connection &)> read,
                         LiveResult<T> onResult, LiveError onError);
    // Each live query with the connection that cancels it when its context goes.
    QHash<db::LiveQueryId, QMetaObject::Connection> m_live;

    std::shared_ptr<db::Database> m_db;
    ChangeCallback m_onChanged;
    Clock m_clock;
    ArchiveHistory *m_history;
    QQueue<std::function<void()>> m_writes;
    bool m_writing = false;
};

template<class Start>
auto ArchiveRepository::enqueueWrite(Start start) -> std::invoke_result_t<Start>
{
    using Future = std::invoke_result_t<Start>;
    using T = typename detail::FutureValue<Future>::type;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    Future result = promise->future();
    pushWrite([this, promise, start = std::move(start)]() mutable {
        Future running;
        try {
            running = start();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            writeFinished();
            return;
        }
        running.then(this, [this, promise](Future done) {
            detail::forwardResult(done, *promise);
            writeFinished();
        });
    });
    return result;
}

template<class Body>
auto ArchiveRepository::tracked(ArchiveOp op, Body body) -> QFuture<std::invoke_result_t<Body, WriteContext &>>
{
    using T = std::invoke_result_t<Body, WriteContext &>;
    return enqueueWrite([this, op, body = std::move(body)]() {
        const QDateTime time = now();
        if constexpr (std::is_void_v<T>) {
            return m_db
                ->write([op, body, time](db::Connection &connection) mutable {
                    WriteContext context{connection, time};
                    return trackChange(op, connection, [&] { body(context); });
                })
                .then(this, [this](ArchiveChange change) { record(change); });
        } else {
            return m_db
                ->write([op, body, time](db::Connection &connection) mutable {
                    WriteContext context{connection, time};
                    std::optional<T> result;
                    ArchiveChange change = trackChange(op, connection, [&] { result.emplace(body(context)); });
                    return std::make_pair(std::move(change), std::move(*result));
                })
                .then(this, [this](std::pair<ArchiveChange, T> done) {
                    record(done.first);
                    return std::move(done.second);
                });
        }
    });
}

} // namespace kelvara::archive
