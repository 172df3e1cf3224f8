// core/Services: accessibility and the focused-input lookup, the hot key and key symbols,
// permission recovery, capture pause and toasts, the getting-started controller, colour detection.
// May include platform interfaces and base.

#pragma once

#include "base/Result.h"
#include "platform/hotkey/GlobalHotKey.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vanto {

// Why a shortcut could not be registered. Its texts are English only, on purpose.
class HotKeyError {
public:
    enum class Kind { registrationFailed, inUse, missingModifier };

    static HotKeyError registrationFailed(int code) { return HotKeyError(Kind::registrationFailed, code); }
    static HotKeyError inUse() { return HotKeyError(Kind::inUse, 0); }
    static HotKeyError missingModifier() { return HotKeyError(Kind::missingModifier, 0); }

    Kind kind() const { return m_kind; }
    // The platform status of registrationFailed; 0 for the other kinds.
    int code() const { return m_code; }
    QString errorDescription() const;

    friend bool operator==(const HotKeyError &, const HotKeyError &) = default;

private:
    HotKeyError(Kind kind, int code)
        : m_kind(kind)
        , m_code(code)
    {
    }
    Kind m_kind;
    int m_code;
};

using HotKeyResult = Result<void, HotKeyError>;

// Owns the application's one system-wide shortcut and delivers its presses on the main thread.
// Main thread only.
class HotKeyManager {
public:
    // The service must outlive the manager.
    explicit HotKeyManager(GlobalHotKey &service);
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager &) = delete;
    HotKeyManager &operator=(const HotKeyManager &) = delete;

    // The process-wide instance over the system's key grab, created on first use.
    static HotKeyManager &shared();
    // Names the system's key grab for shared(); the start-up calls it before the first shared().
    static void configureShared(std::function<GlobalHotKey &()> service);

    // Replaces the registered shortcut. On failure nothing is registered afterwards.
    HotKeyResult registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers);
    void unregister();

    // Whether the shortcut could be registered, leaving the registration of shared() as it was.
    static HotKeyResult canRegister(std::uint32_t keyCode, std::uint32_t modifiers);
    // The same check on this instance.
    HotKeyResult checkCanRegister(std::uint32_t keyCode, std::uint32_t modifiers);

    std::optional<std::uint32_t> currentKeyCode() const { return m_currentKeyCode; }
    std::optional<std::uint32_t> currentModifiers() const { return m_currentModifiers; }
    bool isRegistered() const { return m_hotKeyRef.has_value(); }
    // The key code that a registration grabs for the system's key nativeKey; for recording.
    std::optional<std::uint32_t> keyCodeForNativeKey(std::uint32_t nativeKey)
    {
        return m_service.keyCodeForNativeKey(nativeKey);
    }

    // Run once per press of the registered shortcut, on a later turn of the main queue.
    std::function<void()> onHotKeyPressed;

    static constexpr GlobalHotKey::Identifier liveIdentifier{GlobalHotKey::fourCharCode("CLIP"), 1};
    static constexpr GlobalHotKey::Identifier trialIdentifier{GlobalHotKey::fourCharCode("TEST"), 999};

private:
    static HotKeyResult resultFromStatus(int status);
    void handlePress();

    GlobalHotKey &m_service;
    std::optional<GlobalHotKey::Ref> m_hotKeyRef;
    std::optional<std::uint32_t> m_currentKeyCode;
    std::optional<std::uint32_t> m_currentModifiers;
    // Presses queued on the main queue check it, so that none reaches a destroyed manager.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace vanto
