#include "ui/occupancy/capacity_check.h"

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>

namespace kelvara::ui::occupancy {

namespace {

// Calls `done` with the finished future, also when it failed or was cancelled; unlike a
// continuation bound to a context, it cannot be dropped on the way.
template<class T, class Done>
void whenFinished(const QFuture<T> &future, Done &&done)
{
    auto *watcher = new QFutureWatcher<T>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::forward<Done>(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future());
                     });
    watcher->setFuture(future);
}

enum class Outcome { value, failed, cancelled };

template<class T>
Outcome outcomeOf(QFuture<T> &future)
{
    if (future.isCanceled() && future.resultCount() == 0)
        return Outcome::cancelled;
    try {
        future.waitForFinished(); // rethrows the failure; finished already
    } catch (...) {
        return Outcome::failed;
    }
    return future.resultCount() > 0 ? Outcome::value : Outcome::cancelled;
}

} // namespace

QFuture<bool> checkCapacity(QFuture<archive::OccupancyModel> estimate, QPointer<const QObject> screen,
                            OverfillReports reports, OverfillQuestion ask)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    const auto finish = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    whenFinished(estimate, [=, reports = std::move(reports), ask = std::move(ask)](QFuture<archive::OccupancyModel> done) {
        const Outcome outcome = outcomeOf(done);
        // The screen going away cancels the wait: that is no failure of the estimate.
        if (outcome == Outcome::cancelled && !screen)
            return finish(false);
        if (outcome != Outcome::value)
            return finish(true);
        if (!screen)
            return finish(false);
        const archive::OccupancyModel model = done.result();
        const QList<archive::OverfillReport> found = reports(model);
        if (found.isEmpty())
            return finish(true);
        whenFinished(ask(model, found), [finish](QFuture<bool> question) {
            finish(outcomeOf(question) == Outcome::value && question.result());
        });
    });
    return answer;
}

} // namespace kelvara::ui::occupancy
