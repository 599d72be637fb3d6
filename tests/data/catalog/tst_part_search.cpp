#include <QtTest>

#include <tuple>

#include <QFile>

#include "catalog_fixture.h"
#include "catalog_test_dump.h"
#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/catalog_importer.h"
#include "data/catalog/catalog_repository.h"
#include "data/catalog/catalog_settings.h"
#include "data/catalog/part_ranking.h"
#include "data/catalog/part_search.h"

using namespace kelvara::catalog;
using kelvara::test::await;

Q_DECLARE_METATYPE(kelvara::catalog::HitClass)
using kelvara::test::CatalogFixture;

namespace {

QStringList partNums(const QList<PartSearchResult> &hits)
{
    QStringList nums;
    for (const PartSearchResult &hit : hits)
        nums.append(hit.part.partNum);
    return nums;
}

// What stands between the `count`-th word of a name and the next one, in its normalised text.
QString betweenWords(const QString &name, qsizetype count)
{
    const QString text = normalizeSearchText(name);
    static const QRegularExpression word("[\\p{L}\\p{N}\\p{M}]+(?:\\.[0-9][\\p{L}\\p{N}]*)*");
    QRegularExpressionMatchIterator it = word.globalMatch(text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count && it.hasNext(); ++i)
        end = it.next().capturedEnd();
    return it.hasNext() ? text.mid(end, it.next().capturedStart() - end) : QString();
}

// The class of a hit, worked out here from its number and name: 0 numbered like the text, 1 named
// like it, 2 named by two or more of the words in any order and then anything, 3 holding the words
// next to each other in their order, 4 holding them all, 5 any other hit. One word with a digit is
// the start of a part number: 2 to 4 do not apply. Then its place in the class: 0 first, 1 after
// (a name not written as typed; a head followed by a word, not by a number, "with" or a bracket).
std::pair<int, int> hitClass(const QString &partNum, const QString &name, const QString &typed,
                             const QStringList &words)
{
    if (partNum.toLower() == typed.toLower())
        return {0, 0};
    const QStringList named = nameWords(name);
    if (named == words)
        return {1, normalizeSearchText(name).simplified() == normalizeSearchText(typed).simplified() ? 0 : 1};
    if (words.size() == 1 && words.first().contains(QRegularExpression("[0-9]")))
        return {5, 0};
    for (const QString &word : words) {
        if (!named.contains(word))
            return {5, 0};
    }
    QStringList head = named.mid(0, words.size());
    QStringList typedWords = words;
    std::sort(head.begin(), head.end());
    std::sort(typedWords.begin(), typedWords.end());
    if (words.size() >= 2 && head == typedWords) {
        const QRegularExpression digit("[0-9]");
        const bool described = named.size() == words.size() || named.mid(0, words.size()).join(' ').contains(digit)
            || named.at(words.size()) == "with" || named.at(words.size()) == "without"
            || digit.match(named.at(words.size())).capturedStart() == 0
            || betweenWords(name, words.size()).contains(QRegularExpression("[\\[(]"));
        return {2, described ? 0 : 1};
    }
    for (qsizetype i = 0; i + words.size() <= named.size(); ++i) {
        if (named.mid(i, words.size()) == words)
            return {3, 0};
    }
    return {4, 0};
}

// Whether a part number is that of a printed or decorated part.
bool decorated(const QString &partNum)
{
    static const QRegularExpression pattern("^([0-9]+[a-z]?)(?:pr|pat|pb|px|ps|p)[0-9]");
    return pattern.match(partNum.toLower()).hasMatch();
}

// The order of full-text hits, worked out here the long way over every hit: the class, a part
// before printed ones, the place in the class, the part in the most inventory lines (summed over
// its colours; none after all counted), then the rank, the length of the part number and the number.
using HitKey = std::tuple<int, bool, int, qint64, double, qint64, QString>;

QStringList expectedOrder(kelvara::db::Database &database, const QString &text, const QList<int> &categories)
{
    const QString fts = buildFtsQuery(text).value();
    const QString typed = text.trimmed();
    const QStringList words = searchWords(typed);
    QStringList ids;
    for (int id : categories)
        ids << QString::number(id);
    const QString filter = categories.isEmpty() ? QString()
                                                : QStringLiteral(" AND p.category_id IN (%1)").arg(ids.join(','));
    QList<HitKey> keys = await(database.run([=](kelvara::db::Connection &c) {
        QList<HitKey> keys;
        c.query(QStringLiteral("SELECT p.part_num, p.name, bm25(parts_fts), "
                               "(SELECT SUM(num_inventories) FROM part_colors pc WHERE pc.part_num = p.part_num) "
                               "FROM parts_fts f JOIN parts p ON p.part_num = f.part_num WHERE parts_fts MATCH ?1")
                    + filter,
                [&](kelvara::db::Statement &row) {
                    const QString partNum = row.text(0);
                    const qint64 uses = row.isNull(3) ? -1 : row.integer(3);
                    const auto [hitClassOf, later] = hitClass(partNum, row.text(1), typed, words);
                    keys.append({hitClassOf, decorated(partNum), later, -uses, row.real(2), partNum.size(), partNum});
                },
                fts);
        return keys;
    }));
    std::sort(keys.begin(), keys.end());
    QStringList nums;
    for (qsizetype i = 0; i < keys.size() && i < CatalogRepository::searchLimit; ++i)
        nums.append(std::get<6>(keys.at(i)));
    return nums;
}

} // namespace

class TestPartSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_catalog.fill([](kelvara::db::Connection &c) {
            CatalogFixture::addCategory(c, 11, QStringLiteral("Bricks"));
            CatalogFixture::addCategory(c, 14, QStringLiteral("Plates"));
            CatalogFixture::addPart(c, QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 11);
            CatalogFixture::addPart(c, QStringLiteral("30010"), QStringLiteral("Panel 1 x 2 x 3 with Window"), 11);
            CatalogFixture::addPart(c, QStringLiteral("3001a"), QStringLiteral("Brick 2 x 4 without Cross Supports"), 11);
            CatalogFixture::addPart(c, QStringLiteral("3020"), QStringLiteral("Plate 2 x 4"), 14);
            CatalogFixture::addPart(c, QStringLiteral("3023"), QStringLiteral("Plate 1 x 2"), 14);
            CatalogFixture::addPart(c, QStringLiteral("2x4-sticker"), QStringLiteral("Sticker Sheet"), 99);
            CatalogFixture::addPart(c, QStringLiteral("99.5b"), QStringLiteral("Écusson Château Fort"), 14);
            CatalogFixture::addPart(c, QStringLiteral("bb1234"), QStringLiteral("Brick, Modified 2 x 2"), 11);
            CatalogFixture::addPart(c, QStringLiteral("Bb12"), QStringLiteral("Brick Bb12 Bb12 Bb12 Bb12"), 11);
            CatalogFixture::addPart(c, QStringLiteral("bB12x"), QStringLiteral("Brick bb12 bb12 bb12 bb12"), 11);
            // Capitalised neighbours of "aB1" that the look-up for "ab1" must step over.
            CatalogFixture::addPart(c, QStringLiteral("AB1x"), QStringLiteral("Tile Special"), 99);
            CatalogFixture::addPart(c, QStringLiteral("Ab2"), QStringLiteral("Tile Special"), 99);
            CatalogFixture::addPart(c, QStringLiteral("AbC1"), QStringLiteral("Tile Special"), 99);
            CatalogFixture::addPart(c, QStringLiteral("aB1"), QStringLiteral("Tile Special Long Name"), 99);
            // A word between the typed words ranks better than the words in order: the round tile
            // outranks the more used one.
            CatalogFixture::addPart(c, QStringLiteral("1126"), QStringLiteral("Tile Round 1 x 2"), 19);
            CatalogFixture::addPart(c, QStringLiteral("3069b"), QStringLiteral("Tile 1 x 2 with Groove"), 19);
            // The typed words as whole words next to each other, apart, or only as the start of a
            // word or of a part number, each class more used than the one before.
            CatalogFixture::addPart(c, QStringLiteral("4519"), QStringLiteral("Technic Axle 3"), 46);
            CatalogFixture::addPart(c, QStringLiteral("3941"), QStringLiteral("Round Cylinder with Axle Hole"), 20);
            CatalogFixture::addPart(c, QStringLiteral("a32"), QStringLiteral("Technic Axle 32 Notched"), 46);
            CatalogFixture::addPart(c, QStringLiteral("2780"), QStringLiteral("Technic Pin with Friction"), 53);
            CatalogFixture::addPart(c, QStringLiteral("62462"), QStringLiteral("Technic Pin Connector Round"), 12);
            CatalogFixture::addPart(c, QStringLiteral("6536"), QStringLiteral("Technic Axle and Pin Connector"), 12);
            CatalogFixture::addPart(c, QStringLiteral("32054"), QStringLiteral("Technic Pinhole Connector"), 12);
            // A plain head, a head of another kind and printed heads, these the more used; a number
            // inside a decimal, and the same number as a word of a less used name.
            CatalogFixture::addPart(c, QStringLiteral("3626c"), QStringLiteral("Minifig Head [Plain] [Hollow Stud]"), 60);
            CatalogFixture::addPart(c, QStringLiteral("19729"), QStringLiteral("Minifig Head Special, Cube [Plain]"), 60);
            CatalogFixture::addPart(c, QStringLiteral("3626cpr0001"), QStringLiteral("Minifig Head with Smile print"), 60);
            CatalogFixture::addPart(c, QStringLiteral("3626cpr0002"), QStringLiteral("Minifig Head with Frown print"), 60);
            CatalogFixture::addPart(c, QStringLiteral("32009"), QStringLiteral("Technic Beam 1 x 11.5 Double Bent"), 51);
            CatalogFixture::addPart(c, QStringLiteral("64178"), QStringLiteral("Technic Beam Frame with 5 Holes"), 51);
            // Names that differ only in an accent, the one written as typed the less used.
            CatalogFixture::addPart(c, QStringLiteral("2835pr0071"), QStringLiteral("Tile with 'à' print"), 19);
            CatalogFixture::addPart(c, QStringLiteral("2835pr0073"), QStringLiteral("Tile with 'ä' print"), 19);
            // A full-text row whose part is missing ranks high but is never a hit.
            c.execute(QStringLiteral("INSERT INTO parts_fts (part_num, terms) VALUES ('ghost', 'ghost brick brick')"));
            CatalogFixture::addElement(c, QStringLiteral("300121"), QStringLiteral("3001"), 4);
            CatalogFixture::addElement(c, QStringLiteral("300101"), QStringLiteral("3001"), 15);
            CatalogFixture::addElement(c, QStringLiteral("4211001"), QStringLiteral("3023"), 71);
            CatalogFixture::addElement(c, QStringLiteral("302301"), QStringLiteral("3023"), 15);
            // Inventory lines per part and colour: 3023 is the most used, 3001a and 30010 more than
            // 3001, 3020 is never counted.
            c.execute(QStringLiteral("INSERT INTO part_colors VALUES ('3023', 15, 900), ('3023', 71, 50), "
                                     "('99.5b', 0, 12), ('3001', 4, 400), ('3001a', 0, 600), ('30010', 0, 500), "
                                     "('3069b', 15, 2000), ('3069b', 0, 89), ('1126', 15, 40), ('4519', 0, 10), "
                                     "('3941', 0, 3000), ('a32', 0, 5000), ('2780', 0, 100), ('62462', 0, 500), "
                                     "('6536', 0, 1000), ('32054', 0, 9000), ('3626c', 0, 10), ('19729', 0, 900), "
                                     "('3626cpr0001', 0, 300), ('3626cpr0002', 0, 200), ('32009', 0, 800), "
                                     "('64178', 0, 10), ('2835pr0071', 0, 50), ('2835pr0073', 0, 5)"));
        });
    }

    void normalizeSearchText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaced size") << "Brick 2 x 4" << "brick 2x4";
        QTest::newRow("capital X") << "2X4" << "2x4";
        QTest::newRow("space before digit only") << "2 x4" << "2x4";
        QTest::newRow("three dimensions") << "1 x 2 x 3" << "1x2x3";
        QTest::newRow("tab and several blanks") << "6\t x  8" << "6x8";
        QTest::newRow("no digit after x") << "2 x Brick" << "2 x brick";
        QTest::newRow("a size being typed") << "Brick 1 x " << "brick 1x";
        QTest::newRow("a size of three being typed") << "1 x 2 X" << "1x2x";
        QTest::newRow("no digit before x") << "x 4" << "x 4";
        QTest::newRow("accents lower-cased, kept") << "ÉCUSSON 2 X 2" << "écusson 2x2";
        QTest::newRow("times sign") << "1\u00D71 and 2 \u00D7 4" << "1x1 and 2x4";
        QTest::newRow("times sign without a size") << "2 \u00D7 Brick" << "2 \u00D7 brick";
        QTest::newRow("full width") << "\uFF22\uFF32\uFF29\uFF23\uFF2B\u3000\uFF12\u00D7\uFF14"
                                    << "brick 2x4";
        QTest::newRow("empty") << "" << "";
    }
    void normalizeSearchText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(kelvara::catalog::normalizeSearchText(text), expected);
    }

    // A text once folded folds to itself: the index and the search fold names and typed words
    // once, and what is typed may be a name copied from the program.
    void foldingTwiceChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("dotted capital I with a mark below") << QStringLiteral("\u0130\u0316stanbul");
        QTest::newRow("dotted capital I with a mark that composes") << QStringLiteral("\u0130\u0323");
        QTest::newRow("a symbol folding to capitals") << QStringLiteral("\u2121 \u3392");
        QTest::newRow("Greek upsilon with hook") << QStringLiteral("\u03D2\u03D3\u03D4");
        QTest::newRow("modifier capitals") << QStringLiteral("\u1D2C\u1D2D");
        QTest::newRow("characters that widen") << QStringLiteral("\uFDFA \u00BD \uFB03 \u2474");
        QTest::newRow("full width") << QStringLiteral("\uFF22\uFF32\uFF29\uFF23\uFF2B\u3000\uFF12\u00D7\uFF14");
        QTest::newRow("title case digraph") << QStringLiteral("\u01C5\u01C4");
        QTest::newRow("letter and marks out of order") << QStringLiteral("e\u0301\u0323 o\u0308\u0304");
        QTest::newRow("Hangul letters") << QStringLiteral("\u1100\u1161\u11A8 \u3131\u314F");
        QTest::newRow("sharp s and ligatures") << QStringLiteral("STRASSE Stra\u00DFe \u1E9E \uFB01");
    }
    void foldingTwiceChangesNothing()
    {
        QFETCH(QString, text);
        const QString once = kelvara::catalog::normalizeSearchText(text);
        QCOMPARE(kelvara::catalog::normalizeSearchText(once), once);
    }

    // The compatibility form is read in pieces that start afresh: the result is the form of the
    // whole text, and a long text of characters that widen is folded character by character.
    void compatibilityFoldInPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("characters that widen")
            << QStringLiteral("\uFDFA\u00BD\uFB03\u2474").repeated(500) + QStringLiteral(" brick");
        QTest::newRow("letters and their marks") << QStringLiteral("e\u0301\u0323a\u0308\u0304\u00C5\u212B").repeated(300);
        QTest::newRow("marks after a character that widens") << QStringLiteral("\u00BD\u0301\uFB03\u0323").repeated(300);
        QTest::newRow("Hangul syllables and letters")
            << QStringLiteral("\uAC00\u11A8\u1100\u1161\u11A8\u3131\u314F\uFFA1\uFFC2").repeated(300);
        QTest::newRow("Thai and Lao vowels, kana voicing")
            << QStringLiteral("\u0E01\u0E33\u0E9A\u0EB3\u30AB\uFF9E\uFF76\uFF9E").repeated(300);
        QTest::newRow("Indic vowels that compose") << QStringLiteral("\u0B47\u0B3E\u09C7\u09D7\u0DD9\u0DCF").repeated(300);
        QTest::newRow("ten marks on each letter")
            << (QStringLiteral("a") + QStringLiteral("\u0316\u0301\u0323\u0308").repeated(3)).repeated(300);
        QTest::newRow("plain text") << QStringLiteral("Brick 2 x 4 ").repeated(300);
    }
    void compatibilityFoldInPieces()
    {
        QFETCH(QString, text);
        QCOMPARE(kelvara::catalog::foldCompatibility(text), text.normalized(QString::NormalizationForm_KC));
    }

    // What is typed is cut before it is folded: a pasted text of 100,000 characters that widen is
    // read as its first 400 folded.
    void typedTextCutBeforeFolding()
    {
        QCOMPARE(kelvara::catalog::typedSearchText(QString(100000, QChar(0x2474))), QStringLiteral("(1)").repeated(400));
        QCOMPARE(kelvara::catalog::typedSearchText(QStringLiteral("  \uFF22\uFF32\uFF29\uFF23\uFF2B  ")),
                 QStringLiteral("brick"));
        // A character of two units is not cut in half.
        const QString pair = QStringLiteral("\U0001D400");
        QCOMPARE(kelvara::catalog::typedSearchText(QString(399, QLatin1Char('a')) + pair),
                 QString(399, QLatin1Char('a')));
    }

    void longTextFoldedCharacterByCharacter()
    {
        // A pasted text of 32,767 characters that widen eighteen times: the whole form would take
        // seconds. Each character folds on its own.
        const QChar widening(0xFDFA);
        const QString folded = kelvara::catalog::foldCompatibility(QString(32767, widening));
        QCOMPARE(folded, QString(widening).normalized(QString::NormalizationForm_KC).repeated(32767));
    }

    void buildFtsQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("words and size") << "Brick 2 x 4" << R"("brick"* AND "2x4"*)";
        QTest::newRow("size prefix") << "2x" << R"("2x"*)";
        // A number among other words is whole, or the start of the part number; alone, a prefix.
        QTest::newRow("punctuation splits") << "3001-pr.12"
                                            << R"(("3001" OR ^"3001"*) AND "pr"* AND ("12" OR ^"12"*))";
        QTest::newRow("a number alone") << "3001" << R"("3001"*)";
        QTest::newRow("a number twice is alone") << "3001 3001" << R"("3001"*)";
        QTest::newRow("a size is no number") << "axle 3 2x" << R"("axle"* AND ("3" OR ^"3"*) AND "2x"*)";
        QTest::newRow("full width") << "\uFF34\uFF49\uFF4C\uFF45\u3000\uFF11\u00D7\uFF11" << R"("tile"* AND "1x1"*)";
        // Letters as the index holds them: accents taken off as its tokenizer takes them off.
        QTest::newRow("accent taken off") << "Écusson" << R"("ecusson"*)";
        QTest::newRow("accent inside a word") << "Würstchen" << R"("wurstchen"*)";
        QTest::newRow("accents written apart") << "Wu\u0308rstchen Cafe\u0301" << R"("wurstchen"* AND "cafe"*)";
        QTest::newRow("two accents on a letter kept") << "Ǖber" << R"("ǖber"*)";
        QTest::newRow("a letter of its own") << "Øresund" << R"("øresund"*)";
        QTest::newRow("letters outside the Latin script") << "日本語" << R"("日本語"*)";
        // A number with a decimal point is one word.
        QTest::newRow("decimal") << "beam 11.5" << R"("beam"* AND ("11.5" OR ^"11.5"*))";
        QTest::newRow("quotes cannot escape the phrase") << "a\"b OR c*" << R"("a"* AND "b"* AND "or"* AND "c"*)";
        QTest::newRow("punctuation only") << "-- ., !" << "";
        QTest::newRow("accented letters only") << "ÉÈ" << R"("ee"*)";
        QTest::newRow("symbols only") << "\u00B0\u2014\u00AE" << "";
        QTest::newRow("blanks") << "   " << "";
        // The work of one search is bounded.
        QTest::newRow("repeated words count once") << "Brick 2x4 brick BRICK 2 x 4" << R"("brick"* AND "2x4"*)";
        QString many;
        QString forty;
        for (int i = 0; i < 60; ++i) {
            many += QStringLiteral("w%1 ").arg(i);
            if (i < kelvara::catalog::maxSearchWords)
                forty += QStringLiteral("\"w%1\"* AND ").arg(i);
        }
        QTest::newRow("at most forty words") << many << forty.chopped(5);
        QTest::newRow("at most 400 characters") << QString(1000, QLatin1Char('a'))
                                                << QLatin1Char('"') + QString(400, QLatin1Char('a')) + "\"*";
        QTest::newRow("longest part name unchanged")
            << "Torso, Dual Molded Arms with Jacket, Black Straps, Utility Belt, Dark Purple Shirt with Bright Pink "
               "Prowler Logo, Silver Backpack, Silver Weapons on Arms print, Medium Lavender Sleeves Pattern, Pearl "
               "Titanium Arms and Hands"
            << R"("torso"* AND "dual"* AND "molded"* AND "arms"* AND "with"* AND "jacket"* AND "black"* AND )"
               R"("straps"* AND "utility"* AND "belt"* AND "dark"* AND "purple"* AND "shirt"* AND "bright"* AND )"
               R"("pink"* AND "prowler"* AND "logo"* AND "silver"* AND "backpack"* AND "weapons"* AND "on"* AND )"
               R"("print"* AND "medium"* AND "lavender"* AND "sleeves"* AND "pattern"* AND "pearl"* AND )"
               R"("titanium"* AND "and"* AND "hands"*)";
    }
    void buildFtsQuery()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> query = kelvara::catalog::buildFtsQuery(text);
        if (expected.isEmpty())
            QVERIFY(!query);
        else
            QCOMPARE(query.value_or(QStringLiteral("<none>")), expected);
    }

    void exactNameQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("exactName"); // empty: none
        QTest::newRow("two words") << "Tile 1 x 2" << R"("1x2 tile 1x2" OR "x2 tile 1x2" OR "2 tile 1x2")";
        QTest::newRow("one word") << "brick" << R"("brick brick")";
        QTest::newRow("a size of three") << "1X2X3"
                                         << R"("1x2x3 1x2x3" OR "x2x3 1x2x3" OR "2x3 1x2x3" OR "x3 1x2x3" OR "3 1x2x3")";
        QTest::newRow("repeats kept") << "brick 2x4 brick" << R"("brick brick 2x4 brick")";
        QTest::newRow("an x that is no size") << "2x plate" << R"("plate 2x plate")";
        QTest::newRow("a decimal last") << "Beam 1 x 11.5"
                                        << R"("1x11.5 beam 1x11.5" OR "x11.5 beam 1x11.5" OR "11.5 beam 1x11.5")";
        QTest::newRow("punctuation only") << "-- !" << "";
        QString many;
        for (int i = 0; i <= kelvara::catalog::maxSearchWords; ++i)
            many += QStringLiteral("w%1 ").arg(i);
        QTest::newRow("more words than a search takes") << many << "";
    }
    void exactNameQuery()
    {
        QFETCH(QString, text);
        QFETCH(QString, exactName);
        QCOMPARE(buildExactNameQuery(searchWords(text)).value_or(QString()), exactName);
    }

    // How close a name comes to the typed words, read from both as the index holds them.
    void wordsClass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<HitClass>("expected");
        QTest::newRow("the name but for a description") << "technic pin" << "Technic Pin without Friction Ridges"
                                                        << HitClass::head;
        QTest::newRow("the name in another order") << "plate 1x1 round" << "Plate Round 1 x 1 with Solid Stud"
                                                   << HitClass::head;
        QTest::newRow("the name, a size written three ways")
            << "tile 1 \u00D7 1" << "Tile 1x1 with Groove" << HitClass::head;
        QTest::newRow("the words begin the name, another word follows")
            << "technic pin" << "Technic Pin Connector Round [Slotted]" << HitClass::head;
        QTest::newRow("the words begin the name, a bracket follows")
            << "minifig head" << "Minifig Head [Plain] [Hollow Stud]" << HitClass::head;
        QTest::newRow("the words begin the name in another order, more follow")
            << "brick 1x1 round" << "Brick Round 1 x 1 Open Stud" << HitClass::head;
        QTest::newRow("next to each other, not first") << "technic pin" << "Beam with Technic Pin"
                                                       << HitClass::together;
        QTest::newRow("next to each other after another word")
            << "plate 1x1 round" << "Plant, Plate 1 x 1 Round with 3 Leaves" << HitClass::together;
        QTest::newRow("a number next to a word") << "axle 3" << "Technic Axle 3" << HitClass::together;
        QTest::newRow("one word is no head") << "tile" << "Tile with Clip" << HitClass::together;
        QTest::newRow("the name in another order, no description") << "2x4 brick" << "Brick 2 x 4"
                                                                   << HitClass::head;
        QTest::newRow("four words in another order") << "tile round 2x2 inverted"
                                                     << "Tile 2 x 2 Round Inverted with Stud" << HitClass::head;
        QTest::newRow("four words in another order, no description")
            << "tile round 2x2 inverted" << "Tile 2 x 2 Round Inverted" << HitClass::head;
        QTest::newRow("the first words but one") << "tile round 2x2 inverted" << "Tile 2 x 2 Round Half Inverted"
                                                 << HitClass::apart;
        QTest::newRow("apart") << "tile 1x1" << "Tile Round 1 x 1" << HitClass::apart;
        QTest::newRow("one word only in the description") << "tile groove" << "Tile 1 x 2 with Groove"
                                                          << HitClass::apart;
        QTest::newRow("another order, then another word") << "1x2 tile" << "Tile 1 x 2 Grille" << HitClass::head;
        QTest::newRow("another order, not first") << "1x2 tile" << "Plate 1 x 2 with Tile" << HitClass::apart;
        QTest::newRow("accents taken off the name") << "chateau fort" << "Écusson Château Fort"
                                                    << HitClass::together;
        QTest::newRow("a number is no start of a longer one") << "axle 3" << "Technic Axle 32" << HitClass::other;
        QTest::newRow("a number is no piece of a size") << "axle 3" << "Technic Brick 1 x 3 with Axle Hole"
                                                        << HitClass::other;
        QTest::newRow("the start of a word") << "technic pin" << "Technic Pinhole" << HitClass::other;
        QTest::newRow("a number is no piece of a decimal") << "technic beam 5" << "Technic Beam 1 x 11.5 Double Bent"
                                                           << HitClass::other;
        QTest::newRow("a decimal is a word") << "beam 11.5" << "Technic Beam 11.5 Bent" << HitClass::together;
        QTest::newRow("a decimal is not its whole part") << "beam 11" << "Technic Beam 11.5 Bent" << HitClass::other;
    }
    void wordsClass()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(HitClass, expected);
        QCOMPARE(kelvara::catalog::wordsClass(searchWords(text), name), expected);
    }

    // The words of a name are the tokens the full-text index holds for it, but for a number with a
    // decimal point, which is one word: read back from the index itself.
    void wordsAsTheIndexHoldsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("an accent inside a word") << "Würstchen Stand" << QStringList{"wurstchen", "stand"};
        QTest::newRow("accents written apart") << "Wu\u0308rstchen cafe\u0301" << QStringList{"wurstchen", "cafe"};
        QTest::newRow("capitals with accents") << "ÉCUSSON Château" << QStringList{"ecusson", "chateau"};
        QTest::newRow("two accents on one letter kept") << "Ǖ ḗ ộ" << QStringList{"ǖ", "ḗ", "ộ"};
        QTest::newRow("dotted capital I") << "İstanbul" << QStringList{"istanbul"};
        QTest::newRow("letters of their own") << "Ø15 Œuvre Straße" << QStringList{"ø15", "œuvre", "straße"};
        QTest::newRow("a mark the tokenizer splits at") << "a\u0338b" << QStringList{"a", "b"};
        QTest::newRow("marks inside a word dropped") << "x\u0323\u0307y" << QStringList{"xy"};
        QTest::newRow("Greek accents kept, final sigma folded") << "Σίσυφος" << QStringList{"σίσυφοσ"};
        QTest::newRow("characters that widen") << "½ ﬃ ⑴" << QStringList{"1", "2", "ffi", "1"};
        QTest::newRow("full width") << "ＢＲＩＣＫ ２×４" << QStringList{"brick", "2x4"};
        QTest::newRow("a degree sign is no word") << "Slope 45° 2 x 2" << QStringList{"slope", "45", "2x2"};
        QTest::newRow("decimals") << "Beam 1 x 11.5, 0.5 and 2." << QStringList{"beam", "1x11.5", "0.5", "and", "2"};
        QTest::newRow("decimal with an accent near") << "Béam 11.5" << QStringList{"beam", "11.5"};
        QTest::newRow("other scripts") << "日本語 Кирпич" << QStringList{"日本語", "кирпич"};
    }
    void wordsAsTheIndexHoldsThem()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, words);
        QCOMPARE(nameWords(name), words);
        CatalogFixture catalogue;
        catalogue.fill([&](kelvara::db::Connection &c) { CatalogFixture::addPart(c, QStringLiteral("p"), name, 1); });
        const QStringList tokens = await(catalogue.database()->run([](kelvara::db::Connection &c) {
            c.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.tokens USING fts5vocab(main, parts_fts, instance)"));
            QStringList tokens;
            c.query(QStringLiteral("SELECT term FROM temp.tokens ORDER BY offset"),
                    [&](kelvara::db::Statement &row) { tokens.append(row.text(0)); });
            return tokens;
        }));
        // The part number, the lower-cased name, then the normalised name, which the words are.
        const QStringList normalised = words.join(' ').replace('.', ' ').split(' ');
        QVERIFY2(tokens.size() > normalised.size(), qPrintable(tokens.join(' ')));
        QCOMPARE(tokens.mid(tokens.size() - normalised.size()), normalised);
    }

    void partImageUrl_data()
    {
        QTest::addColumn<QString>("partNum");
        QTest::addColumn<int>("colorId"); // -1: none
        QTest::addColumn<QString>("elementId"); // empty: none
        QTest::addColumn<QString>("path");
        QTest::newRow("no colour") << "3001" << -1 << "" << "/ldraw/0/3001.png";
        QTest::newRow("colour") << "3001" << 4 << "" << "/ldraw/4/3001.png";
        QTest::newRow("element wins over colour") << "3001" << 4 << "300121" << "/elements/300121.jpg";
        QTest::newRow("dot and dash unchanged") << "99.5b-1" << 15 << "" << "/ldraw/15/99.5b-1.png";
        QTest::newRow("slash encoded") << "a/../b" << 0 << "" << "/ldraw/0/a%2F..%2Fb.png";
        QTest::newRow("dot segment encoded") << ".." << 0 << "" << "/ldraw/0/%2E%2E.png";
        QTest::newRow("blank and query encoded") << "3001 x?y" << 0 << "" << "/ldraw/0/3001%20x%3Fy.png";
        QTest::newRow("element id encoded") << "3001" << 0 << "12/#3" << "/elements/12%2F%233.jpg";
    }
    void partImageUrl()
    {
        QFETCH(QString, partNum);
        QFETCH(int, colorId);
        QFETCH(QString, elementId);
        QFETCH(QString, path);
        const QString url = kelvara::catalog::partImageUrl(
            partNum, colorId < 0 ? std::nullopt : std::optional<int>(colorId),
            elementId.isEmpty() ? std::nullopt : std::optional<QString>(elementId));
        QCOMPARE(url, QLatin1String("https://cdn.rebrickable.com/media/parts") + path);
    }

    // The pictures come from the configured catalogue server, port included.
    void partImageUrlFollowsTheServer_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("url");
        QTest::newRow("usual HTTPS port") << "https" << "cdn.example.org" << 443
                                          << "https://cdn.example.org/media/parts/ldraw/4/3001.png";
        QTest::newRow("other HTTPS port") << "https" << "cdn.example.org" << 8443
                                          << "https://cdn.example.org:8443/media/parts/ldraw/4/3001.png";
        QTest::newRow("local test server") << "http" << "127.0.0.1" << 37001
                                           << "http://127.0.0.1:37001/media/parts/ldraw/4/3001.png";
        QTest::newRow("usual HTTP port") << "http" << "127.0.0.1" << 80 << "http://127.0.0.1/media/parts/ldraw/4/3001.png";
    }
    void partImageUrlFollowsTheServer()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, url);
        const CatalogServer saved = catalogServer();
        CatalogServer server = saved;
        server.scheme = scheme;
        server.host = host;
        server.port = port;
        setCatalogServer(server);
        const QString actual = kelvara::catalog::partImageUrl(QStringLiteral("3001"), 4);
        setCatalogServer(saved);
        QCOMPARE(actual, url);
    }

    void searchOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("categories");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("ranked"); // leading hits whose order is certain; the rest tie on rank
        QTest::newRow("exact part number before more used parts") << "3001" << QList<int>()
                                                                 << QStringList{"3001", "3001a", "30010"} << 3;
        QTest::newRow("part number ignores case and blanks") << "  3001A " << QList<int>() << QStringList{"3001a"} << 99;
        QTest::newRow("exact name before a more used part, size typed with blanks")
            << "brick 2 x 4" << QList<int>() << QStringList{"3001", "3001a"} << 2;
        QTest::newRow("part number with capitals first") << "bb12" << QList<int>()
                                                         << QStringList{"Bb12", "bB12x", "bb1234"} << 1;
        QTest::newRow("same in capitals") << "BB12" << QList<int>() << QStringList{"Bb12", "bB12x", "bb1234"} << 1;
        QTest::newRow("capital variants stepped over") << "ab1" << QList<int>() << QStringList{"aB1", "AB1x"} << 99;
        QTest::newRow("full-text row without part") << "brick" << QList<int>()
                                                    << QStringList{"3001a", "3001", "bb1234", "Bb12", "bB12x"} << 2;
        QTest::newRow("only a full-text row without part") << "ghost" << QList<int>() << QStringList() << 0;
        QTest::newRow("capitals but no equal number") << "bb1" << QList<int>()
                                                      << QStringList{"bB12x", "Bb12", "bb1234"} << 0;
        QTest::newRow("size prefix, most used first") << "2x" << QList<int>()
                                                      << QStringList{"3001a", "3001", "2x4-sticker", "3020", "bb1234"}
                                                      << 2;
        QTest::newRow("punctuated part number") << "99.5b" << QList<int>() << QStringList{"99.5b"} << 99;
        QTest::newRow("accented name typed plainly") << "CHATEAU fort" << QList<int>() << QStringList{"99.5b"} << 99;
        QTest::newRow("accented name typed with its accents") << "château Fort" << QList<int>() << QStringList{"99.5b"}
                                                              << 99;
        // Of names alike but for an accent, the one written as typed first, however used.
        QTest::newRow("name written as typed first") << "tile with 'ä' print" << QList<int>()
                                                     << QStringList{"2835pr0073", "2835pr0071"} << 2;
        QTest::newRow("name without its accents typed") << "tile with 'a' print" << QList<int>()
                                                        << QStringList{"2835pr0071", "2835pr0073"} << 2;
        QTest::newRow("name words any case") << "PLATE 1x2" << QList<int>() << QStringList{"3023"} << 99;
        QTest::newRow("most used before a better rank") << "tile 1x2" << QList<int>() << QStringList{"3069b", "1126"}
                                                        << 2;
        QTest::newRow("most used before a better rank, in a category") << "tile 1 x 2" << QList<int>{19}
                                                                      << QStringList{"3069b", "1126"} << 2;
        QTest::newRow("words in another order") << "1x2 tile" << QList<int>() << QStringList{"3069b", "1126"} << 2;
        QTest::newRow("size with a times sign") << "tile 1 \u00D7 2" << QList<int>() << QStringList{"3069b", "1126"}
                                                << 2;
        // Classes before counts: the name but for its description, the name's first words followed by
        // another word, the words apart, then a word's start, each more used than the one before.
        QTest::newRow("name, words together, apart, a prefix")
            << "technic pin" << QList<int>() << QStringList{"2780", "62462", "6536", "32054"} << 4;
        // "3" is a whole number in a name (not the start of 32); a part number may start with it.
        QTest::newRow("a typed number is a whole word") << "axle 3" << QList<int>() << QStringList{"4519", "3941"}
                                                        << 2;
        QTest::newRow("a typed number is no piece of a decimal") << "beam 5" << QList<int>()
                                                                 << QStringList{"64178", "32009"} << 2;
        // The part first, then a head of another kind of part, then printed heads, these the more used.
        QTest::newRow("the plain part before its prints") << "minifig head" << QList<int>()
                                                          << QStringList{"3626c", "19729", "3626cpr0001", "3626cpr0002"}
                                                          << 4;
        QTest::newRow("full-width part number") << "\uFF13\uFF10\uFF12\uFF13" << QList<int>() << QStringList{"3023"}
                                                << 99;
        QTest::newRow("full-width size") << "brick \uFF12\u00D7\uFF14" << QList<int>()
                                         << QStringList{"3001", "3001a"} << 2;
        // Parts in no inventory line: the names like the text, then the rank, shorter numbers, the number.
        QTest::newRow("uncounted parts by rank and number") << "tile special" << QList<int>()
                                                            << QStringList{"Ab2", "AB1x", "AbC1", "aB1"} << 4;
        QTest::newRow("category filter") << "2x4" << QList<int>{14} << QStringList{"3020"} << 99;
        QTest::newRow("nothing found") << "zebra" << QList<int>() << QStringList() << 99;
        QTest::newRow("punctuation only") << "?!" << QList<int>() << QStringList() << 99;
        QTest::newRow("empty") << "" << QList<int>() << QStringList() << 99;
        QTest::newRow("browse family, most used first") << "" << QList<int>{11, 14}
                                                       << QStringList{"3023", "3001a", "30010", "3001", "99.5b",
                                                                      "Bb12", "3020", "bB12x", "bb1234"} << 99;
        QTest::newRow("punctuation browses family") << "--" << QList<int>{14}
                                                    << QStringList{"3023", "99.5b", "3020"} << 99;
    }
    void searchOrder()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, categories);
        QFETCH(QStringList, expected);
        QFETCH(int, ranked);
        const QList<PartSearchResult> hits = await(m_repository.search(text, categories));
        QStringList nums = partNums(hits);
        std::sort(nums.begin() + std::min<qsizetype>(ranked, nums.size()), nums.end());
        std::sort(expected.begin() + std::min<qsizetype>(ranked, expected.size()), expected.end());
        QCOMPARE(nums, expected);
        for (const PartSearchResult &hit : hits)
            QVERIFY(!hit.colorId);
    }

    void elementNumber()
    {
        const QList<PartSearchResult> hits = await(m_repository.search(QStringLiteral("4211001")));
        QVERIFY(hits.size() >= 1);
        const PartSearchResult &first = hits.first();
        QCOMPARE(first.part, (CatalogPart{"3023", "Plate 1 x 2", 14, "Plastic"}));
        QCOMPARE(first.categoryName, std::optional<QString>("Plates"));
        QCOMPARE(first.elementId, std::optional<QString>("4211001"));
        QCOMPARE(first.colorId, std::optional<int>(71));
        QVERIFY(first.imageUrl().endsWith(QLatin1String("/elements/4211001.jpg")));

        // A 6-digit element id whose digits also begin a part number's token.
        const QList<PartSearchResult> both = await(m_repository.search(QStringLiteral("300121")));
        QCOMPARE(partNums(both), QStringList{"3001"});
        QCOMPARE(both.first().colorId, std::optional<int>(4));
    }

    void elementNumberLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("categories");
        QTest::addColumn<bool>("found");
        QTest::newRow("7 digits") << "4211001" << QList<int>() << true;
        QTest::newRow("7 digits in full width") << "\uFF14\uFF12\uFF11\uFF11\uFF10\uFF10\uFF11" << QList<int>()
                                                << true;
        QTest::newRow("in the chosen category") << "4211001" << QList<int>{14} << true;
        QTest::newRow("outside the chosen categories") << "4211001" << QList<int>{11} << false;
        QTest::newRow("5 digits") << "30230" << QList<int>() << false;
        QTest::newRow("9 digits") << "302301000" << QList<int>() << false;
        QTest::newRow("unknown element") << "9999999" << QList<int>() << false;
    }
    void elementNumberLength()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, categories);
        QFETCH(bool, found);
        const QList<PartSearchResult> hits = await(m_repository.search(text, categories));
        QCOMPARE(!hits.isEmpty() && hits.first().colorId.has_value(), found);
    }

    void hitCarriesSmallestElementAndCategory()
    {
        const QList<PartSearchResult> hits = await(m_repository.search(QStringLiteral("3001")));
        QCOMPARE(hits.first().elementId, std::optional<QString>("300101"));
        QCOMPARE(hits.first().categoryName, std::optional<QString>("Bricks"));
        QVERIFY(hits.first().imageUrl().endsWith(QLatin1String("/elements/300101.jpg")));

        const QList<PartSearchResult> sticker = await(m_repository.search(QStringLiteral("sticker")));
        QCOMPARE(sticker.size(), 1);
        QVERIFY(!sticker.first().elementId);
        QVERIFY(!sticker.first().categoryName); // category 99 is not in the catalogue
        QVERIFY(sticker.first().imageUrl().endsWith(QLatin1String("/ldraw/0/2x4-sticker.png")));
    }

    void veryLongText()
    {
        QString text;
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("brick %1 ").arg(i);
        QCOMPARE(await(m_repository.search(text)), QList<PartSearchResult>());
        QCOMPARE(partNums(await(m_repository.search(QStringLiteral("brick ").repeated(3000)))).size(), 5);
    }

    void atMostFortyHits()
    {
        CatalogFixture big;
        big.fill([](kelvara::db::Connection &c) {
            for (int i = 0; i < 60; ++i)
                CatalogFixture::addPart(c, QStringLiteral("tile%1").arg(i), QStringLiteral("Tile 1 x 1"), 19);
            CatalogFixture::addElement(c, QStringLiteral("1234567"), QStringLiteral("tile7"), 1);
        });
        CatalogRepository repository(big.database());
        QCOMPARE(await(repository.search(QStringLiteral("tile"))).size(), 40);
        QCOMPARE(await(repository.search(QString(), {19})).size(), 40);
        // The element hit comes on top of the 40 parts (here none match its digits).
        QCOMPARE(await(repository.search(QStringLiteral("1234567"))).size(), 1);
    }

    // A hit of a strong class is never cut off by many hits of a weaker one, however used.
    void strongClassNotCutOff()
    {
        CatalogFixture big;
        big.fill([](kelvara::db::Connection &c) {
            for (int i = 0; i < 60; ++i) {
                const QString partNum = QStringLiteral("b%1").arg(i);
                CatalogFixture::addPart(c, partNum, QStringLiteral("Technic Brick 1 x 3 with Axle Hole"), 8);
                c.execute(QStringLiteral("INSERT INTO part_colors VALUES (?1, 0, ?2)"), partNum, 1000 + i);
            }
            CatalogFixture::addPart(c, QStringLiteral("4519"), QStringLiteral("Technic Axle 3"), 46);
        });
        CatalogRepository repository(big.database());
        const QList<PartSearchResult> hits = await(repository.search(QStringLiteral("axle 3")));
        QCOMPARE(hits.size(), 40);
        QCOMPARE(hits.first().part.partNum, QStringLiteral("4519"));
        QCOMPARE(hits.at(1).part.partNum, QStringLiteral("b59"));
    }

    // Among more names holding the typed words than are read at once, the names that begin with
    // them in another order still come first, however used the others: looked up by their first
    // words up to five, found among the names holding the words next to each other for more.
    void headsAmongManyNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("two words") << "wall panel" << QStringList{"head6", "head7"};
        QTest::newRow("five words") << "panel wall with red door" << QStringList{"head6", "head7"};
        QTest::newRow("six words") << "panel wall with red door frame" << QStringList{"head6", "head7"};
    }

    void headsAmongManyNames()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, first);
        CatalogFixture big;
        big.fill([](kelvara::db::Connection &c) {
            for (int i = 0; i < 1100; ++i) {
                const QString partNum = QStringLiteral("s%1").arg(i);
                CatalogFixture::addPart(c, partNum, QStringLiteral("Sticker Sheet for Panel Wall with Red Door Frame %1").arg(i), 17);
                c.execute(QStringLiteral("INSERT INTO part_colors VALUES (?1, 0, ?2)"), partNum, 1000 + i);
            }
            // A head with nothing after it, then one followed by a word of another kind of part.
            CatalogFixture::addPart(c, QStringLiteral("head6"), QStringLiteral("Wall Panel with Red Door Frame"), 17);
            CatalogFixture::addPart(c, QStringLiteral("head7"), QStringLiteral("Wall Panel with Red Door Frame Left"), 17);
        });
        const QStringList got = partNums(await(CatalogRepository(big.database()).search(text)));
        QCOMPARE(got.mid(0, 2), first);
        QCOMPARE(got, expectedOrder(*big.database(), text, {}));
    }

    // Part search over the catalogue built from the reference dump: what the first hit is for
    // texts as users type them.
    void firstHitOfTheRealCatalogue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::newRow("part number") << "3001" << "3001";
        QTest::newRow("element number") << "300121" << "3001";
        QTest::newRow("name with a size") << "brick 2x4" << "3001";
        QTest::newRow("name with a size, spaced") << "brick 2 x 4" << "3001";
        QTest::newRow("plate 2x4") << "plate 2x4" << "3020";
        QTest::newRow("plate 1x2") << "plate 1x2" << "3023";
        // The most used part before a rare one that ranks better: Tile 1 x 2 with Groove, not the
        // one without (in no inventory) nor Tile Round 1 x 2 (a word between the typed ones).
        QTest::newRow("tile 1x2") << "tile 1x2" << "3069b";
        QTest::newRow("tile 1 x 2") << "tile 1 x 2" << "3069b";
        QTest::newRow("slope 45 2x1") << "slope 45 2x1" << "3040b";
        // Plate Round 1 x 1 holds the words in another order than the plant piece does.
        QTest::newRow("plate 1x1 round") << "plate 1x1 round" << "6141";
        QTest::newRow("tile 2x2 round") << "tile 2x2 round" << "4150|14769";
        // The name itself before names that rank alike (Brick 1 x 16, Brick 1 x 10).
        QTest::newRow("brick 1x1") << "brick 1x1" << "3005";
        QTest::newRow("tile round 1x1") << "tile round 1x1" << "98138";
        // The degree sign of "Slope 45° 2 x 2" is no word.
        QTest::newRow("slope 45 2x2") << "slope 45 2x2" << "3039";
        // The words next to each other in a name before a more used name holding them apart
        // (Technic Axle and Pin Connector).
        QTest::newRow("technic pin") << "technic pin" << "2780|3673|4274";
        // A typed number is a whole word of a name: not the start of a part number (Brick Round
        // 2 x 2 with Axle Hole, 3941) nor of a longer number.
        QTest::newRow("axle 3") << "axle 3" << "4519";
        QTest::newRow("axle 4") << "axle 4" << "3705";
        // The words together before the most used name that holds them apart (Tile Round 1 x 1).
        QTest::newRow("tile 1x1") << "tile 1x1" << "3070b";
        QTest::newRow("tile 1 x 1") << "tile 1 x 1" << "3070b";
        QTest::newRow("tile 1×1, a times sign") << "tile 1\u00D71" << "3070b";
        // Typed in full width, as an East Asian input method does by default.
        QTest::newRow("part number in full width") << "\uFF13\uFF10\uFF12\uFF13" << "3023";
        QTest::newRow("name and size in full width") << "brick \uFF12\u00D7\uFF14" << "3001";
        QTest::newRow("element number in full width") << "\uFF13\uFF10\uFF10\uFF11\uFF12\uFF11" << "3001";
        // The head itself before the printed heads, however many.
        QTest::newRow("minifig head") << "minifig head" << "3626c|3626b|3626a|28621|6947";
        // The round brick itself, not the one with fins.
        QTest::newRow("brick 1x1 round") << "brick 1x1 round" << "3062b";
        // "5" is no word of "11.5": not Technic Beam 1 x 11.5 Double Bent Thick.
        QTest::newRow("technic beam 5") << "technic beam 5" << "32526|32316|32017|11478";
    }
    void firstHitOfTheRealCatalogue()
    {
        QFETCH(QString, text);
        QFETCH(QString, first); // the acceptable first hits, split at "|"
        KELVARA_REQUIRE_SHARED_DATA(kelvara::test::referenceDumpPaths());
        CatalogRepository repository(referenceCatalogue());
        const QList<PartSearchResult> hits = await(repository.search(text));
        QVERIFY(!hits.isEmpty());
        QVERIFY2(first.split(u'|').contains(hits.first().part.partNum), qPrintable(hits.first().part.partNum));
    }

    // Every name of the catalogue that holds an accented letter, typed as the catalogue writes it,
    // finds a part of that name first.
    void accentedNamesOfTheRealCatalogue()
    {
        KELVARA_REQUIRE_SHARED_DATA(kelvara::test::referenceDumpPaths());
        const std::shared_ptr<kelvara::db::Database> database = referenceCatalogue();
        CatalogRepository repository(database);
        const QStringList names = await(database->run([](kelvara::db::Connection &c) {
            QStringList names;
            c.query(QStringLiteral("SELECT DISTINCT name FROM parts ORDER BY name"), [&](kelvara::db::Statement &row) {
                const QString name = row.text(0);
                if (std::any_of(name.begin(), name.end(), [](QChar ch) {
                        return ch.isLetter() && ch.decompositionTag() == QChar::Canonical;
                    }))
                    names.append(name);
            });
            return names;
        }));
        QVERIFY(names.size() > 60);
        QStringList missed;
        for (const QString &name : names) {
            const QList<PartSearchResult> hits = await(repository.search(name));
            if (hits.isEmpty() || hits.first().part.name.toLower() != name.toLower())
                missed.append(name + QLatin1String(" -> ") + (hits.isEmpty() ? QString() : hits.first().part.name));
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QString::number(missed.size()) + " missed:\n" + missed.join('\n')));
    }

    void realCatalogue()
    {
        KELVARA_REQUIRE_SHARED_DATA(kelvara::test::referenceDumpPaths());
        const std::shared_ptr<kelvara::db::Database> database = referenceCatalogue();
        CatalogRepository repository(database);
        const QList<PartSearchResult> byName = await(repository.search(QStringLiteral("brick 2 x 4")));
        QVERIFY(!byName.isEmpty());
        QCOMPARE(byName.first().part.partNum, QStringLiteral("3001"));

        const QList<PartSearchResult> byNumber = await(repository.search(QStringLiteral("3001")));
        QVERIFY(!byNumber.isEmpty());
        QCOMPARE(byNumber.first().part.partNum, QStringLiteral("3001"));
        QVERIFY(!byNumber.first().colorId);

        const auto [elementId, colorId] = await(database->run([](kelvara::db::Connection &c) {
            auto st = c.prepare(QStringLiteral("SELECT element_id, color_id FROM elements "
                                               "WHERE part_num = '3001' AND length(element_id) BETWEEN 6 AND 8 "
                                               "ORDER BY element_id LIMIT 1"));
            if (!st.next())
                throw std::runtime_error("no element of 3001");
            return std::pair<QString, int>(st.text(0), int(st.integer(1)));
        }));
        const QList<PartSearchResult> byElement = await(repository.search(elementId));
        QVERIFY(!byElement.isEmpty());
        QCOMPARE(byElement.first().part.partNum, QStringLiteral("3001"));
        QCOMPARE(byElement.first().elementId, std::optional<QString>(elementId));
        QCOMPARE(byElement.first().colorId, std::optional<int>(colorId));

        // Broad, narrow, tied, capitalised, sized and accented texts, and words that run from the end
        // of a name into its normalised form: the hits are the first 40 of all full-text hits in the
        // search's order, worked out here over every hit with each part's count.
        const QStringList texts = {"with", "black", "x", "2x", "brick 2 x 4", "3001", "1011a", "1011A", "3626cpr",
                                   "sticker sheet for set", "technic pin", "zzzq", "973pr1", "bb", "tile 1x2",
                                   "brick 1x1", "plate 2 x4", "slope 45 2x2", "plate 1x1 round", "tile 2x2 round", "1 x",
                                   "groove tile", "brick brick", "cross", "axle 3", "axle 4", "tile 1x1", "2", "brick 1 x",
                                   "1x2 tile", "technic", "round 2x2 tile", "tile 1x2 with groove", "minifig head",
                                   "head minifig", "brick 1x1 round", "technic beam 5", "beam 11.5", "modulex tile å",
                                   "duplo tile 2x2x1 with uppercase black 'ü' print"};
        for (const QString &text : texts) {
            QStringList got;
            for (const PartSearchResult &hit : await(repository.search(text)))
                got.append(hit.part.partNum);
            QCOMPARE(got, expectedOrder(*database, text, {}));
        }
        // With a category chosen, the search takes another road to the same order.
        for (const QString &text : {QStringLiteral("tile 1x2"), QStringLiteral("tile")}) {
            QStringList got;
            for (const PartSearchResult &hit : await(repository.search(text, {19, 15})))
                got.append(hit.part.partNum);
            QCOMPARE(got, expectedOrder(*database, text, {19, 15}));
        }
    }

    void cleanupTestCase()
    {
        if (m_reference)
            await(m_reference->close());
    }

