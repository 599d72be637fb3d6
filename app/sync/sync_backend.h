#pragma once

#include <optional>
#include <stdexcept>

#include <QCborMap>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "async_task.h"

namespace kelvara::sync {

// The descriptor of the copy a destination holds. An immutable value.
struct RemoteArchiveInfo
{
    // Fields in the order below; the size, digest and device id are often not known.
    RemoteArchiveInfo(QString archiveId = QString(), qint64 revision = 0, int schemaVersion = 0,
                      QDateTime updatedAt = QDateTime(), QString device = QString(),
                      std::optional<qint64> size = std::nullopt, std::optional<QString> sha256 = std::nullopt,
                      std::optional<QString> deviceId = std::nullopt, std::optional<QString> keptOver = std::nullopt)
        : archiveId(std::move(archiveId))
        , revision(revision)
        , schemaVersion(schemaVersion)
        , updatedAt(std::move(updatedAt))
        , device(std::move(device))
        , size(size)
        , sha256(std::move(sha256))
        , deviceId(std::move(deviceId))
        , keptOver(std::move(keptOver))
    {
    }

    QString archiveId;
    // Each upload to a destination gives the next revision.
    qint64 revision = 0;
    // The schema version of the archive database in the copy.
    int schemaVersion = 0;
    // When the copy was uploaded, in local time.
    QDateTime updatedAt;
    // The device that uploaded it; empty when the destination does not say.
    QString device;
    // The copy's database file: its size in bytes and SHA-256 in lower-case hexadecimal, by
    // which a download is checked whole; none where the destination does not say (a copy
    // written before they were kept).
    std::optional<qint64> size;
    std::optional<QString> sha256;
    // The installation that uploaded it (SyncState::deviceId); none when not said.
    std::optional<QString> deviceId;
    // The copy replaced at a user's word on the way to this one, keeping the archive of the
    // computer that uploaded over it (SHA-256): by this upload, or by an earlier one that every
    // upload since went on from; none where no such keep came before.
    std::optional<QString> keptOver;
    // The copies replaced by keeps before that one, the latest first: a keep over a keep leaves
    // the computers of both to be told. A list of its own beside keptOver, which versions that do
    // not know it still read alone.
    QStringList keptOverEarlier;
    // How many kept-over copies a descriptor carries on at most, keptOver included: a computer
    // away while more keeps came one over another is not told.
    static constexpr qsizetype keptOverCarried = 10;

