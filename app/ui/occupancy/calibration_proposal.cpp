/*
 * Turns the occupancy model's calibrated factor for one place into a proposal, and builds the
 * texts of its question and of the confirmation, with percentages formatted for the localizations'
 * locale.
 */
#include "ui/occupancy/calibration_proposal.h"

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_display.h"

namespace kelvara::ui::occupancy {

std::optional<CalibrationProposal> calibrationProposal(const archive::OccupancyModel &model,
                                                       const archive::Location &place)
{
    const std::optional<double> factor = model.calibratedFillFactor(place.id);
    const std::optional<archive::Occupancy> occupancy = model.of(place.id);
    // Both the calibrated factor and the place's occupancy are needed; if either is missing there
    // is no proposal.
    if (!factor || !occupancy)
        return std::nullopt;
    return CalibrationProposal{*factor, model.fillFactor(), *occupancy};
}

bool canCalibrate(const archive::OccupancyModel *model, const archive::Location &place)
{
    // The same test as the first condition of calibrationProposal, without building a proposal; a
    // null model answers false.
    return model && model->calibratedFillFactor(place.id).has_value();
}

CalibrationTexts calibrationTexts(const l10n::AppLocalizations &l, const archive::Location &place,
                                  const CalibrationProposal &proposal)
{
    const QString &language = l.localeName();
    CalibrationTexts texts;
    texts.title = l.calibrateTitle();
    texts.message = l.calibrateMessage(place.name, formatPercent(language, proposal.newFactor),
                                       formatPercent(language, proposal.oldFactor));
    // The warning is set only when some pieces have no known size, and otherwise stays empty.
    if (proposal.occupancy.unmeasured > 0)
        texts.warning = l.calibrateUnknownWarning(proposal.occupancy.unmeasured);
    texts.cancel = l.cancel();
    texts.apply = l.calibrateApply();
    return texts;
}

QString calibrationDoneText(const l10n::AppLocalizations &l, double factor)
{
    return l.calibrateDone(formatPercent(l.localeName(), factor));
}

} // namespace kelvara::ui::occupancy
