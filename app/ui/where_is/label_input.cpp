#include "ui/where_is/label_input.h"

#include <algorithm>

#include <QUuid>

#include "labels/label_uri.h"

namespace kelvara::ui::where_is {

namespace {

// How many characters the edit from `before` to `after` put in: what lies between their
// common start and their common end.
qsizetype insertedLength(const QString &before, const QString &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    return after.size() - start - end;
}

} // namespace

bool isWholePlaceId(const QString &id)
{
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

std::optional<QString> labelOnEdit(const QString &before, const QString &after)
{
    std::optional<QString> id = labels::LabelUri::locationId(after);
    if (!id)
        return std::nullopt;
    if (insertedLength(before, after) > 1 || isWholePlaceId(*id))
        return id;
    return std::nullopt;
}

std::optional<QString> labelOnSubmit(const QString &text)
{
    return labels::LabelUri::locationId(text);
}

bool isBlankAfterCode(int key, Qt::KeyboardModifiers modifiers)
{
    // A keypad's Enter carries the keypad's flag.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return key == Qt::Key_Space || key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace kelvara::ui::where_is
