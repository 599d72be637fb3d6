#pragma once

#include <optional>

#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::occupancy {

// A new global fill factor at which a container the user declares full reads exactly 100 %.
struct CalibrationProposal
{
    double newFactor = 0; // the place's used ÷ inside volume, within 0.05 and 2.0
    double oldFactor = 0; // the model's fill factor now
    archive::Occupancy occupancy;
};

// None when the place has no known inside volume or holds no pieces of known size.
std::optional<CalibrationProposal> calibrationProposal(const archive::OccupancyModel &model,
                                                       const archive::Location &place);
// Whether a menu offers the calibration; false while the estimate is loading or failed (null).
bool canCalibrate(const archive::OccupancyModel *model, const archive::Location &place);

// The calibration question.
struct CalibrationTexts
{
    QString title;
    QString message;
    QString warning; // pieces without a known size; empty when there are none
    QString cancel;
    QString apply;
};

CalibrationTexts calibrationTexts(const l10n::AppLocalizations &l, const archive::Location &place,
                                  const CalibrationProposal &proposal);
// The message once the new factor is stored: "Fill factor: 45%".
QString calibrationDoneText(const l10n::AppLocalizations &l, double factor);

} // namespace kelvara::ui::occupancy
