/*
 * Builds the program's graph of data cells over the app services, each a provider that recomputes
 * when what it follows or depends on changes. Value cells read the preferences, the sync state and
 * the current archive and catalogue repositories. Stream cells take each archive view from the
 * repository's watch methods. Future cells query the catalogue, join lots and wanted items with
 * catalogue answers into rows, and estimate occupancy and placement. The expensive cells keep
 * memos and bases on the UI thread (catalogue answers, earlier rows, volumes, categories), so only
 * changed lots cost new work in the pool; large leftovers are let go on pool threads.
 */
#include "providers.h"

#include <variant>

#include "app_thread_future.h"
#include "data/archive/archive_controller.h"
#include "data/catalog/catalog_controller.h"
#include "future_failure.h"
#include "sync/online/online_client.h"
#include "sync/sync_state_store.h"

namespace kelvara {

using archive::ArchiveRepository;
using archive::Location;
using archive::LocationTree;
using archive::Lot;
using archive::OccupancyModel;
using archive::PlacementPlanner;
using archive::WantedItem;
using catalog::CatalogColor;
using catalog::CatalogRepository;
using catalog::PartSizes;

// A path in Qt's resource system, marked by the leading colon.
const QString Providers::shippedPartSizes = QStringLiteral(":/assets/part_sizes.csv.gz");

// The four base cells are made first because every later cell is built on them; each cell has this
// object as parent, so Qt deletes them with it.
Providers::Providers(AppServices &services, const QString &partSizesPath, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_partSizesLoader(partSizesPath)
{
    // Recomputed when the store emits changed; the value is the store's whole current preferences.
    m_preferences = new ValueProvider<Preferences>(
        [this](auto &follow) {
            follow(&m_services.preferencesStore(), &PreferencesStore::changed);
            return m_services.preferencesStore().value();
        },
        this);
    // Only the state recorded for the online client's current host is exposed, read again on each
    // store change.
    m_syncState = new ValueProvider<sync::SyncState>(
        [this](auto &follow) {
            follow(&m_services.syncStateStore(), &sync::SyncStateStore::changed);
            return m_services.syncStateStore().value().forService(m_services.onlineClient().host());
        },
        this);
    // The cell follows archiveReplaced, so every cell that depends on it sees a newly opened
    // archive.
    m_archiveRepo = new ValueProvider<std::shared_ptr<ArchiveRepository>>(
        [this](auto &follow) {
            follow(&m_services.archive(), &archive::ArchiveController::archiveReplaced);
            return m_services.archive().repository();
        },
        this);
    // Same as the archive cell, for the catalogue; catalogue queries below list this cell as their
    // dependency.
    m_catalogRepo = new ValueProvider<std::shared_ptr<CatalogRepository>>(
        [this](auto &follow) {
            follow(&m_services.catalog(), &catalog::CatalogController::catalogReplaced);
            return m_services.catalog().repository();
        },
        this);
    // The order is required: each step reads cells the steps before it assigned (the read models
    // need m_lots and m_colorsById, the estimates need m_locationTree), and a later step run first
    // would pass null pointers as dependencies.
    makeArchiveProviders();
    makeCatalogProviders();
    makeReadModels();
    makeEstimates();
    // Named as the views know them, for debugging and for the event logs.
    const std::pair<ProviderBase *, const char *> names[] = {
        {m_preferences, "preferencesProvider"},
        {m_syncState, "syncStateProvider"},
        {m_archiveRepo, "archiveRepoProvider"},
        {m_catalogRepo, "catalogRepoProvider"},
        {m_undoState, "undoStateProvider"},
        {m_wanted, "wantedProvider"},
        {m_stats, "statsProvider"},
        {m_colorTotals, "colorTotalsProvider"},
        {m_locationTotals, "locationTotalsProvider"},
        {m_locations, "locationsProvider"},
        {m_lots, "lotsProvider"},
        {m_fillFactor, "fillFactorProvider"},
        {m_catalogStatus, "catalogStatusProvider"},
        {m_catalogColors, "catalogColorsProvider"},
        {m_colorsById, "colorsByIdProvider"},
        {m_categoryNames, "categoryNamesProvider"},
        {m_partFamilies, "partFamiliesProvider"},
        {m_locationTree, "locationTreeProvider"},
        {m_inventoryRows, "inventoryRowsProvider"},
        {m_wantedRows, "wantedRowsProvider"},
        {m_partSizes, "partSizesProvider"},
        {m_occupancy, "occupancyProvider"},
        {m_planner, "placementPlannerProvider"},
    };
    // Names are given only after all make* steps, when every member in the table points to a cell.
    for (const auto &[cell, name] : names)
        cell->setObjectName(QLatin1String(name));
}

Providers::~Providers() = default;

// Every stream cell reads the archive through m_archiveRepo; `watch` picks the repository method
// that yields its values.
template<class T>
StreamProvider<T> *Providers::stream(typename StreamProvider<T>::Watch watch)
{
    return new StreamProvider<T>(m_archiveRepo, watch, this);
}

void Providers::makeArchiveProviders()
{
    // Undo and redo are read from the history of whatever repository is current when the cell
    // computes.
    m_undoState = new ValueProvider<UndoState>(
        [this](auto &follow) {
            // Read before following: the first read of the repository is no change of it.
            archive::ArchiveHistory &history = m_archiveRepo->current()->history();
            // Following the repository cell recomputes this cell after a replacement, so the new
            // repository's history is the one followed.
            follow(m_archiveRepo, &ProviderBase::changed);
            follow(&history, &archive::ArchiveHistory::changed);
            return UndoState{history.undoOp(), history.redoOp()};
        },
        this);
    // Each stream views the same archive repository; the only difference between them is the watch
    // method and the value type.
    m_wanted = stream<QList<WantedItem>>(&ArchiveRepository::watchWanted);
    m_stats = stream<archive::ArchiveStats>(&ArchiveRepository::watchStats);
    m_colorTotals = stream<QList<archive::ColorTotal>>(&ArchiveRepository::watchColorTotals);
    m_locationTotals = stream<QHash<QString, archive::LocationTotal>>(&ArchiveRepository::watchLocationTotals);
    m_locations = stream<QList<Location>>(&ArchiveRepository::watchLocations);
    m_lots = stream<QList<Lot>>(&ArchiveRepository::watchLots);
    m_fillFactor = stream<double>(&ArchiveRepository::watchFillFactor);
}

// The query always runs against the repository current at compute time, so replacing the catalogue
// re-runs it.
template<class T, class Query>
FutureProvider<T> *Providers::fromCatalog(Query query)
{
    return new FutureProvider<T>({m_catalogRepo}, [this, query] { return query(*m_catalogRepo->current()); }, this);
}

void Providers::makeCatalogProviders()
{
    m_catalogStatus = fromCatalog<catalog::CatalogStatus>([](const CatalogRepository &r) { return r.status(); });
    m_catalogColors = fromCatalog<QList<CatalogColor>>([](const CatalogRepository &r) { return r.colors(); });
    m_categoryNames = fromCatalog<QMap<int, QString>>([](const CatalogRepository &r) { return r.categoryNames(); });
    m_partFamilies =
        fromCatalog<QList<catalog::PartFamily>>([](const CatalogRepository &r) { return r.partFamilies(); });
    // Derived only from the colour list, so it recomputes with it; the map is built at once on
    // this thread and wrapped in a ready future.
    m_colorsById = new FutureProvider<QHash<int, CatalogColor>>(
        {m_catalogColors},
        [this] {
            QHash<int, CatalogColor> byId;
            for (const CatalogColor &color : *m_catalogColors->value())
                byId.insert(color.id, color); // a later colour of the same id wins
            return QtFuture::makeReadyFuture(std::move(byId));
        },
        this);
}

namespace {

// The cells of one set are kept for the run, but not a failure (a catalogue busy for a moment):
// a failed cell that no view watches any more is asked again when a view comes back to it.
template<class Cell>
Cell &withoutKeptFailure(Cell &cell)
{
    // Only a failed cell without watchers is retried; one a view still watches keeps its error.
    if (!cell.isWatched() && cell.hasError())
        cell.retry();
    return cell;
}

} // namespace

// Cells are kept per pair of set number and minifig flag; operator[] inserts an empty slot on
// first use, which is then filled once and reused for the run.
FutureProvider<QList<catalog::SetPart>> &Providers::setPartsProvider(const QString &setNum, bool withMinifigs)
{
    auto &cell = m_setParts[{setNum, withMinifigs}];
    if (!cell) {
        cell = fromCatalog<QList<catalog::SetPart>>(
            [setNum, withMinifigs](const CatalogRepository &r) { return r.setParts(setNum, withMinifigs); });
    }
    return withoutKeptFailure(*cell);
}

// Same scheme as the set parts, keyed by set number alone.
FutureProvider<std::optional<catalog::SetInfo>> &Providers::setInfoProvider(const QString &setNum)
{
    auto &cell = m_setInfo[setNum];
    if (!cell)
        cell = fromCatalog<std::optional<catalog::SetInfo>>(
            [setNum](const CatalogRepository &r) { return r.setInfo(setNum); });
    return withoutKeptFailure(*cell);
}

namespace {

// Whether two handles name the same living value.
template<class A, class B>
bool sameOwner(const std::weak_ptr<A> &a, const std::shared_ptr<B> &b)
{
    // Neither owner_before direction holding means both handles share one control block; the
    // expiry check makes a dead value never count as the same.
    return b && !a.expired() && !a.owner_before(b) && !b.owner_before(a);
}

// Whether the fill estimate would count the same: the lots in places, in the same order,
// with the same parts and quantities (it sums in that order).
bool samePiecesInPlaces(const QList<Lot> &a, const QList<Lot> &b)
{
    // Unplaced lots (no locationId) are skipped in both lists, then placed lots are compared
    // pairwise. Example: a = [unplaced X, P1 in box 3 ×2] and b = [P1 in box 3 ×2] give true;
    // swapping two placed lots gives false.
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < a.size() && !a[i].locationId)
            ++i;
        while (j < b.size() && !b[j].locationId)
            ++j;
        // Equal only when both lists run out of placed lots together; one having an extra placed
        // lot gives false.
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i].locationId != b[j].locationId || a[i].partNum != b[j].partNum || a[i].quantity != b[j].quantity)
            return false;
        ++i;
        ++j;
    }
}

