#include "sync/sync_state.h"

#include <QCborValue>
#include <QJsonValue>
#include <QTimeZone>
#include <QUuid>

namespace kelvara::sync {

namespace {

const QLatin1String folderName("folder");
const QLatin1String onlineName("online");

// A text field: none for a missing key or null; false when it holds something else.
bool readText(const QJsonObject &object, QLatin1String key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

QCborValue orNull(const std::optional<QString> &text)
{
    return text ? QCborValue(*text) : QCborValue(QCborValue::Null);
}

QString newDeviceId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QString destinationName(SyncDestination destination)
{
    return destination == SyncDestination::folder ? folderName : onlineName;
}

QString textForm(SyncDestination destination)
{
    return QStringLiteral("SyncDestination.") + destinationName(destination);
}

QString utcTimeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

bool SyncState::isConfigured() const
{
    if (destination == SyncDestination::online)
        return onlineDeviceId.has_value();
    return folderPath.has_value();
}

bool SyncState::isLinkedWith(const QString &host) const
{
    return onlineDeviceId && !host.isEmpty()
           && (!onlineHost || onlineHost->compare(host, Qt::CaseInsensitive) == 0);
}

SyncState SyncState::forService(const QString &host) const
{
    if (!onlineDeviceId || isLinkedWith(host))
        return *this;
    SyncState unlinked = *this;
    unlinked.onlineDeviceId.reset();
    unlinked.onlineHost.reset();
    unlinked.onlineAccountName.reset();
    return unlinked;
}

SyncState SyncState::forgettingRemote() const
{
    SyncState next = *this;
    next.dirty = dirty || lastRevision.has_value();
    next.lastRevision.reset();
    next.lastArchiveId.reset();
    // The last sync was with the destination left behind, not with the new one.
    next.lastSyncAt.reset();
    return next;
}

SyncState SyncState::withFolder(const QString &path) const
{
    SyncState next = forgettingRemote();
    next.destination = SyncDestination::folder;
    next.folderPath = path;
    next.folderToken.reset();
    return next;
}

SyncState SyncState::withDestination(SyncDestination to) const
{
    if (to == destination)
        return *this;
    SyncState next = forgettingRemote();
    next.destination = to;
    return next;
}

SyncState SyncState::withOnline(const QString &accountName, const QString &deviceId, const QString &host) const
{
    SyncState next = destination == SyncDestination::online ? forgettingRemote() : *this;
    next.onlineAccountName = accountName;
    next.onlineDeviceId = deviceId;
    next.onlineHost = host;
    return next;
}

SyncState SyncState::withoutOnline() const
{
    SyncState next = destination == SyncDestination::online ? forgettingRemote() : *this;
    next.onlineAccountName.reset();
    next.onlineDeviceId.reset();
    next.onlineHost.reset();
    return next;
}

SyncState SyncState::copyWith(const SyncStateChange &change) const
{
    SyncState next = *this;
    if (change.folderToken)
        next.folderToken = change.folderToken;
    if (change.onlineAccountName)
        next.onlineAccountName = change.onlineAccountName;
    if (change.lastRevision)
        next.lastRevision = change.lastRevision;
    if (change.lastArchiveId)
        next.lastArchiveId = change.lastArchiveId;
    if (change.dirty)
        next.dirty = *change.dirty;
    if (change.lastSyncAt)
        next.lastSyncAt = change.lastSyncAt;
    if (change.lastSha256)
        next.lastSha256 = change.lastSha256;
    if (change.archiveSha256)
        next.archiveSha256 = change.archiveSha256;
    if (change.lastUploadSha256)
        next.lastUploadSha256 = change.lastUploadSha256;
    return next;
}

QCborMap SyncState::toJson() const
{
    QCborMap map;
    map.insert(QStringLiteral("destination"), destinationName(destination));
    map.insert(QStringLiteral("folderPath"), orNull(folderPath));
    map.insert(QStringLiteral("folderToken"), orNull(folderToken));
    map.insert(QStringLiteral("onlineDeviceId"), orNull(onlineDeviceId));
    map.insert(QStringLiteral("onlineHost"), orNull(onlineHost));
    map.insert(QStringLiteral("onlineAccountName"), orNull(onlineAccountName));
    map.insert(QStringLiteral("lastRevision"), lastRevision ? QCborValue(*lastRevision) : QCborValue(QCborValue::Null));
    map.insert(QStringLiteral("lastArchiveId"), orNull(lastArchiveId));
    map.insert(QStringLiteral("dirty"), dirty);
    map.insert(QStringLiteral("lastSyncAt"),
               lastSyncAt ? QCborValue(utcTimeText(*lastSyncAt)) : QCborValue(QCborValue::Null));
    map.insert(QStringLiteral("deviceId"), deviceId);
    map.insert(QStringLiteral("lastSha256"), orNull(lastSha256));
    map.insert(QStringLiteral("archiveSha256"), orNull(archiveSha256));
    map.insert(QStringLiteral("lastUploadSha256"), orNull(lastUploadSha256));
    return map;
}

std::optional<SyncState> SyncState::fromJson(const StrictJsonObject &object)
{
    const QJsonObject &fields = object.object();
    SyncState state;
    if (!readText(fields, QLatin1String("folderPath"), state.folderPath)
        || !readText(fields, QLatin1String("folderToken"), state.folderToken)
        || !readText(fields, QLatin1String("onlineDeviceId"), state.onlineDeviceId)
        || !readText(fields, QLatin1String("onlineHost"), state.onlineHost)
        || !readText(fields, QLatin1String("onlineAccountName"), state.onlineAccountName)
        || !readText(fields, QLatin1String("lastArchiveId"), state.lastArchiveId))
        return std::nullopt;

    const QJsonValue destination = object.value(QLatin1String("destination"));
    if (destination == QJsonValue(folderName))
        state.destination = SyncDestination::folder;
    else if (destination == QJsonValue(onlineName))
        state.destination = SyncDestination::online;
    else
        state.destination = state.folderPath ? SyncDestination::folder : SyncDestination::online;

    const QJsonValue revision = object.value(QLatin1String("lastRevision"));
    if (!revision.isUndefined() && !revision.isNull()) {
        state.lastRevision = object.integer(QLatin1String("lastRevision"));
        if (!state.lastRevision || *state.lastRevision < 0)
            return std::nullopt;
    }

    const QJsonValue dirty = object.value(QLatin1String("dirty"));
    if (dirty.isBool())
        state.dirty = dirty.toBool();
    else if (!dirty.isUndefined() && !dirty.isNull())
        return std::nullopt;

    std::optional<QString> syncedAt;
    if (!readText(fields, QLatin1String("lastSyncAt"), syncedAt))
        return std::nullopt;
    if (syncedAt)
        state.lastSyncAt = readIsoDateTime(*syncedAt);

    // Kept since copies are checked whole; absent from older files.
    std::optional<QString> deviceId;
    if (!readText(fields, QLatin1String("deviceId"), deviceId)
        || !readText(fields, QLatin1String("lastSha256"), state.lastSha256)
        || !readText(fields, QLatin1String("archiveSha256"), state.archiveSha256)
        || !readText(fields, QLatin1String("lastUploadSha256"), state.lastUploadSha256))
        return std::nullopt;
    state.deviceId = deviceId && !deviceId->isEmpty() ? *deviceId : newDeviceId();
    return state;
}

SyncState SyncState::initial()
{
    SyncState state;
    state.deviceId = newDeviceId();
    return state;
}

} // namespace kelvara::sync
