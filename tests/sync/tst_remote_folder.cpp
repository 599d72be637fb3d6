/*
 * Tests the two remote folder kinds: LocalDirectoryRemoteFolder, which works on a directory on
 * disk, and PlatformRemoteFolder, which sends each operation over a PlatformChannel to native
 * code. The local tests run the folder's futures through await or failureOf and then check the
 * files on disk. The channel tests put a FakeChannel in place of the native side. It records every
 * call and answers from a scripted function, so a test can check the method name and the argument
 * map flattened by describe. It can also check how an answer or a thrown PlatformError becomes a
 * result or a failure text. Before each test, init makes a fresh temporary directory, and local()
 * resolves paths inside it.
 */
#include <functional>
#include <optional>

#include <QCborArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "files/json_file.h"
#include "support/test_support.h"
#include "sync/platform_remote_folder.h"
#include "sync/remote_folder.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::readFile;
using kelvara::test::writeFile;

namespace {

// The native side of the channel as a script: records each call and answers it.
class FakeChannel : public PlatformChannel
{
public:
    // One recorded invocation; calls keeps them in arrival order so a test can inspect what was
    // sent after awaiting the operation.
    struct Call
    {
        QString method;
        QCborMap arguments;
    };
    using Answer = std::function<QCborValue(const Call &)>;

    // The answer function runs once per call and gets the recorded call, so a script can vary its
    // answer by method or arguments.
    explicit FakeChannel(Answer answer)
        : m_answer(std::move(answer))
    {
    }

    QString name() const override { return remoteFolderChannelName; }

    // The call is recorded before the answer runs, so a call whose answer throws still appears in
    // calls. Any exception from the answer, such as PlatformError, becomes an exceptional future
    // instead of escaping invoke, which is the path channelErrors and accessLostIsItsOwnException
    // exercise.
    QFuture<QCborValue> invoke(const QString &method, const QCborMap &arguments) override
    {
        calls.append({method, arguments});
        try {
            // calls.last() is the entry appended just above.
            return QtFuture::makeReadyFuture(m_answer(calls.last()));
        } catch (...) {
            return QtFuture::makeExceptionalFuture<QCborValue>(std::current_exception());
        }
    }

    // Public so the tests can read it after the operation finishes.
    QList<Call> calls;

private:
    Answer m_answer;
};

// The keys of a call's map in their order, then its values, as one text.
QString describe(const QCborMap &arguments)
{
    // Entries follow the map's iteration order, so the expected strings in channelCalls also fix
    // the order in which the folder puts its arguments, token first.
    QStringList entries;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        entries.append(it.key().toString() + QLatin1Char('=') + it.value().toVariant().toString());
    return entries.join(QLatin1Char(' '));
}

// Builds the CBOR string array that the fake channel returns as a list answer.
QCborValue names(const QStringList &list)
{
    return QCborArray::fromStringList(list);
}

} // namespace

class TestRemoteFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // emplace drops the previous test's temporary directory and makes a new one, so no test
        // sees another's files.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }

    void localFilesAreReplacedWhole()
    {
        // The folder object is made before its directory exists; mkpath then makes it, because a
        // missing folder makes every operation fail (see missingFolderIsNotMade).
        LocalDirectoryRemoteFolder folder(local("Kelvara"));
        QVERIFY(QDir().mkpath(local("Kelvara")));
        // Missing files are not failures: readText gives an empty optional, exists gives false,
        // and digest gives an empty optional.
        QCOMPARE(await(folder.readText("kelvara.json")), std::optional<QString>());
        QCOMPARE(await(folder.exists("kelvara.db")), false);
        QCOMPARE(await(folder.digest("kelvara.db")), std::optional<FileDigest>());

        // Subfolders below it are made by the first write.
        await(folder.writeText("kelvara.json", QStringLiteral("{\"device\": \"Küche\"}")));
        // The second write replaces the first text whole; the read below sees only the revision
        // text.
        await(folder.writeText("kelvara.json", QStringLiteral("{\"revision\": 2}")));
        QCOMPARE(await(folder.readText("kelvara.json")), std::optional<QString>("{\"revision\": 2}"));

        writeFile(local("snapshot.db"), "first copy");
        await(folder.uploadFile("kelvara.db.tmp", local("snapshot.db")));
        writeFile(local("snapshot.db"), "second copy");
        // Uploading onto the existing temporary name replaces it, so the temporary now holds
        // "second copy".
        await(folder.uploadFile("kelvara.db.tmp", local("snapshot.db")));
        // This first move makes kelvara.db; the next move, further down, replaces it.
        await(folder.move("kelvara.db.tmp", "kelvara.db"));
        await(folder.uploadFile("kelvara.db.tmp", local("snapshot.db")));
        // Moving onto an existing file replaces it; a move into a new subfolder makes it.
        await(folder.move("kelvara.db.tmp", "kelvara.db"));
        await(folder.uploadFile("kelvara.db.tmp", local("snapshot.db")));
        // "backup" does not exist yet; the move has to make it.
        await(folder.move("kelvara.db.tmp", "backup/kelvara-r000001.db"));
        QVERIFY(await(folder.exists("kelvara.db")));
        QVERIFY(!await(folder.exists("kelvara.db.tmp")));
        // The copy uploaded at the start of the move step is "second copy", because snapshot.db
        // was never written again after the second writeFile.
        QCOMPARE(readFile(local("Kelvara/kelvara.db")), QByteArray("second copy"));
        // The digest pairs the byte size with the lowercase hex SHA-256: "second copy" is 11
        // bytes, so the expected size is 11.
        QCOMPARE(await(folder.digest("kelvara.db")),
                 std::optional(FileDigest{11, QString::fromLatin1(QCryptographicHash::hash("second copy", QCryptographicHash::Sha256).toHex())}));

        // A download overwrites the target and makes its folder.
        writeFile(local("work/download.db"), "older download");
        // The target already holds "older download" and must be overwritten.
        await(folder.downloadFile("kelvara.db", local("work/download.db")));
        // Here neither "new" nor "new/work" exists, so the download must make both.
        await(folder.downloadFile("kelvara.db", local("new/work/download.db")));
        QCOMPARE(readFile(local("work/download.db")), QByteArray("second copy"));
        QCOMPARE(readFile(local("new/work/download.db")), QByteArray("second copy"));

        // Nothing half written is left beside the files.
        QStringList files = QDir(local("Kelvara")).entryList(QDir::Files | QDir::Hidden);
        // Sorting makes the comparison independent of directory order. QDir::Hidden includes dot
        // files, so a leftover hidden temporary file would fail the check.
        files.sort();
        QCOMPARE(files, QStringList({"kelvara.db", "kelvara.json"}));
        QCOMPARE(QDir(local("work")).entryList(QDir::Files | QDir::Hidden), QStringList{"download.db"});

        await(folder.remove("kelvara.db"));
        // Removing an already removed file must not fail.
        await(folder.remove("kelvara.db"));
        QVERIFY(!QFile::exists(local("Kelvara/kelvara.db")));
    }

    void localListingShowsPlainFiles()
    {
        LocalDirectoryRemoteFolder folder(local("Kelvara"));
        QVERIFY(QDir().mkpath(local("Kelvara")));
        // Listing a subfolder that does not exist yet gives an empty list, not a failure.
        QCOMPARE(await(folder.list("backup")), QStringList());
        writeFile(local("Kelvara/backup/kelvara-r000001-20240501-102030.db"), "copy");
        writeFile(local("Kelvara/backup/notes.txt"), "mine");
        // A directory whose name ends in ".db" and a symlink to a file must both be left out.
        // notes.txt shows that names are not filtered by extension.
        QVERIFY(QDir().mkpath(local("Kelvara/backup/old.db")));
        QVERIFY(QFile::link(local("Kelvara/backup/notes.txt"), local("Kelvara/backup/link.db")));
        QStringList listed = await(folder.list("backup"));
        listed.sort();
        QCOMPARE(listed, QStringList({"kelvara-r000001-20240501-102030.db", "notes.txt"}));
    }

    void localFailuresNameTheFile()
    {
        // A file stands where the folder should be.
        writeFile(local("blocked"), "a file");
        // The parent path runs through a regular file, so no directory can be made below it.
        LocalDirectoryRemoteFolder folder(local("blocked/Kelvara"));
        const std::optional<QString> failure = failureOf(folder.writeText("kelvara.json", "{}"));
        QVERIFY(failure);
        // The failure text has to name the path that stands in the way. QVERIFY2 prints the text
        // when the check fails.
        QVERIFY2(failure->contains("blocked"), qPrintable(*failure));
        QVERIFY(failureOf(folder.downloadFile("kelvara.db", local("download.db"))));
        // Move fails too, even with nothing at the source name.
        QVERIFY(failureOf(folder.move("kelvara.db.tmp", "kelvara.db")));
    }

    // Computers syncing at the same moment make the same subfolder together: each of them goes on.
    void subfolderMadeByManyAtOnce()
    {
        LocalDirectoryRemoteFolder folder(local("Kelvara"));
        QVERIFY(QDir().mkpath(local("Kelvara")));
        // Each round writes into a new subfolder backupN, so all eight concurrent writes of a
        // round start with the subfolder missing and race to make it.
        for (int round = 1; round <= 20; ++round) {
            QList<QFuture<void>> writes;
            for (int computer = 1; computer <= 8; ++computer)
                writes.append(folder.writeText(QStringLiteral("backup%1/from-%2.json").arg(round).arg(computer), "{}"));
            // Each write must finish without a failure, even when another write made the subfolder
            // first.
            for (const QFuture<void> &write : std::as_const(writes))
                QCOMPARE(failureOf(write), std::optional<QString>());
        }
    }

    // A folder that went (an unplugged drive) is never made again: every operation fails naming it.
    void missingFolderIsNotMade()
    {
        // No part of this path is ever created.
        LocalDirectoryRemoteFolder folder(local("drive/Sync/Kelvara"));
        writeFile(local("snapshot.db"), "copy");
        // The expected text is compared exactly and names the folder with native separators.
        const QString expected =
            QStringLiteral("La cartella di sincronizzazione %1 non si trova").arg(QDir::toNativeSeparators(local("drive/Sync/Kelvara")));
        // Every operation, reads included, must fail with that same text.
        QCOMPARE(failureOf(folder.readText("kelvara.json")), std::optional(expected));
        QCOMPARE(failureOf(folder.writeText("kelvara.json", "{}")), std::optional(expected));
        QCOMPARE(failureOf(folder.uploadFile("kelvara.db.tmp", local("snapshot.db"))), std::optional(expected));
        QCOMPARE(failureOf(folder.move("kelvara.db.tmp", "backup/old.db")), std::optional(expected));
        QCOMPARE(failureOf(folder.exists("kelvara.db")), std::optional(expected));
        QCOMPARE(failureOf(folder.list("backup")), std::optional(expected));
        QCOMPARE(failureOf(folder.digest("kelvara.db")), std::optional(expected));
        // The failure is also the typed SyncFolderMissingError, whose folder() gives the native
        // path.
        try {
            await(folder.readText("kelvara.json"));
            QFAIL("read a missing folder");
        } catch (const SyncFolderMissingError &e) {
            QCOMPARE(e.folder(), QDir::toNativeSeparators(local("drive/Sync/Kelvara")));
        }
        // The failed operations created nothing, not even the top directory.
        QVERIFY(!QFile::exists(local("drive")));
    }

    // The folder picked is kept as chosen, unless it is the "Kelvara" folder of a copy already.
    void pickedFolders_data()
    {
        // Files made before picking, the folder the user picks, and the folder syncFolderFor
        // should return.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("kept");
        QTest::newRow("an empty folder") << QStringList() << "cloud" << "cloud";
        QTest::newRow("the folder of a copy") << QStringList{"cloud/Kelvara/kelvara.json"} << "cloud" << "cloud";
        // Picking the Kelvara folder of an existing copy gives its parent back.
        QTest::newRow("the copy's own folder") << QStringList{"cloud/Kelvara/kelvara.json"} << "cloud/Kelvara" << "cloud";
        // A Kelvara folder without kelvara.json is not a copy's folder, so it stays as picked.
        QTest::newRow("a Kelvara folder without a copy") << QStringList{"cloud/Kelvara/notes.txt"} << "cloud/Kelvara"
                                                         << "cloud/Kelvara";
        // A picked folder that holds a copy one level down stays as picked, even though it is
        // itself a copy's Kelvara folder.
        QTest::newRow("a copy inside it too")
            << QStringList{"cloud/Kelvara/kelvara.json", "cloud/Kelvara/Kelvara/kelvara.json"} << "cloud/Kelvara"
            << "cloud/Kelvara";
    }

    void pickedFolders()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, picked);
        QFETCH(QString, kept);
        for (const QString &name : files)
            writeFile(local(name), "{}");
        QVERIFY(QDir().mkpath(local(picked)));
        QCOMPARE(syncFolderFor(local(picked)), local(kept));
        // makeSyncSubfolder then makes the Kelvara subfolder below the kept folder.
        makeSyncSubfolder(local(kept));
        QVERIFY(QFileInfo(local(kept + "/Kelvara")).isDir());
    }

    void descriptions()
    {
        QCOMPARE(LocalDirectoryRemoteFolder("/home/anna/Sync/Kelvara").description(),
                 QDir::toNativeSeparators("/home/anna/Sync/Kelvara"));
        // The platform folder's description is the picked folder's name plus "/Kelvara". A null
        // channel works here because no call is made.
        QCOMPARE(PlatformRemoteFolder(nullptr, {"grant", "Documents"}).description(), QStringLiteral("Documents/Kelvara"));
    }

    void channelCalls_data()
    {
        // Operation numbers select a branch of the switch in channelCalls.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QCborValue>("answer");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QVariant>("result");

        // uploadFile is given the relative "upload.db", and the channel must receive its absolute,
        // cleaned form based on the current directory.
        const QString source = QDir::cleanPath(QDir::current().absoluteFilePath("upload.db"));
        // Every path sent over the channel is prefixed with "Kelvara/".
        QTest::newRow("readText") << 0 << QCborValue("{}") << "readText" << "token=grant path=Kelvara/kelvara.json"
                                  << QVariant("{}");
        // A null answer means the file is absent, so actual stays an invalid QVariant, which
        // matches the empty QVariant expected.
        QTest::newRow("readText of a missing file")
            << 0 << QCborValue(QCborValue::Null) << "readText" << "token=grant path=Kelvara/kelvara.json" << QVariant();
        QTest::newRow("writeText") << 1 << QCborValue(QCborValue::Null) << "writeText"
                                   << "token=grant path=Kelvara/kelvara.json content={\"revision\": 1}" << QVariant();
        QTest::newRow("uploadFile") << 2 << QCborValue(QCborValue::Null) << "uploadFile"
                                    << "token=grant source=" + source + " path=Kelvara/kelvara.db.tmp" << QVariant();
        QTest::newRow("delete") << 4 << QCborValue(QCborValue::Null) << "delete"
                                << "token=grant path=Kelvara/backup/kelvara-r000001-20240501-102030.db" << QVariant();
        // The names come back in the order the channel gave them, unsorted.
        QTest::newRow("list") << 5 << names({"b.db", "a.db"}) << "list" << "token=grant path=Kelvara/backup"
                              << QVariant(QStringList{"b.db", "a.db"});
        // Such names would reach outside the backups when deleted.
        QTest::newRow("list with names that are none")
            << 5 << names({"../kelvara.db", "..", "sub/x.db", "sub\\y.db", "", "ok.db"}) << "list"
            << "token=grant path=Kelvara/backup" << QVariant(QStringList{"ok.db"});
        // A null answer to list means the folder is missing, which gives an empty list.
        QTest::newRow("list of a missing folder")
            << 5 << QCborValue(QCborValue::Null) << "list" << "token=grant path=Kelvara/backup" << QVariant(QStringList());
        QTest::newRow("move") << 6 << QCborValue(QCborValue::Null) << "move"
                              << "token=grant from=Kelvara/kelvara.db.tmp to=Kelvara/kelvara.db" << QVariant();
        QTest::newRow("exists") << 7 << QCborValue(true) << "exists" << "token=grant path=Kelvara/kelvara.db"
                                << QVariant(true);
        // A null answer to exists counts as false.
        QTest::newRow("exists answered with null")
            << 7 << QCborValue(QCborValue::Null) << "exists" << "token=grant path=Kelvara/kelvara.db" << QVariant(false);
        QCborMap access;
        access.insert(QStringLiteral("token"), QStringLiteral("renewed"));
        access.insert(QStringLiteral("name"), QStringLiteral("Documents"));
        // checkAccess sends only the token. The result carries the token from the answer
        // ("renewed"), not the one the folder held.
        QTest::newRow("checkAccess") << 8 << QCborValue(access) << "checkAccess" << "token=grant"
                                     << QVariant(QStringList{"renewed", "Documents"});
    }

    void channelCalls()
    {
        QFETCH(int, operation);
        QFETCH(QCborValue, answer);
        QFETCH(QString, method);
        QFETCH(QString, arguments);
        QFETCH(QVariant, result);
        // Every call in a row gets the same scripted answer.
        auto channel = std::make_shared<FakeChannel>([answer](const FakeChannel::Call &) { return answer; });
        PlatformRemoteFolder folder(channel, {"grant", "Documents"});

        // Operations with no result leave actual invalid, which matches the QVariant() rows.
        QVariant actual;
        switch (operation) {
        case 0:
            if (const std::optional<QString> text = await(folder.readText("kelvara.json")))
                actual = *text;
            break;
        case 1:
            await(folder.writeText("kelvara.json", "{\"revision\": 1}"));
            break;
        case 2:
            await(folder.uploadFile("kelvara.db.tmp", "upload.db"));
            break;
        case 4:
            await(folder.remove("backup/kelvara-r000001-20240501-102030.db"));
            break;
        case 5:
            actual = await(folder.list("backup"));
            break;
        case 6:
            await(folder.move("kelvara.db.tmp", "kelvara.db"));
            break;
        case 7:
            actual = await(folder.exists("kelvara.db"));
            break;
        case 8: {
            const PickedFolder picked = await(folder.checkAccess());
            actual = QStringList{picked.token, picked.name};
            break;
        }
        }
        // Each operation must make exactly one channel call.
        QCOMPARE(channel->calls.size(), 1);
        QCOMPARE(channel->calls[0].method, method);
        QCOMPARE(describe(channel->calls[0].arguments), arguments);
        QCOMPARE(actual, result);
    }

    void channelDownloadMakesTheTargetFolder()
    {
        auto channel = std::make_shared<FakeChannel>([](const FakeChannel::Call &) { return QCborValue(); });
        PlatformRemoteFolder folder(channel, {"grant", "Documents"});
        // The fake channel writes nothing, so the "work" directory checked below can only have
        // been made by the folder before the call.
        await(folder.downloadFile("kelvara.db", local("work/download.db")));
        QVERIFY(QFileInfo(local("work")).isDir());
        QCOMPARE(describe(channel->calls.value(0).arguments),
                 "token=grant path=Kelvara/kelvara.db target=" + local("work/download.db"));
    }

    void channelErrors_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failure");

        // For every method, an "accessLost" code must surface as FolderAccessLostException,
        // whatever the message.
        for (const char *method : {"readText", "writeText", "uploadFile", "downloadFile", "delete", "list", "move",
                                   "exists", "checkAccess"}) {
            QTest::addRow("%s: access lost", method) << method << "accessLost" << "gone" << "FolderAccessLostException";
        }
        // A message is followed by the call's path in parentheses, with native separators.
        QTest::newRow("message and path") << "readText" << "io" << "Disk full"
                                          << "Disk full (" + QDir::toNativeSeparators("Kelvara/kelvara.json") + ")";
        // With an empty message, the code stands in its place.
        QTest::newRow("code without a message") << "list" << "io" << ""
                                                << "io (" + QDir::toNativeSeparators("Kelvara/backup") + ")";
        // move sends from and to but no path key, so nothing is appended to the message.
        QTest::newRow("a call without a path") << "move" << "io" << "Busy" << "Busy";
        // An empty code makes the fake answer a map with a token but no name, so checkAccess fails
        // with the text given here.
        QTest::newRow("an answer without a name") << "checkAccess" << "" << ""
                                                  << "The platform's answer about the sync folder lacks its token or name";
    }

    void channelErrors()
    {
        QFETCH(QString, method);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, failure);
        auto channel = std::make_shared<FakeChannel>([code, message](const FakeChannel::Call &) -> QCborValue {
            if (code.isEmpty()) {
                QCborMap answer;
                answer.insert(QStringLiteral("token"), QStringLiteral("renewed"));
                return answer;
            }
            // invoke turns this throw into an exceptional future, which failureOf reads as text.
            throw PlatformError(code, message);
        });
        PlatformRemoteFolder folder(channel, {"grant", "Documents"});
        std::optional<QString> actual;
        if (method == "readText")
            actual = failureOf(folder.readText("kelvara.json"));
        else if (method == "writeText")
            actual = failureOf(folder.writeText("kelvara.json", "{}"));
        else if (method == "uploadFile")
            actual = failureOf(folder.uploadFile("kelvara.db.tmp", "upload.db"));
        else if (method == "downloadFile")
            actual = failureOf(folder.downloadFile("kelvara.db", local("download.db")));
        else if (method == "delete")
            actual = failureOf(folder.remove("backup/a.db"));
        else if (method == "list")
            actual = failureOf(folder.list("backup"));
        else if (method == "move")
            actual = failureOf(folder.move("kelvara.db.tmp", "kelvara.db"));
        else if (method == "exists")
            actual = failureOf(folder.exists("kelvara.db"));
        else
            actual = failureOf(folder.checkAccess());
        QCOMPARE(actual, std::optional<QString>(failure));
    }

    void accessLostIsItsOwnException()
    {
        auto channel = std::make_shared<FakeChannel>(
            [](const FakeChannel::Call &) -> QCborValue { throw PlatformError("accessLost", "gone"); });
        PlatformRemoteFolder folder(channel, {"grant", "Documents"});
        // Beyond the failure text, the exception thrown is the FolderAccessLostException type
        // itself.
        QVERIFY_THROWS_EXCEPTION(FolderAccessLostException, await(folder.exists("kelvara.db")));
        // A platform without the channel cannot reach a picked folder at all.
        PlatformRemoteFolder unreachable(nullptr, {"grant", "Documents"});
        QVERIFY_THROWS_EXCEPTION(FolderAccessLostException, await(unreachable.readText("kelvara.json")));
    }

private:
    // Valid only after init has made m_dir.
    QString local(const QString &relative) const { return m_dir->filePath(relative); }

    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestRemoteFolder)
#include "tst_remote_folder.moc"
