/*
 * Tests the provider hub, which turns the archive repository's live queries and the catalogue into
 * values for views: inventory rows, wanted rows, fill estimates and placement plans, plus
 * providers that mirror state such as undo and sync. Each test builds a Hub: services in a
 * temporary folder, a small catalogue installed through a real update from a local HTTP server,
 * and a QObject standing in for a view, whose lifetime bounds watches and awaits. Providers start
 * out loading, compute when watched or awaited, pass failures on to their dependants, and follow
 * archive writes, catalogue updates and archive replacement. seen() and seenAfresh() render a
 * hub's visible state as text, so a hub that followed changes can be compared with one built
 * afresh.
 */
#include <memory>
#include <optional>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/repository_fixture.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_test_dump.h"
#include "providers.h"
#include "sync/sync_state_store.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::archive;
using kelvara::test::await;
using kelvara::test::settle;
using Status = kelvara::ProviderBase::Status;

namespace {

// Condition code of every lot the tests add.
const QString newCondition = QStringLiteral("N");
const QString part3001 = QStringLiteral("3001");
const int transRed = 36; // a colour of the small dump, with element 300121 for 3001

// Progress callback for catalogue updates; it ignores every step.
void noProgress(catalog::CatalogImportStep, const QString &) {}

// The small dump with other part lines (the header stays).
QHash<QString, QByteArray> dumpWithParts(const QByteArray &partLines)
{
    QHash<QString, QByteArray> dump = test::smallDump();
    dump[QStringLiteral("parts.csv.gz")] = "part_num,name,part_cat_id,part_material\n" + partLines;
    return dump;
}

// The service graph in a temporary folder with the small catalogue installed through a real
// update, and the hub over it; nothing of the hub is read yet.
class Hub
{
public:
    // partSizes chooses the part-size table the estimates use; archiveFile, when given, is written
    // as kelvara.db before the services open it, so a test can start from a file that is not a
    // database.
    explicit Hub(const QString &partSizes = Providers::shippedPartSizes,
                 const std::optional<QByteArray> &archiveFile = std::nullopt)
    {
        // A constructor cannot use QVERIFY, so a server that cannot listen ends the run.
        if (!server.listen())
            qFatal("cannot listen");
        test::useServer(server);
        if (archiveFile)
            test::writeFile(dir.filePath(QStringLiteral("kelvara.db")), *archiveFile);
        // The services are made after useServer and after the archive file is in place, so they
        // open that file and update from this server.
        services = AppServices::initialize(dir.path());
        installCatalog(test::smallDump());
        // The hub is made only after the catalogue is installed, so its providers start over the
        // complete small catalogue.
        providers = std::make_unique<Providers>(*services, partSizes);
    }

    // The view context goes first, so its watches and awaits end before the providers, and the
    // providers before the services they read; the server and the folder go after, in member
    // order.
    ~Hub()
    {
        context.reset();
        providers.reset();
        services.reset();
    }

    void installCatalog(const QHash<QString, QByteArray> &dump)
    {
        test::serveDump(server, dump);
        await(services->catalog().update(noProgress));
    }

    ArchiveRepository &repo() const { return *services->archive().repository(); }
    Providers &p() const { return *providers; }

    // The provider's value, waiting for it.
    template<class P>
    typename P::ValueType valueOf(P &provider)
    {
        // A provider that is already ready gives its value at once, and one that is loading gives
        // its next value (see awaitValue()).
        return await(provider.awaitValue(context.get()));
    }

