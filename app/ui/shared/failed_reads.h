#pragma once

#include <chrono>
#include <functional>

#include <QList>
#include <QObject>
#include <QTimer>

class QWidget;

namespace kelvara {
class ProviderBase;
}

namespace kelvara::ui {

// Reads again what a page shows when it failed, a failure being an answer of its moment: when
// the page is made or shown again, when the page asks (a key typed, Retry pressed) and, while a
// read that another program kept out of the archive is the failure, every period() while the
// page is shown, until the read succeeds or the page goes. Only failed providers are read again,
// and through them the live queries or computations that failed (ProviderBase::retry); beside
// them, the look-ups of the page's own that another program kept out (readAgainLater).
class FailedReads : public QObject
{
    Q_OBJECT
public:
    // Reads again at once what failed among `cells`: a page made anew does not start with the
    // failure that an earlier one was left with.
    FailedReads(QWidget *page, QList<ProviderBase *> cells);

    // Reads the failed cells and the look-ups kept out again now; nothing when none failed.
    void retry();
    // A look-up of the page's own, which no cell holds, was kept out by another program: runs
    // `readAgain` once, at the next of the moments above. A look-up kept out again hands itself
    // in anew.
    void readAgainLater(std::function<void()> readAgain);

    // How long after a read kept out by another program the page reads by itself again; tests
    // lengthen it so that only what they do reads again.
    static std::chrono::milliseconds period();
    static void setPeriod(std::chrono::milliseconds period);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the timer while the page is shown with a read kept out, and stops it otherwise.
    void follow();

    QWidget *m_page;
    QList<ProviderBase *> m_cells;
    QList<std::function<void()>> m_lookUps;
    QTimer m_timer;
};

} // namespace kelvara::ui
