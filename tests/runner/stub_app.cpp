// A stand-in for the application library, for the tests of the program: its entry prints the
// arguments it got and returns a root view that, once on screen, prints what it sees of its
// window and closes it. With KELVARA_STUB_ENTRY=none the entry returns no view; with
// KELVARA_STUB_ENTRY=slow-step it also leaves a step on the thread pool that takes a minute.
#include <cstdio>

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The colour the root view fills itself with, to be found in grabs of the screen.
constexpr QRgb kProbeColor = 0xFF2A7F62;

void say(const QString &line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 %2").arg(size.width()).arg(size.height());
}

QString colorAt(const QImage &image, QPoint point)
{
    return image.rect().contains(point) ? QColor(image.pixel(point)).name() : QStringLiteral("outside");
}

class ProbeView : public QWidget
{
public:
    ProbeView() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor::fromRgba(kProbeColor));
        if (!m_reported) {
            m_reported = true;
            QTimer::singleShot(100, this, &ProbeView::report);
        }
    }

private:
    void report()
    {
        QWidget *window = this->window();
        QScreen *screen = window->screen();
        const qreal ratio = window->devicePixelRatioF();
        say(QStringLiteral("title: ") + window->windowTitle());
        say(QStringLiteral("embedded: ") + (window != this ? QStringLiteral("yes") : QStringLiteral("no")));
        QStringList iconSizes;
        for (const QSize &size : window->windowIcon().availableSizes())
            iconSizes << QString::number(size.width());
        say(QStringLiteral("icon sizes: ") + iconSizes.join(u' '));
        say(QStringLiteral("frame: %1 %2").arg(window->frameGeometry().x()).arg(window->frameGeometry().y()));
        say(QStringLiteral("content: ") + sizeText(window->size()));
        say(QStringLiteral("root: ") + sizeText(size()));
        say(QStringLiteral("minimum: ") + sizeText(window->minimumSize()));
        const QRect available = screen->availableGeometry();
        say(QStringLiteral("frame inside the screen: ")
            + (available.contains(window->frameGeometry()) ? QStringLiteral("yes") : QStringLiteral("no")));

        // What the screen shows, in its own pixels: the window's content and, around its
        // corner, the window inside and the screen outside.
        const QImage windowPixels = screen->grabWindow(window->winId()).toImage();
        say(QStringLiteral("grab: ") + sizeText(windowPixels.size()) + u' '
            + colorAt(windowPixels, windowPixels.rect().center()));
        const QImage screenPixels = screen->grabWindow(0).toImage();
        const QPoint corner = (QPointF(window->frameGeometry().topLeft() - screen->geometry().topLeft()) * ratio).toPoint();
        say(QStringLiteral("screen inside the corner: ") + colorAt(screenPixels, corner + QPoint(2, 2)));
        say(QStringLiteral("screen before the corner: ") + colorAt(screenPixels, corner - QPoint(2, 2)));
        window->close();
    }

    bool m_reported = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) QWidget *kelvaraAppMain(int argc, char **argv)
{
    say(QStringLiteral("arguments: %1").arg(argc));
    for (int i = 0; i < argc; ++i)
        say(QStringLiteral("argument: ") + QString::fromLatin1(QByteArray(argv[i]).toHex()));
    say(QStringLiteral("argv ends: ") + (argv[argc] ? QStringLiteral("no") : QStringLiteral("yes")));
    if (qgetenv("KELVARA_STUB_ENTRY") == "none") {
        say(QStringLiteral("entry: none"));
        return nullptr;
    }
    if (qgetenv("KELVARA_STUB_ENTRY") == "slow-step") {
        say(QStringLiteral("entry: slow step"));
        QThreadPool::globalInstance()->start([] { QThread::sleep(60); });
    }
    return new ProbeView;
}
