/*
 * Hashes a file with SHA-256 in one pass and returns its size with the lower-case hex digest, or
 * throws FileError naming the path.
 */
#include "sync/file_digest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "files/json_file.h"

namespace kelvara::sync {

FileDigest digestOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()), path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read failure inside addData and a device error left afterwards both count as failure, so a
    // short read never yields a digest.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()), path);
    return FileDigest{file.size(), QString::fromLatin1(hash.result().toHex())};
}

} // namespace kelvara::sync
