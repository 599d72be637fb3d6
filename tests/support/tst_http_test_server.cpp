// The scripted server that the fakes of services stand on: what it records and how it answers.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>

#include "support/http_test_server.h"
#include "support/test_support.h"

using namespace kelvara;
using test::HttpReply;
using test::HttpTestServer;
using test::RecordedRequest;

namespace {

// This holds what one request produced. When the 20 s wait runs out before the reply finishes,
// fetch returns it unfilled: status 0, error NoError, and only the bytes read so far.
struct Fetched
{
    // The value comes from the reply's status attribute. It is 0 when no status line came back, as
    // when the head never arrived or the connection closed first.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
};

// One request through Qt's own client, as the program makes them; `timeoutMs` ends a request
// that moves no byte for that long.
Fetched fetch(const QByteArray &method, const QUrl &url, const QByteArray &body = {}, int timeoutMs = 10000)
{
    // Each call has a manager of its own, so nothing from an earlier fetch carries over to the
    // next.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // When no byte moves for this long, the transfer timeout aborts the reply with
    // OperationCanceledError, the error the stall and late-head rows of faults expect.
    request.setTransferTimeout(timeoutMs);
    // Content-Type is set only when there is a body. A bodiless request such as the DELETE
    // therefore carries no such header.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // recordsEveryRequestWhole reads this marker back as "x-probe", which also shows that header
    // lookup on the recorded request ignores case.
    request.setRawHeader("X-Probe", "yes");
    // sendCustomRequest takes any verb, so PUT, DELETE, POST and GET all go through this one call.
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    Fetched fetched;
    // Bytes are collected as they arrive, so a body cut short by a stall or a drop still keeps
    // what came before it. The faults rows expect "0123" from such replies.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { fetched.body += reply->readAll(); });
    // This polls the event loop for up to 20 s, longer than any transfer timeout used here. A
    // client timeout therefore ends the reply with an error instead of leaving it unfinished.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000))
        return fetched;
    // This reads what readyRead had not delivered yet. The check skips the read on a reply that is
    // already closed, as after an abort.
    if (reply->isOpen())
        fetched.body += reply->readAll();
    // toInt on a missing attribute gives 0.
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.error = reply->error();
    fetched.contentType = reply->rawHeader("Content-Type");
    // The reply is deleted while its manager still exists, before both leave scope on return.
    delete reply;
    return fetched;
}

} // namespace

// Each slot starts a server of its own. Every slot except readsChunkedBodiesAfterContinue talks to
// it through fetch; that one writes raw HTTP over a socket.
class TestHttpTestServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsEveryRequestWhole();
    void answersFromTheScript();
    void faults_data();
    void faults();
    void readsChunkedBodiesAfterContinue();
};

// Neither request meets a route or a fallback, so the server answers both with 404. Both are still
// recorded, in arrival order, with method, decoded path, query, raw target, headers and body.
void TestHttpTestServer::recordsEveryRequestWhole()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    // The blank travels as %20 in the request line, while path records it decoded.
    QUrl url = server.url(QStringLiteral("/items/a b"));
    // %C3%BC is the UTF-8 percent-encoding of ü, which the fully decoded query value gives back
    // below.
    url.setQuery(QStringLiteral("x=1&y=%C3%BC"));
    // 300 * 1024 = 307200 bytes, compared byte for byte with the recorded PUT body.
    const QByteArray big(300 * 1024, 'z'); // more than one read of the socket
    QCOMPARE(fetch("PUT", url, big).status, 404);
    QCOMPARE(fetch("DELETE", server.url(QStringLiteral("/items/7"))).status, 404);

    // The count includes requests that were only answered 404.
    QCOMPARE(server.requests().size(), 2);
    const RecordedRequest &put = server.requests().first();
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.path, QStringLiteral("/items/a b"));
    QCOMPARE(put.query.queryItemValue(QStringLiteral("y"), QUrl::FullyDecoded), QStringLiteral("ü"));
    // target keeps the request line's bytes as sent: the path encoded and the query as given.
    QCOMPARE(put.target, QByteArray("/items/a%20b?x=1&y=%C3%BC"));
    QCOMPARE(put.header("x-probe"), QByteArray("yes"));
    QCOMPARE(put.header("content-type"), QByteArray("application/json"));
    // fetch sends no Authorization header, so hasHeader must report it as absent rather than as
    // empty.
    QVERIFY(!put.hasHeader("Authorization"));
    QCOMPARE(put.body, big);
    QCOMPARE(server.requests().last().method, QByteArray("DELETE"));
    // Only the DELETE counts here, because the PUT went to another path.
    QCOMPARE(server.requestCount(QStringLiteral("/items/7")), 1);
}

