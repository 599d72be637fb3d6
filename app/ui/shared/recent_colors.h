#pragma once

#include <QList>

namespace kelvara::ui {

// The colours used lately after an add in `colorId`, as the colour chooser offers them: that
// colour first, then the others in their order.
QList<int> recentAfterAdd(const QList<int> &recent, int colorId);

} // namespace kelvara::ui
