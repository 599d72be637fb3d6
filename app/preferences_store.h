#pragma once

#include <memory>

#include <QFuture>
#include <QObject>
#include <QString>

#include "files/json_file.h"
#include "preferences.h"

namespace kelvara {

// Holds the current preferences for the whole run and keeps preferences.json in step.
// UI thread only.
class PreferencesStore : public QObject
{
    Q_OBJECT
public:
    // A missing file, or one that is not valid JSON or holds no JSON object, gives the
    // defaults; a file that cannot be read throws FileError. Writes nothing.
    static std::unique_ptr<PreferencesStore> load(const QString &path, QObject *parent = nullptr);

    QString path() const { return m_writer.path(); }
    const Preferences &value() const { return m_value; }

    // Makes `preferences` current and tells the listeners at once; then rewrites the
    // file in the background. Writes run one after the other, so the file ends with
    // the last value. The future completes when this value is on the disk and fails
    // with FileError when the write failed, which writeFailed() reports as well; the
    // new value stays current either way.
    QFuture<void> update(const Preferences &preferences);

Q_SIGNALS:
    void changed(const kelvara::Preferences &preferences);
    // A write failed: `message` says what and why.
    void writeFailed(const QString &message);

private:
    PreferencesStore(const QString &path, const Preferences &value, QObject *parent);

    Preferences m_value;
    SerialFileWriter m_writer;
};

} // namespace kelvara
