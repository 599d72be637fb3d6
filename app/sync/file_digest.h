#pragma once

#include <QString>

namespace kelvara::sync {

// The size and SHA-256 of a file, as descriptors carry them to check a copy whole.
struct FileDigest
{
    qint64 size = 0;
    // Lower-case hexadecimal.
    QString sha256;

    bool operator==(const FileDigest &) const = default;
};

// Reads the whole file; blocks, so run it off the UI thread. Throws FileError.
FileDigest digestOfFile(const QString &path);

} // namespace kelvara::sync
