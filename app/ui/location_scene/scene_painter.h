#pragma once

#include <QRectF>

#include "ui/location_scene/scene_layout.h"
#include "ui/theme/color_scheme.h"

class QPainter;

namespace kelvara::ui::scene {

// Paints the items of a laid-out scene that meet `exposed` (content coordinates; the painter
// already maps them). `colors` gives the fill bars' colours and the empty colour ring.
void paintScene(QPainter &painter, const SceneLayout &layout, const SceneFonts &fonts, const QRectF &exposed,
                const ColorScheme &colors);

} // namespace kelvara::ui::scene
