#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "data/db/database.h"
#include "support/test_support.h"

using namespace kelvara::db;
using kelvara::test::await;
using kelvara::test::failureOf;

class TestDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void smoke()
    {
        QTemporaryDir dir;
        Schema schema;
        schema.version = 1;
        schema.create = [](Connection &c) { c.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")); };
        Database db(dir.filePath(QStringLiteral("a.db")), schema);
        await(db.write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO t VALUES (?1)"), 5); }));
        QCOMPARE(await(db.run([](Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT x FROM t")); })), 5);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
