/*
 * Serves the platform folder channel from a directory on this computer. invoke records each call
 * as a step, asks the optional before hook for a future, and once that future is done runs the
 * method against a LocalDirectoryRemoteFolder rooted at the token path. Each remote-folder result
 * becomes the CBOR answer the channel returns: text or null, a string array, a boolean, or null
 * for operations without a value. picking stores the folder path itself as the token, which is the
 * form invoke reads back.
 */
#include "support/folder_channel.h"

#include <QCborArray>
#include <QFileInfo>

#include "sync/remote_folder.h"

namespace kelvara::test {

namespace {

// What a finished operation answers on the channel.
QCborValue answerOf(const std::optional<QString> &text)
{
    // An absent text answers CBOR null, not an empty string, so the two stay distinct on the
    // channel.
    return text ? QCborValue(*text) : QCborValue(nullptr);
}
QCborValue answerOf(const QStringList &names)
{
    return QCborArray::fromStringList(names);
}
QCborValue answerOf(bool yes)
{
    return QCborValue(yes);
}

// Chosen at compile time: a QFuture<void> has no value to convert and answers null; any other
// result goes through the answerOf overload for its type.
template<class T>
QFuture<QCborValue> answered(QFuture<T> done)
{
    if constexpr (std::is_void_v<T>)
        return done.then([] { return QCborValue(nullptr); });
    else
        return done.then([](const T &value) { return answerOf(value); });
}

} // namespace

LocalFolderChannel::LocalFolderChannel(Before before)
    : m_before(std::move(before))
{
}

QString LocalFolderChannel::name() const
{
    return sync::remoteFolderChannelName;
}

// The folder's path doubles as its token, so invoke can build the local folder straight from it.
sync::SyncState LocalFolderChannel::picking(const sync::SyncState &state, const QString &folder)
{
    return state.withFolder(folder).copyWith({.folderToken = folder});
}

QFuture<QCborValue> LocalFolderChannel::invoke(const QString &method, const QCborMap &arguments)
{
    // A key that is absent reads as an empty string.
    const QString token = arguments.value(QStringLiteral("token")).toString();
    const QString path = arguments.value(QStringLiteral("path")).toString();
    const QString subfolder = sync::syncSubfolder + QLatin1Char('/');
    // Strips the subfolder prefix for the step name: "Kelvara/kelvara.db" gives "kelvara.db",
    // while the bare subfolder (no trailing slash) gives an empty name, hence steps like "list ".
    const auto below = [&subfolder](QString channelPath) {
        return channelPath.startsWith(subfolder) ? channelPath.mid(subfolder.size()) : QString();
    };
    // move is named after its source path, and checkAccess after nothing but the method.
    QString step = method;
    if (method == QLatin1String("move"))
        step += QLatin1Char(' ') + below(arguments.value(QStringLiteral("from")).toString());
    else if (method != QLatin1String("checkAccess"))
        step += QLatin1Char(' ') + below(path);
    // Recorded before the hook is asked, so steps() lists a call even when its wait never finishes
    // or fails.
    m_steps.append(step);

    // Captures by value because the operation may run later, after this call has returned.
    auto operation = [=]() -> QFuture<QCborValue> {
        // The picked folder is the token; the paths start with its "Kelvara" subfolder.
        auto folder = std::make_shared<sync::LocalDirectoryRemoteFolder>(token);
        // checkAccess touches no files: it echoes the token and names the folder after its last
        // path component, e.g. "/tmp/a/Picked" answers name "Picked".
        if (method == QLatin1String("checkAccess")) {
            QCborMap answer;
            answer.insert(QStringLiteral("token"), token);
            answer.insert(QStringLiteral("name"), QFileInfo(token).fileName());
            return QtFuture::makeReadyFuture(QCborValue(answer));
        }
        if (method == QLatin1String("readText"))
            return answered(folder->readText(path));
        if (method == QLatin1String("writeText"))
            return answered(folder->writeText(path, arguments.value(QStringLiteral("content")).toString()));
        if (method == QLatin1String("uploadFile"))
            return answered(folder->uploadFile(path, arguments.value(QStringLiteral("source")).toString()));
        if (method == QLatin1String("downloadFile"))
            return answered(folder->downloadFile(path, arguments.value(QStringLiteral("target")).toString()));
        if (method == QLatin1String("delete"))
            return answered(folder->remove(path));
        if (method == QLatin1String("list"))
            return answered(folder->list(path));
        if (method == QLatin1String("move"))
            return answered(folder->move(arguments.value(QStringLiteral("from")).toString(),
                                         arguments.value(QStringLiteral("to")).toString()));
        if (method == QLatin1String("exists"))
            return answered(folder->exists(path));
        // An unknown method fails with a PlatformError carrying the method's name.
        return QtFuture::makeExceptionalFuture<QCborValue>(
            std::make_exception_ptr(sync::PlatformError(QStringLiteral("unknownMethod"), method)));
    };
    // Without a hook the operation runs at once; a wait already done also runs it synchronously,
    // otherwise Launch::Sync chains it onto the thread that finishes the wait and unwrap flattens
    // the nested future.
    QFuture<void> wait = m_before ? m_before(step) : QtFuture::makeReadyFuture();
    // A failed wait fails the step (a failure reads as cancelled too).
    if (wait.isFinished() && !wait.isCanceled())
        return operation();
    // The gates finish on the UI thread, where the operation then starts.
    return wait.then(QtFuture::Launch::Sync, [operation] { return operation(); }).unwrap();
}

} // namespace kelvara::test
