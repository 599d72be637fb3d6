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
// resumed; a window that merely loses the focus stays as it is. Closing the window first asks the
// close questions of the screens that hold work the user has not kept (one after another; a "no"
// keeps the window open), then asks to exit: the exit work runs, all of it at once, and the window
// closes when it is done (at once when it ends as it starts) or after exitCap at the latest; once
// asked, the exit is never refused.
namespace kelvara::ui {

class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    using ExitWork = std::function<QFuture<void>()>;
    // True when the window may close.
    using CloseQuestion = std::function<QFuture<bool>()>;
    static constexpr std::chrono::milliseconds defaultExitCap{20000};

    // Follows `window` (the program's main window) and the application's state.
    explicit AppLifecycle(QWidget *window, QObject *parent = nullptr);
    ~AppLifecycle() override;

    // The lifecycle of the window `context` is in; null when none follows it.
    static AppLifecycle *find(const QWidget *context);

    // Work to finish before the window closes, as long as `owner` lives.
    void addExitWork(const QObject *owner, ExitWork work);
    // Asked when the user closes the window, as long as `owner` lives (once per owner).
    void addCloseQuestion(const QObject *owner, CloseQuestion question);
    // How long the exit waits for its work at most.
    void setExitCap(std::chrono::milliseconds cap) { m_exitCap = cap; }

    // Whether the window counts as hidden now.
    bool isHidden() const { return m_hidden; }
    // Asks to exit, as closing the window does once its questions are answered: runs the exit
    // work, then closes the window.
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
    struct Question
    {
        QPointer<const QObject> owner;
        CloseQuestion ask;
    };

    void setHidden(bool hidden);
    void onApplicationState(Qt::ApplicationState state);
    void finishExit();
    // Asks the close questions one after another; exits once every one said yes.
    void askToClose(QList<Question> remaining);

    QPointer<QWidget> m_window;
    QList<Work> m_works;
    QList<Question> m_questions;
    bool m_asking = false;
    std::chrono::milliseconds m_exitCap = defaultExitCap;
    bool m_hidden = false;
    bool m_exiting = false;
    bool m_exitDone = false;
    bool m_inCloseEvent = false;
    int m_pending = 0;
    QTimer m_cap;
};

} // namespace kelvara::ui