    QTemporaryDir dir;
    test::HttpTestServer server;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    // Stands for a view: watches and awaits end with it.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

// Total pieces over all rows; lots of 1 to 10 pieces give 55.
qint64 piecesOf(const QList<InventoryRow> &rows)
{
    qint64 pieces = 0;
    for (const InventoryRow &row : rows)
        pieces += row.lot.quantity;
    return pieces;
}

// A complete archive file of its own: place "Hall" holding 7 pieces of 3003 in black, a
// wanted item and a stored fill factor.
void writeOtherArchive(const QString &path)
{
    using namespace kelvara::archive::fixtures;
    const auto database = ArchiveDatabase::make(path);
    // Rows are inserted straight through the database layer, not through the repository, so the
    // file holds exactly these rows.
    await(database->write([](db::Connection &c) {
        Location hall = storedPlace(QStringLiteral("hall"));
        hall.name = QStringLiteral("Hall");
        insertRow(c, toCompanion(hall));
        insertRow(c, toCompanion(storedLot(QStringLiteral("other"), QStringLiteral("hall"), QStringLiteral("3003"), 0,
                                           newCondition, 7)));
        WantedItem wanted;
        wanted.id = QStringLiteral("w");
        wanted.partNum = part3001;
        wanted.colorId = transRed;
        wanted.quantity = 2;
        wanted.createdAt = wanted.updatedAt = seededAt;
        insertRow(c, toCompanion(wanted));
        // The fill factor is stored as the text "0.800"; archiveReplacement reads it back as 0.8.
        insertRow(c, toCompanion(MetaEntry{{}, QStringLiteral("fill_factor"), QStringLiteral("0.800")}));
    }));
    // Closed before use, so the replacement reads a complete file.
    await(database->close());
}

// Everything the views see of the rows, the wanted rows, the fill estimate of every place and
// the planned placements, one line each; empty while any of them is not ready.
QStringList seen(Providers &p)
{
    for (ProviderBase *cell : std::initializer_list<ProviderBase *>{
             &p.inventoryRowsProvider(), &p.wantedRowsProvider(), &p.occupancyProvider(), &p.placementPlannerProvider()}) {
        // Returns empty as soon as one of the four is not ready, so callers can poll until the
        // result is not empty.
        if (!cell->isReady())
            return {};
    }
    QStringList lines;
    for (const InventoryRow &r : *p.inventoryRowsProvider().value()) {
        // The time and element id are included too, so a difference in any shown field makes the
        // texts differ.
        lines << QStringLiteral("row %1 %2/%3 %4 x%5 @%6 '%7' %8 | %9 | %10 | %11")
                     .arg(r.lot.id, r.lot.partNum)
                     .arg(r.lot.colorId)
                     .arg(r.lot.condition)
                     .arg(r.lot.quantity)
                     .arg(r.locationPath.value_or(QStringLiteral("-")), r.lot.notes)
                     .arg(toStoredTime(r.lot.updatedAt))
                     .arg(r.displayName(), r.colorName(), r.elementId.value_or(QStringLiteral("-")));
    }
    for (const WantedRow &r : *p.wantedRowsProvider().value())
        lines << QStringLiteral("wanted %1 x%2 have %3 %4 | %5").arg(r.item.id).arg(r.item.quantity).arg(r.have).arg(r.displayName(), r.colorName());
    const OccupancyModel &occupancy = *p.occupancyProvider().value();
    for (const Location &place : occupancy.tree().places()) {
        const std::optional<Occupancy> o = occupancy.of(place.id);
        lines << (o ? QStringLiteral("fill %1 %2 pieces %3 unmeasured %4 used %5 factor %6")
                          .arg(place.id, place.name)
                          .arg(o->pieces)
                          .arg(o->unmeasured)
                          .arg(o->used, 0, 'g', 17)
                          .arg(o->fillFactor)
                    : QStringLiteral("fill %1 unknown").arg(place.id));
    }
    for (const Placement &placement : p.placementPlannerProvider().value()->plan()) {
        QStringList options;
        for (const PlacementOption &option : placement.options)
            options << QStringLiteral("%1:%2:%3")
                           .arg(option.locationId)
                           .arg(int(option.reason))
                           .arg(option.after ? option.after->used : -1, 0, 'g', 17);
        lines << QStringLiteral("plan %1 %2").arg(placement.lot.id, options.join(QLatin1Char(' ')));
    }
    return lines;
}

// What a hub made afresh over the same services sees: every value computed whole.
QStringList seenAfresh(AppServices &services)
{
    // Same services, new providers: nothing is carried over from the followed hub.
    Providers fresh(services);
    QObject context;
    for (ProviderBase *cell : std::initializer_list<ProviderBase *>{
             &fresh.inventoryRowsProvider(), &fresh.wantedRowsProvider(), &fresh.occupancyProvider(),
             &fresh.placementPlannerProvider()})
        cell->watch(&context, [] {});
    QStringList lines;
    // Processes events for up to 20 s until all four values are ready; a fresh hub that never gets
    // ready ends the run.
    if (!QTest::qWaitFor([&] { return !(lines = seen(fresh)).isEmpty(); }, 20000))
        qFatal("a fresh hub did not get ready");
    return lines;
}

} // namespace

class TestProviders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadingUntilTheFirstResults();
    void undoStateFollowsTheHistory();
    void syncStateFollowsTheStore();
    void archiveReplacement();
    void fillFactorRecomputesEstimatesOnly();
    void catalogUpdateReachesRowsAndFamilies();
    void familyKeysAreIndependent();
    void withoutPartSizes_data();
    void withoutPartSizes();
    void failedQueryFailsDependants();
    void readKeptOutIsReadAgain();
    void awaitValue();
    void staleResultsAreNeverDelivered();
    void changesFollowedAsAFreshHubSeesThem();
    void fillEstimateKeptForUnplacedChanges();
    void unwatchedProviderComputesAtItsNextRead();
    void oneWriteReachesEveryViewOnce();
};

void TestProviders::loadingUntilTheFirstResults()
{
    Hub hub;
    Providers &p = hub.p();
    // Live results come through the event loop: before it runs, nothing has a value.
    QCOMPARE(p.lotsProvider().status(), Status::loading);
    QCOMPARE(p.lotsProvider().value(), nullptr);
    // Dependants stay loading while the values they read have none.
    for (ProviderBase *dependant : std::initializer_list<ProviderBase *>{
             &p.inventoryRowsProvider(), &p.occupancyProvider(), &p.placementPlannerProvider()})
        QCOMPARE(dependant->status(), Status::loading);

    // An empty archive gives two empty lists.
    QVERIFY(hub.valueOf(p.inventoryRowsProvider()).isEmpty());
    QVERIFY(hub.valueOf(p.wantedRowsProvider()).isEmpty());
    QVERIFY(hub.valueOf(p.placementPlannerProvider()).unplaced().isEmpty());

    // A watched provider follows the archive at once.
    int changes = 0;
    // Watching makes the rows follow the archive; the counter counts change notifications.
    p.inventoryRowsProvider().watch(hub.context.get(), [&changes] { ++changes; });
    await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt));
    QTRY_VERIFY(p.inventoryRowsProvider().isReady() && p.inventoryRowsProvider().value()->size() == 1);
    QVERIFY(changes >= 2); // loading, then the new rows
    const InventoryRow row = p.inventoryRowsProvider().value()->first();
    QCOMPARE(row.displayName(), QStringLiteral("Brick 2 x 4"));
    QCOMPARE(row.colorName(), QStringLiteral("Trans-Red"));
    QCOMPARE(row.elementId, std::optional<QString>(QStringLiteral("300121")));
    // The lot was added with no place, so it has no location path and the planner lists it as
    // unplaced.
    QCOMPARE(row.locationPath, std::nullopt);
    QTRY_COMPARE(hub.valueOf(p.placementPlannerProvider()).unplaced().size(), 1);
}

