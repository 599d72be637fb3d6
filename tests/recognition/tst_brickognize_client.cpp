// What the recognition client sends to the service and how it takes the service's answers,
// against a local fake of the service.
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include "recognition/brickognize_client.h"
#include "support/fake_brickognize.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::recognition;
using test::FakeBrickognize;
using test::HttpReply;

Q_DECLARE_METATYPE(kelvara::recognition::RecognitionServer)

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The checkerboard below as a GIF file, which Qt reads but cannot write.
const QByteArray checkerboardGif(
    "\x47\x49\x46\x38\x39\x61\x08\x00\x06\x00\x80\x00\x00\xfa\xfa\xfa\xc8\x1e\x0a\x2c\x00\x00\x00\x00\x08"
    "\x00\x06\x00\x00\x02\x1c\x44\x88\x10\x21\xc2\x80\x01\x03\x06\x44\x88\x10\x21\xc2\x80\x01\x03\x06"
    "\x44\x88\x10\x21\xc2\x80\x01\x03\x06\x05\x00\x3b",
    61);

QImage checkerboard()
{
    QImage image(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(200, 30, 10) : qRgb(250, 250, 250));
    return image;
}

RecognitionServer serverOf(const FakeBrickognize &fake)
{
    RecognitionServer server;
    server.base = fake.base();
    return server;
}

// The text of the failure, and its kind.
std::pair<QString, RecognitionError::Kind> failureOf(QFuture<RecognitionResult> future)
{
    try {
        test::await(future);
    } catch (const RecognitionError &error) {
        return {error.message(), error.kind()};
    }
    return {QString(), RecognitionError::Kind::type};
}

} // namespace

class TestBrickognizeClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void upload_data();
    void upload();
    void readsTheAnswer();
    void failures_data();
    void failures();
    void endpointBelowABasePath();
};

void TestBrickognizeClient::upload_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<bool>("converted");

    const QByteArray jpeg = test::imageFile(Qt::red, "JPEG");
    const QByteArray webp = QByteArray("RIFF") + QByteArray(4, '\0') + "WEBPVP8 " + QByteArray(20, 'w');
    QTest::newRow("two bytes named a.PNG") << QByteArray("ab") << "a.PNG" << "a.PNG" << "image/png" << false;
    QTest::newRow("WebP named x.jpg") << webp << "x.jpg" << "x.jpg" << "image/webp" << false;
    QTest::newRow("JPEG named x.png") << jpeg << "x.png" << "x.png" << "image/jpeg" << false;
    QTest::newRow("unknown bytes named x.webp") << QByteArray("abc") << "x.webp" << "x.webp" << "image/webp" << false;
    QTest::newRow("unknown bytes without extension") << QByteArray("abc") << "photo" << "photo" << "image/jpeg" << false;
    QTest::newRow("a Windows path") << jpeg << "C:\\Users\\anna\\Pictures\\part.jpg" << "part.jpg" << "image/jpeg" << false;
    QTest::newRow("a path with quotes and line breaks")
        << jpeg << "/home/anna/my \"best\"\r\npart.jpg" << "my _best___part.jpg" << "image/jpeg" << false;
    QTest::newRow("no name") << jpeg << "" << "image.jpg" << "image/jpeg" << false;
    QTest::newRow("GIF converted") << checkerboardGif << "/tmp/part.gif" << "part.png" << "image/png" << true;
    QTest::newRow("BMP converted") << encoded(checkerboard(), "BMP") << "part.bmp" << "part.png" << "image/png" << true;
    QTest::newRow("TIFF converted") << encoded(checkerboard(), "TIFF") << "scan.tif" << "scan.png" << "image/png" << true;
}

void TestBrickognizeClient::upload()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QFETCH(QString, mediaType);
    QFETCH(bool, converted);
    QVERIFY(!bytes.isEmpty());

    FakeBrickognize fake;
    QVERIFY(fake.listen());
    test::await(BrickognizeClient(serverOf(fake)).recognize(bytes, name));

    QCOMPARE(fake.uploads().size(), 1);
    const FakeBrickognize::Upload upload = fake.uploads().first();
    QCOMPARE(upload.request.method, QByteArray("POST"));
    QCOMPARE(upload.request.target, QByteArray("/predict/parts/?predict_color=true&top_k_items=8"));
    QVERIFY(upload.request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    QVERIFY(!upload.request.hasHeader("Authorization"));
    QVERIFY(upload.parts);
    QCOMPARE(upload.parts->size(), 1);
    const test::FormPart &part = upload.parts->first();
    QCOMPARE(part.name, QByteArray("query_image"));
    QCOMPARE(part.fileName, std::optional<QString>(fileName));
    QCOMPARE(QString::fromLatin1(part.contentType), mediaType);
    if (!converted) {
        QCOMPARE(part.data, bytes);
    } else {
        QVERIFY(part.data.startsWith("\x89PNG"));
        QImage sent;
        QVERIFY(sent.loadFromData(part.data, "PNG"));
        QCOMPARE(sent.convertToFormat(QImage::Format_RGB32), checkerboard());
    }
}

