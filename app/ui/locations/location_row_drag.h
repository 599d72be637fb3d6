#pragma once

// Moving places by dragging their rows on the places page's list.
namespace kelvara::ui::locations {

class LocationsPage;
class TreeRow;

// Lets a place row of the page's list take part in the page's one drag (made with its first row):
// a long press drags its place, the row fades while its place is dragged and is outlined while its
// place would take the drop. Rows are handed on to other places as the list scrolls, so the look
// is read from the row's place each time.
void joinPageDrag(LocationsPage &page, TreeRow &row);

} // namespace kelvara::ui::locations
