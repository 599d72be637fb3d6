#pragma once

#include <QString>

#include "data/archive/archive_records.h"

class QWidget;

namespace kelvara {
class Providers;
}

// What the grid page and openLocationView open of screens built elsewhere, one function each.
// A screen that is not built yet has a stand-in here; when it lands, its function becomes the
// real page or action, and nothing else of the grid page changes.
namespace kelvara::ui::grid {

// The inventory page of the place, on top of the page `context` is in.
void openInventoryPage(QWidget *context, Providers &providers, const archive::Location &place);
// The labels page of the place, on top.
void openLabelsPage(QWidget *context, Providers &providers, const archive::Location &place);
// The quick-add panel for the place.
void openQuickAdd(QWidget *context, Providers &providers, const QString &placeId);
// The place editor on the place, as a dialog; not awaited.
void openPlaceEditor(QWidget *context, Providers &providers, const archive::Location &place);
// The delete confirmation of the place, which deletes it on yes.
void confirmDeletePlace(QWidget *context, Providers &providers, const archive::Location &place);
// The head of the place's cell menu.
QWidget *placeMenuHeader(const archive::Location &place);

} // namespace kelvara::ui::grid
