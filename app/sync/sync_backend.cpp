/*
 * Implements the descriptor value, the exceptions of a sync destination and the defaults of
 * SyncBackend's optional steps. toJson writes RemoteArchiveInfo out and tryParse reads it back,
 * checking each field it knows and lowercasing each digest so later equality tests match.
 * carryKeptOver and cameAfterKeepOver keep and query the bounded list of copies replaced by a
 * user's keep. The default steps do nothing, answer false or fail, so a destination without them
 * refuses rather than acts.
 */
#include "sync/sync_backend.h"

#include <climits>

#include <QCborArray>
#include <QJsonArray>
#include <QJsonValue>

#include "files/json_file.h"
#include "files/strict_values.h"
#include "sync/sync_state.h"

namespace kelvara::sync {

QCborMap RemoteArchiveInfo::toJson() const
{
    QCborMap map;
    // QCborMap keeps insertion order, so keys come out in the order the descriptor lists them;
    // unknown optional fields are left out, not written as null.
    map.insert(QStringLiteral("format"), QStringLiteral("kelvara"));
    map.insert(QStringLiteral("archiveId"), archiveId);
    map.insert(QStringLiteral("revision"), revision);
    map.insert(QStringLiteral("schemaVersion"), schemaVersion);
    map.insert(QStringLiteral("updatedAt"), utcTimeText(updatedAt));
    map.insert(QStringLiteral("device"), device);
    if (size)
        map.insert(QStringLiteral("size"), *size);
    if (sha256)
        map.insert(QStringLiteral("sha256"), *sha256);
    if (deviceId)
        map.insert(QStringLiteral("deviceId"), *deviceId);
    if (keptOver)
        map.insert(QStringLiteral("keptOver"), *keptOver);
    if (!keptOverEarlier.isEmpty())
        map.insert(QStringLiteral("keptOverEarlier"), QCborArray::fromStringList(keptOverEarlier));
    return map;
}

bool RemoteArchiveInfo::cameAfterKeepOver(const QString &sha256) const
{
    // Looks in the latest keep and the earlier ones alike, so a computer passed over by two keeps
    // in a row is still found.
    return keptOver == sha256 || keptOverEarlier.contains(sha256);
}

void RemoteArchiveInfo::carryKeptOver(const RemoteArchiveInfo &replaced, const std::optional<QString> &keptOverNow,
                                      const std::optional<QString> &own)
{
    // Example: keptOverNow A, replaced.keptOver B, earlier [C, A] and own C give A, B, C, A, then
    // A, B, C once duplicates go, then A, B without own; keptOver becomes A and keptOverEarlier
    // [B]. The newest stays first and at most keptOverCarried remain.
    QStringList carried;
    if (keptOverNow)
        carried.append(*keptOverNow);
    if (replaced.keptOver)
        carried.append(*replaced.keptOver);
    carried.append(replaced.keptOverEarlier);
    carried.removeDuplicates();
    if (own)
        carried.removeAll(*own);
    carried = carried.mid(0, keptOverCarried);
    keptOver = carried.isEmpty() ? std::nullopt : std::optional(carried.takeFirst());
    keptOverEarlier = carried;
}

bool RemoteArchiveInfo::sameCopyAs(const RemoteArchiveInfo &other) const
{
    if (archiveId != other.archiveId || revision != other.revision)
        return false;
    // A digest missing on either side cannot tell copies apart, so archive id and revision then
    // decide alone: revision 5 without sha256 matches revision 5 with one.
    return !sha256 || !other.sha256 || *sha256 == *other.sha256;
}

std::optional<RemoteArchiveInfo> RemoteArchiveInfo::tryParse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const std::optional<StrictJsonObject> object = StrictJsonObject::parse(text->toUtf8());
    if (!object)
        return std::nullopt;

