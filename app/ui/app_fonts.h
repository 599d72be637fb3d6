#pragma once

#include <QStringList>

namespace kelvara::ui {

// Makes the shipped font families (Nunito, Rubik, Fredoka, in every shipped weight)
// available to the interface. Returns the files that could not be loaded, normally none.
QStringList loadApplicationFonts();

} // namespace kelvara::ui
