#pragma once

#include <QString>
#include <QStringList>

#include "data/catalog/name_class.h"
#include "data/db/connection.h"

namespace kelvara::catalog {

// The part numbers of the first `limit` hits of `ftsQuery` (built from `text` by
// buildFtsQuery), in the order of the part search: class (HitClass), then a part before the
// printed or decorated variants of parts (decoratedPartBase), then its place in the class
// (NameClass::later), then the most inventory lines (a part in none after every counted one),
// the rank (bm25), the shorter part number and the part number. `categories` narrows the hits
// ("AND p.category_id IN (...) ", or empty). One word with a digit is the start of a part
// number: its hits are numbered, named or other. Every hit is scored from the index and the
// tables beside it (writeSearchTables); only those near the top are read with their names, so
// the names of thousands of hits are never loaded.
QStringList rankedPartNumbers(db::Connection &c, const QString &text, const QString &ftsQuery,
                              const QString &categories, int limit);

// Refills the tables the search reads beside the full-text index, from `parts_fts`, `parts` and
// `part_colors`: `part_counts`, one row per full-text row with how many inventory lines list
// its part (summed over its colours, none when no line does) and whether the part is printed;
// and `part_heads`, the heads of each part's name (nameHeads).
void writeSearchTables(db::Connection &connection);

} // namespace kelvara::catalog