// Lets the last reference to a large value go off the UI thread.
template<class T>
void releaseOffUiThread(T value)
{
    // The task owns the value, so when the value's last reference is this one, it is destroyed on
    // a pool thread when the empty task ends.
    QThreadPool::globalInstance()->start([old = std::move(value)] {});
}

// Keeps the basis of a computation in `held` unless a later one's is held already (of two
// computations that ran at once, the later one's is kept).
template<class Basis>
void keepLater(std::shared_ptr<const Basis> &held, std::shared_ptr<const Basis> basis)
{
    // Example: held has sequence 5 and a late basis with 4 arrives: the late one is dropped. A
    // basis with 6 replaces it, and the old one goes to the pool.
    if (held && held->sequence > basis->sequence) {
        releaseOffUiThread(std::move(basis));
        return;
    }
    releaseOffUiThread(std::exchange(held, std::move(basis)));
}

// The lots that `matched` found no match for.
QList<Lot> unmatched(const QList<Lot> &lots, const QList<qsizetype> &matched)
{
    // `matched` runs parallel to `lots` and must be at least as long; a negative entry marks a lot
    // with no earlier counterpart.
    QList<Lot> fresh;
    for (qsizetype i = 0; i < lots.size(); ++i) {
        if (matched[i] < 0)
            fresh.append(lots[i]);
    }
    return fresh;
}

} // namespace

