#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations_delegate.h"
#include "labels/label_uri.h"
#include "ui/where_is/label_input.h"
#include "ui/where_is/where_is_groups.h"

using namespace kelvara;
using namespace kelvara::ui::where_is;
using archive::fixtures::lot;

namespace {

catalog::CatalogColor color(int id, const QString &name)
{
    catalog::CatalogColor c;
    c.id = id;
    c.name = name;
    c.rgb = QStringLiteral("C91A09");
    return c;
}

// A row as the read models make it: a catalogue part for 3001 and 3003 only, colours Red (4),
// Dark Red (59) and black (0, lower case on purpose), anything else unknown to the catalogue.
InventoryRow row(const QString &id, const QString &partNum, int colorId, qint64 quantity,
                 const std::optional<QString> &place, const QString &condition = QStringLiteral("N"))
{
    static const QHash<int, QString> colors{{4, "Red"}, {59, "Dark Red"}, {0, "black"}};
    static const QHash<QString, QString> parts{{"3001", "Brick 2 x 4"}, {"3003", "Brick 2 x 2"}};
    InventoryRow r;
    r.lot = lot(id, partNum, colorId, quantity, place);
    r.lot.condition = condition;
    if (parts.contains(partNum))
        r.part = catalog::CatalogPart{partNum, parts.value(partNum), 11, QString()};
    if (colors.contains(colorId))
        r.color = color(colorId, colors.value(colorId));
    if (place)
        r.locationPath = QStringLiteral("Hall › ") + place->toUpper();
    return r;
}

QList<InventoryRow> inventoryRows()
{
    return {row("a", "3001", 4, 10, "d1"),     row("b", "3001", 4, 5, "d2"),   row("c", "3001", 4, 2, std::nullopt),
            row("d", "3001", 0, 1, "d1"),      row("e", "3001", 1050, 3, "d3"), row("f", "3003", 4, 40, "d2"),
            row("g", "30010", 59, 30, "d4"),   row("h", "3001pr1", 4, 1, "d1", "U"),
            row("i", "973", 0, 100, std::nullopt)};
}

// "part pieces/places: row row ..." per group.
QStringList groupsText(const QList<PartGroup> &groups)
{
    QStringList lines;
    for (const PartGroup &g : groups) {
        QStringList rows;
        for (const InventoryRow &r : g.rows)
            rows.append(r.lot.id);
        lines.append(QStringLiteral("%1 %2/%3: %4").arg(g.partNum).arg(g.pieces).arg(g.places).arg(rows.join(u' ')));
    }
    return lines;
}

const QString uuid = QStringLiteral("3f2a8c1e-5b7d-4e19-9a0c-6d1e2f3a4b5c");

// A step in the search field: "type:" text one character at a time, "paste:" text in one edit at
// the cursor (the end), "enter", "back" (one character deleted at the end).
using Steps = QStringList;

} // namespace

class TestWhereIsSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groups_data();
    void groups();
    void colorLine();
    void labels_data();
    void labels();
    void wholePlaceIds_data();
    void wholePlaceIds();
};

void TestWhereIsSearch::groups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks only") << " \t  " << QStringList{};
    QTest::newRow("nothing matches") << "technic" << QStringList{};
    // Every part whose search text holds both words: 3001 in each colour whose name holds "red"
    // (Red, and #1050 is no colour name), and the parts whose number holds 3001. Within a group
    // the unplaced lot comes after the placed ones of its colour; "Dark Red" before "Red".
    QTest::newRow("3001 red") << "3001 red"
                              << QStringList{"30010 30/1: g", "3001 17/3: a b c", "3001pr1 1/1: h"};
    // "3001" is the whole text: its group first, before parts with more pieces.
    QTest::newRow("an exact part number first")
        << " 3001 " << QStringList{"3001 21/4: e a b c d", "30010 30/1: g", "3001pr1 1/1: h"};
    QTest::newRow("any case") << "3001PR1" << QStringList{"3001pr1 1/1: h"};
    // Typed in full width, as an East Asian input method does by default: read as plain digits
    // and letters, the exact part number first as ever.
    QTest::newRow("a part number in full width")
        << "\uFF13\uFF10\uFF10\uFF11" << QStringList{"3001 21/4: e a b c d", "30010 30/1: g", "3001pr1 1/1: h"};
    QTest::newRow("a name and size in full width")
        << "\uFF42\uFF52\uFF49\uFF43\uFF4B \uFF12\u00D7\uFF14" << QStringList{"3001 21/4: e a b c d"};
    // By the catalogue name; d1 holds two of its lots and counts once.
    QTest::newRow("a place holding two lots counts once")
        << "brick 2 x 4" << QStringList{"3001 21/4: e a b c d"};
    QTest::newRow("a place path") << "hall › d2" << QStringList{"3003 40/1: f", "3001 5/1: b"};
    QTest::newRow("most pieces first") << "black" << QStringList{"973 100/1: i", "3001 1/1: d"};
}

void TestWhereIsSearch::groups()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(groupsText(groupRows(inventoryRows(), text)), expected);
}

