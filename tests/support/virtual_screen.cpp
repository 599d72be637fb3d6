/*
 * Starts an Xvfb child process on construction and reads its standard output until the server
 * reports the display number it chose. Success fills display with that number after a colon;
 * failure leaves display empty and puts the process's error string and its standard error output
 * into error. The destructor stops the server when it is still running.
 */
#include "support/virtual_screen.h"

namespace kelvara::test {

VirtualScreen::VirtualScreen(QSize size)
{
    // -displayfd: the server picks a free display and writes its number once it accepts clients.
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QByteArray out;
    // -displayfd 1 makes Xvfb write the number and then a newline to standard output, so reading
    // stops at the first newline; it also stops once waitForReadyRead returns false, after 30 s
    // without output or when the process has ended.
    while (!out.contains('\n') && m_server.waitForReadyRead(30000))
        out += m_server.readAllStandardOutput();
    // Any output without a newline counts as a failed start. For output "5\n", the trimmed bytes
    // give the display ":5".
    if (out.contains('\n'))
        m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    else
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString() + QLatin1Char(' ') +
                  QString::fromLocal8Bit(m_server.readAllStandardError());
}

VirtualScreen::~VirtualScreen()
{
    // There is nothing to stop when Xvfb never started or has already exited.
    if (m_server.state() == QProcess::NotRunning)
        return;
    // terminate asks for an orderly exit first. kill is used only when the process has not ended
    // within 5 s, followed by another 5 s wait so that the process is reaped.
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

} // namespace kelvara::test
