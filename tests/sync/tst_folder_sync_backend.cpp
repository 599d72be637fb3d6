/*
 * Exercises FolderSyncBackend and RemoteArchiveInfo against a local directory that stands for the
 * shared sync folder. The tests cover how descriptors are written and strictly parsed, and how
 * kept-over digests are carried between uploads. They also cover uploads, downloads and reads
 * through the backend: conflicts, copies that are not complete, each computer's incoming temporary
 * name, backup naming and pruning, a missing folder and revision overflow. Before each test,
 * init() gives a fresh temporary directory holding snapshot.db and an empty Sync/Kelvara folder.
 * Backends come from makeBackend(), which keeps ten backups and reads its clock from m_time when
 * it runs, so tests move m_time forward to change upload times and backup names.
 */
#include <limits>
#include <optional>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include "files/json_file.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::readFile;
using kelvara::test::writeFile;

namespace {

// Fixes the instant in UTC and only changes its representation to local time, so the value still
// compares equal to the same moment whatever zone the machine is in.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc()).toLocalTime();
}

// A descriptor with no size, digest, device id or kept-over digests, which is also what a
// descriptor written without those members parses to.
RemoteArchiveInfo info(qint64 revision, const QString &archiveId = QStringLiteral("archive-1"))
{
    return {archiveId, revision, 4, utc(2024, 5, 1, 10, 20, 30, 123), QStringLiteral("Laptop")};
}

// The exact text the backend writes for a descriptor; descriptorLayout pins down its form.
QString writtenDescriptor(const RemoteArchiveInfo &remote)
{
    return QString::fromUtf8(indentedJson(remote.toJson()));
}

// Lower-case hex of 64 characters; some rows upper-case it to check how case is handled.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The descriptor of `content` as a computer with the device id "laptop-id" uploads it.
RemoteArchiveInfo described(qint64 revision, const QDateTime &time, const QByteArray &content = "snapshot")
{
    // For the default content "snapshot" the size is 8 bytes, the same size that snapshot()
    // reports for snapshot.db as init() writes it.
    return {QStringLiteral("archive-1"), revision,           4, time, QStringLiteral("Laptop"), content.size(),
            sha256Of(content),           QStringLiteral("laptop-id")};
}

} // namespace

