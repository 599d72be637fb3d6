#pragma once

#include <memory>
#include <stdexcept>

#include <QCborMap>
#include <QCborValue>
#include <QFuture>
#include <QString>

#include "sync/remote_folder.h"

namespace kelvara::sync {

// An error answer of native code on a channel: a code and, mostly, a message.
class PlatformError : public std::runtime_error
{
public:
    PlatformError(const QString &code, const QString &message);
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// A named message channel to native code. invoke() calls a method with its arguments (a
// map whose entries keep their order) and gives the answer, null included; it fails with
// PlatformError when the native side answers with an error.
class PlatformChannel
{
public:
    virtual ~PlatformChannel();
    virtual QString name() const = 0;
    virtual QFuture<QCborValue> invoke(const QString &method, const QCborMap &arguments) = 0;
};

// The channel of folders picked through the platform.
inline const QString remoteFolderChannelName = QStringLiteral("kelvara/remote_folder");

// A folder the platform granted through its picker: its access token and display name.
struct PickedFolder
{
    QString token;
    QString name;

    bool operator==(const PickedFolder &) const = default;
};

// A picked folder reached through native code over the channel: every operation is one
// call that sends the token first, then its own entries, with paths below the subfolder
// ("Kelvara/kelvara.json"). An error "accessLost" becomes FolderAccessLostException, any
// other error a FileError naming the call's path. Without a channel (a platform that offers
// none) every call fails with FolderAccessLostException: the user has to choose again.
class PlatformRemoteFolder : public RemoteFolder
{
public:
    PlatformRemoteFolder(std::shared_ptr<PlatformChannel> channel, const PickedFolder &folder,
                         const QString &subfolder = syncSubfolder);

    const PickedFolder &folder() const { return m_folder; }

    // Asks whether the folder is still reachable; the answer's token may be a renewed one.
    QFuture<PickedFolder> checkAccess();

    QFuture<std::optional<QString>> readText(const QString &path) override;
    QFuture<void> writeText(const QString &path, const QString &content) override;
    QFuture<void> uploadFile(const QString &path, const QString &source) override;
    QFuture<void> downloadFile(const QString &path, const QString &target) override;
    QFuture<void> remove(const QString &path) override;
    // Names that are no plain file name (holding "/", "\" or "..") are left out: they
    // would reach outside the subfolder when used as paths.
    QFuture<QStringList> list(const QString &path) override;
    QFuture<void> move(const QString &from, const QString &to) override;
    QFuture<bool> exists(const QString &path) override;
    // The picked folder's name, "/" and the subfolder ("Documents/Kelvara").
    QString description() const override;

private:
    QString channelPath(const QString &path) const;
    // One call: the token first, then `entries`; `path` names the file in errors.
    QFuture<QCborValue> call(const QString &method, const QCborMap &entries, const QString &path = QString());

    std::shared_ptr<PlatformChannel> m_channel;
    PickedFolder m_folder;
    QString m_subfolder;
};

} // namespace kelvara::sync
