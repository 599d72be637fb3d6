/*
 * Runs the fill-factor calibration as a chain of three waits, each step started by whenFinished
 * when the previous future ends: the current estimate, then the user's answer to the proposal,
 * then the write to the repository. One shared promise is the result, and every branch ends in
 * either fail or stop, so the returned future always finishes. The screen and its message area are
 * held as QPointers and checked after each wait, since the window may close while a step waits.
 */
#include "ui/occupancy/fill_calibration.h"

#include <memory>

#include <QLabel>
#include <QPointer>
#include <QPromise>

#include "data/archive/archive_repository.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/occupancy/calibration_proposal.h"
#include "ui/occupancy/when_finished.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/message_area.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::occupancy {

namespace {

constexpr int calibrationWidth = 420;

// The warning label exists only when the texts carry a warning; otherwise the question has no
// extra content.
Confirmation calibrationQuestion(const CalibrationTexts &texts)
{
    Confirmation question;
    question.icon = QStringLiteral("tune");
    question.title = texts.title;
    question.message = texts.message;
    if (!texts.warning.isEmpty()) {
        QLabel *warning = createLabel(TextRole::bodyMedium, ColorRole::error);
        warning->setText(texts.warning);
        question.content = warning;
    }
    question.contentWidth = calibrationWidth;
    question.cancelLabel = texts.cancel;
    question.confirmLabel = texts.apply;
    return question;
}

} // namespace

QFuture<void> calibrateFillFactor(QWidget *context, Providers &providers, const archive::Location &place)
{
    // Taken before the first wait: the closing message goes to this window's area.
    const QPointer<QWidget> screen = context;
    const QPointer<MessageArea> messages = &MessageArea::of(context);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const auto fail = [promise](std::exception_ptr failure) {
        promise->setException(failure);
        promise->finish();
    };
    const auto stop = [promise] { promise->finish(); };

    // Providers is captured by reference, so it must outlive the whole chain; everything else is
    // copied into each step.
    whenFinished(providers.occupancyProvider().awaitValue(context), [=, &providers](QFuture<archive::OccupancyModel> estimate) {
        std::exception_ptr failure;
        const Outcome outcome = outcomeOf(estimate, &failure);
        if (outcome == Outcome::failed)
            return fail(failure);
        if (outcome == Outcome::cancelled || !screen)
            return stop();
        const std::optional<CalibrationProposal> proposal = calibrationProposal(estimate.result(), place);
        // With no proposal there is nothing to ask, so the action ends without an error.
        if (!proposal)
            return stop();
        const CalibrationTexts texts = calibrationTexts(l10n::AppLocalizations::of(screen), place, *proposal);
        // Kept apart so that the stored factor is exactly the one the question showed.
        const double factor = proposal->newFactor;
        whenFinished(confirm(screen, calibrationQuestion(texts)), [=, &providers](QFuture<bool> answer) {
            // A failed or cancelled question counts as no.
            if (outcomeOf(answer) != Outcome::value || !answer.result() || !screen)
                return stop();
            const std::shared_ptr<archive::ArchiveRepository> repository = providers.archiveRepoProvider().current();
            // A failed write shows its error for 4 s and is passed on.
            const QFuture<void> written =
                reportFailure(screen.data(), repository->setFillFactor(factor), WriteAction::saveFillFactor);
            whenFinished(written, [=](QFuture<void> write) {
                std::exception_ptr writeFailure;
                if (outcomeOf(write, &writeFailure) == Outcome::failed)
                    return fail(writeFailure);
                if (screen && messages)
                    messages->showMessage(calibrationDoneText(l10n::AppLocalizations::of(screen), factor));
                stop();
            });
        });
    });
    return promise->future();
}

} // namespace kelvara::ui::occupancy
