#pragma once

#include <cstdint>
#include <optional>

namespace vanto {

// The physical keys the panel's keyboard map knows, by position: an X key code (evdev, as the
// X server numbers them) turned into the position code of that key's place on a US keyboard
// (Return 36, Escape 53, the digit row 18 ..., the keypad digits 83 ...), the numbering the key
// maps and the stored shortcuts use whatever the layout.
namespace X11KeyPositions {

std::optional<std::uint16_t> designKeyCode(std::uint32_t xKeyCode);

} // namespace X11KeyPositions
} // namespace vanto