private:
    // The catalogue built from the reference dump, once for the tests that read it; they check
    // first that the dump is there. The dump here has no inventory lines: in their place each part
    // and colour that has an element counts as one line of an inventory of no set (as an inventory
    // lists a part in a colour once, however many element ids it has), so that a part is the more
    // used the more colours it comes in, and no set inventory is written.
    std::shared_ptr<kelvara::db::Database> referenceCatalogue()
    {
        if (m_reference)
            return m_reference;
        m_reference = openCatalogDatabase(m_referenceDir.filePath(QStringLiteral("catalog.db")));
        const auto read = [](const QString &fileName) {
            QFile file(kelvara::test::sharedDataPath(QStringLiteral("rebrickable/") + fileName));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + file.fileName().toStdString());
            return file.readAll();
        };
        const CatalogImporter importer([read](const QString &fileName) {
            if (fileName != QLatin1String("inventory_parts.csv.gz"))
                return QtFuture::makeReadyFuture(read(fileName));
            QByteArray elements;
            inflateGzip(read(QStringLiteral("elements.csv.gz")), qint64(1) << 30,
                        [&](const char *data, qsizetype size) { elements.append(data, size); });
            QByteArray lines = "inventory_id,part_num,color_id,quantity,is_spare,img_url\n";
            QSet<QByteArray> pairs;
            for (const QByteArray &line : elements.split('\n').mid(1)) {
                const QList<QByteArray> fields = line.trimmed().split(',');
                if (fields.size() < 3)
                    continue;
                const QByteArray pair = fields.at(1) + ',' + fields.at(2);
                if (!pairs.contains(pair)) {
                    pairs.insert(pair);
                    lines += "0," + pair + ",1,False,\n";
                }
            }
            return QtFuture::makeReadyFuture(kelvara::test::gzip(lines));
        });
        await(importer.buildInto(m_reference, [](CatalogImportStep, const QString &) {}), 400000);
        return m_reference;
    }

    CatalogFixture m_catalog;
    CatalogRepository m_repository{m_catalog.database()};
    QTemporaryDir m_referenceDir;
    std::shared_ptr<kelvara::db::Database> m_reference;
};

QTEST_GUILESS_MAIN(TestPartSearch)
#include "tst_part_search.moc"
