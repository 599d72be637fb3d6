/*
 * Asks before a write that would overfill places. Each public check supplies a function that
 * counts overfill reports from an occupancy estimate, and checkWithQuestion fetches the estimate
 * again and hands it to checkCapacity. checkCapacity waits for the estimate, counts on a copy in
 * the thread pool, asks through confirmOverfill when something is found, and resolves one
 * QFuture<bool>: true lets the write go ahead, false stops it. A kept-out failure stops the write
 * and is reported; other failures let it proceed.
 */
#include "ui/occupancy/capacity_check.h"

#include <memory>
#include <utility>

#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

#include "app_thread_future.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/occupancy/overfill_texts.h"
#include "ui/occupancy/when_finished.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/message_area.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::occupancy {

namespace {

constexpr int questionWidth = 420;

// A line of the question: a place, its fill before and after, in semibold.
QLabel *reportLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so that a place name is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The font and colour are applied again on each theme change.
    onThemeChanged(label, [label](const Theme &theme) {
        QFont font = theme.text.font(TextRole::bodyMedium);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.colors.onSurface());
        label->setPalette(palette);
    });
    return label;
}

// Below the message: a line per report (the first few), how many more there are, then what
// the estimate compares.
QWidget *overfillDetails(const OverfillTexts &texts)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &line : texts.lines) {
        layout->addWidget(reportLine(line, column));
        layout->addSpacing(4);
    }
    if (!texts.more.isEmpty()) {
        QLabel *more = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, column);
        more->setText(texts.more);
        layout->addWidget(more);
    }
    layout->addSpacing(12);
    QLabel *help = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, column);
    help->setText(texts.help);
    layout->addWidget(help);
    return column;
}

// The three checks differ only in what they ask the estimate and in the write they stand before.
QFuture<bool> checkWithQuestion(QWidget *context, Providers &providers, const WriteAction &action,
                                OverfillReports reports)
{
    // A failure is an answer of its moment: the estimate is read again before this answer.
    Provider<archive::OccupancyModel> &estimate = providers.occupancyProvider();
    estimate.retry();
    // A QPointer, so a message area destroyed before a failure arrives is not touched.
    QPointer<MessageArea> messages = &MessageArea::of(context);
    return checkCapacity(
        estimate.awaitValue(context), context, std::move(reports),
        [context](const archive::OccupancyModel &model, const QList<archive::OverfillReport> &found) {
            // Only called with a non-empty list of reports, on the copy of the model used for
            // counting.
            return confirmOverfill(context, model, found);
        },
        [messages, action](const std::exception_ptr &failure) {
            // Rethrown to reach the std::exception inside the exception_ptr that the message is
            // built from.
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &error) {
                if (messages)
                    messages->showFailure(error, action);
            }
        });
}

} // namespace

QFuture<bool> confirmCapacity(QWidget *context, Providers &providers, const QList<archive::StockChange> &changes,
                              const WriteAction &action)
{
    // The changes are copied into the counting function, because it runs after this call has
    // returned.
    return checkWithQuestion(context, providers, action,
                             [changes](const archive::OccupancyModel &model) { return model.overfilledBy(changes); });
}

QFuture<bool> confirmLayoutCapacity(QWidget *context, Providers &providers, const QString &containerId, int gridCols,
                                    int gridRows, const QHash<QString, archive::GridCell> &cells)
{
    // The container id, cells and grid size are copied into the counting function for the same
    // reason.
    return checkWithQuestion(context, providers, WriteAction::editGrid, [=](const archive::OccupancyModel &model) {
        return model.overfilledByLayout(containerId, cells, gridCols, gridRows);
    });
}

QFuture<bool> confirmMergeCapacity(QWidget *context, Providers &providers, const QString &survivorId,
                                   const QStringList &coveredIds, const archive::GridCell &cell)
{
    return checkWithQuestion(context, providers, WriteAction::editGrid, [=](const archive::OccupancyModel &model) {
        QList<archive::OverfillReport> reports;
        // A merge gives at most one report; it is wrapped in a list so it takes the same path as
        // the other checks.
        if (std::optional<archive::OverfillReport> report = model.overfilledByMerge(survivorId, coveredIds, cell))
            reports.append(*report);
        return reports;
    });
}

QFuture<bool> confirmOverfill(QWidget *context, const archive::OccupancyModel &model,
                              const QList<archive::OverfillReport> &reports)
{
    // No reports means a yes at once, with no dialog.
    if (reports.isEmpty())
        return QtFuture::makeReadyFuture(true);
    // Place names for the texts come from the model's tree, and the language from the context's
    // window.
    const OverfillTexts texts = overfillTexts(l10n::AppLocalizations::of(context), model.tree(), reports);
    Confirmation question;
    question.icon = QStringLiteral("inventory");
    question.iconColor = ColorRole::error;
    question.title = texts.title;
    question.message = texts.message;
    question.content = overfillDetails(texts);
    question.contentWidth = questionWidth;
    question.confirmLabel = texts.proceed;
    question.cancelLabel = texts.cancel;
    return confirm(context, question);
}

QFuture<bool> checkCapacity(QFuture<archive::OccupancyModel> estimate, QPointer<const QObject> screen,
                            OverfillReports reports, OverfillQuestion ask, EstimateKeptOut keptOut)
{
    // The promise is shared so every continuation can finish it; it is started before the future
    // is returned.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    const auto finish = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    whenFinished(estimate, [=, reports = std::move(reports), ask = std::move(ask),
                            keptOut = std::move(keptOut)](QFuture<archive::OccupancyModel> done) {
        std::exception_ptr failure;
        // outcomeOf sorts the estimate into value, failed or cancelled, and keeps the failure.
        const Outcome outcome = outcomeOf(done, &failure);
        // The screen going away cancels the wait: that is no failure of the estimate.
        if (outcome == Outcome::cancelled && !screen)
            return finish(false);
        // A kept-out failure answers false, and it is reported only while the screen still exists.
        if (outcome == Outcome::failed && isKeptOutFailure(failure)) {
            if (screen)
                keptOut(failure);
            return finish(false);
        }
        // Any other failure, or a cancellation while the screen lives, skips the check and lets
        // the write proceed with true.
        if (outcome != Outcome::value)
            return finish(true);
        // The estimate came but the screen is gone, so there is no one to ask and the write stops.
        if (!screen)
            return finish(false);
        // A large change counts for a while: off the UI thread, on a copy of the estimate of
        // its own (its volume cache fills as it is read).
        auto model = std::make_shared<archive::OccupancyModel>(done.result());
        // The counting function runs on the shared copy in the pool; both continuations hold that
        // copy, which keeps it alive.
        whenFinished(runInPool([model, reports] { return reports(*model); }),
                     [=](QFuture<QList<archive::OverfillReport>> counted) {
                         // If counting fails, the write proceeds without a question.
                         if (outcomeOf(counted) != Outcome::value)
                             return finish(true);
                         if (!screen)
                             return finish(false);
                         const QList<archive::OverfillReport> found = counted.result();
                         if (found.isEmpty())
                             return finish(true);
                         // The answer is true only when the question finished with a value that is
                         // yes; a cancelled question counts as no.
                         whenFinished(ask(*model, found), [finish](QFuture<bool> question) {
                             finish(outcomeOf(question) == Outcome::value && question.result());
                         });
                     });
    });
    return answer;
}

} // namespace kelvara::ui::occupancy
