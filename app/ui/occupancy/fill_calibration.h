#pragma once

#include <QFuture>

#include "data/archive/archive_records.h"

class QWidget;

namespace kelvara {
class Providers;
}

namespace kelvara::ui::occupancy {

// The user declares `place` full: proposes the fill factor at which its estimate reads exactly
// 100 % and, when the user accepts, stores it for the whole archive (not undoable) and says so
// in the message area. Nothing is asked when the place has no inside volume or no pieces of
// known size, or when the screen has gone. The future fails when the estimate fails, or when
// the write fails; a failed write is also shown in the message area for 4 s.
QFuture<void> calibrateFillFactor(QWidget *context, Providers &providers, const archive::Location &place);

} // namespace kelvara::ui::occupancy