// This checks the order of answers: a queued answer for a method and path is used once and first,
// then the route for that method and path, then the fallback for everything else.
void TestHttpTestServer::answersFromTheScript()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    const QString path = QStringLiteral("/things");
    // A route can be a function of the recorded request. This one puts the request body into its
    // JSON and answers 201 with an ETag header.
    server.route("POST", path, [](const RecordedRequest &request) {
        return HttpReply::json("{\"got\":\"" + request.body + "\"}", 201).withHeader("ETag", "\"r1\"");
    });
    // A fixed reply is sent the same to every GET on this path.
    server.route("GET", path, HttpReply::json("[]"));
    // The queued entry is for POST only. After it is used, the POST route above answers.
    server.enqueue("POST", path, HttpReply{.status = 503, .body = "busy"});
    // The fallback echoes the method as its body, so a test can tell which request reached it.
    server.setFallback([](const RecordedRequest &request) { return HttpReply{.status = 418, .body = request.method}; });

    // The queued answer goes first, once; then the route's.
    Fetched first = fetch("POST", server.url(path), "a");
    QCOMPARE(first.status, 503);
    QCOMPARE(first.body, QByteArray("busy"));
    // The "b" in the answer shows the route was called with this request's body, not the first
    // one's.
    Fetched second = fetch("POST", server.url(path), "b");
    QCOMPARE(second.status, 201);
    QCOMPARE(second.body, QByteArray("{\"got\":\"b\"}"));
    // HttpReply::json sets the content type the client reads back.
    QCOMPARE(second.contentType, QByteArray("application/json"));
    QCOMPARE(fetch("GET", server.url(path)).body, QByteArray("[]"));
    // Methods without a route of their own, and other paths, reach the fallback.
    QCOMPARE(fetch("DELETE", server.url(path)).status, 418);
    Fetched other = fetch("GET", server.url(QStringLiteral("/elsewhere")));
    QCOMPARE(other.status, 418);
    QCOMPARE(other.body, QByteArray("GET"));
    // All five requests are recorded, whichever of queue, route or fallback answered them.
    QCOMPARE(server.requests().size(), 5);
}

