#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace vanto {

// A key press as the windows' keyboard maps see it: the position code of the key (its place on a
// US keyboard, so shortcuts keep their place under any layout; none for keys not known by
// position), the key's characters without modifiers in lower case, and the modifiers as the
// flags below, the same masks the stored shortcuts use (`command` is Ctrl, `control` Meta,
// `option` Alt).
struct DesignKeyPress {
    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;  // Meta
    static constexpr std::uint32_t option = 0x80000;   // Alt
    static constexpr std::uint32_t command = 0x100000; // Ctrl

    // Key codes by position that the maps name.
    static constexpr std::uint16_t returnKey = 36, keypadEnter = 76, escapeKey = 53, deleteKey = 51,
                                   rightArrow = 124, downArrow = 125, upArrow = 126;

    std::optional<std::uint16_t> keyCode;
    QString characters;
    std::uint32_t modifiers = 0;

    // From a key press or shortcut override that Qt delivers; X key codes are read by position,
    // synthesised events (no X key code) by Qt's key.
    static DesignKeyPress from(const QKeyEvent &event);
};

} // namespace vanto
