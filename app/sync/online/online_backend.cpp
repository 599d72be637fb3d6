/*
 * Uploads and downloads the archive through the online client, with the heavy steps on a pool
 * worker. Upload reads the snapshot file, gzips it and hashes the uncompressed bytes, then sends
 * it over the base revision. A revision conflict whose remote copy has the same archive id and
 * digest counts as success. Download first checks that the copy is still the one last described,
 * then inflates it within the size limit, checks its digest and SQLite header and writes it
 * atomically. The last descriptor lives behind a shared pointer so that readInfo and a refused
 * upload can record it and download can read it.
 */
#include "sync/online/online_backend.h"

#include <zlib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include "files/json_file.h"
#include "app_thread_future.h"

namespace kelvara::sync {

namespace {

// zlib counts in 32 bits: larger buffers go through in pieces of this size.
constexpr qsizetype zlibPiece = qsizetype(1) << 30;

// Carries no status and no retry delay, only the reason as the message.
[[noreturn]] void invalidArchive(const char *why)
{
    throw OnlineException(OnlineError::invalidArchive, std::nullopt, std::nullopt, QString::fromUtf8(why));
}

// QByteArray::toHex writes lower-case digits, the form the descriptors' digests are compared in.
QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Makes room for at least `room` more bytes after `used`, growing by half, never past `cap`.
void grow(QByteArray &out, qsizetype used, qsizetype room, qsizetype cap)
{
    // Example: used 100, room 65536, size 100 gives max(65636, 150) = 65636, capped at `cap`;
    // gunzip relies on the cap so that output can never pass cap bytes.
    if (out.size() - used >= room)
        return;
    out.resize(qMin(cap, qMax(used + room, out.size() + out.size() / 2)));
}

// Deflate level 6, window bits 15, memory level 8, the default strategy, gzip header and trailer.
QByteArray gzip(const QByteArray &data)
{
    // Zero-initialised so zlib uses its default allocators; MAX_WBITS + 16 asks for the gzip
    // wrapper instead of zlib's.
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
    QByteArray out;
    // Sized from the bound of the first piece; grow adds room whenever less than 64 KiB is left.
    out.resize(qsizetype(deflateBound(&stream, uLong(qMin(data.size(), zlibPiece)))) + 64);
    qsizetype read = 0;
    qsizetype written = 0;
    int result = Z_OK;
    do {
        // Empty data gives a piece of 0 with Z_FINISH at once, which still writes a gzip header
        // and trailer.
        const qsizetype piece = qMin(data.size() - read, zlibPiece);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + read));
        stream.avail_in = uInt(piece);
        const int flush = read + piece == data.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            grow(out, written, 64 * 1024, std::numeric_limits<qsizetype>::max());
            stream.next_out = reinterpret_cast<Bytef *>(out.data() + written);
            stream.avail_out = uInt(qMin(out.size() - written, zlibPiece));
            result = deflate(&stream, flush);
            written = reinterpret_cast<char *>(stream.next_out) - out.data();
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result == Z_OK));
        // Counts only the input deflate consumed, so a piece it left partly unread is offered
        // again.
        read += piece - qsizetype(stream.avail_in);
    } while (result != Z_STREAM_END && result != Z_STREAM_ERROR);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib cannot compress");
    out.truncate(written);
    return out;
}

// Inflates every gzip member of the body; fails past `maxBytes` of output.
QByteArray gunzip(const QByteArray &body, qint64 maxBytes)
{
    if (body.isEmpty())
        invalidArchive("gzip non valido");
    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS + 16) != Z_OK)
        throw std::runtime_error("zlib cannot decompress");
    // One byte past the limit tells an archive of exactly maxBytes from a larger one.
    const qsizetype cap = qsizetype(qMin<qint64>(maxBytes, std::numeric_limits<qsizetype>::max() - 1)) + 1;
    QByteArray out;
    // First guess is four times the body plus 1 KiB, held to cap: a 1000-byte body with maxBytes
    // 3000 starts at min(3001, 5024) = 3001.
    out.resize(qMin(cap, body.size() * 4 + 1024));
    qsizetype read = 0;
    qsizetype written = 0;
    const char *failure = nullptr;
    for (;;) {
        // New input is offered only once the previous piece is consumed; `read` counts what was
        // handed to zlib, not what it inflated.
        if (stream.avail_in == 0) {
            const qsizetype piece = qMin(body.size() - read, zlibPiece);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData() + read));
            stream.avail_in = uInt(piece);
            read += piece;
        }
        grow(out, written, 64 * 1024, cap);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + written);
        stream.avail_out = uInt(qMin(out.size() - written, zlibPiece));
        const int result = inflate(&stream, Z_NO_FLUSH);
        written = reinterpret_cast<char *>(stream.next_out) - out.data();
        // Checked before the result: with maxBytes 10 the cap is 11, so 11 bytes written fail even
        // if the stream ended there, while exactly 10 bytes end normally.
        if (written >= cap) {
            failure = "archivio troppo grande";
            break;
        }
        // inflateReset keeps the pending input, so the next member is inflated from where the last
        // one ended; bytes after the last member that are no gzip fail as a data error.
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0 && read == body.size())
                break;
            // Another member follows.
            inflateReset(&stream);
            continue;
        }
        // No input left while the whole body was handed over means a truncated stream; with body
        // still unread the loop just offers the next piece.
        const bool starved = result == Z_BUF_ERROR && stream.avail_in == 0;
        if ((result != Z_OK && result != Z_BUF_ERROR) || (starved && read == body.size())) {
            failure = "gzip non valido";
            break;
        }
    }
    // Ends the stream before throwing, so a failure does not leak zlib's memory.
    inflateEnd(&stream);
    if (failure)
        invalidArchive(failure);
    out.truncate(written);
    return out;
}

