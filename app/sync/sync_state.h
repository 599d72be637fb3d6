#pragma once

#include <optional>

#include <QCborMap>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include "files/strict_values.h"

namespace kelvara::sync {

// Where the archive is synchronised to; stored by member name.
enum class SyncDestination { folder, online };

// "folder" or "online", as sync_state.json holds it.
QString destinationName(SyncDestination destination);
// "SyncDestination.folder", "SyncDestination.online".
QString textForm(SyncDestination destination);

// Where a sync goes: the destination with its folder, or with the service and device linked
// there. A question or a run is about one place; the bookkeeping of each holds only there.
struct SyncPlace
{
    SyncDestination destination = SyncDestination::online;
    // The folder path for the folder destination; none for the online service.
    std::optional<QString> folderPath;
    // The service's host and this device's id there for the online service; none for a folder.
    std::optional<QString> onlineHost;
    std::optional<QString> onlineDeviceId;

    bool operator==(const SyncPlace &) const = default;
};

// What a place synced before and left holds of the last sync with it, kept for going back there:
// the copy it then held and this archive as it was right after that sync.
struct EarlierSync
{
    SyncPlace place;
    qint64 lastRevision = 0;
    std::optional<QString> lastArchiveId;
    // The copy's digest then.
    std::optional<QString> lastSha256;
    // This archive's snapshot digest right after that sync; none once the archive has changed
    // since (a change here, or one already pending when the place was left).
    std::optional<QString> archiveSha256;
    std::optional<QDateTime> lastSyncAt;

    bool operator==(const EarlierSync &) const = default;
};

// The fields SyncState::copyWith replaces; one left empty keeps its value, so a field
// cannot be cleared this way.
struct SyncStateChange
{
    std::optional<QString> folderToken{};
    std::optional<QString> onlineAccountName{};
    std::optional<qint64> lastRevision{};
    std::optional<QString> lastArchiveId{};
    std::optional<bool> dirty{};
    std::optional<QDateTime> lastSyncAt{};
    std::optional<QString> lastSha256{};
    std::optional<QString> archiveSha256{};
    std::optional<QString> lastUploadSha256{};
    std::optional<QDateTime> lastSavedAt{};
    std::optional<QString> supersededSha256{};
};

// Where the archive is synchronised to, which folder and device link are set up, and what
// was last exchanged with the destination. An immutable value: build a new one with the
// operations below and hand it to SyncStateStore::update.
struct SyncState
{
    SyncDestination destination = SyncDestination::online;
    // The chosen folder: a path, or the display name of a folder picked through the
    // platform (then folderToken is its access token).
    std::optional<QString> folderPath;
    std::optional<QString> folderToken;
    // This device's id at the online service; none while no device is linked.
    std::optional<QString> onlineDeviceId;
    // The online service's host the device was linked with.
    std::optional<QString> onlineHost;
    std::optional<QString> onlineAccountName;
    // The destination copy the local archive was last equal to.
    std::optional<qint64> lastRevision;
    std::optional<QString> lastArchiveId;
    // The local archive has changes that are not in the destination yet.
    bool dirty = false;
    // When the last run with the destination finished, in local time.
    std::optional<QDateTime> lastSyncAt;
    // This installation's id, made once: it names the device that wrote a folder's copy and
    // its temporary upload file.
    QString deviceId;
    // SHA-256 (lower-case hexadecimal) of the destination's copy last uploaded or downloaded.
    // Unlike the revision it survives a change of destination, so that the same copy met
    // again is known for what it is.
    std::optional<QString> lastSha256;
    // SHA-256 of this archive's snapshot right after the last sync: an archive whose
    // snapshot differs has changed since, whatever `dirty` says.
    std::optional<QString> archiveSha256;
    // SHA-256 of the last snapshot this computer began to upload: a copy with it is this
    // computer's own, also when the upload was cut short before its end was recorded.
    std::optional<QString> lastUploadSha256;
    // When the copy last uploaded or downloaded was saved, as its descriptor says: its descriptor
    // written again says the same.
    std::optional<QDateTime> lastSavedAt;
    // SHA-256 of the copy this computer had last synced when it took another computer's upload
    // left unfinished, which no descriptor described: that upload came after it, so the copy is
    // older than this archive, and met again it is replaced, never taken. None once a run records
    // a copy, or the place changes.
    std::optional<QString> supersededSha256;
    // The places synced before and left, the last left first (at most maxEarlier): going back to
    // one takes up its bookkeeping again.
    QList<EarlierSync> earlier;

    static constexpr qsizetype maxEarlier = 8;

    // The destination is ready for a run: a linked device for the online service, a
    // chosen folder for the folder destination.
    bool isConfigured() const;
    // This device is linked with the online service at `host` (OnlineServer::host; empty: no
    // service). A token belongs to the service that issued it: at another address the device is
    // not linked there. A state written before the host was kept counts for any service.
    bool isLinkedWith(const QString &host) const;
    // The state as it holds with the online service at `host`: without the device link when the
    // device is not linked there. What the screens show and a run is set up from; the file keeps
    // the link, which holds again with its own address.
    SyncState forService(const QString &host) const;
    // Where the state syncs to now.
    SyncPlace place() const;

    // The user chose a folder: the folder destination there, with the bookkeeping of its last
    // sync when it was synced before, else none (see movedTo).
    SyncState withFolder(const QString &path) const;
    // The user switched the destination; the same state when it does not change.
    SyncState withDestination(SyncDestination destination) const;
    // This device was linked; the bookkeeping changes only while the destination is online.
    SyncState withOnline(const QString &accountName, const QString &deviceId, const QString &host) const;
    // This device was unlinked; the bookkeeping changes only while the destination is online, and
    // what was kept of syncs through that link is dropped.
    SyncState withoutOnline() const;
    SyncState copyWith(const SyncStateChange &change) const;
    // The archive changed here: dirty, and no longer as it was at the last sync with any place
    // left before.
    SyncState changedLocally() const;

    // The keys in the order of the file, absent values as null, lastSyncAt in UTC with
    // milliseconds; last the array earlierDestinations, one object per place left.
    QCborMap toJson() const;
    // None when a key holds a value of the wrong JSON type (text for dirty, for lastRevision
    // anything but a whole number of at least 0 written as one, ...). A destination that
    // names no member falls back to the folder when a folderPath is given, else to the
    // online service; a lastSyncAt or lastSavedAt that does not parse is none; unknown keys are
    // ignored. A state without a deviceId gets a new one. earlierDestinations, only a memory for
    // going back, is read as far as it can be: anything but an array counts as none, and an
    // entry that is not one this program writes (a member missing or of the wrong type, a
    // lastRevision that is not a whole number of at least 0 written as one) is left out.
    static std::optional<SyncState> fromJson(const StrictJsonObject &object);
    // The state of a new installation (no file): the online destination, nothing set up,
    // a new deviceId.
    static SyncState initial();

    bool operator==(const SyncState &) const = default;

private:
    // `next` is this state with the place changed: this place's bookkeeping is kept among the
    // earlier ones, and the new place's taken up again when it was synced before, dirty unless
    // this archive is still what it was right after that sync. A place never synced (or long
    // left) starts without bookkeeping and without a last sync, and an archive that was ever
    // synchronised counts as changed there.
    SyncState movedTo(SyncState next) const;
};

// Time texts of the sync files: ISO 8601 in UTC with milliseconds ("2024-05-01T10:20:30.000Z"),
// read back by readIsoDateTime.
QString utcTimeText(const QDateTime &time);

} // namespace kelvara::sync

Q_DECLARE_METATYPE(kelvara::sync::SyncState)
