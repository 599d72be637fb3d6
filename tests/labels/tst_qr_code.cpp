/*
 * Tests QR encoding: QrCode::encode turns text into a symbol, and the test checks its version and
 * side length, then checks that its outline path matches its module grid. Each test slot reads the
 * rows of its _data partner through QFETCH. The outline test samples the centre of every module,
 * then walks consecutive path elements to confirm each edge borders one dark and one light module.
 */
#include <QtTest>

#include "labels/label_uri.h"
#include "labels/qr_code.h"

using kelvara::labels::LabelUri;
using kelvara::labels::QrCode;

class TestQrCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levelM_data();
    void levelM();
    void outlineCoversExactlyTheDarkModules_data();
    void outlineCoversExactlyTheDarkModules();
};

void TestQrCode::levelM_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    // In bytes, version 1 holds 17 at level L, 14 at M and 11 at Q.
    QTest::newRow("14 bytes") << QString(14, QLatin1Char('a')) << 1;
    // One byte past the 14 that version 1 holds at level M moves the text up to version 2.
    QTest::newRow("15 bytes") << QString(15, QLatin1Char('a')) << 2;
    QTest::newRow("label address") << LabelUri::forLocation(QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")) << 4;
}

void TestQrCode::levelM()
{
    QFETCH(QString, text);
    QFETCH(int, version);
    const std::optional<QrCode> code = QrCode::encode(text);
    QVERIFY(code);
    QCOMPARE(code->version(), version);
    // The side grows by four modules per version: version 2 gives 17 + 8 = 25.
    QCOMPARE(code->size(), 17 + 4 * version);
}

void TestQrCode::outlineCoversExactlyTheDarkModules_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("label address") << LabelUri::forLocation(QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));
    QTest::newRow("escaped id") << LabelUri::forLocation(QStringLiteral("Schublade ä/1 – ünten"));
    QTest::newRow("version 10") << QString(200, QLatin1Char('k'));
}

// Inside the path exactly where a module is dark, and every edge of it separates a dark
// module from a light one: no edge runs between two dark modules, where a seam could show.
void TestQrCode::outlineCoversExactlyTheDarkModules()
{
    QFETCH(QString, text);
    const QrCode code = *QrCode::encode(text);
    const QPainterPath path = code.outline();
    // The fill rule is checked because the contains() results below depend on it.
    QCOMPARE(path.fillRule(), Qt::WindingFill);
    for (int y = 0; y < code.size(); ++y) {
        for (int x = 0; x < code.size(); ++x)
            QVERIFY2(path.contains(QPointF(x + 0.5, y + 0.5)) == code.isDark(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    }
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element from = path.elementAt(i - 1);
        const QPainterPath::Element to = path.elementAt(i);
        // A MoveTo starts a new contour and draws no edge from the element before it.
        if (to.isMoveTo())
            continue;
        // Edges must be axis-aligned, so their ends fall on whole module coordinates.
        QVERIFY(from.x == to.x || from.y == to.y);
        const int x0 = int(std::min(from.x, to.x));
        const int y0 = int(std::min(from.y, to.y));
        // A horizontal edge at y0 lies between row y0 - 1 above and row y0 below, so each unit
        // step along it is checked across that boundary.
        if (from.y == to.y) {
            for (int x = x0; x < int(std::max(from.x, to.x)); ++x)
                QVERIFY(code.isDark(x, y0 - 1) != code.isDark(x, y0));
        } else {
            for (int y = y0; y < int(std::max(from.y, to.y)); ++y)
                QVERIFY(code.isDark(x0 - 1, y) != code.isDark(x0, y));
        }
    }
}

QTEST_APPLESS_MAIN(TestQrCode)
#include "tst_qr_code.moc"
