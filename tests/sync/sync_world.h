#pragma once

// Computers that share a sync folder, for the tests of what can go wrong on the way: each with
// its support folder and services, the changes made on it and the backups its runs named; a
// folder whose every step can be held or watched; a cloud client that carries the folder's files
// from one computer's folder to another's one at a time; and the one invariant of all these
// tests, checkNothingLost.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QPromise>
#include <QTimer>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "sync_outcome_text.h"

namespace kelvara::test {

// A folder of the local file system whose every operation first asks `before` (with the
// operation's name, "readText kelvara.json") for a future to wait on: a test holds a step there,
// a child process dies there, a failed future fails the step.
class SteppedFolder : public sync::LocalDirectoryRemoteFolder
{
public:
    using Before = std::function<QFuture<void>(const QString &step)>;

    SteppedFolder(const QString &directory, Before before)
        : LocalDirectoryRemoteFolder(directory)
        , m_before(std::move(before))
    {
    }

    QFuture<std::optional<QString>> readText(const QString &path) override
    {
        return step(QStringLiteral("readText ") + path, [=, this] { return LocalDirectoryRemoteFolder::readText(path); });
    }
    QFuture<void> writeText(const QString &path, const QString &content) override
    {
        return step(QStringLiteral("writeText ") + path,
                    [=, this] { return LocalDirectoryRemoteFolder::writeText(path, content); });
    }
    QFuture<void> uploadFile(const QString &path, const QString &source) override
    {
        return step(QStringLiteral("uploadFile ") + path,
                    [=, this] { return LocalDirectoryRemoteFolder::uploadFile(path, source); });
    }
    QFuture<void> downloadFile(const QString &path, const QString &target) override
    {
        return step(QStringLiteral("downloadFile ") + path,
                    [=, this] { return LocalDirectoryRemoteFolder::downloadFile(path, target); });
    }
    QFuture<void> remove(const QString &path) override
    {
        return step(QStringLiteral("remove ") + path, [=, this] { return LocalDirectoryRemoteFolder::remove(path); });
    }
    QFuture<QStringList> list(const QString &path) override
    {
        return step(QStringLiteral("list ") + path, [=, this] { return LocalDirectoryRemoteFolder::list(path); });
    }
    QFuture<void> move(const QString &from, const QString &to) override
    {
        return step(QStringLiteral("move ") + from, [=, this] { return LocalDirectoryRemoteFolder::move(from, to); });
    }
    QFuture<bool> moveIfFree(const QString &from, const QString &to) override
    {
        return step(QStringLiteral("move ") + from, [=, this] { return LocalDirectoryRemoteFolder::moveIfFree(from, to); });
    }
    QFuture<bool> exists(const QString &path) override
    {
        return step(QStringLiteral("exists ") + path, [=, this] { return LocalDirectoryRemoteFolder::exists(path); });
    }
    QFuture<std::optional<sync::FileDigest>> digest(const QString &path) override
    {
        return step(QStringLiteral("digest ") + path, [=, this] { return LocalDirectoryRemoteFolder::digest(path); });
    }

private:
    template<class Operation>
    auto step(const QString &name, Operation operation) -> decltype(operation())
    {
        QFuture<void> wait = m_before ? m_before(name) : QtFuture::makeReadyFuture();
        // A failed wait fails the step (a failure reads as cancelled too).
        if (wait.isFinished() && !wait.isCanceled())
            return operation();
        // The gates finish on the UI thread, where the operation then starts.
        return wait.then(QtFuture::Launch::Sync, [operation] { return operation(); }).unwrap();
    }

    Before m_before;
};

// A folder with only the operations every folder must have: the ones with a default (moving only
// where nothing stands, the digest of a file, the local path) are the interface's own, as for a
// folder the platform grants through a picker.
class PlainFolder : public sync::RemoteFolder
{
public:
    explicit PlainFolder(const QString &directory)
        : m_local(directory)
    {
    }

