#include "sync/sync_backend.h"

#include <climits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "sync/sync_state.h"

namespace kelvara::sync {

namespace {

// The members of a JSON object text (valid JSON already) whose values are numbers written
// without a fraction or an exponent: Qt reads 3.0 as the integer 3, a descriptor must not.
QSet<QString> wholeNumberMembers(const QByteArray &json)
{
    QSet<QString> members;
    int depth = 0;
    bool expectValue = false;
    QString key;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype start = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            if (depth == 1 && !expectValue) {
                // Decoded by Qt, escapes and all.
                const QByteArray quoted = '[' + json.mid(start, i - start + 1) + ']';
                key = QJsonDocument::fromJson(quoted).array().at(0).toString();
            }
            expectValue = false;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectValue = false;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ':') {
            expectValue = depth == 1;
        } else if (c == ',') {
            expectValue = false;
        } else if (expectValue && (c == '-' || (c >= '0' && c <= '9'))) {
            bool whole = true;
            for (; i < json.size() && QByteArrayView("+-.0123456789eE").contains(json.at(i)); ++i)
                whole = whole && !QByteArrayView(".eE").contains(json.at(i));
            --i;
            if (whole)
                members.insert(key);
            expectValue = false;
        }
    }
    return members;
}

} // namespace

QCborMap RemoteArchiveInfo::toJson() const
{
    QCborMap map;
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
    return map;
}

bool RemoteArchiveInfo::sameCopyAs(const RemoteArchiveInfo &other) const
{
    if (archiveId != other.archiveId || revision != other.revision)
        return false;
    return !sha256 || !other.sha256 || *sha256 == *other.sha256;
}

std::optional<RemoteArchiveInfo> RemoteArchiveInfo::tryParse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QByteArray json = text->toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QSet<QString> whole = wholeNumberMembers(json);

    RemoteArchiveInfo info;
    const QJsonValue archiveId = object.value(QLatin1String("archiveId"));
    const std::optional<qint64> revision = jsonInteger(object.value(QLatin1String("revision")));
    const std::optional<qint64> schema = jsonInteger(object.value(QLatin1String("schemaVersion")));
    const QJsonValue updatedAt = object.value(QLatin1String("updatedAt"));
    const QJsonValue device = object.value(QLatin1String("device"));
    if (!archiveId.isString() || !revision || !whole.contains(QStringLiteral("revision")) || !schema
        || !whole.contains(QStringLiteral("schemaVersion")) || *schema < INT_MIN || *schema > INT_MAX
        || !updatedAt.isString())
        return std::nullopt;
    const std::optional<QDateTime> time = parseTimeText(updatedAt.toString());
    if (!time)
        return std::nullopt;
    if (device.isString())
        info.device = device.toString();
    else if (!device.isUndefined() && !device.isNull())
        return std::nullopt;
    // Written since copies are checked whole; absent from older descriptors.
    const QJsonValue size = object.value(QLatin1String("size"));
    if (!size.isUndefined()) {
        info.size = jsonInteger(size);
        if (!info.size || !whole.contains(QStringLiteral("size")) || *info.size < 0)
            return std::nullopt;
    }
    const QJsonValue sha256 = object.value(QLatin1String("sha256"));
    if (!sha256.isUndefined()) {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
        if (!sha256.isString() || !hex.match(sha256.toString()).hasMatch())
            return std::nullopt;
        info.sha256 = sha256.toString().toLower();
    }
    const QJsonValue deviceId = object.value(QLatin1String("deviceId"));
    if (!deviceId.isUndefined()) {
        if (!deviceId.isString())
            return std::nullopt;
        info.deviceId = deviceId.toString();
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

CopyNotReadyError::CopyNotReadyError(const QString &why, const std::optional<QString> &found)
    : std::runtime_error(why.toStdString())
    , m_found(found)
{
}

SyncBackend::~SyncBackend() = default;

QString textForm(SyncOutcome outcome)
{
    static const char *const names[] = {"upToDate", "uploaded", "downloaded", "conflict", "remoteTooNew"};
    return QStringLiteral("SyncOutcome.") + QLatin1String(names[int(outcome)]);
}

QString textForm(ConflictResolution resolution)
{
    return QStringLiteral("ConflictResolution.")
           + QLatin1String(resolution == ConflictResolution::keepLocal ? "keepLocal" : "keepRemote");
}

} // namespace kelvara::sync
