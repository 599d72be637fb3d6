#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "data/catalog/catalog_dump_reader.h"

namespace {

// A small LDraw library: one part with geometry and names that point at it.
const QHash<QString, QByteArray> &libraryFiles()
{
    // A plate of 40 x 8 x 20 units, its lines as the real files have them.
    static const QHash<QString, QByteArray> files{
        {"parts/3023b.dat", "0 Plate  1 x  2\n0 Name: 3023b.dat\n0 !LDRAW_ORG Part UPDATE 2023-03\n\n"
                            "0 BFC CERTIFY CCW\n"
                            "4 16 -20 0 -10 20 0 -10 20 8 10 -20 8 10\n"},
        // Renamed: the old number draws the new one, with comments and meta lines around it.
        {"parts/3023.dat", "0 ~Moved To 3023b\r\n0 Name: 3023.dat\r\n0 !LDRAW_ORG Part UPDATE 2023-03\r\n\r\n"
                           "0 BFC CERTIFY CCW\r\n0 !HISTORY 2023-06-24 [admin] Official Update 2023-03\r\n\r\n"
                           "0 // Plate  1 x  2\r\n1 16 5 -8 3 1 0 0 0 1 0 0 0 1 3023b.dat\r\n"},
        // An alias turned a quarter about the vertical axis: x and z change places.
        {"parts/3794.dat", "0 =Plate  1 x  2 Turned\n0 Name: 3794.dat\n0 !LDRAW_ORG Part Alias UPDATE 2004-03\n"
                           "1 16 0 0 0 0 0 1 0 1 0 -1 0 0 3023b.dat\n"},
        {"parts/shortcut.dat", "0 =Plate  1 x  2 Shortcut\n0 !LDRAW_ORG Shortcut Alias UPDATE 2004-03\n"
                               "1 16 0 0 0 1 0 0 0 1 0 0 0 1 3023B.DAT\n"},
        // A chain, each step turned: the alias about z (x and y change places), the old name
        // about x (y and z change places).
        {"parts/old.dat", "0 ~Moved to middle\n0 !LDRAW_ORG Part UPDATE 2020-01\n"
                          "1 16 0 0 0 1 0 0 0 0 -1 0 1 0 middle.dat\n"},
        {"parts/middle.dat", "0 =Plate  1 x  2 Standing\n0 !LDRAW_ORG Part Alias UPDATE 2020-01\n"
                             "1 16 0 0 0 0 -1 0 1 0 0 0 0 1 3023b.dat\n"},
        // Names that point at each other, at themselves or at nothing measure nothing.
        {"parts/loopa.dat", "0 ~Moved to loopb\n0 !LDRAW_ORG Part UPDATE 2020-01\n"
                            "1 16 0 0 0 1 0 0 0 1 0 0 0 1 loopb.dat\n"},
        {"parts/loopb.dat", "0 =Loop\n0 !LDRAW_ORG Part Alias UPDATE 2020-01\n"
                            "1 16 0 0 0 1 0 0 0 1 0 0 0 1 loopa.dat\n"},
        {"parts/self.dat", "0 ~Moved to self\n0 !LDRAW_ORG Part UPDATE 2020-01\n"
                           "1 16 0 0 0 1 0 0 0 1 0 0 0 1 self.dat\n"},
        {"parts/gone.dat", "0 ~Moved to nowhere\n0 !LDRAW_ORG Part UPDATE 2020-01\n"
                           "1 16 0 0 0 1 0 0 0 1 0 0 0 1 nowhere.dat\n"},
        // Names that draw more than one part stay out of the table, as before.
        {"parts/twice.dat", "0 =Two Plates\n0 !LDRAW_ORG Part Alias UPDATE 2020-01\n"
                            "1 16 0 0 0 1 0 0 0 1 0 0 0 1 3023b.dat\n"
                            "1 16 0 -8 0 1 0 0 0 1 0 0 0 1 3023b.dat\n"},
        {"parts/drawn.dat", "0 ~Moved to 3023b\n0 !LDRAW_ORG Part UPDATE 2020-01\n"
                            "1 16 0 0 0 1 0 0 0 1 0 0 0 1 3023b.dat\n"
                            "3 16 0 0 0 100 0 0 0 100 0\n"},
        {"parts/unofficial.dat", "0 ~Moved to 3023b\n0 !LDRAW_ORG Unofficial_Part\n"
                                 "1 16 0 0 0 1 0 0 0 1 0 0 0 1 3023b.dat\n"},
    };
    return files;
}

} // namespace

// The part-size tool on a small LDraw library: which names it lists, with which extents.
class TestPartSizesTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void measuresNamesThatPointElsewhere_data();
    void measuresNamesThatPointElsewhere();

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_rows; // part -> "x,y,z" as the table writes it
};

void TestPartSizesTool::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QDir root(m_dir.path());
    for (auto file = libraryFiles().begin(); file != libraryFiles().end(); ++file) {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(file.key())).path()));
        QFile out(root.filePath(file.key()));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file.value()), file.value().size());
    }

    const QString table = root.filePath(QStringLiteral("part_sizes.csv.gz"));
    QProcess tool;
    tool.start(QStringLiteral(KELVARA_PART_SIZES_TOOL), {m_dir.path(), table});
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, qPrintable(errors));

    QFile written(table);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QByteArray text;
    kelvara::catalog::inflateGzip(written.readAll(), 1 << 20,
                                  [&](const char *data, qsizetype size) { text.append(data, size); });
    QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.takeFirst(), QByteArray("part,x,y,z"));
    QCOMPARE(lines.takeLast(), QByteArray());
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype comma = line.indexOf(',');
        QVERIFY2(comma > 0 && !m_rows.contains(QString::fromUtf8(line.left(comma))), line.constData());
        m_rows.insert(QString::fromUtf8(line.left(comma)), QString::fromUtf8(line.mid(comma + 1)));
    }
}

void TestPartSizesTool::measuresNamesThatPointElsewhere_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("extents"); // empty: not in the table

    QTest::newRow("the part itself") << "3023b" << "40,8,20";
    QTest::newRow("renamed, moved by its reference") << "3023" << "40,8,20";
    QTest::newRow("alias, turned by its reference") << "3794" << "20,8,40";
    QTest::newRow("alias of a shortcut") << "shortcut" << "40,8,20";
    QTest::newRow("alias in a chain") << "middle" << "8,40,20";
    QTest::newRow("renamed to an alias, both turns applied") << "old" << "8,20,40";
    QTest::newRow("cycle") << "loopa" << "";
    QTest::newRow("other end of the cycle") << "loopb" << "";
    QTest::newRow("renamed to itself") << "self" << "";
    QTest::newRow("renamed to a missing file") << "gone" << "";
    QTest::newRow("alias of two parts") << "twice" << "";
    QTest::newRow("renamed, drawing more") << "drawn" << "";
    QTest::newRow("not an official part") << "unofficial" << "";
}

void TestPartSizesTool::measuresNamesThatPointElsewhere()
{
    QFETCH(QString, part);
    QFETCH(QString, extents);
    QCOMPARE(m_rows.value(part), extents);
}

QTEST_GUILESS_MAIN(TestPartSizesTool)
#include "tst_part_sizes_tool.moc"
