#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QString>

#include "sync/online/online_client.h"
#include "sync/sync_backend.h"

namespace kelvara::sync {

// The online archive service as a sync destination. The archive travels gzip-compressed both
// ways with the SHA-256 of the database beside it; compressing, hashing and checking run on a
// background worker, on copies. Keeps only the last descriptor the service gave it, to check
// a download against; make one per run.
class OnlineSyncBackend : public SyncBackend
{
public:
    explicit OnlineSyncBackend(std::shared_ptr<OnlineClient> client);

    // The client's archiveInfo, with its ETag cache.
    Task<std::optional<RemoteArchiveInfo>> readInfo() override;
    // Packs the snapshot and uploads it over `base`'s revision (0 without one). The service
    // learns the device from its token: the device's name and id are not sent. A refusal because
    // the service holds this very snapshot already (an earlier sending taken, its answer lost)
    // is the upload done.
    Task<RemoteArchiveInfo> upload(SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base) override;
    // Downloads, unpacks and checks the archive and writes the database into the target. Fails
    // with CopyNotReadyError when the copy is another than the one the service last described
    // (its digest differs, or, where the service gives none, the descriptor asked for again
    // has moved on).
    Task<> download(QString targetPath) override;
    // A request the upload or the download makes after a wait checks the guard first.
    void guardSteps(LifetimeGuard guard) override;

    // The file gzip-compressed (level 6) and its SHA-256 in lower-case hexadecimal; fails
    // with FileError when it cannot be read.
    static QFuture<PackedArchive> pack(const QString &path);
    // The database in a downloaded body: fails with OnlineException invalidArchive when the
    // body is no gzip ("gzip non valido"), inflates past `maxBytes` ("archivio troppo grande"),
    // differs from a digest given in any letter case ("impronta diversa") or holds no SQLite
    // database ("non è un database SQLite").
    static QFuture<QByteArray> unpack(const QByteArray &body, const std::optional<QString> &expectedSha256, qint64 maxBytes);

private:
    std::shared_ptr<OnlineClient> m_client;
    // What readInfo or a refused upload last said the service holds.
    std::shared_ptr<std::optional<RemoteArchiveInfo>> m_described;
    std::optional<LifetimeGuard> m_guard;
};

} // namespace kelvara::sync