    // The folder destination's descriptor (kelvara.json): format, archiveId, revision,
    // schemaVersion, updatedAt (UTC with milliseconds), device, then size, sha256, deviceId,
    // keptOver and keptOverEarlier (a list) when known, in that order.
    QCborMap toJson() const;
    // Reads that descriptor back; none for no text and for anything that is not such an
    // object (no name given twice; revision and schemaVersion written as whole numbers, the
    // revision not negative; updatedAt an ISO 8601 time; device may be missing or null; size,
    // sha256, deviceId, keptOver and keptOverEarlier may be missing, as in descriptors written
    // before them, and sha256, keptOver and each of keptOverEarlier are exactly 64 hexadecimal
    // digits). Never throws.
    static std::optional<RemoteArchiveInfo> tryParse(const std::optional<QString> &text);
    // Whether this describes the same copy as `other`: the same archive, revision and, where
    // both say, the same content.
    bool sameCopyAs(const RemoteArchiveInfo &other) const;
    // Whether a keep replaced the copy `sha256` on the way to this one.
    bool cameAfterKeepOver(const QString &sha256) const;
    // Says on, for an upload that replaces `replaced`, the copies kept over on the way to it, after
    // `keptOverNow` where this upload is itself such a keep; leaves out `own`, the uploading
    // computer's own earlier upload, of which it has nothing to be told.
    void carryKeptOver(const RemoteArchiveInfo &replaced, const std::optional<QString> &keptOverNow,
                       const std::optional<QString> &own);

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

// A copy that is no archive database this program can install. Its text (Italian) goes to
// the debug log; the user is told in the words of the message catalogue.
class SyncFormatError : public std::runtime_error
{
public:
    explicit SyncFormatError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// What is wrong with a destination's copy that cannot be used as it stands.
enum class IncompleteCopyKind {
    // The copy does not match its descriptor: cut short, damaged, or another upload's.
    copyMismatch,
    // The descriptor cannot be read (cut short, damaged) beside a copy, or alone.
    descriptorUnreadable,
    // A descriptor without its copy.
    copyMissing,
    // A copy without its descriptor.
    descriptorMissing,
    // Nothing but another computer's upload under way, or left when its program ended.
    uploadUnfinished,
    // The copy is no archive database (damaged where its descriptor gives no digest to tell).
    copyDamaged,
    // The destination holds nothing, where this computer has synced before.
    copyGone,
    // A whole copy of the descriptor's archive that its descriptor does not describe: an older
    // descriptor put back beside it (a cloud client's own handling of a conflict), or another
    // computer's upload between its copy and its descriptor.
    descriptorOutdated,
};

// A destination's copy found not complete: what is wrong, and what could be read of it.
struct IncompleteCopy
{
    IncompleteCopyKind kind = IncompleteCopyKind::copyMismatch;
    // The descriptor, where it could be read.
    std::optional<RemoteArchiveInfo> described{};
    // SHA-256 and size of the copy actually found, where it was read.
    std::optional<QString> foundSha256{};
    std::optional<qint64> foundSize{};
    // What would be set aside, where one of its files could be read as an archive: the copy in
    // place, the described copy found elsewhere, a whole temporary copy.
    std::optional<qint64> foundLots{};
    std::optional<qint64> foundPieces{};
    // Other computers' temporary copies in the destination (their uploads under way, or left
    // when their programs ended), by name.
    QStringList incoming{};
    // Where the destination holds a whole copy of the descriptor out of its place (a folder:
    // "backup/<name>", where an upload cut short had put it aside, or an upload's temporary name).
    std::optional<QString> describedCopyAt{};
    // This run lost a race: another computer's upload took the destination while it uploaded.
    bool raceLost = false;
    // The whole copy a take of the user's would download, and its SHA-256: the described copy found
    // out of its place, else the largest whole temporary copy another computer's upload left.
    std::optional<QString> takeFrom{};
    std::optional<QString> takeSha256{};
    // One of the other uploads' temporary copies is a whole archive: an upload left unfinished,
    // not one cut short.
    bool wholeUpload = false;

    // The same state of the destination: the same fault, descriptor, copy and uploads under way.
    bool sameAs(const IncompleteCopy &other) const
    {
        return kind == other.kind && described == other.described && foundSha256 == other.foundSha256
               && incoming == other.incoming;
    }
    // Whether this may be another computer's upload under way (its temporary copy, the copy it
    // replaces gone aside, its copy in place before its descriptor), rather than a copy stuck.
    bool mayBeUnderWay() const
    {
        return raceLost || !incoming.isEmpty() || kind == IncompleteCopyKind::copyMissing
               || kind == IncompleteCopyKind::descriptorOutdated
               || (kind == IncompleteCopyKind::copyMismatch && foundLots.has_value());
    }
    bool operator==(const IncompleteCopy &) const = default;
};

// The destination's copy cannot be used as it stands: a cloud client has delivered one of its
// two files and not yet the other, an upload is under way or was cut short, the copy was
// replaced while it was read, or a file is damaged. Nothing may be taken from it or put over
// it now; a later run may find it whole.
class CopyNotReadyError : public std::runtime_error
{
public:
    explicit CopyNotReadyError(const QString &why, IncompleteCopy incomplete = {});
    // `found` is the SHA-256 of the copy actually found, where it was read.
    CopyNotReadyError(const QString &why, const std::optional<QString> &found);
    const std::optional<QString> &foundSha256() const { return m_incomplete.foundSha256; }
    const IncompleteCopy &incomplete() const { return m_incomplete; }

private:
    IncompleteCopy m_incomplete;
};

enum class SyncOutcome { upToDate, uploaded, downloaded, conflict, remoteTooNew };
// The user's choice when both the archive and the destination changed.
enum class ConflictResolution { keepLocal, keepRemote };

// "SyncOutcome.uploaded", "ConflictResolution.keepLocal", ...
QString textForm(SyncOutcome outcome);
QString textForm(ConflictResolution resolution);

// The user's answer to a conflict, bound to the copy the question showed: when the
// destination holds another one by the time it is applied, the run asks again.
struct ConflictChoice
{
    ConflictResolution resolution = ConflictResolution::keepLocal;
    RemoteArchiveInfo shown;

