#pragma once

#include <optional>
#include <stdexcept>

#include <QCborMap>
#include <QDateTime>
#include <QFuture>
#include <QString>

namespace kelvara::sync {

// The descriptor of the copy a destination holds. An immutable value.
struct RemoteArchiveInfo
{
    QString archiveId;
    // Each upload to a destination gives the next revision.
    qint64 revision = 0;
    // The schema version of the archive database in the copy.
    int schemaVersion = 0;
    // When the copy was uploaded, in local time.
    QDateTime updatedAt;
    // The device that uploaded it; empty when the destination does not say.
    QString device;

    // The folder destination's descriptor (kelvara.json): format, archiveId, revision,
    // schemaVersion, updatedAt (UTC with milliseconds), device, in that order.
    QCborMap toJson() const;
    // Reads that descriptor back; none for no text and for anything that is not such an
    // object (revision and schemaVersion must be written as whole numbers, updatedAt must
    // parse; device may be missing or null). Never throws.
    static std::optional<RemoteArchiveInfo> tryParse(const std::optional<QString> &text);

    bool operator==(const RemoteArchiveInfo &) const = default;
};

// An upload refused because the destination moved on past the copy it was based on.
class RevisionConflict : public std::runtime_error
{
public:
    explicit RevisionConflict(const RemoteArchiveInfo &remote);
    // The destination's current descriptor.
    const RemoteArchiveInfo &remote() const { return m_remote; }

private:
    RemoteArchiveInfo m_remote;
};

// A copy that is no archive database this program can install. Its text is the one the
// user is shown.
class SyncFormatError : public std::runtime_error
{
public:
    explicit SyncFormatError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

enum class SyncOutcome { upToDate, uploaded, downloaded, conflict, remoteTooNew };
// The user's choice when both the archive and the destination changed.
enum class ConflictResolution { keepLocal, keepRemote };

// "SyncOutcome.uploaded", "ConflictResolution.keepLocal", ...
QString textForm(SyncOutcome outcome);
QString textForm(ConflictResolution resolution);

// The result of one run: what happened, and the destination's descriptor as the run last
// knew it.
struct SyncResult
{
    SyncOutcome outcome = SyncOutcome::upToDate;
    std::optional<RemoteArchiveInfo> remote;

    bool operator==(const SyncResult &) const = default;
};

// A sync destination. Every operation runs asynchronously and is called from the UI
// thread; its future fails with the destination's own error.
class SyncBackend
{
public:
    virtual ~SyncBackend();

    // The descriptor of the destination's copy; none when it holds no usable copy.
    virtual QFuture<std::optional<RemoteArchiveInfo>> readInfo() = 0;
    // Stores the snapshot file as the destination's new copy and gives its descriptor.
    // `base` is the descriptor this upload replaces (none: the destination held no copy
    // when the run looked); fails with RevisionConflict when the destination has moved on
    // from it.
    virtual QFuture<RemoteArchiveInfo> upload(const QString &snapshotPath, const QString &archiveId,
                                              const QString &deviceName,
                                              const std::optional<RemoteArchiveInfo> &base) = 0;
    // Writes the destination's copy into the target file, replacing it.
    virtual QFuture<void> download(const QString &targetPath) = 0;
};

// The archive schema version that the service accepts from a destination and writes into
// a folder's descriptor.
inline constexpr int supportedSchemaVersion = 4;

} // namespace kelvara::sync