// Each private slot is a QtTest test; slots ending in _data supply the rows for the slot of the
// same name without the suffix.
class TestFolderSyncBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function, so no test sees files or clock values left by
    // another.
    void init()
    {
        // emplace destroys the previous QTemporaryDir, which removes its directory, before making
        // a new one.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // No milliseconds here, so backup names made at this time read 102030.
        m_time = utc(2024, 5, 1, 10, 20, 30);
        writeFile(file("snapshot.db"), "snapshot");
        // The synced folder exists at the start; missingFolder removes its parent to act as an
        // unplugged drive.
        QVERIFY(QDir().mkpath(synced()));
    }

    void descriptorLayout()
    {
        // The "format" member comes first although info() never sets it, so toJson adds it.
        // Members with no value (size, digest, device id, keep) are left out, and the time is
        // written in UTC with milliseconds and a Z.
        QCOMPARE(indentedJson(info(7).toJson()), QByteArray("{\n"
                                                            "  \"format\": \"kelvara\",\n"
                                                            "  \"archiveId\": \"archive-1\",\n"
                                                            "  \"revision\": 7,\n"
                                                            "  \"schemaVersion\": 4,\n"
                                                            "  \"updatedAt\": \"2024-05-01T10:20:30.123Z\",\n"
                                                            "  \"device\": \"Laptop\"\n"
                                                            "}"));
    }

    void parsingDescriptors_data()
    {
        // Optional columns let a row pass no text at all, and an empty expected value means the
        // text must be rejected.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<RemoteArchiveInfo>>("expected");
        const std::optional<RemoteArchiveInfo> none;
        // A descriptor whose device member is missing or null parses to an empty device name.
        RemoteArchiveInfo anonymous = info(3);
        anonymous.device.clear();
        // 08:20:30 UTC is the same instant as 10:20:30+02:00 in the "time with an offset" row.
        RemoteArchiveInfo offset = info(3);
        offset.updatedAt = utc(2024, 5, 1, 8, 20, 30);

        // Fills in archiveId, schemaVersion and updatedAt and appends the row's members; there is
        // no "format" member, so rows built with it show that format is not required.
        const auto with = [](const char *members) {
            return std::optional<QString>(QStringLiteral("{\"archiveId\":\"archive-1\",\"schemaVersion\":4,"
                                                         "\"updatedAt\":\"2024-05-01T10:20:30.123Z\",%1}")
                                              .arg(QLatin1String(members)));
        };
        // Round trip: what the backend writes must parse back to the same value.
        QTest::newRow("as written") << std::optional<QString>(writtenDescriptor(info(3))) << std::optional(info(3));
        // Size 8 and the digest both describe the content "snapshot".
        RemoteArchiveInfo checked = info(3);
        checked.size = 8;
        checked.sha256 = sha256Of("snapshot");
        checked.deviceId = QStringLiteral("laptop-id");
        QTest::newRow("with size, digest and device id")
            << std::optional<QString>(writtenDescriptor(checked)) << std::optional(checked);
        // An upper-case digest parses equal to `checked`, which holds the lower-case digest, so
        // case is not kept.
        QTest::newRow("digest in capitals")
            << with(qPrintable(QStringLiteral(R"("revision":3,"device":"Laptop","size":8,"sha256":"%1","deviceId":"laptop-id")")
                                   .arg(sha256Of("snapshot").toUpper())))
            << std::optional(checked);
        // keptOver holds the newest kept-over digest and keptOverEarlier the older ones, newest
        // first.
        RemoteArchiveInfo keptTwice = info(3);
        keptTwice.keptOver = sha256Of("second keep");
        keptTwice.keptOverEarlier = {sha256Of("first keep")};
        QTest::newRow("kept over twice")
            << std::optional<QString>(writtenDescriptor(keptTwice)) << std::optional(keptTwice);
        // As versions before the list wrote it; they read one beside the list as this.
        RemoteArchiveInfo keptOnce = info(3);
        // Without the list, keptOverEarlier parses as empty.
        keptOnce.keptOver = sha256Of("second keep");
        QTest::newRow("kept over once")
            << with(qPrintable(QStringLiteral(R"("revision":3,"device":"Laptop","keptOver":"%1")").arg(sha256Of("second keep"))))
            << std::optional(keptOnce);
        // Digests in the list are compared lower-case, just like the single digest.
        QTest::newRow("earlier kept over in capitals")
            << with(qPrintable(QStringLiteral(R"("revision":3,"device":"Laptop","keptOver":"%1","keptOverEarlier":["%2"])")
                                   .arg(sha256Of("second keep"), sha256Of("first keep").toUpper())))
            << std::optional(keptTwice);
        // The list must be a JSON array; one string in its place rejects the whole descriptor.
        QTest::newRow("earlier kept over as one text")
            << with(qPrintable(QStringLiteral(R"("revision":3,"keptOverEarlier":"%1")").arg(sha256Of("first keep")))) << none;
        // One bad entry rejects the whole descriptor rather than being dropped.
        QTest::newRow("earlier kept over, a digest too short")
            << with(qPrintable(QStringLiteral(R"("revision":3,"keptOverEarlier":["%1","abc"])").arg(sha256Of("first keep"))))
            << none;
        // Size must be a whole non-negative number, the digest a full 64-character digest, and the
        // device id a string.
        QTest::newRow("size with a fraction") << with(R"("revision":3,"size":8.5)") << none;
        QTest::newRow("negative size") << with(R"("revision":3,"size":-1)") << none;
        QTest::newRow("digest too short") << with(R"("revision":3,"sha256":"abc")") << none;
        QTest::newRow("device id as a number") << with(R"("revision":3,"deviceId":7)") << none;
        // A format other than the one written is not checked, and the descriptor still parses.
        QTest::newRow("another format, no device")
            << with(R"("format":"other","revision":3)") << std::optional(anonymous);
        QTest::newRow("null device") << with(R"("revision":3,"device":null)") << std::optional(anonymous);
        // The offset is kept as the same instant, not read as local time.
        QTest::newRow("time with an offset")
            << std::optional<QString>(R"({"archiveId":"archive-1","revision":3,"schemaVersion":4,)"
                                      R"("updatedAt":"2024-05-01T10:20:30+02:00","device":"Laptop"})")
            << std::optional(offset);
        QTest::newRow("no text") << std::optional<QString>() << none;
        QTest::newRow("not json") << std::optional<QString>("kelvara") << none;
        QTest::newRow("an array") << std::optional<QString>("[]") << none;
        // 3.0 and 3e0 equal 3 in value yet are rejected, so the check looks at how the number is
        // written, not only at its value.
        QTest::newRow("revision 3.0") << with(R"("revision":3.0)") << none;
        QTest::newRow("revision 3e0") << with(R"("revision":3e0)") << none;
        QTest::newRow("revision as text") << with(R"("revision":"3")") << none;
        QTest::newRow("no revision") << with(R"("device":"Laptop")") << none;
        QTest::newRow("device as a number") << with(R"("revision":3,"device":5)") << none;
        // An updatedAt that is not a date-time rejects the descriptor.
        QTest::newRow("bad time")
            << std::optional<QString>(R"({"archiveId":"a","revision":3,"schemaVersion":4,"updatedAt":"today"})") << none;
        // schemaVersion is held to whole numbers like revision.
        QTest::newRow("schema version with a fraction")
            << std::optional<QString>(R"({"archiveId":"a","revision":3,"schemaVersion":4.5,"updatedAt":"2024-05-01"})")
            << none;
        // Revision 0 is the lowest one accepted.
        RemoteArchiveInfo first = info(0);
        first.device.clear();
        QTest::newRow("revision 0") << with(R"("revision":0)") << std::optional(first);
        // Parses to exactly the largest qint64, which a double cannot hold, and the next number up
        // is rejected rather than rounded or wrapped.
        RemoteArchiveInfo highest = info(std::numeric_limits<qint64>::max());
        highest.device.clear();
        QTest::newRow("highest revision") << with(R"("revision":9223372036854775807)") << std::optional(highest);
        QTest::newRow("revision past 64 bits") << with(R"("revision":9223372036854775808)") << none;
        // Its backups would sort before every other and never be pruned.
        QTest::newRow("negative revision") << with(R"("revision":-3)") << none;
        // Qt reads each of these as a whole number.
        QTest::newRow("revision .0") << with(R"("revision":.0)") << none;
        QTest::newRow("revision 3.") << with(R"("revision":3.)") << none;
        // Any member name given twice rejects the descriptor, even with equal values.
        QTest::newRow("revision given twice, the second 3.0") << with(R"("revision":3,"revision":3.0)") << none;
        QTest::newRow("revision given twice, the second .0") << with(R"("revision":3,"revision":.0)") << none;
        QTest::newRow("revision given twice alike") << with(R"("revision":3,"revision":3)") << none;
        QTest::newRow("device given twice") << with(R"("revision":3,"device":"Laptop","device":"Desk")") << none;
        QTest::newRow("revision given twice, escaped")
            << with(R"("revision":3,"revi\u0073ion":4)") << none;
        // The duplicate check reaches into nested objects too.
        QTest::newRow("a member inside given twice") << with(R"("revision":3,"extra":{"a":1,"a":2})") << none;
        // The same name in two different objects is no duplicate, and a nested "device" does not
        // replace the top-level one.
        QTest::newRow("the same name in two objects")
            << with(R"("revision":3,"device":"Laptop","extra":[{"device":1},{"device":2}])") << std::optional(info(3));
        // Every download would fail its check.
        QTest::newRow("digest with a line break after it")
            << with(qPrintable(QStringLiteral(R"("revision":3,"sha256":"%1\n")").arg(sha256Of("snapshot")))) << none;
        // Blanks around a digest are not trimmed, so these descriptors are rejected.
        QTest::newRow("digest with a blank before it")
            << with(qPrintable(QStringLiteral(R"("revision":3,"sha256":" %1")").arg(sha256Of("snapshot")))) << none;
        // A complete descriptor in which only updatedAt varies by row.
        const auto at = [](const char *time) {
            return std::optional<QString>(QStringLiteral(R"({"archiveId":"archive-1","revision":3,"schemaVersion":4,)"
                                                         R"("updatedAt":"%1","device":"Laptop"})")
                                              .arg(QLatin1String(time)));
        };
        // 10:20:30+14:00 is 20:20:30 UTC on the day before.
        RemoteArchiveInfo farEast = info(3);
        farEast.updatedAt = utc(2024, 4, 30, 20, 20, 30);
        QTest::newRow("time 14 hours ahead") << at("2024-05-01T10:20:30+14:00") << std::optional(farEast);
        // Offsets past +14:00, and -14:30 behind, are rejected.
        QTest::newRow("time 15 hours ahead") << at("2024-05-01T10:20:30+15:00") << none;
        QTest::newRow("time 14 hours 30 behind") << at("2024-05-01T10:20:30-14:30") << none;
        // Nothing may follow the time, not even a line break.
        QTest::newRow("time with a line break after it") << at("2024-05-01T10:20:30.123Z\n") << none;
        QTest::newRow("time with a word after it") << at("2024-05-01T10:20:30.123Zjunk") << none;
        // -01:00 puts this instant at midnight of year 10000 in UTC, which is past the accepted
        // range.
        QTest::newRow("time after the year 9999 in UTC") << at("9999-12-31T23:00:00.000-01:00") << none;
        // +01:00 puts this instant at 23:30 UTC on the last day of year 0, before year 1.
        QTest::newRow("time before the year 1 in UTC") << at("0001-01-01T00:30:00+01:00") << none;
        // .123456 parses equal to info(3), whose time has .123, so digits past milliseconds are
        // dropped.
        QTest::newRow("time with microseconds") << at("2024-05-01T10:20:30.123456Z") << std::optional(info(3));
    }

    void parsingDescriptors()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<RemoteArchiveInfo>, expected);
        // tryParse takes an optional text, so "no text" goes through the same path as every other
        // row.
        QCOMPARE(RemoteArchiveInfo::tryParse(text), expected);
    }

    // What an upload says on of the copies kept over on the way to the copy it replaces.
    void carryingKeptOver_data()
    {
        // replaced is the kept-over chain of the descriptor being replaced, newest first.
        // keptOverNow is a copy this upload keeps over. own is the uploader's earlier copy.
        // carried is the chain the new descriptor must hold.
        QTest::addColumn<QStringList>("replaced");
        QTest::addColumn<std::optional<QString>>("keptOverNow");
        QTest::addColumn<std::optional<QString>>("own");
        QTest::addColumn<QStringList>("carried");
        const std::optional<QString> none;
        // digests(from, to) counts down, newest first; for example digests(2, 1) is {digest(2),
        // digest(1)}.
        const auto digest = [](int i) { return sha256Of(QByteArray::number(i)); };
        const auto digests = [&](int from, int to) {
            QStringList list;
            for (int i = from; i >= to; --i)
                list.append(digest(i));
            return list;
        };
        QTest::newRow("no keep anywhere") << QStringList() << none << none << QStringList();
        // With no new keep, the chain passes on unchanged.
        QTest::newRow("an upload on top of a keep") << digests(2, 1) << none << none << digests(2, 1);
        // A new keep goes to the front: digest(3) ahead of digest(2) and digest(1).
        QTest::newRow("a keep on top of keeps") << digests(2, 1) << std::optional(digest(3)) << none << digests(3, 1);
        // The uploader's own earlier copy is dropped from the chain: {3, 2, 1} without 2 leaves
        // {3, 1}.
        QTest::newRow("the uploader's own earlier copy left out")
            << digests(3, 1) << none << std::optional(digest(2)) << QStringList({digest(3), digest(1)});
        // A digest already in the chain moves to the front instead of appearing twice: {2, 1} with
        // 1 kept gives {1, 2}.
        QTest::newRow("a copy said twice") << digests(2, 1) << std::optional(digest(1)) << none << QStringList({digest(1), digest(2)});
        // Twelve carried plus one new makes thirteen; only the newest ten, 13 down to 4, are kept.
        QTest::newRow("the oldest past the bound left out")
            << digests(12, 1) << std::optional(digest(13)) << none << digests(13, 4);
    }

    void carryingKeptOver()
    {
        QFETCH(QStringList, replaced);
        QFETCH(std::optional<QString>, keptOverNow);
        QFETCH(std::optional<QString>, own);
        QFETCH(QStringList, carried);
        RemoteArchiveInfo current = info(3);
        // The first digest of the chain goes in keptOver, the rest in keptOverEarlier.
        if (!replaced.isEmpty()) {
            current.keptOver = replaced.first();
            current.keptOverEarlier = replaced.mid(1);
        }
        RemoteArchiveInfo next = info(4);
        next.carryKeptOver(current, keptOverNow, own);
        QCOMPARE(next.keptOver, carried.isEmpty() ? std::nullopt : std::optional(carried.first()));
        QCOMPARE(next.keptOverEarlier, carried.mid(1));
        // The carried chain must survive being written and parsed.
        QCOMPARE(RemoteArchiveInfo::tryParse(writtenDescriptor(next)), std::optional(next));
        // A descriptor with no keep leaves the list out, as versions before it wrote it.
        QCOMPARE(next.toJson().contains(QStringLiteral("keptOverEarlier")), carried.size() > 1);
    }

    void firstUploadToAnEmptyFolder()
    {
        // An empty folder reads as no copy, not as an error.
        FolderSyncBackend backend = makeBackend();
        QCOMPARE(await(backend.readInfo()), std::optional<RemoteArchiveInfo>());

        // No base, as nothing was read to be replaced.
        const RemoteArchiveInfo uploaded = await(backend.upload(snapshot(), std::nullopt));
        // Revision 1, the clock's time, size and digest of "snapshot", and the device id
        // "laptop-id" that snapshot() passes.
        QCOMPARE(uploaded, described(1, m_time));
        QCOMPARE(await(backend.readInfo()), std::optional(uploaded));
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("snapshot"));
        QCOMPARE(QString::fromUtf8(readFile(synced("kelvara.json"))), writtenDescriptor(uploaded));
        // Only the copy and its descriptor: no temporary file is left, and the first upload makes
        // no backup folder.
        QCOMPARE(QDir(synced()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"kelvara.db", "kelvara.json"}));

        // The next one keeps the copy it replaces, named by its revision and the time.
        m_time = m_time.addSecs(61);
        // The base is the descriptor read last, so this upload is allowed to replace that copy.
        const RemoteArchiveInfo second = await(backend.upload(snapshot(), uploaded));
        QCOMPARE(second.revision, 2);
        // The backup carries the replaced revision 1 and the clock at this upload, 10:20:30 plus
        // 61 seconds.
        QCOMPARE(QDir(synced("backup")).entryList(QDir::Files), QStringList{"kelvara-20240501-102131-r000001.db"});

        // Download overwrites a file already at the target.
        writeFile(file("download/old.db"), "older download");
        await(backend.download(file("download/old.db")));
        QCOMPARE(readFile(file("download/old.db")), QByteArray("snapshot"));
    }

    // Only a folder holding none of the copy's files is empty; anything else short of a copy
    // beside its descriptor is a copy not complete: nothing goes over it, but at the user's word,
    // when its files go aside into "backup/" under names the pruning never takes.
    void folderNotComplete_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("descriptor");
        QTest::addColumn<std::optional<QByteArray>>("copy");
        QTest::addColumn<bool>("otherUpload");
        QTest::addColumn<IncompleteCopyKind>("kind");
        // The revision of the upload that sets them aside.
        QTest::addColumn<qint64>("revision");

        const std::optional<QByteArray> none;
        // A full descriptor of revision 6 with no size or digest.
        const auto r6 = std::optional(indentedJson(info(6).toJson()));
        const auto copy = std::optional<QByteArray>("someone's copy");
        using K = IncompleteCopyKind;
        // Only a readable descriptor gives a revision to build on: 6 leads to 7; every other row
        // starts again at 1.
        QTest::newRow("descriptor without its copy") << r6 << none << false << K::copyMissing << qint64(7);
        // The first 40 bytes of the descriptor are not valid JSON.
        QTest::newRow("descriptor cut short beside a copy")
            << std::optional(indentedJson(info(6).toJson()).left(40)) << copy << false << K::descriptorUnreadable << qint64(1);
        QTest::newRow("descriptor cut short alone")
            << std::optional<QByteArray>("{\"revision\":") << none << false << K::descriptorUnreadable << qint64(1);
        QTest::newRow("copy without a descriptor") << none << copy << false << K::descriptorMissing << qint64(1);
        // Only another computer's incoming file, with no copy and no descriptor.
        QTest::newRow("another computer's upload only") << none << none << true << K::uploadUnfinished << qint64(1);
        // A missing copy is reported ahead of another computer's upload under way.
        QTest::newRow("descriptor without its copy, another upload on its way")
            << r6 << none << true << K::copyMissing << qint64(7);
    }

    void folderNotComplete()
    {
        QFETCH(std::optional<QByteArray>, descriptor);
        QFETCH(std::optional<QByteArray>, copy);
        QFETCH(bool, otherUpload);
        QFETCH(IncompleteCopyKind, kind);
        QFETCH(qint64, revision);
        // Each row writes only the pieces it names into the otherwise empty folder.
        if (descriptor)
            writeFile(synced("kelvara.json"), *descriptor);
        if (copy)
            writeFile(synced("kelvara.db"), *copy);
        if (otherUpload)
            writeFile(synced("kelvara.db.desk-id.tmp"), "the desk's upload");
        // Every file here must later appear in backup/ under the incomplete- prefix, the other
        // computer's incoming file included.
        const QStringList before = QDir(synced()).entryList(QDir::Files | QDir::Hidden);
        FolderSyncBackend backend = makeBackend();
        // With this id, kelvara.db.desk-id.tmp belongs to another computer.
        backend.setDeviceId("laptop-id");
        std::optional<IncompleteCopy> shown;
        try {
            await(backend.readInfo());
            QFAIL("a copy not complete was read as one");
        } catch (const CopyNotReadyError &e) {
            shown = e.incomplete();
            QCOMPARE(e.incomplete().kind, kind);
            // described is filled only when the full revision-6 descriptor could be read.
            QCOMPARE(e.incomplete().described, descriptor == indentedJson(info(6).toJson()) ? std::optional(info(6)) : std::nullopt);
        }
        // Neither no base nor an unrelated base lets an upload go over the folder, and a refused
        // upload changes nothing.
        for (const std::optional<RemoteArchiveInfo> &base : {std::optional<RemoteArchiveInfo>(), std::optional(info(5))}) {
            QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, await(backend.upload(snapshot(), base)));
            QCOMPARE(QDir(synced()).entryList(QDir::Files | QDir::Hidden), before);
            QVERIFY(!QFile::exists(synced("backup")));
        }

        SnapshotUpload keeping = snapshot();
        // Handing back what the error reported is the user's word to set these files aside.
        keeping.setAside = shown;
        // With the files set aside, the upload goes through on no base.
        const RemoteArchiveInfo uploaded = await(backend.upload(keeping, std::nullopt));
        QCOMPARE(uploaded.revision, revision);
        QCOMPARE(await(backend.readInfo()), std::optional(uploaded));
        QCOMPARE(QDir(synced()).entryList(QDir::Files | QDir::Hidden), QStringList({"kelvara.db", "kelvara.json"}));
        QStringList aside;
        // Set-aside names are incomplete-, the clock time, then the file's own name.
        for (const QString &name : before)
            aside.append("incomplete-20240501-102030-" + name);
        aside.sort();
        QCOMPARE(QDir(synced("backup")).entryList(QDir::Files, QDir::Name), aside);
        if (copy)
            QCOMPARE(readFile(synced("backup/incomplete-20240501-102030-kelvara.db")), *copy);
        // Never pruned: eleven more uploads leave them where they are.
        RemoteArchiveInfo last = uploaded;
        // Eleven is more uploads than the ten backups kept, so pruning runs over these names and
        // must leave them.
        for (int i = 0; i < 11; ++i) {
            m_time = m_time.addSecs(1);
            last = await(backend.upload(snapshot(), last));
        }
        for (const QString &name : aside)
            QVERIFY(QFile::exists(synced("backup/" + name)));
    }

    // What this computer's own upload left when its program ended halfway may be gone over: its
    // copy in place before its descriptor, or the descriptor of the copy it had put aside (the
    // sync service names that one as the base).
    void ownUploadCutShortIsGoneOver()
    {
        FolderSyncBackend backend = makeBackend();
        SnapshotUpload upload = snapshot();
        // Marks a copy with this digest as this computer's own earlier upload.
        upload.ownEarlierSha256 = sha256Of("earlier upload");
        // A copy without a descriptor whose content matches that digest.
        writeFile(synced("kelvara.db"), "earlier upload");
        QCOMPARE(await(backend.upload(upload, std::nullopt)).revision, 1);
        // A copy without a descriptor is backed up as revision 0.
        QCOMPARE(QDir(synced("backup")).entryList(QDir::Files), QStringList{"kelvara-20240501-102030-r000000.db"});

        // A descriptor left in place with its copy gone.
        const RemoteArchiveInfo put = described(6, m_time, "put aside");
        writeFile(synced("kelvara.json"), indentedJson(put.toJson()));
        QVERIFY(QFile::remove(synced("kelvara.db")));
        // A base that differs from the descriptor in the folder (revision 5 against 6) does not
        // allow going over it.
        QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, await(backend.upload(upload, described(5, m_time, "put aside"))));
        // A base equal to the descriptor in the folder does, and the revision follows it: 6 leads
        // to 7.
        QCOMPARE(await(backend.upload(upload, put)).revision, 7);
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("snapshot"));
    }

    void uploadRefusesToReplaceAnotherCopy_data()
    {
        QTest::addColumn<std::optional<RemoteArchiveInfo>>("base");
        // A copy exists although the base says none was read.
        QTest::newRow("a copy where none was read") << std::optional<RemoteArchiveInfo>();
        QTest::newRow("another revision") << std::optional(info(4));
        // Same revision as the folder, but another archive id, is still a conflict.
        QTest::newRow("another archive") << std::optional(info(5, "archive-2"));
    }

    void uploadRefusesToReplaceAnotherCopy()
    {
        QFETCH(std::optional<RemoteArchiveInfo>, base);
        // The descriptor has no digest, so the copy beside it counts as complete and the refusal
        // is a revision conflict.
        writeFile(synced("kelvara.json"), indentedJson(info(5).toJson()));
        writeFile(synced("kelvara.db"), "someone's copy");
        FolderSyncBackend backend = makeBackend();
        try {
            await(backend.upload(snapshot(), base));
            QFAIL("the upload replaced another copy");
        } catch (const RevisionConflict &conflict) {
            QCOMPARE(conflict.remote(), info(5));
            // The conflict names the revision found in the folder.
            QCOMPARE(QString::fromUtf8(conflict.what()), QStringLiteral("RevisionConflict(revision 5)"));
        }
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("someone's copy"));
        QCOMPARE(await(backend.readInfo()), std::optional(info(5)));
        QVERIFY(!QFile::exists(synced("backup")));
        // The incoming file for laptop-id is removed, not left behind.
        QVERIFY(!QFile::exists(synced("kelvara.db.laptop-id.tmp")));
    }

    // The folder is looked at again once the copy has travelled: whoever finished first wins.
    void uploadLooksAgainBeforeReplacing()
    {
        // Lets a test act after a file has travelled to the folder and before the backend goes on.
        struct Racing : LocalDirectoryRemoteFolder
        {
            using LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder;
            QFuture<void> uploadFile(const QString &path, const QString &source) override
            {
                return LocalDirectoryRemoteFolder::uploadFile(path, source).then([this] {
                    // std::exchange empties the hook, so it runs only after the first upload once
                    // it is set.
                    if (const std::function<void()> hook = std::exchange(before, {}))
                        hook();
                });
            }
            std::function<void()> before;
        };
        auto racing = std::make_shared<Racing>(synced());
        // Built directly so the racing folder can be passed in; ten backups and the same clock as
        // makeBackend().
        FolderSyncBackend backend(racing, 10, [this] { return m_time; });
        const RemoteArchiveInfo first = await(backend.upload(snapshot(), std::nullopt));

        writeFile(file("other.db"), "other computer");
        // The first upload is done, so only the next upload runs this hook.
        racing->before = [this] {
            // Another computer with the same base, done while this upload travelled.
            writeFile(synced("kelvara.db"), "other computer");
            writeFile(synced("kelvara.json"), indentedJson(info(2).toJson()));
        };
        // The backend looks at the folder again after the file travelled and finds revision 2 in
        // place of its base.
        QVERIFY_THROWS_EXCEPTION(RevisionConflict, await(backend.upload(snapshot(), first)));
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("other computer"));
        QCOMPARE(await(backend.readInfo()), std::optional(info(2)));
        // The copy that travelled goes again.
        QCOMPARE(QDir(synced()).entryList(QDir::Files | QDir::Hidden), QStringList({"kelvara.db", "kelvara.json"}));
    }

    // The first upload to an empty folder replaces nothing: the twelfth makes an eleventh backup.
    void twelveUploadsKeepTenBackups()
    {
        // Files in backup/ that don't match the backup pattern are kept and not counted against
        // the ten.
        writeFile(synced("backup/notes.txt"), "mine");
        writeFile(synced("backup/mine.db"), "mine too");
        writeFile(synced("backup/kelvara-r1.db"), "not of the pattern");
        FolderSyncBackend backend = makeBackend();
        std::optional<RemoteArchiveInfo> base;
        for (int i = 0; i < 12; ++i) {
            base = await(backend.upload(snapshot(), base));
            m_time = m_time.addSecs(1);
        }
        QCOMPARE(base->revision, 12);
        QStringList files = QDir(synced("backup")).entryList(QDir::Files);
        // Thirteen files: ten backups plus the three foreign files; the first upload replaced
        // nothing, so eleven backups were made.
        QCOMPARE(files.size(), 13);
        QVERIFY(files.contains("notes.txt") && files.contains("mine.db") && files.contains("kelvara-r1.db"));
        // Upload 2 at 10:20:31 set revision 1 aside; as the oldest of eleven, it is the one
        // pruned.
        QVERIFY(!files.contains("kelvara-20240501-102031-r000001.db"));
        QVERIFY(files.contains("kelvara-20240501-102032-r000002.db"));
    }

    void pruning_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("justMade");
        QTest::addColumn<QStringList>("pruned");

        // An empty justMade names no backup as just made.
        QTest::newRow("few enough") << QStringList{"kelvara-20240501-102030-r000001.db"} << 1 << "" << QStringList();
        // A backup of a copy without descriptor (revision 0) is the newest, not the first to go.
        QTest::newRow("by time, not by revision")
            << QStringList{"kelvara-20240501-102030-r000005.db", "kelvara-20240502-000000-r000000.db",
                           "kelvara-20240501-090000-r000004.db"}
            << 2 << "" << QStringList{"kelvara-20240501-090000-r000004.db"};
        // The older rREV-DATE-TIME names are recognized and ordered by their time too; the result
        // lists the oldest first.
        QTest::newRow("names of before, by their time")
            << QStringList{"kelvara-r000009-20240501-102030.db", "kelvara-20240501-102031-r000001.db",
                           "kelvara-r1000000-20240101-000000.db"}
            << 1 << "" << QStringList{"kelvara-r1000000-20240101-000000.db", "kelvara-r000009-20240501-102030.db"};
        // Made with a clock that is behind the others' (or in the same second): kept all the same.
        QTest::newRow("never the one just made")
            << QStringList{"kelvara-20240601-000000-r000007.db", "kelvara-20240501-000000-r000008.db",
                           "kelvara-20240701-000000-r000006.db"}
            << 2 << "kelvara-20240501-000000-r000008.db" << QStringList{"kelvara-20240601-000000-r000007.db"};
        // The "-2" suffix marks a second backup made in the same second, and it sorts as the newer
        // one.
        QTest::newRow("names in the same second")
            << QStringList{"kelvara-20240501-102030-r000002-2.db", "kelvara-20240501-102030-r000002.db"} << 1 << ""
            << QStringList{"kelvara-20240501-102030-r000002.db"};
        // Only the exact pattern counts: no backup without a time, no extra suffix, no capital K.
        // With keep 0, the single match is pruned.
        QTest::newRow("only our own names")
            << QStringList{"mine.db", "kelvara-r000001.db", "kelvara-20240501-102030-r000001.db.bak",
                           "Kelvara-20240501-102030-r000001.db", "kelvara-20240501-102030-r000002.db"}
            << 0 << "" << QStringList{"kelvara-20240501-102030-r000002.db"};
    }

    void pruning()
    {
        QFETCH(QStringList, names);
        QFETCH(int, keep);
        QFETCH(QString, justMade);
        QFETCH(QStringList, pruned);
        QCOMPARE(FolderSyncBackend::backupsToPrune(names, keep, justMade), pruned);
    }

    void backupNames_data()
    {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        // The revision is padded to six digits.
        QTest::newRow("padded") << qint64(7) << utc(2024, 1, 2, 3, 4, 5) << "kelvara-20240102-030405-r000007.db";
        // Revisions longer than six digits are written in full.
        QTest::newRow("longer than six digits")
            << qint64(12345678) << utc(2024, 12, 31, 23, 59, 59) << "kelvara-20241231-235959-r12345678.db";
        // 01:30 at +02:00 is 23:30 UTC on the day before, and the name uses UTC.
        QTest::newRow("local time in UTC")
            << qint64(0) << QDateTime(QDate(2024, 7, 1), QTime(1, 30, 0), QTimeZone(2 * 3600))
            << "kelvara-20240630-233000-r000000.db";
    }

    void backupNames()
    {
        QFETCH(qint64, revision);
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(FolderSyncBackend::backupName(revision, time), name);
    }

    // Ten backups and a copy without descriptor: the copy moved aside is kept, the oldest goes.
    void backupJustMadeIsKept()
    {
        // Ten backups from 1 to 10 June, with revisions 1 to 10.
        for (int day = 1; day <= 10; ++day)
            writeFile(synced(QStringLiteral("backup/kelvara-202406%1-000000-r%2.db")
                                 .arg(day, 2, 10, QLatin1Char('0'))
                                 .arg(day, 6, 10, QLatin1Char('0'))),
                      "older");
        // This computer's own first upload, cut short before its descriptor.
        writeFile(synced("kelvara.db"), "without descriptor");
        SnapshotUpload upload = snapshot();
        // Marks the copy without a descriptor as this computer's own, so it may be gone over.
        upload.ownEarlierSha256 = sha256Of("without descriptor");
        FolderSyncBackend backend = makeBackend();
        // Above every revision the backups hold: a revision is written once.
        QCOMPARE(await(backend.upload(upload, std::nullopt)).revision, 11);
        const QStringList files = QDir(synced("backup")).entryList(QDir::Files);
        // Eleven backups pruned back to ten.
        QCOMPARE(files.size(), 10);
        // The backup just made is dated May, older than every other, and is kept anyway.
        QVERIFY(files.contains("kelvara-20240501-102030-r000000.db"));
        QVERIFY(!files.contains("kelvara-20240601-000000-r000001.db"));
    }

    // A copy that does not match its descriptor is not put aside: its descriptor or the copy
    // itself has not arrived yet. A copy of this computer's own cut-short upload may go.
    void uploadWaitsForACompleteCopy_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<bool>("replaced");
        // The copy matches the digest in its descriptor.
        QTest::newRow("the copy described") << QByteArray("described") << true;
        // The copy matches neither the descriptor nor this computer's own earlier upload.
        QTest::newRow("another copy") << QByteArray("newer, not yet described") << false;
        QTest::newRow("an upload of this computer cut short") << QByteArray("earlier upload") << true;
        // A copy equal to the snapshot being uploaded may also be replaced.
        QTest::newRow("this very snapshot") << QByteArray("snapshot") << true;
    }

    void uploadWaitsForACompleteCopy()
    {
        QFETCH(QByteArray, copy);
        QFETCH(bool, replaced);
        // The descriptor gives a size and digest of "described", against which the copy in the
        // folder is checked.
        const RemoteArchiveInfo current = described(4, m_time, "described");
        writeFile(synced("kelvara.json"), indentedJson(current.toJson()));
        writeFile(synced("kelvara.db"), copy);
        SnapshotUpload upload = snapshot();
        upload.ownEarlierSha256 = sha256Of("earlier upload");
        FolderSyncBackend backend = makeBackend();
        if (replaced) {
            // Revision 4 in the folder leads to 5.
            QCOMPARE(await(backend.upload(upload, current)).revision, 5);
            QCOMPARE(readFile(synced("kelvara.db")), QByteArray("snapshot"));
        } else {
            QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, await(backend.upload(upload, current)));
            QCOMPARE(readFile(synced("kelvara.db")), copy);
            // A refused upload leaves no incoming file and no backup.
            QCOMPARE(QDir(synced()).entryList(QDir::Files | QDir::Hidden), QStringList({"kelvara.db", "kelvara.json"}));
        }
    }

    // Each computer uploads through a name of its own, and clears what its own upload left when
    // its program ended halfway; another computer's upload under way is left alone.
    void incomingNames()
    {
        // The incoming name carries the device id; with no id it is plain kelvara.db.tmp.
        QCOMPARE(FolderSyncBackend::incomingName("laptop-id"), QStringLiteral("kelvara.db.laptop-id.tmp"));
        QCOMPARE(FolderSyncBackend::incomingName(QString()), QStringLiteral("kelvara.db.tmp"));
        // Two leftovers of this computer's own, and one of another computer's.
        for (const char *name : {"kelvara.db.laptop-id.tmp", "kelvara.db.laptop-id.tmp.tmp", "kelvara.db.desk-id.tmp"})
            writeFile(synced(name), "cut short");
        FolderSyncBackend backend = makeBackend();
        backend.setDeviceId("laptop-id");
        // The desk's upload is a copy on its way, not an empty folder.
        try {
            // Reading the folder clears this computer's own leftovers, then reports the desk's
            // upload.
            await(backend.readInfo());
            QFAIL("another computer's upload was taken for no copy");
        } catch (const CopyNotReadyError &e) {
            QCOMPARE(e.incomplete().kind, IncompleteCopyKind::uploadUnfinished);
        }
        // Both of laptop-id's leftovers are gone; the desk's is untouched.
        QCOMPARE(QDir(synced()).entryList(QDir::Files | QDir::Hidden), QStringList{"kelvara.db.desk-id.tmp"});
    }

    // An unplugged drive: every step fails naming the folder, and nothing makes it again.
    void missingFolder()
    {
        // Removes Sync, the parent of the synced folder, as an unplugged drive would.
        QVERIFY(QDir(file("Sync")).removeRecursively());
        FolderSyncBackend backend = makeBackend();
        // failureOf gives the failure text of each operation; every one names the synced folder
        // with native separators.
        for (const std::optional<QString> &failure :
             {failureOf(backend.readInfo()), failureOf(backend.upload(snapshot(), std::nullopt)),
              failureOf(backend.download(file("target.db")))})
            QCOMPARE(failure, std::optional<QString>(QStringLiteral("La cartella di sincronizzazione %1 non si trova")
                                                         .arg(QDir::toNativeSeparators(synced()))));
        // The failure is a SyncFolderMissingError.
        QVERIFY_THROWS_EXCEPTION(SyncFolderMissingError, await(backend.readInfo()));
        // No operation made the folder again.
        QVERIFY(!QFile::exists(file("Sync")));
    }

    void revisionCannotWrap()
    {
        // The highest revision; another upload cannot go one higher.
        const RemoteArchiveInfo last = info(std::numeric_limits<qint64>::max());
        writeFile(synced("kelvara.json"), indentedJson(last.toJson()));
        writeFile(synced("kelvara.db"), "the last copy");
        FolderSyncBackend backend = makeBackend();
        QCOMPARE(await(backend.readInfo()), std::optional(last));
        // The upload fails instead of wrapping to a negative revision.
        QVERIFY(failureOf(backend.upload(snapshot(), last)));
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("the last copy"));
        // Failing before the copy is touched, it makes no backup either.
        QVERIFY(!QFile::exists(synced("backup")));
    }