    bool operator==(const ConflictChoice &) const = default;
};

// What one side of a conflict holds, counted in the archive itself.
struct ArchiveSummary
{
    qint64 lots = 0;
    qint64 pieces = 0;
    // This computer: the last change of its archive. The copy: when it was saved.
    QDateTime changedAt;

    bool operator==(const ArchiveSummary &) const = default;
};

// The two sides of a conflict, for the question to the user.
struct SyncConflict
{
    ArchiveSummary local;
    ArchiveSummary remote;
    // This computer has never synced with this destination: the copy there is likely the
    // collection to go on with.
    bool firstMeeting = false;
    // The copy is of another archive than this computer's.
    bool otherArchive = false;
    // This computer's archive has changes the copy does not hold; without them the copy is
    // simply another archive.
    bool localChanged = true;
    // The copy is whole beside an older descriptor, which says nothing of when and by whom it
    // was saved.
    bool outdatedDescriptor = false;

    bool operator==(const SyncConflict &) const = default;
};

// The result of one run: what happened, and the destination's descriptor as the run last
// knew it.
struct SyncResult
{
    SyncOutcome outcome = SyncOutcome::upToDate;
    std::optional<RemoteArchiveInfo> remote;
    // With the outcome conflict: what each side holds.
    std::optional<SyncConflict> conflict;
    // The archive or copy this run replaced, kept in the local backups; empty when none was.
    QString backupPath;
    // The files of a copy not complete that this run set aside in the destination, as the
    // destination names them (a folder: "backup/<name>").
    QStringList setAside;
    // The copy downloaded was kept by another computer's user over this computer's last upload.
    bool keptOver = false;
    // The copy downloaded was another computer's upload left unfinished: that file.
    QString takenFrom{};
    // The files set aside hold another computer's upload left unfinished, which this computer
    // took (or the copy it was on its way to replace) before this upload went over them.
    bool unfinishedSetAside = false;

    bool operator==(const SyncResult &) const = default;
};

// A snapshot of the archive on its way to a destination, and who sends it.
struct SnapshotUpload
{
    // The snapshot file, a compact copy of the archive database.
    QString path;
    QString archiveId;
    qint64 size = 0;
    // SHA-256 of the file, lower-case hexadecimal.
    QString sha256;
    // This computer's name, and its installation's id (SyncState::deviceId).
    QString deviceName;
    QString deviceId;
    // SHA-256 of this computer's last upload before this one: a copy with it that its
    // descriptor does not name is an upload of its own cut short, and may be replaced.
    std::optional<QString> ownEarlierSha256;
    // The user keeps this archive over a copy that is not complete: what the destination holds
    // goes aside (a folder moves its files into "backup/") instead of refusing the upload, as
    // long as it is still the state the user was shown (its copy, its descriptor, the other
    // uploads' temporary copies).
    std::optional<IncompleteCopy> setAside{};
    // The revision this computer knows the copy in place by (the copy is its own last upload),
    // where the descriptor beside it says otherwise.
    std::optional<qint64> knownRevision{};
    // The last revision this computer synced with the destination: an upload comes above it too,
    // even where the destination no longer shows it.
    std::optional<qint64> lastRevision{};
    // The copy this upload replaces at the user's word (RemoteArchiveInfo::keptOver).
    std::optional<QString> keptOver{};
    // With `setAside`: this archive went on from the copy this computer took of that state, which
    // holds what the descriptor describes. Only the other files go aside; the descriptor is
    // replaced as by any upload, its copy kept in the backups.
    bool holdsSetAside = false;
};

// A sync destination. Every operation is a task started from the UI thread, which it goes on in;
// it fails with the destination's own error. The caller keeps the backend until the task has ended.
class SyncBackend
{
public:
    virtual ~SyncBackend();

