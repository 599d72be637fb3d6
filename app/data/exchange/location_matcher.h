#pragma once

#include <optional>

#include <QHash>
#include <QString>

#include "data/archive/location_tree.h"

namespace kelvara::exchange {

// Finds the place that an imported place text means: the path this program writes on
// export ("Hall › Shelf 2 › Box 3", also with ">" or "/" and any case and spacing), a
// label code, or the name of a place. Built once from the tree; does not follow later
// changes of the places.
class LocationMatcher
{
public:
    explicit LocationMatcher(const archive::LocationTree &tree);

    // The path first, then a code, then a name; none for a blank text. Codes and names that
    // several places share match nothing.
    std::optional<QString> match(const QString &text) const;

    // Trimmed and in lower case.
    static QString key(const QString &text);
    // The pieces between separators ("›", ">" or "/"), each as key(), empty ones dropped,
    // joined with "/".
    static QString normalizePath(const QString &text);

private:
    QHash<QString, QString> m_paths; // to place ids
    QHash<QString, QString> m_codes;
    QHash<QString, QString> m_names;
};

} // namespace kelvara::exchange
