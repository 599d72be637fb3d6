#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "support/http_test_server.h"

namespace kelvara::test {

// A local stand-in for the online archive service, one account on a scripted server: devices
// with their tokens, one-time codes, and the archive with its revision, id, schema, digest and
// ETag "r<revision>". Claiming uses a code up; an upload must name the current revision as its base
// (409 revisione-superata with the current descriptor otherwise) and its X-Sha256 must match the
// inflated body (400 archivio-non-valido). Faults are scripted on `server` before the service
// answers: server.enqueue("GET", FakeOnlineService::path("/archive"), {.delay = ...}); every
// request is recorded there too.
class FakeOnlineService : public QObject
{
    Q_OBJECT
public:
    struct Device
    {
        QString id;
        QString name;
        QString platform;
        // From the user agent of the claim.
        QString appVersion;
        QString token;
        std::optional<QDateTime> lastSeen;
    };

    struct Archive
    {
        // 0: the account holds no archive.
        qint64 revision = 0;
        QString archiveId;
        int schema = 0;
        QDateTime updatedAt;
        // The name of the device that uploaded it.
        QString device;
        // The gzip body as it was uploaded, and the digest of the database inside.
        QByteArray body;
        QString sha256;
    };

    explicit FakeOnlineService(QObject *parent = nullptr);

    // The service's own answer to a request, for a script that wraps it (an answer lost on its
    // way back: the service did its part, the caller never hears of it).
    HttpReply answer(const RecordedRequest &request);

    // Listens on `port` of 127.0.0.1 (0: a free one).
    bool listen(quint16 port = 0) { return server.listen(port); }
    // The service's address, as the program's setting holds it.
    QUrl address() const { return server.url(); }
    // The path of an API request ("/archive" gives "/kelvara/api/v1/archive").
    static QString path(const QString &relative);

    // A new one-time code of 12 characters, valid until `expiresAt` (10 minutes from now when
    // not given).
    QString addCode(const std::optional<QDateTime> &expiresAt = std::nullopt);
    bool isCodeUsed(const QString &code) const { return m_codes.value(code).used; }
    // A device linked without a code; its token.
    QString addDevice(const QString &name);
    // The device a token belongs to; none for a token the service does not know (any more).
    std::optional<Device> deviceWithToken(const QString &token) const;
    // Unlinks the device: its token is refused from now on.
    void revoke(const QString &deviceId);

    // The account.
    QString accountName = QStringLiteral("Collezione di prova");
    qint64 quotaBytes = qint64(100) << 20;
    int maxDevices = 5;
    int maxUploadsPerDay = 100;
    int uploadsToday = 0;
    QList<Device> devices;
    Archive archive;
    // Whether the archive's descriptor carries the digest of its database ("sha256"); a
    // service that does not say it is one to be ready for too.
    bool describesDigest = true;

    HttpTestServer server;

Q_SIGNALS:
    // A device was linked with `code`, which is used up now.
    void codeClaimed(const QString &code);

private:
    struct Code
    {
        QDateTime expiresAt;
        bool used = false;
    };

    HttpReply claim(const RecordedRequest &request);
    HttpReply upload(const RecordedRequest &request, const Device &device);
    HttpReply descriptorReply(int status = 200) const;
    QString newDevice(const QString &name, const QString &platform, const QString &appVersion);

    QHash<QString, Code> m_codes;
    int m_nextDevice = 1;
};

} // namespace kelvara::test
