/*
 * Tests PartImage, its size-derived PartImageGeometry, and the ImageLoader behind it, served by a
 * local HttpTestServer. init gives every test a fresh server and temporary folder. makeLoader
 * builds a loader whose disk cache lives in that folder and installs it as the shared loader that
 * the PartImage widgets here load through. cleanup unsets the shared loader before deleting it.
 * Server request counts show whether a picture came from memory, from disk or over the network.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "support/http_test_server.h"
#include "support/test_support.h"
#include "ui/shared/image_loader.h"
#include "ui/shared/part_image.h"
#include "view_test_support.h"

using namespace std::chrono_literals;
using namespace kelvara;
using namespace kelvara::ui;
using test::HttpTestServer;

namespace {

// Red fills the served pictures and blue is the strip colour, so a pixel shows which part drew it.
const QColor red(0xC9, 0x1A, 0x09);
const QColor blue(0x00, 0x55, 0xBF);

// Whether a decoded picture is (nearly) of one colour: JPEG shifts it a little.
bool isNear(const QColor &a, const QColor &b)
{
    // Allows 12 per channel, enough for JPEG's small shifts.
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

} // namespace

// Part pictures: their measures, and the loader over a real HTTP server with its two caches.
class TestPartImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void measuresBySize_data();
    void measuresBySize();
    void loadsPicturesOverHttp_data();
    void loadsPicturesOverHttp();
    void failuresGiveThePlaceholder_data();
    void failuresGiveThePlaceholder();
    void oneDownloadServesEveryAsker();
    void diskCacheServesTheNextRun();
    void failureIsTriedAgain();
    void pictureInMemoryShowsAtOnce();

private:
    ImageLoader &makeLoader(std::chrono::milliseconds timeout = 5000ms);

    HttpTestServer *m_server = nullptr;
    QTemporaryDir *m_dir = nullptr;
    ImageLoader *m_loader = nullptr;
};

void TestPartImage::initTestCase()
{
    test::applyTheme();
}

void TestPartImage::init()
{
    m_server = new HttpTestServer;
    QVERIFY(m_server->listen());
    m_dir = new QTemporaryDir;
}

void TestPartImage::cleanup()
{
    // The shared pointer is cleared before the loader it names is deleted.
    ImageLoader::setShared(nullptr);
    delete m_loader;
    m_loader = nullptr;
    delete m_server;
    delete m_dir;
}

ImageLoader &TestPartImage::makeLoader(std::chrono::milliseconds timeout)
{
    delete m_loader;
    ImageLoaderOptions options;
    // The cache folder lies in the per-test temporary folder, so a second loader made in the same
    // test finds the first one's files.
    options.cacheFolder = m_dir->filePath(QStringLiteral("image_cache"));
    options.timeout = timeout;
    m_loader = new ImageLoader(options);
    ImageLoader::setShared(m_loader);
    return *m_loader;
}

void TestPartImage::measuresBySize_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("stripHeight");
    QTest::addColumn<QRectF>("picture");
    // 100 ÷ 16 = 6.25, held at 5; 32 ÷ 16 = 2, raised to 3.
    QTest::newRow("100 with strip") << 100.0 << true << 12.0 << 5.0 << QRectF(2, 2, 96, 92);
    QTest::newRow("100 without") << 100.0 << false << 12.0 << 0.0 << QRectF(2, 2, 96, 96);
    QTest::newRow("32 with strip") << 32.0 << true << 8.0 << 3.0 << QRectF(2, 2, 28, 26);
    // 99 falls below 100 and gets the small radius of 8, although its strip is still held at 5.
    QTest::newRow("99 is small") << 99.0 << true << 8.0 << 5.0 << QRectF(2, 2, 95, 91);
    QTest::newRow("64 in between") << 64.0 << true << 8.0 << 4.0 << QRectF(2, 2, 60, 57);
    QTest::newRow("28 without") << 28.0 << false << 8.0 << 0.0 << QRectF(2, 2, 24, 24);
}

void TestPartImage::measuresBySize()
{
    QFETCH(double, size);
    QFETCH(bool, strip);
    QFETCH(double, radius);
    QFETCH(double, stripHeight);
    QFETCH(QRectF, picture);
    const PartImageGeometry geometry = PartImageGeometry::of(size, strip);
    QCOMPARE(geometry.radius, radius);
    QCOMPARE(geometry.stripHeight, stripHeight);
    QCOMPARE(geometry.picture, picture);
}

void TestPartImage::loadsPicturesOverHttp_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("ldraw png") << "/media/parts/ldraw/4/3001.png" << QByteArray("PNG");
    QTest::newRow("element jpeg") << "/media/parts/elements/300121.jpg" << QByteArray("JPEG");
}

void TestPartImage::loadsPicturesOverHttp()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    makeLoader();
    m_server->serveBytes(path, test::imageFile(red, format.constData(), QSize(120, 120)));
    test::TestWindow w;
    // Size 100 with a blue strip, which gives the geometry of the "100 with strip" row above.
    auto *image = new PartImage(m_server->url(path).toString(), 100, blue, &w.window);
    QVERIFY(w.show());
    QSignalSpy shown(image, &PartImage::pictureShown);
    QVERIFY(!image->hasPicture());
    QVERIFY(shown.wait(20000));
    QVERIFY(image->hasPicture());

    const QImage drawn = image->grab().toImage();
    // The picture fills the box above the strip; the strip runs along the bottom.
    QVERIFY2(isNear(drawn.pixelColor(50, 40), red), qPrintable(drawn.pixelColor(50, 40).name()));
    // Row 97 lies in the strip, painted flat rather than decoded, so the colour is compared
    // exactly.
    QCOMPARE(drawn.pixelColor(50, 97), blue);
    // The corner is cut round: the top-left pixel is not the picture's.
    QVERIFY(!isNear(drawn.pixelColor(0, 0), red));
    // Showing the picture took a single request.
    QCOMPARE(m_server->requestCount(path), 1);
}

void TestPartImage::failuresGiveThePlaceholder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("error");
    QTest::newRow("not found") << "404" << "HTTP 404";
    QTest::newRow("not a picture") << "text" << "Not a picture";
    QTest::newRow("no answer") << "stall" << "No answer";
    QTest::newRow("stalls after the head") << "stallAfterHead" << "No answer";
}

void TestPartImage::failuresGiveThePlaceholder()
{
    QFETCH(QString, how);
    QFETCH(QString, error);
    // The short 300 ms timeout makes both stall cases fail quickly.
    ImageLoader &loader = makeLoader(300ms);
    const QString path = QStringLiteral("/media/parts/ldraw/0/3001.png");
    // Text stands for a body that decodes to no picture. A stall before the head gives no reply at
    // all, while a stall after the head sends headers and then hangs.
    if (how == QLatin1String("text"))
        m_server->serveBytes(path, "<html>Rate limit exceeded</html>");
    else if (how == QLatin1String("stall"))
        m_server->stall(path, HttpTestServer::Stall::beforeHead);
    else if (how == QLatin1String("stallAfterHead"))
        m_server->stall(path, HttpTestServer::Stall::afterHead, test::imageFile(red, "PNG"));
    const QString url = m_server->url(path).toString();

    test::TestWindow w;
    auto *image = new PartImage(url, 52, std::nullopt, &w.window);
    QVERIFY(w.show());
    QSignalSpy failed(image, &PartImage::pictureFailed);
    QVERIFY(failed.wait(20000));
    QVERIFY(!image->hasPicture());
    // Nothing of it lands in a cache.
    QVERIFY(!loader.cached(url));
    QVERIFY(!QFile::exists(loader.cacheFileOf(url)));

    // Asked again, the loader fails once more, with a message that names the kind of failure.
    const std::optional<QString> failure = test::failureOf(loader.load(url));
    QVERIFY(failure);
    QVERIFY2(failure->contains(error), qPrintable(*failure));
}

void TestPartImage::oneDownloadServesEveryAsker()
{
    ImageLoader &loader = makeLoader();
    const QString path = QStringLiteral("/media/parts/ldraw/4/3003.png");
    m_server->serveBytes(path, test::imageFile(red, "PNG"));
    const QString url = m_server->url(path).toString();
    // A list with the same part in many rows.
    test::TestWindow w;
    QList<PartImage *> rows;
    // Five widgets ask for one address at once, before any answer has arrived.
    for (int i = 0; i < 5; ++i)
        rows << new PartImage(url, 28, std::nullopt, &w.window);
    QVERIFY(w.show());
    for (PartImage *row : rows)
        QTRY_VERIFY(row->hasPicture());
    // All five are served by one download, which then stays in memory.
    QCOMPARE(m_server->requestCount(path), 1);
    QVERIFY(loader.cached(url));
}

void TestPartImage::diskCacheServesTheNextRun()
{
    const QString path = QStringLiteral("/media/parts/elements/4211385.jpg");
    m_server->serveBytes(path, test::imageFile(blue, "JPEG"));
    const QString url = m_server->url(path).toString();
    // The first loader downloads the picture and writes its cache file.
    QVERIFY(test::await(makeLoader().load(url)).width() == 40);
    QVERIFY(QFile::exists(m_loader->cacheFileOf(url)));

    // The next run: an empty memory, and the server no longer has the picture.
    m_server->serveBytes(path, QByteArray(), 404);
    // A new loader starts with an empty memory, and the unchanged request count shows it read the
    // file.
    const QImage again = test::await(makeLoader().load(url));
    QVERIFY(isNear(again.pixelColor(10, 10), blue));
    QCOMPARE(m_server->requestCount(path), 1);
}

void TestPartImage::failureIsTriedAgain()
{
    ImageLoader &loader = makeLoader();
    const QString path = QStringLiteral("/media/parts/ldraw/14/3004.png");
    m_server->serveBytes(path, QByteArray(), 404);
    const QString url = m_server->url(path).toString();
    // A failed load is not remembered, so the next load asks the server again, which makes two
    // requests.
    QVERIFY(test::failureOf(loader.load(url)));
    m_server->serveBytes(path, test::imageFile(red, "PNG"));
    QVERIFY(!test::await(loader.load(url)).isNull());
    QCOMPARE(m_server->requestCount(path), 2);
}

void TestPartImage::pictureInMemoryShowsAtOnce()
{
    ImageLoader &loader = makeLoader();
    const QString path = QStringLiteral("/media/parts/ldraw/1/3005.png");
    m_server->serveBytes(path, test::imageFile(red, "PNG"));
    const QString url = m_server->url(path).toString();
    // Loads the picture into memory before any widget asks for it.
    test::await(loader.load(url));

    test::TestWindow w;
    auto *image = new PartImage(url, 100, std::nullopt, &w.window);
    // No wait: the first paint already has it.
    QVERIFY(image->hasPicture());
    // An empty address (a row without a catalogue part) asks nothing and shows the placeholder.
    auto *none = new PartImage(QString(), 52, std::nullopt, &w.window);
    QVERIFY(!none->hasPicture());
    // Neither widget made a request; the one count is the preload's.
    QCOMPARE(m_server->requestCount(path), 1);
}

QTEST_MAIN(TestPartImage)
#include "tst_part_image.moc"
