#pragma once

#include <optional>

#include <QString>
#include <Qt>

// Reading a label in the where-is search field: when its text becomes a label URI the field is
// cleared and the label's place opens. A scanner that types sends one character at a time; the
// URI then forms long before the place id is complete, so typed text is taken only once the id
// is whole or Enter is pressed. A URI that arrives in one edit (pasted) is taken at once.
namespace kelvara::ui::where_is {

// Whether `id` is a whole place id as the archive makes them: a UUID, 8-4-4-4-12 hexadecimal
// digits.
bool isWholePlaceId(const QString &id);

// The place to open after the user changed the field's text from `before` to `after` in one
// edit, or none to go on searching the text. More than one character put in at once counts as
// arrived whole.
std::optional<QString> labelOnEdit(const QString &before, const QString &after);

// The place to open when the user presses Enter on `text`, or none.
std::optional<QString> labelOnSubmit(const QString &text);

// Whether the key is a blank that a scanner may send after its code: a space, a tab or a line end.
// Right after a label the field ignores such keys, so that they neither start a search nor move
// the focus away from the field.
bool isBlankAfterCode(int key, Qt::KeyboardModifiers modifiers);

} // namespace kelvara::ui::where_is