void TestProviders::undoStateFollowsTheHistory()
{
    Hub hub;
    ValueProvider<UndoState> &undo = hub.p().undoStateProvider();
    // ValueProvider has no loading phase: current() is read directly.
    QCOMPARE(undo.current(), UndoState());
    QSignalSpy changes(&undo, &ProviderBase::changed);

    await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt));
    // The pair is what can be undone and what can be redone: after the add, the add can be undone
    // and nothing redone.
    QCOMPARE(undo.current(), (UndoState{ArchiveOp::addStock, std::nullopt}));
    // Undoing the only change leaves nothing to undo and that change to redo.
    await(hub.repo().undo());
    QCOMPARE(undo.current(), (UndoState{std::nullopt, ArchiveOp::addStock}));
    // Exactly two notifications: one for the add, one for the undo.
    QCOMPARE(changes.count(), 2);
}

void TestProviders::syncStateFollowsTheStore()
{
    Hub hub;
    ValueProvider<sync::SyncState> &state = hub.p().syncStateProvider();
    QCOMPARE(state.current(), hub.p().services().syncStateStore().value());
    QVERIFY(!state.current().dirty);
    QSignalSpy changes(&state, &ProviderBase::changed);
    // A change of the archive marks the state dirty through the store.
    await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt));
    // The store already marked the state dirty by the time the add's future finished.
    QVERIFY(state.current().dirty);
    hub.services->syncStateStore().update(state.current().withFolder(QStringLiteral("/sync")));
    QCOMPARE(state.current().folderPath, std::optional<QString>(QStringLiteral("/sync")));
    // One notification for the write's dirty flag, one for the folder.
    QCOMPARE(changes.count(), 2);
}

void TestProviders::archiveReplacement()
{
    Hub hub;
    Providers &p = hub.p();
    const QString oldLot = await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt)).id;
    QCOMPARE(hub.valueOf(p.lotsProvider()).size(), 1);
    hub.valueOf(p.inventoryRowsProvider());
    hub.valueOf(p.wantedRowsProvider());
    hub.valueOf(p.occupancyProvider());
    // These providers are not read through valueOf; waiting until each is ready makes them live
    // queries on the old repository, which the replacement must then end.
    for (ProviderBase *stream : std::initializer_list<ProviderBase *>{
             &p.wantedProvider(), &p.statsProvider(), &p.colorTotalsProvider(), &p.locationTotalsProvider(),
             &p.locationsProvider(), &p.fillFactorProvider()})
        QTRY_VERIFY(stream->isReady());
    QCOMPARE(p.undoStateProvider().current().undo, ArchiveOp::addStock);

    // Every lot list delivered from now on.
    QList<QStringList> delivered;
    p.lotsProvider().watch(hub.context.get(), [&] {
        if (p.lotsProvider().isReady()) {
            QStringList ids;
            for (const Lot &lot : *p.lotsProvider().value())
                ids << lot.id;
            delivered << ids;
        }
    });
    const std::shared_ptr<ArchiveRepository> old = hub.services->archive().repository();
    // The old repository is held here to check that the replacement ends all of its live queries.
    QVERIFY(old->liveQueryCount() > 0);
    const QString other = hub.dir.filePath(QStringLiteral("download.db"));
    writeOtherArchive(other);
    await(hub.services->archive().replaceWith(other));

    QCOMPARE(old->liveQueryCount(), 0);
    QCOMPARE(p.archiveRepoProvider().current(), hub.services->archive().repository());
    QCOMPARE(p.undoStateProvider().current(), UndoState());
    // Every provider of the archive reads the new file.
    QCOMPARE(hub.valueOf(p.lotsProvider()).first().id, QStringLiteral("other"));
    QCOMPARE(hub.valueOf(p.wantedProvider()).first().id, QStringLiteral("w"));
    QCOMPARE(hub.valueOf(p.statsProvider()).pieces, 7);
    // The other archive holds a single lot of 7 pieces in colour 0.
    QCOMPARE(hub.valueOf(p.colorTotalsProvider()), (QList<ColorTotal>{{0, 1, 7}}));
    QCOMPARE(hub.valueOf(p.locationTotalsProvider()).value(QStringLiteral("hall")), (LocationTotal{1, 7}));
    QCOMPARE(hub.valueOf(p.locationsProvider()).first().name, QStringLiteral("Hall"));
    QCOMPARE(hub.valueOf(p.fillFactorProvider()), 0.8);
    // Derived values may recompute after their inputs, hence the polling.
    QTRY_COMPARE(hub.valueOf(p.occupancyProvider()).fillFactor(), 0.8);
    QTRY_COMPARE(hub.valueOf(p.inventoryRowsProvider()).first().locationPath, std::optional<QString>("Hall"));
    QTRY_COMPARE(hub.valueOf(p.wantedRowsProvider()).first().item.id, QStringLiteral("w"));

    // The old repository's queries stay silent.
    await(hub.repo().addStock(part3001, 0, 1, newCondition, std::nullopt));
    QTRY_COMPARE(p.lotsProvider().value()->size(), 2);
    // Lets pending notifications arrive before checking that none carried the old lot.
    settle();
    QVERIFY(!delivered.isEmpty());
    // Every delivered list comes from the new archive: never the old lot, always the other one.
    for (const QStringList &ids : delivered)
        QVERIFY2(!ids.contains(oldLot) && ids.contains(QStringLiteral("other")), qPrintable(ids.join(',')));
}

