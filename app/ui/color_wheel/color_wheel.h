#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QSet>

#include "data/catalog/catalog_database.h"

class QWidget;

namespace kelvara::ui {

// The program's one colour chooser: a name filter, a switch between the part's colours and all
// colours, chips of the matches or of the recent colours, and a dial of colours (with an inner
// ring of colour families once there are many). Centred in windows of 600 × 600 or more, else a
// sheet at the bottom of the window. Other screens open it through its road,
// routes::showColorWheel (ui/routes.h).
//
//   routes::showColorWheel(this, providers, colors, partColorIds, recentIds, lot.colorId)
//       .then(this, [this](std::optional<int> colorId) { if (colorId) ... });
//
// `colors`: every colour that may be chosen (the catalogue's); `partColors`: the colour ids the
// catalogue knows for the part (empty: no switch, every colour offered); `recentColorIds`: the
// colours used lately, most recent first; `selectedId`: the colour chosen so far. The future gives
// the chosen id, or none when the user cancelled; it is cancelled when `context` has gone by then.
QFuture<std::optional<int>> showColorWheel(QWidget *context, const QList<catalog::CatalogColor> &colors,
                                           const QSet<int> &partColors, const QList<int> &recentColorIds,
                                           std::optional<int> selectedId);

} // namespace kelvara::ui
