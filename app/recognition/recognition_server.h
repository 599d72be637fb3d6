#pragma once

#include <QUrl>

namespace kelvara::recognition {

// Where photos are sent for recognition, and the limits of one request.
struct RecognitionServer
{
    // The service's address; its path, if any, goes before the endpoint's.
    QUrl base = QUrl(QStringLiteral("https://api.brickognize.com"));
    // The head of the answer must arrive within headTimeoutMs of sending; the whole answer
    // within totalTimeoutMs, so a service that stalls after its head cannot hold a photo for ever.
    int headTimeoutMs = 30000;
    int totalTimeoutMs = 60000;
    // A larger answer is not a recognition result.
    qint64 maxAnswerBytes = qint64(2) << 20;

    // The address photos are posted to: the base with the path "/predict/parts/".
    QUrl endpoint() const;

    bool operator==(const RecognitionServer &) const = default;
};

// The server the program sends photos to; read and set on the UI thread only.
RecognitionServer recognitionServer();
void setRecognitionServer(const RecognitionServer &server);

// At start: the address in KELVARA_RECOGNITION_URL replaces the default when it is allowed
// (https, or plain http to this computer); a refused one is reported in the log.
void applyRecognitionUrlOverride();

} // namespace kelvara::recognition
