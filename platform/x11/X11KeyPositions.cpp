#include "platform/x11/X11KeyPositions.h"

#include <unordered_map>

namespace vanto::X11KeyPositions {

std::optional<std::uint16_t> designKeyCode(std::uint32_t xKeyCode)
{
    // evdev key codes (Linux input code + 8) of the keys the panel handles.
    static const std::unordered_map<std::uint32_t, std::uint16_t> table = {
        {36, 36},  // Return
        {104, 76}, // keypad Enter
        {9, 53},   // Escape
        {22, 51},  // BackSpace
        {114, 124}, {116, 125}, {111, 126}, // Right, Down, Up
        {59, 43},  // comma
        {39, 1}, {58, 46}, {43, 4}, {30, 32}, {33, 35}, {54, 8}, {27, 15}, // S M H U P C R
        // digit row 1 ... 9, 0
        {10, 18}, {11, 19}, {12, 20}, {13, 21}, {14, 23}, {15, 22}, {16, 26}, {17, 28}, {18, 25}, {19, 29},
        // keypad 1 ... 9, 0
        {87, 83}, {88, 84}, {89, 85}, {83, 86}, {84, 87}, {85, 88}, {79, 89}, {80, 91}, {81, 92}, {90, 82},
    };
    const auto it = table.find(xKeyCode);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

} // namespace vanto::X11KeyPositions
