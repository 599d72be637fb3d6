#pragma once

// The provider hub: the one road from the services and the databases to the views.
//
// Ownership and reach: main creates the one hub beside the service graph, right after it,
// and both live for the whole run. The root view gets the hub at construction and hands
// `Providers &` on to every page it makes, and each page to the pages and dialogs it
// opens; the service graph is services(). There is no process-wide instance.
//
// A view watches a provider and reads its state:
//
//     Provider<QList<InventoryRow>> &rows = providers.inventoryRowsProvider();
//     rows.watch(this, [this] { rebuild(); });  // ends with `this`
//     rebuild();                                // reads rows.status(), rows.value(), rows.error()
//
// While a provider loads again or after a failure, value() keeps its last value. An action
// that needs a value waits for it (the value now, or the next one, or the failure as a
// ProviderError), and stops quietly when its screen has gone:
//
//     onFailure(providers.occupancyProvider().awaitValue(this)
//                   .then(this, [](const OccupancyModel &model) { ... }),
//               this, [](const ProviderError &error) { ... });
//
// (onFailure of future_failure.h, never QFuture::onFailed, which crashes in Qt 6.4 once the
// future it follows was cancelled, as awaitValue's is when its screen goes.)
//
// Providers start at their first read and are never released; a family keeps every key it
// has read. Actions write through the repository of archiveRepoProvider(), never here.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "app_services.h"
#include "data/archive/archive_reads.h"
#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "data/archive/placement_planner.h"
#include "data/catalog/catalog_repository.h"
#include "data/catalog/part_families.h"
#include "data/catalog/part_sizes.h"
#include "preferences.h"
#include "provider.h"
#include "read_models.h"
#include "recognition/brickognize_client.h"
#include "sync/sync_state.h"

namespace kelvara {

// The kinds of change that undo would revert and redo would re-apply, none when there is none.
struct UndoState
{
    std::optional<archive::ArchiveOp> undo;
    std::optional<archive::ArchiveOp> redo;

    bool operator==(const UndoState &) const = default;
};

class Providers : public QObject
{
    Q_OBJECT
public:
    // The part-size table shipped with the program.
    static const QString shippedPartSizes;

    // Reads nothing yet: each provider starts at its first read. `partSizesPath` names the
    // part-size table (tests point it elsewhere).
    explicit Providers(AppServices &services, const QString &partSizesPath = shippedPartSizes,
                       QObject *parent = nullptr);
    ~Providers() override;

    AppServices &services() const { return m_services; }

    // --- followed stores and controllers (always ready) ---
    ValueProvider<Preferences> &preferencesProvider() { return *m_preferences; }
    // The sync state with the configured online service (SyncState::forService): a device linked
    // with another service's address shows as not linked.
    ValueProvider<sync::SyncState> &syncStateProvider() { return *m_syncState; }
    // Replaced when the archive file is replaced.
    ValueProvider<std::shared_ptr<archive::ArchiveRepository>> &archiveRepoProvider() { return *m_archiveRepo; }
    // Replaced when the catalogue is updated.
    ValueProvider<std::shared_ptr<catalog::CatalogRepository>> &catalogRepoProvider() { return *m_catalogRepo; }
    ValueProvider<UndoState> &undoStateProvider() { return *m_undoState; }
    // A new client of the recognition service, at its address of the moment; watches nothing.
    recognition::BrickognizeClient brickognizeProvider() const { return recognition::BrickognizeClient(); }

    // --- live queries of the archive ---
    StreamProvider<QList<archive::WantedItem>> &wantedProvider() { return *m_wanted; }
    StreamProvider<archive::ArchiveStats> &statsProvider() { return *m_stats; }
    StreamProvider<QList<archive::ColorTotal>> &colorTotalsProvider() { return *m_colorTotals; }
    StreamProvider<QHash<QString, archive::LocationTotal>> &locationTotalsProvider() { return *m_locationTotals; }
    // In the archive order: sort order, then name.
    StreamProvider<QList<archive::Location>> &locationsProvider() { return *m_locations; }
    // Most recently changed first.
    StreamProvider<QList<archive::Lot>> &lotsProvider() { return *m_lots; }
    StreamProvider<double> &fillFactorProvider() { return *m_fillFactor; }

    // --- the catalogue ---
    FutureProvider<catalog::CatalogStatus> &catalogStatusProvider() { return *m_catalogStatus; }
    FutureProvider<QList<catalog::CatalogColor>> &catalogColorsProvider() { return *m_catalogColors; }
    FutureProvider<QHash<int, catalog::CatalogColor>> &colorsByIdProvider() { return *m_colorsById; }
    FutureProvider<QMap<int, QString>> &categoryNamesProvider() { return *m_categoryNames; }
    FutureProvider<QList<catalog::PartFamily>> &partFamiliesProvider() { return *m_partFamilies; }
    // Kept per set for the run; a failure is not: looked up again while nothing watches it, a
    // failed cell works its value out anew.
    FutureProvider<QList<catalog::SetPart>> &setPartsProvider(const QString &setNum, bool withMinifigs);
    FutureProvider<std::optional<catalog::SetInfo>> &setInfoProvider(const QString &setNum);

