#include "ui/location_scene/scene_palette.h"

#include <array>

namespace kelvara::ui::scene {

namespace {

struct Pair
{
    QRgb light;
    QRgb dark;
};

constexpr std::array<Pair, sceneColorCount> pairs{{
    {0xFF2B2B2B, 0xFFECEFF3}, // text
    {0xFFFFFDF5, 0xFFFFFDF5}, // plate
    {0xFF2B2B2B, 0xFF2B2B2B}, // ink
    {0xFFFFFFFF, 0xFFFFFFFF}, // white
    {0xFFF3EEE4, 0xFF2A2E35}, // room
    {0xFFDDD3C2, 0xFF3C424B}, // roomEdge
    {0xFFCDA97E, 0xFF4A3A2C}, // floor
    {0xFFA9845A, 0xFF33281F}, // floorEdge
    {0xFF8E5F38, 0xFF553923}, // darkWood
    {0xFFC08A5B, 0xFF7A5537}, // plank
    {0xFFEBD8BD, 0xFF3A2C21}, // furnitureInside
    {0xFF9AA4AE, 0xFF6B737D}, // upright
    {0xFFD5AC72, 0xFF8A6A42}, // box
    {0xFFAF834C, 0xFF63492B}, // boxEdge
    {0xFFD3DEEA, 0xFF34465C}, // cabinetBody
    {0xFF8197AF, 0xFF1F2D3F}, // metalEdge
    {0xFFF7F9FC, 0xFF51647F}, // face
    {0xFF8197AF, 0xFFA9BCD3}, // handle
    {0xFFA9B8C8, 0xFF18212C}, // slot
    {0x66BFE0FF, 0x553E7FBF}, // bag
    {0xFF6FA3D6, 0xFF6FA3D6}, // bagEdge
    {0x33000000, 0x33000000}, // shadow
}};

} // namespace

QColor sceneColor(SceneColor role, Brightness brightness)
{
    const Pair &pair = pairs[std::size_t(role)];
    return QColor::fromRgba(brightness == Brightness::dark ? pair.dark : pair.light);
}

} // namespace kelvara::ui::scene