// Runs `collect` off the UI thread against the answers already in `memo`, giving prepared data and
// the catalogue questions still open. With none open, `build` runs there too. Otherwise the UI
// thread asks the repository for element ids and parts, a pool thread adds the replies and builds,
// and the UI thread stores the grown answers in `memo` and resolves the returned future. Any
// failure on the way resolves it with that exception.
template<class Collect, class Build>
auto Providers::joinCatalog(CatalogMemo &memo, Collect collect, Build build)
{
    using Prepared = typename std::invoke_result_t<Collect, const CatalogAnswers &>::first_type;
    using Rows = std::invoke_result_t<Build, const Prepared &, const CatalogLookups &>;
    // The first stage off the UI thread builds the rows at once when the catalogue has been
    // asked everything already, the usual case after a change of a few lots.
    struct Collected
    {
        Prepared prepared;
        CatalogAnswers::Questions questions;
        std::optional<Rows> rows;
    };
    struct Built
    {
        std::optional<CatalogAnswers> answers; // grown by the catalogue's replies
        Rows rows;
    };

    const std::shared_ptr<CatalogRepository> &repository = m_catalogRepo->current();
    // A new catalogue makes every kept answer stale: the memo starts empty with a higher version.
    if (memo.repository != repository)
        memo = CatalogMemo{repository, memo.version + 1, {}};
    // Continuations may be let go on any thread; the repository (and its database, a QObject)
    // must go on this one, so they hold it weakly.
    const std::weak_ptr<CatalogRepository> asking = repository;
    // Copies go to the pool threads so that they never read memo or cell values while the UI
    // thread changes them.
    const CatalogAnswers known = memo.answers;
    const quint64 version = memo.version;
    const QHash<int, CatalogColor> colors = *m_colorsById->value();

    // Shared so that the delivery and both failure handlers can finish the same promise, whichever
    // stage ends the work.
    auto promise = std::make_shared<QPromise<Rows>>();
    promise->start();
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    // On the UI thread: keeps the answers and hands the rows over.
    const auto deliver = [this, &memo, promise, asking, version](Built built) {
        // The version guards against two computations begun on one memo: if A and B start at
        // version 3 and A delivers first, the memo moves to 4 and B's answers are not kept, though
        // B's rows are still delivered.
        if (built.answers && memo.repository == asking.lock() && memo.version == version) {
            releaseOffUiThread(std::exchange(memo.answers, std::move(*built.answers)));
            ++memo.version;
        }
        promise->addResult(std::move(built.rows));
        promise->finish();
    };

    // The result is tried without any catalogue call first; only open questions send the work back
    // to the UI thread.
    QFuture<Collected> collecting = runInPool([known, colors, collect, build]() mutable {
        auto [prepared, questions] = collect(known);
        Collected collected{std::move(prepared), std::move(questions), std::nullopt};
        if (collected.questions.isEmpty()) {
            collected.rows = build(collected.prepared, CatalogLookups{colors, known.parts, known.elementIds});
            collected.prepared = {}; // it may hold the last rows: let them go here
        }
        return collected;
    });
    // Continuing on `this` brings the second stage onto the UI thread, where the repository may be
    // used.
    onFailure(
        collecting.then(this,
              [this, asking, known, colors, build, deliver, fail](Collected collected) mutable {
                  // Rows built in the first stage carry no new answers, so the memo is left as it
                  // is.
                  if (collected.rows) {
                      deliver(Built{std::nullopt, std::move(*collected.rows)});
                      return;
                  }
                  const std::shared_ptr<CatalogRepository> repository = asking.lock();
                  if (!repository) { // replaced meanwhile: this computation is dropped anyway
                      fail(std::make_exception_ptr(ProviderError(QStringLiteral("The catalogue was replaced."))));
                      return;
                  }
                  // One queue serves both: the elements are ready when the parts arrive.
                  const CatalogAnswers::Questions questions = collected.questions;
                  // Asked before the parts, so, by the queue noted above, elements.result() below
                  // does not wait.
                  QFuture<QHash<catalog::PartColorKey, QString>> elements = repository->elementIds(questions.pairs);
                  // Moved on, so that nothing large is let go on the UI thread.
                  onFailure(repository->partsByNums(questions.partNums)
                      .then(QtFuture::Launch::Async,
                            [known = std::move(known), colors = std::move(colors), build = std::move(build),
                             questions, elements, prepared = std::move(collected.prepared)](
                                const QHash<QString, catalog::CatalogPart> &parts) mutable {
                                // The known answers are moved out and grown, so the reply adds to
                                // them instead of replacing them.
                                CatalogAnswers answers = std::exchange(known, {});
                                answers.add(questions, parts, elements.result());
                                Rows rows = build(prepared, CatalogLookups{colors, answers.parts, answers.elementIds});
                                prepared = {};
                                return Built{std::move(answers), std::move(rows)};
                            })
                      .then(this, deliver),
                      this, [fail] { fail(std::current_exception()); });
              }),
        this, [fail] { fail(std::current_exception()); });
    // The future resolves once, with the rows or with the first failure of either stage.
    return promise->future();
}