    // --- read models and estimates ---
    FutureProvider<archive::LocationTree> &locationTreeProvider() { return *m_locationTree; }
    // One row per lot, in the order of lotsProvider.
    FutureProvider<QList<InventoryRow>> &inventoryRowsProvider() { return *m_inventoryRows; }
    // One row per wanted item, by part name, then colour name.
    FutureProvider<QList<WantedRow>> &wantedRowsProvider() { return *m_wantedRows; }
    // Loaded once per run; a missing or damaged table fails it, and with it the two
    // estimates below, for the whole run.
    FutureProvider<catalog::PartSizes> &partSizesProvider() { return *m_partSizes; }
    FutureProvider<archive::OccupancyModel> &occupancyProvider() { return *m_occupancy; }
    FutureProvider<archive::PlacementPlanner> &placementPlannerProvider() { return *m_planner; }

private:
    template<class T>
    StreamProvider<T> *stream(typename StreamProvider<T>::Watch watch);
    template<class T, class Query>
    FutureProvider<T> *fromCatalog(Query query);

    void makeArchiveProviders();
    void makeCatalogProviders();
    void makeReadModels();
    void makeEstimates();
    // The answers of the current catalogue that one read model has gathered; a new catalogue
    // starts them afresh. `version` grows with every store, so that of two computations that
    // ran at once only the first stores its answers (the other's are asked again later).
    struct CatalogMemo
    {
        std::shared_ptr<catalog::CatalogRepository> repository;
        quint64 version = 0;
        CatalogAnswers answers;
    };
    // Joins items with the catalogue and builds their rows off the UI thread, handing the
    // finished rows to the UI thread once. `collect(known)` gives what `build` needs and the
    // part numbers and pairs to look up; the catalogue is asked only about those new to `memo`,
    // with at most one partsByNums and one elementIds call, each batched, however many items.
    template<class Collect, class Build>
    auto joinCatalog(CatalogMemo &memo, Collect collect, Build build);

    // What the last inventory rows were made from, so that the next computation keeps the
    // rows of the lots that did not change.
    struct RowsBasis
    {
        quint64 sequence = 0; // of the computation that made them
        std::weak_ptr<catalog::CatalogRepository> repository;
        std::shared_ptr<const QHash<int, catalog::CatalogColor>> colors;
        std::shared_ptr<const archive::LocationTree> tree;
        QList<InventoryRow> rows;
    };

    // The category of every lot the last plan was made from, from the same catalogue.
    struct PlannerBasis
    {
        quint64 sequence = 0;
        std::weak_ptr<catalog::CatalogRepository> repository;
        QList<archive::Lot> lots;
        QList<std::optional<int>> categories;
    };

    // The volume of every part met so far, from the current part-size table (its own look-up
    // of a part is slow next to a hash), and what the fill estimate held now was made from.
    struct OccupancyBasis
    {
        std::shared_ptr<const catalog::PartSizes> sizes;
        QHash<QString, std::optional<double>> volumes;
        QDateTime scannedUpTo; // lots changed later may hold parts not met yet

        std::weak_ptr<const archive::OccupancyModel> model;
        std::weak_ptr<const archive::LocationTree> tree;
        double fillFactor = 0;
        QList<archive::Lot> lots;
    };

    AppServices &m_services;
    catalog::PartSizesLoader m_partSizesLoader;
    CatalogMemo m_inventoryAnswers;
    CatalogMemo m_wantedAnswers;
    CatalogMemo m_plannerAnswers;
    std::shared_ptr<const RowsBasis> m_rowsBasis;
    quint64 m_rowsSequence = 0;
    std::shared_ptr<const PlannerBasis> m_plannerBasis;
    quint64 m_plannerSequence = 0;
    OccupancyBasis m_occupancyBasis;

    ValueProvider<Preferences> *m_preferences = nullptr;
    ValueProvider<sync::SyncState> *m_syncState = nullptr;
    ValueProvider<std::shared_ptr<archive::ArchiveRepository>> *m_archiveRepo = nullptr;
    ValueProvider<std::shared_ptr<catalog::CatalogRepository>> *m_catalogRepo = nullptr;
    ValueProvider<UndoState> *m_undoState = nullptr;

    StreamProvider<QList<archive::WantedItem>> *m_wanted = nullptr;
    StreamProvider<archive::ArchiveStats> *m_stats = nullptr;
    StreamProvider<QList<archive::ColorTotal>> *m_colorTotals = nullptr;
    StreamProvider<QHash<QString, archive::LocationTotal>> *m_locationTotals = nullptr;
    StreamProvider<QList<archive::Location>> *m_locations = nullptr;
    StreamProvider<QList<archive::Lot>> *m_lots = nullptr;
    StreamProvider<double> *m_fillFactor = nullptr;

    FutureProvider<catalog::CatalogStatus> *m_catalogStatus = nullptr;
    FutureProvider<QList<catalog::CatalogColor>> *m_catalogColors = nullptr;
    FutureProvider<QHash<int, catalog::CatalogColor>> *m_colorsById = nullptr;
    FutureProvider<QMap<int, QString>> *m_categoryNames = nullptr;
    FutureProvider<QList<catalog::PartFamily>> *m_partFamilies = nullptr;
    QHash<std::pair<QString, bool>, FutureProvider<QList<catalog::SetPart>> *> m_setParts;
    QHash<QString, FutureProvider<std::optional<catalog::SetInfo>> *> m_setInfo;

    FutureProvider<archive::LocationTree> *m_locationTree = nullptr;
    FutureProvider<QList<InventoryRow>> *m_inventoryRows = nullptr;
    FutureProvider<QList<WantedRow>> *m_wantedRows = nullptr;
    FutureProvider<catalog::PartSizes> *m_partSizes = nullptr;
    FutureProvider<archive::OccupancyModel> *m_occupancy = nullptr;
    FutureProvider<archive::PlacementPlanner> *m_planner = nullptr;
};

} // namespace kelvara
