#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "data/archive/place_inputs.h"

// What the place editor and the series dialog decide, without widgets: the kind they start with,
// how the inside dimensions are read and written, which places share them, and the range and
// names of a series.
namespace kelvara::ui::locations {

// Drawers, compartments, boxes and bags have inside dimensions; the other kinds have none.
bool takesInnerSize(archive::LocationKind kind);

// The kind a new or edited place starts with: the edited place's own, the default child of the
// parent for a new child, a warehouse at the top level.
archive::LocationKind initialKind(const std::optional<archive::Location> &parent,
                                  const std::optional<archive::Location> &existing);

// The three size fields read together.
struct InnerSizeInput
{
    enum class State { invalid, none, size };
    State state = State::none;
    archive::InnerSize size{};

    bool isValid() const { return state != State::invalid; }
    // The dimensions to store: none for no dimensions (and for invalid input).
    std::optional<archive::InnerSize> value() const;

    bool operator==(const InnerSizeInput &) const = default;
};

// The fields (width, depth, height) for a place of `kind`: no dimensions for a kind without
// them or three empty fields; else each field trimmed, "," read as ".", must be a decimal number
// ("12", "12.5", "12.", ".5") that is finite and above 0, and so must the volume.
InnerSizeInput parseInnerSize(archive::LocationKind kind, const QString &width, const QString &depth,
                              const QString &height);

// A dimension as its field shows it: 40, not 40.0; 12.5; empty for none.
QString formatDimension(std::optional<double> millimetres);

// The characters a size field keeps, and a series number field keeps.
bool isSizeCharacter(QChar c);
bool isDigitCharacter(QChar c);

// The places beside the one being created or edited that can share its dimensions: the children
// of `parentId` of the same kind, without the edited place. None at the top level or without a
// tree yet.
QList<archive::Location> siblingsFor(const archive::LocationTree *tree, const std::optional<QString> &parentId,
                                     archive::LocationKind kind, const std::optional<QString> &editedId);

// --- a numbered series ---

// The most places one series dialog creates.
inline constexpr int maxSeriesPlaces = 500;

struct SeriesRange
{
    int from = 0;
    int to = 0;

    int count() const { return to - from + 1; }
    bool operator==(const SeriesRange &) const = default;
};

// The two fields read as whole numbers: none unless both are, from ≥ 0, to ≥ from and the series
// holds at most maxSeriesPlaces places. "007" reads as 7.
std::optional<SeriesRange> seriesRange(const QString &from, const QString &to);

// The example of the preview: the first and the last name, " … " between them ("A01 … A24").
QString seriesExample(const QString &prefix, const SeriesRange &range);

} // namespace kelvara::ui::locations
