#pragma once

#include <cstdint>
#include <optional>

namespace vanto {

// Virtual key codes and the X keysyms their keys bear on the US layout.
class X11KeysymTable {
public:
    // 0 when the code stands for no keysym.
    static std::uint32_t keysymForKeyCode(std::uint32_t keyCode);
    // The inverse: a keysym outside the US table gets a code of its own, keysymCodeBase + keysym;
    // nothing for NoSymbol.
    static std::optional<std::uint32_t> keyCodeForKeysym(std::uint32_t keysym);
    static constexpr std::uint32_t keysymCodeBase = 0x01000000;
};

} // namespace vanto
