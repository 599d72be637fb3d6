#pragma once

#include <bitset>
#include <optional>

#include <QString>

#include "data/archive/archive_reads.h"
#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"

namespace kelvara::ui::locations {

// The kind's position in the order the views list kinds in (locationKindOrder), which is not
// the order they are stored in.
int displayPosition(archive::LocationKind kind);

// The state chips of the place list.
enum class StateFilter { empty, nearlyFull, grid };
inline constexpr int stateFilterCount = 3;

// A small set of enumeration values.
template<class Enum, int Count>
class EnumSet
{
public:
    bool contains(Enum value) const { return m_bits.test(std::size_t(value)); }
    void insert(Enum value) { m_bits.set(std::size_t(value)); }
    void remove(Enum value) { m_bits.reset(std::size_t(value)); }
    bool isEmpty() const { return m_bits.none(); }
    int size() const { return int(m_bits.count()); }

    bool operator==(const EnumSet &) const = default;

private:
    std::bitset<Count> m_bits;
};
using StateFilters = EnumSet<StateFilter, stateFilterCount>;
using KindFilters = EnumSet<archive::LocationKind, archive::locationKindCount>;

// What the place list is narrowed to: the search text and the chips.
struct LocationFilters
{
    // Trimmed and in lower case (normalizedQuery); empty when not searching.
    QString query;
    StateFilters states;
    KindFilters kinds;

    // The search text as the filters compare it.
    static QString normalizedQuery(const QString &searchText);

    // Any of the three narrows the list; the rows then show no series and open the ancestors
    // of every match.
    bool isFiltering() const { return !query.isEmpty() || !states.isEmpty() || !kinds.isEmpty(); }
    // Turning `empty` on turns `nearlyFull` off and the other way round; `grid` combines with
    // either. Turning a chip off removes only that chip.
    void setState(StateFilter filter, bool on);
    void setKind(archive::LocationKind kind, bool on);
    // Chips turned on, for the filters button's count.
    int chipCount() const { return states.size() + kinds.size(); }

    bool operator==(const LocationFilters &) const = default;
};

// The name or code, in lower case, contains the query.
bool matchesQuery(const archive::Location &place, const QString &query);
// Every filter that is on holds for the place, given its subtree total and its estimate.
bool passes(const archive::Location &place, const archive::LocationTotal &subtreeTotal,
            const std::optional<archive::Occupancy> &occupancy, const LocationFilters &filters);

} // namespace kelvara::ui::locations
