#pragma once

#include "platform/hotkey/GlobalHotKey.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vanto {

// An in-memory hot-key service for tests: records every call, lets a test mark combinations as
// taken or force a status, and simulates presses.
class FakeGlobalHotKey final : public GlobalHotKey {
public:
    struct Call {
        enum class Kind { registerHotKey, unregisterHotKey };
        Kind kind;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        Identifier identifier;
        int status = 0;
    };
    struct Active {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        Identifier identifier;
    };

    Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                Identifier identifier) override;
    void unregisterHotKey(Ref ref) override;
    void setPressHandler(std::function<void(Identifier)> handler) override;

    // Another client holds this combination.
    void takeByOther(std::uint32_t keyCode, std::uint32_t modifiers);
    void releaseByOther(std::uint32_t keyCode, std::uint32_t modifiers);
    // The status of the next registrations, in order; each is used once.
    void failNextRegistrations(std::vector<int> statuses);

    // Presses the combination: runs the handler when it is registered here. Returns whether it was.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);

    const std::vector<Call> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    std::vector<Active> active() const;
    bool hasPressHandler() const { return bool(m_handler); }

private:
    std::vector<Call> m_calls;
    std::map<Ref, Active> m_active;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_takenByOthers;
    std::vector<int> m_forcedStatuses;
    std::function<void(Identifier)> m_handler;
    Ref m_nextRef = 1;
};

} // namespace vanto
