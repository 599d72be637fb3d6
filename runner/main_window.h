#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kelvara::runner {

// In logical pixels, which Qt scales by the monitor's DPI ÷ 96.
inline constexpr QPoint frameOffset{10, 10};
inline constexpr QSize preferredContentSize{1280, 800};
// The narrowest and lowest size the pages are laid out for.
inline constexpr QSize minimumContentSize{400, 600};

struct WindowPlacement
{
    QPoint framePosition;
    QSize contentSize;

    bool operator==(const WindowPlacement &) const = default;
};

// Where the main window starts on a screen whose free area (without task bars and panels) is
// `available`, given its frame's margins: the frame 10, 10 inside that area, the content
// 1280 × 800, shrunk to what the area holds (a laptop's 1366 × 768 is lower than that with its
// frame and task bar), never below the minimum.
WindowPlacement startingPlacement(const QRect &available, const QMargins &frame);

// The program's main window around the application's root view: titled "Kelvara", with the
// program's icon (from just after its first frame) and its minimum size, placed by
// startingPlacement on the primary screen. Its native window exists once it is made (for what
// the platform sets before it is shown).
class MainWindow : public QMainWindow
{
public:
    explicit MainWindow(QWidget *root);

    // The moment `ms` after the window closed (its close went on), or from now if it has not.
    QDeadlineTimer afterClose(int ms) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QElapsedTimer m_closed;
};

} // namespace kelvara::runner
