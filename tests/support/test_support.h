#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include "async_task.h"

struct sqlite3;

namespace kelvara::test {

// How long a future is waited for by default: long enough that only a future that never
// finishes runs out of it, also on a machine busy with other work (the suite runs at twice as
// many jobs as cores).
inline constexpr int futureTimeoutMs = 120000;

// Waits, spinning the event loop, until the future finishes; fails the test on time-out.
template<class T>
bool waitFor(const QFuture<T> &future, int timeoutMs = futureTimeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Deliver the queued notifications that follow the job.
    QCoreApplication::processEvents();
    return future.isFinished();
}

// The result of a finished future (rethrows its exception).
template<class T>
T await(QFuture<T> future, int timeoutMs = futureTimeoutMs)
{
    if (!waitFor(future, timeoutMs))
        throw std::runtime_error("timed out waiting for a future");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The message of the exception the future failed with, or none when it succeeded.
template<class T>
std::optional<QString> failureOf(QFuture<T> future, int timeoutMs = futureTimeoutMs)
{
    try {
        await(future, timeoutMs);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// The same for a task, which runs on while it is waited for.
template<class T>
T await(Task<T> task, int timeoutMs = futureTimeoutMs)
{
    return await(toFuture(std::move(task)), timeoutMs);
}

template<class T>
std::optional<QString> failureOf(Task<T> task, int timeoutMs = futureTimeoutMs)
{
    return failureOf(toFuture(std::move(task)), timeoutMs);
}

// Lets queued events run for a while (to see that nothing more arrives).
void settle(int ms = 50);

// A file of the reference data folder: ../shared/data beside the checkout, or the folder that the
// environment variable KELVARA_SHARED_DATA names.
QString sharedDataPath(const QString &relative);
// Which of these reference files are missing and where they belong, or none when all are there.
std::optional<QString> missingSharedData(const QStringList &relatives);
// A file of the source tree.
QString sourcePath(const QString &relative);

// Writes the file whole, making its folder when missing; fails the test when it cannot.
void writeFile(const QString &path, const QByteArray &content);
// Runs `work` while no file may grow past `bytes`: a write beyond fails, whoever writes (root
// passes permissions, not this). False, without running `work`, where there is no such limit.
bool withFileSizeLimit(qint64 bytes, const std::function<void()> &work);

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Runs `sql` on the SQLite database `path` from a connection of its own, as another program
// would; whether it ran.
bool changeDatabaseElsewhere(const QString &path, const QByteArray &sql);

// Holds a write transaction open on the SQLite database `path` from a connection of its own, as
// another program in the middle of a change would, until release() or the end of its life: the
// program's writes meanwhile wait out their busy time and are refused; reads go on, unless the
// hold keeps them out too.
class DatabaseHeldElsewhere
{
public:
    enum class Keeps {
        writesOut,
        // As a program writing its change into the file, or a tool that locks it for itself.
        readsOut,
    };

    explicit DatabaseHeldElsewhere(const QString &path, Keeps keeps = Keeps::writesOut);
    ~DatabaseHeldElsewhere();
    DatabaseHeldElsewhere(const DatabaseHeldElsewhere &) = delete;
    DatabaseHeldElsewhere &operator=(const DatabaseHeldElsewhere &) = delete;

    // Whether the lock was taken.
    bool isHeld() const { return m_held; }
    // Ends the transaction, writing nothing, and closes the connection.
    void release();

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

// An image of one colour encoded as a file of the format ("PNG", "JPEG"), as a server sends it.
QByteArray imageFile(const QColor &color, const char *format, QSize size = QSize(40, 30));

// The entries of a list file of the source tree (tools/assets/icons.txt): its lines
// without comments ("#" to the end of the line) and blank lines, each split into words.
QList<QStringList> listFileEntries(const QString &relative);

} // namespace kelvara::test

// Fails the test when reference files are missing, naming them and the folder they belong in
// (a missing ../shared otherwise surfaces as an unnamed read error deep inside the test).
#define KELVARA_REQUIRE_SHARED_DATA(...)                                                                   \
    do {                                                                                                   \
        if (const std::optional<QString> missing_ = ::kelvara::test::missingSharedData(__VA_ARGS__))         \
            QFAIL(qPrintable(*missing_));                                                                  \
    } while (false)

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(kelvara::test::DatabaseHeldElsewhere::Keeps)
Q_DECLARE_METATYPE(std::optional<int>)
