#pragma once

#include <time.h>

#include <QByteArray>
#include <QtGlobal>

namespace kelvara::test {

// Makes the named zone ("Europe/Berlin") this process's local time zone while it lives, then
// gives back the one before: local times that a zone skips or repeats are tested in it.
class LocalZone
{
public:
    explicit LocalZone(const char *zone)
        : m_saved(qgetenv("TZ"))
        , m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }

    ~LocalZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace kelvara::test
