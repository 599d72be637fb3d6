#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

namespace kelvara {

// One licence text of something the program ships.
struct LicenseEntry
{
    QString name;
    QString text;

    bool operator==(const LicenseEntry &) const = default;
};

// The licences of what the program ships. A source is registered at start and is asked
// only when the entries are first read, so registering reads nothing.
class LicenseRegistry
{
public:
    using Source = std::function<std::optional<LicenseEntry>()>;

    void addSource(Source source);
    // Asks the sources in the order they were added, the first time only; a source that
    // gives nothing adds no entry.
    QList<LicenseEntry> entries();

    // The registry of the program.
    static LicenseRegistry &global();

private:
    QList<Source> m_sources;
    std::optional<QList<LicenseEntry>> m_entries;
};

// The interface fonts' licences, in this order: Nunito, Rubik, Fredoka, each read from
// `folder`/OFL-<name in lower case>.txt when asked for. A text that cannot be read is
// reported in the log and gives no entry.
void registerFontLicenses(LicenseRegistry &registry, const QString &folder = QStringLiteral(":/assets/fonts"));

} // namespace kelvara