    // The descriptor of the destination's copy; none when it holds no copy at all. Fails with
    // CopyNotReadyError when what it holds is not a complete copy.
    virtual Task<std::optional<RemoteArchiveInfo>> readInfo() = 0;
    // Stores the snapshot as the destination's new copy and gives its descriptor. `base` is
    // the descriptor this upload replaces (none: the destination held no copy when the run
    // looked); fails with RevisionConflict when the destination has moved on from it, and
    // with CopyNotReadyError when the copy it would replace is not complete (unless the
    // snapshot sets it aside). Fails with RevisionConflict or CopyNotReadyError, too, when
    // another upload took the destination at the same time and its copy is the one in place.
    virtual Task<RemoteArchiveInfo> upload(SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base) = 0;
    // Writes the destination's copy into the target file, replacing it. The sync service
    // checks it against the descriptor afterwards.
    virtual Task<> download(QString targetPath) = 0;

    // Writes a file the destination holds beside its copy (IncompleteCopy::describedCopyAt, a
    // temporary copy among IncompleteCopy::incoming) into the target file. Only destinations that
    // name such files have it.
    virtual Task<> downloadFound(QString name, QString targetPath);
    // Puts the file `name` the destination holds beside its copy (IncompleteCopy::describedCopyAt),
    // which `described` describes, in place where no copy stands; whether the destination then
    // holds that copy whole beside that descriptor. None can but a folder.
    virtual Task<bool> placeFound(QString name, RemoteArchiveInfo described);
    // Whether the destination holds `copy` set aside as not complete, by a user who kept another
    // archive over it. None hold any but a folder.
    virtual Task<bool> holdsSetAside(RemoteArchiveInfo copy);
    // Writes the descriptor of the copy in place, `copy` (its archive id, size and digest), while
    // the destination still holds that copy beside the outdated descriptor `outdated`; its
    // revision is `snapshot.knownRevision` where no revision seen in the destination reaches it,
    // else the next above all. Gives the descriptor written. Fails with RevisionConflict or
    // CopyNotReadyError when the destination holds anything else by then. Only destinations that
    // can hold such a copy have it.
    virtual Task<RemoteArchiveInfo> describeCopy(RemoteArchiveInfo copy, RemoteArchiveInfo outdated,
                                                 SnapshotUpload snapshot);
    // The files the last upload through this backend set aside (SnapshotUpload::setAside), as
    // paths of this computer's file system where the destination is one of its folders, else as
    // the destination names them.
    virtual QStringList lastSetAside() const;
    // The guard of the run the backend works for: a destination whose tasks take several steps
    // starts none of them once the run has ended or was asked to stop. Given before the first task.
    virtual void guardSteps(LifetimeGuard guard);
};

// The archive schema version that the service accepts from a destination and writes into
// a folder's descriptor.
inline constexpr int supportedSchemaVersion = 4;

} // namespace kelvara::sync

Q_DECLARE_METATYPE(std::optional<kelvara::sync::RemoteArchiveInfo>)
Q_DECLARE_METATYPE(kelvara::sync::IncompleteCopyKind)
