#include "providers.h"

#include <QtConcurrent>

#include "data/archive/archive_controller.h"
#include "data/catalog/catalog_controller.h"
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

const QString Providers::shippedPartSizes = QStringLiteral(":/assets/part_sizes.csv.gz");

Providers::Providers(AppServices &services, const QString &partSizesPath, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_partSizesLoader(partSizesPath)
{
    m_preferences = new ValueProvider<Preferences>(
        [this](auto &follow) {
            follow(&m_services.preferencesStore(), &PreferencesStore::changed);
            return m_services.preferencesStore().value();
        },
        this);
    m_syncState = new ValueProvider<sync::SyncState>(
        [this](auto &follow) {
            follow(&m_services.syncStateStore(), &sync::SyncStateStore::changed);
            return m_services.syncStateStore().value();
        },
        this);
    m_archiveRepo = new ValueProvider<std::shared_ptr<ArchiveRepository>>(
        [this](auto &follow) {
            follow(&m_services.archive(), &archive::ArchiveController::archiveReplaced);
            return m_services.archive().repository();
        },
        this);
    m_catalogRepo = new ValueProvider<std::shared_ptr<CatalogRepository>>(
        [this](auto &follow) {
            follow(&m_services.catalog(), &catalog::CatalogController::catalogReplaced);
            return m_services.catalog().repository();
        },
        this);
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
    for (const auto &[cell, name] : names)
        cell->setObjectName(QLatin1String(name));
}

Providers::~Providers() = default;

template<class T>
StreamProvider<T> *Providers::stream(typename StreamProvider<T>::Watch watch)
{
    return new StreamProvider<T>(m_archiveRepo, watch, this);
}

void Providers::makeArchiveProviders()
{
    m_undoState = new ValueProvider<UndoState>(
        [this](auto &follow) {
            // Read before following: the first read of the repository is no change of it.
            archive::ArchiveHistory &history = m_archiveRepo->current()->history();
            follow(m_archiveRepo, &ProviderBase::changed);
            follow(&history, &archive::ArchiveHistory::changed);
            return UndoState{history.undoOp(), history.redoOp()};
        },
        this);
    m_wanted = stream<QList<WantedItem>>(&ArchiveRepository::watchWanted);
    m_stats = stream<archive::ArchiveStats>(&ArchiveRepository::watchStats);
    m_colorTotals = stream<QList<archive::ColorTotal>>(&ArchiveRepository::watchColorTotals);
    m_locationTotals = stream<QHash<QString, archive::LocationTotal>>(&ArchiveRepository::watchLocationTotals);
    m_locations = stream<QList<Location>>(&ArchiveRepository::watchLocations);
    m_lots = stream<QList<Lot>>(&ArchiveRepository::watchLots);
    m_fillFactor = stream<double>(&ArchiveRepository::watchFillFactor);
}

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

FutureProvider<QList<catalog::SetPart>> &Providers::setPartsProvider(const QString &setNum, bool withMinifigs)
{
    auto &cell = m_setParts[{setNum, withMinifigs}];
    if (!cell) {
        cell = fromCatalog<QList<catalog::SetPart>>(
            [setNum, withMinifigs](const CatalogRepository &r) { return r.setParts(setNum, withMinifigs); });
    }
    return *cell;
}

FutureProvider<std::optional<catalog::SetInfo>> &Providers::setInfoProvider(const QString &setNum)
{
    auto &cell = m_setInfo[setNum];
    if (!cell)
        cell = fromCatalog<std::optional<catalog::SetInfo>>(
            [setNum](const CatalogRepository &r) { return r.setInfo(setNum); });
    return *cell;
}

template<class Item, class Build>
auto Providers::joinCatalog(CatalogMemo &memo, const QList<Item> &items, Build build)
    -> QFuture<std::invoke_result_t<Build, const CatalogLookups &>>
{
    using Rows = std::invoke_result_t<Build, const CatalogLookups &>;
    struct Asked
    {
        CatalogAnswers::Questions questions;
        QHash<QString, catalog::CatalogPart> parts;
        QHash<catalog::PartColorKey, QString> elementIds;
    };
    const std::shared_ptr<CatalogRepository> &repository = m_catalogRepo->current();
    if (memo.repository != repository)
        memo = CatalogMemo{repository, memo.version + 1, {}};
    // Continuations may be let go on any thread; the repository (and its database, a QObject)
    // must go on this one, so they hold it weakly.
    const std::weak_ptr<CatalogRepository> asking = repository;
    const CatalogAnswers known = memo.answers;
    const quint64 version = memo.version;
    const QHash<int, CatalogColor> colors = *m_colorsById->value();

    return QtConcurrent::run([known, items] { return known.newQuestions(partNumsOf(items), partColorsOf(items)); })
        .then(this,
              [asking](const CatalogAnswers::Questions &questions) {
                  const std::shared_ptr<CatalogRepository> repository = asking.lock();
                  if (questions.isEmpty() || !repository) // gone: this computation is dropped anyway
                      return QtFuture::makeReadyFuture(Asked{});
                  // One queue serves both: the elements are ready when the parts arrive.
                  QFuture<QHash<catalog::PartColorKey, QString>> elements = repository->elementIds(questions.pairs);
                  return repository->partsByNums(questions.partNums)
                      .then([questions, elements](const QHash<QString, catalog::CatalogPart> &parts) mutable {
                          return Asked{questions, parts, elements.result()};
                      });
              })
        .unwrap()
        .then(QtFuture::Launch::Async,
              [known, colors, build](const Asked &asked) {
                  if (asked.questions.isEmpty()) {
                      return std::make_pair(std::optional<CatalogAnswers>(),
                                            build(CatalogLookups{colors, known.parts, known.elementIds}));
                  }
                  CatalogAnswers answers = known;
                  answers.add(asked.questions, asked.parts, asked.elementIds);
                  Rows rows = build(CatalogLookups{colors, answers.parts, answers.elementIds});
                  return std::make_pair(std::optional<CatalogAnswers>(std::move(answers)), std::move(rows));
              })
        .then(this, [this, &memo, asking, version](std::pair<std::optional<CatalogAnswers>, Rows> done) {
            auto &[answers, rows] = done;
            if (answers && memo.repository == asking.lock() && memo.version == version) {
                // The answers it replaces are freed off the UI thread.
                QThreadPool::globalInstance()->start([old = std::exchange(memo.answers, std::move(*answers))] {});
                ++memo.version;
            }
            return std::move(rows);
        });
}

void Providers::makeReadModels()
{
    m_locationTree = new FutureProvider<LocationTree>(
        {m_locations},
        [this] { return QtConcurrent::run([places = *m_locations->value()] { return LocationTree(places); }); },
        this);

    m_inventoryRows = new FutureProvider<QList<InventoryRow>>(
        {m_lots, m_locationTree, m_colorsById, m_catalogRepo},
        [this] {
            const QList<Lot> lots = *m_lots->value();
            return joinCatalog(m_inventoryAnswers, lots,
                               [lots, tree = *m_locationTree->value()](const CatalogLookups &catalog) {
                                   return buildInventoryRows(lots, tree, catalog);
                               });
        },
        this);

    m_wantedRows = new FutureProvider<QList<WantedRow>>(
        {m_wanted, m_lots, m_colorsById, m_catalogRepo},
        [this] {
            const QList<WantedItem> items = *m_wanted->value();
            return joinCatalog(m_wantedAnswers, items,
                               [items, lots = *m_lots->value()](const CatalogLookups &catalog) {
                                   return buildWantedRows(items, lots, catalog);
                               });
        },
        this);
}

void Providers::makeEstimates()
{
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

    m_occupancy = new FutureProvider<OccupancyModel>(
        {m_partSizes, m_locationTree, m_lots, m_fillFactor},
        [this] {
            return QtConcurrent::run([sizes = *m_partSizes->value(), tree = *m_locationTree->value(),
                                      lots = *m_lots->value(), fillFactor = *m_fillFactor->value()] {
                return OccupancyModel(lots, tree, sizes.volumeLookup(), fillFactor);
            });
        },
        this);

    m_planner = new FutureProvider<PlacementPlanner>(
        {m_inventoryRows, m_occupancy},
        [this] {
            // The model is copied here, on the UI thread: its volume cache fills on first use.
            return QtConcurrent::run([rows = *m_inventoryRows->value(), occupancy = *m_occupancy->value()] {
                auto categories = std::make_shared<QHash<QString, int>>();
                QList<Lot> lots;
                lots.reserve(rows.size());
                for (const InventoryRow &row : rows) {
                    if (row.part)
                        categories->insert(row.lot.partNum, row.part->categoryId);
                    lots.append(row.lot);
                }
                const archive::PartCategoryLookup categoryOf =
                    [categories](const QString &partNum) -> std::optional<int> {
                    const auto it = categories->constFind(partNum);
                    return it == categories->cend() ? std::nullopt : std::optional<int>(*it);
                };
                return PlacementPlanner(categoryOf, lots, occupancy);
            });
        },
        this);
}

} // namespace kelvara
