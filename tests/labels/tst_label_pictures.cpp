/*
 * Tests fetching of the part pictures that labels show, each test against its own local HTTP test
 * server. labelPictureAddresses collects the picture addresses from labels, and fetchLabelPictures
 * returns a future of a hash from address to body. A later fetch asks again only for pictures that
 * did not arrive: misses, errors, empty bodies and late answers. The request counts from the
 * server show how often each path was asked for, including across two fetches in one test.
 */
#include <QtTest>


#include "labels/label_pictures.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::labels;
using test::HttpTestServer;

namespace {

using Pictures = QHash<QString, QByteArray>;

// A 32 × 24 image encoded in the given format, so a fetched body can be compared byte for byte
// with what the server sent.
QByteArray imageBytes(const char *format)
{
    return test::imageFile(Qt::darkCyan, format, QSize(32, 24));
}

// Every part has the same number, name and colour, so any merging the tests see comes from the
// picture address alone.
LabelData labelShowing(const QStringList &addresses)
{
    LabelData label{QStringLiteral("id"), QStringLiteral("A1"), QString(), QString(), {}};
    for (const QString &address : addresses)
        label.contents.append({QStringLiteral("3001"), QStringLiteral("Brick"), QStringLiteral("Red"), 0xC91A09, address});
    return label;
}

// The absolute address on the server's port, the form under which the fetch keys its result.
QString at(const HttpTestServer &server, const QString &path)
{
    return server.url(path).toString();
}

} // namespace

class TestLabelPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addresses();
    void fetchesEachPictureOnce();
    void timesOut();
    void downloadsInBatches();
};

void TestLabelPictures::addresses()
{
    // Twelve parts with the fourth left without a picture.
    QStringList first;
    for (int i = 0; i < 12; ++i)
        first.append(i == 3 ? QString() : QStringLiteral("http://pictures/%1.png").arg(i));
    // Only the first nine parts count, 0 to 8, so 9 to 11 are dropped; the empty fourth part is
    // skipped, and no tenth part takes its place.
    const LabelData a = labelShowing(first);
    // Addresses already collected from label a (1 and 0) are not repeated, so only 20 is added,
    // after a's addresses.
    const LabelData b = labelShowing({QStringLiteral("http://pictures/1.png"), QStringLiteral("http://pictures/20.png"),
                                      QStringLiteral("http://pictures/0.png")});
    QStringList expected;
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 20})
        expected.append(QStringLiteral("http://pictures/%1.png").arg(i));
    QCOMPARE(labelPictureAddresses({a, b}), expected);
    QVERIFY(labelPictureAddresses({}).isEmpty());
}

void TestLabelPictures::fetchesEachPictureOnce()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    const QByteArray png = imageBytes("PNG");
    const QByteArray jpeg = imageBytes("JPEG");
    server.serveBytes(QStringLiteral("/a.png"), png);
    server.serveBytes(QStringLiteral("/b.jpg"), jpeg);
    server.serveBytes(QStringLiteral("/empty.png"), QByteArray());
    server.serveBytes(QStringLiteral("/error.png"), QByteArray("oops"), 500);
    // Two good pictures, one path the server does not serve, an empty body, a 500 answer, an
    // address that is not HTTP and text that is no address at all.
    const QStringList addresses{at(server, QStringLiteral("/a.png")),       at(server, QStringLiteral("/b.jpg")),
                                at(server, QStringLiteral("/missing.png")), at(server, QStringLiteral("/empty.png")),
                                at(server, QStringLiteral("/error.png")),   QStringLiteral("ftp://pictures/x.png"),
                                QStringLiteral("not an address")};
    // The second label repeats the first two addresses.
    const QList<LabelData> labels{labelShowing(addresses), labelShowing(addresses.mid(0, 2))};

    const Pictures first = test::await(fetchLabelPictures(labels));
    // Only non-empty bodies from successful answers are kept; every other address is simply absent
    // from the hash.
    QCOMPARE(first, (Pictures{{addresses[0], png}, {addresses[1], jpeg}}));
    // Each served path is requested exactly once, even though a.png and b.jpg appear on both
    // labels.
    for (const char *path : {"/a.png", "/b.jpg", "/missing.png", "/empty.png", "/error.png"})
        QCOMPARE(server.requestCount(QLatin1String(path)), 1);

    // A later build reuses what arrived and asks again for what failed.
    server.serveBytes(QStringLiteral("/missing.png"), png);
    // a.png and b.jpg come from the first fetch without new requests; missing.png now arrives, and
    // error.png is asked for again and fails again.
    const Pictures second = test::await(fetchLabelPictures(labels));
    QCOMPARE(second.size(), 3);
    QCOMPARE(second.value(addresses[2]), png);
    QCOMPARE(server.requestCount(QStringLiteral("/a.png")), 1);
    QCOMPARE(server.requestCount(QStringLiteral("/b.jpg")), 1);
    QCOMPARE(server.requestCount(QStringLiteral("/missing.png")), 2);
    QCOMPARE(server.requestCount(QStringLiteral("/error.png")), 2);
}

