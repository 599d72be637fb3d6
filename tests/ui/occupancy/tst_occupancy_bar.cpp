/*
 * Checks the occupancy bar by painting it and sampling pixels against the current theme's colours,
 * with holding() giving a 600,000 mm³ usable space and pixel() reading one point of the grabbed
 * image. initTestCase must run first: the expected colours come from the light theme it installs,
 * and the tooltip text from the English it sets. The last test shows the bar in a real window and
 * sends it a tooltip event.
 */
#include <QHelpEvent>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtTest>

#include "l10n/localization_scope.h"
#include "ui/occupancy/occupancy_bar.h"
#include "ui/occupancy/occupancy_display.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::occupancy;

namespace {

// 1,000 cm³ at the default factor: 600 cm³ usable.
archive::Occupancy holding(double usedMm3)
{
    return {1'000'000, 0.6, usedMm3, 10, 0};
}

QColor pixel(QWidget &bar, double atFraction)
{
    const QImage image = bar.grab().toImage();
    // x is scaled over width − 1 so that 1.0 is the last column: on a 200 wide bar, 0.1 reads
    // column 19 and 0.92 reads column 183, both on the middle row.
    return image.pixelColor(int(atFraction * (image.width() - 1)), image.height() / 2);
}

} // namespace

class TestOccupancyBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fill_data();
    void fill();
    void ownTrackColour();
    void detailsOnlyWhenAsked();

private:
    l10n::LocalizationScope m_scope;
};

void TestOccupancyBar::initTestCase()
{
    m_scope.setPreferredLanguage(QStringLiteral("en"));
    setCurrentTheme(buildTheme(AppPalette::scaffale, Brightness::light));
}

void TestOccupancyBar::fill_data()
{
    QTest::addColumn<double>("used");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    // Fractions are of the 600,000 mm³ usable: 300,000 is 50 % and 540,000 is 90 %, so column 183
    // (92 %) still shows the track, while 780,000 is 130 % and is painted end to end in the error
    // colour.
    QTest::newRow("empty: only the track") << 0.0 << "track" << "track";
    QTest::newRow("half") << 300'000.0 << "primary" << "track";
    QTest::newRow("nearly full") << 540'000.0 << "orange" << "track";
    QTest::newRow("130 %: full, in the error colour") << 780'000.0 << "error" << "error";
}

void TestOccupancyBar::fill()
{
    QFETCH(double, used);
    QFETCH(QString, start);
    QFETCH(QString, end);

    const ColorScheme &colors = Theme::current().colors;
    const QHash<QString, QColor> named{
        {"track", colors.surfaceContainerHighest()},
        {"primary", colors.primary()},
        {"orange", QColor::fromRgba(nearlyFullOrange)},
        {"error", colors.error()},
    };
    OccupancyBar bar(holding(used), 10);
    bar.resize(200, 10);
    QCOMPARE(pixel(bar, 0.1), named.value(start));
    QCOMPARE(pixel(bar, 0.92), named.value(end));
    QCOMPARE(bar.sizeHint().height(), 10);
}

void TestOccupancyBar::ownTrackColour()
{
    OccupancyBar bar(holding(0), 6);
    bar.setBackground(QColor(0x11, 0x22, 0x33));
    bar.resize(100, 6);
    QCOMPARE(pixel(bar, 0.5), QColor(0x11, 0x22, 0x33));
}

void TestOccupancyBar::detailsOnlyWhenAsked()
{
    QWidget window;
    m_scope.attach(&window);
    auto *bar = new OccupancyBar(holding(780'000), 6, &window);
    bar->resize(200, 6);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The lambda answers an empty string when no tooltip is visible, which is what the bar must
    // give before setShowDetails(true).
    const auto hover = [&] {
        QHelpEvent help(QEvent::ToolTip, QPoint(50, 3), bar->mapToGlobal(QPoint(50, 3)));
        QApplication::sendEvent(bar, &help);
        return QToolTip::isVisible() ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText() : QString();
    };
    QCOMPARE(hover(), QString());
    bar->setShowDetails(true);
    const QString details = hover();
    QVERIFY2(details.startsWith(QStringLiteral("130% full")), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("780 of 600 cm³")), qPrintable(details));
    QToolTip::hideText();
}

QTEST_MAIN(TestOccupancyBar)
#include "tst_occupancy_bar.moc"
