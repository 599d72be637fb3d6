#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_repository.h"
#include "data/catalog/catalog_test_dump.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/actions/catalog_update.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "../view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using kelvara::test::HttpTestServer;

namespace {

// A catalogue with one colour and no parts, standing for the one in use before the update.
void writeOldCatalog(const QString &path)
{
    auto database = catalog::openCatalogDatabase(path);
    test::await(database->write([](db::Connection &c) {
        c.execute(QStringLiteral("INSERT INTO colors (id, name, rgb, is_trans) VALUES (?1, ?2, ?3, ?4)"), 9,
                  QStringLiteral("Old"), QStringLiteral("000000"), false);
    }));
    test::await(database->close());
}

// The program's services over a support folder that holds the old catalogue, a window in
// English, and the catalogue server on 127.0.0.1.
struct Fixture
{
    QTemporaryDir dir;
    HttpTestServer server;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    test::TestWindow window;

    explicit Fixture(int timeoutMs = 2000)
    {
        if (!server.listen())
            qFatal("cannot listen");
        test::useServer(server, timeoutMs);
        writeOldCatalog(dir.filePath(QStringLiteral("catalog.db")));
        services = AppServices::initialize(dir.path());
        providers = std::make_unique<Providers>(*services);
    }

    catalog::CatalogStatus status() { return test::await(providers->catalogStatusProvider().awaitValue(&window.window)); }
};

} // namespace