PackedArchive packFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read the snapshot: %1").arg(file.errorString()), path);
    const QByteArray data = file.readAll();
    // readAll can return partial data on a read error, so the error is checked after it as well.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read the snapshot: %1").arg(file.errorString()), path);
    return PackedArchive{gzip(data), sha256Hex(data)};
}

QByteArray unpackBody(const QByteArray &body, const std::optional<QString> &expectedSha256, qint64 maxBytes)
{
    QByteArray data = gunzip(body, maxBytes);
    // The digest is compared on the inflated database, against the expected text lower-cased.
    if (expectedSha256 && sha256Hex(data) != expectedSha256->toLower())
        invalidArchive("impronta diversa");
    if (!data.startsWith("SQLite format 3"))
        invalidArchive("non è un database SQLite");
    return data;
}

} // namespace

// The descriptor store is shared so that coroutines can keep their own reference to it.
OnlineSyncBackend::OnlineSyncBackend(std::shared_ptr<OnlineClient> client)
    : m_client(std::move(client))
    , m_described(std::make_shared<std::optional<RemoteArchiveInfo>>())
{
}

Task<std::optional<RemoteArchiveInfo>> OnlineSyncBackend::readInfo()
{
    // Copies the shared store first; after the await only the copy is used, not members through
    // this.
    const auto described = m_described;
    const std::optional<RemoteArchiveInfo> info = co_await finished(m_client->archiveInfo());
    *described = info;
    co_return info;
}

Task<RemoteArchiveInfo> OnlineSyncBackend::upload(SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base)
{
    const std::shared_ptr<OnlineClient> client = m_client;
    const auto described = m_described;
    // Members are copied before any await, so the steps after it use only these copies.
    const std::optional<LifetimeGuard> guard = m_guard;
    const PackedArchive packed = co_await finished(pack(snapshot.path));
    // A run that ended or was stopped while the archive was packed sends nothing.
    if (guard)
        (*guard)();
    const qint64 baseRevision = base ? base->revision : 0;
    // The conflict is kept and handled after the try block, where the coroutine can continue.
    std::optional<RevisionConflict> refused;
    try {
        co_return co_await finished(client->uploadArchive(packed, snapshot.archiveId, baseRevision));
    } catch (const RevisionConflict &conflict) {
        refused = conflict;
    }
    // The service holds this very snapshot: it took an earlier sending whose answer was lost (the
    // network layer sends again after a broken connection).
    const RemoteArchiveInfo &remote = refused->remote();
    // An empty snapshot digest never matches, so without a digest a conflict is always reported.
    if (!snapshot.sha256.isEmpty() && remote.archiveId == snapshot.archiveId && remote.sha256 == snapshot.sha256)
        co_return remote;
    *described = remote;
    throw *refused;
}

Task<> OnlineSyncBackend::download(QString targetPath)
{
    const std::shared_ptr<OnlineClient> client = m_client;
    const qint64 maxBytes = client->server().maxArchiveBytes;
    // The descriptor is taken before the download starts, so what readInfo or a refused upload
    // recorded then is what the copy is checked against.
    const std::optional<RemoteArchiveInfo> expected = *m_described;
    const std::optional<LifetimeGuard> guard = m_guard;
    const DownloadedArchive archive = co_await finished(client->downloadArchive());
    // The copy may have been replaced since it was described; what was downloaded must not be
    // taken for the copy described.
    if (expected && expected->sha256) {
        // Only a digest given with the download is compared; when the answer carries none, nothing
        // is compared here.
        if (archive.sha256 && archive.sha256->toLower() != *expected->sha256)
            throw CopyNotReadyError(QStringLiteral("The copy of revision %1 was replaced before its download").arg(expected->revision));
    } else if (expected) {
        // Without the copy's digest only its descriptor, asked for again, tells.
        if (guard)
            (*guard)();
        const std::optional<RemoteArchiveInfo> now = co_await finished(client->archiveInfo());
        // The descriptor must still have the same revision and archive id, and must still exist.
        if (!now || now->revision != expected->revision || now->archiveId != expected->archiveId)
            throw CopyNotReadyError(QStringLiteral("The copy of revision %1 was replaced while it was downloaded").arg(expected->revision));
    }
    // Captures copies, so the worker owns the body, the path and the limit.
    QFuture<void> writing = runInPool([archive, targetPath, maxBytes] {
        // Unpacks against the digest the download itself gave, which may be none.
        writeFileAtomically(targetPath, unpackBody(archive.bytes, archive.sha256, maxBytes));
    });
    co_await finished(writing);
}

void OnlineSyncBackend::guardSteps(LifetimeGuard guard)
{
    m_guard = std::move(guard);
}

QFuture<PackedArchive> OnlineSyncBackend::pack(const QString &path)
{
    // The path is copied into the task, so the caller's string may go away.
    return runInPool([path] { return packFile(path); });
}

QFuture<QByteArray> OnlineSyncBackend::unpack(const QByteArray &body, const std::optional<QString> &expectedSha256, qint64 maxBytes)
{
    return runInPool([body, expectedSha256, maxBytes] { return unpackBody(body, expectedSha256, maxBytes); });
}

} // namespace kelvara::sync
