#pragma once

#include <cstdint>
#include <optional>

namespace vanto {

// The physical keys the panel's keyboard map knows, by position: an X key code (evdev, as the
// X server numbers them) turned into the design's virtual key code of the US layout position
// (Return 36, Escape 53, the digit row 18 ..., the keypad digits 83 ...).
namespace X11KeyPositions {

std::optional<std::uint16_t> designKeyCode(std::uint32_t xKeyCode);

} // namespace X11KeyPositions
} // namespace vanto
