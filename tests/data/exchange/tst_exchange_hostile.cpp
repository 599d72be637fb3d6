// Files made to hurt a reader: entity bombs, external entities, cut and mis-encoded files,
// character references XML forbids, huge and deeply nested files.
#include <sys/stat.h>

#include <limits>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "data/exchange/exchange_fixtures.h"
#include "data/exchange/exchange_formats.h"

using namespace kelvara::exchange;
using namespace kelvara::exchange::fixtures;

using Lots = QList<ExchangeLot>;

namespace {

// The peak resident memory of this process in KiB (Linux).
qint64 peakMemoryKib()
{
    // The VmHWM line is the resident-memory high-water mark, written as the label, blanks, a
    // number and "kB". After the 6-byte label the value is trimmed and its first space-separated
    // token is taken. Where the file or line is missing, both reads give -1 and the difference is
    // 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

std::optional<QString> errorReading(ExchangeFormat format, const QByteArray &bytes)
{
    // Gives no value when the read succeeds, whatever the read returned.
    return formatErrorOf([&] { readExchangeFile(format, bytes); });
}

// Both XML formats must fail with this exact message as soon as a DOCTYPE declares entities.
const QString entitiesRefused = QStringLiteral("XML non valido: dichiarazioni di entità non ammesse");

} // namespace

class TestExchangeHostile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First, so that the peak memory of this process is still that of starting up.
    void billionLaughs()
    {
        // Builds nested entities: lol is 3 characters and each of lol1 to lol9 holds ten
        // references to the level below. One &lol9; would therefore grow to 10^9 copies, about 3
        // GB, and the item uses it twice.
        QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE INVENTORY [\n <!ENTITY lol \"lol\">\n";
        for (int level = 1; level <= 9; ++level) {
            bomb += " <!ENTITY lol" + QByteArray::number(level) + " \"";
            for (int i = 0; i < 10; ++i)
                bomb += "&lol" + (level > 1 ? QByteArray::number(level - 1) : QByteArray()) + ";";
            bomb += "\">\n";
        }
        bomb += "]>\n<INVENTORY><ITEM><ITEMID>&lol9;</ITEMID><REMARKS>&lol9;</REMARKS></ITEM></INVENTORY>\n";

        const qint64 peakBefore = peakMemoryKib();
        QElapsedTimer timer;
        timer.start();
        for (ExchangeFormat format : {ExchangeFormat::brickLinkXml, ExchangeFormat::brickStore})
            QCOMPARE(errorReading(format, bomb), std::optional<QString>(entitiesRefused));
        // Both formats must answer within one second and grow the peak by less than 32 * 1024 KiB,
        // which a refusal before any expansion allows.
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY2(peakMemoryKib() - peakBefore < 32 * 1024, "the entities were expanded");
    }

    // An entity naming a local file must never open it: the file is a pipe without a
    // writer, on which any read would block for good, and a real file whose items would
    // show in the result.
    void externalEntitiesAreNeverRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString secret = dir.filePath(QStringLiteral("secret.xml"));
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<ITEM><ITEMID>leaked</ITEMID></ITEM>");
        file.close();

        for (const QString &target : {pipe, secret}) {
            // An encoded file URL, so the path can sit inside the quoted SYSTEM literal.
            const QByteArray url = QUrl::fromLocalFile(target).toEncoded();
            const QByteArray entity = "<!DOCTYPE INVENTORY [<!ENTITY xxe SYSTEM \"" + url
                + "\">]>\n<INVENTORY><ITEM><ITEMID>3001</ITEMID><REMARKS>&xxe;</REMARKS></ITEM></INVENTORY>";
            QCOMPARE(errorReading(ExchangeFormat::brickLinkXml, entity), std::optional<QString>(entitiesRefused));
            // A parameter entity referenced inside the internal subset is refused with the same
            // message as a general one.
            const QByteArray parameter
                = "<!DOCTYPE INVENTORY [<!ENTITY % ext SYSTEM \"" + url + "\"> %ext;]>\n<INVENTORY/>";
            QCOMPARE(errorReading(ExchangeFormat::brickLinkXml, parameter), std::optional<QString>(entitiesRefused));
            // An external DTD alone is passed over, never fetched.
            const QByteArray external = "<!DOCTYPE INVENTORY SYSTEM \"" + url
                + "\">\n<INVENTORY><ITEM><ITEMID>3001</ITEMID><REMARKS>&xxe;</REMARKS></ITEM></INVENTORY>";
            // With nothing declared, &xxe; stays in the remarks as literal text, like any unknown
            // entity. No COLOR gives 9999 and no QTY gives 1.
            QCOMPARE(readExchangeFile(ExchangeFormat::brickLinkXml, external).lots,
                Lots{lot("3001", 9999, 1, std::nullopt, QStringLiteral("&xxe;"))});
        }
    }

