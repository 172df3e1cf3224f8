#include "platform/hotkey/X11KeysymTable.h"

#include <algorithm>
#include <unordered_map>

namespace vanto {

namespace {

// Virtual key code -> the keysym the key bears on the US layout.
const std::unordered_map<std::uint32_t, std::uint32_t> &keysymTable()
{
    static const std::unordered_map<std::uint32_t, std::uint32_t> table{
        {0, 'a'}, {1, 's'}, {2, 'd'}, {3, 'f'}, {4, 'h'}, {5, 'g'}, {6, 'z'}, {7, 'x'}, {8, 'c'},
        {9, 'v'}, {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'},
        {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {24, '='}, {25, '9'},
        {26, '7'}, {27, '-'}, {28, '8'}, {29, '0'}, {30, ']'}, {31, 'o'}, {32, 'u'}, {33, '['},
        {34, 'i'}, {35, 'p'}, {36, 0xff0d /* Return */}, {37, 'l'}, {38, 'j'}, {39, '\''},
        {40, 'k'}, {41, ';'}, {42, '\\'}, {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'}, {47, '.'},
        {49, ' '}, {50, '`'},
        {48, 0xff09 /* Tab */}, {51, 0xff08 /* BackSpace */}, {53, 0xff1b /* Escape */},
        {117, 0xffff /* Delete */}, {114, 0xff63 /* Insert, where the Help key sits */},
        {115, 0xff50 /* Home */}, {119, 0xff57 /* End */}, {116, 0xff55 /* Prior */},
        {121, 0xff56 /* Next */}, {123, 0xff51 /* Left */}, {124, 0xff53 /* Right */},
        {125, 0xff54 /* Down */}, {126, 0xff52 /* Up */},
        {122, 0xffbe /* F1 */}, {120, 0xffbf}, {99, 0xffc0}, {118, 0xffc1}, {96, 0xffc2},
        {97, 0xffc3}, {98, 0xffc4}, {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7 /* F10 */},
        {103, 0xffc8 /* F11 */}, {111, 0xffc9 /* F12 */},
        {65, 0xffae /* KP_Decimal */}, {67, 0xffaa /* KP_Multiply */}, {69, 0xffab /* KP_Add */},
        {75, 0xffaf /* KP_Divide */}, {76, 0xff8d /* KP_Enter */}, {78, 0xffad /* KP_Subtract */},
        {81, 0xffbd /* KP_Equal */}, {82, 0xffb0 /* KP_0 */}, {83, 0xffb1}, {84, 0xffb2},
        {85, 0xffb3}, {86, 0xffb4}, {87, 0xffb5}, {88, 0xffb6}, {89, 0xffb7}, {91, 0xffb8},
        {92, 0xffb9 /* KP_9 */},
    };
    return table;
}

} // namespace

std::optional<std::uint32_t> X11KeysymTable::keyCodeForKeysym(std::uint32_t keysym)
{
    if (keysym == 0)
        return std::nullopt;
    // A mapping that lists only the capital letter still means the letter's key.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    static const std::unordered_map<std::uint32_t, std::uint32_t> inverse = [] {
        std::unordered_map<std::uint32_t, std::uint32_t> map;
        for (const auto &[code, sym] : keysymTable()) {
            auto [it, inserted] = map.emplace(sym, code);
            if (!inserted)
                it->second = std::min(it->second, code);
        }
        return map;
    }();
    auto it = inverse.find(keysym);
    if (it != inverse.end())
        return it->second;
    if (keysym >= 0xffffffffu - keysymCodeBase)
        return std::nullopt;
    return keysymCodeBase + keysym;
}

std::uint32_t X11KeysymTable::keysymForKeyCode(std::uint32_t keyCode)
{
    if (keyCode >= keysymCodeBase)
        return keyCode - keysymCodeBase;
    auto it = keysymTable().find(keyCode);
    return it == keysymTable().end() ? 0 : it->second;
}

} // namespace vanto