// The catalogue update as the user starts it: the dialog that cannot be closed, its steps, the
// message at the end and the catalogue the program goes on with.
class TestCatalogUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::applyTheme(); }

    void successShowsEveryStepThenTheNewCatalog()
    {
        Fixture f;
        test::serveDump(f.server, test::smallDump());
        QVERIFY(f.window.show());
        QCOMPARE(f.status().colors, 1);

        QFuture<void> done = updateCatalog(&f.window.window, *f.providers);
        auto *dialog = qobject_cast<CatalogUpdateDialog *>(DialogHost::of(&f.window.window).top());
        QVERIFY(dialog);
        QVERIFY(!dialog->isDismissible());
        QSignalSpy steps(dialog, &CatalogUpdateDialog::stepShown);
        // Before the first report: the downloading text without a file name.
        QCOMPARE(dialog->stepLabel()->text(), QStringLiteral("Downloading …"));
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Updating catalog"));

        test::await(done);
        QStringList shown;
        for (const QList<QVariant> &step : steps)
            shown << step.at(0).toString();
        QStringList expected;
        for (const char *file : {"colors", "part_categories", "parts", "elements", "themes", "sets", "inventories",
                                 "inventory_minifigs", "inventory_parts"})
            expected << QStringLiteral("Downloading %1.csv.gz…").arg(QLatin1String(file));
        expected << QStringLiteral("Saving…") << QStringLiteral("Indexing for search…");
        QCOMPARE(shown, expected);

        QVERIFY(!DialogHost::of(&f.window.window).top());
        const MessageArea &messages = MessageArea::of(&f.window.window);
        QCOMPARE(messages.text(), QStringLiteral("Catalog updated."));
        QCOMPARE(messages.duration(), std::chrono::milliseconds(4000));
        // The providers follow the new catalogue without a restart.
        const catalog::CatalogStatus status = f.status();
        QCOMPARE(status.colors, 3);
        QCOMPARE(status.parts, 2);
        QCOMPARE(status.sets, 2);
        QVERIFY(status.importedAt.has_value());
    }

    void failureKeepsTheOldCatalogAnswering_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("language");
        // %1: the failing file, %2: the server's host and port.
        QTest::addColumn<QString>("message");
        QTest::newRow("first file missing") << "colors.csv.gz" << 404 << "en"
                                            << "Catalog update failed: %1 could not be downloaded from %2";
        QTest::newRow("last file fails on the server")
            << "inventory_parts.csv.gz" << 500 << "de"
            << "Katalog-Aktualisierung fehlgeschlagen: %1 konnte nicht von %2 heruntergeladen werden";
        QTest::newRow("a damaged file") << "parts.csv.gz" << 200 << "en"
                                        << "Catalog update failed: the downloaded files are damaged";
    }

    void failureKeepsTheOldCatalogAnswering()
    {
        QFETCH(QString, failing);
        QFETCH(int, status);
        QFETCH(QString, language);
        QFETCH(QString, message);
        Fixture f;
        f.window.scope.setPreferredLanguage(language);
        QHash<QString, QByteArray> dump = test::smallDump();
        dump.remove(failing);
        test::serveDump(f.server, dump);
        f.server.serveBytes(test::dumpPath(failing), "gone", status);
        QVERIFY(f.window.show());
        QCOMPARE(f.status().colors, 1);
        const auto repositoryBefore = f.services->catalog().repository();

        test::await(updateCatalog(&f.window.window, *f.providers));
        QVERIFY(!DialogHost::of(&f.window.window).top());
        // One line in the user's words: the file and the server's host, not the whole address;
        // the reason (a status, a refused connection) goes to the debug log.
        QCOMPARE(MessageArea::of(&f.window.window).text(),
                 message.replace(QStringLiteral("%1"), failing)
                     .replace(QStringLiteral("%2"), QStringLiteral("127.0.0.1:%1").arg(f.server.port())));
        // The same catalogue is open and answers, through the providers and directly.
        QCOMPARE(f.services->catalog().repository(), repositoryBefore);
        QCOMPARE(f.status().colors, 1);
        QCOMPARE(test::await(repositoryBefore->colors()).size(), 1);
        QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("catalog.db*")}, QDir::Files),
                 QStringList{QStringLiteral("catalog.db")});
    }

    // A mirror named at start by KELVARA_CATALOG_URL serves the update from a folder of its own.
    void updatesFromTheServerNamedAtStart()
    {
        Fixture f;
        test::serveDump(f.server, test::smallDump(), QStringLiteral("/mirror"));
        catalog::setCatalogServer(catalog::CatalogServer()); // the public server, as at start
        qputenv("KELVARA_CATALOG_URL", f.server.url(QStringLiteral("/mirror")).toEncoded());
        catalog::applyCatalogUrlOverride();
        qunsetenv("KELVARA_CATALOG_URL");
        QVERIFY(f.window.show());

        test::await(updateCatalog(&f.window.window, *f.providers));
        QCOMPARE(MessageArea::of(&f.window.window).text(), QStringLiteral("Catalog updated."));
        QCOMPARE(f.status().colors, 3);
        QCOMPARE(f.server.requestCount(QStringLiteral("/mirror") + test::dumpPath(QStringLiteral("colors.csv.gz"))), 1);
    }

    // The user cannot close the dialog while the update runs: the answer comes from the update.
    void escapeAndBarrierLeaveTheDialogOpen()
    {
        Fixture f(800);
        f.server.stall(test::dumpPath(QStringLiteral("colors.csv.gz")), HttpTestServer::Stall::beforeHead);
        QVERIFY(f.window.show());
        QFuture<void> done = updateCatalog(&f.window.window, *f.providers);
        DialogHost &host = DialogHost::of(&f.window.window);
        Dialog *dialog = host.top();
        QVERIFY(dialog);
        QTRY_COMPARE(f.server.requestCount(test::dumpPath(QStringLiteral("colors.csv.gz"))), 1);

        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        test::settle();
        QCOMPARE(host.top(), dialog);
        QVERIFY(!done.isFinished());
        QVERIFY(MessageArea::of(&f.window.window).text().isEmpty());

        // The stalled download runs out of time; only then does the dialog close, with the failure.
        test::await(done);
        QVERIFY(!host.top());
        QVERIFY(MessageArea::of(&f.window.window).text().startsWith(QStringLiteral("Catalog update failed: ")));
    }
};

QTEST_MAIN(TestCatalogUpdate)
#include "tst_catalog_update.moc"
