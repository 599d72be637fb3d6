#pragma once

#include <QString>

// The demo archive that the screenshots show: three rooms with shelving, cabinets with drawer
// grids, boxes and bags; about 2,000 lots of real parts in real colours of the reference
// catalogue, some of them in no place; a short wanted list; and about half the lines of one set
// of the catalogue (demoSetNum), so that its build check is partly covered.
namespace kelvara::tools {

// The set whose pieces the demo archive partly holds.
inline QString demoSetNum()
{
    return QStringLiteral("75295-1");
}

// Makes `folder` a support folder holding the real catalogue and the demo archive; an archive
// already there is replaced.
void buildDemoFolder(const QString &folder);

} // namespace kelvara::tools
