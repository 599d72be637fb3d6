#pragma once

#include <chrono>
#include <functional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// What the program's window goes through, for the work that must follow it (the automatic sync):
//
//   if (AppLifecycle *lifecycle = AppLifecycle::find(this)) {              // the root view's
//       connect(lifecycle, &AppLifecycle::resumed, this, [this] { ... });  // back on screen
//       connect(lifecycle, &AppLifecycle::hidden, this, [this] { ... });   // minimised or hidden
//       lifecycle->addExitWork(this, [this] { return flushBeforeExit(); });
//   }
//
// Minimising the window or hiding the application counts as hidden, and coming back from it as
// resumed; a window that merely loses the focus stays as it is. Closing the window asks to exit:
// the exit work runs first, all of it at once, and the window closes when it is done (at once
// when it ends as it starts) or after exitCap at the latest; the exit is never refused.
namespace kelvara::ui {

class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    using ExitWork = std::function<QFuture<void>()>;
    static constexpr std::chrono::milliseconds defaultExitCap{20000};

    // Follows `window` (the program's main window) and the application's state.
    explicit AppLifecycle(QWidget *window, QObject *parent = nullptr);
    ~AppLifecycle() override;

    // The lifecycle of the window `context` is in; null when none follows it.
    static AppLifecycle *find(const QWidget *context);

    // Work to finish before the window closes, as long as `owner` lives.
    void addExitWork(const QObject *owner, ExitWork work);
    // How long the exit waits for its work at most.
    void setExitCap(std::chrono::milliseconds cap) { m_exitCap = cap; }

    // Whether the window counts as hidden now.
    bool isHidden() const { return m_hidden; }
    // Asks to exit, as closing the window does: runs the exit work, then closes the window.
    void requestExit();
    bool isExiting() const { return m_exiting; }

Q_SIGNALS:
    void resumed();
    void hidden();
    // The exit work has started.
    void exitRequested();
    // Some of it goes on: the window stays until it is done (or its time is up).
    void exitWaiting();
    // The exit work is done (or its time is up); the window closes now.
    void exitReady();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Work
    {
        QPointer<const QObject> owner;
        ExitWork work;
    };

    void setHidden(bool hidden);
    void onApplicationState(Qt::ApplicationState state);
    void finishExit();

    QPointer<QWidget> m_window;
    QList<Work> m_works;
    std::chrono::milliseconds m_exitCap = defaultExitCap;
    bool m_hidden = false;
    bool m_exiting = false;
    bool m_exitDone = false;
    bool m_inCloseEvent = false;
    int m_pending = 0;
    QTimer m_cap;
};

} // namespace kelvara::ui
