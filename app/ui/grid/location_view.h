#pragma once

#include <QString>

#include "data/archive/location_tree.h"

class QWidget;

namespace kelvara {
class Providers;
}

namespace kelvara::ui::grid {

// The one way the views open the place of a lot: the grid page of the container whose grid
// holds the place (or its nearest ancestor that has a cell), with that cell highlighted; else
// the inventory page of the place. Pushed on top of the page `context` is in; returns at once.
void openLocationView(QWidget *context, Providers &providers, const archive::LocationTree &tree,
                      const QString &placeId);

} // namespace kelvara::ui::grid
