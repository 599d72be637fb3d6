/*
 * Tracks whether the main window counts as hidden and runs the close sequence. An event filter on
 * the window turns minimising, hiding and showing into the hidden and resumed signals, and it
 * intercepts each close. While close questions are registered, it holds the window and asks them
 * one after another, then calls requestExit. requestExit starts all exit work at once and waits
 * for the futures still running or for the single-shot cap timer, whichever ends first. finishExit
 * then closes the window, and the window's next close event passes through. The flags m_asking,
 * m_exiting, m_exitDone and m_inCloseEvent keep each stage from running twice.
 */
#include "ui/app_lifecycle.h"

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QWidget>

namespace kelvara::ui {

AppLifecycle::AppLifecycle(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("kelvaraAppLifecycle"));
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::onApplicationState);
    // Single shot: the cap ends the exit once, whatever work is still running.
    m_cap.setSingleShot(true);
    connect(&m_cap, &QTimer::timeout, this, &AppLifecycle::finishExit);
}

AppLifecycle::~AppLifecycle()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

AppLifecycle *AppLifecycle::find(const QWidget *context)
{
    if (!context)
        return nullptr;
    // Only lifecycles among the window's descendants are searched, so a lifecycle must be parented
    // inside the window to be found.
    for (AppLifecycle *lifecycle : context->window()->findChildren<AppLifecycle *>())
        if (lifecycle->m_window == context->window())
            return lifecycle;
    return nullptr;
}

void AppLifecycle::addExitWork(const QObject *owner, ExitWork work)
{
    // Works whose owner was destroyed are dropped here and again before the exit runs, so dead
    // entries do not pile up.
    m_works.removeIf([](const Work &w) { return w.owner.isNull(); });
    m_works.append({owner, std::move(work)});
}

void AppLifecycle::addCloseQuestion(const QObject *owner, CloseQuestion question)
{
    // An owner that registers again replaces its earlier question instead of being asked twice.
    m_questions.removeIf([owner](const Question &q) { return q.owner.isNull() || q.owner == owner; });
    m_questions.append({owner, std::move(question)});
}

void AppLifecycle::setHidden(bool hidden)
{
    // The window going at the end of an exit is no hide: nothing is to start then.
    if (hidden == m_hidden || m_exitDone)
        return;
    m_hidden = hidden;
    if (hidden)
        Q_EMIT this->hidden();
    else
        Q_EMIT resumed();
}

void AppLifecycle::onApplicationState(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        setHidden(true);
        break;
    case Qt::ApplicationActive:
        // Becoming active resumes only a window that is shown and not minimised; a minimised
        // window resumes through its own state change.
        if (m_window && m_window->isVisible() && !m_window->isMinimized())
            setHidden(false);
        break;
    case Qt::ApplicationInactive:
        // Another program has the focus: still on screen.
        break;
    }
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::WindowStateChange:
        setHidden(m_window->isMinimized());
        break;
    case QEvent::Hide:
        setHidden(true);
        break;
    case QEvent::Show:
        setHidden(m_window->isMinimized());
        break;
    case QEvent::Close:
        if (m_exitDone)
            break;
        m_questions.removeIf([](const Question &q) { return q.owner.isNull(); });
        // Once exiting, the questions are not asked again: a second close while exit work runs
        // goes to requestExit, which returns at once, and the close is then ignored below.
        if (!m_exiting && !m_questions.isEmpty()) {
            // Answered later, after this close event: the window stays until then.
            if (!m_asking) {
                m_asking = true;
                QMetaObject::invokeMethod(this, [this] { askToClose(m_questions); }, Qt::QueuedConnection);
            }
            event->ignore();
            return true;
        }
        // Marks the close as under way, so that finishExit, when every work has already finished,
        // does not call close() from inside this close event.
        m_inCloseEvent = true;
        requestExit();
        m_inCloseEvent = false;
        // Nothing to wait for: this close goes on.
        if (m_exitDone)
            break;
        event->ignore();
        return true;
    default:
        break;
    }
    return false;
}

void AppLifecycle::requestExit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    Q_EMIT exitRequested();
    m_works.removeIf([](const Work &w) { return w.owner.isNull(); });
    m_pending = 0;
    for (const Work &work : std::as_const(m_works)) {
        const QFuture<void> future = work.work();
        // For example, with three works of which two return finished futures, m_pending ends at 1
        // and only that one watcher can end the exit before the cap.
        if (future.isFinished())
            continue; // nothing was due: no reason to keep the window
        ++m_pending;
        auto *watcher = new QFutureWatcher<void>(this);
        // Finished, failed or cancelled alike: the exit goes on.
        connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
            watcher->deleteLater();
            // A watcher that finishes after the cap has fired also brings m_pending to 0, but
            // finishExit then returns at once.
            if (--m_pending == 0)
                finishExit();
        });
        watcher->setFuture(future);
    }
    if (m_pending == 0) {
        finishExit();
        return;
    }
    // With the default cap, the window closes after 20000 ms at the latest, even if the work never
    // finishes.
    m_cap.start(m_exitCap);
    Q_EMIT exitWaiting();
}

void AppLifecycle::askToClose(QList<Question> remaining)
{
    // Questions whose owners were destroyed meanwhile are skipped without being asked.
    while (!remaining.isEmpty() && remaining.constFirst().owner.isNull())
        remaining.removeFirst();
    if (remaining.isEmpty()) {
        m_asking = false;
        requestExit();
        return;
    }
    m_asking = true;
    const Question question = remaining.takeFirst();
    // remaining is captured by value, so the rest of the queue lives until this answer arrives;
    // the next question is asked only then.
    question.ask().then(this, [this, question, remaining](QFuture<bool> answer) {
        // An answer whose future throws counts as no and keeps the window open.
        bool close = false;
        try {
            close = answer.result();
        } catch (...) {
        }
        // A screen that went meanwhile holds nothing more.
        if (!close && question.owner) {
            m_asking = false;
            return;
        }
        // On a yes, or when the owner went away while it was asked, the next question follows, and
        // the exit follows the last one.
        askToClose(remaining);
    });
}

void AppLifecycle::finishExit()
{
    // Reached from the last watcher, from the cap timer or directly; only the first call acts.
    if (m_exitDone)
        return;
    m_exitDone = true;
    m_cap.stop();
    Q_EMIT exitReady();
    // Inside the window's own close event the close is under way already.
    if (m_window && !m_inCloseEvent)
        m_window->close();
}

} // namespace kelvara::ui
