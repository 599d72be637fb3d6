/*
 * Keeps one process-wide RecognitionServer in a function-local static and builds the endpoint from
 * its base; readers get copies, so a change affects only later reads.
 */
#include "recognition/recognition_server.h"

#include "net/service_address.h"

namespace kelvara::recognition {

namespace {

RecognitionServer &currentServer()
{
    static RecognitionServer server;
    return server;
}

} // namespace

QUrl RecognitionServer::endpoint() const
{
    QUrl url = base;
    QString path = url.path();
    // Trailing slashes are trimmed first, so a base path "/api//" gives "/api/predict/parts/" and
    // an empty path gives "/predict/parts/".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/predict/parts/"));
    return url;
}

RecognitionServer recognitionServer()
{
    return currentServer();
}

void setRecognitionServer(const RecognitionServer &server)
{
    currentServer() = server;
}

void applyRecognitionUrlOverride()
{
    if (const std::optional<QUrl> url = net::serviceUrlOverride("KELVARA_RECOGNITION_URL"))
        currentServer().base = *url;
}

} // namespace kelvara::recognition
