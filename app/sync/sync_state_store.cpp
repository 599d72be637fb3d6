#include "sync/sync_state_store.h"

#include <algorithm>

#include <QtDebug>

#include "files/strict_values.h"

namespace kelvara::sync {

SyncStateStore::SyncStateStore(const QString &path, const SyncState &value, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_value(value)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        try {
            saveIfUnsaved();
        } catch (const FileError &) {
            // Reported by write(); tried again later.
        }
    });
}

std::unique_ptr<SyncStateStore> SyncStateStore::load(const QString &path, QObject *parent)
{
    const std::optional<QByteArray> text = readFileIfExists(path);
    std::optional<SyncState> value = SyncState::initial();
    if (text) {
        const std::optional<StrictJsonObject> object = StrictJsonObject::parse(*text);
        value = object ? SyncState::fromJson(*object) : std::nullopt;
    }
    if (!value) {
        // Whatever the file held is lost: the archive counts as changed, so the next run
        // uploads it or asks, and never overwrites it unasked.
        value = SyncState::initial();
        value->dirty = true;
    }
    return std::unique_ptr<SyncStateStore>(new SyncStateStore(path, *value, parent));
}

void SyncStateStore::update(const SyncState &state)
{
    const QString deviceId = m_value.deviceId;
    m_value = state;
    if (m_value.deviceId.isEmpty())
        m_value.deviceId = deviceId;
    Q_EMIT changed(m_value);
    // At once and whole: a write left for later could finish after a newer one, and a
    // lost dirty flag would let a download overwrite local changes.
    write();
}

void SyncStateStore::write()
{
    try {
        writeFileAtomically(m_path, compactJson(m_value.toJson()));
    } catch (const FileError &e) {
        qWarning("The sync state cannot be saved: %s", e.what());
        m_unsaved = true;
        Q_EMIT writeFailed(e.message());
        retryLater();
        throw SyncStateWriteError(e.message(), m_path);
    }
    m_retry.stop();
    m_retryMs = firstRetryMs;
    if (std::exchange(m_unsaved, false))
        Q_EMIT saved();
}

void SyncStateStore::retryLater()
{
    if (m_retry.isActive())
        return;
    m_retry.start(m_retryMs);
    m_retryMs = qMin(m_retryMs * 2, 60000);
}

void SyncStateStore::saveIfUnsaved()
{
    if (m_unsaved)
        write();
}

void SyncStateStore::markDirty()
{
    try {
        // Once per change after a sync, and once after each place left: the archive is no longer
        // what that place's last sync left.
        const bool earlierUnchanged = std::any_of(m_value.earlier.cbegin(), m_value.earlier.cend(),
                                                  [](const EarlierSync &e) { return e.archiveSha256.has_value(); });
        if (!m_value.dirty || earlierUnchanged)
            update(m_value.changedLocally());
        else
            saveIfUnsaved();
    } catch (const FileError &) {
        // Reported by write(), tried again later; a run meanwhile downloads nothing.
    }
}

} // namespace kelvara::sync
