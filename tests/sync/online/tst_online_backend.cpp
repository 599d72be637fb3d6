/*
 * These tests exercise OnlineSyncBackend: its packing and unpacking of archive databases, and its
 * upload and download through a scripted fake of the online service. init gives each test a fresh
 * temporary folder and cleanup drops it. realArchive builds a real database there once per test
 * and returns the same exported snapshot after that. pack is checked against the system's gzip and
 * sha256sum tools. unpack is checked against damaged, oversized, foreign and mis-digested bodies.
 * The round trip goes through an OnlineClient whose token comes from a ready future.
 */
#include <optional>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app_version.h"
#include "data/archive/archive_controller.h"
#include "files/json_file.h"
#include "support/fake_online_service.h"
#include "support/test_support.h"
#include "sync/online/online_backend.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::FakeOnlineService;
using kelvara::test::readFile;
using kelvara::test::writeFile;

class TestOnlineBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void packMakesAStandardGzip();
    void unpackChecksTheBody_data();
    void unpackChecksTheBody();
    void uploadAndDownloadThroughTheService();

private:
    // These are paths inside the current test's folder, valid only between init and cleanup.
    QString file(const QString &relative) const { return m_dir->filePath(relative); }
    // A real archive database with two lots; its path.
    QString realArchive();
    QByteArray gzipped(const QByteArray &bytes);

    // This is an optional so that each test gets a new folder: emplace creates one and reset
    // removes it with its contents.
    std::optional<QTemporaryDir> m_dir;
};

void TestOnlineBackend::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestOnlineBackend::cleanup()
{
    m_dir.reset();
}

QString TestOnlineBackend::realArchive()
{
    const QString snapshot = file(QStringLiteral("snapshot.db"));
    // The database is built only while the snapshot is absent, so a second call in the same test
    // returns the same file without exporting again.
    if (!QFile::exists(snapshot)) {
        // Two stock lots are added and then exported. The controller's own database file stays
        // separate from the snapshot that is returned.
        archive::ArchiveController archive(file(QStringLiteral("kelvara.db")), {});
        await(archive.repository()->addStock("3001", 4, 10, "N", std::nullopt));
        await(archive.repository()->addStock("3003", 1, 2, "U", std::nullopt));
        await(archive.exportSnapshot(snapshot));
    }
    return snapshot;
}

// This goes through a file because pack takes a path. Each call overwrites plain.bin, but its
// packed bytes are already in memory on return, so the two calls at the "two members" row do not
// mix.
QByteArray TestOnlineBackend::gzipped(const QByteArray &bytes)
{
    const QString path = file(QStringLiteral("plain.bin"));
    writeFile(path, bytes);
    return await(OnlineSyncBackend::pack(path)).bytes;
}

void TestOnlineBackend::packMakesAStandardGzip()
{
    const QString snapshot = realArchive();
    const PackedArchive packed = await(OnlineSyncBackend::pack(snapshot));
    // The snapshot's filler compresses, so the packed bytes must be fewer than the file's.
    QVERIFY(packed.bytes.size() < QFileInfo(snapshot).size());
    // The digest must be 64 lower-case hex digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(packed.sha256).hasMatch(), qPrintable(packed.sha256));

    const QString gz = file(QStringLiteral("snapshot.db.gz"));
    writeFile(gz, packed.bytes);
    QProcess gzip;
    // gzip -t exits with 0 only for a valid stream. -dc then inflates it to standard output so it
    // can be compared byte for byte with the snapshot.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-t"), gz});
    QVERIFY(gzip.waitForFinished(30000));
    QCOMPARE(gzip.exitCode(), 0);
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz});
    QVERIFY(gzip.waitForFinished(30000));
    const QByteArray inflated = gzip.readAllStandardOutput();
    QCOMPARE(inflated, readFile(snapshot));

    QProcess sha;
    sha.start(QStringLiteral("sha256sum"), {snapshot});
    QVERIFY(sha.waitForFinished(30000));
    // sha256sum prints the digest, a blank and the file name. The first field must equal
    // packed.sha256, which is therefore the digest of the uncompressed file, not of the gzip
    // bytes.
    QCOMPARE(QString::fromLatin1(sha.readAllStandardOutput().split(' ').first()), packed.sha256);

    // A missing input fails with FileError, not with an OnlineException.
    QVERIFY_THROWS_EXCEPTION(FileError, await(OnlineSyncBackend::pack(file(QStringLiteral("missing.db")))));
}