private:
    // Paths inside the temporary directory of the current test.
    QString file(const QString &relative) const { return m_dir->filePath(relative); }
    // Sync/Kelvara stands for the shared folder; with no argument it is the folder itself.
    QString synced(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? file("Sync/Kelvara") : file("Sync/Kelvara/" + relative);
    }
    // Size and digest come from the file's content, so for snapshot.db they match described(). The
    // last field is left empty, and tests that need it set it.
    SnapshotUpload snapshot(const QString &name = QStringLiteral("snapshot.db"))
    {
        const QByteArray content = readFile(file(name));
        return SnapshotUpload{file(name), QStringLiteral("archive-1"), content.size(), sha256Of(content),
                              QStringLiteral("Laptop"), QStringLiteral("laptop-id"), std::nullopt};
    }
    // Keeps ten backups; the clock lambda reads m_time each time it is called, so moving m_time
    // changes later uploads.
    FolderSyncBackend makeBackend()
    {
        return FolderSyncBackend(std::make_shared<LocalDirectoryRemoteFolder>(synced()), 10, [this] { return m_time; });
    }

    // Optional so that init() can replace it with a fresh directory for each test.
    std::optional<QTemporaryDir> m_dir;
    QDateTime m_time;
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestFolderSyncBackend)
#include "tst_folder_sync_backend.moc"
