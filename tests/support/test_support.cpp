#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>

namespace kelvara::test {

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString sharedDataPath(const QString &relative)
{
    return QDir(QStringLiteral(KELVARA_SHARED_DATA)).filePath(relative);
}

QString sourcePath(const QString &relative)
{
    return QDir(QStringLiteral(KELVARA_SOURCE_DIR)).filePath(relative);
}

} // namespace kelvara::test