void TestProviders::fillFactorRecomputesEstimatesOnly()
{
    Hub hub;
    Providers &p = hub.p();
    await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt));
    QCOMPARE(hub.valueOf(p.placementPlannerProvider()).unplaced().size(), 1);
    QCOMPARE(hub.valueOf(p.occupancyProvider()).fillFactor(), defaultFillFactor);
    hub.valueOf(p.inventoryRowsProvider()); // the planner does not read the rows
    int rowChanges = 0;
    int plannerChanges = 0;
    p.inventoryRowsProvider().watch(hub.context.get(), [&] { ++rowChanges; });
    p.placementPlannerProvider().watch(hub.context.get(), [&] { ++plannerChanges; });

    // Only the fill factor changes: occupancy and the planner recompute, and rowChanges must stay
    // 0.
    await(hub.repo().setFillFactor(0.5));
    QTRY_VERIFY(p.placementPlannerProvider().isReady() && plannerChanges > 0);
    QCOMPARE(p.occupancyProvider().value()->fillFactor(), 0.5);
    QCOMPARE(p.placementPlannerProvider().value()->occupancy().fillFactor(), 0.5);
    settle();
    QCOMPARE(rowChanges, 0);
}

void TestProviders::catalogUpdateReachesRowsAndFamilies()
{
    Hub hub;
    Providers &p = hub.p();
    // 9999 is not in the small catalogue, so the rows show the raw part number until the update
    // names it.
    const QString special = QStringLiteral("9999");
    await(hub.repo().addStock(special, transRed, 3, newCondition, std::nullopt));
    await(hub.repo().addWanted({{special, transRed, QStringLiteral("X"), QString(), 2}}));
    QCOMPARE(hub.valueOf(p.inventoryRowsProvider()).first().displayName(), special);
    // have counts the 3 stocked pieces of the same part and colour.
    QCOMPARE(hub.valueOf(p.wantedRowsProvider()).first().have, 3);
    hub.valueOf(p.placementPlannerProvider());
    const qint64 oldParts = hub.valueOf(p.catalogStatusProvider()).parts;
    // One key watched, one only read once.
    FutureProvider<QList<catalog::SetPart>> &watched = p.setPartsProvider(QStringLiteral("001-1"), false);
    FutureProvider<std::optional<catalog::SetInfo>> &readOnce = p.setInfoProvider(QStringLiteral("001-1"));
    QCOMPARE(hub.valueOf(watched).first().part->name, QStringLiteral("Brick 2 x 4"));
    QCOMPARE(hub.valueOf(readOnce)->set.name, QStringLiteral("Gears"));
    int plannerChanges = 0;
    for (ProviderBase *view :
         std::initializer_list<ProviderBase *>{&p.inventoryRowsProvider(), &p.wantedRowsProvider(), &watched})
        view->watch(hub.context.get(), [] {});
    p.placementPlannerProvider().watch(hub.context.get(), [&] { ++plannerChanges; });

    QByteArray dump = test::smallDump().value(QStringLiteral("sets.csv.gz"));
    QHash<QString, QByteArray> updated =
        dumpWithParts("3001,Brick 2 x 4 (new),11,Plastic\n3003,Brick 2 x 2,11,Plastic\n"
                      "9999,Brick Special,11,Plastic\n");
    // Only the set's name changes in the sets table, so a later read of the set's info shows the
    // new name.
    updated[QStringLiteral("sets.csv.gz")] = dump.replace("Gears", "Gears Again");
    hub.installCatalog(updated);

    // No restart: the rows take the new names as soon as the new catalogue is in.
    QTRY_VERIFY(p.inventoryRowsProvider().isReady() &&
                p.inventoryRowsProvider().value()->first().displayName() == QStringLiteral("Brick Special"));
    QTRY_VERIFY(p.wantedRowsProvider().isReady() &&
                p.wantedRowsProvider().value()->first().displayName() == QStringLiteral("Brick Special"));
    QTRY_VERIFY(p.placementPlannerProvider().isReady() && plannerChanges > 0);
    // One part more than before: 9999 is now in the catalogue.
    QCOMPARE(hub.valueOf(p.catalogStatusProvider()).parts, oldParts + 1);
    QTRY_VERIFY(watched.isReady() && watched.value()->first().part->name == QStringLiteral("Brick 2 x 4 (new)"));
    // Never watched, yet reading it after the update gives the new name.
    QCOMPARE(hub.valueOf(readOnce)->set.name, QStringLiteral("Gears Again"));
}

