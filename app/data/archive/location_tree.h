#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include "data/archive/archive_records.h"

namespace kelvara::archive {

// A hash for text keys in the models' hot loops, where look-ups by id run tens of thousands of
// times per change; several times quicker there than QHash with text keys.
struct TextHash
{
    std::size_t operator()(const QString &text) const noexcept;
};

// The kind proposed for a new place inside a place of the given kind.
LocationKind defaultChild(LocationKind parentKind);

// One element of the depth-first list: 0 for a top-level place, one more per level below.
struct TreeEntry
{
    int depth = 0;
    Location location;
};

// An immutable index over all storage places. Built from a list in any order; siblings keep
// the order of that list, so a list sorted by sort order and name gives sorted children.
// A place whose parent is missing from the list counts as top-level.
class LocationTree
{
public:
    LocationTree();
    explicit LocationTree(const QList<Location> &places);

    // The place with that id, or null; stays valid as long as the tree.
    const Location *operator[](const QString &id) const;
    const Location *operator[](const std::optional<QString> &id) const;

    // Direct children of a place, or the top-level places for none.
    const QList<Location> &childrenOf(const std::optional<QString> &id) const;
    // The place and its ancestors, innermost first, each once: a loop of parents ends before the
    // first repeated place. Empty for an unknown id.
    QList<const Location *> chainOf(const QString &id) const;
    // Names from the root down to the place, joined with " › "; empty for an unknown id.
    QString pathOf(const QString &id) const;
    // The id and all ids below it, each once, in pre-order.
    QStringList subtreeOf(const QString &id) const;
    // Every place reachable from the top level, depth first.
    QList<TreeEntry> flatten() const;

    // All places in the order the tree was built from.
    const QList<Location> &places() const;
    bool isEmpty() const { return places().isEmpty(); }

    // Positions in places(), for models that walk the tree many times without hashing ids.
    using IndexChain = QVarLengthArray<qsizetype, 16>;
    // -1 when no place has the id.
    qsizetype indexOf(const QString &id) const;
    // -1 for a top-level place.
    qsizetype parentIndexOf(qsizetype index) const;
    // As chainOf, by position.
    IndexChain chainIndicesOf(qsizetype index) const;

private:
    struct Data;
    // Shared: a tree never changes, so copies handed to the models cost nothing.
    std::shared_ptr<const Data> d;
};

} // namespace kelvara::archive
