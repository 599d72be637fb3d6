#pragma once

#include <span>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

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

// A class and, inside it, whether the name comes after the others of its class: a name of the
// typed words not written as typed (accents apart); a head followed by a word of another kind
// of part rather than by a description, as Technic Pin Connector Round comes after Technic Pin
// 1/2 and Technic Pin with Friction Ridges.
struct NameClass
{
    HitClass hitClass;
    bool later = false;
};

// The class of a name's words for the typed words, between `head` and `other`, and where in it
// the name stands. The head of a name is what a collector calls the part ("Tile Round 2 x 2",
// "Technic Pin", "Minifig Head"), in an order of words that cannot be guessed; what follows it
// tells variants apart. `named` are views into one text (nameWordViews), which holds what lies
// between them.
NameClass classOfWords(const QStringList &typed, std::span<const QStringView> named);

// The class of a name (nameWords) for the typed words, as classOfWords gives it.
HitClass wordsClass(const QStringList &typed, const QString &name);

// Names are looked up by their first two to this many words (part_heads); a search of more
// words finds the names that begin with them among those that hold them next to each other.
inline constexpr qsizetype maxHeadWords = 5;

// The key under which a name that begins with `words`, in any order, is found: the words
// sorted, one blank apart.
QString headKey(QStringList words);

// One way a name begins: the key of its first words, and whether it is a head that a
// description follows (not NameClass::later) for those words typed.
struct NameHead
{
    QString key;
    bool described;
};

// The heads of a name, of its first two words up to its first maxHeadWords.
QList<NameHead> nameHeads(const QString &name);

} // namespace kelvara::catalog