void TestProviders::familyKeysAreIndependent()
{
    Hub hub;
    Providers &p = hub.p();
    const QString set = QStringLiteral("001-1");
    // Providers are kept per key and flag: the same arguments give the same object, another flag
    // another object.
    QCOMPARE(&p.setPartsProvider(set, true), &p.setPartsProvider(set, true));
    QVERIFY(&p.setPartsProvider(set, true) != &p.setPartsProvider(set, false));

    const auto partsOf = [](const QList<catalog::SetPart> &lines) {
        QStringList parts;
        for (const catalog::SetPart &line : lines)
            parts << line.partNum;
        parts.removeDuplicates();
        parts.sort();
        return parts;
    };
    // Only the set's minifigure brings the 3003.
    QCOMPARE(partsOf(hub.valueOf(p.setPartsProvider(set, true))), QStringList({"3001", "3003"}));
    QCOMPARE(partsOf(hub.valueOf(p.setPartsProvider(set, false))), QStringList({"3001"}));
    // An unknown set gives nullopt, not a failure.
    QCOMPARE(hub.valueOf(p.setInfoProvider(QStringLiteral("no-such-set"))), std::nullopt);
    QCOMPARE(hub.valueOf(p.setInfoProvider(set))->themeName, std::optional<QString>("Technic"));
}

void TestProviders::withoutPartSizes_data()
{
    QTest::addColumn<QByteArray>("table"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    // A file that is present but cannot be read as the part-size table.
    QTest::newRow("damaged") << QByteArray("part,x,y,z\n3001,80,28,40\n");
}

void TestProviders::withoutPartSizes()
{
    QFETCH(QByteArray, table);
    QTemporaryDir assets;
    const QString path = assets.filePath(QStringLiteral("part_sizes.csv.gz"));
    if (!table.isEmpty())
        test::writeFile(path, table);
    // ignoreMessage also fails the test if the warning is never emitted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Part sizes unavailable")));
    Hub hub(path);
    Providers &p = hub.p();
    await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt));

    // The estimates need part sizes, so occupancy fails with the part-size provider's own error
    // text.
    const std::optional<QString> failure = test::failureOf(p.occupancyProvider().awaitValue(hub.context.get()));
    QVERIFY(failure);
    QCOMPARE(p.partSizesProvider().error(), *failure);
    QCOMPARE(test::failureOf(p.placementPlannerProvider().awaitValue(hub.context.get())), failure);
    // Everything else works.
    QCOMPARE(hub.valueOf(p.inventoryRowsProvider()).size(), 1);
    QCOMPARE(hub.valueOf(p.statsProvider()).pieces, 4);

    // For the whole run: a change of the archive fails the estimates again.
    await(hub.repo().addStock(part3001, transRed, 1, newCondition, std::nullopt));
    QTRY_COMPARE(p.lotsProvider().value()->first().quantity, 5);
    // The failure lasts: after another write, the recomputed estimate fails the same way.
    QCOMPARE(test::failureOf(p.occupancyProvider().awaitValue(hub.context.get())), failure);
}

void TestProviders::failedQueryFailsDependants()
{
    // An archive file that is no database: every live query fails.
    Hub hub(Providers::shippedPartSizes, QByteArray(4096, 'x'));
    Providers &p = hub.p();
    // Shadows test::failureOf, so each call awaits through the hub's context.
    const auto failureOf = [&hub](auto &provider) { return test::failureOf(provider.awaitValue(hub.context.get())); };

    const std::optional<QString> failure = failureOf(p.lotsProvider());
    QVERIFY(failure);
    QCOMPARE(p.lotsProvider().error(), *failure);
    QCOMPARE(failureOf(p.locationsProvider()), failure);
    QCOMPARE(failureOf(p.inventoryRowsProvider()), failure);
    QCOMPARE(failureOf(p.occupancyProvider()), failure);
    QCOMPARE(failureOf(p.placementPlannerProvider()), failure);
    // The catalogue does not depend on the archive.
    QVERIFY(!hub.valueOf(p.catalogColorsProvider()).isEmpty());
}

// Another program kept the archive from being read: the failure reaches the rows as the
// database's own, and retrying the rows reads the failed live queries again, with no write.
void TestProviders::readKeptOutIsReadAgain()
{
    Hub hub;
    Providers &p = hub.p();
    await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt));
    // Recorded to show that the retry below adds no local change.
    const int changes = hub.services->localChanges().value();

    test::DatabaseHeldElsewhere otherProgram(hub.dir.filePath(QStringLiteral("kelvara.db")),
                                             test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    Provider<QList<InventoryRow>> &rows = p.inventoryRowsProvider();
    rows.watch(hub.context.get(), [] {});
    // Allows up to 30 s for the busy failure to reach the watched rows.
    QTRY_VERIFY_WITH_TIMEOUT(rows.hasError(), 30000);
    QVERIFY(db::isBusyFailure(rows.failure()));
    QVERIFY(db::isBusyFailure(p.lotsProvider().failure()));
    // The rows carry the lots provider's error text unchanged.
    QCOMPARE(rows.error(), p.lotsProvider().error());

    otherProgram.release();
    // Retrying the rows reruns the failed live queries beneath them, which is why lots and the
    // location tree are ready afterwards.
    rows.retry();
    QCOMPARE(piecesOf(hub.valueOf(rows)), 4);
    QVERIFY(p.lotsProvider().isReady());
    QVERIFY(p.locationTreeProvider().isReady());
    QCOMPARE(hub.services->localChanges().value(), changes);
}

