/*
 * Tests how sync state is read from its JSON file, written back as text, copied when its place
 * changes, and kept on disk by SyncStateStore. Text that cannot be read as a state loads as the
 * default marked dirty, and a place left behind is kept in a bounded list that is restored on
 * going back. The store tests cover the order of notifying and then writing, marking dirty only
 * once, and reporting failed writes and retrying them. init() gives each test function a fresh
 * temporary directory, and path() names the single state file in it. Each _data function fills
 * rows that the slot of the same name then checks.
 */
#include <optional>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include "files/json_file.h"
#include "support/test_support.h"
#include "sync/sync_state.h"
#include "sync/sync_state_store.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::readFile;
using kelvara::test::writeFile;

namespace {

// The compact text of a default state, with keys in the order toJson writes them and an empty
// device id. failedWriteKeepsTheOldFile also writes it as a readable file to start from.
const QByteArray defaultText = R"({"destination":"online","folderPath":null,"folderToken":null,)"
                               R"("onlineDeviceId":null,"onlineHost":null,"onlineAccountName":null,)"
                               R"("lastRevision":null,"lastArchiveId":null,"dirty":false,"lastSyncAt":null,)"
                               R"("deviceId":"","lastSha256":null,"archiveSha256":null,"lastUploadSha256":null,)"
                               R"("lastSavedAt":null,"supersededSha256":null,"earlierDestinations":[]})";

// The state as read, but for the installation's id, made anew where a file has none.
SyncState withoutDeviceId(SyncState state)
{
    // Expected rows are built with an empty id, so clearing the loaded id lets them compare whole.
    // Rows whose file names an id are checked apart in loading().
    state.deviceId.clear();
    return state;
}

// What any damaged or mistyped file loads as: every field at its default, but dirty, so the
// archive counts as changed.
SyncState dirtyDefault()
{
    SyncState state;
    state.dirty = true;
    return state;
}

// A folder state never synced: token, revision, archive id and times all stay unset.
SyncState inFolder(const QString &path)
{
    SyncState state;
    state.destination = SyncDestination::folder;
    state.folderPath = path;
    return state;
}

// Linked to the online service and synchronised there once.
SyncState synced(SyncDestination destination, bool dirty)
{
    SyncState state;
    state.destination = destination;
    state.folderPath = QStringLiteral("/sync");
    state.folderToken = QStringLiteral("grant");
    state.onlineDeviceId = QStringLiteral("device-1");
    state.onlineHost = QStringLiteral("kelvara.example");
    state.onlineAccountName = QStringLiteral("Anna");
    state.lastRevision = 5;
    state.lastArchiveId = QStringLiteral("archive-1");
    state.dirty = dirty;
    // Built in UTC, then turned to local time, as loaded times are compared in local time.
    // fileText expects it written as "2024-05-01T12:30:15.250Z".
    state.lastSyncAt = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 15, 250), QTimeZone::utc()).toLocalTime();
    return state;
}

} // namespace

