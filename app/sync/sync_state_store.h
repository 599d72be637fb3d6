#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "sync/sync_state.h"

namespace kelvara::sync {

// Holds the current sync state for the whole run and keeps sync_state.json in step with
// it. Every change of the state goes through update() or markDirty(). UI thread only.
class SyncStateStore : public QObject
{
    Q_OBJECT
public:
    // A missing file gives the default state; a damaged one (not JSON, no object, a key of
    // the wrong type) the default state marked dirty, so that the next run counts the
    // archive as changed; the file stays as it is until the first update. Throws FileError
    // when the file exists but cannot be read. Writes nothing.
    static std::unique_ptr<SyncStateStore> load(const QString &path, QObject *parent = nullptr);

    QString path() const { return m_path; }
    const SyncState &value() const { return m_value; }

    // Makes `state` current, tells the listeners, then writes the file before it returns:
    // the file always holds the latest state, whole. Throws FileError when the write fails;
    // the new state stays current either way.
    void update(const SyncState &state);
    // The archive changed: sets dirty when it is not set (an update); nothing at all when it
    // is. A failed write is reported through writeFailed(), not thrown.
    void markDirty();

Q_SIGNALS:
    void changed(const kelvara::sync::SyncState &state);
    // A write of markDirty() failed: `message` says what and why.
    void writeFailed(const QString &message);

private:
    SyncStateStore(const QString &path, const SyncState &value, QObject *parent);

    QString m_path;
    SyncState m_value;
};

} // namespace kelvara::sync
