/*
 * Tests how groupPartFamilies gathers part categories into families. A category's key is the
 * leading run of letters of its name, or the whole name when it starts otherwise. Families follow
 * a fixed rank, then their name. Within a family the member named exactly as the key comes first,
 * then the rest by name. The last test reads families from a catalogue through the repository and
 * feeds their category ids to a part search.
 */
#include <QtTest>

#include "catalog_fixture.h"
#include "data/catalog/catalog_repository.h"
#include "data/catalog/part_families.h"

using namespace kelvara::catalog;
using kelvara::test::await;
using kelvara::test::CatalogFixture;

namespace {

QList<CatalogCategory> categories(const QStringList &names)
{
    // Ids are numbered 1, 2, … by position, so the grouping tests depend only on the names.
    QList<CatalogCategory> list;
    for (qsizetype i = 0; i < names.size(); ++i)
        list.append({int(i + 1), names.at(i)});
    return list;
}

// "Family: member, member | Family: member" for compact comparison.
QString describe(const QList<PartFamily> &families)
{
    QStringList parts;
    for (const PartFamily &family : families) {
        QStringList members;
        for (const CatalogCategory &category : family.categories)
            members.append(category.name);
        parts.append(family.name + QLatin1String(": ") + members.join(QLatin1String(", ")));
    }
    return parts.join(QLatin1String(" | "));
}

} // namespace

class TestPartFamilies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void group_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first word, key member first, then by name")
            << QStringList{"Bricks Sloped", "Bricks", "Bricks Curved"} << "Bricks: Bricks, Bricks Curved, Bricks Sloped";
        QTest::newRow("fixed order, then by name")
            << QStringList{"Wheels", "Technic Pins", "Baseplates", "Tiles", "Technic Beams", "Plates", "Bricks"}
            << "Bricks: Bricks | Plates: Plates | Tiles: Tiles | Technic: Technic Beams, Technic Pins | "
               "Baseplates: Baseplates | Wheels: Wheels";
        QTest::newRow("lone category keeps its full name and loses its rank")
            << QStringList{"Tiles", "Plates Special", "Animals"}
            << "Tiles: Tiles | Animals: Animals | Plates Special: Plates Special";
        QTest::newRow("capitals sort before small letters")
            << QStringList{"Minifig accessories", "Minifig Heads", "Minifig"}
            << "Minifig: Minifig, Minifig Heads, Minifig accessories";
        QTest::newRow("digit or bracket: whole name is the key")
            << QStringList{"[Unknown]", "3D Parts", "3D Parts", "Zz"}
            << "3D Parts: 3D Parts, 3D Parts | Zz: Zz | [Unknown]: [Unknown]";
        QTest::newRow("key ends at the first non-letter")
            << QStringList{"Duplo, Brick", "Duplo Figures", "Duplo-Plates"}
            << "Duplo: Duplo Figures, Duplo, Brick, Duplo-Plates";
        QTest::newRow("empty") << QStringList() << "";
    }
    void group()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QCOMPARE(describe(groupPartFamilies(categories(names))), expected);
    }

    void categoryIdsInMemberOrder()
    {
        const QList<PartFamily> families =
            groupPartFamilies({{7, QStringLiteral("Bricks Sloped")}, {3, QStringLiteral("Bricks")}, {9, QStringLiteral("Bricks Curved")}});
        QCOMPARE(families.size(), 1);
        // The ids follow member order, not id order: 3 for Bricks, 9 for Curved, then 7 for
        // Sloped.
        QCOMPARE(families.first().categoryIds(), (QList<int>{3, 9, 7}));
    }

    void familiesOfCatalogue()
    {
        CatalogFixture catalog;
        CatalogRepository repository(catalog.database());
        // An empty catalogue gives no families rather than a failure.
        QCOMPARE(await(repository.partFamilies()), QList<PartFamily>());

        catalog.fill([](kelvara::db::Connection &c) {
            CatalogFixture::addCategory(c, 11, QStringLiteral("Bricks"));
            CatalogFixture::addCategory(c, 5, QStringLiteral("Bricks Special"));
            CatalogFixture::addCategory(c, 14, QStringLiteral("Plates"));
            CatalogFixture::addCategory(c, 40, QStringLiteral("Bricks Round")); // holds no part
            CatalogFixture::addPart(c, QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 11);
            // This part's name starts with "Tile", but it sits in category 5, so it still belongs
            // to the Bricks family; grouping uses category names only.
            CatalogFixture::addPart(c, QStringLiteral("2555"), QStringLiteral("Tile Special"), 5);
            CatalogFixture::addPart(c, QStringLiteral("3023"), QStringLiteral("Plate 1 x 2"), 14);
        });
        const QList<PartFamily> families = await(repository.partFamilies());
        // "Bricks Round" holds no part and is left out of the families.
        QCOMPARE(describe(families), QStringLiteral("Bricks: Bricks, Bricks Special | Plates: Plates"));
        QCOMPARE(families.first().categoryIds(), (QList<int>{11, 5}));

        // The family's ids narrow the part search.
        const QList<PartSearchResult> hits = await(repository.search(QString(), families.first().categoryIds()));
        QCOMPARE(hits.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPartFamilies)
#include "tst_part_families.moc"