void TestProviders::awaitValue()
{
    Hub hub;
    Provider<archive::OccupancyModel> &occupancy = hub.p().occupancyProvider();

    // A context that goes first cancels the wait; nothing runs for it.
    auto page = std::make_unique<QObject>();
    bool ran = false;
    QFuture<archive::OccupancyModel> gone = occupancy.awaitValue(page.get());
    gone.then(hub.context.get(), [&ran](const archive::OccupancyModel &) { ran = true; });
    page.reset();
    // Destroying the context cancels the pending future at once, so the continuation never runs.
    QVERIFY(gone.isCanceled());

    // Loading: the next value.
    QFuture<archive::OccupancyModel> next = occupancy.awaitValue(hub.context.get());
    // In a fresh hub the occupancy is still loading, so the future is not finished yet.
    QVERIFY(!next.isFinished());
    QCOMPARE(await(next).fillFactor(), defaultFillFactor);
    settle();
    // The cancelled continuation still has not run after the event loop turned.
    QVERIFY(!ran);
    // Ready: the value now, without waiting.
    QVERIFY(occupancy.awaitValue(hub.context.get()).isFinished());
}

void TestProviders::staleResultsAreNeverDelivered()
{
    Hub hub;
    Providers &p = hub.p();
    QList<qint64> delivered;
    hub.valueOf(p.inventoryRowsProvider());
    p.inventoryRowsProvider().watch(hub.context.get(), [&] {
        if (p.inventoryRowsProvider().isReady())
            delivered << piecesOf(*p.inventoryRowsProvider().value());
    });
    // Writes one after the other, each computation overtaken by the next change.
    QFuture<Lot> last;
    // Ten writes queued without waiting: 1 + 2 + … + 10 gives 55 pieces in all.
    for (int i = 1; i <= 10; ++i)
        last = hub.repo().addStock(part3001, transRed, i, newCondition, std::nullopt);
    await(last);
    QTRY_VERIFY(!delivered.isEmpty() && delivered.last() == 55);
    // Waits a while longer, to catch an older result arriving after 55.
    settle(200);
    QCOMPARE(delivered.last(), 55);
    // Totals never go down: a result overtaken by a later change is dropped, not delivered late.
    for (qsizetype i = 1; i < delivered.size(); ++i)
        QVERIFY2(delivered.at(i - 1) <= delivered.at(i), qPrintable(QString::number(delivered.at(i))));
}

void TestProviders::unwatchedProviderComputesAtItsNextRead()
{
    Hub hub;
    FutureProvider<QList<WantedRow>> &wanted = hub.p().wantedRowsProvider();
    QVERIFY(hub.valueOf(wanted).isEmpty());

    await(hub.repo().addWanted({{part3001, transRed, QStringLiteral("X"), QString(), 2}}));
    // The wanted query itself followed the write, while the derived wanted rows were not watched.
    QTRY_COMPARE(hub.p().wantedProvider().value()->size(), 1);
    settle();
    // Nothing watched it, so nothing was computed; this read starts the computation and
    // never sees the old list as ready.
    QVERIFY(wanted.isLoading() || wanted.value()->size() == 1);
    QCOMPARE(hub.valueOf(wanted).first().colorName(), QStringLiteral("Trans-Red"));
}

