#pragma once

#include <QColor>

#include "ui/theme/color_scheme.h"

// The drawn storage has colours of its own, one pair (light, dark) per role, that do not
// follow the palette: wood looks like wood in every palette. Only the fill bars (the fill
// colour) and the colour dots (the stored colours) carry state.
namespace kelvara::ui::scene {

enum class SceneColor : quint8 {
    text,            // labels of drawers, compartments and bags; the cabinet's name
    plate,           // plaque, shelf tags, box label plates
    ink,             // the text on plates, always dark
    white,           // the furniture header's text
    room,
    roomEdge,
    floor,
    floorEdge,
    darkWood,        // furniture header, feet, board edges, plaque and tag borders
    plank,           // boards, furniture walls and base
    furnitureInside,
    upright,         // uprights of a free-standing shelf
    box,
    boxEdge,
    cabinetBody,
    metalEdge,
    face,            // drawer fronts and compartments
    handle,
    slot,            // free grid cells; the fill bars' track at half opacity
    bag,
    bagEdge,
    shadow,
};
inline constexpr int sceneColorCount = int(SceneColor::shadow) + 1;

QColor sceneColor(SceneColor role, Brightness brightness);

} // namespace kelvara::ui::scene