void TestWhereIsSearch::colorLine()
{
    const auto l = l10n::AppLocalizations::delegate.load(l10n::AppLocale::fromString(QStringLiteral("en"))).result();
    QCOMPARE(lotColorLine(*l, row("a", "3001", 4, 1, "d1")), QStringLiteral("Red"));
    QCOMPARE(lotColorLine(*l, row("a", "3001", 4, 1, "d1", "U")), QStringLiteral("Red · Used"));
    QCOMPARE(lotColorLine(*l, row("a", "3001", 1050, 1, std::nullopt, "U")), QStringLiteral("#1050 · Used"));
}

void TestWhereIsSearch::labels_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("left");

    const QString label = labels::LabelUri::forLocation(uuid);
    QTest::newRow("pasted") << Steps{"paste:" + label} << QStringList{uuid} << "";
    QTest::newRow("pasted with blanks, scheme and host in capitals")
        << Steps{"paste:  KELVARA://LOC/" + uuid + " "} << QStringList{uuid} << "";
    QTest::newRow("pasted with a short id") << Steps{"paste:kelvara://loc/a"} << QStringList{"a"} << "";
    // A scanner that types: nothing until the id is whole, then at once; what follows is typed
    // into the cleared field.
    QTest::newRow("typed until complete") << Steps{"type:" + label} << QStringList{uuid} << "";
    QTest::newRow("typed, then more") << Steps{"type:" + label + "3001"} << QStringList{uuid} << "3001";
    QTest::newRow("typed with a short id, then Enter")
        << Steps{"type:kelvara://loc/a7", "enter"} << QStringList{"a7"} << "";
    QTest::newRow("typed with a short id, no Enter")
        << Steps{"type:kelvara://loc/a7"} << QStringList{} << "kelvara://loc/a7";
    QTest::newRow("typed half an id, then the rest pasted")
        << Steps{"type:kelvara://loc/" + uuid.left(8), "paste:" + uuid.mid(8)} << QStringList{uuid} << "";
    QTest::newRow("a character deleted from a short id opens nothing")
        << Steps{"paste:kelvara://loc/ab/c", "back"} << QStringList{} << "kelvara://loc/ab/";
    // The id as the archive writes it, in lower case.
    QTest::newRow("typed in capitals") << Steps{"type:KELVARA://LOC/" + uuid.toUpper()} << QStringList{uuid} << "";
    QTest::newRow("malformed escape") << Steps{"paste:kelvara://loc/%zz", "enter"} << QStringList{}
                                      << "kelvara://loc/%zz";
    QTest::newRow("escape cut short, typed") << Steps{"type:kelvara://loc/%2", "enter"} << QStringList{}
                                             << "kelvara://loc/%2";
    QTest::newRow("extra segments") << Steps{"paste:kelvara://loc/" + uuid + "/x", "enter"} << QStringList{}
                                    << "kelvara://loc/" + uuid + "/x";
    QTest::newRow("another host") << Steps{"paste:kelvara://link/" + uuid} << QStringList{}
                                   << "kelvara://link/" + uuid;
    QTest::newRow("plain text, then Enter") << Steps{"type:3001 red", "enter"} << QStringList{} << "3001 red";
    QTest::newRow("two labels in a row") << Steps{"paste:" + label, "type:" + label} << QStringList{uuid, uuid}
                                         << "";
}

void TestWhereIsSearch::labels()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, opened);
    QFETCH(QString, left);

    QString field;
    QStringList actual;
    const auto edit = [&](const QString &after) {
        const std::optional<QString> id = labelOnEdit(field, after);
        field = after;
        if (id) {
            actual.append(*id);
            field.clear();
        }
    };
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("type:"))) {
            for (const QChar c : step.mid(5))
                edit(field + c);
        } else if (step.startsWith(QLatin1String("paste:"))) {
            edit(field + step.mid(6));
        } else if (step == QLatin1String("back")) {
            edit(field.chopped(1));
        } else if (step == QLatin1String("enter")) {
            if (const std::optional<QString> id = labelOnSubmit(field)) {
                actual.append(*id);
                field.clear();
            }
        }
    }
    QCOMPARE(actual, opened);
    QCOMPARE(field, left);
}

void TestWhereIsSearch::wholePlaceIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("whole");
    QTest::newRow("uuid") << uuid << true;
    QTest::newRow("upper case") << uuid.toUpper() << true;
    QTest::newRow("one digit short") << uuid.chopped(1) << false;
    QTest::newRow("in braces") << "{" + uuid + "}" << false;
    QTest::newRow("not hexadecimal") << QString(uuid).replace(u'a', u'g') << false;
    QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000" << false;
    QTest::newRow("short") << "a" << false;
}

void TestWhereIsSearch::wholePlaceIds()
{
    QFETCH(QString, id);
    QFETCH(bool, whole);
    QCOMPARE(isWholePlaceId(id), whole);
}

QTEST_MAIN(TestWhereIsSearch)
#include "tst_where_is_search.moc"
