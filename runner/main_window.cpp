#include "main_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace kelvara::runner {

namespace {

int fitted(int preferred, int room, int minimum)
{
    return std::max(std::min(preferred, room), minimum);
}

} // namespace

WindowPlacement startingPlacement(const QRect &available, const QMargins &frame)
{
    const QPoint position = available.topLeft() + frameOffset;
    const int roomWidth = available.right() + 1 - position.x() - frame.left() - frame.right();
    const int roomHeight = available.bottom() + 1 - position.y() - frame.top() - frame.bottom();
    return {position,
            QSize(fitted(preferredContentSize.width(), roomWidth, minimumContentSize.width()),
                  fitted(preferredContentSize.height(), roomHeight, minimumContentSize.height()))};
}

MainWindow::MainWindow(QWidget *root)
{
    setWindowTitle(QStringLiteral("Kelvara"));
    setCentralWidget(root);
    setMinimumSize(minimumContentSize);

    // Made now, so that the frame's margins are known where the platform tells them before the
    // window is shown (Windows); the frame goes to the position and the content gets the size,
    // so that the title bar stays on the screen.
    winId();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const WindowPlacement placement = startingPlacement(available, windowHandle()->frameMargins());
    move(placement.framePosition);
    resize(placement.contentSize);
    windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The icon decodes all nine sizes of its file: after the first frame, which is painted
    // while the window's first exposure is handled.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(QStringLiteral(":/assets/icon/kelvara.ico"))); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && !m_closed.isValid())
        m_closed.start();
}

QDeadlineTimer MainWindow::afterClose(int ms) const
{
    return QDeadlineTimer(m_closed.isValid() ? std::max<qint64>(ms - m_closed.elapsed(), 0) : ms);
}

} // namespace kelvara::runner