// A hub that follows a run of changes keeps rows, estimates and plans from one change to the
// next; after every change they must equal what a hub made afresh computes whole.
void TestProviders::changesFollowedAsAFreshHubSeesThem()
{
    Hub hub;
    Providers &p = hub.p();
    ArchiveRepository &repo = hub.repo();
    // Places with a parent are drawers and places without one are cabinets, each with its own
    // inner size.
    const auto place = [&](const QString &name, const std::optional<QString> &parent) {
        LocationInput input;
        input.name = name;
        input.kind = parent ? LocationKind::drawer : LocationKind::cabinet;
        input.parentId = parent;
        input.innerSize = InnerSize{60, 60, parent ? 30.0 : 300.0};
        return await(repo.addLocation(input));
    };
    const QString hall = place(QStringLiteral("Hall"), std::nullopt);
    const QString a1 = place(QStringLiteral("A1"), hall);
    const QString a2 = place(QStringLiteral("A2"), hall);
    await(repo.importLots({{part3001, transRed, newCondition, a1, QString(), 6},
                           {part3001, 0, newCondition, a2, QStringLiteral("box"), 3},
                           {QStringLiteral("3003"), 0, newCondition, a1, QString(), 2},
                           {QStringLiteral("9999"), 1050, QStringLiteral("U"), std::nullopt, QString(), 5},
                           {part3001, 4, newCondition, std::nullopt, QString(), 1}}));
    await(repo.addWanted({{part3001, transRed, QStringLiteral("X"), QString(), 2}}));
    for (ProviderBase *view : std::initializer_list<ProviderBase *>{
             &p.inventoryRowsProvider(), &p.wantedRowsProvider(), &p.occupancyProvider(), &p.placementPlannerProvider()})
        view->watch(hub.context.get(), [] {});
    // Starting point: before any step, the followed hub must equal a fresh one.
    QTRY_COMPARE(seen(p), seenAfresh(*hub.services));

    // Finds a lot id by part, colour and place in the current lots; ends the run with qFatal when
    // none matches.
    const auto idOf = [&](const QString &partNum, int colorId, const std::optional<QString> &at) {
        for (const Lot &lot : *p.lotsProvider().value()) {
            if (lot.partNum == partNum && lot.colorId == colorId && lot.locationId == at)
                return lot.id;
        }
        qFatal("no such lot");
        return QString();
    };
    LocationEdit renamed;
    renamed.name = QStringLiteral("Hall B");
    renamed.kind = LocationKind::cabinet;
    renamed.innerSize = InnerSize{60, 60, 300};
    // then() turns each step's future into QFuture<void>, so all steps share one type.
    const std::pair<const char *, std::function<QFuture<void>()>> steps[] = {
        {"pieces without a place", [&] { return repo.addStock(part3001, 4, 2, newCondition, std::nullopt).then([](Lot) {}); }},
        {"pieces in a place", [&] { return repo.addStock(part3001, transRed, 3, newCondition, a1).then([](Lot) {}); }},
        {"a new lot in a place", [&] { return repo.addStock(QStringLiteral("3003"), transRed, 1, newCondition, a2).then([](Lot) {}); }},
        {"lots merged by a move", [&] { return repo.moveLots({idOf(part3001, 0, a2)}, a1); }},
        {"notes of a placed lot", [&] { return repo.updateLot(idOf(QStringLiteral("3003"), 0, a1), 2, newCondition, a1, QStringLiteral("top")); }},
        {"a placed lot deleted", [&] { return repo.deleteLots({idOf(QStringLiteral("3003"), transRed, a2)}); }},
        {"undo", [&] { return repo.undo().then([](std::optional<ArchiveOp>) {}); }},
        {"undo again", [&] { return repo.undo().then([](std::optional<ArchiveOp>) {}); }},
        {"redo", [&] { return repo.redo().then([](std::optional<ArchiveOp>) {}); }},
        {"a place renamed", [&] { return repo.updateLocation(hall, renamed); }},
        {"unplaced lots placed", [&] { return repo.placeLots({{idOf(QStringLiteral("9999"), 1050, std::nullopt), a2}}); }},
        {"wanted pieces received", [&] {
             return repo.receiveWanted({{hub.valueOf(p.wantedProvider()).first().id, {newCondition, 2}}}, a2);
         }},
        {"the fill factor", [&] { return repo.setFillFactor(0.5); }},
        {"a place deleted", [&] { return repo.deleteLocation(a1); }},
        {"a lot of a part the catalogue lacks", [&] {
             return repo.addStock(QStringLiteral("9998"), 0, 1, newCondition, std::nullopt).then([](Lot) {});
         }},
        {"a catalogue update giving it a category", [&] {
             // Installing blocks until the update is done, so this step returns an already
             // finished future.
             hub.installCatalog(dumpWithParts("3001,Brick 2 x 4,11,Plastic\n3003,Brick 2 x 2,11,Plastic\n"
                                              "3002,Brick 2 x 3,11,Plastic\n9998,Brick Odd,11,Plastic\n"));
             return QtFuture::makeReadyFuture();
         }},
        {"a lot of a part new to the archive", [&] {
             return repo.addStock(QStringLiteral("3002"), transRed, 2, newCondition, std::nullopt).then([](Lot) {});
         }},
        {"the archive replaced", [&] {
             const QString other = hub.dir.filePath(QStringLiteral("download.db"));
             writeOtherArchive(other);
             return hub.services->archive().replaceWith(other);
         }},
    };
    // Steps run in order and build on each other: lot ids are looked up when each step runs, after
    // the earlier steps changed the archive.
    for (const auto &[name, step] : steps) {
        await(step());
        QTRY_VERIFY_WITH_TIMEOUT(!seen(p).isEmpty(), 20000);
        // The step's name leads both texts, so a failed comparison shows which step it was.
        const QString afresh = (QStringList{QLatin1String(name)} + seenAfresh(*hub.services)).join(QLatin1Char('\n'));
        // The followed hub may still be on its way to the last change: it must arrive there.
        QTRY_COMPARE_WITH_TIMEOUT((QStringList{QLatin1String(name)} + seen(p)).join(QLatin1Char('\n')), afresh, 20000);
    }
}

