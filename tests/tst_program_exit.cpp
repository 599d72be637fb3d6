// The real program, closed as a user closes it: on a virtual X server of its own, its main window
// gets the window manager's close message, and the process must end by itself with exit code 0,
// leaving both database files closed cleanly.
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include "data/archive/archive_controller.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_test_dump.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "support/virtual_screen.h"

using namespace kelvara;
using kelvara::test::failureOf;

namespace {

// The WM_NAME that shownWindows looks for.
const QByteArray kTitle = "Kelvara";

// The files the program keeps its archive and its catalogue in.
const QStringList kDatabases = {QStringLiteral("kelvara.db"), QStringLiteral("catalog.db")};

// Looks up an X atom by name, creating it if it does not exist yet (only_if_exists is 0); gives
// XCB_ATOM_NONE when no reply comes back. xcb allocates replies with malloc, so free is the
// deleter.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                    &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The top-level windows on screen whose WM_NAME is `title`.
QList<xcb_window_t> shownWindows(xcb_connection_t *connection, const QByteArray &title)
{
    QList<xcb_window_t> found;
    // Only the direct children of the first screen's root window are looked at.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr), &free);
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &free);
        // Windows that are not mapped and viewable are skipped, so the test's wait ends only once
        // the window is actually shown.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Reads up to 256 32-bit units of WM_NAME, of any type; the bytes are compared exactly
        // with the title.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> name(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr),
            &free);
        if (!name)
            continue;
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(name.get())),
                               xcb_get_property_value_length(name.get()));
        if (value == title)
            found << children[i];
    }
    return found;
}

// What a window manager sends when the user presses the close button or Alt+F4: the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS the window takes part in.
void sendDeleteWindow(xcb_connection_t *connection, xcb_window_t window)
{
    // Zero-initialised, so the unused data words are 0; format 32 makes the data five 32-bit
    // words.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent straight to the window with an empty event mask, so only the client that owns the
    // window receives it; xcb buffers requests, so the flush is needed to send it now.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// Ends a program the test started, should the test fail before it ended.
struct ProcessGuard
{
    QProcess &process;
    // Runs on every exit from the test function, including the early return of a failed QVERIFY,
    // so no program is left running.
    ~ProcessGuard()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// The first line of "PRAGMA quick_check" on the file opened read-only, or SQLite's error.
QString quickCheck(const QString &path)
{
    sqlite3 *handle = nullptr;
    QString result;
    // Opened read-only, so checking neither creates the file nor changes it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        else
            result = QString::fromUtf8(sqlite3_errmsg(handle));
        // Finalizing a null statement does nothing, so this line is also correct when prepare
        // failed.
        sqlite3_finalize(statement);
    } else {
        // The handle can be null if SQLite could not allocate one; otherwise it holds the error
        // message, and it must still be closed below.
        result = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("cannot open");
    }
    sqlite3_close_v2(handle);
    return result;
}

} // namespace

class TestProgramExit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void closingTheWindowEndsTheProgram_data();
    void closingTheWindowEndsTheProgram();

private:
    // Holds the prepared database files; initTestCase makes them once, and each data row copies
    // them into its own home folder.
    QTemporaryDir m_fixture;
    std::unique_ptr<test::VirtualScreen> m_screen;
};

void TestProgramExit::initTestCase()
{
    QVERIFY(m_fixture.isValid());
    m_screen = std::make_unique<test::VirtualScreen>();
    QVERIFY2(!m_screen->display().isEmpty(), qPrintable(m_screen->error()));

    // An archive with a lot in it and a catalogue built from a small dump.
    test::HttpTestServer server;
    QVERIFY(server.listen());
    test::serveDump(server, test::smallDump());
    // The catalogue update below reads the small dump that this local server serves.
    test::useServer(server);
    catalog::CatalogController catalog(m_fixture.filePath(QStringLiteral("catalog.db")));
    // failureOf giving nullopt means the update's future finished without failing.
    QCOMPARE(failureOf(catalog.update([](catalog::CatalogImportStep, const QString &) {})), std::nullopt);
    // Both controllers are locals, so they are gone before any test copies the files.
    archive::ArchiveController archive(m_fixture.filePath(QStringLiteral("kelvara.db")), {});
    QCOMPARE(failureOf(archive.repository()->addStock(QStringLiteral("3001"), 0, 10, QStringLiteral("N"), std::nullopt)),
             std::nullopt);
}

void TestProgramExit::closingTheWindowEndsTheProgram_data()
{
    QTest::addColumn<bool>("withArchive");
    QTest::newRow("first start, empty folder") << false;
    QTest::newRow("archive and catalogue") << true;
}

void TestProgramExit::closingTheWindowEndsTheProgram()
{
    QFETCH(bool, withArchive);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (withArchive) {
        for (const QString &name : kDatabases)
            QVERIFY(QFile::copy(m_fixture.filePath(name), home.filePath(name)));
    }

    QProcess program;
    const ProcessGuard guard{program};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program uses the fresh home folder, and QT_QPA_PLATFORM and DISPLAY put its window on
    // the virtual screen.
    environment.insert(QStringLiteral("KELVARA_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_screen->display());
    program.setProcessEnvironment(environment);
    // Merged channels, so readAll() in the failure messages shows stdout and stderr together.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KELVARA_PROGRAM), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    const QByteArray display = m_screen->display().toLatin1();
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display.constData(), nullptr),
                                                                            &xcb_disconnect);
    QVERIFY(!xcb_connection_has_error(connection.get()));
    QList<xcb_window_t> windows;
    // Polls for up to 60 s, but stops early if the program ends, so a crash at start fails with
    // its output instead of a timeout. The assignment inside the condition keeps the windows
    // found.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() != QProcess::Running ||
                                 !(windows = shownWindows(connection.get(), kTitle)).isEmpty(),
                             60000);
    QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
    QCOMPARE(windows.size(), 1);

    sendDeleteWindow(connection.get(), windows.first());
    // By itself: a busy machine may take seconds, never a minute.
    QVERIFY2(program.waitForFinished(60000), "the program did not end within 60 s of closing its window");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, program.readAll().constData());

    for (const QString &name : kDatabases) {
        const QString path = home.filePath(name);
        // The first-start row may not have created both files; with an archive, both files must be
        // there.
        if (!withArchive && !QFile::exists(path))
            continue; // a first start need not write every file
        // A -journal or -wal file left beside a database means it was not closed cleanly.
        QVERIFY2(!QFile::exists(path + QStringLiteral("-journal")), qPrintable(name + QStringLiteral(": hot journal")));
        QVERIFY2(!QFile::exists(path + QStringLiteral("-wal")), qPrintable(name + QStringLiteral(": write-ahead log")));
        // SQLite's quick_check must report exactly "ok" for each file.
        QCOMPARE(quickCheck(path), QStringLiteral("ok"));
    }
}

QTEST_GUILESS_MAIN(TestProgramExit)
#include "tst_program_exit.moc"
