#pragma once

#include <QString>

// The demo archive that the screenshots show: three rooms with shelving, cabinets with drawer
// grids, boxes and bags; about 2,000 lots of real parts in real colours of the reference
// catalogue, some of them in no place; a short wanted list.
namespace kelvara::tools {

// Makes `folder` a support folder holding the real catalogue and the demo archive; an archive
// already there is replaced.
void buildDemoFolder(const QString &folder);

} // namespace kelvara::tools