// Each test works on the file at path(), in a directory that init() makes anew, so no test sees
// another's file.
class TestSyncState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Replacing the optional destroys the previous QTemporaryDir, which removes its directory
        // by default before the new one is made.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }

    // Each row is the file's bytes, or none for no file at all, and the state expected apart from
    // its device id. Partly usable files load as far as they can, wrong types and duplicate keys
    // load as the dirty default, and unreadable times load as no time.
    void loading_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<SyncState>("expected");

        SyncState full = synced(SyncDestination::folder, true);
        // Overrides the helper's time so that it matches the 10:20:30.123Z written in that row's
        // file.
        full.lastSyncAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), QTimeZone::utc()).toLocalTime();
        SyncState onlineWithFolder = inFolder(QStringLiteral("/x"));
        onlineWithFolder.destination = SyncDestination::online;
        SyncState badDate = dirtyDefault();

        QTest::newRow("missing file") << std::optional<QByteArray>() << SyncState();
        // No destination key at all, yet the state comes out as folder: a folder path with no
        // known destination reads as folder.
        QTest::newRow("only a folder path") << std::optional<QByteArray>(R"({"folderPath":"/x"})") << inFolder("/x");
        QTest::newRow("unknown destination beside a folder")
            << std::optional<QByteArray>(R"({"destination":"cloud","folderPath":"/x"})") << inFolder("/x");
        // An unknown destination name, or a destination that is no string, is not damage: it falls
        // back to the default, and the state stays clean.
        QTest::newRow("unknown destination") << std::optional<QByteArray>(R"({"destination":"cloud"})") << SyncState();
        QTest::newRow("destination of another type, null folder")
            << std::optional<QByteArray>(R"({"destination":7,"folderPath":null})") << SyncState();
        // A destination named online stays online even beside a folder path, unlike the unknown
        // one above.
        QTest::newRow("online beside a folder")
            << std::optional<QByteArray>(R"({"destination":"online","folderPath":"/x"})") << onlineWithFolder;
        QTest::newRow("empty object") << std::optional<QByteArray>("{}") << SyncState();
        // Unknown keys are ignored, and a null dirty reads as the default false rather than as
        // damage.
        QTest::newRow("unknown keys, null dirty")
            << std::optional<QByteArray>(R"({"theme":1,"dirty":null})") << SyncState();
        // The dirty in the expected state comes from the file's own "dirty":true. The time text
        // that does not parse is dropped, not treated as damage, unlike "date as a number" below.
        QTest::newRow("date that does not parse")
            << std::optional<QByteArray>(R"({"dirty":true,"lastSyncAt":"yesterday"})") << badDate;
        // A file without the digest keys and the list of earlier places: those stay unset and
        // empty.
        QTest::newRow("every key of before")
            << std::optional<QByteArray>(
                   R"({"destination":"folder","folderPath":"/sync","folderToken":"grant","onlineDeviceId":"device-1",)"
                   R"("onlineHost":"kelvara.example","onlineAccountName":"Anna","lastRevision":5,)"
                   R"("lastArchiveId":"archive-1","dirty":true,"lastSyncAt":"2024-05-01T10:20:30.123Z"})")
            << full;
        // The device id "laptop-id" in this row's file is checked apart in loading(), since
        // withoutDeviceId clears it here.
        SyncState digests = full;
        digests.lastSha256 = QStringLiteral("c0");
        digests.archiveSha256 = QStringLiteral("a1");
        digests.lastUploadSha256 = QStringLiteral("u2");
        digests.lastSavedAt = QDateTime(QDate(2024, 5, 1), QTime(10, 19, 0), QTimeZone::utc()).toLocalTime();
        digests.supersededSha256 = QStringLiteral("s3");
        QTest::newRow("digests")
            << std::optional<QByteArray>(
                   R"({"destination":"folder","folderPath":"/sync","folderToken":"grant","onlineDeviceId":"device-1",)"
                   R"("onlineHost":"kelvara.example","onlineAccountName":"Anna","lastRevision":5,)"
                   R"("lastArchiveId":"archive-1","dirty":true,"lastSyncAt":"2024-05-01T10:20:30.123Z",)"
                   R"("deviceId":"laptop-id","lastSha256":"c0","archiveSha256":"a1","lastUploadSha256":"u2",)"
                   R"("lastSavedAt":"2024-05-01T10:19:00.000Z","supersededSha256":"s3"})")
            << digests;
        // A digest of the wrong type makes the whole file damaged, whatever else it holds.
        QTest::newRow("superseded digest as a number")
            << std::optional<QByteArray>(R"({"supersededSha256":5})") << dirtyDefault();
        QTest::newRow("digest as a number") << std::optional<QByteArray>(R"({"archiveSha256":5})") << dirtyDefault();
        // Damaged: whatever it held is lost, so the archive counts as changed.
        QTest::newRow("not json") << std::optional<QByteArray>("not json") << dirtyDefault();
        QTest::newRow("empty file") << std::optional<QByteArray>("") << dirtyDefault();
        QTest::newRow("an array") << std::optional<QByteArray>("[]") << dirtyDefault();
        QTest::newRow("dirty as text") << std::optional<QByteArray>(R"({"dirty":"yes"})") << dirtyDefault();
        QTest::newRow("revision with a fraction")
            << std::optional<QByteArray>(R"({"lastRevision":3.5})") << dirtyDefault();
        // Qt reads each of these as a whole number; none was written by this program.
        QTest::newRow("revision 3.0") << std::optional<QByteArray>(R"({"lastRevision":3.0})") << dirtyDefault();
        QTest::newRow("revision .0") << std::optional<QByteArray>(R"({"lastRevision":.0})") << dirtyDefault();
        QTest::newRow("revision 3e0") << std::optional<QByteArray>(R"({"lastRevision":3e0})") << dirtyDefault();
        // A revision must be a whole number of zero or more written as plain digits; anything else
        // is damage.
        QTest::newRow("negative revision") << std::optional<QByteArray>(R"({"lastRevision":-3})") << dirtyDefault();
        // A key given twice makes the file damaged even when a value is valid. In the folder row,
        // both paths are strings.
        QTest::newRow("revision given twice")
            << std::optional<QByteArray>(R"({"lastRevision":3,"lastRevision":3.0})") << dirtyDefault();
        QTest::newRow("folder given twice")
            << std::optional<QByteArray>(R"({"folderPath":"/x","folderPath":"/y"})") << dirtyDefault();
        // Zero is a revision, not its absence: it loads as 0, and the state stays clean.
        SyncState revisionZero;
        revisionZero.lastRevision = 0;
        QTest::newRow("revision 0") << std::optional<QByteArray>(R"({"lastRevision":0})") << revisionZero;
        SyncState farEast;
        // 10:20:30 at +14:00 is 20:20:30 UTC on the day before, 30 April.
        farEast.lastSyncAt = QDateTime(QDate(2024, 4, 30), QTime(20, 20, 30), QTimeZone::utc()).toLocalTime();
        QTest::newRow("time 14 hours ahead")
            << std::optional<QByteArray>(R"({"lastSyncAt":"2024-05-01T10:20:30+14:00"})") << farEast;
        // Not a time: none, as for any text that does not read as one.
        QTest::newRow("time 15 hours ahead")
            << std::optional<QByteArray>(R"({"lastSyncAt":"2024-05-01T10:20:30+15:00"})") << SyncState();
        // A trailing line break stops the text from reading as a time. Only the time is lost, and
        // the state stays clean.
        QTest::newRow("time with a line break after it")
            << std::optional<QByteArray>(R"({"lastSyncAt":"2024-05-01T10:20:30Z\n"})") << SyncState();
        // Its UTC year has no four digits: it would be written back as no time at all.
        QTest::newRow("time after the year 9999 in UTC")
            << std::optional<QByteArray>(R"({"lastSyncAt":"9999-12-31T23:00:00.000-01:00"})") << SyncState();
        // 00:30 at +01:00 on 1 January of year 1 is 23:30 UTC on 31 December of year 0, so it is
        // read as no time, like the case above.
        QTest::newRow("time before the year 1 in UTC")
            << std::optional<QByteArray>(R"({"lastSyncAt":"0001-01-01T00:30:00+01:00"})") << SyncState();
        // A folder path or time of the wrong type, or a byte that is not valid UTF-8, damages the
        // whole file.
        QTest::newRow("folder as a number") << std::optional<QByteArray>(R"({"folderPath":5})") << dirtyDefault();
        QTest::newRow("date as a number") << std::optional<QByteArray>(R"({"lastSyncAt":5})") << dirtyDefault();
        QTest::newRow("not UTF-8") << std::optional<QByteArray>("{\"folderPath\":\"\xff\"}") << dirtyDefault();
    }

    void loading()
    {
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(SyncState, expected);
        if (file)
            writeFile(path(), *file);
        // Loads through the store, as the program does, so that the device id is given out as
        // well.
        const auto store = SyncStateStore::load(path());
        QCOMPARE(withoutDeviceId(store->value()), expected);
        // The id a file names stays; one without gets a new one.
        QCOMPARE(store->value().deviceId.isEmpty(), false);
        // Only the "digests" row's file holds that id.
        if (file && file->contains("laptop-id"))
            QCOMPARE(store->value().deviceId, QStringLiteral("laptop-id"));
        QCOMPARE(store->path(), path());
        // Loading writes nothing, not even over a damaged file.
        QCOMPARE(QFile::exists(path()), file.has_value());
        if (file)
            QCOMPARE(readFile(path()), *file);
    }

    void unreadableFileStopsTheStart()
    {
        // A directory in the file's place cannot be read as a file. Loading throws FileError
        // rather than starting from a default.
        QVERIFY(QDir().mkpath(path()));
        QVERIFY_THROWS_EXCEPTION(FileError, SyncStateStore::load(path()));
    }

    void fileText()
    {
        // compactJson puts the object on one line, so the whole text, key order included, can be
        // compared byte for byte.
        QCOMPARE(compactJson(SyncState().toJson()), defaultText);
        QCOMPARE(compactJson(synced(SyncDestination::folder, true).toJson()),
                 QByteArray(R"({"destination":"folder","folderPath":"/sync","folderToken":"grant",)"
                            R"("onlineDeviceId":"device-1","onlineHost":"kelvara.example","onlineAccountName":"Anna",)"
                            R"("lastRevision":5,"lastArchiveId":"archive-1","dirty":true,)"
                            R"("lastSyncAt":"2024-05-01T12:30:15.250Z","deviceId":"","lastSha256":null,)"
                            R"("archiveSha256":null,"lastUploadSha256":null,"lastSavedAt":null,"supersededSha256":null,"earlierDestinations":[]})"));
        // A place left keeps what its last sync left, for going back there.
        const SyncState left = synced(SyncDestination::folder, false).withFolder("/other");
        // The entry keeps only the fields of its own place: a folder place writes its path, with
        // host and device null even though the state had a link. Token and account name are not
        // kept at all.
        QVERIFY(compactJson(left.toJson())
                    .endsWith(R"("earlierDestinations":[{"destination":"folder","folderPath":"/sync","onlineHost":null,)"
                              R"("onlineDeviceId":null,"lastRevision":5,"lastArchiveId":"archive-1","lastSha256":null,)"
                              R"("archiveSha256":null,"lastSyncAt":"2024-05-01T12:30:15.250Z"}]})"));
    }

    // Two installations never share an id; a store keeps its own through every update.
    void deviceIdStays()
    {
        const auto store = SyncStateStore::load(path());
        const QString id = store->value().deviceId;
        QVERIFY(!id.isEmpty());
        // A fresh initial() state must carry another id, so the id is not a fixed value.
        QVERIFY(id != SyncState::initial().deviceId);
        // The state given has an empty id, yet the store keeps its own id. The update also writes
        // the file that the reload below reads.
        store->update(SyncState().withFolder("/x"));
        QCOMPARE(store->value().deviceId, id);
        QCOMPARE(SyncStateStore::load(path())->value().deviceId, id);
    }

    // Each row pairs what a copying method returns with the same state edited by hand.
    void copies_data()
    {
        QTest::addColumn<SyncState>("actual");
        QTest::addColumn<SyncState>("expected");

        const SyncState onlineSynced = synced(SyncDestination::online, false);
        const SyncState folderSynced = synced(SyncDestination::folder, false);
        // Applies a change to a copy and returns it, so each expected state reads as an edit of
        // its base.
        const auto with = [](SyncState state, auto change) {
            change(state);
            return state;
        };
        // What the online service's last sync left, kept for going back there.
        const EarlierSync leftOnline{SyncPlace{SyncDestination::online, std::nullopt, QStringLiteral("kelvara.example"),
                                               QStringLiteral("device-1")},
                                     5,
                                     QStringLiteral("archive-1"),
                                     std::nullopt,
                                     std::nullopt,
                                     onlineSynced.lastSyncAt};
        // The last sync was with the destination left behind.
        const auto forgotten = [&leftOnline](SyncState &s) {
            // The new place has never been synced, so its revision, archive id and time are
            // cleared, and it counts as changed. The place left moves into the earlier list.
            s.lastRevision.reset();
            s.lastArchiveId.reset();
            s.dirty = true;
            s.lastSyncAt.reset();
            s.earlier = {leftOnline};
        };

        QTest::newRow("folder chosen after a sync") << onlineSynced.withFolder("/new")
                                                    << with(onlineSynced, [&](SyncState &s) {
                                                           // The token is dropped too, while the link's
                                                           // account, device and host stay.
                                                           s.destination = SyncDestination::folder;
                                                           s.folderPath = "/new";
                                                           s.folderToken.reset();
                                                           forgotten(s);
                                                       });
        // With no last sync there is nothing to remember: no earlier entry is made, and the state
        // stays clean.
        QTest::newRow("folder chosen, never synced, clean") << SyncState().withFolder("/new") << inFolder("/new");
        QTest::newRow("folder chosen, never synced, dirty")
            << dirtyDefault().withFolder("/new") << with(inFolder("/new"), [](SyncState &s) { s.dirty = true; });
        // Choosing the destination already held changes nothing.
        QTest::newRow("same destination") << onlineSynced.withDestination(SyncDestination::online) << onlineSynced;
        QTest::newRow("other destination") << onlineSynced.withDestination(SyncDestination::folder)
                                           << with(onlineSynced, [&](SyncState &s) {
                                                  s.destination = SyncDestination::folder;
                                                  forgotten(s);
                                              });
        QTest::newRow("linked while in a folder")
            << folderSynced.withOnline("Bea", "device-2", "other.example")
            << with(folderSynced, [](SyncState &s) {
                   // Linking while in a folder touches only the link fields: the last sync was
                   // with the folder, which stays.
                   s.onlineAccountName = "Bea";
                   s.onlineDeviceId = "device-2";
                   s.onlineHost = "other.example";
               });
        QTest::newRow("linked while online") << onlineSynced.withOnline("Bea", "device-2", "other.example")
                                             << with(onlineSynced, [&](SyncState &s) {
                                                    // While online, a new link is a new place, so the
                                                    // bookkeeping of the old link is moved away.
                                                    s.onlineAccountName = "Bea";
                                                    s.onlineDeviceId = "device-2";
                                                    s.onlineHost = "other.example";
                                                    forgotten(s);
                                                });
        const auto unlinked = [](SyncState &s) {
            s.onlineAccountName.reset();
            s.onlineDeviceId.reset();
            s.onlineHost.reset();
        };
        // Nothing synced through a device link gone can be met again.
        QTest::newRow("unlinked while online") << onlineSynced.withoutOnline() << with(onlineSynced, [&](SyncState &s) {
            unlinked(s);
            forgotten(s);
            // The earlier entry just made is dropped as well, since it named the link now gone.
            s.earlier.clear();
        });
        // Unlinking in a folder leaves the folder's bookkeeping as it is.
        QTest::newRow("unlinked while in a folder") << folderSynced.withoutOnline() << with(folderSynced, unlinked);
        // Fields left unset in the argument leave the state as it was.
        QTest::newRow("copy with nothing") << onlineSynced.copyWith({}) << onlineSynced;
        // A local time with no zone given, used as a time unlike any the helper sets.
        const QDateTime later = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
        QTest::newRow("copy with every field")
            << onlineSynced.copyWith({.folderToken = "grant-2",
                                      .onlineAccountName = "Cleo",
                                      .lastRevision = 6,
                                      .lastArchiveId = "archive-2",
                                      .dirty = true,
                                      .lastSyncAt = later})
            << with(onlineSynced, [&](SyncState &s) {
                   s.folderToken = "grant-2";
                   s.onlineAccountName = "Cleo";
                   s.lastRevision = 6;
                   s.lastArchiveId = "archive-2";
                   s.dirty = true;
                   s.lastSyncAt = later;
               });
    }

    void copies()
    {
        QFETCH(SyncState, actual);
        QFETCH(SyncState, expected);
        QCOMPARE(actual, expected);
    }

    // Back at a place synced before: its bookkeeping and last sync hold again, and the archive
    // counts as changed there only when it is no longer what it was right after that sync.
    void goingBack_data()
    {
        // Each row is a state that has come back to "/sync", and whether it should then count as
        // changed.
        QTest::addColumn<SyncState>("back");
        QTest::addColumn<bool>("dirty");

        SyncState atFolder = synced(SyncDestination::folder, false);
        atFolder.lastSha256 = QStringLiteral("c5");
        // The copy digest c5 and archive digest a5 are what the folder's last sync left, and the
        // entry made on leaving keeps them.
        atFolder.archiveSha256 = QStringLiteral("a5");
        const SyncState away = atFolder.withFolder("/other");
        // A sync in the other folder, with its own copy and the archive as it then was.
        const auto syncedAway = [&away](const QString &archive) {
            return away.copyWith({.lastRevision = 1,
                                  .lastArchiveId = QStringLiteral("archive-1"),
                                  .dirty = false,
                                  .lastSyncAt = QDateTime(QDate(2024, 6, 1), QTime(8, 0)),
                                  .lastSha256 = QStringLiteral("c1"),
                                  .archiveSha256 = archive});
        };

        // Leaving and returning with no change brings back the clean state of the folder.
        QTest::newRow("nothing changed") << away.withFolder("/sync") << false;
        QTest::newRow("changed while away") << away.changedLocally().withFolder("/sync") << true;
        // The archive digest after the sync elsewhere is a5, the same as right after the folder's
        // last sync, so the folder is clean. With a9 it no longer is, so it is dirty.
        QTest::newRow("synced elsewhere, the same archive") << syncedAway("a5").withFolder("/sync") << false;
        QTest::newRow("synced elsewhere, another archive since") << syncedAway("a9").withFolder("/sync") << true;
        // Pending changes at leaving are still pending on return.
        QTest::newRow("left with changes pending")
            << atFolder.copyWith({.dirty = true}).withFolder("/other").withFolder("/sync") << true;
        // The folder path survives the trip online, so switching back to folder returns to
        // "/sync".
        QTest::newRow("to the online service and back")
            << atFolder.withDestination(SyncDestination::online).withDestination(SyncDestination::folder) << false;
        // The entry for "/sync" survives two further places in between.
        QTest::newRow("by way of two other folders")
            << away.withFolder("/third").withDestination(SyncDestination::online).withFolder("/sync") << false;
        QTest::newRow("the same folder chosen again") << atFolder.withFolder("/sync") << false;
    }

    // Bookkeeping is compared with synced() itself: revision 5, archive-1 and its time must come
    // back unchanged.
    void goingBack()
    {
        QFETCH(SyncState, back);
        QFETCH(bool, dirty);
        const SyncState atFolder = synced(SyncDestination::folder, false);
        QCOMPARE(back.folderPath, std::optional<QString>("/sync"));
        QCOMPARE(back.lastRevision, atFolder.lastRevision);
        QCOMPARE(back.lastArchiveId, atFolder.lastArchiveId);
        QCOMPARE(back.lastSyncAt, atFolder.lastSyncAt);
        QCOMPARE(back.lastSha256, std::optional<QString>("c5"));
        QCOMPARE(back.dirty, dirty);
        // The place is taken up, not kept twice.
        for (const EarlierSync &e : back.earlier)
            QVERIFY(e.place != back.place());
    }

    // A place never synced is new whatever was synced before; the places left are kept, the
    // last left first, up to eight of them.
    void placesLeftAreKept()
    {
        // Each pass leaves the folder for "/fi" and then marks "/fi" synced with revision i, so
        // the next folder left carries that revision.
        SyncState state = synced(SyncDestination::folder, false);
        for (int i = 1; i <= 10; ++i) {
            state = state.withFolder(QStringLiteral("/f%1").arg(i));
            // A new folder is dirty and has no revision or time, even though the folder left was
            // clean.
            QVERIFY(state.dirty);
            QVERIFY(!state.lastRevision && !state.lastSyncAt);
            state = state.copyWith({.lastRevision = i, .lastArchiveId = QStringLiteral("archive-1"), .dirty = false});
        }
        // Eleven places have been left ("/sync", then "/f1" to "/f10"). Only eight are kept,
        // newest first: "/f10" down to "/f3", so "/sync", "/f1" and "/f2" are gone.
        state = state.withFolder("/f11");
        QCOMPARE(state.earlier.size(), SyncState::maxEarlier);
        QCOMPARE(state.earlier.first().place.folderPath, std::optional<QString>("/f10"));
        QCOMPARE(state.earlier.last().place.folderPath, std::optional<QString>("/f3"));
        // Going back to "/f3" restores the revision 3 given on that pass, while "/sync" has been
        // forgotten.
        QCOMPARE(state.withFolder("/f3").lastRevision, std::optional<qint64>(3));
        QVERIFY(!state.withFolder("/sync").lastRevision.has_value());
    }

    // Written and read back; an entry this program did not write is left out, the rest stays.
    void placesLeftInTheFile()
    {
        // The online place carries a5. Leaving "/one" after revision 2 gives two entries: "/one"
        // first, then the online one.
        SyncState state = synced(SyncDestination::online, false);
        state.archiveSha256 = QStringLiteral("a5");
        state = state.withFolder("/one").copyWith({.lastRevision = 2, .lastArchiveId = QStringLiteral("archive-1")});
        state = state.withFolder("/two");
        QCOMPARE(state.earlier.size(), 2);
        // A fixed id, so that the loaded state can be compared whole.
        state.deviceId = QStringLiteral("laptop-id");
        writeFile(path(), compactJson(state.toJson()));
        QCOMPARE(SyncStateStore::load(path())->value(), state);

        QByteArray text = compactJson(state.toJson());
        // The state's own revision is null after leaving "/one", so only that entry's revision 2
        // turns into text.
        text.replace(R"("lastRevision":2,"lastArchiveId")", R"("lastRevision":"2","lastArchiveId")");
        // The earlier list is the last member, so its closing "]}" ends the text. A number and an
        // entry with an unknown destination are added after the real entries.
        text.replace(R"(]})", R"(,7,{"destination":"cloud","lastRevision":1}]})");
        writeFile(path(), text);
        SyncState expected = state;
        // The entry with text for a revision, the number and the unknown place are all dropped,
        // and only the online entry stays, without the file counting as damaged.
        expected.earlier = {state.earlier.last()};
        QCOMPARE(SyncStateStore::load(path())->value(), expected);
    }

    // An entry's revision is read as the state's own: a whole number written as one, to the last of
    // its 64 bits, so that the entry written is the entry read.
    void placeLeftRevision_data()
    {
        QTest::addColumn<QByteArray>("written");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. It must be read from the
        // digits. 9223372036854775807 is 2^63 - 1, the largest qint64, and one more no longer
        // fits.
        QTest::addColumn<qint64>("read"); // -1: the entry is left out
        QTest::newRow("small") << QByteArray("2") << qint64(2);
        QTest::newRow("above 2^53") << QByteArray("9007199254740993") << qint64(9007199254740993LL);
        QTest::newRow("the largest") << QByteArray("9223372036854775807") << qint64(9223372036854775807LL);
        QTest::newRow("past 64 bits") << QByteArray("9223372036854775808") << qint64(-1);
        QTest::newRow("with a fraction of zero") << QByteArray("3.0") << qint64(-1);
        QTest::newRow("with an exponent") << QByteArray("3e0") << qint64(-1);
        QTest::newRow("a fraction") << QByteArray("2.5") << qint64(-1);
        QTest::newRow("negative") << QByteArray("-1") << qint64(-1);
        QTest::newRow("text") << QByteArray("\"2\"") << qint64(-1);
    }

    void placeLeftRevision()
    {
        QFETCH(QByteArray, written);
        QFETCH(qint64, read);
        // One earlier entry: "/sync" with revision 5.
        SyncState state = synced(SyncDestination::folder, false).withFolder("/other");
        state.deviceId = QStringLiteral("laptop-id");
        QCOMPARE(state.earlier.size(), 1);
        QByteArray text = compactJson(state.toJson());
        // At the top level the device id is "device-1", so this text with a null device id before
        // the revision matches only in the entry.
        QVERIFY(text.contains(R"("onlineDeviceId":null,"lastRevision":5,)"));
        text.replace(R"("onlineDeviceId":null,"lastRevision":5,)", R"("onlineDeviceId":null,"lastRevision":)" + written + ",");
        writeFile(path(), text);
        const SyncState loaded = SyncStateStore::load(path())->value();
        // A revision that cannot be read drops the entry, not the file.
        QCOMPARE(loaded.earlier.isEmpty(), read < 0);
        if (read >= 0) {
            QCOMPARE(loaded.earlier.first().lastRevision, read);
            // Written again as it was read.
            QVERIFY(compactJson(loaded.toJson()).contains(R"("lastRevision":)" + written + ","));
        }
    }

    // A member whose name holds the character 0x1F is a member like any other: an earlier place
    // keeps its own revision beside one named like the way to it, wherever that one stands.
    void placeLeftRevisionBesideAnOddName_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("after the places") << false;
        QTest::newRow("before the places") << true;
    }

    void placeLeftRevisionBesideAnOddName()
    {
        QFETCH(bool, before);
        // The state holds one earlier entry, "/sync" with revision 5. The odd member is placed
        // beside it.
        SyncState state = synced(SyncDestination::folder, false).withFolder("/other");
        state.deviceId = QStringLiteral("laptop-id");
        QCOMPARE(state.earlier.size(), 1);
        QByteArray text = compactJson(state.toJson());
        const QByteArray odd = R"("earlierDestinations\u001f0\u001flastRevision":99)";
        // Insert at 1 puts the member first, just after the opening brace; otherwise it goes just
        // before the closing brace.
        if (before)
            text.insert(1, odd + ",");
        else
            text.insert(text.size() - 1, "," + odd);
        writeFile(path(), text);
        const SyncState loaded = SyncStateStore::load(path())->value();
        // The odd member is ignored: the entry keeps its revision 5, not 99, and the whole state
        // loads as written.
        QCOMPARE(loaded.earlier.size(), 1);
        QCOMPARE(loaded.earlier.first().lastRevision, qint64(5));
        QCOMPARE(loaded, state);
    }

    // The places left are only a memory: a member that is no array of them counts as none.
    void placesLeftOfTheWrongType()
    {
        SyncState state = synced(SyncDestination::folder, false);
        state.deviceId = QStringLiteral("laptop-id");
        QByteArray text = compactJson(state.toJson());
        // A text in place of the array reads as an empty list. The rest loads as written, with no
        // damage.
        text.replace(R"("earlierDestinations":[])", R"("earlierDestinations":"none")");
        writeFile(path(), text);
        QCOMPARE(SyncStateStore::load(path())->value(), state);
    }

    // A change forgets that the archive is what the last sync with a place left behind left it,
    // also while the state is dirty already: once, then nothing more is written.
    void markDirtyForgetsTheArchiveOfPlacesLeft()
    {
        // Leaving the folder makes the state dirty, and its entry keeps a5.
        SyncState left = synced(SyncDestination::folder, false);
        left.archiveSha256 = QStringLiteral("a5");
        left = left.withFolder("/other");
        QVERIFY(left.dirty);
        QCOMPARE(left.earlier.first().archiveSha256, std::optional<QString>("a5"));
        const auto store = SyncStateStore::load(path());
        store->update(left);
        // The spy starts after update, so only markDirty's notifications are counted.
        QSignalSpy changed(store.get(), &SyncStateStore::changed);
        store->markDirty();
        QCOMPARE(changed.size(), 1);
        // The entry's archive digest is cleared, so a later sync can no longer match it. The
        // change is written, as the reload shows.
        QCOMPARE(store->value().earlier.first().archiveSha256, std::optional<QString>());
        QCOMPARE(SyncStateStore::load(path())->value(), store->value());
        // Going back now counts as changed, since nothing records the archive as it was.
        QVERIFY(store->value().withFolder("/sync").dirty);
        // Already dirty and already cleared: no second notification.
        store->markDirty();
        QCOMPARE(changed.size(), 1);
    }

    void configured_data()
    {
        // A folder state needs a folder path and an online state needs a device id. The other
        // destination's fields count for nothing.
        QTest::addColumn<SyncState>("state");
        QTest::addColumn<bool>("configured");
        SyncState folderWithDevice;
        folderWithDevice.destination = SyncDestination::folder;
        folderWithDevice.onlineDeviceId = "device-1";
        SyncState onlineWithFolder = inFolder("/x");
        onlineWithFolder.destination = SyncDestination::online;
        QTest::newRow("default") << SyncState() << false;
        QTest::newRow("folder with a device, no folder") << folderWithDevice << false;
        QTest::newRow("folder with a folder") << inFolder("/x") << true;
        QTest::newRow("online with a folder, no device") << onlineWithFolder << false;
        QTest::newRow("online with a device") << SyncState().withOnline("Anna", "device-1", "host") << true;
    }

    void configured()
    {
        QFETCH(SyncState, state);
        QFETCH(bool, configured);
        QCOMPARE(state.isConfigured(), configured);
    }

    // A device is linked only with the service that issued its token (host and port).
    void linkedWithTheService_data()
    {
        QTest::addColumn<SyncState>("state");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("linked");
        // The host kept includes the port, so a different port is a different service.
        const SyncState linked = SyncState().withOnline("Anna", "device-1", "127.0.0.1:8766");
        QTest::newRow("the same service") << linked << "127.0.0.1:8766" << true;
        QTest::newRow("another port") << linked << "127.0.0.1:8767" << false;
        QTest::newRow("another host") << linked << "kelvara.example" << false;
        QTest::newRow("host names are not case-sensitive")
            << SyncState().withOnline("Anna", "device-1", "Kelvara.Example") << "kelvara.example" << true;
        QTest::newRow("no service") << linked << "" << false;
        SyncState withoutHost = linked;
        withoutHost.onlineHost.reset(); // written before the host was kept
        // A state with no host kept counts as linked with any named service, but never with an
        // empty one.
        QTest::newRow("a state without the host") << withoutHost << "kelvara.example" << true;
        QTest::newRow("a state without the host, no service") << withoutHost << "" << false;
        QTest::newRow("no device") << SyncState() << "127.0.0.1:8766" << false;
    }

    void linkedWithTheService()
    {
        QFETCH(SyncState, state);
        QFETCH(QString, host);
        QFETCH(bool, linked);
        QCOMPARE(state.isLinkedWith(host), linked);
        // forService keeps the state as it is when linked. Otherwise it drops the link's device
        // id, and with it the account name.
        const SyncState seen = state.forService(host);
        QCOMPARE(seen.onlineDeviceId.has_value(), linked);
        QCOMPARE(seen.isConfigured(), linked);
        if (linked)
            QCOMPARE(seen, state);
        QVERIFY(!seen.onlineAccountName || linked);
        // Only the link is left out: the bookkeeping and the destination stay as they are.
        QCOMPARE(seen.destination, state.destination);
        QCOMPARE(seen.lastRevision, state.lastRevision);
        QCOMPARE(seen.dirty, state.dirty);
    }

    void updateNotifiesThenWrites()
    {
        const auto store = SyncStateStore::load(path());
        SyncState next = synced(SyncDestination::folder, false);
        // Takes the store's own id, so that the state notified, held and written can each be
        // compared with next whole.
        next.deviceId = store->value().deviceId;
        std::optional<bool> fileExistedWhenNotified;
        connect(store.get(), &SyncStateStore::changed, this, [&](const SyncState &state) {
            QCOMPARE(state, next);
            fileExistedWhenNotified = QFile::exists(path());
        });
        store->update(next);
        // The file did not exist yet while changed was being handled, so listeners see the new
        // state before it is written.
        QCOMPARE(fileExistedWhenNotified, std::optional<bool>(false));
        QCOMPARE(store->value(), next);
        // The file holds exactly the compact text of toJson.
        QCOMPARE(readFile(path()), compactJson(next.toJson()));
        QCOMPARE(SyncStateStore::load(path())->value(), next);
    }

    void markDirtyOnlyWhenClean()
    {
        const auto store = SyncStateStore::load(path());
        QSignalSpy changed(store.get(), &SyncStateStore::changed);
        // From a clean state this notifies once and writes the file.
        store->markDirty();
        QCOMPARE(changed.size(), 1);
        QVERIFY(store->value().dirty);
        // The reloaded file equals the dirty default, apart from the device id given on load.
        QCOMPARE(withoutDeviceId(SyncStateStore::load(path())->value()), dirtyDefault());

        // Already dirty: no notification and no write (the file is gone and stays gone).
        QVERIFY(QFile::remove(path()));
        store->markDirty();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!QFile::exists(path()));
    }

    void failedWriteKeepsTheOldFile()
    {
        writeFile(path(), defaultText);
        const auto store = SyncStateStore::load(path());
        QSignalSpy changed(store.get(), &SyncStateStore::changed);
        QSignalSpy failed(store.get(), &SyncStateStore::writeFailed);

        std::optional<QString> updateFailure;
        // withFileSizeLimit runs the lambda with files capped at 64 bytes, which the state text
        // exceeds. It returns false where it cannot set such a limit.
        if (!kelvara::test::withFileSizeLimit(64, [&] {
                try {
                    store->update(synced(SyncDestination::folder, false));
                } catch (const FileError &e) {
                    // update reports a failed write by throwing FileError.
                    updateFailure = e.message();
                }
                // The state after update is clean, so this is a change that is also notified and
                // written, and that write fails too.
                store->markDirty();
            }))
            QSKIP("needs a file-size limit");

        QVERIFY(updateFailure);
        // markDirty() throws nothing: it reports.
        QCOMPARE(failed.size(), 2);
        // Both changes were notified although neither was written, and the store holds the newer
        // state in memory.
        QCOMPARE(changed.size(), 2);
        QVERIFY(store->value().dirty);
        QVERIFY(store->unsaved());
        // The old file is intact, and no other file is left beside it, hidden ones included.
        QCOMPARE(readFile(path()), defaultText);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sync_state.json"});

        // Written once the disk takes it again, without another change.
        QSignalSpy saved(store.get(), &SyncStateStore::saved);
        // With no further call, the store writes again on its own, and saved comes within ten
        // times firstRetryMs.
        QVERIFY(saved.wait(SyncStateStore::firstRetryMs * 10));
        QVERIFY(!store->unsaved());
        QCOMPARE(SyncStateStore::load(path())->value(), store->value());
    }

    // A state that could not be written stops the next run before anything is downloaded.
    void unsavedStateStopsARun()
    {
        const auto store = SyncStateStore::load(path());
        QVERIFY(QDir().mkpath(path())); // a folder in the file's place: every write fails
        store->markDirty();
        QVERIFY(store->unsaved());
        // saveIfUnsaved throws while the state is still unwritten, which a run needs before
        // downloading.
        QVERIFY_THROWS_EXCEPTION(FileError, store->saveIfUnsaved());
        // A further change tries again: the flag is on the disk as soon as it can be.
        QVERIFY(QDir().rmdir(path()));
        // Already dirty, yet it writes, because the state is still unsaved. It is not skipped as
        // in markDirtyOnlyWhenClean.
        store->markDirty();
        QVERIFY(!store->unsaved());
        QVERIFY(SyncStateStore::load(path())->value().dirty);
        // Nothing is left to save, so this must not throw.
        store->saveIfUnsaved();
    }

private:
    QString path() const { return m_dir->filePath(QStringLiteral("sync_state.json")); }

    // An optional, so that init() can replace the directory before each test.
    std::optional<QTemporaryDir> m_dir;
};

// QTEST_GUILESS_MAIN starts a QCoreApplication, whose event loop the wait on saved needs.
QTEST_GUILESS_MAIN(TestSyncState)
#include "tst_sync_state.moc"
