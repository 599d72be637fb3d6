/*
 * Tests the CSV reader in three layers. parseCsv turns text into rows of fields. CsvSplitter can
 * be fed text in pieces and reports the input through its addText, endField and endRecord hooks.
 * csvRecords turns the rows after a header row into key-value records. splitAnywhere reuses the
 * parse cases and cuts each text at every position, so feeding in two pieces must give the same
 * rows as parsing in one go.
 */
#include <QtTest>

#include "data/catalog/csv.h"

using namespace kelvara::catalog;

using Rows = QList<QStringList>;

namespace {

// Keyed records as (key, value) lists in key order, for comparison.
QList<QStringList> keyed(const Rows &rows)
{
    // For example, header "id,name" and row "1,a" give {"id=1", "name=a"}.
    QList<QStringList> out;
    for (const CsvRecord &record : csvRecords(rows)) {
        QStringList pairs;
        for (const QString &key : record.keys())
            pairs << key + QLatin1Char('=') + record.value(key);
        out << pairs;
    }
    return out;
}

// Rows as the splitter hands them on when fed in pieces.
class RowsFromPieces : public CsvSplitter
{
public:
    Rows rows;

protected:
    // A field can arrive in several calls, for instance one per piece, so its text is appended
    // until endField.
    void addText(QStringView text) override { m_field += text; }
    // std::exchange hands over the finished field and resets it, so the next field starts empty.
    void endField() override { m_record.append(std::exchange(m_field, QString())); }
    void endRecord() override { rows.append(std::exchange(m_record, QStringList())); }

private:
    QStringList m_record;
    QString m_field;
};

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("expected");
        const QString bom = QString(QChar(0xFEFF));
        QTest::newRow("empty") << QString() << Rows{};
        QTest::newRow("no line end") << QStringLiteral("a,b") << Rows{{"a", "b"}};
        QTest::newRow("line end") << QStringLiteral("a,b\n") << Rows{{"a", "b"}};
        QTest::newRow("trailing comma") << QStringLiteral("a,") << Rows{{"a", ""}};
        // A lone line end yields one row with one empty field, while "only quotes" further down
        // yields no row at all.
        QTest::newRow("lone LF") << QStringLiteral("\n") << Rows{{""}};
        QTest::newRow("empty fields") << QStringLiteral("x,,") << Rows{{"x", "", ""}};
        QTest::newRow("doubled quote") << QStringLiteral("\"a\"\"b\"") << Rows{{"a\"b"}};
        QTest::newRow("quoted comma and line end")
            << QStringLiteral("1,\"Sticker, 2\nlines\",x\n2,y,z") << Rows{{"1", "Sticker, 2\nlines", "x"}, {"2", "y", "z"}};
        // A quote inside an unquoted field switches quoting on and off, so the comma between the
        // quotes stays in the field.
        QTest::newRow("quote inside field") << QStringLiteral("x\"y,z\"w") << Rows{{"xy,zw"}};
        QTest::newRow("only quotes") << QStringLiteral("\"\"") << Rows{};
        QTest::newRow("quotes then field") << QStringLiteral("\"\",x") << Rows{{"", "x"}};
        QTest::newRow("CR LF") << QStringLiteral("a,b\r\nc,d\r\n") << Rows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("lone CR ends nothing") << QStringLiteral("a\rb\n") << Rows{{"ab"}};
        QTest::newRow("CR inside quotes") << QStringLiteral("\"a\r\nb\"\n") << Rows{{"a\r\nb"}};
        QTest::newRow("open quote at end") << QStringLiteral("a,\"b,c") << Rows{{"a", "b,c"}};
        // The byte-order mark is kept as part of the first field rather than stripped.
        QTest::newRow("byte-order mark") << bom + QStringLiteral("id,name\n") << Rows{{bom + "id", "name"}};
        QTest::newRow("non-ASCII") << QStringLiteral("3001,Brique 2 × 4 – grün") << Rows{{"3001", "Brique 2 × 4 – grün"}};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Rows, expected);
        QCOMPARE(parseCsv(text), expected);
    }

    void splitAnywhere_data() { parse_data(); }

    // A piece may end anywhere: inside quotes, between a doubled quote's halves, within CR LF.
    void splitAnywhere()
    {
        QFETCH(QString, text);
        QFETCH(Rows, expected);
        // cut runs from 0 to the full size, so the first or the second piece is empty at the ends.
        // A new splitter is used for each cut.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            RowsFromPieces splitter;
            splitter.feed(QStringView(text).first(cut));
            splitter.feed(QStringView(text).sliced(cut));
            // finish ends the last record when the text has no final line end, as in "a,b".
            splitter.finish();
            QVERIFY2(splitter.rows == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
    }

    void records_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("no rows") << Rows{} << QList<QStringList>{};
        QTest::newRow("header only") << Rows{{"id", "name"}} << QList<QStringList>{};
        // The first row is the header. A short row reads missing columns as empty, and fields past
        // the header are dropped.
        QTest::newRow("short and long rows")
            << Rows{{"id", "name"}, {"1"}, {"2", "b", "extra"}}
            << QList<QStringList>{{"id=1", "name="}, {"id=2", "name=b"}};
        // A row holding one empty field is skipped, but a row of two empty fields is kept.
        QTest::newRow("blank row skipped, empty fields kept")
            << Rows{{"id", "name"}, {""}, {"", ""}, {"3", "c"}}
            << QList<QStringList>{{"id=", "name="}, {"id=3", "name=c"}};
        QTest::newRow("names kept as they stand")
            << Rows{{" Id", "NAME"}, {"1", "a"}} << QList<QStringList>{{" Id=1", "NAME=a"}};
        // With header a, b, a, the value of the later "a" column, 3, wins.
        QTest::newRow("repeated name keeps later column")
            << Rows{{"a", "b", "a"}, {"1", "2", "3"}} << QList<QStringList>{{"a=3", "b=2"}};
        QTest::newRow("blank header") << Rows{{""}, {"x", "y"}, {"z"}} << QList<QStringList>{{"=x"}, {"=z"}};
    }

    void records()
    {
        QFETCH(Rows, rows);
        QFETCH(QList<QStringList>, expected);
        QCOMPARE(keyed(rows), expected);
    }

    void missingColumnReadsEmpty()
    {
        const QList<CsvRecord> records = csvRecords(parseCsv(QStringLiteral("id,name\n1,a\n"))).toList();
        QCOMPARE(records.size(), 1);
        // contains tells an absent column apart from an empty value, since value returns an empty
        // string for both.
        QVERIFY(!records[0].contains(QStringLiteral("rgb")));
        QCOMPARE(records[0].value(QStringLiteral("rgb")), QString());
    }
};

// QTEST_APPLESS_MAIN creates no application object.
QTEST_APPLESS_MAIN(TestCsv)
#include "tst_csv.moc"
