/*
 * Implements the SyncState value operations and their storage as JSON. Every change of place
 * (withFolder, withDestination, withOnline, withoutOnline) builds the next state and passes it
 * through movedTo. movedTo files the current place's bookkeeping first in `earlier` and takes back
 * the target place's entry when one exists. copyWith overlays only the fields a SyncStateChange
 * sets, and changedLocally marks the archive dirty and forgets every earlier place's snapshot
 * digest. toJson writes every key, with null for absent values. fromJson rejects a wrongly typed
 * key, but skips an unreadable earlierDestinations entry and keeps the rest.
 */
#include "sync/sync_state.h"

#include <algorithm>

#include <QCborArray>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonValue>
#include <QTimeZone>
#include <QUuid>

namespace kelvara::sync {

namespace {

// destinationName writes these texts and both readers compare against them, so a stored value and
// its reading always agree.
const QLatin1String folderName("folder");
const QLatin1String onlineName("online");

// A text field: none for a missing key or null; false when it holds something else.
bool readText(const QJsonObject &object, QLatin1String key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    // A missing key leaves `out` untouched, so the field keeps its empty default. A present key of
    // another type, such as "folderPath": 5, returns false and rejects the whole object.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

QCborValue orNull(const std::optional<QString> &text)
{
    // A null rather than a missing key, so that toJson writes every key whatever is set.
    return text ? QCborValue(*text) : QCborValue(QCborValue::Null);
}

QString newDeviceId()
{
    // A random UUID in hyphenated form, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QCborValue timeOrNull(const std::optional<QDateTime> &time)
{
    // Times go through utcTimeText, so a stored time is always in UTC whatever zone it was taken
    // in.
    return time ? QCborValue(utcTimeText(*time)) : QCborValue(QCborValue::Null);
}

QCborMap earlierSyncJson(const EarlierSync &e)
{
    // These key names must match those readEarlierSync reads, or a stored entry is dropped on the
    // next load.
    QCborMap map;
    map.insert(QStringLiteral("destination"), destinationName(e.place.destination));
    map.insert(QStringLiteral("folderPath"), orNull(e.place.folderPath));
    map.insert(QStringLiteral("onlineHost"), orNull(e.place.onlineHost));
    map.insert(QStringLiteral("onlineDeviceId"), orNull(e.place.onlineDeviceId));
    map.insert(QStringLiteral("lastRevision"), e.lastRevision);
    map.insert(QStringLiteral("lastArchiveId"), orNull(e.lastArchiveId));
    map.insert(QStringLiteral("lastSha256"), orNull(e.lastSha256));
    map.insert(QStringLiteral("archiveSha256"), orNull(e.archiveSha256));
    map.insert(QStringLiteral("lastSyncAt"), timeOrNull(e.lastSyncAt));
    return map;
}

// One entry of earlierDestinations; none when it is not one this program wrote.
std::optional<EarlierSync> readEarlierSync(const StrictJsonObject &entry)
{
    const QJsonObject &object = entry.object();
    EarlierSync e;
    std::optional<QString> destination;
    std::optional<QString> syncedAt;
    // A wrongly typed member drops only this entry; fromJson goes on with the rest.
    if (!readText(object, QLatin1String("destination"), destination)
        || !readText(object, QLatin1String("folderPath"), e.place.folderPath)
        || !readText(object, QLatin1String("onlineHost"), e.place.onlineHost)
        || !readText(object, QLatin1String("onlineDeviceId"), e.place.onlineDeviceId)
        || !readText(object, QLatin1String("lastArchiveId"), e.lastArchiveId)
        || !readText(object, QLatin1String("lastSha256"), e.lastSha256)
        || !readText(object, QLatin1String("archiveSha256"), e.archiveSha256)
        || !readText(object, QLatin1String("lastSyncAt"), syncedAt))
        return std::nullopt;
    // Unlike the state's own destination, a missing or unknown one has no fallback here: the entry
    // is dropped.
    if (destination == folderName)
        e.place.destination = SyncDestination::folder;
    else if (destination == onlineName)
        e.place.destination = SyncDestination::online;
    else
        return std::nullopt;
    // Read as the state's own lastRevision: a whole number of at least 0 written as one.
    const std::optional<qint64> revision = entry.integer(QLatin1String("lastRevision"));
    // A stored -1 drops the entry, as does a revision that entry.integer cannot read.
    if (!revision || *revision < 0)
        return std::nullopt;
    e.lastRevision = *revision;
    // The time is kept as readIsoDateTime gives it back, so a text that does not parse leaves no
    // time rather than dropping the entry.
    if (syncedAt)
        e.lastSyncAt = readIsoDateTime(*syncedAt);
    return e;
}

} // namespace

QString destinationName(SyncDestination destination)
{
    // Any value other than folder yields the online name.
    return destination == SyncDestination::folder ? folderName : onlineName;
}

QString textForm(SyncDestination destination)
{
    return QStringLiteral("SyncDestination.") + destinationName(destination);
}

QString utcTimeText(const QDateTime &time)
{
    // Converting first makes Qt end the text with "Z". For example, 12:20:30 local at UTC+2
    // becomes "…T10:20:30.000Z".
    return time.toUTC().toString(Qt::ISODateWithMs);
}

bool SyncState::isConfigured() const
{
    // Only the current destination's field counts: a folder path kept while the destination is
    // online does not make the state configured.
    if (destination == SyncDestination::online)
        return onlineDeviceId.has_value();
    return folderPath.has_value();
}

bool SyncState::isLinkedWith(const QString &host) const
{
    // An empty host is never linked. The host compares case-insensitively, so "HOST" matches
    // "host". A state with no stored onlineHost matches any non-empty host.
    return onlineDeviceId && !host.isEmpty()
           && (!onlineHost || onlineHost->compare(host, Qt::CaseInsensitive) == 0);
}

SyncState SyncState::forService(const QString &host) const
{
    // With no link to strip, or a link that holds at `host`, the state is returned unchanged.
    if (!onlineDeviceId || isLinkedWith(host))
        return *this;
    SyncState unlinked = *this;
    unlinked.onlineDeviceId.reset();
    unlinked.onlineHost.reset();
    unlinked.onlineAccountName.reset();
    return unlinked;
}

SyncPlace SyncState::place() const
{
    // Each place carries only its own destination's fields, so a folder place compares equal
    // whatever online link is set, and the other way round.
    if (destination == SyncDestination::folder)
        return SyncPlace{destination, folderPath, std::nullopt, std::nullopt};
    return SyncPlace{destination, std::nullopt, onlineHost, onlineDeviceId};
}

SyncState SyncState::movedTo(SyncState next) const
{
    const SyncPlace from = place();
    const SyncPlace to = next.place();
    QList<EarlierSync> kept = earlier;
    // Drops any older entry for the place being left, so each place appears at most once in
    // `earlier`.
    kept.removeIf([&from](const EarlierSync &e) { return e.place == from; });
    // A place never synced (no revision) leaves no entry behind.
    if (lastRevision) {
        // A change still pending here is not in this place's copy.
        kept.prepend(EarlierSync{from, *lastRevision, lastArchiveId, lastSha256,
                                 dirty ? std::nullopt : archiveSha256, lastSyncAt});
    }
    // This search runs after the prepend. When `to` equals `from`, as when withOnline links the
    // same device and host again while online, the entry just made is found, so the bookkeeping
    // stays as it was.
    const auto found = std::find_if(kept.begin(), kept.end(), [&to](const EarlierSync &e) { return e.place == to; });
    if (found != kept.end()) {
        // Back where this archive was synced before: that copy and that time hold again, and the
        // archive is unchanged for it while it is what it was right after that sync.
        const EarlierSync back = *found;
        kept.erase(found);
        next.lastRevision = back.lastRevision;
        next.lastArchiveId = back.lastArchiveId;
        next.lastSyncAt = back.lastSyncAt;
        // Without a stored digest, the current lastSha256 stays, since that field survives a
        // change of place.
        if (back.lastSha256)
            next.lastSha256 = back.lastSha256;
        // With stored "A" and current "A" the archive is clean. With current "B", or no stored
        // digest, it is dirty.
        next.dirty = !back.archiveSha256 || back.archiveSha256 != archiveSha256;
    } else {
        // The new place's copy is not the one the bookkeeping names: an archive that was ever
        // synchronised counts as changed there, and the last sync was with the place left behind.
        next.dirty = dirty || lastRevision.has_value();
        next.lastRevision.reset();
        next.lastArchiveId.reset();
        next.lastSyncAt.reset();
    }
    // The newest entries come first, so the trimming drops the places left longest ago, beyond the
    // 8 kept.
    while (kept.size() > maxEarlier)
        kept.removeLast();
    next.earlier = kept;
    // Only the place of the take knows which copy it came after.
    next.supersededSha256.reset();
    return next;
}

SyncState SyncState::withFolder(const QString &path) const
{
    SyncState next = *this;
    next.destination = SyncDestination::folder;
    next.folderPath = path;
    // The token belonged to the folder chosen before. A token for this one can be set afterwards
    // through copyWith, which cannot clear one.
    next.folderToken.reset();
    return movedTo(next);
}

SyncState SyncState::withDestination(SyncDestination to) const
{
    // No move, so `earlier` and the bookkeeping stay untouched.
    if (to == destination)
        return *this;
    SyncState next = *this;
    next.destination = to;
    return movedTo(next);
}

SyncState SyncState::withOnline(const QString &accountName, const QString &deviceId, const QString &host) const
{
    SyncState next = *this;
    next.onlineAccountName = accountName;
    next.onlineDeviceId = deviceId;
    next.onlineHost = host;
    // While the destination is a folder, place() ignores the link fields, so the place does not
    // change and there is no move.
    return destination == SyncDestination::online ? movedTo(next) : next;
}

SyncState SyncState::withoutOnline() const
{
    SyncState next = *this;
    next.onlineAccountName.reset();
    next.onlineDeviceId.reset();
    next.onlineHost.reset();
    if (destination == SyncDestination::online)
        next = movedTo(next);
    // The device link is gone for good: nothing synced through it can be met again.
    if (onlineDeviceId) {
        // `this` is the state before unlinking, so the test compares against the old device id.
        // Because it runs after movedTo, it also drops the entry movedTo just filed for that
        // online place.
        next.earlier.removeIf([this](const EarlierSync &e) {
            return e.place.destination == SyncDestination::online && e.place.onlineDeviceId == onlineDeviceId;
        });
    }
    return next;
}

SyncState SyncState::copyWith(const SyncStateChange &change) const
{
    SyncState next = *this;
    // Each set field replaces the current one; a set `dirty` of false still applies.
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
    if (change.lastSavedAt)
        next.lastSavedAt = change.lastSavedAt;
    if (change.supersededSha256)
        next.supersededSha256 = change.supersededSha256;
    return next;
}

SyncState SyncState::changedLocally() const
{
    SyncState next = *this;
    next.dirty = true;
    // The current archiveSha256 stays. Going back to any earlier place now comes back dirty
    // through movedTo's digest test.
    for (EarlierSync &e : next.earlier)
        e.archiveSha256.reset();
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
    // lastRevision is null while this archive has not synced with the current place.
    map.insert(QStringLiteral("lastRevision"), lastRevision ? QCborValue(*lastRevision) : QCborValue(QCborValue::Null));
    map.insert(QStringLiteral("lastArchiveId"), orNull(lastArchiveId));
    map.insert(QStringLiteral("dirty"), dirty);
    map.insert(QStringLiteral("lastSyncAt"), timeOrNull(lastSyncAt));
    // deviceId is always written as text, never as null.
    map.insert(QStringLiteral("deviceId"), deviceId);
    map.insert(QStringLiteral("lastSha256"), orNull(lastSha256));
    map.insert(QStringLiteral("archiveSha256"), orNull(archiveSha256));
    map.insert(QStringLiteral("lastUploadSha256"), orNull(lastUploadSha256));
    map.insert(QStringLiteral("lastSavedAt"), timeOrNull(lastSavedAt));
    map.insert(QStringLiteral("supersededSha256"), orNull(supersededSha256));
    QCborArray places;
    for (const EarlierSync &e : earlier)
        places.append(earlierSyncJson(e));
    map.insert(QStringLiteral("earlierDestinations"), places);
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
    // A missing or non-text destination fails both comparisons too. For example, no destination
    // with folderPath "/x" gives the folder destination.
    if (destination == QJsonValue(folderName))
        state.destination = SyncDestination::folder;
    else if (destination == QJsonValue(onlineName))
        state.destination = SyncDestination::online;
    else
        state.destination = state.folderPath ? SyncDestination::folder : SyncDestination::online;

    const QJsonValue revision = object.value(QLatin1String("lastRevision"));
    // Only a present, non-null value must be a whole number of at least 0. The check after reading
    // rejects a value object.integer cannot read, and a negative one such as -3.
    if (!revision.isUndefined() && !revision.isNull()) {
        state.lastRevision = object.integer(QLatin1String("lastRevision"));
        if (!state.lastRevision || *state.lastRevision < 0)
            return std::nullopt;
    }

    const QJsonValue dirty = object.value(QLatin1String("dirty"));
    // A missing or null dirty keeps the default of false.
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
        || !readText(fields, QLatin1String("lastUploadSha256"), state.lastUploadSha256)
        || !readText(fields, QLatin1String("supersededSha256"), state.supersededSha256))
        return std::nullopt;
    std::optional<QString> savedAt;
    if (!readText(fields, QLatin1String("lastSavedAt"), savedAt))
        return std::nullopt;
    if (savedAt)
        state.lastSavedAt = readIsoDateTime(*savedAt);
    // A missing or empty id is made anew, so each load of such a file yields a different id until
    // a state with one is written.
    state.deviceId = deviceId && !deviceId->isEmpty() ? *deviceId : newDeviceId();
    // Only a memory for going back: an entry that cannot be read is left out, and that place
    // counts as new when it is chosen again.
    const qsizetype places = object.value(QLatin1String("earlierDestinations")).toArray().size();
    // The limit counts kept entries only: with ten entries of which the first two are bad, the
    // remaining eight are all kept.
    for (qsizetype i = 0; i < places && state.earlier.size() < maxEarlier; ++i) {
        const std::optional<StrictJsonObject> place = object.element(QLatin1String("earlierDestinations"), i);
        // An element that element() cannot give as an object is skipped like an unreadable entry.
        if (const std::optional<EarlierSync> e = place ? readEarlierSync(*place) : std::nullopt)
            state.earlier.append(*e);
    }
    return state;
}

SyncState SyncState::initial()
{
    SyncState state;
    // Every other field keeps its default: the online destination, not dirty, no bookkeeping.
    state.deviceId = newDeviceId();
    return state;
}

} // namespace kelvara::sync
