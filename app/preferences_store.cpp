#include "preferences_store.h"
#include "future_failure.h"

namespace kelvara {

PreferencesStore::PreferencesStore(const QString &path, const Preferences &value, QObject *parent)
    : QObject(parent)
    , m_value(value)
    , m_writer(path)
{
}

std::unique_ptr<PreferencesStore> PreferencesStore::load(const QString &path, QObject *parent)
{
    const JsonFile file = readJsonFile(path);
    // A damaged file must not stop every start: it is read as the defaults and replaced
    // whole by the next update.
    const Preferences value = file.state == JsonFile::State::object ? Preferences::fromJson(file.object) : Preferences();
    return std::unique_ptr<PreferencesStore>(new PreferencesStore(path, value, parent));
}

QFuture<void> PreferencesStore::update(const Preferences &preferences)
{
    m_value = preferences;
    Q_EMIT changed(m_value);
    // A future takes one continuation, so the caller gets this one's: it passes the
    // failure on after reporting it.
    return onFailure(m_writer.write(compactJson(m_value.toJson())), this, [this](const std::exception &e) {
        Q_EMIT writeFailed(QString::fromUtf8(e.what()));
        throw;
    });
}

} // namespace kelvara
