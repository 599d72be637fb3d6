#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::occupancy {

// The "Out of space" question, worded for a list of places a change would overfill.
struct OverfillTexts
{
    QString title;
    QString message;   // counts every report
    QStringList lines; // the first overfillShownLines reports: path, fill before → after
    QString more;      // "… and N more", empty when every report has its line
    QString help;
    QString cancel;
    QString proceed;
};

inline constexpr int overfillShownLines = 5;

// Lines in the order of the reports (fullest first). A report without an estimate before the
// change reads "—" before the arrow; one whose fill reads the same before and after names the
// pieces the change brings instead ("stays at 3,803% with 2 more pieces"); paths come from the
// tree.
OverfillTexts overfillTexts(const l10n::AppLocalizations &l, const archive::LocationTree &tree,
                            const QList<archive::OverfillReport> &reports);

} // namespace kelvara::ui::occupancy
