// platform/hotkey: the global shortcut, grabbed on X11. May include platform/x11 and base.

#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vanto {

// A system-wide keyboard shortcut service. Key codes are virtual key codes (9 is V) and modifier
// masks use control 0x1000, option 0x800, shift 0x200, command 0x100.
class GlobalHotKey {
public:
    // Names one registration: a four-character signature and a number.
    struct Identifier {
        std::uint32_t signature = 0;
        std::uint32_t id = 0;
        friend bool operator==(const Identifier &, const Identifier &) = default;
    };
    using Ref = std::uint64_t;

    struct Registration {
        int status = statusNoError;
        // Present only on success.
        std::optional<Ref> ref;
    };

    static constexpr int statusNoError = 0;
    // The combination is already taken by another client.
    static constexpr int statusInUse = -9878;
    // There is no connection to the display server.
    static constexpr int statusNoDisplay = -1;
    // The key code has no key on the current keyboard.
    static constexpr int statusUnknownKey = -2;

    static constexpr std::uint32_t fourCharCode(const char (&code)[5])
    {
        return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16)
            | (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
    }

    virtual ~GlobalHotKey() = default;

    virtual Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                        Identifier identifier) = 0;
    virtual void unregisterHotKey(Ref ref) = 0;
    // Called on the main thread once per press of any registered combination; an empty
    // function removes the handler.
    virtual void setPressHandler(std::function<void(Identifier)> handler) = 0;
    // Runs `type`, which types keys of the program's own through the system (a paste key), so
    // that no registration takes them and no press of theirs reaches the handler, whatever the
    // shortcut and the keys.
    virtual void typeOwnKeys(const std::function<void()> &type) { type(); }
    // The virtual key code that a registration would grab for the key the system reports as
    // nativeKey (the X key code on X11), whatever modifiers are held; nothing when unknown.
    virtual std::optional<std::uint32_t> keyCodeForNativeKey(std::uint32_t nativeKey)
    {
        (void)nativeKey;
        return std::nullopt;
    }
};

} // namespace vanto
