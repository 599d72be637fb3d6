#pragma once

#include <functional>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "data/archive/grid_geometry.h"
#include "data/archive/occupancy.h"
#include "ui/shared/failure_text.h"

class QWidget;

namespace kelvara {
class Providers;
}

// The guard in front of every write that puts pieces into places and every change of a
// container's grid: it asks the fill estimate which places the change would overfill and,
// when there are any, asks the user whether to go on. The caller writes only on true.
namespace kelvara::ui::occupancy {

// The places a planned change would overfill, by the estimate.
using OverfillReports = std::function<QList<archive::OverfillReport>(const archive::OccupancyModel &)>;
// Asks the user about the reports (never empty); true to go on.
using OverfillQuestion =
    std::function<QFuture<bool>(const archive::OccupancyModel &, const QList<archive::OverfillReport> &)>;
// Tells the user that the estimate could not be read, `failure` being why.
using EstimateKeptOut = std::function<void(const std::exception_ptr &failure)>;

// Before pieces go into places (a move is minus at the old place and plus at the new one), for
// the write `action`. True: write; false: do not. Every check waits for the current estimate;
// while it is recomputed after an earlier change, the answer waits for the new one. An estimate
// that failed is read again first; when another program still keeps the archive from being
// read, the answer is false and the message area says that `action` was not done and why.
QFuture<bool> confirmCapacity(QWidget *context, Providers &providers, const QList<archive::StockChange> &changes,
                              const WriteAction &action);
// Before a container's grid changes size, or a place in it moves or changes its cell. Children
// not in `cells` keep their cell.
QFuture<bool> confirmLayoutCapacity(QWidget *context, Providers &providers, const QString &containerId, int gridCols,
                                    int gridRows, const QHash<QString, archive::GridCell> &cells = {});
// Before cells are merged into the place `survivorId`, which then covers `cell`; `coveredIds`
// are the places whose cells the merge covers (the survivor may be among them).
QFuture<bool> confirmMergeCapacity(QWidget *context, Providers &providers, const QString &survivorId,
                                   const QStringList &coveredIds, const archive::GridCell &cell);

// The "Out of space" question about the reports; true at once when there are none, else only
// when the user goes on ("Continue anyway"). Cancelled when `context` has gone meanwhile.
QFuture<bool> confirmOverfill(QWidget *context, const archive::OccupancyModel &model,
                              const QList<archive::OverfillReport> &reports);

// Waits for the estimate, then answers false when the screen asking has gone; when the estimate
// could not be made, false after `keptOut` when another program kept the archive from being read
// (a read of its moment, not an estimate that cannot be made: nothing goes in unasked), else true
// (it never blocks a write); true when nothing overflows, else the user's answer (false when the
// question fails or is dropped). UI thread only; `reports` runs on a worker thread, with a copy
// of the estimate of its own.
QFuture<bool> checkCapacity(QFuture<archive::OccupancyModel> estimate, QPointer<const QObject> screen,
                            OverfillReports reports, OverfillQuestion ask, EstimateKeptOut keptOut);

} // namespace kelvara::ui::occupancy
