#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QTimer>

#include "files/json_file.h"
#include "sync/sync_state.h"

namespace kelvara::sync {

// sync_state.json could not be written.
class SyncStateWriteError : public FileError
{
public:
    using FileError::FileError;
};

// Holds the current sync state for the whole run and keeps sync_state.json in step with
// it. Every change of the state goes through update() or markDirty(). UI thread only.
class SyncStateStore : public QObject
{
    Q_OBJECT
public:
    // A missing file gives the initial state; a damaged one (not JSON, no object, a key of
    // the wrong type) the initial state marked dirty, so that the next run counts the archive
    // as changed; the file stays as it is until the first update. Throws FileError when the
    // file exists but cannot be read. Writes nothing.
    static std::unique_ptr<SyncStateStore> load(const QString &path, QObject *parent = nullptr);

    QString path() const { return m_path; }
    const SyncState &value() const { return m_value; }

    // Makes `state` current, tells the listeners, then writes the file before it returns:
    // the file always holds the latest state, whole. Throws SyncStateWriteError (a FileError) when
    // the write fails;
    // the new state stays current either way and its write is tried again later. The
    // installation's deviceId stays what it is when `state` has none.
    void update(const SyncState &state);
    // The archive changed: sets dirty when it is not set, and forgets that the archive is as the
    // last sync with a place left before left it (an update). Otherwise only a write that failed
    // before is tried again. A failed write is reported through
    // writeFailed(), not thrown.
    void markDirty();

    // The file lags behind the state: a write failed and none has succeeded since.
    bool unsaved() const { return m_unsaved; }
    // Writes the current state again when the file lags behind it; throws SyncStateWriteError
    // when that fails too. A sync run starts with it: until the file holds a change, nothing may
    // be downloaded over it.
    void saveIfUnsaved();

    // Tries a failed write again after this wait, then after twice as long, up to a minute.
    static constexpr int firstRetryMs = 2000;

Q_SIGNALS:
    void changed(const kelvara::sync::SyncState &state);
    // A write failed: `message` says what and why (also given to the debug log).
    void writeFailed(const QString &message);
    // A write that failed before has succeeded.
    void saved();

private:
    SyncStateStore(const QString &path, const SyncState &value, QObject *parent);
    void write();
    void retryLater();

    QString m_path;
    SyncState m_value;
    bool m_unsaved = false;
    QTimer m_retry;
    int m_retryMs = firstRetryMs;
};

} // namespace kelvara::sync
