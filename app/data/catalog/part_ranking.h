#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "data/db/connection.h"

namespace kelvara::catalog {

// How close a full-text hit comes to what was typed, best first. The part search orders by
// class, and only inside a class by how many inventory lines list the part, so that a common
// part whose name merely holds the words somewhere never pushes out the part that was meant.
enum class HitClass {
    number,   // the part number is the text (any case)
    name,     // the name's words are the typed words (nameWords)
    head,     // the name begins with the typed words, two or more, in any order, whatever follows
              // ("[Plain]", "Open Stud", "with ... print")
    together, // the name holds the typed words as whole words, in their order, next to each other
    apart,    // the name holds every typed word as a whole word
    other,    // any other full-text hit: the start of a word or of the part number
};

// The class of a name's words (nameWords) for the typed words, between `head` and `other`. The head of a
// name is what a collector calls the part ("Tile Round 2 x 2", "Technic Pin", "Minifig Head"), in
// an order of words that cannot be guessed; what follows it tells variants apart.
HitClass wordsClass(const QStringList &typed, const QString &name);

// The part numbers of the first `limit` hits of `ftsQuery` (built from `text` by
// buildFtsQuery), in the order of the part search: class, then a part before the printed or
// decorated variants of parts (decoratedPartBase), then the most inventory lines (a part in none
// after every counted one), the rank (bm25), the shorter part number and the part number. `categories` narrows the hits ("AND p.category_id IN (...) ", or empty). One word with
// a digit is the start of a part number: its hits are numbered, named or other. Every hit is
// scored from the index; only those near the top are read with their names, so the names of
// thousands of hits are never loaded.
QStringList rankedPartNumbers(db::Connection &c, const QString &text, const QString &ftsQuery,
                              const QString &categories, int limit);

} // namespace kelvara::catalog