    QFuture<std::optional<QString>> readText(const QString &path) override { return m_local.readText(path); }
    QFuture<void> writeText(const QString &path, const QString &content) override
    {
        return m_local.writeText(path, content);
    }
    QFuture<void> uploadFile(const QString &path, const QString &source) override
    {
        return m_local.uploadFile(path, source);
    }
    QFuture<void> downloadFile(const QString &path, const QString &target) override
    {
        return m_local.downloadFile(path, target);
    }
    QFuture<void> remove(const QString &path) override { return m_local.remove(path); }
    QFuture<QStringList> list(const QString &path) override { return m_local.list(path); }
    QFuture<void> move(const QString &from, const QString &to) override { return m_local.move(from, to); }
    QFuture<bool> exists(const QString &path) override { return m_local.exists(path); }
    QString description() const override { return m_local.description(); }

private:
    sync::LocalDirectoryRemoteFolder m_local;
};

// How a run ended: empty with a result, else the text of its failure; "cancelled" for a run that
// ended with neither, which no run may.
inline QString endOf(QFuture<sync::SyncResult> run)
{
    if (!run.isFinished())
        return QStringLiteral("still running");
    try {
        run.waitForFinished();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return run.resultCount() > 0 ? QString() : QStringLiteral("cancelled");
}

// Watches that the UI thread goes on answering while a test runs: the longest time its event
// loop went without turning, and, should it stop for good (a thread waiting on itself), the end of
// the program with a word rather than a test that hangs until it is killed.
class WindowWatch
{
public:
    WindowWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        m_last.start();
        m_timer.start();
        m_watch = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_stop.wait_for(lock, std::chrono::seconds(1), [this] { return m_done; })) {
                if (m_beat.elapsed() > 60000)
                    qFatal("The UI thread has not answered for a minute: it is blocked for good");
            }
        });
    }
    ~WindowWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stop.notify_all();
        m_watch.join();
    }
    // The longest time, in milliseconds, between two turns of the event loop so far.
    qint64 longestGap() const { return m_longest; }

private:
    void beat()
    {
        m_longest = qMax(m_longest, m_last.restart());
        std::lock_guard lock(m_mutex);
        m_beat.start();
    }

    QTimer m_timer;
    QElapsedTimer m_last;
    qint64 m_longest = 0;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    QElapsedTimer m_beat = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    bool m_done = false;
    std::thread m_watch;
};

// Holds the steps of several computers' folders where a test says, so that it can play their runs
// in the order it wants: each step of a computer is known as "<who>:<step>#<n>" (the n-th time that
// computer's folder comes to that step), and waits while a gate of that name is closed.
class StepGates
{
public:
    // The hook of `who`'s SteppedFolder.
    SteppedFolder::Before of(const QString &who)
    {
        return [this, who](const QString &step) {
            const QString name = QStringLiteral("%1:%2").arg(who, step);
            const QString key = QStringLiteral("%1#%2").arg(name).arg(++m_counts[name]);
            m_reached.insert(key);
            if (const auto gate = m_gates.value(key))
                return gate->future();
            return QtFuture::makeReadyFuture();
        };
    }
    // Closes the gate `key` (a step not reached yet).
    void close(const QString &key)
    {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        m_gates.insert(key, gate);
    }
    void open(const QString &key)
    {
        if (const auto gate = m_gates.value(key); gate && !gate->future().isFinished())
            gate->finish();
    }
    bool reached(const QString &key) const { return m_reached.contains(key); }
    // Opens every gate, so that nothing waits on a test that has ended.
    ~StepGates()
    {
        for (const auto &gate : std::as_const(m_gates))
            if (!gate->future().isFinished())
                gate->finish();
    }

private:
    QHash<QString, std::shared_ptr<QPromise<void>>> m_gates;
    QHash<QString, int> m_counts;
    QSet<QString> m_reached;
};

// Every file of a folder (below it too) with its bytes: what a test compares to see that nothing
// was put there, moved or replaced.
inline QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// The part numbers of the lots in an archive file, read as a plain SQLite tool reads it.
inline QStringList partsInFile(const QString &path)
{
    QStringList parts;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT part_num FROM lots", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                parts.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return parts;
}

// One computer: its support folder and services, synchronised through "Kelvara" in `cloud`.
struct FolderComputer
{
    FolderComputer(const QString &home, const QString &cloud)
        : home(home)
        , cloud(cloud)
    {
        start();
    }

    void start() { services = AppServices::initialize(home); }
    // The program ends without a word (its services go; nothing more is written) and starts again.
    void restart()
    {
        services.reset();
        start();
    }

