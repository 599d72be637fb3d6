#pragma once

#include <QString>
#include <QStringView>

namespace kelvara::ui::locations {

// Orders names as people count: "Box 2" before "box 10", and "Box 007" equal to "box 7". The
// texts are compared in lower case, run by run, where a run is a maximal stretch of the digits
// 0 to 9 or of other characters. Two digit runs compare by value: leading zeros dropped, then
// the shorter run first, then digit by digit, so runs of any length keep the order total.
// Other pairs compare by UTF-16 code units; when all pairs tie, the text with fewer runs comes
// first. Negative, 0 or positive.
int compareNatural(const QString &a, const QString &b);

// As compareNatural, for texts already in lower case (sorting lowers each name once).
int compareNaturalLowered(QStringView a, QStringView b);

} // namespace kelvara::ui::locations