// Lots without a place count in no fill estimate: a change of only those keeps the estimate
// (the very same value), while the rows and the plan follow it.
void TestProviders::fillEstimateKeptForUnplacedChanges()
{
    Hub hub;
    Providers &p = hub.p();
    await(hub.repo().addStock(part3001, transRed, 4, newCondition, std::nullopt));
    for (ProviderBase *view : std::initializer_list<ProviderBase *>{&p.inventoryRowsProvider(), &p.occupancyProvider(),
                                                                     &p.placementPlannerProvider()})
        view->watch(hub.context.get(), [] {});
    QTRY_VERIFY(p.placementPlannerProvider().isReady() && !p.placementPlannerProvider().value()->unplaced().isEmpty());
    // The shared pointer is kept to compare identity, not only equality.
    const std::shared_ptr<const OccupancyModel> before = p.occupancyProvider().sharedValue();

    await(hub.repo().addStock(part3001, transRed, 3, newCondition, std::nullopt));
    QTRY_VERIFY(p.placementPlannerProvider().isReady()
                && p.placementPlannerProvider().value()->unplaced().first().quantity == 7);
    QTRY_VERIFY(p.occupancyProvider().isReady());
    // The very same object: the estimate was not recomputed for a change to an unplaced lot.
    QCOMPARE(p.occupancyProvider().sharedValue(), before);
    QCOMPARE(p.inventoryRowsProvider().value()->first().lot.quantity, 7);

    LocationInput input;
    input.name = QStringLiteral("Box");
    input.innerSize = InnerSize{50, 50, 50};
    const QString box = await(hub.repo().addLocation(input));
    await(hub.repo().addStock(part3001, transRed, 1, newCondition, box));
    QTRY_VERIFY(p.occupancyProvider().isReady() && p.occupancyProvider().value()->of(box).has_value()
                && p.occupancyProvider().value()->of(box)->pieces == 1);
    // A piece in a place gives a new estimate object.
    QVERIFY(p.occupancyProvider().sharedValue() != before);
}

// What a page sees of one write: each watched value goes loading once and then arrives whole,
// once, already holding the write; no page redraws from a half-made or an older value.
void TestProviders::oneWriteReachesEveryViewOnce()
{
    Hub hub;
    Providers &p = hub.p();
    LocationInput input;
    input.name = QStringLiteral("Box");
    input.innerSize = InnerSize{50, 50, 50};
    const QString box = await(hub.repo().addLocation(input));
    await(hub.repo().importLots({{part3001, transRed, newCondition, box, QString(), 2},
                                 {QStringLiteral("3003"), 0, newCondition, std::nullopt, QString(), 5}}));
    await(hub.repo().addWanted({{part3001, transRed, QStringLiteral("X"), QString(), 9}}));

    struct Seen
    {
        int loading = 0;
        QStringList ready; // what each ready value showed
    };
    QHash<QString, Seen> seenBy;
    // For each provider, keyed by its objectName, counts how often it went loading and records
    // what each ready value showed; a failure is recorded as text.
    const auto follow = [&](ProviderBase &cell, std::function<QString()> show) {
        cell.watch(hub.context.get(), [&cell, show, &seenBy] {
            Seen &s = seenBy[cell.objectName()];
            if (cell.isLoading())
                ++s.loading;
            else
                s.ready << (cell.isReady() ? show() : QStringLiteral("failed ") + cell.error());
        });
    };
    follow(p.inventoryRowsProvider(), [&] { return QString::number(piecesOf(*p.inventoryRowsProvider().value())); });
    follow(p.wantedRowsProvider(), [&] { return QString::number(p.wantedRowsProvider().value()->first().have); });
    follow(p.occupancyProvider(),
           [&] { return QString::number(p.occupancyProvider().value()->of(box).value_or(Occupancy{}).pieces); });
    follow(p.placementPlannerProvider(), [&] {
        QStringList unplaced;
        for (const Lot &lot : p.placementPlannerProvider().value()->unplaced())
            unplaced << QStringLiteral("%1x%2").arg(lot.partNum).arg(lot.quantity);
        return unplaced.join(QLatin1Char(','));
    });
    QTRY_VERIFY(!seen(p).isEmpty());
    settle();
    // Waits until everything is ready and settled, then forgets the initial load's notifications,
    // so only the write's are counted.
    seenBy.clear();

    // Adds 4 pieces in Box: rows hold 2 + 4 + 5 = 11 pieces, the wanted row has 6, Box holds 6,
    // and the planner still lists only the unplaced 3003 lot of 5.
    await(hub.repo().addStock(part3001, transRed, 4, newCondition, box));
    QTRY_VERIFY(seenBy.size() == 4 && std::all_of(seenBy.cbegin(), seenBy.cend(), [](const Seen &s) {
                    return !s.ready.isEmpty();
                }));
    settle(200);
    const QHash<QString, QStringList> expected = {
        {QStringLiteral("inventoryRowsProvider"), {QStringLiteral("11")}},
        {QStringLiteral("wantedRowsProvider"), {QStringLiteral("6")}},
        {QStringLiteral("occupancyProvider"), {QStringLiteral("6")}},
        {QStringLiteral("placementPlannerProvider"), {QStringLiteral("3003x5")}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const Seen s = seenBy.value(it.key());
        // Comparing pairs puts the provider's name in the failure message.
        QCOMPARE((std::pair{it.key(), s.ready}), (std::pair{it.key(), it.value()}));
        QCOMPARE((std::pair{it.key(), s.loading}), (std::pair{it.key(), 1}));
    }
}

QTEST_GUILESS_MAIN(TestProviders)
#include "tst_providers.moc"