// Each failing row expects an OnlineException of kind invalidArchive. The failure column holds the
// exact message that tells which check refused the body.
void TestOnlineBackend::unpackChecksTheBody_data()
{
    QTest::addColumn<QByteArray>("database"); // what the body holds
    QTest::addColumn<QString>("body");        // how it is sent: "gzip", "two members", "cut", "garbage", "random", "empty"
    QTest::addColumn<QString>("digest");      // "right", "RIGHT", "none" or a digest
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("failure");     // empty: the database comes back

    // The header is 15 characters and a NUL, 16 bytes, followed by 40000 filler bytes: 40016 bytes
    // in all.
    const QByteArray database = QByteArray("SQLite format 3").append('\0').append(QByteArray(40000, 'k'));
    // 1 << 30 is 1073741824 bytes, a cap no row comes near.
    const qint64 plenty = qint64(1) << 30;
    QTest::newRow("its digest") << database << "gzip" << "right" << plenty << "";
    QTest::newRow("digest in capitals") << database << "gzip" << "RIGHT" << plenty << "";
    QTest::newRow("no digest") << database << "gzip" << "none" << plenty << "";
    QTest::newRow("two members") << database << "two members" << "right" << plenty << "";
    QTest::newRow("another digest") << database << "gzip" << QString(64, QLatin1Char('a')) << plenty << "impronta diversa";
    // The cap counts inflated bytes. Exactly database.size() passes, and one byte less fails on
    // the next row.
    QTest::newRow("exactly the cap") << database << "gzip" << "right" << qint64(database.size()) << "";
    QTest::newRow("a byte past the cap") << database << "gzip" << "right" << qint64(database.size() - 1)
                                         << "archivio troppo grande";
    // 50 << 20 is 52428800 zero bytes after the 15-byte header. gzip shrinks that to a small body,
    // but inflated it exceeds the 1 << 20 = 1048576-byte cap.
    QTest::newRow("a bomb") << QByteArray("SQLite format 3").append(QByteArray(50 << 20, '\0')) << "gzip" << "none"
                            << qint64(1 << 20) << "archivio troppo grande";
    // This inflates and matches its digest, yet 10 bytes are too few to hold the 16-byte header.
    QTest::newRow("10 bytes") << QByteArray("0123456789") << "gzip" << "right" << plenty << "non è un database SQLite";
    // The length is enough, but the header names format 2, so the content check refuses it.
    QTest::newRow("another SQLite") << QByteArray("SQLite format 2").append(QByteArray(100, '\0')) << "gzip" << "none" << plenty
                                    << "non è un database SQLite";
    QTest::newRow("random bytes") << database << "random" << "none" << plenty << "gzip non valido";
    QTest::newRow("empty") << database << "empty" << "none" << plenty << "gzip non valido";
    QTest::newRow("cut short") << database << "cut" << "none" << plenty << "gzip non valido";
    QTest::newRow("garbage after it") << database << "garbage" << "none" << plenty << "gzip non valido";
}

void TestOnlineBackend::unpackChecksTheBody()
{
    QFETCH(QByteArray, database);
    QFETCH(QString, body);
    QFETCH(QString, digest);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, failure);

    // The correct packing is made first. The body column then replaces or spoils it.
    const QByteArray packed = gzipped(database);
    QByteArray sent = packed;
    if (body == QLatin1String("two members")) {
        // Two gzip members, split at byte 1000 and joined, must inflate to the whole database as
        // one stream.
        sent = gzipped(database.left(1000)) + gzipped(database.mid(1000));
    } else if (body == QLatin1String("cut")) {
        // This removes the last 6 bytes, which lie in the gzip trailer that holds the CRC and the
        // length.
        sent.chop(6);
    } else if (body == QLatin1String("garbage")) {
        sent += "garbage";
    } else if (body == QLatin1String("empty")) {
        sent.clear();
    } else if (body == QLatin1String("random")) {
        sent.resize(4096);
        for (char &c : sent)
            c = char(QRandomGenerator::global()->bounded(256));
        sent[0] = 'x'; // never the gzip magic by chance
    }
    // This is the digest of the uncompressed database, in lower-case hex.
    const QString right = QString::fromLatin1(QCryptographicHash::hash(database, QCryptographicHash::Sha256).toHex());
    // "RIGHT" checks that the comparison ignores case. "none" passes no digest, so no digest check
    // applies. Any other value, such as 64 'a', is passed as it stands.
    const std::optional<QString> expected = digest == QLatin1String("right") ? std::optional(right)
                                          : digest == QLatin1String("RIGHT") ? std::optional(right.toUpper())
                                          : digest == QLatin1String("none")  ? std::nullopt
                                                                             : std::optional(digest);
    // One try block covers both outcomes: a row with an empty failure must return the database
    // unchanged, and a row that throws must carry exactly its message.
    try {
        const QByteArray unpacked = await(OnlineSyncBackend::unpack(sent, expected, maxBytes));
        QVERIFY2(failure.isEmpty(), "the body was taken");
        QCOMPARE(unpacked, database);
    } catch (const OnlineException &e) {
        QCOMPARE(e.error(), OnlineError::invalidArchive);
        QCOMPARE(e.message().value_or(QString()), failure);
    }
}