    QString folder() const { return cloud + QStringLiteral("/Kelvara"); }
    std::shared_ptr<sync::SyncBackend> backend(std::shared_ptr<sync::RemoteFolder> through = {})
    {
        if (!through)
            through = std::make_shared<sync::LocalDirectoryRemoteFolder>(folder());
        auto made = std::make_shared<sync::FolderSyncBackend>(std::move(through));
        made->setDeviceId(store().value().deviceId);
        return made;
    }
    // One run; the backup it names is one the user was told of.
    QFuture<sync::SyncResult> begin(std::optional<sync::ConflictChoice> choice,
                                    std::shared_ptr<sync::RemoteFolder> through = {})
    {
        return toFuture(services->syncService().sync(backend(std::move(through)), std::move(choice)));
    }
    // The result of a run; `answered`: the run carried out the user's answer to a question that
    // showed both sides with their counts, so what it kept aside is a copy the user was told of.
    sync::SyncResult take(const sync::SyncResult &result, bool answered = false)
    {
        if (result.outcome == sync::SyncOutcome::conflict)
            asked = result;
        // A download names the backup of the archive it replaced in its message, in either mode.
        if (!result.backupPath.isEmpty() && (answered || result.outcome == sync::SyncOutcome::downloaded))
            tell(result.backupPath);
        // A folder that is not one of this computer's names what it set aside as the folder does;
        // an upload over an unfinished one this computer holds names the files it set aside too.
        for (const QString &aside : result.setAside) {
            if (answered || result.unfinishedSetAside)
                tell(QFileInfo(aside).isAbsolute() ? aside : folder() + QLatin1Char('/') + aside);
        }
        return result;
    }
    // The user was told of this kept file: from now on it must stay as it is.
    void tell(const QString &path)
    {
        told.append(path);
        toldBytes.insert(path, readFile(path));
    }
    sync::SyncResult sync(std::optional<sync::ConflictChoice> choice = std::nullopt)
    {
        const bool answered = choice.has_value();
        return take(await(begin(std::move(choice))), answered);
    }
    // The user keeps this archive over the copy not complete the last run found.
    QFuture<sync::SyncResult> beginKeep(std::shared_ptr<sync::RemoteFolder> through = {})
    {
        const std::optional<sync::IncompleteCopyReport> report = services->syncService().incompleteCopy();
        if (!report)
            return QtFuture::makeExceptionalFuture<sync::SyncResult>(
                std::make_exception_ptr(std::runtime_error("no copy not complete to keep this archive over")));
        return toFuture(services->syncService().keepArchiveOverIncompleteCopy(backend(std::move(through)), report->copy));
    }
    sync::SyncResult keep() { return take(await(beginKeep()), true); }
    // The user takes the copy the last run found not complete offered (IncompleteCopy::takeFrom).
    QFuture<sync::SyncResult> beginTake(std::shared_ptr<sync::RemoteFolder> through = {})
    {
        const std::optional<sync::IncompleteCopyReport> report = services->syncService().incompleteCopy();
        if (!report || !report->copy.takeFrom)
            return QtFuture::makeExceptionalFuture<sync::SyncResult>(
                std::make_exception_ptr(std::runtime_error("no copy not complete offered to take")));
        return toFuture(services->syncService().takeDescribedCopy(backend(std::move(through)), report->copy));
    }
    sync::SyncResult takeOffered() { return take(await(beginTake()), true); }
    // The temporary name of this computer's uploads in the folder.
    QString incomingName() { return sync::FolderSyncBackend::incomingName(store().value().deviceId); }
    // The answer to the last question.
    sync::SyncResult choose(sync::ConflictResolution resolution)
    {
        return sync(sync::ConflictChoice{resolution, *asked.remote});
    }
    // Runs until a run ends without a question, answering each with `answer`; a copy not ready
    // yet or another failure ends it too, as it ends a user's run. True when it got through.
    bool settle(sync::ConflictResolution answer)
    {
        try {
            for (int i = 0; i < 4; ++i) {
                if (sync().outcome != sync::SyncOutcome::conflict)
                    return true;
                if (choose(answer).outcome != sync::SyncOutcome::conflict)
                    return true;
            }
        } catch (const std::exception &e) {
            qInfo("%s: %s", qPrintable(QFileInfo(home).fileName()), e.what());
        }
        return false;
    }