void TestBrickognizeClient::readsTheAnswer()
{
    FakeBrickognize fake;
    QVERIFY(fake.listen());
    const RecognitionResult result = test::await(BrickognizeClient(serverOf(fake)).recognize("ab", "a.jpg"));
    // The sample: 8 parts in the service's order (its set skipped) and 4 colours.
    QCOMPARE(result.parts.size(), 8);
    QCOMPARE(result.parts.first().id, QStringLiteral("3001"));
    QCOMPARE(result.parts.first().category, std::optional<QString>(QStringLiteral("Brick")));
    QVERIFY(result.parts.first().score > result.parts.last().score);
    QCOMPARE(result.parts.first().loadableImgUrl(), fake.server.url(QStringLiteral("/images/3001.png")).toString());
    QCOMPARE(result.colors.size(), 4);
    QCOMPARE(result.colors.first().id, 5);
}

void TestBrickognizeClient::failures_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<RecognitionServer>("limits");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    RecognitionServer normal;
    RecognitionServer shortHead;
    shortHead.headTimeoutMs = 300;
    RecognitionServer shortTotal;
    shortTotal.totalTimeoutMs = 500;
    RecognitionServer smallAnswers;
    smallAnswers.maxAnswerBytes = 1000;

    const auto status = [](int code) { return HttpReply::json(R"({"items":[]})", code); };
    QTest::newRow("201") << status(201) << normal << int(RecognitionError::Kind::http) << "HTTP 201";
    QTest::newRow("500") << status(500) << normal << int(RecognitionError::Kind::http) << "HTTP 500";
    QTest::newRow("422") << status(422) << normal << int(RecognitionError::Kind::http) << "HTTP 422";
    QTest::newRow("redirect") << HttpReply{.status = 307, .headers = {{"Location", "/elsewhere"}}} << normal
                              << int(RecognitionError::Kind::http) << "HTTP 307";
    QTest::newRow("late head") << HttpReply{.body = "{}", .delay = std::chrono::milliseconds(5000)} << shortHead
                               << int(RecognitionError::Kind::timeout) << "did not answer within 0.3 s";
    // The head comes in time; the body never ends.
    QTest::newRow("stalled body") << HttpReply{.body = R"({"items":[], "colors":[]})",
                                               .fault = HttpReply::Fault::stall,
                                               .faultAfter = 5}
                                  << shortTotal << int(RecognitionError::Kind::timeout) << "took longer than 0.5 s";
    QTest::newRow("oversized") << HttpReply::json("{\"items\":[],\"pad\":\"" + QByteArray(5000, 'x') + "\"}")
                               << smallAnswers << int(RecognitionError::Kind::tooLarge) << "larger than 1000 bytes";
    QTest::newRow("dropped") << HttpReply{.fault = HttpReply::Fault::drop, .faultAfter = -1} << normal
                             << int(RecognitionError::Kind::network) << "";
    QTest::newRow("not JSON") << HttpReply::json("<html>busy</html>") << normal << int(RecognitionError::Kind::format)
                              << "not valid JSON";
    QTest::newRow("not UTF-8") << HttpReply::json("{\"items\":[{\"id\":\"30\xff\"}]}") << normal
                               << int(RecognitionError::Kind::format) << "not valid JSON";
    QTest::newRow("a list on top") << HttpReply::json("[]") << normal << int(RecognitionError::Kind::type)
                                   << "not an object";
    QTest::newRow("wrong type inside") << HttpReply::json(R"({"items":[{"id":3001}]})") << normal
                                       << int(RecognitionError::Kind::type) << "items[0].id is not text";
}

void TestBrickognizeClient::failures()
{
    QFETCH(HttpReply, reply);
    QFETCH(RecognitionServer, limits);
    QFETCH(int, kind);
    QFETCH(QString, message);

    FakeBrickognize fake;
    QVERIFY(fake.listen());
    fake.setReply(reply);
    limits.base = fake.base();
    const auto [text, failedKind] = failureOf(BrickognizeClient(limits).recognize("ab", "a.jpg"));
    QVERIFY2(!text.isEmpty(), "the call succeeded");
    QCOMPARE(int(failedKind), kind);
    QVERIFY2(text.contains(message), qPrintable(text));
    // Nothing is retried (Qt's client itself sends once more after a connection broken before
    // any answer), and a redirect is not followed.
    if (kind != int(RecognitionError::Kind::network))
        QCOMPARE(fake.uploads().size(), 1);
    QCOMPARE(fake.server.requestCount(QStringLiteral("/elsewhere")), 0);
}

void TestBrickognizeClient::endpointBelowABasePath()
{
    RecognitionServer server;
    QCOMPARE(server.endpoint(), QUrl(QStringLiteral("https://api.brickognize.com/predict/parts/")));
    server.base = QUrl(QStringLiteral("https://mirror.example/recognition/"));
    QCOMPARE(server.endpoint(), QUrl(QStringLiteral("https://mirror.example/recognition/predict/parts/")));
}

QTEST_MAIN(TestBrickognizeClient)
#include "tst_brickognize_client.moc"
