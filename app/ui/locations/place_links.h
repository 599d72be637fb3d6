#pragma once

// Connects the places page to the place editor, the series dialog and moving places by dragging
// their rows; the program does it once, before its first page is made.
namespace kelvara::ui::locations {

void linkPlaceScreens();

} // namespace kelvara::ui::locations
