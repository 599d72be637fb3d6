#include <limits>
#include <optional>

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

Q_DECLARE_METATYPE(std::optional<kelvara::sync::RemoteArchiveInfo>)

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc()).toLocalTime();
}

RemoteArchiveInfo info(qint64 revision, const QString &archiveId = QStringLiteral("archive-1"))
{
    return {archiveId, revision, 4, utc(2024, 5, 1, 10, 20, 30, 123), QStringLiteral("Laptop")};
}

QString writtenDescriptor(const RemoteArchiveInfo &remote)
{
    return QString::fromUtf8(indentedJson(remote.toJson()));
}

} // namespace

class TestFolderSyncBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        m_time = utc(2024, 5, 1, 10, 20, 30);
        writeFile(file("snapshot.db"), "snapshot");
    }

    void descriptorLayout()
    {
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
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<RemoteArchiveInfo>>("expected");
        const std::optional<RemoteArchiveInfo> none;
        RemoteArchiveInfo anonymous = info(3);
        anonymous.device.clear();
        RemoteArchiveInfo offset = info(3);
        offset.updatedAt = utc(2024, 5, 1, 8, 20, 30);

        const auto with = [](const char *members) {
            return std::optional<QString>(QStringLiteral("{\"archiveId\":\"archive-1\",\"schemaVersion\":4,"
                                                         "\"updatedAt\":\"2024-05-01T10:20:30.123Z\",%1}")
                                              .arg(QLatin1String(members)));
        };
        QTest::newRow("as written") << std::optional<QString>(writtenDescriptor(info(3))) << std::optional(info(3));
        QTest::newRow("another format, no device")
            << with(R"("format":"other","revision":3)") << std::optional(anonymous);
        QTest::newRow("null device") << with(R"("revision":3,"device":null)") << std::optional(anonymous);
        QTest::newRow("time with an offset")
            << std::optional<QString>(R"({"archiveId":"archive-1","revision":3,"schemaVersion":4,)"
                                      R"("updatedAt":"2024-05-01T10:20:30+02:00","device":"Laptop"})")
            << std::optional(offset);
        QTest::newRow("no text") << std::optional<QString>() << none;
        QTest::newRow("not json") << std::optional<QString>("kelvara") << none;
        QTest::newRow("an array") << std::optional<QString>("[]") << none;
        QTest::newRow("revision 3.0") << with(R"("revision":3.0)") << none;
        QTest::newRow("revision 3e0") << with(R"("revision":3e0)") << none;
        QTest::newRow("revision as text") << with(R"("revision":"3")") << none;
        QTest::newRow("no revision") << with(R"("device":"Laptop")") << none;
        QTest::newRow("device as a number") << with(R"("revision":3,"device":5)") << none;
        QTest::newRow("bad time")
            << std::optional<QString>(R"({"archiveId":"a","revision":3,"schemaVersion":4,"updatedAt":"today"})") << none;
        QTest::newRow("schema version with a fraction")
            << std::optional<QString>(R"({"archiveId":"a","revision":3,"schemaVersion":4.5,"updatedAt":"2024-05-01"})")
            << none;
    }

    void parsingDescriptors()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<RemoteArchiveInfo>, expected);
        QCOMPARE(RemoteArchiveInfo::tryParse(text), expected);
    }

    void firstUploadToAnEmptyFolder()
    {
        FolderSyncBackend backend = makeBackend();
        QCOMPARE(await(backend.readInfo()), std::optional<RemoteArchiveInfo>());

        const RemoteArchiveInfo uploaded = await(backend.upload(file("snapshot.db"), "archive-1", "Laptop", std::nullopt));
        QCOMPARE(uploaded, (RemoteArchiveInfo{"archive-1", 1, 4, m_time, "Laptop"}));
        QCOMPARE(await(backend.readInfo()), std::optional(uploaded));
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("snapshot"));
        QCOMPARE(QString::fromUtf8(readFile(synced("kelvara.json"))), writtenDescriptor(uploaded));
        QCOMPARE(QDir(synced()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"kelvara.db", "kelvara.json"}));

        // The next one keeps the copy it replaces, named by its revision and the time.
        m_time = m_time.addSecs(61);
        const RemoteArchiveInfo second = await(backend.upload(file("snapshot.db"), "archive-1", "Laptop", uploaded));
        QCOMPARE(second.revision, 2);
        QCOMPARE(QDir(synced("backup")).entryList(QDir::Files), QStringList{"kelvara-r000001-20240501-102131.db"});

        writeFile(file("download/old.db"), "older download");
        await(backend.download(file("download/old.db")));
        QCOMPARE(readFile(file("download/old.db")), QByteArray("snapshot"));
    }

    void uploadOverWhatTheFolderHolds_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("descriptor");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QStringList>("backups");

        QTest::newRow("descriptor without a copy")
            << std::optional(indentedJson(info(6).toJson())) << false << qint64(7) << QStringList();
        // The copy is kept all the same, as revision 0.
        QTest::newRow("copy beside a damaged descriptor")
            << std::optional<QByteArray>("{\"revision\":") << true << qint64(1)
            << QStringList{"kelvara-r000000-20240501-102030.db"};
        QTest::newRow("copy without a descriptor")
            << std::optional<QByteArray>() << true << qint64(1) << QStringList{"kelvara-r000000-20240501-102030.db"};
    }

    void uploadOverWhatTheFolderHolds()
    {
        QFETCH(std::optional<QByteArray>, descriptor);
        QFETCH(bool, copy);
        QFETCH(qint64, revision);
        QFETCH(QStringList, backups);
        if (descriptor)
            writeFile(synced("kelvara.json"), *descriptor);
        if (copy)
            writeFile(synced("kelvara.db"), "someone's copy");
        FolderSyncBackend backend = makeBackend();
        QCOMPARE(await(backend.readInfo()), std::optional<RemoteArchiveInfo>());

        QCOMPARE(await(backend.upload(file("snapshot.db"), "archive-1", "Laptop", std::nullopt)).revision, revision);
        QCOMPARE(QDir(synced("backup")).entryList(QDir::Files), backups);
        if (copy)
            QCOMPARE(readFile(synced("backup/" + backups.value(0))), QByteArray("someone's copy"));
        QCOMPARE(await(backend.readInfo())->revision, revision);
    }

    void uploadRefusesToReplaceAnotherCopy_data()
    {
        QTest::addColumn<std::optional<RemoteArchiveInfo>>("base");
        QTest::newRow("a copy where none was read") << std::optional<RemoteArchiveInfo>();
        QTest::newRow("another revision") << std::optional(info(4));
        QTest::newRow("another archive") << std::optional(info(5, "archive-2"));
    }

    void uploadRefusesToReplaceAnotherCopy()
    {
        QFETCH(std::optional<RemoteArchiveInfo>, base);
        writeFile(synced("kelvara.json"), indentedJson(info(5).toJson()));
        writeFile(synced("kelvara.db"), "someone's copy");
        FolderSyncBackend backend = makeBackend();
        try {
            await(backend.upload(file("snapshot.db"), "archive-1", "Laptop", base));
            QFAIL("the upload replaced another copy");
        } catch (const RevisionConflict &conflict) {
            QCOMPARE(conflict.remote(), info(5));
            QCOMPARE(QString::fromUtf8(conflict.what()), QStringLiteral("RevisionConflict(revision 5)"));
        }
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("someone's copy"));
        QCOMPARE(await(backend.readInfo()), std::optional(info(5)));
        QVERIFY(!QFile::exists(synced("backup")));
    }

    // The folder is looked at again once the copy has travelled: whoever finished first wins.
    void uploadLooksAgainBeforeReplacing()
    {
        struct Racing : LocalDirectoryRemoteFolder
        {
            using LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder;
            QFuture<void> uploadFile(const QString &path, const QString &source) override
            {
                return LocalDirectoryRemoteFolder::uploadFile(path, source).then([this] {
                    if (const std::function<void()> hook = std::exchange(before, {}))
                        hook();
                });
            }
            std::function<void()> before;
        };
        auto racing = std::make_shared<Racing>(synced());
        FolderSyncBackend backend(racing, 10, [this] { return m_time; });
        const RemoteArchiveInfo first = await(backend.upload(file("snapshot.db"), "archive-1", "Laptop", std::nullopt));

        writeFile(file("other.db"), "other computer");
        racing->before = [this] {
            // Another computer with the same base, done while this upload travelled.
            writeFile(synced("kelvara.db"), "other computer");
            writeFile(synced("kelvara.json"), indentedJson(info(2).toJson()));
        };
        QVERIFY_THROWS_EXCEPTION(RevisionConflict,
                                 await(backend.upload(file("snapshot.db"), "archive-1", "Laptop", first)));
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("other computer"));
        QCOMPARE(await(backend.readInfo()), std::optional(info(2)));
    }

    // The first upload to an empty folder replaces nothing: the twelfth makes an eleventh backup.
    void twelveUploadsKeepTenBackups()
    {
        writeFile(synced("backup/notes.txt"), "mine");
        writeFile(synced("backup/mine.db"), "mine too");
        writeFile(synced("backup/kelvara-r1.db"), "not of the pattern");
        FolderSyncBackend backend = makeBackend();
        std::optional<RemoteArchiveInfo> base;
        for (int i = 0; i < 12; ++i) {
            base = await(backend.upload(file("snapshot.db"), "archive-1", "Laptop", base));
            m_time = m_time.addSecs(1);
        }
        QCOMPARE(base->revision, 12);
        QStringList files = QDir(synced("backup")).entryList(QDir::Files);
        QCOMPARE(files.size(), 13);
        QVERIFY(files.contains("notes.txt") && files.contains("mine.db") && files.contains("kelvara-r1.db"));
        QVERIFY(!files.contains("kelvara-r000001-20240501-102031.db"));
        QVERIFY(files.contains("kelvara-r000002-20240501-102032.db"));
    }

    void pruning_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("pruned");

        QTest::newRow("few enough") << QStringList{"kelvara-r000001-20240501-102030.db"} << 1 << QStringList();
        QTest::newRow("by revision as a number")
            << QStringList{"kelvara-r1000000-20240501-102030.db", "kelvara-r999999-20240501-102031.db",
                           "kelvara-r1000001-20240501-102029.db", "kelvara-r999998-20240601-000000.db"}
            << 2 << QStringList{"kelvara-r999998-20240601-000000.db", "kelvara-r999999-20240501-102031.db"};
        QTest::newRow("one revision by time")
            << QStringList{"kelvara-r000004-20240502-000000.db", "kelvara-r000004-20240501-235959.db",
                           "kelvara-r000003-20250101-000000.db"}
            << 1 << QStringList{"kelvara-r000003-20250101-000000.db", "kelvara-r000004-20240501-235959.db"};
        QTest::newRow("only our own names")
            << QStringList{"mine.db", "kelvara-r000001.db", "kelvara-r000001-20240501-102030.db.bak",
                           "Kelvara-r000001-20240501-102030.db", "kelvara-r000002-20240501-102030.db"}
            << 0 << QStringList{"kelvara-r000002-20240501-102030.db"};
        QTest::newRow("revisions past 64 bits")
            << QStringList{"kelvara-r99999999999999999999-20240501-102030.db", "kelvara-r000005-20240501-102030.db"}
            << 1 << QStringList{"kelvara-r000005-20240501-102030.db"};
    }

    void pruning()
    {
        QFETCH(QStringList, names);
        QFETCH(int, keep);
        QFETCH(QStringList, pruned);
        QCOMPARE(FolderSyncBackend::backupsToPrune(names, keep), pruned);
    }

    void backupNames_data()
    {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        QTest::newRow("padded") << qint64(7) << utc(2024, 1, 2, 3, 4, 5) << "kelvara-r000007-20240102-030405.db";
        QTest::newRow("longer than six digits")
            << qint64(12345678) << utc(2024, 12, 31, 23, 59, 59) << "kelvara-r12345678-20241231-235959.db";
        QTest::newRow("local time in UTC")
            << qint64(0) << QDateTime(QDate(2024, 7, 1), QTime(1, 30, 0), QTimeZone(2 * 3600))
            << "kelvara-r000000-20240630-233000.db";
    }

    void backupNames()
    {
        QFETCH(qint64, revision);
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(FolderSyncBackend::backupName(revision, time), name);
    }

    void revisionCannotWrap()
    {
        const RemoteArchiveInfo last = info(std::numeric_limits<qint64>::max());
        writeFile(synced("kelvara.json"), indentedJson(last.toJson()));
        writeFile(synced("kelvara.db"), "the last copy");
        FolderSyncBackend backend = makeBackend();
        QCOMPARE(await(backend.readInfo()), std::optional(last));
        QVERIFY(failureOf(backend.upload(file("snapshot.db"), "archive-1", "Laptop", last)));
        QCOMPARE(readFile(synced("kelvara.db")), QByteArray("the last copy"));
        QVERIFY(!QFile::exists(synced("backup")));
    }

private:
    QString file(const QString &relative) const { return m_dir->filePath(relative); }
    QString synced(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? file("Sync/Kelvara") : file("Sync/Kelvara/" + relative);
    }
    FolderSyncBackend makeBackend()
    {
        return FolderSyncBackend(std::make_shared<LocalDirectoryRemoteFolder>(synced()), 10, [this] { return m_time; });
    }

    std::optional<QTemporaryDir> m_dir;
    QDateTime m_time;
};

QTEST_GUILESS_MAIN(TestFolderSyncBackend)
#include "tst_folder_sync_backend.moc"
