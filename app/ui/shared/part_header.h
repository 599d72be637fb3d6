#pragma once

#include <optional>

#include <QColor>
#include <QString>

#include "data/catalog/catalog_database.h"

class QWidget;

namespace kelvara::ui {

// The head of a dialog about one part: its picture of `pictureSize` (with a strip of `strip`,
// none without), and beside it the name and below that a knob of `color` and `colorLine`, all
// plain text.
QWidget *partHeader(const QString &imageUrl, double pictureSize, std::optional<QColor> strip, const QString &name,
                    const std::optional<catalog::CatalogColor> &color, const QString &colorLine);

} // namespace kelvara::ui
