#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include "screen_grab.h"

using namespace kelvara::tools;

// The pictures of make screens are refused when a page widened the window past the size asked.
class TestScreenGrab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesAPictureOfAnotherSize_data();
    void refusesAPictureOfAnotherSize();
};

void TestScreenGrab::refusesAPictureOfAnotherSize_data()
{
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<int>("pictureWidth");
    QTest::addColumn<bool>("refused");
    QTest::newRow("content fits") << 300 << 400 << false;
    QTest::newRow("content as wide as the window") << 400 << 400 << false;
    QTest::newRow("content wider") << 491 << 491 << true;
}

void TestScreenGrab::refusesAPictureOfAnotherSize()
{
    QFETCH(int, contentWidth);
    QFETCH(int, pictureWidth);
    QFETCH(bool, refused);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content->setMinimumWidth(contentWidth);
    layout->addWidget(content);
    window.resize(400, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // As the harness asks: the size once more after the content is laid out.
    window.resize(400, 800);
    QTest::qWait(20);

    const ScreenGrab grab = grabAtSize(window, {400, 800});
    QCOMPARE(grab.picture.deviceIndependentSize().toSize(), QSize(pictureWidth, 800));
    QCOMPARE(!grab.fault.isEmpty(), refused);
    if (refused)
        QVERIFY2(grab.fault.contains(QLatin1String("491")), qPrintable(grab.fault));
}

QTEST_MAIN(TestScreenGrab)
#include "tst_screen_grab.moc"
