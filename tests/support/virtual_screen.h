#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

namespace kelvara::test {

// A virtual X server (Xvfb) of its own on the first free display number, for tests that run a
// program in a real window system. No window manager runs on it. Ends with the object.
class VirtualScreen
{
public:
    explicit VirtualScreen(QSize size = QSize(1600, 1000));
    ~VirtualScreen();

    VirtualScreen(const VirtualScreen &) = delete;
    VirtualScreen &operator=(const VirtualScreen &) = delete;

    // ":N", or empty when the server did not start; error() then says why.
    QString display() const { return m_display; }
    QString error() const { return m_error; }

private:
    QProcess m_server;
    QString m_display;
    QString m_error;
};

} // namespace kelvara::test
