#include "data/exchange/color_table.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <unordered_map>

namespace kelvara::exchange {

namespace {

// (BrickLink, Rebrickable), eight pairs a line.
// clang-format off
constexpr std::array<std::pair<int, int>, 202> pairs = {{
    {0, 9999}, {1, 15}, {2, 19}, {3, 14}, {4, 25}, {5, 4}, {6, 2}, {7, 1},
    {8, 6}, {9, 7}, {10, 8}, {11, 0}, {12, 47}, {13, 40}, {14, 33}, {15, 41},
    {16, 42}, {17, 36}, {18, 57}, {19, 46}, {20, 34}, {21, 334}, {22, 383}, {23, 13},
    {24, 22}, {25, 12}, {26, 100}, {27, 216}, {28, 92}, {29, 366}, {31, 462}, {32, 125},
    {33, 18}, {34, 27}, {35, 120}, {36, 10}, {37, 74}, {38, 17}, {39, 3}, {40, 11},
    {41, 118}, {42, 73}, {43, 110}, {44, 20}, {46, 21}, {47, 5}, {48, 378}, {49, 503},
    {50, 45}, {51, 52}, {52, 61}, {54, 373}, {55, 379}, {56, 77}, {57, 60}, {58, 335},
    {59, 320}, {60, 79}, {61, 142}, {62, 9}, {63, 272}, {64, 62}, {65, 82}, {66, 135},
    {67, 80}, {68, 484}, {69, 28}, {70, 81}, {71, 26}, {72, 313}, {73, 1001}, {74, 143},
    {76, 115}, {77, 148}, {78, 137}, {80, 288}, {81, 178}, {82, 63}, {83, 183}, {84, 134},
    {85, 72}, {86, 71}, {87, 232}, {88, 70}, {89, 85}, {90, 78}, {91, 86}, {93, 69},
    {94, 351}, {95, 179}, {96, 68}, {97, 89}, {98, 182}, {99, 151}, {100, 114}, {101, 117},
    {102, 129}, {103, 226}, {104, 29}, {105, 212}, {106, 450}, {107, 230}, {108, 35}, {109, 23},
    {110, 191}, {111, 132}, {113, 43}, {114, 236}, {115, 297}, {116, 75}, {118, 294}, {119, 150},
    {120, 308}, {121, 54}, {122, 64}, {123, 1013}, {124, 1014}, {125, 1015}, {126, 1016}, {127, 1017},
    {128, 1018}, {129, 1023}, {130, 1024}, {131, 1019}, {132, 1021}, {133, 1022}, {134, 1020}, {135, 1025},
    {136, 1026}, {137, 1027}, {138, 1028}, {139, 1029}, {140, 1031}, {141, 1030}, {142, 1032}, {143, 1034},
    {144, 1035}, {145, 1036}, {146, 1033}, {147, 1037}, {148, 1038}, {149, 1039}, {150, 84}, {151, 133},
    {152, 323}, {153, 321}, {154, 31}, {155, 326}, {156, 322}, {157, 30}, {158, 158}, {159, 1000},
    {160, 1012}, {162, 1003}, {163, 1002}, {164, 1004}, {165, 1140}, {166, 1141}, {167, 1136}, {168, 1138},
    {169, 1137}, {170, 1139}, {171, 1062}, {172, 1091}, {173, 1145}, {174, 1147}, {175, 1146}, {210, 1040},
    {211, 1041}, {212, 1042}, {213, 1043}, {214, 1044}, {215, 1045}, {216, 1046}, {217, 1047}, {218, 1048},
    {219, 1049}, {220, 1050}, {221, 1058}, {222, 1052}, {223, 1053}, {224, 1054}, {225, 1067}, {226, 1057},
    {228, 1055}, {229, 1056}, {230, 1059}, {232, 1061}, {233, 1060}, {234, 1094}, {235, 1065}, {240, 1088},
    {242, 1142}, {244, 1073}, {246, 1093}, {248, 1077}, {250, 1092}, {251, 1095}, {252, 1069}, {253, 1071},
    {254, 1070}, {255, 1072},
}};
// clang-format on

static_assert(std::is_sorted(pairs.begin(), pairs.end()));

// Rebrickable colours that the table above leaves out but BrickLink has, as (Rebrickable,
// BrickLink) pairs: the BrickLink ids that Rebrickable's own colour data gives them (its
// external ids). Four of them (72, 73, 77, 171) share a BrickLink id with a colour of the table,
// which reading keeps: those lots come back in the table's colour.
// clang-format off
constexpr std::array<std::pair<int, int>, 14> writeOnlyPairs = {{
    {76, 117},   // Speckle DBGray-Silver
    {112, 73},   // Medium Bluish Violet
    {1007, 227}, // Reddish Lilac
    {1051, 72},  // Pastel Blue
    {1063, 249}, // Pearl Copper
    {1066, 161}, // Curry
    {1068, 231}, // Bright Reddish Orange
    {1074, 247}, // Duplo Blue
    {1076, 171}, // Duplo Lime
    {1083, 237}, // Two-tone Copper
    {1084, 238}, // Two-tone Gold
    {1085, 239}, // Two-tone Silver
    {1089, 241}, // Warm Tan
    {1103, 77},  // Pearl Titanium
}};
// clang-format on

} // namespace

std::span<const std::pair<int, int>> bricklinkToRebrickableColor()
{
    return pairs;
}

std::optional<int> rebrickableColorOf(int bricklinkId)
{
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), bricklinkId,
        [](const std::pair<int, int> &pair, int id) { return pair.first < id; });
    if (it != pairs.end() && it->first == bricklinkId)
        return it->second;
    // What the program wrote with an id the table lacks comes back as the colour it was.
    for (const auto &[rebrickable, bricklink] : writeOnlyPairs)
        if (bricklink == bricklinkId)
            return rebrickable;
    return std::nullopt;
}

std::span<const std::pair<int, int>> rebrickableToBricklinkWriteOnly()
{
    return writeOnlyPairs;
}

std::optional<int> bricklinkColorOf(int rebrickableId)
{
    // Built on first use by a writer and kept for the run; a function-local static is
    // initialised once even if two threads write at the same time.
    static const std::unordered_map<int, int> reverse = [] {
        std::unordered_map<int, int> table;
        table.reserve(pairs.size());
        for (const auto &[bricklink, rebrickable] : pairs)
            table.emplace(rebrickable, bricklink);
        for (const auto &[rebrickable, bricklink] : writeOnlyPairs)
            table.emplace(rebrickable, bricklink);
        return table;
    }();
    const auto it = reverse.find(rebrickableId);
    if (it == reverse.end())
        return std::nullopt;
    return it->second;
}

std::optional<int> readBackColorOf(int rebrickableId)
{
    const std::optional<int> written = bricklinkColorOf(rebrickableId);
    return written ? rebrickableColorOf(*written) : std::nullopt;
}

} // namespace kelvara::exchange