// readInfo gives none before any upload. The first upload, from no base, makes revision 1. The
// second, given the first's info, makes revision 2. The requests carry these as ?base=0 and
// ?base=1.
void TestOnlineBackend::uploadAndDownloadThroughTheService()
{
    FakeOnlineService fake;
    QVERIFY(fake.listen());
    const QString token = fake.addDevice(QStringLiteral("Laptop"));
    OnlineServer server;
    server.address = fake.address();
    // The token lookup is a function that returns a future; here the future is ready at once.
    auto client = std::make_shared<OnlineClient>(server, userAgent(QStringLiteral("2.0")), platformName(), [token] {
        return QtFuture::makeReadyFuture(std::optional(token));
    });
    OnlineSyncBackend backend(client);

    // An account with no archive yet gives none, not an error.
    QCOMPARE(await(backend.readInfo()), std::nullopt);
    const QString snapshot = realArchive();
    const RemoteArchiveInfo first = await(backend.upload(SnapshotUpload{snapshot, QStringLiteral("archive-1"), 0, QString(), QStringLiteral("Bench PC"), QString(), std::nullopt}, std::nullopt));
    QCOMPARE(first.revision, 1);
    const RemoteArchiveInfo second = await(backend.upload(SnapshotUpload{snapshot, QStringLiteral("archive-1"), 0, QString(), QStringLiteral("Bench PC"), QString(), std::nullopt}, first));
    QCOMPARE(second.revision, 2);
    QCOMPARE(await(backend.readInfo()), std::optional(second));

    // requestsTo filters by path, so the descriptor reads on /archive are left out.
    const QList<test::RecordedRequest> uploads = fake.server.requestsTo(FakeOnlineService::path(QStringLiteral("/archive/db")));
    QCOMPARE(uploads.size(), 2);
    QCOMPARE(uploads[0].target, QByteArray("/kelvara/api/v1/archive/db?base=0"));
    QCOMPARE(uploads[1].target, QByteArray("/kelvara/api/v1/archive/db?base=1"));
    // The service knows the device by its token; the name is not sent.
    for (const auto &[name, value] : uploads[0].headers)
        QVERIFY2(!value.contains("Bench PC"), name.constData());

    const QString target = file(QStringLiteral("new/folder/download.db"));
    // The target's folders do not exist yet, and the download still writes the file.
    await(backend.download(target));
    QCOMPARE(readFile(target), readFile(snapshot));

    // A body that differs from its digest is not written.
    const QString other = file(QStringLiteral("other.db"));
    writeFile(other, QByteArray("SQLite format 3") + QByteArray(4096, '\0'));
    // The fake now serves another database's gzip while still describing the first copy's digest,
    // so the downloaded body fails the comparison with the described digest.
    fake.archive.body = await(OnlineSyncBackend::pack(other)).bytes;
    const QString refused = file(QStringLiteral("refused.db"));
    try {
        await(backend.download(refused));
        QFAIL("a body with another digest was taken");
    } catch (const OnlineException &e) {
        QCOMPARE(e.text(), QStringLiteral("OnlineException(invalidArchive: impronta diversa)"));
    }
    QVERIFY(!QFile::exists(refused));

    // Nor is a whole copy that is another than the one described.
    fake.archive.sha256 = await(OnlineSyncBackend::pack(other)).sha256;
    // With the digest now matching the served body, the refusal comes as CopyNotReadyError, a
    // different type from the OnlineException of the digest mismatch above.
    QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, await(backend.download(refused)));
    // Neither refusal leaves a file at the target.
    QVERIFY(!QFile::exists(refused));
}

QTEST_GUILESS_MAIN(TestOnlineBackend)
#include "tst_online_backend.moc"