    RemoteArchiveInfo info;
    const QJsonValue archiveId = object->value(QLatin1String("archiveId"));
    const std::optional<qint64> revision = object->integer(QLatin1String("revision"));
    const std::optional<qint64> schema = object->integer(QLatin1String("schemaVersion"));
    const QJsonValue updatedAt = object->value(QLatin1String("updatedAt"));
    const QJsonValue device = object->value(QLatin1String("device"));
    // A negative revision would name backups that sort before every other and are never pruned.
    if (!archiveId.isString() || !revision || *revision < 0 || !schema || *schema < INT_MIN || *schema > INT_MAX
        || !updatedAt.isString())
        return std::nullopt;
    // A string updatedAt that is no ISO 8601 time rejects the whole descriptor.
    const std::optional<QDateTime> time = readIsoDateTime(updatedAt.toString());
    if (!time)
        return std::nullopt;
    // Only device may be null; any other type, such as a number, rejects the descriptor.
    if (device.isString())
        info.device = device.toString();
    else if (!device.isUndefined() && !device.isNull())
        return std::nullopt;
    // Written since copies are checked whole; absent from older descriptors.
    if (!object->value(QLatin1String("size")).isUndefined()) {
        // A present size that is not a whole number gives none here and is rejected like a
        // negative size.
        info.size = object->integer(QLatin1String("size"));
        if (!info.size || *info.size < 0)
            return std::nullopt;
    }
    const QJsonValue sha256 = object->value(QLatin1String("sha256"));
    if (!sha256.isUndefined()) {
        if (!sha256.isString() || !isSha256Hex(sha256.toString()))
            return std::nullopt;
        // Lowercased so comparisons with digests elsewhere do not depend on the case the writer
        // used; the keptOver entries below are handled the same way.
        info.sha256 = sha256.toString().toLower();
    }
    const QJsonValue deviceId = object->value(QLatin1String("deviceId"));
    if (!deviceId.isUndefined()) {
        if (!deviceId.isString())
            return std::nullopt;
        info.deviceId = deviceId.toString();
    }
    const QJsonValue keptOver = object->value(QLatin1String("keptOver"));
    if (!keptOver.isUndefined()) {
        if (!keptOver.isString() || !isSha256Hex(keptOver.toString()))
            return std::nullopt;
        info.keptOver = keptOver.toString().toLower();
    }
    const QJsonValue earlier = object->value(QLatin1String("keptOverEarlier"));
    if (!earlier.isUndefined()) {
        if (!earlier.isArray())
            return std::nullopt;
        for (const QJsonValue &item : earlier.toArray()) {
            if (!item.isString() || !isSha256Hex(item.toString()))
                return std::nullopt;
            info.keptOverEarlier.append(item.toString().toLower());
        }
    }
    info.archiveId = archiveId.toString();
    info.revision = *revision;
    info.schemaVersion = int(*schema);
    info.updatedAt = *time;
    return info;
}

RevisionConflict::RevisionConflict(const RemoteArchiveInfo &remote)
    : std::runtime_error(QStringLiteral("RevisionConflict(revision %1)").arg(remote.revision).toStdString())
    , m_remote(remote)
{
}

SyncFormatError::SyncFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

CopyNotReadyError::CopyNotReadyError(const QString &why, IncompleteCopy incomplete)
    : std::runtime_error(why.toStdString())
    , m_incomplete(std::move(incomplete))
{
}

// Only the found digest is set; the kind stays at its default, copyMismatch.
CopyNotReadyError::CopyNotReadyError(const QString &why, const std::optional<QString> &found)
    : CopyNotReadyError(why, IncompleteCopy{.foundSha256 = found})
{
}

SyncBackend::~SyncBackend() = default;

QStringList SyncBackend::lastSetAside() const
{
    return {};
}

void SyncBackend::guardSteps(LifetimeGuard)
{
}

Task<> SyncBackend::downloadFound(QString name, QString)
{
    // The co_return below makes this body a coroutine returning the Task, so the throw runs as
    // part of the task.
    throw FileError(QStringLiteral("The destination holds no file %1").arg(name));
    co_return;
}

Task<bool> SyncBackend::placeFound(QString, RemoteArchiveInfo)
{
    co_return false;
}

Task<bool> SyncBackend::holdsSetAside(RemoteArchiveInfo)
{
    co_return false;
}

Task<RemoteArchiveInfo> SyncBackend::describeCopy(RemoteArchiveInfo, RemoteArchiveInfo outdated, SnapshotUpload)
{
    // Reporting the outdated descriptor as a RevisionConflict makes a destination without this
    // step refuse as any conflicting upload does.
    throw RevisionConflict(outdated);
    co_return RemoteArchiveInfo();
}

QString textForm(SyncOutcome outcome)
{
    // Indexed by the enum's value, so the names must keep SyncOutcome's declaration order:
    // uploaded, value 1, gives "SyncOutcome.uploaded".
    static const char *const names[] = {"upToDate", "uploaded", "downloaded", "conflict", "remoteTooNew"};
    return QStringLiteral("SyncOutcome.") + QLatin1String(names[int(outcome)]);
}

QString textForm(ConflictResolution resolution)
{
    return QStringLiteral("ConflictResolution.")
           + QLatin1String(resolution == ConflictResolution::keepLocal ? "keepLocal" : "keepRemote");
}

} // namespace kelvara::sync
