#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QString>

#include "data/archive/archive_reads.h"
#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"
#include "ui/theme/color_scheme.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the row of a folded series says about its members, decided without widgets: the summary
// line and its tooltip, and each member's cell (colour, border, tooltip). Numbers in the
// language `languageCode`.
namespace kelvara::ui::locations {

// One member of a series with what the list knows of it.
struct SeriesMember
{
    archive::Location place;
    // Lots and pieces in it and below it.
    archive::LocationTotal total;
    std::optional<archive::Occupancy> occupancy;
};

// "8 × Drawer · in use: 5 · empty: 3", and "· nearly full: 2" when any member is nearly full.
QString seriesSummary(const l10n::AppLocalizations &l, const QList<SeriesMember> &members);
// The pieces and lots of all members together.
QString seriesSummaryToolTip(const l10n::AppLocalizations &l, const QString &languageCode,
                             const QList<SeriesMember> &members);

// How a member's cell is filled.
struct SeriesCellLook
{
    enum class Fill {
        empty,      // no lot: the highest surface container
        estimate,   // a fill estimate with room above 0: towards the fill colour by `blend`
        noEstimate, // lots but no usable estimate: primary at 55 %
    };
    Fill fill = Fill::empty;
    // How far from the highest surface container towards the fill colour: 0.35 at a fraction of
    // 0, 1 when full and above.
    double blend = 0;
    double fraction = 0;
    // Over capacity: a border of 1.5 in the error colour, else 1 in outline-variant.
    bool over = false;

    bool operator==(const SeriesCellLook &) const = default;
};
SeriesCellLook seriesCellLook(const SeriesMember &member);
QColor seriesCellColor(const ColorScheme &colors, const SeriesCellLook &look);

// The member's name, its pieces and lots and, with a usable estimate, how full it is; one per
// line.
QString seriesCellToolTip(const l10n::AppLocalizations &l, const QString &languageCode, const SeriesMember &member);

} // namespace kelvara::ui::locations