void Providers::makeReadModels()
{
    // The tree is built in the pool from a copy of the locations taken on the UI thread.
    m_locationTree = new FutureProvider<LocationTree>(
        {m_locations},
        [this] { return runInPool([places = *m_locations->value()] { return LocationTree(places); }); },
        this);

    // Depends on the catalogue repository directly as well as on the colours, so that both kinds
    // of replacement rebuild the rows.
    m_inventoryRows = new FutureProvider<QList<InventoryRow>>(
        {m_lots, m_locationTree, m_colorsById, m_catalogRepo},
        [this] {
            const QList<Lot> lots = *m_lots->value();
            const std::shared_ptr<const LocationTree> tree = m_locationTree->sharedValue();
            const std::shared_ptr<const QHash<int, CatalogColor>> colors = m_colorsById->sharedValue();
            const std::shared_ptr<CatalogRepository> repository = m_catalogRepo->current();
            // Rows made from the same catalogue and colours are kept for the lots that did not
            // change; the place paths follow a new tree.
            std::shared_ptr<const RowsBasis> basis = m_rowsBasis;
            // A basis from another catalogue or another colour map (compared by pointer) cannot
            // serve; its rows are rebuilt from scratch.
            if (basis && (basis->repository.lock() != repository || basis->colors != colors))
                basis.reset();
            // Numbered at the start, so that keepLater keeps the basis of the computation begun
            // last, not of the one that finished last.
            const quint64 sequence = ++m_rowsSequence;
            struct Prepared
            {
                std::shared_ptr<const RowsBasis> basis;
                QList<qsizetype> matched;
            };
            return joinCatalog(
                       m_inventoryAnswers,
                       [lots, basis](const CatalogAnswers &known) {
                           Prepared prepared{basis, {}};
                           if (basis)
                               prepared.matched = matchInventoryRows(lots, basis->rows);
                           // Only lots without a matching earlier row can need catalogue answers;
                           // matched lots reuse theirs.
                           const QList<Lot> fresh = basis ? unmatched(lots, prepared.matched) : lots;
                           return std::make_pair(std::move(prepared),
                                                 known.newQuestions(partNumsOf(fresh), partColorsOf(fresh)));
                       },
                       [lots, tree](const Prepared &prepared, const CatalogLookups &catalog) {
                           // Without a basis every row is new; otherwise earlier rows are updated,
                           // and the flag marks a changed tree so that place paths are recomputed.
                           if (!prepared.basis)
                               return buildInventoryRows(lots, *tree, catalog);
                           return updateInventoryRows(lots, *tree, catalog, prepared.basis->rows, prepared.matched,
                                                      prepared.basis->tree != tree);
                       })
                .then(this, [this, sequence, repository = std::weak_ptr(repository), colors, tree](
                                QList<InventoryRow> rows) {
                    // The rows, with the catalogue, colours and tree they were made from, become
                    // the basis for the next computation.
                    keepLater(m_rowsBasis,
                              std::make_shared<const RowsBasis>(RowsBasis{sequence, repository, colors, tree, rows}));
                    return rows;
                });
        },
        this);

    // Wanted rows keep no basis: every computation builds all rows, with only the catalogue
    // answers memoized.
    m_wantedRows = new FutureProvider<QList<WantedRow>>(
        {m_wanted, m_lots, m_colorsById, m_catalogRepo},
        [this] {
            const QList<WantedItem> items = *m_wanted->value();
            return joinCatalog(
                m_wantedAnswers,
                [items](const CatalogAnswers &known) {
                    // Nothing needs preparing, so std::monostate stands in the pair's first place.
                    return std::make_pair(std::monostate(), known.newQuestions(partNumsOf(items), partColorsOf(items)));
                },
                [items, lots = *m_lots->value()](std::monostate, const CatalogLookups &catalog) {
                    return buildWantedRows(items, lots, catalog);
                });
        },
        this);
}

