/*
 * Gives sync a folder that lives behind the host platform, reached by sending named method calls
 * over a PlatformChannel. Each call is a CBOR map that carries the picked folder's token, and
 * every path is placed under the subfolder. call() turns a platform error with code "accessLost"
 * into FolderAccessLostException and any other into FileError naming the path. Each operation then
 * reads its own answer, checking only what it needs.
 */
#include "sync/platform_remote_folder.h"

#include <QCborArray>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include "files/file_operations.h"
#include "files/json_file.h"
#include "future_failure.h"

namespace kelvara::sync {

// what() is the message, or the code when the message is empty; both are kept for the accessors.
PlatformError::PlatformError(const QString &code, const QString &message)
    : std::runtime_error((message.isEmpty() ? code : message).toStdString())
    , m_code(code)
    , m_message(message)
{
}

PlatformChannel::~PlatformChannel() = default;

PlatformRemoteFolder::PlatformRemoteFolder(std::shared_ptr<PlatformChannel> channel, const PickedFolder &folder,
                                           const QString &subfolder)
    : m_channel(std::move(channel))
    , m_folder(folder)
    , m_subfolder(subfolder)
{
}

QString PlatformRemoteFolder::description() const
{
    // Example: folder name "Docs" and subfolder "sync" give "Docs/sync".
    return m_folder.name + QLatin1Char('/') + m_subfolder;
}

// Example: with subfolder "sync", "a/b.json" becomes "sync/a/b.json".
QString PlatformRemoteFolder::channelPath(const QString &path) const
{
    // The empty path is the folder itself.
    return path.isEmpty() ? m_subfolder : m_subfolder + QLatin1Char('/') + path;
}

QFuture<QCborValue> PlatformRemoteFolder::call(const QString &method, const QCborMap &entries, const QString &path)
{
    // The token goes in first; QCborMap::insert replaces an existing key, so an entry named
    // "token" would overwrite it.
    QCborMap arguments;
    arguments.insert(QStringLiteral("token"), m_folder.token);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        arguments.insert(it.key(), it.value());
    QFuture<QCborValue> answer;
    // A missing channel, or an invoke that throws, becomes a failed future, so callers see every
    // failure the same way.
    try {
        if (!m_channel)
            throw FolderAccessLostException();
        answer = m_channel->invoke(method, arguments);
    } catch (...) {
        answer = QtFuture::makeExceptionalFuture<QCborValue>(std::current_exception());
    }
    // A platform error without a message falls back to its code as the FileError text. checkAccess
    // and move pass no path, so their FileError names none.
    return onFailure(answer, [path](const PlatformError &error) -> QCborValue {
        if (error.code() == QLatin1String("accessLost"))
            throw FolderAccessLostException();
        throw FileError(error.message().isEmpty() ? error.code() : error.message(), path);
    });
}

QFuture<PickedFolder> PlatformRemoteFolder::checkAccess()
{
    return call(QStringLiteral("checkAccess"), {}).then([](const QCborValue &answer) {
        const QCborValue token = answer[QLatin1String("token")];
        const QCborValue name = answer[QLatin1String("name")];
        // The answer must be a map whose token and name are both strings.
        if (!answer.isMap() || !token.isString() || !name.isString())
            throw FileError(QStringLiteral("The platform's answer about the sync folder lacks its token or name"));
        return PickedFolder{token.toString(), name.toString()};
    });
}

QFuture<std::optional<QString>> PlatformRemoteFolder::readText(const QString &path)
{
    const QString target = channelPath(path);
    return call(QStringLiteral("readText"), {{QStringLiteral("path"), target}}, target)
        .then([](const QCborValue &answer) -> std::optional<QString> {
            // A null or undefined answer means the file is absent. Any other non-string value
            // becomes an empty string through toString.
            if (answer.isNull() || answer.isUndefined())
                return std::nullopt;
            return answer.toString();
        });
}

QFuture<void> PlatformRemoteFolder::writeText(const QString &path, const QString &content)
{
    const QString target = channelPath(path);
    return call(QStringLiteral("writeText"), {{QStringLiteral("path"), target}, {QStringLiteral("content"), content}},
                target)
        .then([](const QCborValue &) {});
}

QFuture<void> PlatformRemoteFolder::uploadFile(const QString &path, const QString &source)
{
    const QString target = channelPath(path);
    // The source is made absolute here, so a relative path is resolved against this process's
    // current directory before it is sent.
    return call(QStringLiteral("uploadFile"),
                {{QStringLiteral("source"), QFileInfo(source).absoluteFilePath()}, {QStringLiteral("path"), target}}, target)
        .then([](const QCborValue &) {});
}

QFuture<void> PlatformRemoteFolder::downloadFile(const QString &path, const QString &target)
{
    const QString file = channelPath(path);
    try {
        // The local parent folder is created first; if that fails, the platform is never called.
        makeParentFolder(target);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    return call(QStringLiteral("downloadFile"),
                {{QStringLiteral("path"), file}, {QStringLiteral("target"), QFileInfo(target).absoluteFilePath()}}, file)
        .then([](const QCborValue &) {});
}

QFuture<void> PlatformRemoteFolder::remove(const QString &path)
{
    const QString target = channelPath(path);
    // On the channel the method is named "delete".
    return call(QStringLiteral("delete"), {{QStringLiteral("path"), target}}, target).then([](const QCborValue &) {});
}

QFuture<QStringList> PlatformRemoteFolder::list(const QString &path)
{
    const QString folder = channelPath(path);
    // An answer that is not an array gives an empty list. Non-string entries become empty and are
    // dropped, as are "a/b", "x\y" and any name containing "..", each with a warning.
    return call(QStringLiteral("list"), {{QStringLiteral("path"), folder}}, folder).then([](const QCborValue &answer) {
        QStringList names;
        for (const QCborValue &entry : answer.toArray()) {
            const QString name = entry.toString();
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
                || name.contains(QLatin1String(".."))) {
                qWarning("The platform listed a file name that is none: %s", qPrintable(name));
                continue;
            }
            names.append(name);
        }
        return names;
    });
}

QFuture<void> PlatformRemoteFolder::move(const QString &from, const QString &to)
{
    // Both ends go through channelPath, so a move stays inside the subfolder.
    return call(QStringLiteral("move"), {{QStringLiteral("from"), channelPath(from)}, {QStringLiteral("to"), channelPath(to)}})
        .then([](const QCborValue &) {});
}

QFuture<bool> PlatformRemoteFolder::exists(const QString &path)
{
    const QString target = channelPath(path);
    // Only a CBOR true counts as existing; any other answer gives false.
    return call(QStringLiteral("exists"), {{QStringLiteral("path"), target}}, target)
        .then([](const QCborValue &answer) { return answer.isTrue(); });
}

} // namespace kelvara::sync