    void characterReferences_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("result"); // empty: the file fails
        // Every reference outside the XML Char production must fail the file. That covers NUL, C0
        // controls other than tab, LF and CR, surrogates, U+FFFE, anything above U+10FFFF, and a
        // decimal run too long for any integer.
        QTest::newRow("NUL") << QByteArray("30&#0;01") << QString();
        QTest::newRow("control character") << QByteArray("&#x1;") << QString();
        QTest::newRow("surrogate") << QByteArray("&#xD800;") << QString();
        QTest::newRow("FFFE") << QByteArray("&#xFFFE;") << QString();
        QTest::newRow("past the last code point") << QByteArray("&#x110000;") << QString();
        QTest::newRow("endless digits") << QByteArray("&#99999999999999999999999999;") << QString();
        // Tab is an allowed character, and a code point above the BMP comes back as the two UTF-16
        // units the expected string spells.
        QTest::newRow("tab and emoji") << QByteArray("a&#9;b&#x1F4E6;") << QString::fromUtf16(u"a\tb\xD83D\xDCE6");
        // Leading zeros do not count towards any digit limit: the twelve digits denote 65, which
        // is 'A'.
        QTest::newRow("leading zeros") << QByteArray("&#000000000065;") << QStringLiteral("A");
        // Without digits these are no references and stay as literal text.
        QTest::newRow("no digits stays") << QByteArray("&#;&#x;") << QStringLiteral("&#;&#x;");
    }

    void characterReferences()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, result);
        const QByteArray text
            = "<INVENTORY><ITEM><ITEMID>3001</ITEMID><REMARKS>" + value + "</REMARKS></ITEM></INVENTORY>";
        // Only the prefix of the message is fixed; what follows it is left to the reader.
        if (result.isEmpty()) {
            const QString error = errorReading(ExchangeFormat::brickLinkXml, text).value_or(QString());
            QVERIFY2(error.startsWith(QLatin1String("XML non valido: riferimento a un carattere non ammesso")),
                qPrintable(error));
        } else {
            // value(0) gives a default lot when nothing was read, so a lost item shows as a
            // remarks mismatch rather than a crash.
            QCOMPARE(readExchangeFile(ExchangeFormat::brickLinkXml, text).lots.value(0).remarks, result);
        }
    }

    void nulByte()
    {
        // The explicit length keeps the zero byte that a plain char* constructor would stop at.
        // The zero follows 25 bytes of tags and "30", so the message names byte 27, counted from
        // 0.
        const QByteArray text("<INVENTORY><ITEM><ITEMID>30\0"
                              "01</ITEMID></ITEM></INVENTORY>",
            51);
        QCOMPARE(errorReading(ExchangeFormat::brickStore, text),
            std::optional<QString>("XML non valido: carattere nullo (byte 27)"));
    }

    // However a file is cut before its root closes, it fails whole: nothing half-read.
    void cutFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ExchangeFormat>("format");
        QTest::newRow("BrickStore") << "brickstore.bsx" << ExchangeFormat::brickStore;
        QTest::newRow("BrickLink") << "bricklink_inventory.xml" << ExchangeFormat::brickLinkXml;
        QTest::newRow("wanted list") << "bricklink_wanted.xml" << ExchangeFormat::brickLinkXml;
    }

    void cutFiles()
    {
        QFETCH(QString, file);
        QFETCH(ExchangeFormat, format);
        const QByteArray whole = fixtureBytes(file);
        // rootEnd is the last '>', the end of the closing root tag. Every shorter prefix must
        // fail, and the prefix through it must read.
        const qsizetype rootEnd = whole.lastIndexOf('>');
        // One read per byte before rootEnd; the failure message names the prefix length that read
        // without error.
        for (qsizetype length = 0; length < rootEnd; ++length) {
            // A cut inside a multi-byte character is already no UTF-8.
            QVERIFY2(errorReading(format, whole.left(length)), qPrintable(QString::number(length)));
        }
        QVERIFY(!errorReading(format, whole.left(rootEnd + 1)));
    }

    void invalidUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("offset");
        // The expected offset is the index of the first byte of the bad sequence. In "Box f\xFCr"
        // the lone 0xFC sits at 5.
        QTest::newRow("Latin-1 text") << QByteArray("Box f\xFCr Teile") << 5;
        QTest::newRow("lone continuation byte") << QByteArray("ab\x80") << 2;
        // Overlong forms, encoded surrogates and values past U+10FFFF are not valid UTF-8, so each
        // must fail at its lead byte.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << 0;
        QTest::newRow("overlong three bytes") << QByteArray("x\xE0\x80\xAF") << 1;
        QTest::newRow("encoded surrogate") << QByteArray("xy\xED\xA0\x80") << 2;
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
        // A sequence cut by the end of input fails at its lead byte, index 8.
        QTest::newRow("cut sequence at the end") << QByteArray("12345678\xE2\x82") << 8;
        // The offset must stay exact after a run of 20 ASCII bytes.
        QTest::newRow("after a long ASCII run") << QByteArray("0123456789abcdefghij\xFF") << 20;
    }

    void invalidUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, offset);
        const QString expected = QStringLiteral("Il file non è in UTF-8 valido (byte %1)").arg(offset);
        // Every format, CSV included, must give the same UTF-8 message, even for bytes that are
        // not XML at all. This shows the check comes before any parsing.
        for (ExchangeFormat format : exchangeFormats)
            QCOMPARE(errorReading(format, bytes), std::optional<QString>(expected));
        // Valid multi-byte text goes through.
        const QByteArray good = "Part,Color,Quantity\n3001\xE2\x82\xAC\xF0\x9F\x93\xA6,0,1\n";
        // The header and its newline take 20 bytes, and 3001 plus a 3-byte and a 4-byte character
        // take 11, so mid(20, 11) is the whole part cell.
        QCOMPARE(readExchangeFile(ExchangeFormat::rebrickableCsv, good).lots.value(0).partNum,
            QString::fromUtf8(good.mid(20, 11)));
    }

    void totalThatDoesNotFit_data()
    {
        QTest::addColumn<ExchangeFormat>("format");
        QTest::addColumn<QByteArray>("text");
        const QByteArray max = QByteArray::number(std::numeric_limits<qint64>::max());
        // The quantities max and 1 (an item without QTY counts 1), or 2 and max, each fit alone
        // but their sum passes the qint64 maximum, so the read must fail.
        QTest::newRow("BrickLink") << ExchangeFormat::brickLinkXml
                                   << "<INVENTORY><ITEM><ITEMID>1</ITEMID><QTY>" + max
                + "</QTY></ITEM><ITEM><ITEMID>2</ITEMID></ITEM></INVENTORY>";
        QTest::newRow("CSV") << ExchangeFormat::rebrickableCsv << "Part,Color,Quantity\n1,0,2\n2,0," + max + "\n";
    }

    void totalThatDoesNotFit()
    {
        QFETCH(ExchangeFormat, format);
        QFETCH(QByteArray, text);
        QCOMPARE(errorReading(format, text), std::optional<QString>("Quantità totale troppo grande"));
    }

    void deepNesting()
    {
        // Parsing must survive 200000 nested levels, and the text is still collected from below
        // ITEMID as the part number.
        constexpr int depth = 200000;
        QByteArray text = "<INVENTORY><ITEM><ITEMID>";
        text += QByteArray("<a>").repeated(depth) + "3001" + QByteArray("</a>").repeated(depth);
        text += "</ITEMID></ITEM></INVENTORY>";
        QCOMPARE(readExchangeFile(ExchangeFormat::brickLinkXml, text).lots, Lots{lot("3001", 9999, 1)});
    }

    // Read whole, every item kept; it takes a few hundred megabytes for a moment.
    void fiftyMegabytes()
    {
        constexpr qsizetype size = 50 * 1024 * 1024;
        // Each item takes about 270 bytes, 180 of them the remarks, so roughly 194000 items fill
        // 50 MiB.
        const QByteArray place(180, 'x');
        QByteArray bytes = "<BrickStoreXML><Inventory>\n";
        // Reserving up front keeps the loop from reallocating the buffer as it grows.
        bytes.reserve(size + 1024);
        int items = 0;
        while (bytes.size() < size) {
            bytes += "<Item><ItemID>p" + QByteArray::number(items++)
                + "</ItemID><ColorID>11</ColorID><Qty>3</Qty><Remarks>" + place + "</Remarks></Item>\n";
        }
        bytes += "</Inventory></BrickStoreXML>\n";
        const ExchangeReadResult read = readExchangeFile(ExchangeFormat::brickStore, bytes);
        QCOMPARE(read.lots.size(), items);
        // ColorID 11 comes back as 0, as in the colour table, and the remarks come back byte for
        // byte.
        QCOMPARE(read.lots.last(),
            lot(QStringLiteral("p%1").arg(items - 1), 0, 3, std::nullopt, QString::fromLatin1(place)));
        QCOMPARE(read.pieces(), 3LL * items);
    }
};

// No QApplication object is created for these tests.
QTEST_APPLESS_MAIN(TestExchangeHostile)
#include "tst_exchange_hostile.moc"