    sync::SyncStateStore &store() { return services->syncStateStore(); }
    // As the folder chooser does it.
    void chooseFolder()
    {
        sync::makeSyncSubfolder(cloud);
        store().update(store().value().withFolder(cloud));
    }
    // A change of its own: a lot of a part no other change uses.
    void change(const QString &part)
    {
        await(services->archive().repository()->addStock(part, 4, 1, QStringLiteral("N"), std::nullopt));
        changes.append(part);
    }
    QStringList parts()
    {
        QStringList parts = await(services->archive().repository()->database()->run([](db::Connection &c) {
            QStringList parts;
            c.query(QStringLiteral("SELECT part_num FROM lots"), [&parts](db::Statement &row) { parts.append(row.text(0)); });
            return parts;
        }));
        parts.sort();
        return parts;
    }
    QStringList localBackups() const
    {
        return QDir(home + QStringLiteral("/sync/backup")).entryList(QDir::Files, QDir::Name);
    }

    QString home;
    QString cloud;
    std::unique_ptr<AppServices> services;
    sync::SyncResult asked;
    // The parts of the changes made here.
    QStringList changes;
    // The backups the user was told of, and what each held then.
    QStringList told;
    QHash<QString, QByteArray> toldBytes;
};

// A cloud client that carries one file of the sync folder from one computer's folder to another's.
inline void deliver(const FolderComputer &from, const FolderComputer &to, const QString &name)
{
    const QString target = to.folder() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    QVERIFY(QFile::copy(from.folder() + QLatin1Char('/') + name, target));
}

// The first computer's archive with the change `part` uploaded, and the second computer's taken
// from it; where they have folders of their own, a cloud client brings the copy in between.
inline void startTogether(FolderComputer &first, FolderComputer &second, const QString &part)
{
    first.change(part);
    first.chooseFolder();
    QCOMPARE(first.sync().outcome, sync::SyncOutcome::uploaded);
    second.chooseFolder();
    if (second.folder() != first.folder()) {
        deliver(first, second, QStringLiteral("kelvara.db"));
        deliver(first, second, QStringLiteral("kelvara.json"));
    }
    QCOMPARE(second.sync().outcome, sync::SyncOutcome::downloaded);
}

// Every computer runs until one round leaves every archive as it was, answering questions with
// `answer`: true when they got there.
inline bool converge(const QList<FolderComputer *> &computers, sync::ConflictResolution answer)
{
    for (int round = 0; round < 6; ++round) {
        bool quiet = true;
        for (FolderComputer *computer : computers) {
            const QStringList before = computer->parts();
            const std::optional<qint64> revision = computer->store().value().lastRevision;
            computer->settle(answer);
            quiet = quiet && before == computer->parts() && revision == computer->store().value().lastRevision
                    && !computer->store().value().dirty;
        }
        if (quiet)
            return true;
    }
    return false;
}

// The invariant: every change made on any computer is in every computer's archive (once they have
// settled; before, in one of them at least), or in a kept file that still holds what it held when
// its computer's user was told of it.
inline void checkNothingLost(const QList<FolderComputer *> &computers, bool settled = true)
{
    QSet<QString> kept;
    for (FolderComputer *computer : computers) {
        for (const QString &backup : computer->told) {
            QVERIFY2(QFile::exists(backup), qPrintable(QStringLiteral("the backup %1 is gone").arg(backup)));
            QVERIFY2(readFile(backup) == computer->toldBytes.value(backup),
                     qPrintable(QStringLiteral("the backup %1 was replaced").arg(backup)));
            for (const QString &part : partsInFile(backup))
                kept.insert(part);
        }
    }
    QHash<const FolderComputer *, QStringList> partsOf;
    for (FolderComputer *computer : computers)
        partsOf.insert(computer, computer->parts());
    for (FolderComputer *from : computers) {
        for (const QString &change : from->changes) {
            bool anywhere = kept.contains(change);
            for (FolderComputer *to : computers) {
                const bool here = partsOf.value(to).contains(change) || kept.contains(change);
                anywhere = anywhere || here;
                QVERIFY2(here || !settled,
                         qPrintable(QStringLiteral("%1, made on %2, is lost on %3")
                                        .arg(change, QFileInfo(from->home).fileName(), QFileInfo(to->home).fileName())));
            }
            QVERIFY2(anywhere, qPrintable(QStringLiteral("%1, made on %2, is lost everywhere")
                                              .arg(change, QFileInfo(from->home).fileName())));
        }
    }
}

} // namespace kelvara::test

Q_DECLARE_METATYPE(kelvara::sync::ConflictResolution)
