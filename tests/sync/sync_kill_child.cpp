// A computer's sync run as a process of its own, for tst_sync_kills: it runs one sync of the
// support folder it is given, through the folder destination its sync state names, and dies
// (SIGKILL, no clean-up of any kind) at a named step, as a program does when the power goes.
//
//   sync_kill_child <support folder> <step to die at, or "none"> [keepLocal | keepRemote]
//
// With an answer it first runs once to meet the conflict, then answers it; the steps counted are
// those of the answering run. It prints every step as "step <name>" on the way, each name with
// the number of its occurrence ("move kelvara.db#2"), then "done <outcome>".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "sync_world.h"

using namespace kelvara;

namespace {

QString g_killAt;
QMutex g_mutex;
QHash<QString, int> g_seen;

// The last file event of a run: once the watcher has seen it, it has seen every event before it,
// so a step to die at that the file system marked has been met before the run says it is done.
const char *const fenceName = ".sync-kill-fence";
std::mutex g_fenceMutex;
std::condition_variable g_fenceSeen;
bool g_fenced = false;

// Notes one step, and dies when it is the one named.
void step(QString name)
{
    // The temporary upload name carries the installation's id, which each set-up makes anew, and a
    // backup's name the time it was taken.
    static const QRegularExpression device(QStringLiteral("kelvara\\.db\\.[^/ ]+\\.tmp"));
    static const QRegularExpression time(QStringLiteral("\\d{8}-\\d{6}"));
    name.replace(device, QStringLiteral("kelvara.db.<device>.tmp"));
    name.replace(time, QStringLiteral("<time>"));
    QMutexLocker lock(&g_mutex);
    const QString counted = QStringLiteral("%1#%2").arg(name).arg(++g_seen[name]);
    std::printf("step %s\n", qPrintable(counted));
    std::fflush(stdout);
    if (counted == g_killAt)
        ::kill(::getpid(), SIGKILL);
}

// Steps of the file system that no call of the program marks: the local backup made, a copy
// begun beside the archive, the archive replaced. Seen by inotify on a thread of its own, so
// that the process dies right after them, while the run goes on. False when nothing watches.
bool watchFiles(const QString &home)
{
    const int fd = inotify_init();
    if (fd < 0)
        return false;
    const QString backups = QDir(home).filePath(QStringLiteral("sync/backup"));
    QDir().mkpath(backups);
    const int homeWatch = inotify_add_watch(fd, QFile::encodeName(home).constData(), IN_CREATE | IN_MOVED_TO);
    inotify_add_watch(fd, QFile::encodeName(backups).constData(), IN_CREATE | IN_MOVED_TO);
    std::thread([fd, homeWatch] {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(fd, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                const QString name = event->len ? QString::fromLocal8Bit(event->name) : QString();
                if (event->wd != homeWatch) {
                    step(QStringLiteral("file backup made"));
                } else if (name == QLatin1String(fenceName)) {
                    const std::lock_guard lock(g_fenceMutex);
                    g_fenced = true;
                    g_fenceSeen.notify_all();
                }
                else if (name == QLatin1String("kelvara.db.partial") && (event->mask & IN_CREATE))
                    step(QStringLiteral("file archive copy begun"));
                else if (name == QLatin1String("kelvara.db") && (event->mask & IN_MOVED_TO))
                    step(QStringLiteral("file archive replaced"));
                at += sizeof(inotify_event) + event->len;
            }
        }
    }).detach();
    return true;
}

// Waits until the watcher has seen every file event of the run so far.
bool fileEventsSeen(const QString &home)
{
    QFile fence(QDir(home).filePath(QLatin1String(fenceName)));
    if (!fence.open(QIODevice::WriteOnly))
        return false;
    fence.close();
    std::unique_lock lock(g_fenceMutex);
    const bool seen = g_fenceSeen.wait_for(lock, std::chrono::seconds(60), [] { return g_fenced; });
    fence.remove();
    return seen;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sync_kill_child <support folder> <step|none> [keepLocal|keepRemote]\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const QString killAt = QString::fromLocal8Bit(argv[2]);
    const QString answer = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    std::unique_ptr<AppServices> services = AppServices::initialize(home);
    const QString folder = QDir(*services->syncStateStore().value().folderPath).filePath(sync::syncSubfolder);
    const QString deviceId = services->syncStateStore().value().deviceId;
    const auto backend = [&](bool watched) {
        auto through = std::make_shared<test::SteppedFolder>(folder, [watched](const QString &name) {
            if (watched)
                step(name);
            return QtFuture::makeReadyFuture();
        });
        auto made = std::make_shared<sync::FolderSyncBackend>(through);
        made->setDeviceId(deviceId);
        return made;
    };
    try {
        std::optional<sync::ConflictChoice> choice;
        if (!answer.isEmpty()) {
            const sync::SyncResult asked = test::await(services->syncService().sync(backend(false)));
            if (asked.outcome != sync::SyncOutcome::conflict) {
                std::printf("done %s\n", qPrintable(sync::textForm(asked.outcome)));
                return 0;
            }
            choice = sync::ConflictChoice{answer == QLatin1String("keepLocal") ? sync::ConflictResolution::keepLocal
                                                                               : sync::ConflictResolution::keepRemote,
                                          *asked.remote};
        }
        g_killAt = killAt;
        const bool watching = watchFiles(home);
        QObject::connect(&services->syncStateStore(), &sync::SyncStateStore::changed, [] { step(QStringLiteral("state")); });
        QObject::connect(&services->archive(), &archive::ArchiveController::archiveReplaced,
                         [] { step(QStringLiteral("archive reopened")); });
        const sync::SyncResult result = test::await(services->syncService().sync(backend(true), choice), 60000);
        if (watching && !fileEventsSeen(home)) {
            std::printf("done failed: the file events of the run were not all seen\n");
            return 1;
        }
        step(QStringLiteral("run ended"));
        std::printf("done %s %s\n", qPrintable(sync::textForm(result.outcome)), qPrintable(result.backupPath));
    } catch (const std::exception &e) {
        std::printf("done failed: %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;
}