void Providers::makeEstimates()
{
    // No dependencies, so it is computed once; a load that yields no table becomes an error of the
    // cell.
    m_partSizes = new FutureProvider<PartSizes>(
        {},
        [this] {
            return m_partSizesLoader.sizes().then([](const std::optional<PartSizes> &sizes) {
                if (!sizes)
                    throw ProviderError(QStringLiteral("The part-size table is missing or damaged."));
                return *sizes;
            });
        },
        this);

    // ComputeShared hands back a shared model, so an unchanged estimate can be returned as the
    // very same object.
    m_occupancy = new FutureProvider<OccupancyModel>(
        {m_partSizes, m_locationTree, m_lots, m_fillFactor},
        FutureProvider<OccupancyModel>::ComputeShared([this] {
            const std::shared_ptr<const PartSizes> sizes = m_partSizes->sharedValue();
            const std::shared_ptr<const LocationTree> tree = m_locationTree->sharedValue();
            const QList<Lot> lots = *m_lots->value();
            const double fillFactor = *m_fillFactor->value();
            OccupancyBasis &basis = m_occupancyBasis;
            // Volumes, lots and the scan mark belong to one size table; a new table starts the
            // basis over.
            if (basis.sizes != sizes)
                releaseOffUiThread(std::exchange(basis, OccupancyBasis{sizes, {}, {}, {}, {}, 0, {}}));
            // The model held now serves again when nothing it counts has changed: the same
            // places, fill factor and pieces in places (a change of unplaced lots, of notes).
            std::shared_ptr<const OccupancyModel> current = m_occupancy->sharedValue();
            // The held model serves only if the basis made it from this tree and fill factor;
            // otherwise the pool always builds anew.
            if (!current || !sameOwner(basis.model, current) || !sameOwner(basis.tree, tree)
                || basis.fillFactor != fillFactor)
                current.reset();
            struct Made
            {
                std::optional<OccupancyModel> model; // none: the current one serves
                std::optional<QHash<QString, std::optional<double>>> volumes; // grown by new parts
                QDateTime scannedUpTo;
            };
            return runInPool([known = basis.volumes, scannedUpTo = basis.scannedUpTo, sizes = *sizes,
                                      tree = *tree, lots, before = current ? basis.lots : QList<Lot>(),
                                      reusable = bool(current), fillFactor]() mutable {
                       Made made;
                       // Only placed lots enter the estimate, so equal placed pieces leave the
                       // held model valid.
                       if (reusable && samePiecesInPlaces(before, lots))
                           return made;
                       before = {};
                       // Lots run newest change first: only those changed since the last look
                       // can hold parts the memo has not met (a part it lacks is still looked
                       // up, in the table itself).
                       QHash<QString, std::optional<double>> volumes = std::move(known);
                       bool grown = false;
                       // Example: with scannedUpTo at 10:00 and lots changed at 10:05, 10:02 and
                       // 9:58, the first two are scanned and the loop stops at the third.
                       for (const Lot &lot : lots) {
                           if (scannedUpTo.isValid() && lot.updatedAt < scannedUpTo)
                               break;
                           // Unplaced lots need no volume; a part already in the memo, even with
                           // no volume, is not looked up again.
                           if (lot.locationId && !volumes.contains(lot.partNum)) {
                               volumes.insert(lot.partNum, sizes.volumeOf(lot.partNum));
                               grown = true;
                           }
                       }
                       // The newest lot's time becomes the mark; an empty list keeps the old one.
                       made.scannedUpTo = lots.isEmpty() ? scannedUpTo : lots.first().updatedAt;
                       // Parts the scan did not reach are still measured, directly from the table.
                       const archive::PartVolumeLookup volumeOf = [volumes, sizes](const QString &partNum) {
                           const auto it = volumes.constFind(partNum);
                           return it != volumes.cend() ? *it : sizes.volumeOf(partNum);
                       };
                       made.model.emplace(lots, tree, volumeOf, fillFactor);
                       if (grown)
                           made.volumes = std::move(volumes);
                       return made;
                   })
                .then(this, [this, sizes, tree, lots, fillFactor, current](Made made) {
                    OccupancyBasis &basis = m_occupancyBasis;
                    if (!made.model)
                        return current;
                    // Grown volumes are kept only for the same table and if larger than those held
                    // now, which a later computation may already have grown.
                    if (made.volumes && basis.sizes == sizes && made.volumes->size() > basis.volumes.size()) {
                        releaseOffUiThread(std::exchange(basis.volumes, std::move(*made.volumes)));
                        basis.scannedUpTo = made.scannedUpTo;
                    } else if (made.volumes) {
                        releaseOffUiThread(std::move(*made.volumes));
                    } else if (basis.sizes == sizes) {
                        basis.scannedUpTo = std::max(basis.scannedUpTo, made.scannedUpTo);
                    }
                    auto model = std::make_shared<const OccupancyModel>(std::move(*made.model));
                    // Basis and model are updated together, so the next check at the reuse test
                    // compares this model against the tree, fill factor and lots it was made from.
                    basis.model = model;
                    basis.tree = tree;
                    basis.fillFactor = fillFactor;
                    releaseOffUiThread(std::exchange(basis.lots, lots));
                    return std::shared_ptr<const OccupancyModel>(model);
                });
        }),
        this);

    // Depends on the colours though the planner reads none, so colour changes also rebuild it.
    m_planner = new FutureProvider<PlacementPlanner>(
        {m_lots, m_occupancy, m_colorsById, m_catalogRepo},
        [this] {
            // The categories come from the planner's own catalogue answers, not from the
            // inventory rows, so that it is built while the rows are; a lot that did not change
            // keeps the category it had.
            const QList<Lot> lots = *m_lots->value();
            // The model is copied here, on the UI thread: its volume cache fills on first use.
            auto occupancy = std::make_shared<OccupancyModel>(*m_occupancy->value());
            const std::shared_ptr<CatalogRepository> repository = m_catalogRepo->current();
            std::shared_ptr<const PlannerBasis> basis = m_plannerBasis;
            // Categories from another catalogue cannot be reused.
            if (basis && basis->repository.lock() != repository)
                basis.reset();
            // Numbered at the start, for keepLater, as with the inventory rows.
            const quint64 sequence = ++m_plannerSequence;
            struct Prepared
            {
                std::shared_ptr<const PlannerBasis> basis;
                QList<qsizetype> matched;
            };
            struct Planned
            {
                QList<std::optional<int>> categories;
                std::optional<PlacementPlanner> planner;
            };
            return joinCatalog(
                       m_plannerAnswers,
                       [lots, basis](const CatalogAnswers &known) {
                           Prepared prepared{basis, {}};
                           if (basis)
                               prepared.matched = matchLots(lots, basis->lots);
                           const QList<Lot> fresh = basis ? unmatched(lots, prepared.matched) : lots;
                           // Only part numbers are asked: categories need no element ids.
                           return std::make_pair(std::move(prepared), known.newQuestions(partNumsOf(fresh), {}));
                       },
                       [lots, occupancy](const Prepared &prepared, const CatalogLookups &catalog) {
                           Planned planned;
                           planned.categories.reserve(lots.size());
                           for (qsizetype i = 0; i < lots.size(); ++i) {
                               // A matched lot takes the category its earlier counterpart had.
                               if (prepared.basis && prepared.matched[i] >= 0) {
                                   planned.categories.append(prepared.basis->categories[prepared.matched[i]]);
                                   continue;
                               }
                               const auto part = catalog.parts.constFind(lots[i].partNum);
                               // A part the catalogue does not know gets no category.
                               planned.categories.append(part != catalog.parts.cend() ? std::optional(part->categoryId)
                                                                                      : std::nullopt);
                           }
                           planned.planner.emplace(planned.categories, lots, *occupancy);
                           return planned;
                       })
                .then(this, [this, sequence, repository = std::weak_ptr(repository), lots](Planned planned) {
                    // The lots and their categories, index for index, become the basis the next
                    // computation matches against.
                    keepLater(m_plannerBasis, std::make_shared<const PlannerBasis>(
                        PlannerBasis{sequence, repository, lots, std::move(planned.categories)}));
                    return std::move(*planned.planner);
                });
        },
        this);
}

} // namespace kelvara
