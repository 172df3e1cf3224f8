#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <optional>

namespace vanto {

// Turns a shortcut (virtual key code + modifier mask) into the symbols and labels shown to the
// user, and converts modifier masks between their stored form and event flags.
//
// Stored masks: control 0x1000, option 0x800, shift 0x200, command 0x100.
// Event flags:  control 0x40000, option 0x80000, shift 0x20000, command 0x100000.
namespace KeyHelper {

inline constexpr std::uint32_t controlKey = 0x1000;
inline constexpr std::uint32_t optionKey = 0x800;
inline constexpr std::uint32_t shiftKey = 0x200;
inline constexpr std::uint32_t cmdKey = 0x100;

inline constexpr std::uint64_t controlFlag = 0x40000;
inline constexpr std::uint64_t optionFlag = 0x80000;
inline constexpr std::uint64_t shiftFlag = 0x20000;
inline constexpr std::uint64_t commandFlag = 0x100000;

// Control+Shift+V.
inline constexpr std::uint32_t defaultHotKeyKeyCode = 9;
inline constexpr std::uint32_t defaultHotKeyModifiers = 0x1200;

// The key's label on the US layout ("V", "↵", "Space", "F1"...), else "Key <code>".
QString keyCodeToString(std::uint32_t keyCode);
// One symbol per set modifier, always in the order ⌃ ⌥ ⇧ ⌘.
QStringList carbonModifiersToSymbols(std::uint32_t modifiers);
QString carbonModifiersToString(std::uint32_t modifiers);
// The modifier symbols followed by the key's label.
QStringList shortcutKeySymbols(std::uint32_t keyCode, std::uint32_t modifiers);
QString formatShortcut(std::uint32_t keyCode, std::uint32_t modifiers);

std::uint32_t cocoaToCarbonModifiers(std::uint64_t flags);
std::uint64_t carbonModifiersToCocoa(std::uint32_t modifiers);

// Qt's modifiers of a key press as the global grab sees them: Ctrl is control, Alt is option,
// Shift is shift and Meta (Super) is command.
std::uint32_t qtToCarbonModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers carbonModifiersToQt(std::uint32_t modifiers);
// The virtual key code of a key that Qt reports, for recording a shortcut: the key's position on
// the US layout, so shifted symbols ("!" from Shift+1) give their unshifted key. Nothing for
// keys that have no code here (keypad, media keys, modifiers alone).
std::optional<std::uint32_t> qtKeyToKeyCode(int qtKey);

} // namespace KeyHelper
} // namespace vanto
