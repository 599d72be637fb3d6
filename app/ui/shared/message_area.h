#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "ui/shared/failure_text.h"

class QPushButton;

namespace kelvara::l10n {
class AppLocalizations;
}

// The messages at the bottom of the window: one at a time, floating above the content and
// above any open dialog, each for a few seconds.
//
//   showMessage(this, l.calibrateDone(percent));            // 4 s
//   showMessage(this, l.locationsListHint(), MessageArea::hintDuration);
//   reportFailure(this, repository->deleteLots(ids), {WriteAction::deleteLots, ids.size()});
//                                                    // the failure in words, 4 s, when it fails
//   MessageArea::of(this).text()                             // what is shown now (tests)
//
// An action that waits first takes the area before its first wait, as a QPointer, and shows its
// message only while the area (its window) still exists:
//   QPointer<MessageArea> messages = &MessageArea::of(this);
namespace kelvara::ui {

class MessageArea : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};
    // The places page's how-it-works hint.
    static constexpr std::chrono::milliseconds hintDuration{6000};

    // The area of the window `context` is in, made at first use (any widget of a window works,
    // also in a test without the root view).
    static MessageArea &of(const QWidget *context);
    // The area of that window when it has one; null otherwise.
    static MessageArea *find(const QWidget *context);

    // Shows `text` (plain text) for `duration`. A message shown now is replaced at once; its
    // time ends with it.
    void showMessage(const QString &text, std::chrono::milliseconds duration = defaultDuration);
    // The same with a text button at its end ("Show"): pressing it runs `act` and closes the
    // message. Only the message itself then takes clicks, the rest of the window as before.
    void showMessage(const QString &text, std::chrono::milliseconds duration, const QString &actionLabel,
                     std::function<void()> act);
    // The action of the message shown now; null when it has none.
    QPushButton *actionButton() const;
    // Closes the message shown now, if any.
    void clearMessage();

    // The message shown now; empty when none is.
    QString text() const { return m_text; }
    // How long the message shown now was given.
    std::chrono::milliseconds duration() const { return m_duration; }

    // Space kept free below the messages (a bottom bar), in logical pixels.
    void setBottomInset(int inset);

    // Whenever `signal` of `sender` reports a failure (e.g. PreferencesStore::writeFailed), shows
    // the text `words` gives in the user's language; the signal's own text goes to the debug log.
    template<class Sender>
    void relay(const Sender *sender, void (Sender::*signal)(const QString &),
               std::function<QString(const l10n::AppLocalizations &)> words)
    {
        connect(sender, signal, this,
                [this, words = std::move(words)](const QString &diagnostic) { showFailure(diagnostic, words); });
    }

    // Shows the failure `error` in the user's words (failureText) for the default time; its own
    // text goes to the debug log.
    void showFailure(const std::exception &error);
    // The same for the failed write `action`, in the words of writeFailureText; an addition that
    // names its providers (WriteAction::names) and was refused past the most a lot or wanted-list
    // row holds names that lot or row as the views do, once they are looked up.
    void showFailure(const std::exception &error, const WriteAction &action);

Q_SIGNALS:
    // A message was shown (also one that replaced another).
    void messageShown(const QString &text);
    // The message shown was closed by its time, by clearMessage or by being replaced.
    void messageClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit MessageArea(QWidget *window);

    void showFailure(const QString &diagnostic, const std::function<QString(const l10n::AppLocalizations &)> &words);

    void relayout();
    void styleAction();

    QPushButton *m_action = nullptr;
    std::function<void()> m_act;
    QString m_text;
    // The text being drawn: the last message while it fades out.
    QString m_drawn;
    std::chrono::milliseconds m_duration{0};
    int m_bottomInset = 0;
    double m_opacity = 0;
    QTimer m_timer;
    QVariantAnimation m_fade;
};

// Shorthand for MessageArea::of(context).showMessage(text, duration).
void showMessage(const QWidget *context, const QString &text,
                 std::chrono::milliseconds duration = MessageArea::defaultDuration);

namespace detail {

template<class T>
QFuture<T> reportFailure(const QWidget *context, QFuture<T> future, std::optional<WriteAction> action)
{
    QPointer<MessageArea> area = &MessageArea::of(context);
    return future.then(QCoreApplication::instance(), [area, action](QFuture<T> done) {
        try {
            if constexpr (std::is_void_v<T>)
                done.waitForFinished();
            else
                return done.result();
        } catch (const std::exception &error) {
            if (area && action)
                area->showFailure(error, *action);
            else if (area)
                area->showFailure(error);
            throw;
        }
    });
}

} // namespace detail

// When `future` fails, shows the failure in the user's words in the message area of `context`'s
// window for 4 s (also when `context` has gone meanwhile, as long as the window is there);
// a success shows nothing. The one way a screen reports a failed write: nothing fails silently.
// A future takes one continuation only: chain further steps on the future this returns, which
// finishes like `future` (same value, same failure).
template<class T>
QFuture<T> reportFailure(const QWidget *context, QFuture<T> future)
{
    return detail::reportFailure(context, std::move(future), std::nullopt);
}

// The same for a write of the archive, named by its `action`: a write that another program kept
// out says what was not done.
template<class T>
QFuture<T> reportFailure(const QWidget *context, QFuture<T> future, const WriteAction &action)
{
    return detail::reportFailure(context, std::move(future), std::optional(action));
}

// Whether a write that reportFailure watched went through (its failure was shown already).
inline bool succeeded(QFuture<void> done)
{
    try {
        done.waitForFinished();
        return !done.isCanceled();
    } catch (...) {
        return false;
    }
}

} // namespace kelvara::ui
