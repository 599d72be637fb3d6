#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "support/http_test_server.h"

namespace kelvara::test {

// One part of a multipart/form-data body.
struct FormPart
{
    QByteArray name;
    // Present for a file part (perhaps empty).
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data body whose Content-Type header is `contentType`; none when
// the header names no boundary or the body is not framed by it.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body);

// A local stand-in for the Brickognize recognition service: POST /predict/parts/ takes a multipart
// form as the service does (422 without a file part "query_image") and answers a recognition
// result; GET /images/<id>.png gives a picture for every part it names. Every request is kept by
// its scripted server, which also scripts faults (`server.enqueue("POST", path, ...)`).
class FakeBrickognize : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *path = "/predict/parts/";

    explicit FakeBrickognize(QObject *parent = nullptr);

    // Listens on `port` of 127.0.0.1 (0: a free one).
    bool listen(quint16 port = 0) { return server.listen(port); }
    // The service's address, for RecognitionServer::base.
    QUrl base() const { return server.url(); }

    // The answer to every well-formed upload from now on (sampleAnswer() until set): 200 with
    // this JSON text.
    void setAnswer(const QByteArray &json);
    // Or this reply (a status, a delay, a fault).
    void setReply(const HttpReply &reply);

    struct Upload
    {
        RecordedRequest request;
        // None when the body was not a multipart form.
        std::optional<QList<FormPart>> parts;
    };
    // Every POST to the endpoint so far, in order.
    QList<Upload> uploads() const;

    // An answer as the service gives it: `parts` parts of a list of common ones, best first, with
    // pictures on this fake, then a set (which the program skips), and `colors` colours.
    QByteArray sampleAnswer(int parts = 8, int colors = 4) const;

    HttpTestServer server;

private:
    std::optional<HttpReply> m_reply;
};

} // namespace kelvara::test
