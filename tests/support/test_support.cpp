/*
 * Gathers test helpers that spin the event loop, find reference and source files, read and write
 * files, and act as another process on an SQLite database. The database helpers open sqlite3
 * connections of their own, so their locks meet the program's as a separate process's would.
 * withFileSizeLimit changes the process-wide RLIMIT_FSIZE and SIGXFSZ handling, and puts both back
 * before it returns or rethrows.
 */
#include "support/test_support.h"

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>

#include <sqlite3.h>
#endif

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace kelvara::test {

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents with a 5 ms cap returns as soon as the queue is empty, so this loop keeps
    // polling until ms milliseconds have passed.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

namespace {

QString sharedDataFolder()
{
    const QString folder = qEnvironmentVariable("KELVARA_SHARED_DATA");
    // An empty variable counts as unset and falls back to the folder compiled in.
    return QDir::cleanPath(folder.isEmpty() ? QStringLiteral(KELVARA_SHARED_DATA) : folder);
}

} // namespace

QString sharedDataPath(const QString &relative)
{
    return QDir(sharedDataFolder()).filePath(relative);
}

std::optional<QString> missingSharedData(const QStringList &relatives)
{
    QStringList missing;
    for (const QString &relative : relatives)
        if (!QFileInfo(sharedDataPath(relative)).isFile())
            missing << relative;
    if (missing.isEmpty())
        return std::nullopt;
    return QStringLiteral("Reference data missing: %1 not found in %2. The tests read it from ../shared/data "
                          "beside the checkout, or from the folder that the environment variable "
                          "KELVARA_SHARED_DATA names.")
        .arg(missing.join(QStringLiteral(", ")), sharedDataFolder());
}

QString sourcePath(const QString &relative)
{
    return QDir(QStringLiteral(KELVARA_SOURCE_DIR)).filePath(relative);
}

void writeFile(const QString &path, const QByteArray &content)
{
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(), qPrintable(path));
}

bool withFileSizeLimit(qint64 bytes, const std::function<void()> &work)
{
#ifdef Q_OS_LINUX
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    // The write fails with an error instead of the signal ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays as it was, so putting the saved limit
    // back later is allowed without privileges.
    small.rlim_cur = rlim_t(bytes);
    const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (limited) {
        try {
            work();
        } catch (...) {
            // Both limit and handler are put back before rethrowing, so a throwing work leaves no
            // limit behind for the tests after it.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
            throw;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    // Put back also when setrlimit failed and work never ran.
    std::signal(SIGXFSZ, previousHandler);
    return limited;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(work);
    return false;
#endif
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool changeDatabaseElsewhere(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
    sqlite3_busy_timeout(db, 5000);
    const bool ran = opened && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed whatever happened, since sqlite3_open hands back a connection even when it reports an
    // error.
    sqlite3_close(db);
    return ran;
}

DatabaseHeldElsewhere::DatabaseHeldElsewhere(const QString &path, Keeps keeps)
{
    if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
        return;
    // The program may be reading the file just now.
    sqlite3_busy_timeout(m_db, 5000);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write; BEGIN
    // EXCLUSIVE also keeps readers out in SQLite's rollback-journal mode.
    const char *begin = keeps == Keeps::readsOut ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    m_held = sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
}

DatabaseHeldElsewhere::~DatabaseHeldElsewhere()
{
    release();
}

void DatabaseHeldElsewhere::release()
{
    // Rolled back only when the transaction began, so the hold never writes anything; a second
    // call, as the destructor makes after release(), closes a null handle, which sqlite3_close
    // accepts.
    if (m_held)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_held = false;
    sqlite3_close(m_db);
    m_db = nullptr;
}

QByteArray imageFile(const QColor &color, const char *format, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QList<QStringList> listFileEntries(const QString &relative)
{
    QList<QStringList> entries;
    const QString text = QString::fromUtf8(readFile(sourcePath(relative)));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // section keeps the text before the first "#", so "home.svg  # main" gives the entry
        // ["home.svg"], and a line holding only a comment gives none.
        const QStringList words = line.section(QLatin1Char('#'), 0, 0).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            entries.append(words);
    }
    return entries;
}

} // namespace kelvara::test
