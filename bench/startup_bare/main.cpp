// The yardstick of the start-up benchmark: a bare Qt Widgets program that shows one window and
// prints "shown" once its first frame is painted.
#include <cstdio>

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        if (m_shown)
            return;
        m_shown = true;
        std::printf("shown\n");
        std::fflush(stdout);
    }

private:
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Window window;
    window.resize(1280, 800);
    window.show();
    return application.exec();
}