// Each row pairs a fault with the client's transfer timeout and says what fetch should see: the
// network error, the body bytes that arrived, and how many requests the server got.
void TestHttpTestServer::faults_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<int>("clientTimeoutMs");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("requests");

    const QByteArray body = "0123456789";
    // faultAfter -1 puts the fault before the head. A count such as 4 lets that many body bytes
    // through first, which is why the "in the body" rows expect "0123". delay holds back the head.
    auto with = [&](HttpReply::Fault fault, qsizetype after, std::chrono::milliseconds delay = {}) {
        HttpReply reply;
        reply.body = body;
        reply.fault = fault;
        reply.faultAfter = after;
        reply.delay = delay;
        return reply;
    };
    // With no fault, the whole 10-byte body arrives from a single request.
    QTest::newRow("whole") << with(HttpReply::Fault::none, -1) << 10000 << int(QNetworkReply::NoError) << body << 1;
    QTest::newRow("late head, patient client")
        << with(HttpReply::Fault::none, -1, std::chrono::milliseconds(300)) << 10000 << int(QNetworkReply::NoError)
        << body << 1;
    // A 5000 ms delay against a 200 ms transfer timeout makes the client give up before the head,
    // with no bytes received.
    QTest::newRow("late head, impatient client")
        << with(HttpReply::Fault::none, -1, std::chrono::milliseconds(5000)) << 200
        << int(QNetworkReply::OperationCanceledError) << QByteArray() << 1;
    // A stall never ends by itself, so only the 300 ms client timeout finishes the stall rows.
    QTest::newRow("stall before the head") << with(HttpReply::Fault::stall, -1) << 300
                                           << int(QNetworkReply::OperationCanceledError) << QByteArray() << 1;
    QTest::newRow("stall in the body") << with(HttpReply::Fault::stall, 4) << 300
                                       << int(QNetworkReply::OperationCanceledError) << QByteArray("0123") << 1;
    // In both drop rows the server closes the connection, so the 10 s timeout never fires and the
    // error is RemoteHostClosedError.
    QTest::newRow("dropped before the head") << with(HttpReply::Fault::drop, -1) << 10000
                                             << int(QNetworkReply::RemoteHostClosedError) << QByteArray() << 2;
    QTest::newRow("dropped in the body") << with(HttpReply::Fault::drop, 4) << 10000
                                         << int(QNetworkReply::RemoteHostClosedError) << QByteArray("0123") << 1;
}

// This routes the row's reply on GET /f and checks the client's view of the request together with
// the server's count.
void TestHttpTestServer::faults()
{
    QFETCH(HttpReply, reply);
    QFETCH(int, clientTimeoutMs);
    QFETCH(int, error);
    QFETCH(QByteArray, received);
    QFETCH(int, requests);

    HttpTestServer server;
    QVERIFY(server.listen());
    // A route rather than a queued answer, so a request sent again after a drop meets the same
    // fault. The second try fails too, and both tries are counted.
    server.route("GET", QStringLiteral("/f"), reply);
    const Fetched fetched = fetch("GET", server.url(QStringLiteral("/f")), {}, clientTimeoutMs);
    QCOMPARE(int(fetched.error), error);
    QCOMPARE(fetched.body, received);
    // Qt's client sends a request again once when the connection broke before any answer.
    QCOMPARE(server.requestCount(QStringLiteral("/f")), requests);
}

// HTTP is written by hand, so the exact bytes are fixed: headers with Expect: 100-continue, a wait
// for the interim answer, and then a chunked body with a chunk extension and a trailer.
void TestHttpTestServer::readsChunkedBodiesAfterContinue()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    server.route("POST", QStringLiteral("/up"), HttpReply{.status = 204});

    QTcpSocket socket;
    socket.connectToHost(server.host(), server.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("POST /up HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n");
    // waitForReadyRead(50) also drives the socket, so bytesAvailable can grow between the retries
    // of QTRY_VERIFY.
    QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.waitForReadyRead(50));
    // The interim 100 Continue comes before any body byte is sent. The request is not recorded
    // yet, which shows that a request enters the record only once its body is complete.
    QVERIFY(socket.readAll().startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
    QVERIFY(server.requests().isEmpty());
    // Chunk sizes are in hex: 4 for "Wiki", and 6 for "pedia " with its trailing blank. The
    // zero-size chunk ends the body. Neither ";ext=1" nor the X-Trailer line may enter the body.
    socket.write("4\r\nWiki\r\n6;ext=1\r\npedia \r\n0\r\nX-Trailer: 1\r\n\r\n");
    QTRY_COMPARE(server.requests().size(), 1);
    // 4 + 6 = 10 bytes, with the extension and the trailer left out.
    QCOMPARE(server.requests().first().body, QByteArray("Wikipedia "));
    QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.waitForReadyRead(50));
    // The final answer comes on the same connection, after the request has been recorded.
    QVERIFY(socket.readAll().startsWith("HTTP/1.1 204"));
}

QTEST_MAIN(TestHttpTestServer)
#include "tst_http_test_server.moc"
