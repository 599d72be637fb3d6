/*
 * Loads the bundled fonts, checks that the font list file names exactly the font files in the
 * resources, each with its licence text, and checks that each family and weight resolves to the
 * expected face.
 */
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QtTest>

#include "support/test_support.h"
#include "ui/app_fonts.h"

class TestAppFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shipsTheListedFonts();
    void familiesInEveryWeight_data();
    void familiesInEveryWeight();
};

void TestAppFonts::initTestCase()
{
    // Runs before the other tests, so the families are registered before they are resolved; an
    // empty list is the expected result.
    QCOMPARE(kelvara::ui::loadApplicationFonts(), QStringList());
}

void TestAppFonts::shipsTheListedFonts()
{
    const QList<QStringList> families = kelvara::test::listFileEntries(QStringLiteral("tools/assets/fonts.txt"));
    QCOMPARE(families.size(), 3);
    int files = 0;
    // Word 1 of an entry is the family and words 2 onward its weights: words {x, Nunito, 400, 800}
    // expect Nunito-400.ttf and Nunito-800.ttf.
    for (const QStringList &words : families) {
        const QString family = words.at(1);
        for (const QString &weight : words.mid(2)) {
            const QString path = QStringLiteral(":/assets/fonts/%1-%2.ttf").arg(family, weight);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            ++files;
        }
        QVERIFY(QFile::exists(QStringLiteral(":/assets/fonts/OFL-%1.txt").arg(family.toLower())));
    }
    // Equal counts mean no font file ships that the list leaves out.
    QCOMPARE(files, QDir(QStringLiteral(":/assets/fonts")).entryList({QStringLiteral("*.ttf")}).size());
    // The label PDF reads these two by name.
    QVERIFY(QFile::exists(QStringLiteral(":/assets/fonts/Nunito-400.ttf")));
    QVERIFY(QFile::exists(QStringLiteral(":/assets/fonts/Nunito-800.ttf")));
}

void TestAppFonts::familiesInEveryWeight_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("face");

    // Each weight paired with the style name its face reports.
    const QList<QPair<int, QString>> weights{
        {400, "Regular"}, {500, "Medium"}, {600, "SemiBold"}, {700, "Bold"}, {800, "ExtraBold"}};
    for (const QString &family : {QStringLiteral("Nunito"), QStringLiteral("Rubik")}) {
        for (const auto &[weight, face] : weights)
            QTest::newRow(qPrintable(family + QLatin1Char(' ') + QString::number(weight))) << family << weight << face;
    }
    // Fredoka's heaviest face serves its headings at 700 and 800.
    QTest::newRow("Fredoka 700") << "Fredoka" << 700 << "Bold";
    QTest::newRow("Fredoka 800") << "Fredoka" << 800 << "Bold";
}

void TestAppFonts::familiesInEveryWeight()
{
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(QString, face);

    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    // The raw font is the face Qt actually matched, so its style name shows which file served the
    // requested weight.
    const QRawFont raw = QRawFont::fromFont(font);
    QCOMPARE(raw.familyName(), family);
    QCOMPARE(raw.styleName(), face);
}

QTEST_MAIN(TestAppFonts)
#include "tst_app_fonts.moc"
