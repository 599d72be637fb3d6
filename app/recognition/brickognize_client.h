#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include "recognition/recognition_result.h"
#include "recognition/recognition_server.h"

namespace kelvara::recognition {

// The photo as it is uploaded.
struct RecognitionUpload
{
    QByteArray bytes;
    // The multipart file name: the file's own name, never its folders.
    QString fileName;
    QString mediaType;

    bool operator==(const RecognitionUpload &) const = default;
};

// Sends one photo of a part to the Brickognize recognition service and reads its answer. Holds
// nothing but the server's address and limits: any number of requests may run at once, each
// with a client of its own that it closes when it ends. Use on the UI thread.
class BrickognizeClient
{
public:
    explicit BrickognizeClient(RecognitionServer server = recognitionServer());

    // The address photos go to, without its query.
    QUrl endpoint() const { return m_server.endpoint(); }

    // Posts the image file's bytes as the one part "query_image" of a multipart form and reads
    // the answer. Fails with RecognitionError; nothing is retried or logged here.
    QFuture<RecognitionResult> recognize(const QByteArray &bytes, const QString &name) const;

    // The media type of an upload: by the bytes' signature (JPEG, PNG, WebP), else by the name's
    // extension (.png, .webp), else image/jpeg.
    static QString imageType(const QByteArray &bytes, const QString &name);

    // What recognize sends for these bytes and this name. BMP, GIF and TIFF files, which the
    // pickers accept but the service does not take, are converted to PNG, so the media type sent
    // is true; anything else goes as it is. Decodes and encodes: call it off the UI thread.
    static RecognitionUpload prepareUpload(const QByteArray &bytes, const QString &name);

private:
    RecognitionServer m_server;
};

} // namespace kelvara::recognition