// A picture whose whole answer is late fails: silence, or a body that stops halfway.
void TestLabelPictures::timesOut()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    // Accepts the request but never sends a head.
    server.stall(QStringLiteral("/silent.png"), HttpTestServer::Stall::beforeHead);
    // Sends the head, then stops partway through the image body.
    server.stall(QStringLiteral("/halfway.png"), HttpTestServer::Stall::afterHead, imageBytes("PNG"));
    server.serveBytes(QStringLiteral("/fine.png"), imageBytes("PNG"));
    const QList<LabelData> labels{labelShowing({at(server, QStringLiteral("/silent.png")),
                                                at(server, QStringLiteral("/halfway.png")),
                                                at(server, QStringLiteral("/fine.png"))})};
    // Ends after its 0.4 s, long before the wait gives up.
    const Pictures pictures = test::await(fetchLabelPictures(labels, {.timeoutMs = 400}));
    QCOMPARE(pictures.keys(), QStringList{at(server, QStringLiteral("/fine.png"))});

    // The second fetch asks again for the picture that timed out and reuses the one that arrived.
    test::await(fetchLabelPictures(labels, {.timeoutMs = 400}));
    QCOMPARE(server.requestCount(QStringLiteral("/silent.png")), 2);
    QCOMPARE(server.requestCount(QStringLiteral("/fine.png")), 1);
}

// Six at a time: the seventh picture is asked for only once the first six have ended.
void TestLabelPictures::downloadsInBatches()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    QStringList addresses;
    // This picture never answers, so its slot in the first batch stays busy until the 1.5 s
    // timeout.
    server.stall(QStringLiteral("/0.png"), HttpTestServer::Stall::beforeHead);
    addresses.append(at(server, QStringLiteral("/0.png")));
    for (int i = 1; i < 8; ++i) {
        const QString path = QStringLiteral("/%1.png").arg(i);
        server.serveBytes(path, imageBytes("PNG"));
        addresses.append(at(server, path));
    }
    const QFuture<Pictures> fetch = fetchLabelPictures({labelShowing(addresses)}, {.timeoutMs = 1500});
    // At 600 ms the first batch, paths 0 to 5, is still waiting on /0.png, so 6 and 7 have not
    // been asked for.
    test::settle(600);
    for (int i = 1; i < 6; ++i)
        QCOMPARE(server.requestCount(QStringLiteral("/%1.png").arg(i)), 1);
    QCOMPARE(server.requestCount(QStringLiteral("/6.png")), 0);
    QCOMPARE(server.requestCount(QStringLiteral("/7.png")), 0);
    const Pictures pictures = test::await(fetch);
    // Eight addresses minus the stalled one give seven pictures.
    QCOMPARE(pictures.size(), 7);
    QVERIFY(!pictures.contains(addresses[0]));
    QCOMPARE(server.requestCount(QStringLiteral("/6.png")), 1);
    QCOMPARE(server.requestCount(QStringLiteral("/7.png")), 1);
}

QTEST_MAIN(TestLabelPictures)
#include "tst_label_pictures.moc"
