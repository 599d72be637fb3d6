/*
 * Retries a page's failed reads while it is visible: its provider cells and the look-ups queued by
 * readAgainLater. A single-shot timer, three seconds by default, runs retry; follow starts it only
 * while some cell holds a kept-out failure or look-ups wait, and stops it otherwise. Showing the
 * page retries at once, and hiding it stops the timer.
 */
#include "ui/shared/failed_reads.h"

#include <utility>

#include <QEvent>
#include <QWidget>

#include "provider.h"

namespace kelvara::ui {

namespace {

// Long enough for another program's change or backup to end, short enough that the user does
// not reach for Retry first.
std::chrono::milliseconds s_period = std::chrono::seconds(3);

} // namespace

FailedReads::FailedReads(QWidget *page, QList<ProviderBase *> cells)
    : QObject(page)
    , m_page(page)
    , m_cells(std::move(cells))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FailedReads::retry);
    for (ProviderBase *cell : m_cells)
        cell->watch(this, [this] { follow(); });
    page->installEventFilter(this);
    retry();
}

void FailedReads::retry()
{
    for (ProviderBase *cell : m_cells)
        cell->retry();
    // The queue is emptied before its look-ups run, so a look-up that fails again can queue itself
    // through readAgainLater without running twice in this pass.
    for (const std::function<void()> &readAgain : std::exchange(m_lookUps, {}))
        readAgain();
}

void FailedReads::readAgainLater(std::function<void()> readAgain)
{
    m_lookUps.append(std::move(readAgain));
    follow();
}

bool FailedReads::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Show) {
        retry();
        follow();
    } else if (watched == m_page && event->type() == QEvent::Hide) {
        m_timer.stop();
    }
    return QObject::eventFilter(watched, event);
}

void FailedReads::follow()
{
    // Waiting look-ups alone keep the timer going.
    bool keptOut = !m_lookUps.isEmpty();
    for (ProviderBase *cell : m_cells)
        keptOut = keptOut || (cell->hasError() && isKeptOutFailure(cell->failure()));
    // A running timer is left alone, so repeated calls do not push the next retry back.
    if (!keptOut || !m_page->isVisible())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start(s_period);
}

std::chrono::milliseconds FailedReads::period()
{
    return s_period;
}

void FailedReads::setPeriod(std::chrono::milliseconds period)
{
    // The period is shared by every instance and applies from the timer's next start.
    s_period = period;
}

} // namespace kelvara::ui
