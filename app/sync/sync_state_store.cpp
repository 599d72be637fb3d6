#include "sync/sync_state_store.h"

#include <QtDebug>

#include "files/json_file.h"

namespace kelvara::sync {

SyncStateStore::SyncStateStore(const QString &path, const SyncState &value, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_value(value)
{
}

std::unique_ptr<SyncStateStore> SyncStateStore::load(const QString &path, QObject *parent)
{
    const JsonFile file = readJsonFile(path);
    std::optional<SyncState> value = SyncState();
    if (file.state == JsonFile::State::object)
        value = SyncState::fromJson(file.object);
    if (file.state == JsonFile::State::damaged || !value) {
        // Whatever the file held is lost: the archive counts as changed, so the next run
        // uploads it or asks, and never overwrites it unasked.
        value = SyncState();
        value->dirty = true;
    }
    return std::unique_ptr<SyncStateStore>(new SyncStateStore(path, *value, parent));
}

void SyncStateStore::update(const SyncState &state)
{
    m_value = state;
    Q_EMIT changed(m_value);
    // At once and whole: a write left for later could finish after a newer one, and a
    // lost dirty flag would let a download overwrite local changes.
    writeFileAtomically(m_path, compactJson(m_value.toJson()));
}

void SyncStateStore::markDirty()
{
    if (m_value.dirty)
        return;
    try {
        update(m_value.copyWith({.dirty = true}));
    } catch (const FileError &e) {
        qWarning("The sync state cannot be saved: %s", e.what());
        Q_EMIT writeFailed(e.message());
    }
}

} // namespace kelvara::sync
