#pragma once

#include <functional>

#include <QFuture>
#include <QList>
#include <QPointer>

#include "data/archive/occupancy.h"

// The guard in front of every write that puts pieces into places and every change of a
// container's grid: it asks the fill estimate which places the change would overfill and,
// when there are any, asks the user whether to go on. The caller writes only on true.
namespace kelvara::ui::occupancy {

// The places a planned change would overfill, by the estimate.
using OverfillReports = std::function<QList<archive::OverfillReport>(const archive::OccupancyModel &)>;
// Asks the user about the reports (never empty); true to go on.
using OverfillQuestion =
    std::function<QFuture<bool>(const archive::OccupancyModel &, const QList<archive::OverfillReport> &)>;

// Waits for the estimate, then answers true when it could not be made (it never blocks a
// write), false when the screen asking has gone, true when nothing overflows, else the user's
// answer (false when the question fails or is dropped). UI thread only.
QFuture<bool> checkCapacity(QFuture<archive::OccupancyModel> estimate, QPointer<const QObject> screen,
                            OverfillReports reports, OverfillQuestion ask);

} // namespace kelvara::ui::occupancy
