#pragma once

#include <QByteArray>

namespace kelvara::labels {

// Qt's PDF writer embeds subsets of its fonts and tags the subset's name in the font
// descriptor ("QNAAAA+Nunito-Regular"), but not in the fonts' /BaseFont, where readers
// look for it. This copies the descriptor's tag into the /BaseFont of the fonts that use it
// and moves the cross-reference table to match. A document it does not understand (more
// than one cross-reference section, a stream for it) comes back unchanged.
QByteArray tagFontSubsets(const QByteArray &pdf);

} // namespace kelvara::labels
